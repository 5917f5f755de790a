/*
 * Strips white space from person names, then checks the rest for emptiness, length and permitted
 * characters, in that order, so the first broken rule supplies the message. The input formatter
 * and the check share one normalisation, so spaces between typed characters are never an error. An
 * optional phone number reaches the foundation's rule only when it is not blank.
 */
#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/validation.h"

#include <QStringView>

#include <unicode/uscript.h>

namespace tenancy {

namespace {

// Walks the code points of a text; supplementary-plane characters count once.
template <typename F>
void forEachCodePoint(const QString& text, F&& f)
{
    // The callback also receives the number of UTF-16 units used. An unpaired surrogate is passed
    // on as its own value, which allowedInName rejects because it has no Han script.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), 2);
            ++i;
        } else {
            f(static_cast<char32_t>(c.unicode()), 1);
        }
    }
}

bool isHan(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    // Asking for the script instead of comparing ranges also accepts ideographs outside the basic
    // plane and signs such as U+3007.
    return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

bool allowedInName(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'\u00B7' ||
           isHan(c);
}

} // namespace

bool isNameSpace(char32_t c)
{
    // Written out: PCRE's \s is ASCII-only, and its Unicode mode lacks U+FEFF.
    switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case U'\u0085': case U'\u00A0': case U'\u1680':
    case U'\u2028': case U'\u2029': case U'\u202F': case U'\u205F': case U'\u3000': case U'\uFEFF':
        return true;
    default:
        // U+200B, the zero-width space, lies just past this range: it stays in the text and
        // userNameError then rejects it.
        return c >= U'\u2000' && c <= U'\u200A';
    }
}

QString normalizeUserName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // White space is all in the basic plane, so units can be dropped one by one.
    for (const QChar c : text) {
        if (!isNameSpace(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

std::optional<QString> userNameError(const std::optional<QString>& text)
{
    const QString name = normalizeUserName(text.value_or(QString()));
    if (name.isEmpty()) {
        return QStringLiteral("请输入姓名");
    }
    // Counted after white space is gone. Ideographs outside the basic plane take two units each,
    // so 40 of them pass and 41, at 82 units, do not.
    if (name.size() > 80) {  // UTF-16 units
        return QStringLiteral("姓名最多80个字符");
    }
    bool allowed = true;
    forEachCodePoint(name, [&allowed](char32_t c, int) { allowed = allowed && allowedInName(c); });
    if (!allowed) {
        return QStringLiteral("姓名仅支持中文、英文字母、数字和·");
    }
    return std::nullopt;
}

QString userNameInputFormatter(const QString& /*before*/, const QString& after)
{
    return normalizeUserName(after);
}

std::optional<QString> optionalPhoneError(const std::optional<QString>& text)
{
    // Trimming only decides whether the text is blank; phoneError gets it as entered.
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return foundation::phoneError(text);
}

} // namespace tenancy
