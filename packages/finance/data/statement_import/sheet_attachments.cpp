/*
 * Finds the files embedded in a worksheet and groups them by the row they sit on. While the sheet
 * is read, sheetEvent gathers drawing ids and OLE objects, and cell handles pictures stored in
 * cells; finish, called after the last event, resolves the drawings and objects. Each placement
 * goes through _add, which needs headerRow and proofColumns set beforehand and runs a loader only
 * for a cell it accepts. Loaders turn ids into part names through _target, using relationship and
 * file caches shared by all routes.
 */
#include "finance/data/statement_import/sheet_attachments.h"

#include "finance/data/statement_import/embedded_invoice.h"
#include "finance/data/statement_import/part_names.h"
#include "finance/data/statement_import/xlsx_archive.h"
#include "foundation/core/format_failure.h"

#include <QRegularExpression>

#include <limits>
#include <stdexcept>

namespace finance {

namespace {

using foundation::FormatFailure;

const QString kWorkbook = QStringLiteral("xl/workbook.xml");

FormatFailure noSuchAttachment() { return FormatFailure(QStringLiteral("找不到内嵌附件，请重新插入")); }

// Surrounding spaces are accepted; empty text, other characters and values beyond 64 bits give
// none.
std::optional<qint64> parseInteger(const QString& text)
{
    bool ok = false;
    const auto value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> exactAttr(const XmlNode& element, QStringView name)
{
    for (const auto& [key, value] : element.attributes) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Throws a plain runtime_error, not a FormatFailure, so under _add the user sees the general
// "damaged" text with the row instead of this message.
QString requiredAttr(const XmlNode* element, QStringView name)
{
    auto value = xmlAttr(element, name);
    if (!value) {
        throw std::runtime_error("required attribute " + name.toString().toStdString() + " missing");
    }
    return *value;
}

qint64 requiredInt(const XmlNode* element, QStringView name)
{
    const auto value = parseInteger(requiredAttr(element, name));
    if (!value) {
        throw std::runtime_error("attribute " + name.toString().toStdString() + " is not an integer");
    }
    return *value;
}

// Indexes read from the file are checked here. A one-based index of 0 arrives as -1 after the
// caller's subtraction and throws like one past the end.
template <typename T>
const T& at(const std::vector<T>& list, qint64 index)
{
    if (index < 0 || static_cast<quint64>(index) >= list.size()) {
        throw std::out_of_range("index " + std::to_string(index) + " out of range");
    }
    return list[static_cast<std::size_t>(index)];
}

// Reduces a VML shape id to the number that OLE objects use: "_x0000_s1025" gives "1025". An id
// without "_s" is returned unchanged.
QString afterLastS(const QString& id)
{
    const auto cut = id.lastIndexOf(QLatin1String("_s"));
    return cut < 0 ? id : id.mid(cut + 2);
}

QString prefixFor(qint64 row) { return QStringLiteral("第 ") + QString::number(row) + QStringLiteral(" 行："); }

} // namespace

// The rich-value parts, parsed once; the pointers point into the trees held here.
struct SheetAttachments::RichImage {
    // The vectors below point into these trees, so a tree must not be reassigned or altered once
    // its vector is filled.
    XmlNode metadata, values, structures, relations;
    QString relationsPart;
    std::vector<const XmlNode*> metadataTypes, futureBlocks, valueBlocks, richValues, structureList, rels;
};

SheetAttachments::SheetAttachments(std::shared_ptr<const XlsxArchive> archive, QString worksheetPart)
    : archive_(std::move(archive)), worksheetPart_(std::move(worksheetPart))
{
}

void SheetAttachments::sheetEvent(const XmlEvent& event)
{
    if (event.kind == XmlEvent::StartElement) {
        const auto local = event.localName();
        if (local == u"drawing" || local == u"legacyDrawing") {
            const auto id = event.attribute(u"id");
            if (!id) {
                throw std::runtime_error("drawing element without a relationship id");
            }
            // Ids keep document order and are listed once, so a repeated element does not cause
            // its drawing to be read twice.
            auto& ids = local == u"drawing" ? drawingIds_ : legacyDrawingIds_;
            if (std::find(ids.begin(), ids.end(), *id) == ids.end()) {
                ids.push_back(id->toString());
            }
        }
    }
    // From the start of an oleObject to its end, each event goes to the collector, which keeps
    // nested elements such as the anchor. A self-closing element is complete at its start event
    // and is taken at once.
    if (!collecting_.started()) {
        if (!event.is(XmlEvent::StartElement, u"oleObject")) {
            return;
        }
        collecting_.add(event);
        if (event.selfClosing) {
            oleObjects_.push_back(collecting_.take());
        }
        return;
    }
    collecting_.add(event);
    if (event.is(XmlEvent::EndElement, u"oleObject")) {
        oleObjects_.push_back(collecting_.take());
    }
}

// Returns true when the cell refers to a picture, even if _add then drops it for its row or
// column. Value metadata is tried before the formula, and a vm of "0" counts as none.
bool SheetAttachments::cell(qint64 row, qint64 column, const std::optional<QString>& vm, const QString& formula)
{
    // Formulas are expected without a leading "=". For example, _xlfn.DISPIMG("ID_1",1) captures
    // ID_1, the picture name that wpsTarget looks up.
    static const QRegularExpression dispimg(QStringLiteral("^(?:_xlfn\\.)?DISPIMG\\(\"([^\"]+)\""),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression image(QStringLiteral("^(?:_xlfn\\.)?IMAGE\\("),
                                          QRegularExpression::CaseInsensitiveOption);
    const AnchorCell at{column, row};
    if (vm && *vm != u"0") {
        const QString index = *vm;
        _add(at, [this, index] {
            const auto n = parseInteger(index);
            // parseInteger would accept " 1", so padded text is refused separately.
            if (!n || index.trimmed() != index) {
                throw std::runtime_error("value metadata index is not an integer");
            }
            return richImageTarget(*n);
        });
        return true;
    }
    if (const auto match = dispimg.match(formula); match.hasMatch()) {
        const auto name = match.captured(1);
        _add(at, [this, name] { return wpsTarget(name); });
        return true;
    }
    if (image.match(formula).hasMatch()) {
        // The failure is thrown from the loader, not here, so an IMAGE formula in a header row or
        // outside the proof columns does not stop the import.
        _add(at, []() -> QString { throw FormatFailure(QStringLiteral("请嵌入图片文件，不能使用外部链接")); });
        return true;
    }
    return false;
}

// A part without a relationships part gets an empty set, which is cached as well; a later id
// lookup in it then fails in _target.
const SheetAttachments::Relationships& SheetAttachments::_rels(const QString& part)
{
    if (const auto found = rels_.constFind(part); found != rels_.constEnd()) {
        return *found;
    }
    Relationships relationships;
    const auto name = relationshipsPartName(part);
    if (archive_->contains(name)) {
        const auto tree = _xml(name);
        for (const auto* element : xmlDescendants(&tree, u"Relationship")) {
            const auto id = exactAttr(*element, u"Id");
            const auto target = exactAttr(*element, u"Target");
            if (!id || !target) {
                throw std::runtime_error("relationship without Id or Target");
            }
            const auto type = exactAttr(*element, u"Type").value_or(QString());
            Relationship relationship;
            relationship.external = exactAttr(*element, u"TargetMode") == QStringLiteral("External");
            relationship.target = *target;
            // Keeps the last path segment of the type URI, so one ending in
            // "/relationships/drawing" becomes "drawing". With no slash the whole text is kept.
            relationship.type = type.mid(type.lastIndexOf(u'/') + 1);
            // A repeated Id keeps its first place in the order but takes the data of the last
            // element.
            if (!relationships.byId.contains(*id)) {
                relationships.order.push_back(*id);
            }
            relationships.byId.insert(*id, relationship);
        }
    }
    return *rels_.insert(part, relationships);
}

// Turns a relationship id found in `part` into the name of an archive part. From
// xl/worksheets/sheet1.xml, the target "../drawings/drawing1.xml" gives xl/drawings/drawing1.xml.
// A missing or unknown id and an external target each fail with a text for the user.
QString SheetAttachments::_target(const QString& part, const std::optional<QString>& id)
{
    if (!id) {
        throw noSuchAttachment();
    }
    const auto& relationships = _rels(part);
    const auto found = relationships.byId.constFind(*id);
    if (found == relationships.byId.constEnd()) {
        throw noSuchAttachment();
    }
    if (found->external || hasSchemeOrAuthority(found->target)) {
        throw FormatFailure(QStringLiteral("请嵌入文件本身，不能使用外部链接"));
    }
    return percentDecodeUtf8(resolvePartName(part, found->target));
}

// Finds a workbook-level part by the last segment of its relationship type, ignoring case. The
// first match in document order wins.
QString SheetAttachments::_workbookPart(const QString& kind)
{
    const auto& relationships = _rels(kWorkbook);
    for (const auto& id : relationships.order) {
        if (relationships.byId.value(id).type.compare(kind, Qt::CaseInsensitive) == 0) {
            return _target(kWorkbook, id);
        }
    }
    throw noSuchAttachment();
}

XmlNode SheetAttachments::_xml(const QString& part) const
{
    const auto bytes = archive_->read(part);
    if (!bytes) {
        throw FormatFailure(QStringLiteral("缺少附件索引，请重新嵌入文件"));
    }
    return parseXmlTree(*bytes);
}

// Reads the top-left cell of an anchor. The file counts both from zero; the column stays that way
// while the row becomes one-based, so col 7 and row 4 give column 7, row 5. An anchor without a
// "from" element, such as an absolute one, has no cell. The largest row value is refused because
// adding one would overflow.
std::optional<SheetAttachments::AnchorCell> SheetAttachments::_anchorCell(const XmlNode* element)
{
    const auto* from = xmlFirstDescendant(element, u"from");
    if (from == nullptr) {
        return std::nullopt;
    }
    const auto* rowElement = xmlFirstChild(from, u"row");
    const auto* columnElement = xmlFirstChild(from, u"col");
    if (rowElement == nullptr || columnElement == nullptr) {
        return std::nullopt;
    }
    const auto row = parseInteger(xmlText(rowElement));
    const auto column = parseInteger(xmlText(columnElement));
    if (!row || !column || *row < 0 || *column < 0 || *row == std::numeric_limits<qint64>::max()) {
        return std::nullopt;
    }
    return AnchorCell{*column, *row + 1};
}

void SheetAttachments::noteIgnored(qint64 column)
{
    if (std::find(ignoredImageColumns_.begin(), ignoredImageColumns_.end(), column) == ignoredImageColumns_.end()) {
        ignoredImageColumns_.push_back(column);
    }
}

// Cached by part name, so a file placed in several cells is read and converted once.
const foundation::PickedFile& SheetAttachments::load(const QString& part)
{
    if (const auto found = files_.constFind(part); found != files_.constEnd()) {
        return *found;
    }
    const auto bytes = archive_->read(part);
    if (!bytes) {
        throw FormatFailure(QStringLiteral("缺少附件原文件"));
    }
    return *files_.insert(part, embeddedInvoice(part, *bytes));
}

void SheetAttachments::_add(const std::optional<AnchorCell>& cell, const Loader& loader)
{
    // Placements without a cell, at or above the header, or seen before a header row is known are
    // dropped silently.
    if (!cell || !headerRow || cell->row <= *headerRow) {
        return;
    }
    // A picture in another column is no error; its column is noted, and its loader is not run, so
    // a broken picture there does no harm.
    if (!proofColumns.contains(cell->column)) {
        noteIgnored(cell->column);
        return;
    }
    if (cell->row < 2) {
        throw FormatFailure(QStringLiteral("请将票据左上角放在对应的流水数据行"));
    }
    // Failures gain the row number here. A FormatFailure keeps its own text behind the prefix,
    // while any other standard exception, such as out_of_range from at(), becomes one general
    // message.
    try {
        const auto part = loader();
        const auto& file = load(part);
        // The same part counts once per cell, but may be listed again for another row or column.
        const auto key = QString::number(cell->row) + u' ' + QString::number(cell->column) + u' ' + part;
        if (listed_.contains(key)) {
            return;
        }
        listed_.insert(key);
        // Rows are stored in the order their first file is met, not sorted by number; rowIndex_
        // maps a row to its place in byRow_.
        auto index = rowIndex_.constFind(cell->row);
        if (index == rowIndex_.constEnd()) {
            index = rowIndex_.insert(cell->row, byRow_.size());
            byRow_.emplace_back(cell->row, std::vector<SheetAttachment>{});
        }
        byRow_[*index].second.push_back({cell->column, file});
    } catch (const FormatFailure& failure) {
        throw FormatFailure(prefixFor(cell->row) + failure.message());
    } catch (const std::exception&) {
        throw FormatFailure(prefixFor(cell->row) + QStringLiteral("票据文件或索引损坏，请重新嵌入"));
    }
}

// Looks up a DISPIMG name in the workbook's cell image part. That part is indexed on first use and
// kept for later cells.
QString SheetAttachments::wpsTarget(const QString& name)
{
    if (!wpsPart_) {
        wpsPart_ = _workbookPart(QStringLiteral("cellImage"));
    }
    if (!wps_) {
        const auto tree = _xml(*wpsPart_);
        QHash<QString, std::optional<QString>> pictures;
        for (const auto* picture : xmlDescendants(&tree, u"pic")) {
            const auto key = xmlAttr(xmlFirstDescendant(picture, u"cNvPr"), u"name");
            // A picture without a name can never be asked for.
            if (key) {
                // If two pictures share a name, the later one wins. A picture without an embed id
                // stays in the table with no value.
                pictures.insert(*key, xmlAttr(xmlFirstDescendant(picture, u"blip"), u"embed"));
            }
        }
        wps_ = std::move(pictures);
    }
    // An unknown name yields no id, which _target reports as an attachment that cannot be found.
    return _target(*wpsPart_, wps_->value(name));
}

// Follows a cell's vm index through the rich-value parts to an image. With vm 1, block 0 gives t 1
// and v 0, so metadata type 0 and future block 0; its i picks the rich value, whose s picks the
// structure. The vm and t indexes are one-based, the others zero-based.
QString SheetAttachments::richImageTarget(qint64 index)
{
    if (!richImage_) {
        auto built = std::make_shared<RichImage>();
        built->metadata = _xml(_workbookPart(QStringLiteral("sheetMetadata")));
        built->metadataTypes = xmlDescendants(&built->metadata, u"metadataType");
        const XmlNode* future = nullptr;
        for (const auto* candidate : xmlDescendants(&built->metadata, u"futureMetadata")) {
            if (xmlAttr(candidate, u"name") == QStringLiteral("XLRICHVALUE")) {
                future = candidate;
                break;
            }
        }
        if (future == nullptr) {
            throw std::runtime_error("no XLRICHVALUE future metadata");
        }
        built->futureBlocks = xmlChildren(future, u"bk");
        const auto valueMetadata = xmlDescendants(&built->metadata, u"valueMetadata");
        if (valueMetadata.size() != 1) {
            throw std::runtime_error("expected one valueMetadata");
        }
        built->valueBlocks = xmlChildren(valueMetadata.front(), u"bk");
        built->values = _xml(_workbookPart(QStringLiteral("rdRichValue")));
        built->richValues = xmlDescendants(&built->values, u"rv");
        built->structures = _xml(_workbookPart(QStringLiteral("rdRichValueStructure")));
        built->structureList = xmlDescendants(&built->structures, u"s");
        built->relationsPart = _workbookPart(QStringLiteral("richValueRel"));
        built->relations = _xml(built->relationsPart);
        built->rels = xmlDescendants(&built->relations, u"rel");
        // Stored only after each part has been read and checked, so a failure above leaves no
        // half-filled index for the next cell.
        richImage_ = std::move(built);
    }
    const auto& rich = *richImage_;
    const auto* block = at(rich.valueBlocks, index - 1);
    for (const auto* rc : xmlChildren(block, u"rc")) {
        const auto type = requiredInt(rc, u"t");
        if (xmlAttr(at(rich.metadataTypes, type - 1), u"name") != QStringLiteral("XLRICHVALUE")) {
            continue;
        }
        const auto* future = at(rich.futureBlocks, requiredInt(rc, u"v"));
        const auto rvb = xmlDescendants(future, u"rvb");
        if (rvb.size() != 1) {
            throw std::runtime_error("expected one rvb");
        }
        const auto* value = at(rich.richValues, requiredInt(rvb.front(), u"i"));
        const auto* structure = at(rich.structureList, requiredInt(value, u"s"));
        // The structure lists key names and the rich value lists its values in the same order, so
        // the position of the image key is also the position of its value. If the key is second,
        // the second v holds the relation index.
        const auto keys = xmlChildren(structure, u"k");
        std::optional<std::size_t> position;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (xmlAttr(keys[k], u"n") == QStringLiteral("_rvRel:LocalImageIdentifier")) {
                position = k;
                break;
            }
        }
        if (!position) {
            // A rich value without an image key is no error yet; the next rc of the block is
            // tried, and the failure after the loop comes if none fits.
            continue;
        }
        const auto relIndex = parseInteger(xmlText(at(xmlChildren(value, u"v"), qint64(*position))));
        if (!relIndex) {
            throw std::runtime_error("rich value relation index is not an integer");
        }
        return _target(rich.relationsPart, xmlAttr(at(rich.rels, *relIndex), u"id"));
    }
    throw FormatFailure(QStringLiteral("此单元格没有内嵌图片"));
}

// Call once the whole worksheet has been read, since it needs the full lists of drawings and OLE
// objects. The order of the steps matters: shape positions are gathered before objects are placed,
// and object ids are known before drawing pictures are judged.
std::vector<std::pair<qint64, std::vector<SheetAttachment>>> SheetAttachments::finish()
{
    QSet<QString> oleShapeIds;
    for (const auto& object : oleObjects_) {
        if (const auto shapeId = xmlAttr(&object, u"shapeId")) {
            oleShapeIds.insert(*shapeId);
        }
    }
    // Maps a shape id to its cell. VML shapes come first, drawing shapes fill gaps only, and an
    // object's own anchor overrides both.
    QHash<QString, AnchorCell> shapes;
    // Legacy drawings serve only to locate OLE objects here, so without any object they are not
    // opened.
    if (!oleObjects_.empty()) {
        for (const auto& id : legacyDrawingIds_) {
            const auto tree = _xml(_target(worksheetPart_, id));
            for (const auto* shape : xmlDescendants(&tree, u"shape")) {
                const auto shapeId = xmlAttr(shape, u"id");
                const auto* anchor = xmlFirstDescendant(shape, u"Anchor");
                if (!shapeId || anchor == nullptr) {
                    continue;
                }
                // Piece 0 is the left column and piece 2 the top row, both zero-based: "1, 15, 4,
                // 2" gives column 1, row 5. The pieces between them are offsets.
                const auto pieces = xmlText(anchor).split(u',');
                if (pieces.size() < 4) {
                    continue;
                }
                const auto column = parseInteger(pieces[0]);
                const auto row = parseInteger(pieces[2]);
                if (column && row && *column >= 0 && *row < std::numeric_limits<qint64>::max()) {
                    shapes.insert(afterLastS(*shapeId), AnchorCell{*column, *row + 1});
                }
            }
        }
    }
    for (const auto& id : drawingIds_) {
        const auto drawingPart = _target(worksheetPart_, id);
        const auto tree = _xml(drawingPart);
        std::vector<const XmlNode*> anchors;
        // Document order across the three anchor kinds.
        const std::function<void(const XmlNode&)> collect = [&](const XmlNode& node) {
            for (const auto& child : node.children) {
                if (child.isText) {
                    continue;
                }
                const auto local = child.localName();
                if (local == u"oneCellAnchor" || local == u"twoCellAnchor" || local == u"absoluteAnchor") {
                    anchors.push_back(&child);
                }
                // Recursion also finds anchors wrapped in other elements, such as
                // AlternateContent.
                collect(child);
            }
        };
        collect(tree);
        for (const auto* anchor : anchors) {
            const auto cell = _anchorCell(anchor);
            for (const auto* properties : xmlDescendants(anchor, u"cNvPr")) {
                const auto shapeId = xmlAttr(properties, u"id");
                if (shapeId && cell && !shapes.contains(*shapeId)) {
                    shapes.insert(*shapeId, *cell);
                }
            }
            for (const auto* picture : xmlDescendants(anchor, u"pic")) {
                const auto pictureId = xmlAttr(xmlFirstDescendant(picture, u"cNvPr"), u"id");
                // An OLE object's preview picture can share the object's shape id directly or name
                // it in compatExt as "_x0000_s1025". Without this test the preview would be listed
                // as a second attachment beside the real file.
                bool preview = pictureId && oleShapeIds.contains(*pictureId);
                for (const auto* compat : xmlDescendants(picture, u"compatExt")) {
                    const auto spid = xmlAttr(compat, u"spid");
                    preview = preview || (spid && oleShapeIds.contains(afterLastS(*spid)));
                }
                if (preview) {
                    continue; // the preview image of an OLE object
                }
                const auto* blip = xmlFirstDescendant(picture, u"blip");
                // blip points into the local tree. This holds because _add runs the loader before
                // it returns and does not keep it.
                _add(cell, [this, blip, drawingPart] {
                    const auto embed = xmlAttr(blip, u"embed");
                    if (!embed && xmlAttr(blip, u"link")) {
                        throw FormatFailure(QStringLiteral("请嵌入图片本身，不能使用外部链接"));
                    }
                    return _target(drawingPart, embed);
                });
            }
        }
    }
    // A separate pass, so that an object without an anchor can use the one of another element with
    // the same shapeId, as with the Choice and Fallback copies of one object. If both lead to the
    // same part and cell, _add lists it once.
    for (const auto& object : oleObjects_) {
        const auto own = _anchorCell(&object);
        const auto shapeId = xmlAttr(&object, u"shapeId");
        if (own && shapeId) {
            shapes.insert(*shapeId, *own);
        }
    }
    for (const auto& object : oleObjects_) {
        auto cell = _anchorCell(&object);
        if (!cell) {
            if (const auto shapeId = xmlAttr(&object, u"shapeId"); shapeId && shapes.contains(*shapeId)) {
                cell = shapes.value(*shapeId);
            }
        }
        const auto id = xmlAttr(&object, u"id");
        // An object whose cell is still unknown is dropped by _add without an error.
        _add(cell, [this, id] { return _target(worksheetPart_, id); });
    }
    return byRow_;
}

} // namespace finance
