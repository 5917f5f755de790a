#include "tenancy/models/module_order.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <memory>

namespace tenancy {

namespace {

// Building the transliterator parses its rules: once per process, not per name.
const icu::Transliterator* pinyin()
{
    static const std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return instance.get();
}

} // namespace

QChar moduleNameInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || pinyin() == nullptr) {
        return QLatin1Char('~');
    }
    icu::UnicodeString text(reinterpret_cast<const UChar*>(trimmed.utf16()), static_cast<int32_t>(trimmed.size()));
    // The whole name, so that readings that depend on the next character come out right.
    pinyin()->transliterate(text);
    if (text.isEmpty()) {
        return QLatin1Char('~');
    }
    UErrorCode status = U_ZERO_ERROR;
    if (uscript_getScript(text.char32At(0), &status) == USCRIPT_HAN) {
        return QLatin1Char('~');  // Han the converter could not read counts as "#"
    }
    const QChar initial = QChar(text.charAt(0)).toUpper();
    return initial >= QLatin1Char('A') && initial <= QLatin1Char('Z') ? initial : QLatin1Char('~');
}

} // namespace tenancy
