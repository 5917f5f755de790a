/*
 * Scans XML that arrives in chunks of any size. append() checks the bytes, drops what was consumed
 * and adds the chunk; next() then yields one step at a time until it answers NeedMore, and
 * checkFinished() judges after the last chunk whether the document was complete. pos_ marks the
 * first unconsumed byte of buffer_, and a tag or reference that lacks bytes leaves it in place for
 * another try. Names, values and text are handed out as views into internal storage, so they must
 * be used before the scanner is driven on.
 */
#include "finance/data/xml_scanner.h"

#include "foundation/core/format_failure.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace finance {

namespace {

using foundation::FormatFailure;

constexpr std::size_t npos = std::string_view::npos;
// Longest reference taken: "&#x10FFFF;" with room for a few leading zeros.
constexpr std::size_t kMaxReference = 32;
// No part of a package has tags of more than a few dozen attributes; the cap
// keeps a hostile tag from costing more than the bytes it is made of.
constexpr std::size_t kMaxAttributes = 4096;

[[noreturn]] void xmlError(const char* detail)
{
    throw FormatFailure(QStringLiteral("表格 XML 格式错误：") + QString::fromUtf8(detail));
}

[[noreturn]] void utf8Error() { throw FormatFailure(QStringLiteral("表格内容不是有效的 UTF-8 文本")); }

enum : unsigned char { kNameStart = 1, kNameChar = 2 };

constexpr std::array<unsigned char, 256> nameClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        // Bytes from 0x80 up all count as name characters, so a multi-byte character in a name
        // passes without being decoded.
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool part = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        t[std::size_t(c)] = (start ? kNameStart : 0) | (part ? kNameChar : 0);
    }
    return t;
}
constexpr auto kNames = nameClasses();

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What XML allows as a character.
inline bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Needs room for four bytes in out. The caller has already ruled out surrogates and values above
// 0x10FFFF. Example: 0x20AC becomes E2 82 AC.
std::size_t encodeUtf8(std::uint32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

// The decoding state lives in members, so a character cut by a chunk border is resumed in the next
// call. For E4 B8 AD, the first byte sets need_ to 2 and codePoint_ to 4, the second makes it
// 0x138, the third 0x4E2D.
void XmlScannerBase::validate(std::string_view chunk)
{
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* end = p + chunk.size();
    while (p < end) {
        if (need_ == 0) {
            // Eight printable ASCII bytes at a time: no high bit, none below 0x20.
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                constexpr std::uint64_t high = 0x8080808080808080ULL;
                // The first term finds bytes of 0x80 and above. The second subtracts 0x20 from
                // each byte and shows a top bit where the byte was smaller. A borrow may mark a
                // neighbour too, but only when some byte really is below 0x20, so the test as a
                // whole is exact.
                if (((w & high) | ((w - 0x2020202020202020ULL) & ~w & high)) != 0) {
                    break;
                }
                p += 8;
            }
            if (p == end) {
                break;
            }
            const unsigned char b = *p++;
            if (b < 0x80) {
                if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
                    xmlError("Invalid XML character.");
                }
                continue;
            }
            // The branches narrow this range for the first following byte only. 0xE0 and 0xF0
            // raise low_ to bar overlong forms, and 0xF4 lowers high_ to stop at 0x10FFFF. Lead
            // bytes C0, C1 and F5 upwards fit no branch and fail.
            low_ = 0x80;
            high_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
                codePoint_ = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                codePoint_ = b & 0x0F;
                low_ = b == 0xE0 ? 0xA0 : 0x80;
                high_ = b == 0xED ? 0x9F : 0xBF;  // no surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                codePoint_ = b & 0x07;
                low_ = b == 0xF0 ? 0x90 : 0x80;
                high_ = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                utf8Error();
            }
            continue;
        }
        const unsigned char b = *p++;
        if (b < low_ || b > high_) {
            utf8Error();
        }
        low_ = 0x80;
        high_ = 0xBF;
        codePoint_ = (codePoint_ << 6) | (b & 0x3F);
        // The byte ranges have already barred surrogates, and control characters below 0x20 are
        // single bytes, so these two values are left to refuse.
        if (--need_ == 0 && (codePoint_ == 0xFFFE || codePoint_ == 0xFFFF)) {
            xmlError("Invalid XML character.");
        }
    }
}

// Rewrites the new bytes in place; w never passes r, so nothing unread is lost. lastCr_ carries
// over chunks: a chunk ending in CR and one starting with LF give a single LF. Within one chunk, x
// CR LF CR y becomes x LF LF y.
void XmlScannerBase::normalizeLineEnds(std::size_t from)
{
    // XML reads CR LF and a lone CR as LF before anything else.
    if (!lastCr_ && std::memchr(buffer_.data() + from, '\r', buffer_.size() - from) == nullptr) {
        return;
    }
    std::size_t w = from;
    for (std::size_t r = from; r < buffer_.size(); ++r) {
        const char c = buffer_[r];
        if (c == '\r') {
            buffer_[w++] = '\n';
            lastCr_ = true;
            continue;
        }
        if (c == '\n' && lastCr_) {
            lastCr_ = false;
            continue;
        }
        lastCr_ = false;
        buffer_[w++] = c;
    }
    buffer_.resize(w);
}

void XmlScannerBase::append(std::string_view chunk)
{
    validate(chunk);
    if (pos_ > 0) {
        // This shifts the buffer, so views from earlier next() calls are no longer valid. resume_
        // counts from pos_ and thus survives.
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    const auto from = buffer_.size();
    buffer_.append(chunk);
    normalizeLineEnds(from);
}

// Skip never leaves this loop: comments, processing instructions and white space outside the root
// just lead to another round. NeedMore means the buffered bytes do not settle a step.
XmlScannerBase::Step XmlScannerBase::next(bool final)
{
    for (;;) {
        if (!bomChecked_) {
            // Fewer than three bytes cannot yet show a byte order mark, so wait unless no more
            // will come. A mark does not set seenAnything_, so an XML declaration may still follow
            // it.
            if (buffer_.size() - pos_ < 3 && !final) {
                return Step::NeedMore;
            }
            if (buffer_.compare(pos_, 3, "\xEF\xBB\xBF") == 0) {
                pos_ += 3;
            }
            bomChecked_ = true;
        }
        Step step = Step::NeedMore;
        switch (mode_) {
        case Mode::Comment: step = comment(); break;
        case Mode::CData: step = cdata(); break;
        case Mode::Content:
            if (pos_ == buffer_.size()) {
                return Step::NeedMore;
            }
            step = buffer_[pos_] == '<' ? markup() : content();
            break;
        }
        if (step != Step::Skip) {
            return step;
        }
    }
}

// Meant for the time when the last chunk is in and next() has answered NeedMore. The specific
// failures are tested first, so they get their own message.
void XmlScannerBase::checkFinished()
{
    if (need_ != 0) {
        utf8Error();
    }
    if (mode_ == Mode::Comment) {
        xmlError("Unterminated comment.");
    }
    if (mode_ == Mode::CData) {
        xmlError("Unterminated CDATA section.");
    }
    if (pos_ != buffer_.size() || !rootSeen_ || !openEnds_.empty()) {
        xmlError("Premature end of document.");
    }
}

// Returns npos if the bytes run out before the name ends, at itself with an empty name if no name
// starts there, and otherwise the index after the name. The local part follows the first colon:
// x:row gives row, while :row stays whole.
std::size_t XmlScannerBase::parseName(std::size_t at, std::size_t end, XmlScanName& name) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
    if (at >= end) {
        return npos;
    }
    if (!(kNames[b[at]] & kNameStart)) {
        name = {};
        return at;
    }
    std::size_t colon = npos;
    std::size_t i = at;
    while (i < end && (kNames[b[i]] & kNameChar)) {
        if (b[i] == ':' && colon == npos) {
            colon = i;
        }
        ++i;
    }
    if (i == end) {
        return npos;  // the name may go on in the next chunk
    }
    name.qualified = std::string_view(buffer_.data() + at, i - at);
    name.local = colon != npos && colon > at ? std::string_view(buffer_.data() + colon + 1, i - colon - 1) : name.qualified;
    return i;
}

// Expects the ampersand at position at and returns the index after the semicolon, or npos if more
// bytes could complete the reference. Document type declarations are refused, so only the five
// predefined names and character numbers can occur.
std::size_t XmlScannerBase::reference(std::size_t at, std::size_t end, char* out, std::size_t& written) const
{
    const char* b = buffer_.data();
    const auto limit = std::min(end, at + kMaxReference);
    const void* semicolon = std::memchr(b + at + 1, ';', limit - at - 1);
    if (semicolon == nullptr) {
        // Waiting helps only while fewer than 32 bytes are there; a full window without a
        // semicolon is already too long.
        if (limit == end && end - at < kMaxReference) {
            return npos;
        }
        xmlError("Unterminated entity reference.");
    }
    const auto close = std::size_t(static_cast<const char*>(semicolon) - b);
    const std::string_view name(b + at + 1, close - at - 1);
    char single = 0;
    if (name == "lt") {
        single = '<';
    } else if (name == "gt") {
        single = '>';
    } else if (name == "amp") {
        single = '&';
    } else if (name == "quot") {
        single = '"';
    } else if (name == "apos") {
        single = '\'';
    }
    if (single != 0) {
        out[0] = single;
        written = 1;
        return close + 1;
    }
    if (name.size() < 2 || name[0] != '#') {
        xmlError("Undeclared entity reference.");
    }
    const bool hex = name[1] == 'x';
    const auto digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
        xmlError("Invalid character reference.");
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = std::uint32_t(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            d = std::uint32_t(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            d = std::uint32_t(c - 'A' + 10);
        } else {
            xmlError("Invalid character reference.");
        }
        value = value * (hex ? 16 : 10) + d;
        // Tested at each digit, so value is at most 0x10FFFF before the next step and times 16
        // still fits into 32 bits.
        if (value > 0x10FFFF) {
            xmlError("Invalid character reference.");
        }
    }
    if (!isXmlChar(value)) {
        xmlError("Invalid character reference.");
    }
    written = encodeUtf8(value, out);
    return close + 1;
}

// Appends the decoded value to scratch_ and returns a view of that part. Values of the tag's
// earlier attributes lie there as well, so scratch_ must not reallocate while a tag is parsed.
std::string_view XmlScannerBase::decodeValue(std::string_view raw)
{
    // Values never grow when decoded, and scratch_ was reserved for the whole tag.
    const auto start = scratch_.size();
    const auto rawAt = std::size_t(raw.data() - buffer_.data());
    const auto rawEnd = rawAt + raw.size();
    for (std::size_t i = rawAt; i < rawEnd;) {
        const char c = buffer_[i];
        if (c == '&') {
            char bytes[4];
            std::size_t written = 0;
            const auto after = reference(i, rawEnd, bytes, written);
            if (after == npos) {
                xmlError("Unterminated entity reference.");
            }
            scratch_.append(bytes, written);
            i = after;
            continue;
        }
        // A literal tab or line end turns into a space. One written as a character reference is
        // kept, as it takes the branch above.
        scratch_.push_back(c == '\t' || c == '\n' ? ' ' : c);
        ++i;
    }
    return std::string_view(scratch_.data() + start, scratch_.size() - start);
}

// Qualified names are compared, so a:x and b:x may stand together. Up to 16 attributes take at
// most 120 pairwise comparisons; sorting keeps a tag with thousands from costing quadratic time.
void XmlScannerBase::checkDuplicates()
{
    const auto n = attributes_.size();
    if (n < 2) {
        return;
    }
    if (n <= 16) {
        for (std::size_t i = 1; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (attributes_[i].name.qualified == attributes_[j].name.qualified) {
                    xmlError("Attribute redefined.");
                }
            }
        }
        return;
    }
    sortedNames_.clear();
    for (const auto& a : attributes_) {
        sortedNames_.push_back(a.name.qualified);
    }
    std::sort(sortedNames_.begin(), sortedNames_.end());
    if (std::adjacent_find(sortedNames_.begin(), sortedNames_.end()) != sortedNames_.end()) {
        xmlError("Attribute redefined.");
    }
}

// Returns false if the tag runs past end. pos_ and the record of open elements change only at the
// bottom, once all checks have passed, so the same tag can be parsed again from its start when
// more bytes are there.
bool XmlScannerBase::parseStartTag(std::size_t end)
{
    const char* b = buffer_.data();
    attributes_.clear();
    scratch_.clear();
    scratch_.reserve(end - pos_);
    std::size_t i = parseName(pos_ + 1, end, tag_.name);
    if (i == npos) {
        return false;
    }
    if (tag_.name.qualified.empty()) {
        xmlError("Invalid element name.");
    }
    bool selfClosing = false;
    for (;;) {
        // If i has not moved past gap, the next attribute touches what comes before it, which is
        // refused below.
        const auto gap = i;
        while (i < end && isSpace(b[i])) {
            ++i;
        }
        if (i == end) {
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
                xmlError("Expected '>'.");
            }
            selfClosing = true;
            i += 2;
            break;
        }
        if (i == gap) {
            xmlError("Expected whitespace between attributes.");
        }
        XmlScanAttribute attribute;
        i = parseName(i, end, attribute.name);
        if (i == npos) {
            return false;
        }
        if (attribute.name.qualified.empty()) {
            xmlError("Invalid attribute name.");
        }
        while (i < end && isSpace(b[i])) {
            ++i;
        }
        if (i == end) {
            return false;
        }
        if (b[i] != '=') {
            xmlError("Expected '='.");
        }
        ++i;
        while (i < end && isSpace(b[i])) {
            ++i;
        }
        if (i == end) {
            return false;
        }
        const char quote = b[i];
        if (quote != '"' && quote != '\'') {
            xmlError("Expected a quoted attribute value.");
        }
        const void* close = std::memchr(b + i + 1, quote, end - i - 1);
        if (close == nullptr) {
            return false;
        }
        const std::string_view raw(b + i + 1, std::size_t(static_cast<const char*>(close) - (b + i + 1)));
        bool plain = true;
        for (const char c : raw) {
            if (c == '<') {
                xmlError("'<' in an attribute value.");
            }
            plain = plain && c != '&' && c != '\t' && c != '\n';
        }
        attribute.value = plain ? raw : decodeValue(raw);
        if (attributes_.size() == kMaxAttributes) {
            xmlError("Too many attributes.");
        }
        attributes_.push_back(attribute);
        i += raw.size() + 2;
    }
    checkDuplicates();
    if (rootSeen_ && openEnds_.empty()) {
        xmlError("Extra content at end of document.");
    }
    tag_.selfClosing = selfClosing;
    // Taken after the last push_back, since growth may have moved the array.
    tag_.begin = attributes_.data();
    tag_.end = attributes_.data() + attributes_.size();
    rootSeen_ = true;
    seenAnything_ = true;
    brackets_ = 0;
    if (!selfClosing) {
        // Names are kept end to end with their end offsets: a, then bc inside it, gives "abc" with
        // 1 and 3. They are copied because append() later drops the tag's bytes.
        openNames_.append(tag_.name.qualified);
        openEnds_.push_back(std::uint32_t(openNames_.size()));
    }
    pos_ = i;
    return true;
}

bool XmlScannerBase::parseEndTag(std::size_t end)
{
    const char* b = buffer_.data();
    std::size_t i = parseName(pos_ + 2, end, endName_);
    if (i == npos) {
        return false;
    }
    if (endName_.qualified.empty()) {
        xmlError("Invalid element name.");
    }
    while (i < end && isSpace(b[i])) {
        ++i;
    }
    if (i == end) {
        return false;
    }
    if (b[i] != '>') {
        xmlError("Expected '>'.");
    }
    if (openEnds_.empty()) {
        xmlError("Unexpected end tag.");
    }
    // The innermost name begins where the one before it ends. With "abc" and offsets 1 and 3, top
    // is 1, so the end tag must be bc, and "a" remains.
    const std::size_t top = openEnds_.size() > 1 ? openEnds_[openEnds_.size() - 2] : 0;
    if (std::string_view(openNames_).substr(top) != endName_.qualified) {
        xmlError("Opening and ending tag mismatch.");
    }
    openNames_.resize(top);
    openEnds_.pop_back();
    brackets_ = 0;
    pos_ = i + 1;
    return true;
}

// Returns the index after the closing bracket, or npos with the position and quote state saved for
// the next chunk. If eight buffered bytes end inside a quoted value, resume_ becomes 8 and quote_
// keeps the open quote, so a bracket within the value is not taken for the end.
std::size_t XmlScannerBase::findTagEnd(bool quoted)
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    std::size_t i = pos_ + std::max<std::size_t>(resume_, 1);
    char quote = quote_;
    for (; i < end; ++i) {
        const char c = b[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '>') {
            searching_ = false;
            resume_ = 0;
            quote_ = 0;
            return i + 1;
        } else if (quoted && (c == '"' || c == '\'')) {
            quote = c;
        }
    }
    searching_ = true;
    resume_ = i - pos_;
    quote_ = quote;
    return npos;
}

XmlScannerBase::Step XmlScannerBase::markup()
{
    const auto end = buffer_.size();
    if (end - pos_ < 2) {
        return Step::NeedMore;
    }
    const char kind = buffer_[pos_ + 1];
    if (kind == '!') {
        static constexpr std::string_view comment = "<!--", cdata = "<![CDATA[", doctype = "<!DOCTYPE";
        const std::string_view have(buffer_.data() + pos_, std::min<std::size_t>(end - pos_, 9));
        if (have.substr(0, 4) == comment) {
            pos_ += 4;
            brackets_ = 0;
            mode_ = Mode::Comment;
            seenAnything_ = true;
            return Step::Skip;
        }
        if (have == cdata) {
            if (openEnds_.empty()) {
                xmlError("CDATA outside the document element.");
            }
            pos_ += 9;
            mode_ = Mode::CData;
            return Step::Skip;
        }
        if (have == doctype) {
            xmlError("Document type declarations are not allowed.");
        }
        // An opener cut short waits as long as it fits one of the three forms. If it fits none of
        // them, no further byte can help.
        const bool prefix = comment.substr(0, have.size()) == have || cdata.substr(0, have.size()) == have
            || doctype.substr(0, have.size()) == have;
        if (prefix && have.size() < 9) {
            return Step::NeedMore;
        }
        xmlError("Invalid markup.");
    }
    if (kind == '?') {
        return instruction();
    }
    const bool endTag = kind == '/';
    // The first try uses the bytes at hand, so a complete tag needs no separate search. While
    // searching_ is set, no parse is tried until the end has been found.
    if (!searching_) {
        if (endTag ? parseEndTag(end) : parseStartTag(end)) {
            return endTag ? Step::End : Step::Start;
        }
    }
    // Incomplete: look for its end once, from where the last look stopped, so
    // a tag over many chunks is not parsed again for each.
    const auto tagEnd = findTagEnd(!endTag);
    if (tagEnd == npos) {
        return Step::NeedMore;
    }
    if (!(endTag ? parseEndTag(tagEnd) : parseStartTag(tagEnd))) {
        xmlError("Malformed tag.");
    }
    return endTag ? Step::End : Step::Start;
}

XmlScannerBase::Step XmlScannerBase::instruction()
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    // Starting after the two opening bytes keeps their question mark from also serving as the
    // first half of the close.
    std::size_t i = pos_ + std::max<std::size_t>(resume_, 2);
    const void* found = nullptr;
    for (; i + 1 < end; ++i) {
        if (b[i] == '?' && b[i + 1] == '>') {
            found = b + i;
            break;
        }
    }
    if (found == nullptr) {
        searching_ = true;
        // A last byte after the opening is looked at again next time, as it may be the first half
        // of the close.
        resume_ = i - pos_;
        return Step::NeedMore;
    }
    searching_ = false;
    resume_ = 0;
    const auto close = std::size_t(static_cast<const char*>(found) - b);
    XmlScanName target;
    const auto after = parseName(pos_ + 2, close + 1, target);
    if (after == npos || target.qualified.empty() || (after != close && !isSpace(b[after]))) {
        xmlError("Invalid processing instruction.");
    }
    const auto name = target.qualified;
    // Setting bit 0x20 folds case, so XML or Xml is caught and refused. The exact xml is taken
    // only at the very start; even a space before it has set seenAnything_. What the declaration
    // says, such as an encoding, is not looked at.
    if (name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l') {
        if (name != "xml") {
            xmlError("Invalid processing instruction name.");
        }
        if (seenAnything_) {
            xmlError("XML declaration not at start of document.");
        }
    }
    seenAnything_ = true;
    brackets_ = 0;
    pos_ = close + 2;
    return Step::Skip;
}

XmlScannerBase::Step XmlScannerBase::comment()
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    for (std::size_t i = pos_; i + 1 < end; ++i) {
        if (b[i] == '-' && b[i + 1] == '-') {
            // pos_ stays on the two hyphens until the next byte shows whether they close the
            // comment.
            if (i + 2 == end) {
                pos_ = i;
                return Step::NeedMore;
            }
            if (b[i + 2] != '>') {
                xmlError("'--' in a comment.");
            }
            pos_ = i + 3;
            mode_ = Mode::Content;
            return Step::Skip;
        }
    }
    // What was looked at is dropped; a "-" at the end may begin the close.
    pos_ = end > pos_ && b[end - 1] == '-' ? end - 1 : end;
    return Step::NeedMore;
}

// A piece of text stops before the close, which the next call finds at pos_ and consumes, so an
// empty section yields no Text step. With abcd buffered and no close in sight, ab goes out and cd
// is held back.
XmlScannerBase::Step XmlScannerBase::cdata()
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    std::size_t i = pos_;
    for (; i + 2 < end; ++i) {
        if (b[i] == ']' && b[i + 1] == ']' && b[i + 2] == '>') {
            break;
        }
    }
    if (i + 2 < end) {
        if (i == pos_) {
            pos_ += 3;
            mode_ = Mode::Content;
            brackets_ = 0;
            return Step::Skip;
        }
        text_ = std::string_view(b + pos_, i - pos_);
        pos_ = i;
        return Step::Text;
    }
    // The last two bytes may begin the close.
    if (end < pos_ + 3) {
        return Step::NeedMore;
    }
    // The cut goes by bytes and may fall inside a UTF-8 character, so pieces have to be joined
    // before they are decoded.
    text_ = std::string_view(b + pos_, end - 2 - pos_);
    pos_ = end - 2;
    return Step::Text;
}

// An element's text can arrive in several steps: a run ends at a tag, a reference or the end of
// the buffer, and each reference is a step of its own.
XmlScannerBase::Step XmlScannerBase::content()
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    seenAnything_ = true;
    if (b[pos_] == '&') {
        if (openEnds_.empty()) {
            xmlError("Text outside the document element.");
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
    for (; i < end; ++i) {
        const char c = b[i];
        if (c == '<' || c == '&') {
            break;
        }
        if (c == '>') {
            // Counts up to two closing brackets before this character. If they reach back to the
            // start of the run, those that ended the previous run are added: "a]" followed by "]>"
            // gives 1 + 1 = 2 and fails.
            int brackets = 0;
            for (auto j = i; brackets < 2 && j > pos_ && b[j - 1] == ']'; --j) {
                ++brackets;
            }
            if (brackets == int(i - pos_)) {
                brackets += brackets_;
            }
            if (brackets >= 2) {
                xmlError("']]>' in text.");
            }
        }
    }
    const std::string_view run(b + pos_, i - pos_);
    int trailing = 0;
    while (trailing < 2 && std::size_t(trailing) < run.size() && run[run.size() - 1 - std::size_t(trailing)] == ']') {
        ++trailing;
    }
    // A run of nothing but closing brackets adds to the earlier count; any other run starts it
    // afresh.
    brackets_ = std::size_t(trailing) == run.size() ? std::min(2, brackets_ + trailing) : trailing;
    pos_ = i;
    // Outside the root only white space may stand, and it is skipped without being reported as
    // text.
    if (openEnds_.empty()) {
        for (const char c : run) {
            if (!isSpace(c)) {
                xmlError(rootSeen_ ? "Extra content at end of document." : "Start tag expected.");
            }
        }
        return Step::Skip;
    }
    text_ = run;
    return Step::Text;
}

} // namespace finance
