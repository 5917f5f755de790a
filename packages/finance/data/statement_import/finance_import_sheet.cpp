/*
 * Turns one parsed spreadsheet or CSV sheet into a FinanceImportPlan: entries ready to send, and
 * issues that tell the user which row to correct. The header row is read first and fixes which of
 * two column sets applies; the row reader depends on that choice and on the column positions found
 * with it. A header problem throws FormatFailure and rejects the whole sheet, while a row problem
 * is collected as a message, so one pass reports the faults of many rows. Rows are read top to
 * bottom and share a table of import keys, which lets a repeated transaction name the row that
 * used it first. The free functions at the end normalise headers, numbers and date serials for the
 * reader.
 */
#include "finance/data/statement_import/finance_import_sheet.h"

#include "finance/models/finance_codes.h"
#include "finance/models/finance_flow_body.h"
#include "finance/models/finance_time.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <tuple>

namespace finance {

using foundation::FormatFailure;
using foundation::Json;

namespace {

const QString INCOME = QStringLiteral("INCOME");
const QString ALIPAY = QStringLiteral("ALIPAY");
const QString WXPAY = QStringLiteral("WXPAY");
const QString BANK = QStringLiteral("BANK");

// Inserts the three proof columns as one block before index `at`, which must lie between 0 and the
// list's size. With 17 in _columns() they land between 原收入渠道交易号 and 付款开户行. Their key is the header
// text itself, matching the key readHeader() takes from _proofColumn().
std::vector<ImportColumn> withProofs(std::vector<ImportColumn> columns, qsizetype at)
{
    const std::vector<ImportColumn> proofs{{QStringLiteral("发票凭证"), QStringLiteral("发票凭证"), false},
                                           {QStringLiteral("支付凭证"), QStringLiteral("支付凭证"), false},
                                           {QStringLiteral("报销凭证"), QStringLiteral("报销凭证"), false}};
    columns.insert(columns.begin() + at, proofs.begin(), proofs.end());
    return columns;
}

// `code` is what goes into the flow, and `label` is the wording a user types in the sheet and sees
// in messages.
struct Choice {
    QString code;
    QString label;
};

// Any key other than channel and record_type gets the status list, so reimbursement, tax and
// invoice share it. A new choice column needs its own branch here, or it will silently accept
// status words. The list order is also the order in which the labels appear in the error text.
const std::vector<Choice>& choicesOf(const QString& key)
{
    static const std::vector<Choice> channel{
        {WXPAY, QStringLiteral("微信")}, {ALIPAY, QStringLiteral("支付宝")}, {BANK, QStringLiteral("银行")}};
    static const std::vector<Choice> recordType{{INCOME, QStringLiteral("收入")},
                                                {QStringLiteral("OUTCOME"), QStringLiteral("支出")}};
    static const std::vector<Choice> status{{QStringLiteral("NO_NEED"), QStringLiteral("不需要")},
                                            {QStringLiteral("COMPLETED"), QStringLiteral("已完成")},
                                            {QStringLiteral("PENDING"), QStringLiteral("未完成")}};
    if (key == u"channel") {
        return channel;
    }
    if (key == u"record_type") {
        return recordType;
    }
    return status;
}

// Messages by field key in first-stored order; a later one takes an earlier one's place.
class Messages {
public:
    void set(const QString& key, const QString& message)
    {
        for (auto& field : fields_) {
            if (field.first == key) {
                field.second = message;
                return;
            }
        }
        fields_.emplace_back(key, message);
    }
    // Lets a message the row reader has already stored win over a more general one that the flow
    // body check reports later under the same key.
    void addIfAbsent(const QString& key, const QString& message)
    {
        if (std::none_of(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == key; })) {
            fields_.emplace_back(key, message);
        }
    }
    bool empty() const { return fields_.empty(); }
    QString joined() const
    {
        QStringList parts;
        for (const auto& field : fields_) {
            parts.append(field.second);
        }
        return parts.join(QStringLiteral("；"));
    }

private:
    std::vector<std::pair<QString, QString>> fields_;
};


// Reads one sheet, once: keys_, columnOf_ and firstRowOfKey_ fill up during read() and are not
// cleared, so a second sheet needs a new reader. row_ and messages_ belong to the current row and
// are replaced at the start of readRow(). The constructor arguments other than `now` are kept by
// reference and must outlive the call to read().
class SheetReader {
public:
    SheetReader(const ImportSheet& sheet, const std::optional<QSet<QString>>& categoryCodes, const FindLogin& findLogin,
                Instant now)
        : sheet_(sheet), categoryCodes_(categoryCodes), findLogin_(findLogin), now_(now)
    {
    }

    FinanceImportPlan read();

private:
    void readHeader();
    void readRow(const SheetRow& row, std::vector<ImportEntry>& plain, std::vector<ImportEntry>& withOrigin,
                 std::vector<ImportIssue>& issues);

    // Null means either that the sheet lacks the column or that this row has no cell in it; the
    // callers treat both as blank. row_ must be set first, which readRow() does before anything
    // else.
    const SheetCell* cell(const QString& key) const
    {
        const auto found = columnOf_.constFind(key);
        return found == columnOf_.cend() ? nullptr : row_->cell(*found);
    }
    QString cellText(const QString& key) const
    {
        const SheetCell* c = cell(key);
        if (c == nullptr) {
            return {};
        }
        return c->numeric ? _numberText(c->text) : c->text.trimmed();
    }
    // Reads an identifier that must survive digit for digit, such as an order or account number.
    // On a damaged value it stores a message under `key` and returns empty text, so the caller
    // needs no error path of its own. Blank cells give empty text without a message.
    QString code(const QString& key, const QString& label)
    {
        const SheetCell* c = cell(key);
        if (c == nullptr) {
            return {};
        }
        const QString stored = QStringLiteral("被 Excel 存成了数字，请把单元格设为文本格式后重新填写");
        if (!c->numeric) {
            // A CSV has no number type, but a spreadsheet program exports a
            // long number as "2.02512150000123E+017": its digits are gone.
            static const QRegularExpression exponent(QStringLiteral("^\\d(\\.\\d+)?[eE][+-]\\d+$"));
            const QString text = c->text.trimmed();
            if (exponent.match(text).hasMatch()) {
                messages_.set(key, label + stored);
                return {};
            }
            return text;
        }
        // A double keeps any 15 decimal digits exactly, but not any longer number. A numeric cell
        // "20250101" is therefore taken as it stands, while 16 digits, a decimal point, a sign or
        // an exponent is refused, since the number first typed may no longer be recoverable.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
        if (digits.match(c->text).hasMatch()) {
            return c->text;
        }
        messages_.set(key, label + stored);
        return {};
    }
    QString choice(const QString& key, const QString& label);
    QString time();

    const ImportSheet& sheet_;
    const std::optional<QSet<QString>>& categoryCodes_;
    const FindLogin& findLogin_;
    Instant now_;

    // True when the header shows the template column set, false for the older one. It steers
    // header aliases, accepted choice values and the way the own side's merchant is found, so it
    // must be set before any of these run.
    bool current_ = false;
    QHash<QString, int> columnOf_;                   // key → 0-based column
    std::vector<std::pair<ProofColumn, int>> proofs_;  // in attachment order
    QSet<QString> keys_;
    // Null until the first readRow(); it points into sheet_.rows and is not owned.
    const SheetRow* row_ = nullptr;
    Messages messages_;
    // The import key tuple, each part written with its length so no two tuples meet.
    QHash<QString, qint64> firstRowOfKey_;
    QHash<qint64, std::size_t> attachmentsOf_;  // row number → index in the sheet's attachments
};

// Maps a cell to its stored code, or stores a message and returns empty text. Template sheets take
// only codes for channel and record type, but either codes or labels for statuses; older sheets
// take labels. So 收入 passes as a record type in an older sheet and is refused in a template sheet,
// where INCOME is expected. A blank cell returns empty without a message and leaves the decision
// to later checks.
QString SheetReader::choice(const QString& key, const QString& label)
{
    QString value = cellText(key);
    if (value.isEmpty()) {
        return {};
    }
    const auto& choices = choicesOf(key);
    const bool status = key != u"channel" && key != u"record_type";
    if (current_ && !status) {
        if (key == u"channel") {
            value = financeChannelCode(value);
        }
        if (std::any_of(choices.begin(), choices.end(), [&](const Choice& c) { return c.code == value; })) {
            return value;
        }
        messages_.set(key, key == u"channel" ? QStringLiteral("支付渠道应为 ALIPAY、WXPAY 或 BANK")
                                             : QStringLiteral("收支类型应为 INCOME 或 OUTCOME"));
        return {};
    }
    if (current_ && std::any_of(choices.begin(), choices.end(), [&](const Choice& c) { return c.code == value; })) {
        return value;
    }
    for (const Choice& c : choices) {
        if (c.label == value) {
            return c.code;
        }
    }
    // These two extra status words are understood only in a sheet without any proof column. Since
    // proofs_ is read here, readHeader() must have finished before a status is mapped.
    if (status && proofs_.empty()) {
        if (value == u"无需") {
            return QStringLiteral("NO_NEED");
        }
        if (value == u"未进行") {
            return QStringLiteral("PENDING");
        }
    }
    QStringList labels;
    for (const Choice& c : choices) {
        labels.append(c.label);
    }
    messages_.set(key, label + QStringLiteral("应为") + labels.join(QStringLiteral("、")));
    return {};
}

// Brings the payment time to the form "yyyy-MM-dd HH:mm:ss": "2025/3/7 9:05" becomes "2025-03-07
// 09:05:00", and "2025-3-7" gets the time 00:00:00. Only the shape is matched, so month 13 would
// pass through here. Text of another shape is returned unchanged, and the later parse with
// parseFinanceWallTime decides about both.
QString SheetReader::time()
{
    const SheetCell* c = cell(QStringLiteral("paid_at"));
    if (c == nullptr) {
        return {};
    }
    if (c->numeric) {
        if (auto text = _serialTime(c->text, sheet_.date1904)) {
            return *text;
        }
        messages_.set(QStringLiteral("paid_at"), QStringLiteral("支付时间无效"));
        return {};
    }
    const QString text = c->text.trimmed();
    static const QRegularExpression timeText(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto match = timeText.match(text);
    if (!match.hasMatch()) {
        return text;
    }
    // An optional group that took no part in the match is captured as empty text, which is how a
    // missing hour, minute or second turns into "00".
    const auto two = [&](int group) {
        const QString part = match.captured(group);
        return part.isEmpty() ? QStringLiteral("00") : part.rightJustified(2, u'0');
    };
    return match.captured(1) + u'-' + two(2) + u'-' + two(3) + u' ' + two(4) + u':' + two(5) + u':' + two(6);
}

// Maps header cells to field keys and refuses the sheet on an unknown, repeated or missing
// required column. Nothing is returned: the result is current_, columnOf_, keys_ and proofs_,
// which the row reader relies on.
void SheetReader::readHeader()
{
    const SheetRow& header = sheet_.rows.front();
    static const QStringList markers{QStringLiteral("分类CODE"), QStringLiteral("关联的渠道交易号"),
                                     QStringLiteral("父记录渠道交易号"), QStringLiteral("收支类型")};
    // One marker header is enough to select the template set. This must come before the loop,
    // because the aliases and the column list searched there depend on it.
    current_ = std::any_of(header.cells.begin(), header.cells.end(),
                           [&](const auto& c) { return markers.contains(_header(c.second.text)); });
    const auto& columns = current_ ? _templateColumns() : _columns();

    std::vector<std::pair<ProofColumn, int>> proofs;
    for (const auto& [index, headerCell] : header.cells) {
        QString name = _header(headerCell.text);
        // The upper-case copy serves only these comparisons, so that "图标code" matches as well. An
        // alias replaces `name` with the header used in the column list; the lookup and the
        // duplicate message further down work with that replaced name.
        const QString upper = name.toUpper();
        if (current_ && (upper == u"父记录渠道交易号" || upper == u"父交易渠道交易号" || upper == u"原收入渠道交易号")) {
            name = QStringLiteral("关联的渠道交易号");
        } else if (upper == u"父记录") {
            name = QStringLiteral("父交易渠道交易号");
        } else if (upper == u"发票状态") {
            name = QStringLiteral("开票状态");
        } else if (upper == u"报税状态") {
            name = QStringLiteral("入账状态");
        } else if (!current_ && upper == u"付款方发卡行") {
            name = QStringLiteral("付款开户行");
        } else if (!current_ && upper == u"收款方发卡行") {
            name = QStringLiteral("收款开户行");
        }
        // Icon columns are skipped before any key is assigned, so they may hold data or occur more
        // than once without an error.
        if (upper == u"图标" || upper == u"图标CODE" || upper == u"图标KEY") {
            continue;
        }
        QString key;
        if (current_ && name == u"渠道账单原行") {
            key = QStringLiteral("statement_rows");
        } else if (auto proof = _proofColumn(name)) {
            // The key is the normalised proof header, not the text in the cell. 支付图片凭据2 and 支付凭证2
            // therefore get the same key, and having both in one sheet is reported as a repeated
            // header.
            key = proof->header;
            proofs.emplace_back(*proof, index);
        } else {
            const auto found = std::find_if(columns.begin(), columns.end(),
                                            [&](const ImportColumn& c) { return _header(c.header) == name; });
            if (found != columns.end()) {
                key = found->key;
            }
        }
        if (key.isEmpty()) {
            // An unknown column is tolerated only if the sheet lists it among its ignored picture
            // columns and no data row has a cell in it. If there are cells, the sheet is refused,
            // because skipping the column would lose what the user typed without telling them.
            const bool pictureColumn = std::find(sheet_.ignoredImageColumns.begin(), sheet_.ignoredImageColumns.end(),
                                                 qint64(index)) != sheet_.ignoredImageColumns.end();
            const bool filled = std::any_of(sheet_.rows.begin() + 1, sheet_.rows.end(),
                                            [&](const SheetRow& r) { return r.cell(index) != nullptr; });
            if (pictureColumn && !filled) {
                continue;
            }
            throw FormatFailure(QStringLiteral("表头“") + headerCell.text.trimmed()
                                + QStringLiteral("”不在模板中，请使用最新模板"));
        }
        if (keys_.contains(key)) {
            throw FormatFailure(QStringLiteral("表头“") + name + QStringLiteral("”重复"));
        }
        keys_.insert(key);
        columnOf_.insert(key, index);
    }
    // Attachments follow this order instead of the sheet's. Fields sort by name, so invoice comes
    // before payment and payment before reimbursement, and then by number, with an unnumbered
    // header counting as 0. Columns 支付凭证10, 支付凭证2, 支付凭证 are thus read as 支付凭证, 支付凭证2, 支付凭证10,
    // since numbers are compared and not text.
    std::stable_sort(proofs.begin(), proofs.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.field, a.first.number) < std::tie(b.first.field, b.first.number);
    });
    proofs_ = std::move(proofs);

    // Missing columns are gathered before throwing, so the user learns about them in one message.
    QStringList missing;
    for (const ImportColumn& column : columns) {
        if (column.required && !keys_.contains(column.key)) {
            missing.append(column.header);
        }
    }
    if (!missing.isEmpty()) {
        throw FormatFailure(QStringLiteral("缺少必填列：") + missing.join(QStringLiteral("、"))
                            + QStringLiteral("，请使用最新模板"));
    }
    if (sheet_.rows.size() == 1) {
        throw FormatFailure(QStringLiteral("表格中没有可导入的记录"));
    }
}

// Runs the whole reading. The header has to come first, and the attachment index has to exist
// before the first row, because readRow() looks up its files there.
FinanceImportPlan SheetReader::read()
{
    if (sheet_.rows.empty()) {
        throw FormatFailure(QStringLiteral("表格是空的，请使用模板填写"));
    }
    readHeader();
    for (std::size_t i = 0; i < sheet_.attachments.size(); ++i) {
        attachmentsOf_.insert(sheet_.attachments[i].first, i);
    }
    std::vector<ImportEntry> plain;
    std::vector<ImportEntry> withOrigin;
    std::vector<ImportIssue> issues;
    for (auto row = sheet_.rows.begin() + 1; row != sheet_.rows.end(); ++row) {
        readRow(*row, plain, withOrigin, issues);
    }

    QSet<qint64> dataRows;
    for (auto row = sheet_.rows.begin() + 1; row != sheet_.rows.end(); ++row) {
        dataRows.insert(row->number);
    }
    // Files anchored to a row that is not a data row would otherwise vanish without notice. They
    // are reported only when they sit in a proof column; a picture elsewhere, such as a logo
    // beside the header, is ignored.
    for (const auto& [number, files] : sheet_.attachments) {
        if (dataRows.contains(number)) {
            continue;
        }
        const bool inProofColumn = std::any_of(files.begin(), files.end(), [&](const SheetAttachment& a) {
            return std::any_of(proofs_.begin(), proofs_.end(), [&](const auto& p) { return p.second == a.column; });
        });
        if (inProofColumn) {
            issues.push_back({QStringLiteral("有票据但没有对应的流水，请将附件移到流水所在行"), number});
        }
    }

    FinanceImportPlan plan;
    plan.templateV2 = current_;
    // Linked rows of an older sheet go behind the others, and each group keeps its sheet order. If
    // row 2 names a parent and rows 3 and 4 do not, the entries come out as 3, 4, 2. An entry's
    // position therefore says nothing about its sheet row; use its row number for that.
    plan.entries = std::move(plain);
    plan.entries.insert(plan.entries.end(), std::make_move_iterator(withOrigin.begin()),
                        std::make_move_iterator(withOrigin.end()));
    plan.issues = std::move(issues);
    return plan;
}

// Turns one row into exactly one result: an entry, or an issue holding the row's messages. Checks
// go on after a failure so that the user sees several faults at once, which means later steps must
// cope with fields left empty by earlier ones. Messages come out in the order their keys were
// first stored, so moving a step can reorder the text shown.
void SheetReader::readRow(const SheetRow& row, std::vector<ImportEntry>& plain, std::vector<ImportEntry>& withOrigin,
                          std::vector<ImportIssue>& issues)
{
    row_ = &row;
    messages_ = {};

    // 1. The row's embedded files, by proof column.
    std::vector<ImportAttachment> attachments;
    const auto filesAt = attachmentsOf_.constFind(row.number);
    // The outer loop runs over the sorted proof columns, which gives the attachments their order;
    // looping over the files first would lose it.
    for (const auto& [proof, column] : proofs_) {
        if (filesAt == attachmentsOf_.cend()) {
            break;
        }
        for (const SheetAttachment& file : sheet_.attachments[*filesAt].second) {
            if (file.column != column) {
                continue;
            }
            const QString& name = file.file.name;
            if (name.endsWith(u".png") || name.endsWith(u".jpg") || name.endsWith(u".pdf")) {
                attachments.push_back({proof.field, file.file});
            } else {
                messages_.set(proof.header, QStringLiteral("“") + proof.header
                                                + QStringLiteral("”仅支持内嵌的 PNG、JPG 或 PDF 文件"));
            }
        }
    }
    // 2
    if (std::any_of(proofs_.begin(), proofs_.end(), [&](const auto& p) { return row.cell(p.second) != nullptr; })) {
        // Embedded files arrive through the sheet's attachments, so a cell in a proof column means
        // something was typed there, such as a path or a link, and that cannot be uploaded.
        messages_.set(QStringLiteral("attachments"),
                      QStringLiteral("请直接嵌入 PNG、JPG 或 PDF 文件，不能填写路径、链接或文件名"));
    }
    // 3
    const QString category = code(QStringLiteral("category"), QStringLiteral("分类 CODE"));
    // Without a set of category codes the check is skipped, and the code goes on unchecked. A
    // blank category raises no message here.
    if (!category.isEmpty() && categoryCodes_ && !categoryCodes_->contains(category)) {
        messages_.set(QStringLiteral("category"), QStringLiteral("未知分类 CODE “") + category + QStringLiteral("”"));
    }
    // 4
    const QString recordType = choice(QStringLiteral("record_type"), QStringLiteral("类型"));
    const bool income = recordType == INCOME;
    const QString transNo = code(QStringLiteral("channel_trans_no"), QStringLiteral("渠道交易号"));
    // 5
    QStringList parentTexts;
    if (current_) {
        parentTexts.append(code(QStringLiteral("parent_no"), QStringLiteral("关联的渠道交易号")));
    } else {
        parentTexts.append(code(QStringLiteral("parent"), QStringLiteral("父交易渠道交易号")));
        parentTexts.append(code(QStringLiteral("origin"), QStringLiteral("原收入渠道交易号")));
    }
    // An older sheet may name linked transactions in two columns; joining them with a comma lets
    // one split and one limit of 100 cover both. The count is tested before the format, so an
    // overlong list gets only the count message.
    const QStringList origin = splitFinanceParentNumbers(parentTexts.join(u','));
    if (origin.size() > 100) {
        messages_.set(QStringLiteral("origin"), QStringLiteral("关联的渠道方订单号（关联的渠道方交易号）最多 100 个"));
    } else if (!std::all_of(origin.begin(), origin.end(), isFinanceParentReference)) {
        messages_.set(QStringLiteral("origin"),
                      QStringLiteral("关联的渠道方订单号（关联的渠道方交易号）格式应为“订单号”或“订单号:退款请求号”"
                                     "（支付宝退款无退款请求号写“订单号:REFUND”），每段最多 128 字且不含空白"));
    }
    // 6
    const QString channel = choice(QStringLiteral("channel"), QStringLiteral("支付渠道"));
    const bool platform = channel == ALIPAY || channel == WXPAY;
    const QString title = cellText(QStringLiteral("title"));
    QString remark = cellText(QStringLiteral("remark"));
    // 7
    QString refundNo;
    if (current_) {
        refundNo = code(QStringLiteral("channel_refund_no"), QStringLiteral("退款请求号"));
    } else if (channel == ALIPAY) {
        // An older Alipay sheet carries the refund number in the last line of the remark. A remark
        // of "退货", a line break and "渠道子号：R1" gives the refund number "R1" and leaves "退货". That
        // line has to be removed before the draft is filled, or it would be stored as part of the
        // remark too.
        const qsizetype lineBreak = remark.lastIndexOf(u'\n');
        const QString lastLine = lineBreak < 0 ? remark : remark.mid(lineBreak + 1);
        const QString prefix = QStringLiteral("渠道子号：");
        if (lastLine.startsWith(prefix)) {
            refundNo = lastLine.mid(prefix.size()).trimmed();
            QString before = lineBreak < 0 ? QString() : remark.left(lineBreak);
            while (!before.isEmpty() && before.back().isSpace()) {
                before.chop(1);
            }
            remark = before;
            if (refundNo.isEmpty() || refundNo.size() > 128) {
                messages_.set(QStringLiteral("remark"), QStringLiteral("渠道子号需为 1–128 个字符"));
            }
        }
    }
    // 8
    QString merchant;
    QString channelAccount;
    QString owner;
    if (current_) {
        merchant = code(QStringLiteral("merchant"), QStringLiteral("渠道商户号"));
        channelAccount = code(QStringLiteral("channel_account"), QStringLiteral("渠道账号"));
        owner = cellText(QStringLiteral("owner"));
        if (channel == BANK && !merchant.isEmpty()) {
            messages_.set(QStringLiteral("merchant"), QStringLiteral("银行不填渠道商户号，本方银行账号填在渠道账号"));
        }
    }
    // 9
    const QString paidAt = time();
    const QString amount = cellText(QStringLiteral("amount"));
    // 10
    struct Party {
        QString name, account, id;
    };
    // Merchant numbers are read only for Alipay and WeChat Pay. For a bank row, or one whose
    // channel could not be read, these cells are left alone, so a damaged number there raises no
    // message.
    Party payer{cellText(QStringLiteral("payer_name")), code(QStringLiteral("payer_account"), QStringLiteral("付款账号")),
                platform ? code(QStringLiteral("payer_id"), QStringLiteral("付款方商户号")) : QString()};
    Party payee{cellText(QStringLiteral("payee_name")), code(QStringLiteral("payee_account"), QStringLiteral("收款账号")),
                platform ? code(QStringLiteral("payee_id"), QStringLiteral("收款方商户号")) : QString()};
    const QString payerBank = cellText(QStringLiteral("payer_bank_name"));
    const QString payeeBank = cellText(QStringLiteral("payee_bank_name"));
    // The own side is the payee of an income and the payer otherwise, which includes a row whose
    // record type was blank or wrong. It is a reference: changes to `own` below go straight into
    // the party the draft is filled from.
    Party& own = income ? payee : payer;
    const QString ownPrefix = income ? QStringLiteral("payee") : QStringLiteral("payer");
    const QString ownIdKey = ownPrefix + QStringLiteral("_id");
    bool resolvedByLogin = false;
    if (!current_) {
        // In an older sheet the account cell may stand in for the merchant number. With account
        // "A1" and no merchant number column, the id becomes "A1" and the account is cleared
        // further down, so the value is not given twice. If the column exists but the cell is
        // blank, both keep "A1".
        if (own.id.isEmpty()) {
            own.id = own.account;
        }
    } else if (own.id.isEmpty() && merchant.isEmpty()) {
        // The channel account column takes precedence over the account cell of the own side. The
        // login is looked up before the payment time is parsed, so findLogin_ sees it even when
        // this row goes on to fail.
        const QString login = !channelAccount.isEmpty() ? channelAccount : cellText(ownPrefix + QStringLiteral("_account"));
        if (channel == ALIPAY && !login.isEmpty()) {
            const std::optional<AlipayImportAccount> account = findLogin_(login);
            std::optional<Instant> paid;
            try {
                paid = parseFinanceWallTime(paidAt);
            } catch (const FormatFailure&) {
            }
            // A login last updated after the payment does not prove whose it was when the money
            // moved, so it is accepted only if updatedAt is no later than the payment. An
            // unreadable time leaves `paid` empty and ends in the same message.
            if (account && paid && account->updatedAt <= *paid) {
                own.id = account->accountNo;
                // The number found this way serves the import key below, but the body gets an
                // empty merchant number; resolvedByLogin carries that difference to the step after
                // the body is built.
                resolvedByLogin = true;
            } else {
                messages_.set(QStringLiteral("merchant"),
                              QStringLiteral("无法按交易时的登录账号确认商户，请填写经核实的支付宝 PID"));
            }
        } else if (channel == ALIPAY || channel == WXPAY) {
            messages_.set(QStringLiteral("merchant"), QStringLiteral("请填写渠道商户号"));
        }
    } else {
        if (!own.id.isEmpty() && !merchant.isEmpty() && own.id != merchant) {
            messages_.set(QStringLiteral("merchant"), QStringLiteral("本方商户号与渠道商户号不一致"));
        }
        if (own.id.isEmpty()) {
            own.id = merchant;
        }
    }
    // This must run before the template columns are merged below: a channel account from its own
    // column is then put back even when it equals the merchant number.
    if (platform && !columnOf_.contains(ownIdKey) && own.account == own.id) {
        own.account.clear();
    }
    if (current_) {
        // A filled channel column replaces the party's value, and a blank one leaves it alone. Two
        // different filled values raise a message, so the replacement then has no effect on an
        // entry.
        const auto merge = [&](QString& value, const QString& source, const QString& key) {
            if (!source.isEmpty() && !value.isEmpty() && source != value) {
                messages_.set(key, QStringLiteral("本方渠道信息与收付款方信息不一致"));
            }
            if (!source.isEmpty()) {
                value = source;
            }
        };
        merge(own.name, owner, ownPrefix + QStringLiteral("_name"));
        merge(own.account, channelAccount, ownPrefix + QStringLiteral("_account"));
        if (!platform && own.account.isEmpty()) {
            messages_.set(QStringLiteral("channel_account"), QStringLiteral("银行请填写渠道账号（本方银行账号）"));
        }
    }
    // 11
    const QString reimbursement = choice(QStringLiteral("reimbursement"), QStringLiteral("报销状态"));
    const QString tax = choice(QStringLiteral("tax"), QStringLiteral("入账状态"));
    const QString invoice = choice(QStringLiteral("invoice"), QStringLiteral("开票状态"));
    // 12, 13
    FinanceFlowDraft draft;
    draft.recordType = recordType;
    draft.categoryCode = category;
    draft.channel = channel;
    draft.title = title;
    draft.amount = amount;
    draft.paidAt = paidAt;
    draft.payerName = payer.name;
    draft.payerAccount = payer.account;
    draft.payerId = payer.id;
    draft.payeeName = payee.name;
    draft.payeeAccount = payee.account;
    draft.payeeId = payee.id;
    draft.payerBankName = payerBank;
    draft.payeeBankName = payeeBank;
    draft.reimbursementStatus = reimbursement;
    draft.taxStatus = tax;
    draft.invoiceStatus = invoice;
    draft.channelTransNo = transNo;
    draft.channelRefundNo = refundNo;
    draft.remark = remark;
    FinanceFlowBodyOptions options;
    // The body check knows nothing of the files embedded in the row, so completion proofs are
    // checked separately below against `attachments`.
    options.checkCompletionProofs = false;
    options.manual = false;
    options.parsePaidAt = parseFinanceWallTime;
    std::optional<Json> body;
    try {
        body = financeFlowBody(draft, now_, options);
    } catch (const foundation::FieldFailures& failures) {
        // Failures about statuses are skipped here, since choice() and the proof checks report on
        // statuses under their own keys.
        static const QStringList dropped{QStringLiteral("statuses"), QStringLiteral("invoice_status"),
                                         QStringLiteral("tax_status"), QStringLiteral("reimbursement_status")};
        for (const auto& [key, message] : failures.fields()) {
            if (dropped.contains(key)) {
                continue;
            }
            messages_.addIfAbsent(key, key == u"amount" ? QStringLiteral("金额：") + message : message);
        }
        // If the skipped keys were the only failures, the row would otherwise become an issue
        // without any text.
        if (messages_.empty()) {
            messages_.set(QStringLiteral("flow"), failures.message());
        }
    }
    // 14
    if (body && current_ && resolvedByLogin) {
        (*body)[ownIdKey.toStdString()] = "";
    }
    // 15, 16, 19
    std::optional<QString> dedupeKey;
    // Without a transaction number, record type or channel there is no import key, and the row
    // takes no part in the duplicate check. For Alipay and WeChat Pay the own side is identified
    // by merchant number, otherwise by account.
    if (!transNo.isEmpty() && !recordType.isEmpty() && !channel.isEmpty()) {
        const QString ownKey = (platform ? own.id : own.account).trimmed();
        if (current_) {
            if (!refundNo.isEmpty() && channel != ALIPAY) {
                messages_.set(QStringLiteral("channel_refund_no"), QStringLiteral("退款请求号只用于支付宝的退款或手续费退费"));
            } else if (refundNo.size() > 128) {
                messages_.set(QStringLiteral("channel_refund_no"), QStringLiteral("退款请求号最多 128 个字符"));
            }
            // The key joins its parts with colons, so a colon inside a part would blur the
            // borders: "a:b" with "c" and "a" with "b:c" both give "a:b:c".
            if (ownKey.contains(u':') || channelAccount.contains(u':') || transNo.contains(u':')
                || refundNo.contains(u':')) {
                messages_.set(QStringLiteral("channel_trans_no"),
                              QStringLiteral("渠道商户号、渠道账号、订单号、退款请求号不能含英文冒号"));
            }
        }
        QStringList parts{recordType, channel, ownKey, transNo};
        // A refund number makes the key differ from that of a row with the same order number but
        // no refund number, so the two are not taken for duplicates.
        if (!refundNo.isEmpty()) {
            parts.append(refundNo);
        }
        // For an income at a bank with account "A1" and number "T9" the tuple is
        // "6:INCOME4:BANK2:A12:T9", while the key sent on is "INCOME:BANK:A1:T9". The lengths keep
        // rows apart in older sheets too, where colons are not refused.
        QString tuple;
        for (const QString& part : parts) {
            tuple += QString::number(part.size()) + u':' + part;
        }
        const auto first = firstRowOfKey_.constFind(tuple);
        if (first == firstRowOfKey_.cend()) {
            // The row is recorded even if it already has messages, so a later copy still points to
            // it. A third copy names the first row as well, because the stored number is not
            // replaced.
            firstRowOfKey_.insert(tuple, row.number);
        } else {
            messages_.set(QStringLiteral("channel_trans_no"), QStringLiteral("渠道方订单号（渠道方交易号）与第 ")
                                                                  + QString::number(*first)
                                                                  + QStringLiteral(" 行重复"));
        }
        dedupeKey = parts.join(u':');
    }
    // 17
    const auto attached = [&](const char* field) {
        return std::any_of(attachments.begin(), attachments.end(),
                           [&](const ImportAttachment& a) { return a.field == QLatin1String(field); });
    };
    // Only reimbursement and invoice need a file when marked completed; the tax status is taken
    // without one.
    if (reimbursement == u"COMPLETED" && !attached("reimbursement_asset_ids")) {
        messages_.set(QStringLiteral("reimbursement"),
                      financeCompletionProofMessage(QStringLiteral("报销"), QStringLiteral("报销凭证")));
    }
    if (invoice == u"COMPLETED" && !attached("invoice_asset_ids")) {
        messages_.set(QStringLiteral("invoice"), financeCompletionProofMessage(QStringLiteral("开票"), QStringLiteral("发票凭证")));
    }
    // 18
    std::optional<Json> statementRows;
    // Once the column exists, a blank cell is not skipped but parsed as empty text. Without the
    // column, statementRows stays empty and no message arises.
    if (current_ && columnOf_.contains(QStringLiteral("statement_rows"))) {
        try {
            const SheetCell* c = cell(QStringLiteral("statement_rows"));
            const std::string text = c == nullptr ? std::string() : c->text.toStdString();
            statementRows = foundation::jsonObject(foundation::parseJson(text));
        } catch (const FormatFailure&) {
            messages_.set(QStringLiteral("statement_rows"), QStringLiteral("渠道账单原行无效，请从原始账单重新转换"));
        }
    }
    // 20
    if (!messages_.empty() || !body) {
        issues.push_back({messages_.joined(), row.number});
        return;
    }
    // The body is moved out here, so nothing may use it afterwards. The line below sends rows with
    // linked numbers to their own list, but only for older sheets; template rows keep their sheet
    // order.
    ImportEntry entry{std::move(attachments), std::move(*body), dedupeKey, origin, row.number, std::move(statementRows)};
    (!current_ && !origin.isEmpty() ? withOrigin : plain).push_back(std::move(entry));
}

} // namespace

// Drops whitespace and required-field stars and narrows full-width parentheses, so that " 金额（元）*"
// equals "金额(元)". Column list headers must pass through it too before comparing, since some are
// written with full-width parentheses. Letter case is kept.
QString _header(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c == u'*' || c == u'＊') {
            continue;
        }
        out.append(c == u'（' ? QChar(u'(') : c == u'）' ? QChar(u')') : c);
    }
    return out;
}

// Recognises a proof header with or without a number and returns it in normalised form. A plain
// header counts as number 0, and 支付凭证10 splits into 支付凭证 and 10. Zero or a leading zero does not
// work: in 支付凭证01 the stem would be 支付凭证0, which matches no field. A number too large for qint64
// also gives no result.
std::optional<ProofColumn> _proofColumn(const QString& header)
{
    static const std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("发票凭证"), QStringLiteral("invoice_asset_ids")},
        {QStringLiteral("支付凭证"), QStringLiteral("payment_asset_ids")},
        {QStringLiteral("报销凭证"), QStringLiteral("reimbursement_asset_ids")}};
    const auto fieldOf = [&](const QString& stem) -> std::optional<QString> {
        for (const auto& [name, field] : fields) {
            if (name == stem) {
                return field;
            }
        }
        return std::nullopt;
    };
    if (auto field = fieldOf(header)) {
        return ProofColumn{*field, header, 0};
    }
    static const QRegularExpression numbered(QStringLiteral("^(.+?)([1-9][0-9]*)$"));
    const auto match = numbered.match(header);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString stem = match.captured(1);
    // These other stems count only with a number, because the unnumbered case was decided above on
    // the exact names. The stem 发票图片 is accepted with the number 3 alone.
    if (stem == u"支付图片凭据") {
        stem = QStringLiteral("支付凭证");
    } else if (stem == u"发票图片凭据" || (stem == u"发票图片" && header == u"发票图片3")) {
        stem = QStringLiteral("发票凭证");
    }
    const auto field = fieldOf(stem);
    bool ok = false;
    const qint64 number = match.captured(2).toLongLong(&ok);
    if (!field || !ok) {
        return std::nullopt;
    }
    return ProofColumn{*field, stem + match.captured(2), number};
}

// The older column set. Keys it shares with _templateColumns() let one row reader serve both, so
// renaming a key means changing both lists and the lookups by that key. The index 17 counts the
// entries before the proof columns and must move if one is added ahead of them.
const std::vector<ImportColumn>& _columns()
{
    static const std::vector<ImportColumn> columns = withProofs(
        {
            {QStringLiteral("父交易渠道交易号"), QStringLiteral("parent"), false},
            {QStringLiteral("渠道交易号"), QStringLiteral("channel_trans_no"), false},
            {QStringLiteral("类型"), QStringLiteral("record_type"), true},
            {QStringLiteral("项目分类"), QStringLiteral("category"), false},
            {QStringLiteral("支付渠道"), QStringLiteral("channel"), true},
            {QStringLiteral("标题"), QStringLiteral("title"), true},
            {QStringLiteral("金额(元)"), QStringLiteral("amount"), true},
            {QStringLiteral("支付时间"), QStringLiteral("paid_at"), true},
            {QStringLiteral("付款方名称"), QStringLiteral("payer_name"), false},
            {QStringLiteral("付款账号"), QStringLiteral("payer_account"), false},
            {QStringLiteral("收款方名称"), QStringLiteral("payee_name"), true},
            {QStringLiteral("收款账号"), QStringLiteral("payee_account"), false},
            {QStringLiteral("入账状态"), QStringLiteral("tax"), false},
            {QStringLiteral("开票状态"), QStringLiteral("invoice"), false},
            {QStringLiteral("报销状态"), QStringLiteral("reimbursement"), false},
            {QStringLiteral("备注"), QStringLiteral("remark"), false},
            {QStringLiteral("原收入渠道交易号"), QStringLiteral("origin"), false},
            {QStringLiteral("付款开户行"), QStringLiteral("payer_bank_name"), false},
            {QStringLiteral("收款开户行"), QStringLiteral("payee_bank_name"), false},
            {QStringLiteral("付款方商户号"), QStringLiteral("payer_id"), false},
            {QStringLiteral("收款方商户号"), QStringLiteral("payee_id"), false},
        },
        17);
    return columns;
}

// The template column set. It adds the merchant, channel account and owner of the own side, an
// explicit refund number and a single column for linked transactions. Here 19 places the proof
// columns between 入账状态 and the refund number.
const std::vector<ImportColumn>& _templateColumns()
{
    static const std::vector<ImportColumn> columns = withProofs(
        {
            {QStringLiteral("支付时间"), QStringLiteral("paid_at"), true},
            {QStringLiteral("收支类型"), QStringLiteral("record_type"), true},
            {QStringLiteral("分类CODE"), QStringLiteral("category"), false},
            {QStringLiteral("支付渠道"), QStringLiteral("channel"), true},
            {QStringLiteral("渠道商户号"), QStringLiteral("merchant"), false},
            {QStringLiteral("渠道账号"), QStringLiteral("channel_account"), false},
            {QStringLiteral("渠道名称"), QStringLiteral("owner"), false},
            {QStringLiteral("渠道交易号"), QStringLiteral("channel_trans_no"), false},
            {QStringLiteral("记录金额"), QStringLiteral("amount"), true},
            {QStringLiteral("标题"), QStringLiteral("title"), true},
            {QStringLiteral("付款人姓名"), QStringLiteral("payer_name"), false},
            {QStringLiteral("付款人账号"), QStringLiteral("payer_account"), false},
            {QStringLiteral("收款人姓名"), QStringLiteral("payee_name"), false},
            {QStringLiteral("收款人账号"), QStringLiteral("payee_account"), false},
            {QStringLiteral("付款方商户号"), QStringLiteral("payer_id"), false},
            {QStringLiteral("收款方商户号"), QStringLiteral("payee_id"), false},
            {QStringLiteral("开票状态"), QStringLiteral("invoice"), false},
            {QStringLiteral("报销状态"), QStringLiteral("reimbursement"), false},
            {QStringLiteral("入账状态"), QStringLiteral("tax"), false},
            {QStringLiteral("退款请求号（仅支付宝退款）"), QStringLiteral("channel_refund_no"), false},
            {QStringLiteral("付款开户行（仅银行）"), QStringLiteral("payer_bank_name"), false},
            {QStringLiteral("收款开户行（仅银行）"), QStringLiteral("payee_bank_name"), false},
            {QStringLiteral("备注"), QStringLiteral("remark"), false},
            {QStringLiteral("关联的渠道交易号"), QStringLiteral("parent_no"), false},
        },
        19);
    return columns;
}

QString _numberText(const QString& text)
{
    std::string source = text.trimmed().toStdString();
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!source.empty() && source.front() == '+') {
        source.erase(0, 1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(source.data(), source.data() + source.size(), value);
    if (error != std::errc() || end != source.data() + source.size() || !std::isfinite(value)) {
        return text;
    }
    if (value == 0) {
        return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");
    }
    // The shortest digits that read back as this double, then placed the way
    // spreadsheets and JavaScript write numbers: plain between 1e-6 and 1e21.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    // Without the point, the digits and the exponent describe the number: 12.5 is written as
    // "1.25e+01", which gives "125" and 1. The exponent tells how many digits beyond the first
    // stand before the decimal point.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int count = int(digits.size());
    std::string out = value < 0 ? "-" : "";
    if (exponent >= 21 || exponent < -6) {
        out += digits.substr(0, 1);
        if (count > 1) {
            out += "." + digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // 0.05 has the digits "5" and exponent -2, so one zero goes between the point and the
        // digit.
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (count <= exponent + 1) {
        // 1200 has the digits "12" and exponent 3; four places are needed, so two zeros are added.
        // The last branch handles numbers with digits left over, such as "125" with exponent 1,
        // which becomes "12.5".
        out += digits + std::string(std::size_t(exponent + 1 - count), '0');
    } else {
        out += digits.substr(0, std::size_t(exponent + 1)) + "." + digits.substr(std::size_t(exponent + 1));
    }
    return QString::fromStdString(out);
}

// Converts a spreadsheet date serial, whose whole part counts days and whose fraction is the time
// of day. 45000.5 gives 15 March 2023 at 12:00:00, or 16 March 2027 with the 1904 base. Values
// below 1, such as a bare time, and values above 2958465 give no result; the negated range test
// also catches NaN.
std::optional<QString> _serialTime(const QString& text, bool date1904)
{
    const std::string source = text.trimmed().toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(source.data(), source.data() + source.size(), value);
    if (error != std::errc() || end != source.data() + source.size() || !(value >= 1 && value <= 2958465)) {
        return std::nullopt;
    }
    // std::round rounds halves away from zero.
    const auto seconds = static_cast<qint64>(std::round(value * 86400.0));
    // The day before 31 December 1899 makes up for the 29 February 1900 that spreadsheets count
    // although it did not exist, so serials from 61 on, which is 1 March 1900, give the right
    // date.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate date = base.addDays(seconds / 86400);
    const qint64 rest = seconds % 86400;
    const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    return financeDate(date) + u' ' + two(rest / 3600) + u':' + two(rest / 60 % 60) + u':' + two(rest % 60);
}

QString _rowLabel(const QString& file, qint64 row)
{
    const QString label = QStringLiteral("第 ") + QString::number(row) + QStringLiteral(" 行");
    return file.isEmpty() ? label : file + u' ' + label;
}

// entryFiles may be shorter than the entries; read() leaves it empty, and the label then has no
// file name. An index outside the entries throws from at().
QString FinanceImportPlan::entryRow(qsizetype index) const
{
    const ImportEntry& entry = entries.at(std::size_t(index));
    return _rowLabel(index < entryFiles.size() ? entryFiles.at(index) : QString(), entry.row);
}

// A new reader for each call means that no state passes from one sheet to the next, so duplicates
// are found here only within the same sheet.
FinanceImportPlan parseFinanceImportSheet(const ImportSheet& sheet, const std::optional<QSet<QString>>& categoryCodes,
                                          const FindLogin& findLogin, Instant now)
{
    return SheetReader(sheet, categoryCodes, findLogin, now).read();
}

} // namespace finance
