#pragma once

// Rules around the administrator password that privileged actions send as
// `admin_password`: exactly six ASCII digits, and never shown back to the
// user inside a failure text.

#include <QString>

#include <exception>

namespace foundation {

// Exactly six ASCII digits.
bool isAdminPassword(const QString& text);

// How much of a failure text counts as echoing the password.
enum class AdminEcho {
    password,          // the typed digits
    passwordOrField,   // the digits, or the words admin/password joined by at most one character, any case
};

// The text to show for `message` after a request that carried `password`: a
// message that echoes the password is replaced as a whole.
QString adminFailureText(const QString& message, const QString& password, AdminEcho echo = AdminEcho::password);
// Whether `message` echoes the password under `echo`.
bool echoesAdminPassword(const QString& message, const QString& password, AdminEcho echo = AdminEcho::password);

// failureMessage of `failure`, under the same rule.
QString adminFailureMessage(const std::exception_ptr& failure, const QString& password,
                            AdminEcho echo = AdminEcho::password);

} // namespace foundation
