#pragma once

// The rules of person names and optional phone numbers in the company,
// staff-account and own-profile forms.

#include <QString>

#include <optional>

namespace tenancy {

// Whether the character counts as white space in a person name: ASCII
// white space, the Unicode space separators, U+0085 and U+FEFF.
bool isNameSpace(char32_t c);

// The text with every white-space character removed, wherever it stands.
QString normalizeUserName(const QString& text);

// "请输入姓名", "姓名最多80个字符", "姓名仅支持中文、英文字母、数字和·", or none.
std::optional<QString> userNameError(const std::optional<QString>& text);

// An input filter for person-name fields: drops white space as it is typed.
// Fits the kit's InputFormatter.
QString userNameInputFormatter(const QString& before, const QString& after);

// None for a missing or blank phone; otherwise phoneError's answer.
std::optional<QString> optionalPhoneError(const std::optional<QString>& text);

} // namespace tenancy
