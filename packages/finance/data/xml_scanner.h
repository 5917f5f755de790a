#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Parses the next event; its data are in tag_, endName_ or text_.
    Step next(bool final);

    XmlScanTag tag_;
    XmlScanName endName_;
    std::string_view text_;

private:
    enum class Mode { Content, Comment, CData };

    void validate(std::string_view chunk);
    void normalizeLineEnds(std::size_t from);
    Step markup();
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
    void checkDuplicates();

    std::string buffer_;
    std::size_t pos_ = 0;
    std::vector<XmlScanAttribute> attributes_;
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
    std::string openNames_;
    std::vector<std::uint32_t> openEnds_;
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
        for (;;) {
            switch (next(final)) {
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

} // namespace finance
