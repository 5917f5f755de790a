#include "foundation/core/pinyin.h"

#include <QFile>
#include <QHash>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <memory>
#include <mutex>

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
// in: word, tab, syllables separated by spaces, tab, weight.
struct PhraseTable {
    QHash<QString, QString> readings;
    qsizetype longest = 0;
};

const PhraseTable& phrases()
{
    static const PhraseTable table = [] {
        PhraseTable t;
        initPhraseResource();
        QFile file(QStringLiteral(":/pinyin/phrases.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            return t;
        }
        const QString text = QString::fromUtf8(file.readAll());
        QHash<QString, qlonglong> weights;
        for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
            const auto fields = line.split(u'\t');
            if (fields.size() < 2) {
                continue;
            }
            const QString word = fields[0].toString();
            const qlonglong weight = fields.size() > 2 ? fields[2].toLongLong() : 0;
            const auto known = weights.constFind(word);
            if (known != weights.constEnd() && *known >= weight) {
                continue; // the most common reading of a word wins
            }
            QString reading;
            for (const QStringView syllable : fields[1].split(u' ', Qt::SkipEmptyParts)) {
                // The dictionary writes lüe and nüe as lue and nue.
                if (syllable == u"lue" || syllable == u"nue") {
                    reading += syllable.first(1);
                    reading += QStringLiteral("ve");
                } else {
                    reading += syllable;
                }
            }
            weights.insert(word, weight);
            t.readings.insert(word, reading);
            t.longest = std::max(t.longest, word.size());
        }
        return t;
    }();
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
        for (qsizetype length = std::min(table.longest, text.size() - i); length >= 2; --length) {
            const auto reading = table.readings.constFind(text.mid(i, length));
            if (reading != table.readings.constEnd()) {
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
