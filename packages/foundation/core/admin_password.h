#pragma once

// Rules around the administrator password that privileged actions send as
// `admin_password`: exactly six ASCII digits, and never shown back to the
// user inside a failure text.

#include <QString>

#include <exception>

namespace foundation {

// Exactly six ASCII digits.
bool isAdminPassword(const QString& text);

// The text to show for `message` after a request that carried `password`: a
// message that repeats the password is replaced as a whole.
QString adminFailureText(const QString& message, const QString& password);

// failureMessage of `failure`, under the same rule.
QString adminFailureMessage(const std::exception_ptr& failure, const QString& password);

} // namespace foundation
