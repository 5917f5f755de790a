/*
 * Turns XML bytes into events in document order and, for callers that want to look things up,
 * gathers such events into a small tree. Bytes go through feed() to the decoder, then to the Qt
 * reader, and drain() passes on each event the reader can complete so far. finish() must follow
 * the last feed(), as only there is a document that stops halfway noticed. The lookup functions
 * walk a finished tree and return pointers into it, which hold only while that tree lives
 * unchanged.
 */
#include "finance/data/statement_import/xml_events.h"

#include "finance/data/statement_import/xlsx_archive.h"
#include "foundation/core/format_failure.h"

namespace finance {

namespace {

using foundation::FormatFailure;

// Also bounds the recursion of appendText(), eachDescendant() and the destruction of nested nodes.
constexpr int kMaxDepth = 256;
// Compared with the number of events given to add(), end events included: an element with one
// piece of text costs three, a self-closing one costs one.
constexpr qint64 kMaxNodes = 2'000'000;

FormatFailure xmlFailure(const QString& detail)
{
    return FormatFailure(QStringLiteral("表格 XML 格式错误：") + detail);
}

// Document order; false from the visitor stops the walk.
template <typename Visit>
bool eachDescendant(const XmlNode* element, QStringView localName, Visit&& visit)
{
    if (element == nullptr) {
        return true;
    }
    // The starting element itself isn't tested. A match is visited before its own descendants,
    // which are searched too, so a b inside a b is found after the outer one. A false result
    // passes up through each level and ends the whole walk.
    for (const auto& child : element->children) {
        if (child.isText) {
            continue;
        }
        if (child.localName() == localName && !visit(&child)) {
            return false;
        }
        if (!eachDescendant(&child, localName, visit)) {
            return false;
        }
    }
    return true;
}

void appendText(const XmlNode* element, QString& out)
{
    for (const auto& child : element->children) {
        if (child.isText) {
            out += child.text;
        } else {
            appendText(&child, out);
        }
    }
}

} // namespace

QStringView xmlLocalName(QStringView qualified)
{
    // Only the first colon counts: x:row gives row and a:b:c gives b:c. With no colon the index is
    // -1, so the same test returns the name whole.
    const auto colon = qualified.indexOf(u':');
    return colon > 0 ? qualified.mid(colon + 1) : qualified;
}

std::optional<QStringView> XmlEvent::attribute(QStringView localName) const
{
    if (attributes == nullptr) {
        return std::nullopt;
    }
    for (const auto& attribute : *attributes) {
        if (xmlLocalName(attribute.qualifiedName()) == localName) {
            return attribute.value();
        }
    }
    return std::nullopt;
}

XmlEventStream::XmlEventStream(XmlHandler handler) : handler_(std::move(handler))
{
    // Prefixes are compared as written; an undeclared one is no error here.
    reader_.setNamespaceProcessing(false);
}

QChar XmlEventStream::charAt(qint64 offset) const
{
    // Offsets count from the start of the document. One earlier chunk is enough, because drain()
    // looks back two characters and stored chunks are never empty. If "<a/" came first and ">" now
    // starts at 3, offset 2 is read from previous_ at index 2. Offsets outside both chunks give a
    // null character.
    if (offset >= currentStart_) {
        return offset - currentStart_ < current_.size() ? current_.at(offset - currentStart_) : QChar();
    }
    const auto index = offset - (currentStart_ - previous_.size());
    return index >= 0 && index < previous_.size() ? previous_.at(index) : QChar();
}

void XmlEventStream::feed(QByteArrayView utf8)
{
    QString text = decoder_.decode(utf8);
    if (decoder_.hasError()) {
        throw FormatFailure(QStringLiteral("表格内容不是有效的 UTF-8 文本"));
    }
    // A chunk may hold just part of one character and decode to nothing. Leaving here keeps
    // previous_ from being pushed out by an empty string, which charAt() relies on.
    if (text.isEmpty()) {
        return;
    }
    // Must run before current_ is replaced, since it adds the length of the old chunk.
    currentStart_ += current_.size();
    previous_ = std::move(current_);
    current_ = std::move(text);
    reader_.addData(current_);
    drain();
}

void XmlEventStream::drain()
{
    while (!reader_.atEnd()) {
        const auto token = reader_.readNext();
        if (reader_.hasError()) {
            // Means only that the data so far is used up; the reader goes on after the next
            // addData(). finish() decides whether the end really came too early.
            if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                return;
            }
            throw xmlFailure(reader_.errorString());
        }
        XmlEvent event;
        switch (token) {
        case QXmlStreamReader::StartElement: {
            event.kind = XmlEvent::StartElement;
            event.name = reader_.qualifiedName();
            // The event points at this local list, so the handler has to be called inside this
            // block; after the switch the pointer would dangle.
            const auto attributes = reader_.attributes();
            event.attributes = &attributes;
            // The reader reports <a/> as a start and an end; only the text
            // just before the tag's end tells them apart.
            const auto end = reader_.characterOffset();
            event.selfClosing = charAt(end - 1) == u'>' && charAt(end - 2) == u'/';
            // The reader's own end token for <a/> comes next and is swallowed, which keeps the
            // promise that a self-closing start has no end event.
            skipEnd_ = event.selfClosing;
            handler_(event);
            continue;
        }
        case QXmlStreamReader::EndElement:
            if (skipEnd_) {
                skipEnd_ = false;
                continue;
            }
            event.kind = XmlEvent::EndElement;
            event.name = reader_.qualifiedName();
            break;
        case QXmlStreamReader::Characters:
            event.kind = reader_.isCDATA() ? XmlEvent::CData : XmlEvent::Text;
            event.text = reader_.text();
            break;
        case QXmlStreamReader::EndDocument:
            ended_ = true;
            continue;
        default:
            continue;
        }
        handler_(event);
    }
}

void XmlEventStream::finish()
{
    (void)decoder_.decode(QByteArrayView());
    if (decoder_.hasError()) {
        throw FormatFailure(QStringLiteral("表格内容不是有效的 UTF-8 文本"));
    }
    drain();
    if (!ended_) {
        throw xmlFailure(reader_.hasError() ? reader_.errorString() : QStringLiteral("Premature end of document."));
    }
}

bool streamXmlEntry(const XlsxArchive& archive, const QString& name, const XmlHandler& handler)
{
    XmlEventStream stream(handler);
    // Returning before finish() lets a missing entry be reported as false and not as a document
    // that ended too early.
    if (!archive.stream(name, [&](QByteArrayView chunk) { stream.feed(chunk); })) {
        return false;
    }
    stream.finish();
    return true;
}

void streamXml(QByteArrayView utf8, const XmlHandler& handler)
{
    XmlEventStream stream(handler);
    stream.feed(utf8);
    stream.finish();
}

void XmlTreeBuilder::add(const XmlEvent& event)
{
    if (++nodes_ > kMaxNodes) {
        throw xmlFailure(QStringLiteral("too many nodes"));
    }
    switch (event.kind) {
    case XmlEvent::StartElement: {
        XmlNode node;
        node.name = event.name.toString();
        if (event.attributes != nullptr) {
            for (const auto& attribute : *event.attributes) {
                node.attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
            }
        }
        XmlNode* added = nullptr;
        if (open_.empty()) {
            // Later top-level elements are ignored with all their content: nothing is opened for
            // them, so their children and end events find open_ empty too.
            if (root_) {
                return; // only one top-level element
            }
            root_ = std::move(node);
            added = &*root_;
        } else {
            // The root is level 1, so 256 levels are accepted and an element on level 257 is
            // refused.
            if (open_.size() >= kMaxDepth) {
                throw xmlFailure(QStringLiteral("elements nested too deeply"));
            }
            // Adding to a vector can move its elements, but the pointers in open_ stay good: a
            // parent gets a new child only once the previous child is closed and off the stack.
            open_.back()->children.push_back(std::move(node));
            added = &open_.back()->children.back();
        }
        // No end event will come for a self-closing element; left open, it would take in its
        // following siblings.
        if (!event.selfClosing) {
            open_.push_back(added);
        }
        return;
    }
    case XmlEvent::EndElement:
        if (!open_.empty()) {
            open_.pop_back();
        }
        return;
    case XmlEvent::Text:
    case XmlEvent::CData:
        if (!open_.empty()) {
            // Each text or CDATA event makes a node of its own, so neighbouring pieces stay apart
            // here and are joined by xmlText().
            XmlNode text;
            text.isText = true;
            text.text = event.text.toString();
            open_.back()->children.push_back(std::move(text));
        }
        return;
    }
}

XmlNode XmlTreeBuilder::take()
{
    // Gives an empty node if no element was started. The reset also clears the event count, so one
    // builder can collect many elements in turn, each with the full allowance.
    XmlNode node = root_ ? std::move(*root_) : XmlNode{};
    root_.reset();
    open_.clear();
    nodes_ = 0;
    return node;
}

XmlNode parseXmlTree(QByteArrayView utf8)
{
    XmlTreeBuilder builder;
    streamXml(utf8, [&](const XmlEvent& event) { builder.add(event); });
    return builder.take();
}

std::optional<QString> xmlAttr(const XmlNode* element, QStringView localName)
{
    if (element == nullptr) {
        return std::nullopt;
    }
    for (const auto& [name, value] : element->attributes) {
        if (xmlLocalName(name) == localName) {
            return value;
        }
    }
    return std::nullopt;
}

const XmlNode* xmlFirstChild(const XmlNode* element, QStringView localName)
{
    if (element != nullptr) {
        for (const auto& child : element->children) {
            if (!child.isText && child.localName() == localName) {
                return &child;
            }
        }
    }
    return nullptr;
}

std::vector<const XmlNode*> xmlChildren(const XmlNode* element, QStringView localName)
{
    std::vector<const XmlNode*> found;
    if (element != nullptr) {
        for (const auto& child : element->children) {
            if (!child.isText && child.localName() == localName) {
                found.push_back(&child);
            }
        }
    }
    return found;
}

const XmlNode* xmlFirstDescendant(const XmlNode* element, QStringView localName)
{
    const XmlNode* found = nullptr;
    // Returning false stops the walk at the first match in document order, which may lie deeper
    // than a later match nearer the top.
    eachDescendant(element, localName, [&](const XmlNode* node) {
        found = node;
        return false;
    });
    return found;
}

std::vector<const XmlNode*> xmlDescendants(const XmlNode* element, QStringView localName)
{
    std::vector<const XmlNode*> found;
    eachDescendant(element, localName, [&](const XmlNode* node) {
        found.push_back(node);
        return true;
    });
    return found;
}

QString xmlText(const XmlNode* element)
{
    QString text;
    if (element != nullptr) {
        appendText(element, text);
    }
    return text;
}

} // namespace finance
