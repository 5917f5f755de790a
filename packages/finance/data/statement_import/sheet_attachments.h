#pragma once

#include "finance/data/statement_import/sheet_table.h"
#include "finance/data/statement_import/xml_events.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace finance {

class XlsxArchive;

// Finds the files embedded in one worksheet (drawing pictures, OLE objects
// anchored themselves or through the legacy VML drawing, WPS cell images,
// Excel's in-cell pictures, IMAGE formulas), ties each to a cell, and loads
// and checks only those in a proof column below the header row.
class SheetAttachments {
public:
    struct Relationship {
        bool external = false;
        QString target;
        QString type;
    };
    struct AnchorCell {
        qint64 column = 0;
        qint64 row = 0;
    };

    SheetAttachments(std::shared_ptr<const XlsxArchive> archive, QString worksheetPart);

    std::set<qint64> proofColumns;
    std::optional<qint64> headerRow;

    void sheetEvent(const XmlEvent& event);
    // While an embedded object is being collected, every event belongs to it;
    // otherwise only the starts of drawing, legacyDrawing and oleObject matter.
    bool collecting() const { return collecting_.started(); }
    // True when the cell holds a picture (its value is then not recorded).
    bool cell(qint64 row, qint64 column, const std::optional<QString>& vm, const QString& formula);
    std::vector<std::pair<qint64, std::vector<SheetAttachment>>> finish();
    const std::vector<qint64>& ignoredImageColumns() const { return ignoredImageColumns_; }

private:
    struct Relationships {
        std::vector<QString> order;  // ids in the part's order
        QHash<QString, Relationship> byId;
    };
    using Loader = std::function<QString()>;

    const Relationships& _rels(const QString& part);
    QString _target(const QString& part, const std::optional<QString>& id);
    QString _workbookPart(const QString& kind);
    XmlNode _xml(const QString& part) const;
    static std::optional<AnchorCell> _anchorCell(const XmlNode* element);
    void _add(const std::optional<AnchorCell>& cell, const Loader& loader);
    const foundation::PickedFile& load(const QString& part);
    QString wpsTarget(const QString& name);
    QString richImageTarget(qint64 index);
    void noteIgnored(qint64 column);

    std::shared_ptr<const XlsxArchive> archive_;
    QString worksheetPart_;
    std::vector<qint64> ignoredImageColumns_;
    QHash<QString, Relationships> rels_;
    QHash<QString, foundation::PickedFile> files_;
    std::vector<std::pair<qint64, std::vector<SheetAttachment>>> byRow_;
    QHash<qint64, std::size_t> rowIndex_;
    QSet<QString> listed_;  // row, column and part already listed
    std::vector<QString> drawingIds_;
    std::vector<QString> legacyDrawingIds_;
    std::vector<XmlNode> oleObjects_;
    XmlTreeBuilder collecting_;

    std::optional<QString> wpsPart_;
    std::optional<QHash<QString, std::optional<QString>>> wps_;
    struct RichImage;
    std::shared_ptr<const RichImage> richImage_;
};

} // namespace finance
