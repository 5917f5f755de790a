#include "foundation/core/pinyin.h"

#include <QByteArray>
#include <QResource>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

// At global scope, where the resource's initialiser is declared.
static void initPhraseResource()
{
    Q_INIT_RESOURCE(corvane_pinyin_phrases);
}

namespace foundation {

namespace {

bool isHan(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// The transliterator reads character by character; phrases whose reading
// depends on the word (行 in 银行, 长 in 长城) come from the dictionary built
// in: word, tab, syllables separated by spaces, one line per word, sorted by
// the word's UTF-8 bytes. It is searched where the resource lies, so the first
// reading neither parses it nor copies it.
class PhraseTable {
public:
    PhraseTable()
    {
        initPhraseResource();
        const QResource resource(QStringLiteral(":/pinyin/phrases.tsv"));
        // Raw data when the resource is stored uncompressed, as the build does.
        text_ = resource.uncompressedData();
        const char* const begin = text_.constData();
        const char* const end = begin + text_.size();
        for (const char* line = begin; line < end;) {
            const char* lineEnd = std::find(line, end, '\n');
            qsizetype units = 0;
            for (const char* c = line; c < lineEnd && *c != '\t'; ++c) {
                const auto byte = static_cast<unsigned char>(*c);
                units += (byte & 0xC0) == 0x80 ? 0 : (byte >= 0xF0 ? 2 : 1);  // UTF-16 units
            }
            longest_ = std::max(longest_, units);
            line = lineEnd + 1;
        }
    }

    qsizetype longest() const noexcept { return longest_; }

    // The reading of `word` as toneless syllables joined, ü written v; none
    // when the table lacks the word.
    std::optional<QString> reading(QStringView word) const
    {
        const QByteArray key = word.toUtf8();
        const char* const begin = text_.constData();
        const char* low = begin;
        const char* high = begin + text_.size();
        while (low < high) {
            const char* middle = low + (high - low) / 2;
            const char* line = middle;
            while (line > low && line[-1] != '\n') {
                --line;
            }
            const char* const tab = std::find(line, high, '\t');
            const int order = compare(key, QByteArrayView(line, tab - line));
            if (order == 0) {
                return joined(tab + 1, std::find(tab, high, '\n'));
            }
            if (order < 0) {
                high = line;
            } else {
                const char* const next = std::find(tab, high, '\n');
                low = next < high ? next + 1 : high;
            }
        }
        return std::nullopt;
    }

private:
    static int compare(QByteArrayView a, QByteArrayView b)
    {
        const int common = std::memcmp(a.data(), b.data(), static_cast<size_t>(std::min(a.size(), b.size())));
        if (common != 0) {
            return common;
        }
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }

    static QString joined(const char* from, const char* to)
    {
        QString out;
        while (from < to) {
            const char* space = std::find(from, to, ' ');
            const QLatin1String syllable(from, space - from);
            // The dictionary writes lüe and nüe as lue and nue.
            if (syllable == QLatin1String("lue") || syllable == QLatin1String("nue")) {
                out += QLatin1Char(*from);
                out += QLatin1String("ve");
            } else {
                out += syllable;
            }
            from = space < to ? space + 1 : to;
        }
        return out;
    }

    QByteArray text_;
    qsizetype longest_ = 0;
};

const PhraseTable& phrases()
{
    static const PhraseTable table;
    return table;
}

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// One run of characters the dictionary has no phrase for, read character by
// character: tone marks dropped, ü written v.
QString readCharacters(const QString& run)
{
    static std::mutex mutex;
    static const std::unique_ptr<icu::Transliterator> reader = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8("Han-Latin"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    icu::UnicodeString text = toIcu(run);
    {
        std::lock_guard lock(mutex);
        if (reader) {
            reader->transliterate(text);
        }
    }
    // ü becomes v before the tone marks go, so lǘ stays lv.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
    QString out;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i = decomposed.moveIndex32(i, 1);
        if (c == U'u' || c == U'U') {
            if (i < decomposed.length() && decomposed.char32At(i) == 0x0308) {
                out += c == U'u' ? QChar(u'v') : QChar(u'V');
                continue;
            }
        }
        if ((c >= 0x0300 && c <= 0x036F) || c == U' ') {
            continue; // tone marks; syllables join without a separator
        }
        if (isHan(c)) {
            out += QChar(u' '); // no known reading
            continue;
        }
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    return out;
}

QString simplified(const QString& run)
{
    static std::mutex mutex;
    static const std::unique_ptr<icu::Transliterator> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Traditional-Simplified"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    icu::UnicodeString text = toIcu(run);
    std::lock_guard lock(mutex);
    if (converter) {
        converter->transliterate(text);
    }
    return fromIcu(text);
}

// A run of Chinese characters: the longest known phrase at each place, the
// characters between phrases read one by one.
QString readRun(const QString& run)
{
    const QString text = simplified(run);
    const PhraseTable& table = phrases();
    QString out;
    QString pending;
    qsizetype i = 0;
    while (i < text.size()) {
        bool matched = false;
        for (qsizetype length = std::min(table.longest(), text.size() - i); length >= 2; --length) {
            const std::optional<QString> reading = table.reading(QStringView(text).mid(i, length));
            if (reading) {
                if (!pending.isEmpty()) {
                    out += readCharacters(pending);
                    pending.clear();
                }
                out += *reading;
                i += length;
                matched = true;
                break;
            }
        }
        if (!matched) {
            const qsizetype size = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            pending += text.mid(i, size);
            i += size;
        }
    }
    if (!pending.isEmpty()) {
        out += readCharacters(pending);
    }
    return out;
}

} // namespace

QString pinyinReading(const QString& text)
{
    const icu::UnicodeString source = toIcu(text);
    QString out;
    QString run;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        const int32_t next = source.moveIndex32(i, 1);
        const QString character = fromIcu(source.tempSubStringBetween(i, next));
        if (isHan(c)) {
            run += character;
        } else {
            if (!run.isEmpty()) {
                out += readRun(run);
                run.clear();
            }
            out += character;
        }
        i = next;
    }
    if (!run.isEmpty()) {
        out += readRun(run);
    }
    return out;
}

} // namespace foundation
