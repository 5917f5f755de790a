#pragma once

// The texts users see for failures and for invalid form input. Validators
// return the message to show under the field, or none when the input is fine.

#include <QString>

#include <exception>
#include <optional>

namespace foundation {

// "请联系管理员" for malformed server data (FormatFailure); an ApiFailure's
// message; any other exception's own text.
QString failureMessage(const std::exception& failure);
QString failureMessage(const std::exception_ptr& failure);

std::optional<QString> requiredText(const std::optional<QString>& text);
// New and changed passwords: 2 to 32 ASCII letters or digits, untrimmed.
std::optional<QString> passwordError(const std::optional<QString>& text);
// Signing in: lenient, so passwords set under older rules still pass.
std::optional<QString> loginPasswordError(const std::optional<QString>& text);
// A mainland China mobile number of 11 digits.
std::optional<QString> phoneError(const std::optional<QString>& text);

} // namespace foundation
