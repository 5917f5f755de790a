/*
 * Loads the first sheet with an id from an .xlsx archive held in memory and returns its non-blank
 * cells as rows. readXlsx follows the workbook to a relationship id and that to the sheet's part,
 * then streams the shared strings before the sheet, as cells look them up while they are read.
 * WorksheetReader builds the rows and passes its events on to a SheetAttachments scanner, which
 * can claim a cell for itself. Input that breaks the format or a cap throws, so the caller gets no
 * partial table.
 */
#include "finance/data/xlsx_reader.h"

#include "finance/data/part_names.h"
#include "finance/data/sheet_attachments.h"
#include "finance/data/xlsx_archive.h"
#include "finance/data/xml_events.h"
#include "foundation/core/format_failure.h"

#include <stdexcept>

namespace finance {

namespace {

using foundation::FormatFailure;

const QString kNotXlsx = QStringLiteral("文件不是有效的 .xlsx 表格");
const QString kNoSheet = QStringLiteral("表格中没有工作表");
constexpr qint64 kMaxColumns = 16384;     // XFD
constexpr qint64 kMaxRowNumber = 1048576; // the last row a sheet can have
// A statement has at most 10,001 rows, yet the inflation cap alone lets a small
// file of empty items or cells cost gigabytes in what is built from it. These
// leave a wide margin over any statement (the shared strings serve the whole
// workbook) and keep a hostile file to a few hundred megabytes.
constexpr std::size_t kMaxSharedStrings = 1 << 20;
constexpr qint64 kMaxCells = 1 << 21;
constexpr qint64 kMaxText = 1 << 24; // UTF-16 units of shared strings, and of cell texts

// Counts text as it is appended; fails the read once it passes the cap.
struct TextBudget {
    // Exactly kMaxText units still pass. Shared strings and cell texts each draw on a budget of
    // their own.
    qint64 left = kMaxText;

    void spend(qsizetype units)
    {
        left -= units;
        if (left < 0) {
            throw FormatFailure(kNotXlsx);
        }
    }
};

// Collects shared strings in file order, because a cell names its string by position in items.
// Text runs of one item are joined: "Ab" and "c" give "Abc".
struct SharedStringsBuilder {
    std::vector<QString> items;
    QString buffer;
    bool inPhonetic = false;
    bool inText = false;
    TextBudget budget;

    void operator()(const XmlEvent& event)
    {
        switch (event.kind) {
        case XmlEvent::StartElement: {
            const auto local = event.localName();
            if (local == u"si") {
                buffer.clear();
                if (event.selfClosing) {
                    // An empty item still takes a place in items; without it the index of each
                    // later string would be off by one.
                    add();
                }
            } else if (local == u"rPh") {
                inPhonetic = !event.selfClosing;
            } else if (local == u"t") {
                // Text inside rPh is a phonetic hint beside the real string, so a t in there is
                // left out of the item.
                inText = !event.selfClosing && !inPhonetic;
            }
            break;
        }
        case XmlEvent::EndElement: {
            const auto local = event.localName();
            if (local == u"si") {
                add();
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
                budget.spend(event.text.size());
                buffer += event.text;
            }
            break;
        }
    }

    // The buffer is empty for a self-closing item, as its start cleared it.
    void add()
    {
        if (items.size() == kMaxSharedStrings) {
            throw FormatFailure(kNotXlsx);
        }
        items.push_back(buffer);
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
        // Testing at each letter stops a long run of capitals before number can overflow. "AB12"
        // gives 1, then 1 * 26 + 2 = 28, so column 27. XFD reaches 16384 and passes; XFE fails.
        if (number > kMaxColumns) {
            throw FormatFailure(kNotXlsx);
        }
    }
    return number - 1;
}

// A row's `r` as an integer; none when it is not one. Digits too many for any
// integer are a number beyond the last row, not a missing one.
std::optional<qint64> rowNumberOf(QStringView text)
{
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    const auto digits = text.mid(negative || text.startsWith(u'+') ? 1 : 0);
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // The value sticks at 1048577, one past the last row, which start() rejects when there is
        // no minus sign. The clamp also keeps value * 10 from overflowing, however many digits
        // follow.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), kMaxRowNumber + 1);
    }
    return negative ? -value : value;
}

// Start tags set up a row or cell, text goes to formula_ or value_ as the flags say, and end tags
// hand over the result. The scanner, strings and predicate are held by reference and must outlive
// the reader.
class WorksheetReader {
public:
    WorksheetReader(SheetAttachments& scanner, const std::vector<QString>& shared,
                    const std::function<bool(const QString&)>& isProofHeader, int rowLimit)
        : scanner_(scanner), shared_(shared), isProofHeader_(isProofHeader), rowLimit_(rowLimit)
    {
    }

    void operator()(const XmlEvent& event)
    {
        // The scanner sees an event before any cell() call which that same event leads to.
        scanner_.sheetEvent(event);
        switch (event.kind) {
        case XmlEvent::StartElement: start(event); break;
        case XmlEvent::EndElement: end(event.localName()); break;
        case XmlEvent::Text:
        case XmlEvent::CData:
            if (inFormula_) {
                budget_.spend(event.text.size());
                formula_ += event.text;
            } else if (inValue_) {
                budget_.spend(event.text.size());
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
            const auto r = event.attribute(u"r");
            const auto parsed = r ? rowNumberOf(*r) : std::nullopt;
            // A row without a usable number follows the one before: after row 5 comes 6. This
            // happens at the start tag, so blank rows take up a number too.
            rowNumber_ = parsed ? *parsed : rowNumber_ + 1;
            if (rowNumber_ > kMaxRowNumber) {
                throw FormatFailure(kNotXlsx);
            }
            row_ = SheetRow{};
            column_ = 0;
        } else if (local == u"c") {
            if (const auto reference = event.attribute(u"r")) {
                column_ = columnOf(*reference);
            }
            if (column_ >= kMaxColumns) {
                throw FormatFailure(kNotXlsx); // more cells than a row has columns
            }
            const auto type = event.attribute(u"t");
            const auto vm = event.attribute(u"vm");
            type_ = type ? std::optional<QString>(type->toString()) : std::nullopt;
            vm_ = vm ? std::optional<QString>(vm->toString()) : std::nullopt;
            formula_.clear();
            value_.clear();
            inCell_ = !event.selfClosing;
            // endCell() is not relied on for a self-closing cell, so the column moves on here.
            // With no text to store, the scanner's answer does not matter.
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
        // The scanner is asked only about cells with a vm attribute or a formula. If it answers
        // true, the row gets no text for the cell, and its type and shared string index are not
        // looked at.
        if ((vm_ || !formula_.isEmpty()) && scanner_.cell(rowNumber_, column_, vm_, formula_)) {
            inCell_ = false;
            ++column_;
            return;
        }
        auto cell = makeCell();
        if (!cell.text.trimmed().isEmpty()) {
            // A cell left of the row's end (a lower-case reference gives -1) goes after the last one.
            const auto position = std::max<qint64>(column_, row_.width());
            // position can lie to the right of column_, so the column cap is tested again. A
            // second B2 after C2 is stored in column 3, yet column_ goes on from 1.
            if (position >= kMaxColumns || ++cells_ > kMaxCells) {
                throw FormatFailure(kNotXlsx);
            }
            row_.cells.emplace_back(int(position), std::move(cell));
        }
        inCell_ = false;
        ++column_;
    }

    // The flag is true for a cell without a type and for a type not named here, such as n; value_
    // is then passed on as it was read.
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
            // The sign is tested first, as the cast would turn -1 into a huge number. The two
            // kinds of bad index reach the caller as different exception types.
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
        // Rows without stored cells leave before the limit is tested, so they neither count
        // towards it nor become the header.
        if (row_.cells.empty()) {
            return;
        }
        if (rows_.size() == std::size_t(rowLimit_)) {
            throw FormatFailure(QStringLiteral("表格超过 ") + QString::number(rowLimit_)
                                + QStringLiteral(" 行，请拆分后再导入"));
        }
        row_.number = rowNumber_;
        // The first stored row is the header. The scanner learns its number and proof columns
        // here, before it is offered a cell of any later row.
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
    qint64 cells_ = 0;
    TextBudget budget_;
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
            // Workbook order decides: the first sheet element with an id is taken, and those
            // without one are passed over.
            if (const auto id = event.attribute(u"id")) {
                sheetId = id->toString();
            }
        }
    });
    std::optional<QString> target;
    streamXmlEntry(*archive, QStringLiteral("xl/_rels/workbook.xml.rels"), [&](const XmlEvent& event) {
        // Without a sheetId nothing matches, and the empty target leads to kNoSheet below. If an
        // id occurs twice the last entry decides, and one without a Target clears what was found.
        if (sheetId && event.is(XmlEvent::StartElement, u"Relationship") && event.attribute(u"Id") == *sheetId) {
            const auto found = event.attribute(u"Target");
            target = found ? std::optional<QString>(found->toString()) : std::nullopt;
        }
    });
    if (!target) {
        throw FormatFailure(kNoSheet);
    }
    // Relationship targets are relative to the part that owns them, here the workbook, not to the
    // .rels file.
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
