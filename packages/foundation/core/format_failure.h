#pragma once

#include <QString>

#include <stdexcept>

namespace foundation {

// A payload that does not have the shape the client expects. Users only ever
// see "请联系管理员" for it; the message serves diagnosis.
class FormatFailure : public std::runtime_error {
public:
    explicit FormatFailure(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace foundation
