#pragma once

#include <QString>

#include <stdexcept>

namespace authentication {

// A state the client cannot work in: a build with an invalid configuration,
// a secure store that cannot be reached. Carries the text as given.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace authentication
