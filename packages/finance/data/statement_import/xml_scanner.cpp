/*
 * Checks and cuts up XML that arrives in chunks, without holding the whole document. append()
 * validates the new bytes, discards what pos_ has passed and adds the rest to buffer_ with line
 * ends unified. The step methods read from pos_ and return NeedMore when a construct isn't
 * complete yet, so that they can be tried again after the next append(). Their state therefore has
 * to survive between chunks, and views into buffer_ end with the next append(). checkFinished()
 * comes after the last chunk; malformed input ends in a FormatFailure.
 */
#include "finance/data/statement_import/xml_scanner.h"

#include "foundation/core/format_failure.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace finance {

namespace {

using foundation::FormatFailure;

using xml_detail::isSpace;
using xml_detail::npos;

// Longest reference taken: "&#x10FFFF;" with room for a few leading zeros.
constexpr std::size_t kMaxReference = 32;

// Never returns, so functions such as declaration() may end with this call in place of a return
// value.
[[noreturn]] void xmlError(const char* detail)
{
    throw FormatFailure(QStringLiteral("表格 XML 格式错误：") + QString::fromUtf8(detail));
}

[[noreturn]] void utf8Error() { throw FormatFailure(QStringLiteral("表格内容不是有效的 UTF-8 文本")); }

// What XML allows as a character.
inline bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Needs room for four bytes in out and adds no terminator. U+4E2D takes the three-byte branch and
// gives E4 B8 AD. The range isn't checked here; reference() rules out surrogates and values above
// 0x10FFFF first.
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

void XmlScannerBase::fail(const char* detail) { xmlError(detail); }

XmlScanAttribute* XmlScannerBase::growAttributes(std::size_t n)
{
    // Resizing may move the array, so the caller must go on with the returned pointer and drop
    // earlier ones.
    attributes_.resize(std::min(2 * n, xml_detail::kMaxAttributes) + 1);
    return attributes_.data();
}

void XmlScannerBase::checkManyDuplicates(const XmlScanAttribute* attributes, std::size_t n)
{
    // Sorting puts equal names side by side, so one pass over neighbours finds a repeat without
    // comparing each pair: id, name, id becomes id, id, name. Names are compared with their
    // prefix, so a:x and b:x may stand together. The list is a member so that its memory is reused
    // from tag to tag.
    sortedNames_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        sortedNames_.push_back(attributes[i].name.qualified);
    }
    std::sort(sortedNames_.begin(), sortedNames_.end());
    if (std::adjacent_find(sortedNames_.begin(), sortedNames_.end()) != sortedNames_.end()) {
        xmlError("Attribute redefined.");
    }
}

XmlScannerBase::Step XmlScannerBase::declaration()
{
    static constexpr std::string_view comment = "<!--", cdata = "<![CDATA[", doctype = "<!DOCTYPE";
    const auto end = buffer_.size();
    // Nine bytes is the length of both <![CDATA[ and <!DOCTYPE, enough to tell the three forms
    // apart.
    const std::string_view have(buffer_.data() + pos_, std::min<std::size_t>(end - pos_, 9));
    if (have.substr(0, 4) == comment) {
        pos_ += 4;
        brackets_ = 0;
        mode_ = Mode::Comment;
        // From here on instruction() refuses an XML declaration, which may only come first.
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
        // With no DOCTYPE a document can't declare entities of its own, so reference() has to know
        // just the five predefined names.
        xmlError("Document type declarations are not allowed.");
    }
    // A short piece that could still become one of the three waits for more bytes: "<!D" returns
    // NeedMore, while "<!x" fails at once.
    const bool prefix = comment.substr(0, have.size()) == have || cdata.substr(0, have.size()) == have
        || doctype.substr(0, have.size()) == have;
    if (prefix && have.size() < 9) {
        return Step::NeedMore;
    }
    xmlError("Invalid markup.");
}

void XmlScannerBase::validate(std::string_view chunk)
{
    // A character may be split between chunks, so need_, codePoint_ and the bounds for the next
    // byte are members and carry over.
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* end = p + chunk.size();
    while (p < end) {
        if (need_ == 0) {
            // Printable ASCII bytes a word or two at a time: no high bit, none below 0x20.
            constexpr std::uint64_t high = 0x8080808080808080ULL;
            // The first term marks bytes from 0x80 up. The second marks those below 0x20, as the
            // subtraction then sets the high bit: 0x0A - 0x20 gives 0xEA, while 'A' gives 0x21.
            // Tabs and line feeds are marked as well, so they leave the fast loops and are judged
            // singly below.
            const auto unusual = [](std::uint64_t w) { return (w & high) | ((w - 0x2020202020202020ULL) & ~w & high); };
            while (end - p >= 16) {
                std::uint64_t w[2];
                // Copying avoids reading a word from an address that may not be aligned for it.
                std::memcpy(w, p, 16);
                if ((unusual(w[0]) | unusual(w[1])) != 0) {
                    break;
                }
                p += 16;
            }
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if (unusual(w) != 0) {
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
            low_ = 0x80;
            high_ = 0xBF;
            // C0 and C1 are left out because they could only start an overlong form of an ASCII
            // character, and bytes above F4 would lead past U+10FFFF. A continuation byte without
            // a lead fails here too.
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
                codePoint_ = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                codePoint_ = b & 0x0F;
                // Some leads narrow the range of the second byte. E0 needs at least A0 and F0 at
                // least 90, or the character would have fitted in fewer bytes; F4 stops at 8F to
                // stay within U+10FFFF.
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
        // The narrowed range holds for the second byte only; later ones may be anything from 80 to
        // BF.
        low_ = 0x80;
        high_ = 0xBF;
        codePoint_ = (codePoint_ << 6) | (b & 0x3F);
        // EF BF BE is well-formed UTF-8 but decodes to U+FFFE, which XML forbids, so this is
        // checked once the last byte is in.
        if (--need_ == 0 && (codePoint_ == 0xFFFE || codePoint_ == 0xFFFF)) {
            xmlError("Invalid XML character.");
        }
    }
}

void XmlScannerBase::normalizeLineEnds(std::size_t from)
{
    // XML reads CR LF and a lone CR as LF before anything else.
    if (!lastCr_ && std::memchr(buffer_.data() + from, '\r', buffer_.size() - from) == nullptr) {
        return;
    }
    // Compacts in place; w never passes r, because no byte grows into two. lastCr_ outlives the
    // call, so "a\r" followed by a chunk "\nb" yields "a\n" and then "b", with one line end. That
    // is also why the shortcut above needs lastCr_ to be false.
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
    // Comes first so that bytes which fail never reach buffer_.
    validate(chunk);
    if (pos_ > 0) {
        // Moves the unread rest to the front, which invalidates views into buffer_. resume_ is
        // counted from pos_, so a search broken off earlier can still go on from it.
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    // Taken after the erase, so that only the new bytes are normalised; the older ones already
    // were.
    const auto from = buffer_.size();
    buffer_.append(chunk);
    normalizeLineEnds(from);
}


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
    // Covers what the checks above don't name: bytes of an unfinished tag still waiting, no
    // document element at all, or elements left open.
    if (pos_ != buffer_.size() || !rootSeen_ || !openEnds_.empty()) {
        xmlError("Premature end of document.");
    }
}


std::size_t XmlScannerBase::reference(std::size_t at, std::size_t end, char* out, std::size_t& written) const
{
    const char* b = buffer_.data();
    // Expects the "&" at position at. If no ";" follows and fewer than 32 bytes are there, as with
    // "&am", npos tells the caller that the rest may be missing; 32 bytes without one are an
    // error.
    const auto limit = std::min(end, at + kMaxReference);
    const void* semicolon = std::memchr(b + at + 1, ';', limit - at - 1);
    if (semicolon == nullptr) {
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
    // Only a lower-case x marks hexadecimal. In "&#X41;" the X counts as a digit and is refused.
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
        // Testing after each digit keeps the value small enough that the next multiplication can't
        // overflow 32 bits, however many digits follow.
        if (value > 0x10FFFF) {
            xmlError("Invalid character reference.");
        }
    }
    // Refuses references to characters that may not appear directly either, such as &#0; or
    // &#xD800;.
    if (!isXmlChar(value)) {
        xmlError("Invalid character reference.");
    }
    written = encodeUtf8(value, out);
    return close + 1;
}

std::string_view XmlScannerBase::decodeValue(std::string_view raw)
{
    // Values never grow when decoded, and scratch_ was reserved for the whole tag.
    const auto start = scratch_.size();
    // Turns the view back into an offset, so raw must point into buffer_.
    const auto rawAt = std::size_t(raw.data() - buffer_.data());
    const auto rawEnd = rawAt + raw.size();
    for (std::size_t i = rawAt; i < rawEnd;) {
        const char c = buffer_[i];
        if (c == '&') {
            char bytes[4];
            std::size_t written = 0;
            const auto after = reference(i, rawEnd, bytes, written);
            // The value is complete at this point, so a reference that runs to its end can't be
            // continued by a later chunk.
            if (after == npos) {
                xmlError("Unterminated entity reference.");
            }
            scratch_.append(bytes, written);
            i = after;
            continue;
        }
        // Literal tabs and line feeds in a value become blanks, as XML asks. Those written as
        // references, such as &#10;, took the branch above and stay as they are.
        scratch_.push_back(c == '\t' || c == '\n' ? ' ' : c);
        ++i;
    }
    return std::string_view(scratch_.data() + start, scratch_.size() - start);
}




std::size_t XmlScannerBase::findTagEnd(bool quoted)
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    // Goes on where the last attempt stopped, so a tag spread over many chunks is read once; the 1
    // skips the "<". With quoted set, a ">" inside quotes doesn't count. For <a t="1 followed by
    // >2"> the first call stops at 7 inside the quote, and the second passes the ">" at 7 and
    // returns 11, just past the real end.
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


XmlScannerBase::Step XmlScannerBase::instruction()
{
    const char* b = buffer_.data();
    const auto end = buffer_.size();
    // The loop stops one byte short of the end, so a "?" in last place is looked at again when its
    // ">" may have come.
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
        resume_ = i - pos_;
        return Step::NeedMore;
    }
    searching_ = false;
    resume_ = 0;
    const auto close = std::size_t(static_cast<const char*>(found) - b);
    XmlScanName target;
    const auto after = parseName(pos_ + 2, close + 1, target);
    // The target must be followed by white space or directly by the closing mark. What comes after
    // it, such as an encoding, isn't read; validate() holds the input to UTF-8 in any case.
    if (after == npos || target.qualified.empty() || (after != close && !isSpace(b[after]))) {
        xmlError("Invalid processing instruction.");
    }
    const auto name = target.qualified;
    // Setting bit 0x20 folds upper-case letters to lower case, so XML and Xml are caught as well
    // and refused as reserved names.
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
            // Whether these two dashes close the comment depends on a byte that isn't here yet, so
            // pos_ stays on them.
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
        // Content and closing mark take two calls: the first returns the text and stops at the
        // mark, the next finds it at pos_ and leaves CDATA mode. An empty section therefore gives
        // no text step.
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
    // Hands out what is certain, so a long section needn't collect in buffer_: "abcd]]" gives
    // "abcd" and keeps "]]", which a following ">" then closes. The cut goes by bytes and may fall
    // inside a character, so pieces have to be joined before they are decoded.
    text_ = std::string_view(b + pos_, end - 2 - pos_);
    pos_ = end - 2;
    return Step::Text;
}


} // namespace finance
