#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace finance {

class XlsxArchive;

// The part of a qualified name after its first ":", unless that ":" comes first.
QStringView xmlLocalName(QStringView qualified);

// One parse event. Views are valid only during the handler's call.
struct XmlEvent {
    enum Kind { StartElement, EndElement, Text, CData };
    Kind kind = Text;
    QStringView name;  // qualified, as written
    const QXmlStreamAttributes* attributes = nullptr;
    bool selfClosing = false;  // a self-closing start has no end event
    QStringView text;

    QStringView localName() const { return xmlLocalName(name); }
    bool is(Kind k, QStringView local) const { return kind == k && localName() == local; }
    // The first attribute whose local name matches.
    std::optional<QStringView> attribute(QStringView localName) const;
};

using XmlHandler = std::function<void(const XmlEvent&)>;

// Strict UTF-8 bytes in, events out, chunk by chunk; no document is built.
class XmlEventStream {
public:
    explicit XmlEventStream(XmlHandler handler);
    void feed(QByteArrayView utf8);
    // Fails unless the document ended.
    void finish();

private:
    void drain();
    QChar charAt(qint64 offset) const;

    XmlHandler handler_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QXmlStreamReader reader_;
    QString previous_;
    QString current_;
    qint64 currentStart_ = 0;
    bool skipEnd_ = false;
    bool ended_ = false;
};

// Streams one archive entry; false when there is no such entry.
bool streamXmlEntry(const XlsxArchive& archive, const QString& name, const XmlHandler& handler);
void streamXml(QByteArrayView utf8, const XmlHandler& handler);

// A small element tree for the few parts looked up as a whole.
struct XmlNode {
    bool isText = false;
    QString name;  // qualified; empty for text
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlNode> children;
    QString text;

    QStringView localName() const { return xmlLocalName(name); }
};

// Builds one element tree from events; deep or huge trees are refused, as
// no part the scanner reads is either.
class XmlTreeBuilder {
public:
    void add(const XmlEvent& event);
    bool complete() const { return root_.has_value() && open_.empty(); }
    bool started() const { return root_.has_value(); }
    XmlNode take();

private:
    std::optional<XmlNode> root_;
    std::vector<XmlNode*> open_;
    qint64 nodes_ = 0;
};

// The document element of a whole part.
XmlNode parseXmlTree(QByteArrayView utf8);

// Lookups by local name in any namespace; none-safe.
std::optional<QString> xmlAttr(const XmlNode* element, QStringView localName);
const XmlNode* xmlFirstChild(const XmlNode* element, QStringView localName);
std::vector<const XmlNode*> xmlChildren(const XmlNode* element, QStringView localName);
const XmlNode* xmlFirstDescendant(const XmlNode* element, QStringView localName);
std::vector<const XmlNode*> xmlDescendants(const XmlNode* element, QStringView localName);
QString xmlText(const XmlNode* element);

} // namespace finance
