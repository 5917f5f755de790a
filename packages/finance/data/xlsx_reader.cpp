#include "finance/data/xlsx_reader.h"

#include "finance/data/part_names.h"
#include "finance/data/sheet_attachments.h"
#include "finance/data/xlsx_archive.h"
#include "finance/data/xml_events.h"
#include "foundation/core/format_failure.h"

#include <limits>
#include <stdexcept>

namespace finance {

namespace {

using foundation::FormatFailure;

const QString kNotXlsx = QStringLiteral("文件不是有效的 .xlsx 表格");
const QString kNoSheet = QStringLiteral("表格中没有工作表");
constexpr qint64 kMaxColumns = 16384; // XFD

struct SharedStringsBuilder {
    std::vector<QString> items;
    QString buffer;
    bool inPhonetic = false;
    bool inText = false;

    void operator()(const XmlEvent& event)
    {
        switch (event.kind) {
        case XmlEvent::StartElement: {
            const auto local = event.localName();
            if (local == u"si") {
                buffer.clear();
                if (event.selfClosing) {
                    items.emplace_back();
                }
            } else if (local == u"rPh") {
                inPhonetic = !event.selfClosing;
            } else if (local == u"t") {
                inText = !event.selfClosing && !inPhonetic;
            }
            break;
        }
        case XmlEvent::EndElement: {
            const auto local = event.localName();
            if (local == u"si") {
                items.push_back(buffer);
            } else if (local == u"rPh") {
                inPhonetic = false;
            } else if (local == u"t") {
                inText = false;
            }
            break;
        }
        case XmlEvent::Text:
        case XmlEvent::CData:
            if (inText) {
                buffer += event.text;
            }
            break;
        }
    }
};

// Bijective base 26 of the leading capitals, minus one; -1 without any.
qint64 columnOf(QStringView reference)
{
    qint64 number = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z') {
            break;
        }
        number = number * 26 + (c.unicode() - u'A' + 1);
        if (number > kMaxColumns) {
            throw FormatFailure(kNotXlsx);
        }
    }
    return number - 1;
}

class WorksheetReader {
public:
    WorksheetReader(SheetAttachments& scanner, const std::vector<QString>& shared,
                    const std::function<bool(const QString&)>& isProofHeader, int rowLimit)
        : scanner_(scanner), shared_(shared), isProofHeader_(isProofHeader), rowLimit_(rowLimit)
    {
    }

    void operator()(const XmlEvent& event)
    {
        scanner_.sheetEvent(event);
        switch (event.kind) {
        case XmlEvent::StartElement: start(event); break;
        case XmlEvent::EndElement: end(event.localName()); break;
        case XmlEvent::Text:
        case XmlEvent::CData:
            if (inFormula_) {
                formula_ += event.text;
            } else if (inValue_) {
                value_ += event.text;
            }
            break;
        }
    }

    std::vector<SheetRow> takeRows() { return std::move(rows_); }

private:
    void start(const XmlEvent& event)
    {
        const auto local = event.localName();
        if (local == u"row") {
            bool ok = false;
            const auto r = event.attribute(u"r");
            const auto parsed = r ? r->trimmed().toLongLong(&ok) : 0;
            rowNumber_ = ok ? parsed : rowNumber_ + 1;
            row_ = SheetRow{};
            column_ = 0;
        } else if (local == u"c") {
            if (const auto reference = event.attribute(u"r")) {
                column_ = columnOf(*reference);
            }
            const auto type = event.attribute(u"t");
            const auto vm = event.attribute(u"vm");
            type_ = type ? std::optional<QString>(type->toString()) : std::nullopt;
            vm_ = vm ? std::optional<QString>(vm->toString()) : std::nullopt;
            formula_.clear();
            value_.clear();
            inCell_ = !event.selfClosing;
            if (event.selfClosing) {
                if (vm_) {
                    scanner_.cell(rowNumber_, column_, vm_, QString());
                }
                ++column_;
            }
        } else if (local == u"f") {
            inFormula_ = inCell_ && !event.selfClosing;
        } else if (local == u"v" || local == u"t") {
            inValue_ = inCell_ && !event.selfClosing;
        }
    }

    void end(QStringView local)
    {
        if (local == u"f") {
            inFormula_ = false;
        } else if (local == u"v" || local == u"t") {
            inValue_ = false;
        } else if (local == u"c") {
            endCell();
        } else if (local == u"row") {
            endRow();
        }
    }

    void endCell()
    {
        if ((vm_ || !formula_.isEmpty()) && scanner_.cell(rowNumber_, column_, vm_, formula_)) {
            inCell_ = false;
            ++column_;
            return;
        }
        auto cell = makeCell();
        if (!cell.text.trimmed().isEmpty()) {
            // A cell left of the row's end (a lower-case reference gives -1) goes after the last one.
            const auto position = std::max<qint64>(column_, row_.width());
            if (position > std::numeric_limits<int>::max()) {
                throw FormatFailure(kNotXlsx);
            }
            row_.cells.emplace_back(int(position), std::move(cell));
        }
        inCell_ = false;
        ++column_;
    }

    SheetCell makeCell() const
    {
        if (!type_) {
            return {true, value_};
        }
        if (*type_ == u"s") {
            bool ok = false;
            const auto index = value_.toLongLong(&ok);
            if (!ok) {
                throw FormatFailure(QStringLiteral("共享字符串索引不是整数：") + value_);
            }
            if (index < 0 || static_cast<quint64>(index) >= shared_.size()) {
                throw std::out_of_range("shared string " + std::to_string(index) + " out of range");
            }
            return {false, shared_[std::size_t(index)]};
        }
        if (*type_ == u"b") {
            return {false, value_ == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
        }
        if (*type_ == u"inlineStr" || *type_ == u"str" || *type_ == u"e" || *type_ == u"d") {
            return {false, value_};
        }
        return {true, value_};
    }

    void endRow()
    {
        if (row_.cells.empty()) {
            return;
        }
        if (rows_.size() == std::size_t(rowLimit_)) {
            throw FormatFailure(QStringLiteral("表格超过 ") + QString::number(rowLimit_)
                                + QStringLiteral(" 行，请拆分后再导入"));
        }
        row_.number = rowNumber_;
        if (rows_.empty()) {
            scanner_.headerRow = rowNumber_;
            for (const auto& [index, cell] : row_.cells) {
                if (isProofHeader_(cell.text)) {
                    scanner_.proofColumns.insert(index);
                }
            }
        }
        rows_.push_back(std::move(row_));
        row_ = SheetRow{};
    }

    SheetAttachments& scanner_;
    const std::vector<QString>& shared_;
    const std::function<bool(const QString&)>& isProofHeader_;
    const int rowLimit_;

    qint64 rowNumber_ = 0;
    qint64 column_ = 0;
    bool inCell_ = false;
    bool inFormula_ = false;
    bool inValue_ = false;
    std::optional<QString> type_;
    std::optional<QString> vm_;
    QString formula_;
    QString value_;
    SheetRow row_;
    std::vector<SheetRow> rows_;
};

} // namespace

std::vector<QString> _sharedStrings(const QByteArray& text)
{
    SharedStringsBuilder builder;
    streamXml(text, [&](const XmlEvent& event) { builder(event); });
    return std::move(builder.items);
}

SheetTable readXlsx(const QByteArray& bytes, const std::function<bool(const QString&)>& isProofHeader, int rowLimit)
{
    const auto archive = XlsxArchive::open(bytes);
    if (!archive->contains(QStringLiteral("xl/workbook.xml"))
        || !archive->contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        throw FormatFailure(kNotXlsx);
    }

    SheetTable table;
    std::optional<QString> sheetId;
    streamXmlEntry(*archive, QStringLiteral("xl/workbook.xml"), [&](const XmlEvent& event) {
        if (event.kind != XmlEvent::StartElement) {
            return;
        }
        if (event.localName() == u"workbookPr") {
            const auto flag = event.attribute(u"date1904");
            table.date1904 = flag && (*flag == u"1" || *flag == u"true");
        } else if (!sheetId && event.localName() == u"sheet") {
            if (const auto id = event.attribute(u"id")) {
                sheetId = id->toString();
            }
        }
    });
    std::optional<QString> target;
    streamXmlEntry(*archive, QStringLiteral("xl/_rels/workbook.xml.rels"), [&](const XmlEvent& event) {
        if (sheetId && event.is(XmlEvent::StartElement, u"Relationship") && event.attribute(u"Id") == *sheetId) {
            const auto found = event.attribute(u"Target");
            target = found ? std::optional<QString>(found->toString()) : std::nullopt;
        }
    });
    if (!target) {
        throw FormatFailure(kNoSheet);
    }
    const auto sheetPart = resolvePartName(QStringLiteral("xl/workbook.xml"), *target);
    if (!archive->contains(sheetPart)) {
        throw FormatFailure(kNoSheet);
    }

    SheetAttachments scanner(archive, sheetPart);
    SharedStringsBuilder shared;
    streamXmlEntry(*archive, QStringLiteral("xl/sharedStrings.xml"), [&](const XmlEvent& event) { shared(event); });

    WorksheetReader reader(scanner, shared.items, isProofHeader, rowLimit);
    streamXmlEntry(*archive, sheetPart, [&](const XmlEvent& event) { reader(event); });
    table.attachments = scanner.finish();
    table.ignoredImageColumns = scanner.ignoredImageColumns();
    table.rows = reader.takeRows();
    return table;
}

} // namespace finance
