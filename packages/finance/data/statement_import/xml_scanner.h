#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Loops over the few bytes of a name: unrolled or vectorized, they cost more
// in setting up than in running.
#if defined(__clang__)
#define FINANCE_XML_PLAIN_LOOP _Pragma("clang loop unroll(disable) vectorize(disable)")
#else
#define FINANCE_XML_PLAIN_LOOP
#endif

namespace finance {

// A name as written, with the part after its first ":" (unless that ":"
// comes first) found while the name was scanned.
struct XmlScanName {
    std::string_view qualified;
    std::string_view local;
};

struct XmlScanAttribute {
    XmlScanName name;
    std::string_view value;  // entity-decoded and normalized
};

// A start tag. Views point into the scanner's buffers and live only for the
// handler's call.
struct XmlScanTag {
    XmlScanName name;
    bool selfClosing = false;
    const XmlScanAttribute* begin = nullptr;
    const XmlScanAttribute* end = nullptr;

    // The first attribute whose local name matches.
    std::optional<std::string_view> attribute(std::string_view local) const
    {
        for (auto* a = begin; a != end; ++a) {
            if (a->name.local == local) {
                return a->value;
            }
        }
        return std::nullopt;
    }
};

namespace xml_detail {

inline constexpr std::size_t npos = std::string_view::npos;
// No part of a package has tags of more than a few dozen attributes; the cap
// keeps a hostile tag from costing more than the bytes it is made of.
inline constexpr std::size_t kMaxAttributes = 4096;
// What each byte is to the loops that skip runs of bytes: one table lookup
// decides whether a byte ends the run. The loops need no bound: the buffer
// always ends in a NUL, which input never holds (it is not an XML character)
// and which ends every run.
enum : unsigned char {
    kNameStart = 1,
    kNameChar = 2,
    kNamePlain = 4,  // a name byte other than ":"
    kTextStop = 8,   // "<", "&" and ">" end a run of text
    kValueStop = 16, // quotes, "<", "&", tab and line feed end a run of an attribute value
    kSpace = 32,
};

constexpr std::array<unsigned char, 256> byteClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool part = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool text = c == '<' || c == '&' || c == '>' || c == 0;
        const bool value = c == '"' || c == '\'' || c == '<' || c == '&' || c == '\t' || c == '\n' || c == 0;
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        t[std::size_t(c)] = (start ? kNameStart : 0) | (part ? kNameChar : 0) | (part && c != ':' ? kNamePlain : 0)
            | (text ? kTextStop : 0) | (value ? kValueStop : 0) | (space ? kSpace : 0);
    }
    return t;
}
inline constexpr auto kNames = byteClasses();

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names are a few bytes long: a loop the compiler keeps inline beats a call to memcmp.
inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    FINANCE_XML_PLAIN_LOOP
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

inline bool sameBytes(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

// Skips bytes of a class; the buffer's closing NUL is in none of them.
[[gnu::always_inline]] inline std::size_t skipWhile(const char* b, std::size_t i, unsigned char classes)
{
    while (kNames[static_cast<unsigned char>(b[i])] & classes) {
        ++i;
    }
    return i;
}

[[gnu::always_inline]] inline std::size_t skipUntil(const char* b, std::size_t i, unsigned char classes)
{
    while (!(kNames[static_cast<unsigned char>(b[i])] & classes)) {
        ++i;
    }
    return i;
}

// A word whose bytes are all 0x80 where a byte of `w` is "<", ">" or "&" (the
// lowest such mark is exact, the ones above it may be false).
inline std::uint64_t textStops(std::uint64_t w)
{
    static_assert(std::endian::native == std::endian::little, "the lowest mark is the first byte");
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    // "<" and ">" differ in one bit: both become ">" with it set.
    const std::uint64_t angle = (w | (ones * 0x02)) ^ (ones * '>');
    const std::uint64_t amp = w ^ (ones * '&');
    return (((angle - ones) & ~angle) | ((amp - ones) & ~amp)) & high;
}

} // namespace xml_detail

// The non-template half of the scanner: input checks, buffering and the
// markup grammar. It fails with format failures: "表格内容不是有效的 UTF-8
// 文本" for bytes that are not UTF-8, "表格 XML 格式错误：" and a detail for
// anything that is not well-formed XML. Document type declarations are
// refused: a package part may not have one, and they are how entity bombs
// get in.
class XmlScannerBase {
protected:
    enum class Step { Start, End, Text, NeedMore, Skip };

    XmlScannerBase() = default;

    // Checks and buffers a chunk; the handler half then calls next() until it needs more.
    void append(std::string_view chunk);
    void checkFinished();
    // Skips a byte order mark once; false while too few bytes came to tell.
    bool pastBom(bool final)
    {
        if (bomChecked_) [[likely]] {
            return true;
        }
        if (buffer_.size() - pos_ < 3 && !final) {
            return false;
        }
        if (buffer_.compare(pos_, 3, "\xEF\xBB\xBF") == 0) {
            pos_ += 3;
        }
        bomChecked_ = true;
        return true;
    }
    // Parses the next event, once the byte order mark was looked for; its
    // data are in tag_, endName_ or text_.
    Step next();

    XmlScanTag tag_;
    XmlScanName endName_;
    std::string_view text_;

private:
    enum class Mode { Content, Comment, CData };

    void validate(std::string_view chunk);
    void normalizeLineEnds(std::size_t from);
    [[noreturn]] static void fail(const char* detail);
    Step markup();
    Step declaration();
    Step content();
    Step comment();
    Step cdata();
    Step instruction();
    // False while the tag is incomplete; a malformed tag fails.
    bool parseStartTag(std::size_t end);
    bool parseEndTag(std::size_t end);
    // One past the ">" that ends the tag at pos_, or npos while it is incomplete.
    std::size_t findTagEnd(bool quoted);
    std::size_t parseName(std::size_t at, std::size_t end, XmlScanName& name) const;
    // Decodes the reference at `at` into out; npos while it is incomplete.
    std::size_t reference(std::size_t at, std::size_t end, char* out, std::size_t& written) const;
    std::string_view decodeValue(std::string_view raw);
    void checkDuplicates(const XmlScanAttribute* attributes, std::size_t n);
    void checkManyDuplicates(const XmlScanAttribute* attributes, std::size_t n);
    // Room for more attributes, in a vector that only grows.
    XmlScanAttribute* growAttributes(std::size_t n);

    std::string buffer_;
    std::size_t pos_ = 0;
    // Its size is its room, one more than any tag's count so far; the count is kept apart.
    std::vector<XmlScanAttribute> attributes_ = std::vector<XmlScanAttribute>(16);
    std::vector<std::string_view> sortedNames_;
    std::string scratch_;
    char referenceBytes_[4] = {};

    // UTF-8 state across chunks.
    int need_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    std::uint32_t codePoint_ = 0;
    bool lastCr_ = false;
    bool bomChecked_ = false;

    Mode mode_ = Mode::Content;
    bool searching_ = false;  // the token at pos_ is incomplete and its end is looked for
    std::size_t resume_ = 0;  // from pos_: how far that end was looked for
    char quote_ = 0;
    int brackets_ = 0;        // "]" just before, to refuse "]]>" in text
    bool seenAnything_ = false;
    bool rootSeen_ = false;
    std::vector<char> openNames_;
    std::size_t openSize_ = 0;
    struct OpenElement {
        std::uint32_t end;    // of its name in openNames_
        std::uint32_t local;  // where its local name begins within its name
    };
    std::vector<OpenElement> openEnds_;
};

// Strict UTF-8 XML in, events out, chunk by chunk, with no allocation per
// event once warmed up. The handler has
//   void startElement(const XmlScanTag&);   // a self-closing tag has no end
//   void endElement(const XmlScanName&);
//   void text(std::string_view utf8);        // text and CDATA, decoded, maybe in pieces
// and is called directly, so the compiler can inline it.
template <typename Handler>
class XmlScanner : private XmlScannerBase {
public:
    explicit XmlScanner(Handler& handler) : handler_(handler) {}

    void feed(std::string_view chunk)
    {
        append(chunk);
        drain(false);
    }

    // Fails unless the document ended.
    void finish()
    {
        drain(true);
        checkFinished();
    }

private:
    void drain(bool final)
    {
        if (!pastBom(final)) [[unlikely]] {
            return;
        }
        for (;;) {
            switch (next()) {
            case Step::Start: handler_.startElement(tag_); break;
            case Step::End: handler_.endElement(endName_); break;
            case Step::Text: handler_.text(text_); break;
            case Step::NeedMore:
            case Step::Skip: return;  // next() never answers Skip
            }
        }
    }

    Handler& handler_;
};


// The hot half, inline so that the handler's loop gets it whole.

[[gnu::always_inline]] inline XmlScannerBase::Step XmlScannerBase::next()
{
    for (;;) {
        Step step = Step::NeedMore;
        if (mode_ == Mode::Content) [[likely]] {
            if (pos_ == buffer_.size()) {
                return Step::NeedMore;
            }
            step = buffer_[pos_] == '<' ? markup() : content();
        } else {
            step = mode_ == Mode::Comment ? comment() : cdata();
        }
        if (step != Step::Skip) {
            return step;
        }
    }
}

[[gnu::always_inline]] inline std::size_t XmlScannerBase::parseName(std::size_t at, std::size_t end, XmlScanName& name) const
{
    using namespace xml_detail;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
    if (at >= end) {
        return npos;
    }
    if (!(kNames[b[at]] & kNameStart)) {
        name = {};
        return at;
    }
    // Up to the first ":", then the rest; a name that begins with ":" is its own local name.
    const char* chars = buffer_.data();
    std::size_t i = skipWhile(chars, at + 1, kNamePlain);
    std::size_t localAt = at;
    if (b[i] == ':') [[unlikely]] {
        if (b[at] != ':') {
            localAt = i + 1;
        }
        i = skipWhile(chars, i + 1, kNameChar);
    }
    if (i >= end) {
        return npos;  // the name may go on in the next chunk
    }
    name.qualified = std::string_view(buffer_.data() + at, i - at);
    name.local = std::string_view(buffer_.data() + localAt, i - localAt);
    return i;
}

inline void XmlScannerBase::checkDuplicates(const XmlScanAttribute* attributes, std::size_t n)
{
    if (n > 8) {
        checkManyDuplicates(attributes, n);
        return;
    }
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (xml_detail::sameBytes(attributes[i].name.qualified, attributes[j].name.qualified)) {
                fail("Attribute redefined.");
            }
        }
    }
}

[[gnu::always_inline]] inline bool XmlScannerBase::parseStartTag(std::size_t end)
{
    using namespace xml_detail;
    const char* b = buffer_.data();
    // The count and the storage stay in locals: reading them back from the
    // vector right after writing them stalls on the store.
    XmlScanAttribute* attributes = attributes_.data();
    std::size_t count = 0;
    std::size_t room = attributes_.size();
    std::size_t i = parseName(pos_ + 1, end, tag_.name);
    if (i == npos) {
        return false;
    }
    if (tag_.name.qualified.empty()) {
        fail("Invalid element name.");
    }
    bool selfClosing = false;
    bool decoded = false;
    for (;;) {
        const auto gap = i;
        i = skipWhile(b, i, kSpace);
        if (i >= end) {
            return false;
        }
        if (b[i] == '>') {
            ++i;
            break;
        }
        if (b[i] == '/') {
            if (i + 1 == end) {
                return false;
            }
            if (b[i + 1] != '>') {
                fail("Expected '>'.");
            }
            selfClosing = true;
            i += 2;
            break;
        }
        if (i == gap) {
            fail("Expected whitespace between attributes.");
        }
        // Parsed in place: there is always room for one beyond the count.
        XmlScanAttribute& attribute = attributes[count];
        i = parseName(i, end, attribute.name);
        if (i == npos) {
            return false;
        }
        if (attribute.name.qualified.empty()) {
            fail("Invalid attribute name.");
        }
        // Most attributes are written name="value": the skips are for the others.
        if (b[i] != '=') [[unlikely]] {
            i = skipWhile(b, i, kSpace);
            if (i >= end) {
                return false;
            }
            if (b[i] != '=') {
                fail("Expected '='.");
            }
        }
        ++i;
        if (kNames[static_cast<unsigned char>(b[i])] & kSpace) [[unlikely]] {
            i = skipWhile(b, i, kSpace);
        }
        if (i >= end) {
            return false;
        }
        const char quote = b[i];
        if (quote != '"' && quote != '\'') {
            fail("Expected a quoted attribute value.");
        }
        // Values are short: a table loop beats a call to memchr.
        const auto open = ++i;
        bool plain = true;
        for (;; ++i) {
            i = skipUntil(b, i, kValueStop);
            if (i >= end) {
                return false;
            }
            const char c = b[i];
            if (c == quote) {
                break;
            }
            if (c == '<') {
                fail("'<' in an attribute value.");
            }
            plain = plain && (c == '"' || c == '\'');
        }
        const std::string_view raw(b + open, i - open);
        ++i;
        if (!plain) {
            if (!decoded) {
                // Values never grow when decoded, so views into scratch_ stay put.
                scratch_.clear();
                scratch_.reserve(end - pos_);
                decoded = true;
            }
            attribute.value = decodeValue(raw);
        } else {
            attribute.value = raw;
        }
        if (count == kMaxAttributes) [[unlikely]] {
            fail("Too many attributes.");
        }
        if (++count == room) [[unlikely]] {
            attributes = growAttributes(count);
            room = attributes_.size();
        }
    }
    checkDuplicates(attributes, count);
    if (rootSeen_ && openEnds_.empty()) [[unlikely]] {
        fail("Extra content at end of document.");
    }
    tag_.selfClosing = selfClosing;
    tag_.begin = attributes;
    tag_.end = attributes + count;
    rootSeen_ = true;
    seenAnything_ = true;
    brackets_ = 0;
    if (!selfClosing) {
        // The names of the open elements, end to end; the vector only grows.
        const auto length = tag_.name.qualified.size();
        const auto top = openSize_;
        if (top + length > openNames_.size()) [[unlikely]] {
            openNames_.resize(std::max<std::size_t>({2 * openNames_.size(), top + length, 256}));
        }
        char* names = openNames_.data() + top;
        FINANCE_XML_PLAIN_LOOP
        for (std::size_t k = 0; k < length; ++k) {
            names[k] = tag_.name.qualified[k];
        }
        openSize_ = top + length;
        openEnds_.push_back({std::uint32_t(openSize_), std::uint32_t(tag_.name.local.data() - tag_.name.qualified.data())});
    }
    pos_ = i;
    return true;
}

[[gnu::always_inline]] inline bool XmlScannerBase::parseEndTag(std::size_t end)
{
    using namespace xml_detail;
    const char* b = buffer_.data();
    if (!openEnds_.empty()) [[likely]] {
        // Most end tags close what is open, as written: compare with that
        // name in place, and read the tag the long way only when it is not.
        const auto& open = openEnds_.back();
        const std::size_t top = openEnds_.size() > 1 ? openEnds_[openEnds_.size() - 2].end : 0;
        const std::size_t length = open.end - top;
        const std::size_t after = pos_ + 2 + length;
        if (after < end && sameBytes(b + pos_ + 2, openNames_.data() + top, length)
            && !(kNames[static_cast<unsigned char>(b[after])] & kNameChar)) {
            const auto close = skipWhile(b, after, kSpace);
            if (close < end && b[close] == '>') {
                endName_.qualified = std::string_view(b + pos_ + 2, length);
                endName_.local = endName_.qualified.substr(open.local);
                openSize_ = top;
                openEnds_.pop_back();
                brackets_ = 0;
                pos_ = close + 1;
                return true;
            }
        }
    }
    std::size_t i = parseName(pos_ + 2, end, endName_);
    if (i == npos) {
        return false;
    }
    if (endName_.qualified.empty()) {
        fail("Invalid element name.");
    }
    i = skipWhile(b, i, kSpace);
    if (i >= end) {
        return false;
    }
    if (b[i] != '>') {
        fail("Expected '>'.");
    }
    if (openEnds_.empty()) {
        fail("Unexpected end tag.");
    }
    const std::size_t top = openEnds_.size() > 1 ? openEnds_[openEnds_.size() - 2].end : 0;
    if (!xml_detail::sameBytes(std::string_view(openNames_.data() + top, openSize_ - top), endName_.qualified)) {
        fail("Opening and ending tag mismatch.");
    }
    openSize_ = top;
    openEnds_.pop_back();
    brackets_ = 0;
    pos_ = i + 1;
    return true;
}

[[gnu::always_inline]] inline XmlScannerBase::Step XmlScannerBase::markup()
{
    const auto end = buffer_.size();
    if (end - pos_ < 2) {
        return Step::NeedMore;
    }
    const char kind = buffer_[pos_ + 1];
    if (kind == '!') {
        return declaration();
    }
    if (kind == '?') {
        return instruction();
    }
    const bool endTag = kind == '/';
    if (!searching_) [[likely]] {
        if (endTag ? parseEndTag(end) : parseStartTag(end)) {
            return endTag ? Step::End : Step::Start;
        }
    }
    // Incomplete: look for its end once, from where the last look stopped, so
    // a tag over many chunks is not parsed again for each.
    const auto tagEnd = findTagEnd(!endTag);
    if (tagEnd == xml_detail::npos) {
        return Step::NeedMore;
    }
    if (!(endTag ? parseEndTag(tagEnd) : parseStartTag(tagEnd))) {
        fail("Malformed tag.");
    }
    return endTag ? Step::End : Step::Start;
}

[[gnu::always_inline]] inline XmlScannerBase::Step XmlScannerBase::content()
{
    using namespace xml_detail;
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    seenAnything_ = true;
    if (b[pos_] == '&') {
        if (openEnds_.empty()) {
            fail("Text outside the document element.");
        }
        std::size_t written = 0;
        const auto after = reference(pos_, end, referenceBytes_, written);
        if (after == npos) {
            return Step::NeedMore;
        }
        brackets_ = 0;
        pos_ = after;
        text_ = std::string_view(referenceBytes_, written);
        return Step::Text;
    }
    std::size_t i = pos_;
    for (;; ++i) {
        // A word at a time while one fits, then byte by byte up to the closing NUL.
        for (;;) {
            if (end - i < 8) {
                i = skipUntil(b, i, kTextStop);
                break;
            }
            std::uint64_t w;
            std::memcpy(&w, b + i, 8);
            if (const auto stops = textStops(w)) {
                i += std::size_t(std::countr_zero(stops)) / 8;
                break;
            }
            i += 8;
        }
        if (i >= end || b[i] != '>') {
            break;
        }
        {
            int brackets = 0;
            for (auto j = i; brackets < 2 && j > pos_ && b[j - 1] == ']'; --j) {
                ++brackets;
            }
            if (brackets == int(i - pos_)) {
                brackets += brackets_;
            }
            if (brackets >= 2) {
                fail("']]>' in text.");
            }
        }
    }
    const std::string_view run(b + pos_, i - pos_);
    int trailing = 0;
    while (trailing < 2 && std::size_t(trailing) < run.size() && run[run.size() - 1 - std::size_t(trailing)] == ']') {
        ++trailing;
    }
    brackets_ = std::size_t(trailing) == run.size() ? std::min(2, brackets_ + trailing) : trailing;
    pos_ = i;
    if (openEnds_.empty()) {
        for (const char c : run) {
            if (!isSpace(c)) {
                fail(rootSeen_ ? "Extra content at end of document." : "Start tag expected.");
            }
        }
        return Step::Skip;
    }
    text_ = run;
    return Step::Text;
}

} // namespace finance
