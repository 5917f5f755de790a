#include "foundation/core/pinyin.h"

#include <QByteArray>
#include <QResource>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/udata.h>
#include <unicode/ures.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

std::unique_ptr<icu::Transliterator> makeTransliterator(const char* id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(t) : nullptr;
}

// `text` run through the transliterator of `id`, made on first use and shared.
void transliterateWith(const char* id, icu::UnicodeString& text)
{
    struct Shared {
        std::mutex mutex;
        std::unique_ptr<icu::Transliterator> transliterator;
    };
    static Shared latin{{}, makeTransliterator("Han-Latin")};
    static Shared simplified{{}, makeTransliterator("Traditional-Simplified")};
    Shared& shared = std::strcmp(id, "Han-Latin") == 0 ? latin : simplified;
    std::lock_guard lock(shared.mutex);
    if (shared.transliterator) {
        shared.transliterator->transliterate(text);
    }
}

// ICU's transliterators compile their rules into sets that take megabytes of
// heap. Both used here are plain rules (a set of characters, or a string, to a
// string), so their rules are read where they lie in ICU's data and looked up
// through small indexes instead; a rule text of another shape (another ICU)
// falls back on the transliterator itself.
using Text = std::u16string_view;

bool isRuleSpace(char16_t c)
{
    return u_hasBinaryProperty(c, UCHAR_PATTERN_WHITE_SPACE);
}

Text trimmed(Text text)
{
    while (!text.empty() && isRuleSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isRuleSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The rule text of transliterator `id` in ICU's data, following aliases, and
// whether it is used in reverse; none when the data holds no such text.
std::optional<std::pair<Text, bool>> ruleText(const char* id)
{
    // Never closed: the texts point into its data.
    static UResourceBundle* const root = [] {
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle* bundle = ures_openDirect(U_ICUDATA_NAME U_TREE_SEPARATOR_STRING "translit", "root", &status);
        return U_SUCCESS(status) ? bundle : nullptr;
    }();
    if (!root) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer ids(ures_getByKey(root, "RuleBasedTransliteratorIDs", nullptr, &status));
    std::string name = id;
    for (int hop = 0; hop < 4 && U_SUCCESS(status); ++hop) {
        icu::LocalUResourceBundlePointer entry(ures_getByKey(ids.getAlias(), name.c_str(), nullptr, &status));
        int32_t length = 0;
        UErrorCode aliasStatus = U_ZERO_ERROR;
        const UChar* alias = ures_getStringByKey(entry.getAlias(), "alias", &length, &aliasStatus);
        if (U_SUCCESS(status) && U_SUCCESS(aliasStatus)) {
            name.clear();
            icu::UnicodeString(alias, length).toUTF8String(name);
            continue;
        }
        icu::LocalUResourceBundlePointer file(ures_getByKey(entry.getAlias(), "file", nullptr, &status));
        const UChar* rules = ures_getStringByKey(file.getAlias(), "resource", &length, &status);
        int32_t directionLength = 0;
        const UChar* direction = ures_getStringByKey(file.getAlias(), "direction", &directionLength, &status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        return std::pair{Text(reinterpret_cast<const char16_t*>(rules), static_cast<size_t>(length)),
                         Text(reinterpret_cast<const char16_t*>(direction), static_cast<size_t>(directionLength)) ==
                             u"REVERSE"};
    }
    return std::nullopt;
}

// Calls `statement` with each statement of a rule text (split at ';' outside
// quotes, sets and escapes), trimmed; stops at the first it refuses.
template <typename Statement>
bool forEachStatement(Text text, Statement&& statement)
{
    size_t start = 0;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u'[') {
            ++depth;
        } else if (!quoted && c == u']') {
            depth = std::max(0, depth - 1);
        } else if (!quoted && depth == 0 && c == u';') {
            const Text one = trimmed(text.substr(start, i - start));
            if (!one.empty() && !statement(one)) {
                return false;
            }
            start = i + 1;
        }
    }
    const Text rest = trimmed(text.substr(std::min(start, text.size())));
    return rest.empty() || statement(rest);
}

char32_t codePointAt(Text text, size_t& i)
{
    char32_t c = text[i++];
    if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i])) {
        c = U16_GET_SUPPLEMENTARY(c, text[i++]);
    }
    return c;
}

// A literal side of a rule: characters that are no rule syntax (none of
// ICU's syntax is outside ASCII, nor is any Chinese text inside it).
bool isLiteral(Text text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c > 0x7F; });
}

// The readings of Han-Latin: each character of a set read as its rule's
// syllable, a few characters read otherwise before a given next character.
// Its first step (spaces between characters, compatibility forms normalised)
// is done by normalising, as the spaces are dropped anyway.
class LatinRules {
public:
    static std::optional<LatinRules> load()
    {
        const auto source = ruleText("Han-Latin");
        if (!source || source->second) {
            return std::nullopt;
        }
        LatinRules rules;
        rules.text_ = source->first;
        std::vector<uint64_t> entries; // code point << 32 | rule, so a character's first rule sorts first
        bool first = true;
        const bool read = forEachStatement(rules.text_, [&](Text statement) {
            if (first) {
                first = false;
                return statement == u"::Han-Spacedhan()";
            }
            const size_t arrow = statement.find(u'→');
            if (arrow == Text::npos) {
                return false;
            }
            const Text reading = trimmed(statement.substr(arrow + 1));
            const Text left = trimmed(statement.substr(0, arrow));
            if (reading.empty() || !std::all_of(reading.begin(), reading.end(), [](char16_t c) { return u_isalpha(c); })) {
                return false;
            }
            const Span span{static_cast<uint32_t>(reading.data() - rules.text_.data()), static_cast<uint32_t>(reading.size())};
            if (left.size() > 2 && left.front() == u'[' && left.back() == u']') {
                const auto rule = static_cast<uint32_t>(rules.readings_.size());
                rules.readings_.push_back(span);
                const Text members = left.substr(1, left.size() - 2);
                char32_t previous = 0;
                for (size_t i = 0; i < members.size();) {
                    if (members[i] == u'-' && previous != 0 && i + 1 < members.size()) {
                        ++i;
                        const char32_t last = codePointAt(members, i);
                        if (last <= previous || last - previous > 0x1000) {
                            return false;
                        }
                        for (char32_t c = previous + 1; c <= last; ++c) {
                            entries.push_back(uint64_t(c) << 32 | rule);
                        }
                        previous = 0;
                        continue;
                    }
                    if (members[i] <= 0x7F || isRuleSpace(members[i])) {
                        return false;
                    }
                    previous = codePointAt(members, i);
                    entries.push_back(uint64_t(previous) << 32 | rule);
                }
                return true;
            }
            // "X } \u0020? Y": X before Y, with or without a space between.
            if (!rules.readings_.empty()) {
                return false; // after a set it would be masked by it; not the shape read here
            }
            std::u16string compact;
            for (char16_t c : left) {
                if (!isRuleSpace(c)) {
                    compact += c;
                }
            }
            const Text whole(compact);
            size_t i = 0;
            const char32_t character = codePointAt(whole, i);
            const Text between = u"}\\u0020?";
            if (character <= 0x7F || whole.substr(i, between.size()) != between) {
                return false;
            }
            i += between.size();
            if (i >= whole.size() || whole[i] <= 0x7F) {
                return false;
            }
            const char32_t next = codePointAt(whole, i);
            if (i != whole.size()) {
                return false;
            }
            rules.contexts_.push_back({character, next, span});
            return true;
        });
        if (!read || entries.empty()) {
            return std::nullopt;
        }
        std::sort(entries.begin(), entries.end());
        for (const uint64_t entry : entries) {
            const auto c = static_cast<char32_t>(entry >> 32);
            if (!rules.characters_.empty() && rules.characters_.back() == c) {
                continue; // a later rule for the same character never applies
            }
            rules.characters_.push_back(c);
            rules.rules_.push_back(static_cast<uint16_t>(entry & 0xFFFF));
        }
        if (rules.readings_.size() > 0xFFFF) {
            return std::nullopt;
        }
        rules.characters_.shrink_to_fit();
        rules.rules_.shrink_to_fit();
        return rules;
    }

    // The run as Han-Latin writes it: syllables with tone marks, characters
    // without a reading kept.
    icu::UnicodeString transliterate(const icu::UnicodeString& run) const
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        const icu::UnicodeString text = U_SUCCESS(status) ? nfkc->normalize(run, status) : run;
        icu::UnicodeString out;
        for (int32_t i = 0; i < text.length();) {
            const UChar32 c = text.char32At(i);
            i = text.moveIndex32(i, 1);
            const UChar32 next = i < text.length() ? text.char32At(i) : U_SENTINEL;
            const auto context = std::find_if(contexts_.begin(), contexts_.end(), [&](const Context& rule) {
                return rule.character == static_cast<char32_t>(c) && rule.next == static_cast<char32_t>(next);
            });
            if (context != contexts_.end()) {
                append(out, context->reading);
                continue;
            }
            const auto found = std::lower_bound(characters_.begin(), characters_.end(), static_cast<char32_t>(c));
            if (found != characters_.end() && *found == static_cast<char32_t>(c)) {
                append(out, readings_[rules_[static_cast<size_t>(found - characters_.begin())]]);
            } else {
                out.append(c);
            }
        }
        return out;
    }

private:
    struct Span {
        uint32_t offset;
        uint32_t length;
    };
    struct Context {
        char32_t character;
        char32_t next;
        Span reading;
    };

    void append(icu::UnicodeString& out, Span span) const
    {
        out.append(reinterpret_cast<const UChar*>(text_.data() + span.offset), static_cast<int32_t>(span.length));
    }

    Text text_;
    std::vector<char32_t> characters_; // sorted
    std::vector<uint16_t> rules_;      // each character's rule
    std::vector<Span> readings_;       // each rule's syllable, in the rule text
    std::vector<Context> contexts_;
};

// Traditional-Simplified: strings replaced by strings, the first rule that
// matches at a place winning, as in ICU.
class SimplifiedRules {
public:
    static std::optional<SimplifiedRules> load()
    {
        const auto source = ruleText("Traditional-Simplified");
        if (!source) {
            return std::nullopt;
        }
        SimplifiedRules rules;
        rules.text_ = source->first;
        const bool reverse = source->second;
        std::vector<uint64_t> entries; // first code point << 32 | rule
        const bool read = forEachStatement(rules.text_, [&](Text statement) {
            if (statement.front() == u'$' && statement.find(u'=') != Text::npos) {
                return true; // a variable, used only by rules of the other direction
            }
            const size_t both = statement.find(u'↔');
            const size_t forward = statement.find(u'→');
            const size_t backward = statement.find(u'←');
            const size_t at = std::min({both, forward, backward});
            if (at == Text::npos || statement.find_first_of(u"↔→←", at + 1) != Text::npos) {
                return false;
            }
            if (at == (reverse ? forward : backward)) {
                return true; // a rule of the other direction
            }
            const Text left = trimmed(statement.substr(0, at));
            const Text right = trimmed(statement.substr(at + 1));
            const Text from = reverse ? right : left;
            const Text to = reverse ? left : right;
            if (!isLiteral(from) || !isLiteral(to)) {
                return false;
            }
            size_t i = 0;
            const char32_t first = codePointAt(from, i);
            entries.push_back(uint64_t(first) << 32 | rules.rules_.size());
            rules.rules_.push_back({rules.span(from), rules.span(to)});
            return true;
        });
        if (!read || rules.rules_.empty()) {
            return std::nullopt;
        }
        std::sort(entries.begin(), entries.end());
        rules.index_ = std::move(entries);
        rules.rules_.shrink_to_fit();
        return rules;
    }

    QString transliterate(const QString& run) const
    {
        const Text text(reinterpret_cast<const char16_t*>(run.utf16()), static_cast<size_t>(run.size()));
        QString out;
        out.reserve(run.size());
        for (size_t i = 0; i < text.size();) {
            size_t next = i;
            const char32_t c = codePointAt(text, next);
            const auto first = std::lower_bound(index_.begin(), index_.end(), uint64_t(c) << 32);
            bool replaced = false;
            for (auto entry = first; entry != index_.end() && (*entry >> 32) == c; ++entry) {
                const Rule& rule = rules_[static_cast<size_t>(*entry & 0xFFFFFFFF)];
                const Text from = text_.substr(rule.from.offset, rule.from.length);
                if (text.substr(i, from.size()) == from) {
                    out.append(reinterpret_cast<const QChar*>(text_.data() + rule.to.offset),
                               static_cast<qsizetype>(rule.to.length));
                    i += from.size();
                    replaced = true;
                    break;
                }
            }
            if (!replaced) {
                out.append(reinterpret_cast<const QChar*>(text.data() + i), static_cast<qsizetype>(next - i));
                i = next;
            }
        }
        return out;
    }

private:
    struct Span {
        uint32_t offset;
        uint32_t length;
    };
    struct Rule {
        Span from;
        Span to;
    };

    Span span(Text part) const
    {
        return {static_cast<uint32_t>(part.data() - text_.data()), static_cast<uint32_t>(part.size())};
    }

    Text text_;
    std::vector<uint64_t> index_; // sorted
    std::vector<Rule> rules_;
};

const std::optional<LatinRules>& latinRules()
{
    static const std::optional<LatinRules> rules = LatinRules::load();
    return rules;
}

const std::optional<SimplifiedRules>& simplifiedRules()
{
    static const std::optional<SimplifiedRules> rules = SimplifiedRules::load();
    return rules;
}

// One run of characters the dictionary has no phrase for, read character by
// character: tone marks dropped, ü written v.
QString readCharacters(const QString& run, bool byTransliterator)
{
    icu::UnicodeString text = toIcu(run);
    if (const auto& rules = latinRules(); rules && !byTransliterator) {
        text = rules->transliterate(text);
    } else {
        transliterateWith("Han-Latin", text);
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

QString simplified(const QString& run, bool byTransliterator)
{
    if (const auto& rules = simplifiedRules(); rules && !byTransliterator) {
        return rules->transliterate(run);
    }
    icu::UnicodeString text = toIcu(run);
    transliterateWith("Traditional-Simplified", text);
    return fromIcu(text);
}

// A run of Chinese characters: the longest known phrase at each place, the
// characters between phrases read one by one.
QString readRun(const QString& run, bool byTransliterator)
{
    const QString text = simplified(run, byTransliterator);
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
                    out += readCharacters(pending, byTransliterator);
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
        out += readCharacters(pending, byTransliterator);
    }
    return out;
}

QString reading(const QString& text, bool byTransliterator)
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
                out += readRun(run, byTransliterator);
                run.clear();
            }
            out += character;
        }
        i = next;
    }
    if (!run.isEmpty()) {
        out += readRun(run, byTransliterator);
    }
    return out;
}

} // namespace

QString pinyinReading(const QString& text)
{
    return reading(text, false);
}

QString detail::transliteratedPinyinReading(const QString& text)
{
    return reading(text, true);
}

} // namespace foundation
