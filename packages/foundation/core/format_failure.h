#pragma once

#include <QString>

#include <optional>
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
    // `source` is the input that was refused, kept for diagnosis.
    FormatFailure(const QString& message, const QString& source)
        : std::runtime_error(message.toStdString()), message_(message), source_(source)
    {
    }
    const QString& message() const noexcept { return message_; }
    const std::optional<QString>& source() const noexcept { return source_; }

private:
    QString message_;
    std::optional<QString> source_;
};

} // namespace foundation
