#include "finance/data/statement_import/xlsx_reader.h"

#include "finance/data/statement_import/part_names.h"
#include "finance/data/statement_import/sheet_attachments.h"
#include "finance/data/statement_import/xlsx_archive.h"
#include "finance/data/statement_import/xml_events.h"
#include "finance/data/statement_import/xml_scanner.h"
#include "foundation/core/format_failure.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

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
constexpr qint64 kMaxCells = 1 << 20;  // 10,001 rows of 104 columns
constexpr qint64 kMaxText = 1 << 24; // UTF-8 bytes of shared strings, and of cell texts
// A sound workbook can pass these: the failure names the limit, so that the
// user splits the file rather than looks for damage.
const QString kTooManySharedStrings =
    QStringLiteral("表格的共享字符串超过 %1 条，请拆分后再导入").arg(kMaxSharedStrings);
const QString kTooMuchSharedText = QStringLiteral("表格的共享字符串超过 %1 MB，请拆分后再导入").arg(kMaxText >> 20);
const QString kTooMuchCellText = QStringLiteral("表格的单元格文字超过 %1 MB，请拆分后再导入").arg(kMaxText >> 20);
const QString kTooManyCells = QStringLiteral("表格超过 %1 个单元格，请拆分后再导入").arg(kMaxCells);

// Counts text bytes as they are appended; fails the read once they pass the cap.
struct TextBudget {
    explicit TextBudget(const QString& exceeded) : message(exceeded) {}

    const QString& message;
    qint64 left = kMaxText;

    void spend(std::size_t bytes)
    {
        left -= qint64(bytes);
        if (left < 0) {
            throw FormatFailure(message);
        }
    }
};

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimAscii(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// What QString::trimmed() would leave empty.
bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return false;
        }
    }
    return true;
}

QString fromUtf8(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// Whether an ASCII byte is one that QChar::isSpace() takes for space.
bool isSpaceByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");

// The text of the cell being read; appends stay inline, as they are a few bytes each.
class CellBuffer {
public:
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.data(), size_}; }

    void append(std::string_view bytes)
    {
        if (size_ + bytes.size() > data_.size()) [[unlikely]] {
            data_.resize(std::max(2 * data_.size(), size_ + bytes.size()));
        }
        if (bytes.size() <= 16) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                data_[size_ + i] = bytes[i];
            }
        } else {
            std::memcpy(data_.data() + size_, bytes.data(), bytes.size());
        }
        size_ += bytes.size();
    }

private:
    std::vector<char> data_ = std::vector<char>(64);
    std::size_t size_ = 0;
};

// The shared strings, read on a helper thread while the sheet that refers to
// them is read on the calling one. Items are published in order and never
// move, so the sheet reads those published without a lock and waits only for
// one not read yet.
class SharedStringTable {
public:
    struct Item {
        QString text;
        bool blank = false;  // so that cells referring to it need not look again
    };

    // The reading side, on one thread.
    void add(QString text, bool blank)
    {
        if (count_ == kMaxSharedStrings) {
            throw FormatFailure(kTooManySharedStrings);
        }
        auto& block = blocks_[count_ / kBlock];
        if (!block) {
            block = std::make_unique<Item[]>(kBlock);
        }
        block[count_ % kBlock] = {std::move(text), blank};
        if (++count_ % kPublishEvery == 0) {
            publish(false, nullptr);
        }
    }

    void finish(std::exception_ptr failure) { publish(true, std::move(failure)); }

    // The item at `index`, waiting while it may still come; none past the end
    // of a table read whole. A table that failed rethrows its failure.
    const Item* find(std::size_t index)
    {
        if (index >= published_.load(std::memory_order_acquire)) [[unlikely]] {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.wait(lock, [&] { return done_ || index < published_.load(std::memory_order_relaxed); });
            --waiting_;
            if (index >= published_.load(std::memory_order_relaxed)) {
                if (failure_) {
                    std::rethrow_exception(failure_);
                }
                return nullptr;
            }
        }
        return &blocks_[index / kBlock][index % kBlock];
    }

    // Once finished.
    std::exception_ptr failure() const
    {
        const std::lock_guard lock(mutex_);
        return failure_;
    }
    std::vector<QString> texts() const
    {
        std::vector<QString> all;
        all.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            all.push_back(blocks_[i / kBlock][i % kBlock].text);
        }
        return all;
    }

private:
    static constexpr std::size_t kBlock = 4096;
    static constexpr std::size_t kPublishEvery = 64;

    void publish(bool done, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        published_.store(count_, std::memory_order_release);
        if (done) {
            done_ = true;
            failure_ = std::move(failure);
        }
        if (waiting_ > 0) {
            changed_.notify_all();
        }
    }

    std::array<std::unique_ptr<Item[]>, kMaxSharedStrings / kBlock> blocks_;
    std::size_t count_ = 0;  // the reading side's own
    std::atomic<std::size_t> published_{0};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool done_ = false;
    std::exception_ptr failure_;
};

struct SharedStringsBuilder {
    explicit SharedStringsBuilder(SharedStringTable& into) : table(into) {}

    SharedStringTable& table;
    std::string buffer;
    bool inPhonetic = false;
    bool inText = false;
    TextBudget budget{kTooMuchSharedText};

    void startElement(const XmlScanTag& tag)
    {
        const auto local = tag.name.local;
        if (local == "si") {
            buffer.clear();
            if (tag.selfClosing) {
                add();
            }
        } else if (local == "rPh") {
            inPhonetic = !tag.selfClosing;
        } else if (local == "t") {
            inText = !tag.selfClosing && !inPhonetic;
        }
    }

    void endElement(const XmlScanName& name)
    {
        if (name.local == "si") {
            add();
        } else if (name.local == "rPh") {
            inPhonetic = false;
        } else if (name.local == "t") {
            inText = false;
        }
    }

    void text(std::string_view bytes)
    {
        if (inText) {
            budget.spend(bytes.size());
            buffer.append(bytes);
        }
    }

    // The buffer is empty for a self-closing item, as its start cleared it.
    void add()
    {
        auto text = fromUtf8(buffer);
        const bool blank = isBlank(text);
        table.add(std::move(text), blank);
    }
};

template <typename Handler>
bool scanEntry(const XlsxArchive& archive, const QString& name, Handler& handler)
{
    XmlScanner<Handler> scanner(handler);
    if (!archive.streamAhead(name, [&](QByteArrayView chunk) { scanner.feed({chunk.data(), std::size_t(chunk.size())}); })) {
        return false;
    }
    scanner.finish();
    return true;
}

// Bijective base 26 of the leading capitals, minus one; -1 without any.
qint64 columnOf(std::string_view reference)
{
    qint64 number = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z') {
            break;
        }
        number = number * 26 + (c - 'A' + 1);
        if (number > kMaxColumns) {
            throw FormatFailure(kNotXlsx);
        }
    }
    return number - 1;
}

// A row's `r` as an integer; none when it is not one. Digits too many for any
// integer are a number beyond the last row, not a missing one.
std::optional<qint64> rowNumberOf(std::string_view text)
{
    text = trimAscii(text);
    const bool negative = !text.empty() && text.front() == '-';
    const auto digits = text.substr(!text.empty() && (negative || text.front() == '+') ? 1 : 0);
    if (digits.empty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = std::min<qint64>(value * 10 + (c - '0'), kMaxRowNumber + 1);
    }
    return negative ? -value : value;
}

// Whether a formula can be one that the attachment scanner takes for a
// picture (DISPIMG or IMAGE, maybe after _xlfn.); all others need no call.
bool mayBePictureFormula(std::string_view formula)
{
    const auto startsWith = [&](std::string_view prefix) {
        if (formula.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = formula[i];
            if (c >= 'a' && c <= 'z') {
                c = char(c - 'a' + 'A');
            }
            if (c != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    if (startsWith("_XLFN.")) {
        formula.remove_prefix(6);
    }
    return startsWith("DISPIMG(") || startsWith("IMAGE(");
}

class WorksheetReader {
public:
    WorksheetReader(SheetAttachments& scanner, SharedStringTable& shared,
                    const std::function<bool(const QString&)>& isProofHeader, int rowLimit)
        : scanner_(scanner), shared_(shared), isProofHeader_(isProofHeader), rowLimit_(rowLimit)
    {
    }

    void startElement(const XmlScanTag& tag)
    {
        const auto local = tag.name.local;
        if (local.size() == 1) {
            if (scanner_.collecting()) [[unlikely]] {
                forwardStart(tag);
            }
            switch (local[0]) {
            case 'c': startCell(tag); break;
            case 'f': inFormula_ = inCell_ && !tag.selfClosing; break;
            case 'v':
            case 't': inValue_ = inCell_ && !tag.selfClosing; break;
            default: break;
            }
            return;
        }
        if (scanner_.collecting() || local == "drawing" || local == "legacyDrawing" || local == "oleObject") {
            forwardStart(tag);
        }
        if (local == "row") {
            startRow(tag);
        }
    }

    void endElement(const XmlScanName& name)
    {
        if (scanner_.collecting()) {
            const QString qualified = fromUtf8(name.qualified);
            XmlEvent event;
            event.kind = XmlEvent::EndElement;
            event.name = qualified;
            scanner_.sheetEvent(event);
        }
        const auto local = name.local;
        if (local.size() == 1) {
            switch (local[0]) {
            case 'c': endCell(); break;
            case 'f': inFormula_ = false; break;
            case 'v':
            case 't': inValue_ = false; break;
            default: break;
            }
        } else if (local == "row") {
            endRow();
        }
    }

    void text(std::string_view bytes)
    {
        if (scanner_.collecting()) {
            const QString text = fromUtf8(bytes);
            XmlEvent event;
            event.kind = XmlEvent::Text;
            event.text = text;
            scanner_.sheetEvent(event);
        }
        if (inFormula_) {
            budget_.spend(bytes.size());
            formula_.append(bytes);
        } else if (inValue_) {
            budget_.spend(bytes.size());
            value_.append(bytes);
        }
    }

    std::vector<SheetRow> takeRows() { return std::move(rows_); }

private:
    enum class Type { Number, Shared, Boolean, Text };

    // The attachment scanner works on the general events; it gets the few it needs.
    void forwardStart(const XmlScanTag& tag)
    {
        const QString name = fromUtf8(tag.name.qualified);
        QXmlStreamAttributes attributes;
        for (auto* a = tag.begin; a != tag.end; ++a) {
            attributes.append(fromUtf8(a->name.qualified), fromUtf8(a->value));
        }
        XmlEvent event;
        event.kind = XmlEvent::StartElement;
        event.name = name;
        event.attributes = &attributes;
        event.selfClosing = tag.selfClosing;
        scanner_.sheetEvent(event);
    }

    void startRow(const XmlScanTag& tag)
    {
        const auto r = tag.attribute("r");
        const auto parsed = r ? rowNumberOf(*r) : std::nullopt;
        rowNumber_ = parsed ? *parsed : rowNumber_ + 1;
        if (rowNumber_ > kMaxRowNumber) {
            throw FormatFailure(kNotXlsx);
        }
        row_ = SheetRow{};
        row_.cells.reserve(lastRowCells_);  // rows of a statement are alike
        column_ = 0;
    }

    void startCell(const XmlScanTag& tag)
    {
        // One pass over the attributes; the first of each local name counts.
        std::optional<std::string_view> reference;
        std::optional<std::string_view> type;
        std::optional<std::string_view> vm;
        for (auto* a = tag.begin; a != tag.end; ++a) {
            const auto local = a->name.local;
            if (local == "r") {
                reference = reference ? reference : a->value;
            } else if (local == "t") {
                type = type ? type : a->value;
            } else if (local == "vm") {
                vm = vm ? vm : a->value;
            }
        }
        if (reference) {
            column_ = columnOf(*reference);
        }
        if (column_ >= kMaxColumns) {
            throw FormatFailure(kNotXlsx); // more cells than a row has columns
        }
        if (!type) {
            type_ = Type::Number;
        } else if (*type == "s") {
            type_ = Type::Shared;
        } else if (*type == "b") {
            type_ = Type::Boolean;
        } else if (*type == "inlineStr" || *type == "str" || *type == "e" || *type == "d") {
            type_ = Type::Text;
        } else {
            type_ = Type::Number;
        }
        vm_ = vm ? std::optional<QString>(fromUtf8(*vm)) : std::nullopt;
        formula_.clear();
        value_.clear();
        inCell_ = !tag.selfClosing;
        if (tag.selfClosing) {
            if (vm_) {
                scanner_.cell(rowNumber_, column_, vm_, QString());
            }
            ++column_;
        }
    }

    void endCell()
    {
        if ((vm_ || mayBePictureFormula(formula_.view()))
            && scanner_.cell(rowNumber_, column_, vm_, fromUtf8(formula_.view()))) {
            inCell_ = false;
            ++column_;
            return;
        }
        recordCell();
        inCell_ = false;
        ++column_;
    }

    qint64 sharedIndex() const
    {
        // Plain digits take the short way; anything else is read as before, by Qt.
        const auto value = value_.view();
        if (!value.empty() && value.size() <= 18
            && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            qint64 index = 0;
            for (const char c : value) {
                index = index * 10 + (c - '0');
            }
            return index;
        }
        const auto text = fromUtf8(value);
        bool ok = false;
        const auto index = text.toLongLong(&ok);
        if (!ok) {
            throw FormatFailure(QStringLiteral("共享字符串索引不是整数：") + text);
        }
        return index;
    }

    // Adds the cell's value to the row unless it is blank. What the text is
    // made of is settled first, and the text is then made in its slot: most
    // cells are a shared item or a few ASCII digits.
    void recordCell()
    {
        const QString* existing = nullptr;
        QString decoded;
        const auto bytes = value_.view();
        bool ascii = false;
        switch (type_) {
        case Type::Shared: {
            const auto index = sharedIndex();
            const auto* item = index < 0 ? nullptr : shared_.find(std::size_t(index));
            if (item == nullptr) {
                throw std::out_of_range("shared string " + std::to_string(index) + " out of range");
            }
            if (item->blank) {
                return;
            }
            existing = &item->text;
            break;
        }
        case Type::Boolean:
            existing = bytes == "1" ? &kTrue : &kFalse;
            break;
        case Type::Text:
        case Type::Number: {
            unsigned char high = 0;
            bool blank = true;
            for (const char c : bytes) {
                high |= static_cast<unsigned char>(c);
                blank = blank && isSpaceByte(static_cast<unsigned char>(c));
            }
            ascii = high < 0x80;
            if (ascii ? blank : isBlank(decoded = fromUtf8(bytes))) {
                return;
            }
            break;
        }
        }
        // A cell left of the row's end (a lower-case reference gives -1) goes after the last one.
        const auto position = std::max<qint64>(column_, row_.width());
        if (position >= kMaxColumns) {
            throw FormatFailure(kNotXlsx);
        }
        if (++cells_ > kMaxCells) {
            throw FormatFailure(kTooManyCells);
        }
        auto& [index, cell] = row_.cells.emplace_back();
        index = int(position);
        cell.numeric = type_ == Type::Number;
        if (existing != nullptr) {
            cell.text = *existing;
        } else if (ascii) {
            cell.text = QString(qsizetype(bytes.size()), Qt::Uninitialized);
            auto* out = reinterpret_cast<char16_t*>(cell.text.data());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                out[i] = static_cast<unsigned char>(bytes[i]);
            }
        } else {
            cell.text = std::move(decoded);
        }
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
        lastRowCells_ = row_.cells.size();
        rows_.push_back(std::move(row_));
        row_ = SheetRow{};
    }

    SheetAttachments& scanner_;
    SharedStringTable& shared_;
    const std::function<bool(const QString&)>& isProofHeader_;
    const int rowLimit_;

    qint64 rowNumber_ = 0;
    qint64 column_ = 0;
    qint64 cells_ = 0;
    std::size_t lastRowCells_ = 0;
    TextBudget budget_{kTooMuchCellText};
    bool inCell_ = false;
    bool inFormula_ = false;
    bool inValue_ = false;
    Type type_ = Type::Number;
    std::optional<QString> vm_;
    CellBuffer formula_;
    CellBuffer value_;
    SheetRow row_;
    std::vector<SheetRow> rows_;
};

} // namespace

std::vector<QString> _sharedStrings(const QByteArray& text)
{
    SharedStringTable table;
    SharedStringsBuilder builder(table);
    XmlScanner<SharedStringsBuilder> scanner(builder);
    scanner.feed({text.constData(), std::size_t(text.size())});
    scanner.finish();
    table.finish(nullptr);
    return table.texts();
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
    // The shared strings are read beside the sheet, with an archive handle of
    // their own; a failure of theirs is the read's failure even when the sheet
    // failed too, as when they were read first.
    SharedStringTable shared;
    std::thread sharedReader([&shared, sharedArchive = XlsxArchive::open(bytes)] {
        try {
            SharedStringsBuilder builder(shared);
            XmlScanner<SharedStringsBuilder> scanner(builder);
            if (sharedArchive->stream(QStringLiteral("xl/sharedStrings.xml"),
                                      [&](QByteArrayView chunk) { scanner.feed({chunk.data(), std::size_t(chunk.size())}); })) {
                scanner.finish();
            }
            shared.finish(nullptr);
        } catch (...) {
            shared.finish(std::current_exception());
        }
    });
    struct Join {
        std::thread& thread;
        void now()
        {
            if (thread.joinable()) {
                thread.join();
            }
        }
        ~Join() { now(); }
    } join{sharedReader};
    const auto sharedFirst = [&] {
        join.now();
        if (const auto failure = shared.failure()) {
            std::rethrow_exception(failure);
        }
    };

    WorksheetReader reader(scanner, shared, isProofHeader, rowLimit);
    try {
        scanEntry(*archive, sheetPart, reader);
    } catch (...) {
        sharedFirst();
        throw;
    }
    sharedFirst();
    table.attachments = scanner.finish();
    table.ignoredImageColumns = scanner.ignoredImageColumns();
    table.rows = reader.takeRows();
    return table;
}

} // namespace finance
