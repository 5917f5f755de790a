/*
 * Checks how a sheet of cells becomes an import plan, from the header row through the single cell
 * readers to row rules, duplicates and embedded files. The plan tests lay a few changed values
 * over a default row, run parse and compare the entries and issue texts that come out. Two kinds
 * of error are kept apart: an empty sheet or a wrong header ends parse with a failure, which
 * formatMessage turns into text, while a faulty row adds one issue and the other rows go on. Sheet
 * rows count from 1 and the header is row 1, so the first record is row 2.
 */
#include "finance/data/statement_import/finance_import_sheet.h"

#include "finance_failure.h"
#include "import_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace finance;
using namespace importtest;
using finance::testing::formatMessage;

QString u(const char* text) { return QString::fromUtf8(text); }

// The list comes in by value, so the caller's headers stay whole for the other cases. removeAll
// says nothing about a name that is not in the list; a misspelt one simply removes nothing.
QStringList without(QStringList headers, const QStringList& removed)
{
    for (const QString& header : removed) {
        headers.removeAll(header);
    }
    return headers;
}

// Swaps one header in place, so the other columns keep their indexes. The old header must be in
// the list: indexOf gives -1 otherwise, which is no valid position for replace.
QStringList replaced(QStringList headers, const QString& from, const QString& to)
{
    headers.replace(headers.indexOf(from), to);
    return headers;
}

// ---- header row and column set ----

struct HeaderCase {
    const char* name;
    QStringList headers;
    const char* expected;  // "v1", "v2" or the failure
};

TEST(ImportSheetHeader, SelectsColumnSetOrFails)
{
    const QStringList first = firstHeaders();
    const QStringList current = templateHeaders();
    // Failures name the template's own header where an alias was typed: the extra 发票状态 is reported
    // as 开票状态. Missing required columns are gathered into one message joined by 、, not reported
    // one at a time.
    const std::vector<HeaderCase> cases{
        {"current", current, "v2"},
        {"first", first, "v1"},
        {"marker with space and star", replaced(current, u("收支类型"), u("收支类型 *")), "v2"},
        {"marker with leading space", replaced(current, u("分类CODE"), u(" 分类CODE")), "v2"},
        {"full-width brackets normalised", replaced(current, u("退款请求号（仅支付宝退款）"), u("退款请求号(仅支付宝退款)")), "v2"},
        // One marker makes the file current, so the older headers no longer fit.
        {"marker among first-set headers", first + QStringList{u("收支类型")}, "表头“类型”不在模板中，请使用最新模板"},
        {"letter case counts outside aliases", replaced(current, u("分类CODE"), u("分类code")),
         "表头“分类code”不在模板中，请使用最新模板"},
        {"icon column ignored in any case", current + QStringList{u("图标code")}, "v2"},
        {"parent aliases in the current set", replaced(current, u("关联的渠道交易号"), u("原收入渠道交易号")), "v2"},
        {"status alias repeats a column", current + QStringList{u("发票状态")}, "表头“开票状态”重复"},
        {"numbered proof beside plain one", current + QStringList{u("发票凭证1"), u("发票图片3")}, "v2"},
        {"unknown numbered picture header", current + QStringList{u("发票图片2")}, "表头“发票图片2”不在模板中，请使用最新模板"},
        {"first-set bank alias", replaced(first, u("付款开户行"), u("付款方发卡行")), "v1"},
        {"missing required columns", without(current, {u("支付时间"), u("记录金额")}),
         "缺少必填列：支付时间、记录金额，请使用最新模板"},
        {"missing required first-set column", without(first, {u("收款方名称")}), "缺少必填列：收款方名称，请使用最新模板"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row fills the renamed headers too.
        Values row = c.expected == std::string("v1") ? firstRow() : currentRow();
        for (const QString& header : c.headers) {
            // Loops over a copy, because the body writes to the row itself and may add keys to it.
            for (const auto& [key, value] : Values(row)) {
                // Both sides are normalised, so “收支类型 *” takes the value the default row holds
                // under 收支类型. Without this the renamed required column would stay blank and raise
                // a row issue, although the case is only about headers.
                if (_header(header) == _header(key)) {
                    row[header] = value;
                }
            }
        }
        const ImportSheet table = sheet(c.headers, {row});
        FinanceImportPlan plan;
        // The plan is filled through the reference capture and is only meaningful when the message
        // is “<ok>”; after a failure it is still the empty one from the line above.
        const QString message = formatMessage([&] { plan = parse(table); });
        if (message == u"<ok>") {
            // A case that expects a failure but parses is caught here too, since neither “v1” nor
            // “v2” equals the failure text.
            EXPECT_EQ(plan.templateV2 ? "v2" : "v1", std::string(c.expected));
            EXPECT_EQ(issueTexts(plan), QStringList());
        } else {
            EXPECT_EQ(message, u(c.expected));
        }
    }
}

TEST(ImportSheetHeader, EmptySheetsFail)
{
    // A sheet with no rows at all and a sheet with only a header get different messages, so the
    // user can tell a missing template from missing records.
    EXPECT_EQ(formatMessage([] { parse(ImportSheet{}); }), u("表格是空的，请使用模板填写"));
    EXPECT_EQ(formatMessage([] { parse(sheet(templateHeaders(), {})); }), u("表格中没有可导入的记录"));
}

TEST(ImportSheetHeader, PictureColumnWithoutHeaderOnlyWhileEmpty)
{
    const QStringList headers = templateHeaders() + QStringList{u("截图")};
    // Column indexes count from 0, so this is the index of 截图, the header added last.
    const qint64 picture = headers.size() - 1;
    ImportSheet table = sheet(headers, {currentRow()});
    table.ignoredImageColumns = {picture};
    EXPECT_EQ(issueTexts(parse(table)), QStringList());

    // The column is still listed as holding ignored pictures, but now a cell in it has text.
    // Ignoring it would drop what the user typed, so the unknown header fails after all.
    table = sheet(headers, {currentRow({{u("截图"), u("见图")}})});
    table.ignoredImageColumns = {picture};
    EXPECT_EQ(formatMessage([&] { parse(table); }), u("表头“截图”不在模板中，请使用最新模板"));
    // The opposite half of the rule: the cell is blank again but the column is no longer listed,
    // so an empty unknown column alone is not enough to pass. The resize keeps only the header
    // row, and the default row is then put back as row 2.
    table.ignoredImageColumns = {};
    table.rows.resize(1);
    table.rows.push_back(sheetRow(2, headers, currentRow()));
    EXPECT_EQ(formatMessage([&] { parse(table); }), u("表头“截图”不在模板中，请使用最新模板"));
}

TEST(ImportSheetHeader, ProofColumns)
{
    struct Case {
        const char* header;
        std::optional<ProofColumn> expected;
    };
    // A proof column is the body field, the tidy label and the number, with 0 for a header without
    // one. That is why 发票凭证0 is refused: it could not be told from the plain column. Aliases come
    // back under the usual label, so 支付图片凭据2 becomes 支付凭证2. Of the 发票图片 headers tried, 3 is taken
    // and 2 is not.
    const std::vector<Case> cases{
        {"发票凭证", ProofColumn{u("invoice_asset_ids"), u("发票凭证"), 0}},
        {"报销凭证", ProofColumn{u("reimbursement_asset_ids"), u("报销凭证"), 0}},
        {"发票凭证12", ProofColumn{u("invoice_asset_ids"), u("发票凭证12"), 12}},
        {"支付图片凭据2", ProofColumn{u("payment_asset_ids"), u("支付凭证2"), 2}},
        {"发票图片凭据1", ProofColumn{u("invoice_asset_ids"), u("发票凭证1"), 1}},
        {"发票图片3", ProofColumn{u("invoice_asset_ids"), u("发票凭证3"), 3}},
        {"发票图片2", std::nullopt},
        {"发票凭证0", std::nullopt},
        {"凭证1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(_proofColumn(u(c.header)), c.expected);
    }
    // White space inside the text goes as well as at the ends, the full-width star is dropped, and
    // full-width brackets become plain ones.
    EXPECT_EQ(_header(u(" 支付\t凭证 ＊（1）")), u("支付凭证(1)"));
}

// ---- cell readers ----

TEST(ImportSheetCells, NumberText)
{
    // Numbers pass through a double and come back in its shortest form. 12345678901234567 lies
    // above 2^53, so its last digit changes to 8. Plain digits are kept for 123456789012345680000
    // and 0.000001, while 1e21 and 1e-7 use an exponent. Text that is no number, or overflows a
    // double like 1e400, comes back as it was.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"20.0", "20"},        {"12.5", "12.5"},       {"1e21", "1e+21"},  {"1E+21", "1e+21"},
        {"1e-7", "1e-7"},      {"1.5e-7", "1.5e-7"},   {"0.000001", "0.000001"},
        {"12345678901234567", "12345678901234568"},    {"123456789012345678901", "123456789012345680000"},
        {"-3.10", "-3.1"},     {"0.1", "0.1"},         {"abc", "abc"},     {"1e400", "1e400"},
        {"12 ", "12"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(_numberText(u(text)), u(expected)) << text;
    }
}

TEST(ImportSheetCells, SerialTime)
{
    // Day 0 is 1899-12-30 in the 1900 system and 1904-01-01 in the 1904 system, so 2.5 gives noon
    // on 1900-01-01 or on 1904-01-03. In the 1900 system serials from 1 to 2958465, the last day
    // of 9999, are taken. 46027.4166666667 is not exactly ten o'clock, and rounding to whole
    // seconds makes it so.
    const std::vector<std::tuple<const char*, bool, std::optional<QString>>> cases{
        {"2.5", false, u("1900-01-01 12:00:00")},
        {"2.5", true, u("1904-01-03 12:00:00")},
        {"1", false, u("1899-12-31 00:00:00")},
        {"46027.4166666667", false, u("2026-01-05 10:00:00")},
        {"2958465", false, u("9999-12-31 00:00:00")},
        {"0.5", false, std::nullopt},
        {"2958466", false, std::nullopt},
        {"x", false, std::nullopt},
    };
    for (const auto& [text, date1904, expected] : cases) {
        EXPECT_EQ(_serialTime(u(text), date1904), expected) << text << date1904;
    }
    // A second's half rounds away from zero: 1 day and 0.5 s.
    EXPECT_EQ(_serialTime(QString::number(1 + 0.5 / 86400, 'g', 17), false), u("1899-12-31 00:00:01"));
}

// ---- row rules ----

struct RowCase {
    const char* name;
    bool current;
    // Laid over the default row of the chosen column set; an empty string blanks a cell that the
    // default row fills.
    Values changes;
    const char* issue;  // "" for a valid row
};

TEST(ImportSheetRows, RuleMessages)
{
    // A value that starts with # stands for a numeric cell. Excel keeps 15 significant digits, so
    // a transaction number of 15 digits passes as a number and one of 16 is refused. The clock
    // used by parse must lie between noon on 2026-01-05, which is #46027.5, and 2027-01-01, or the
    // paid time cases turn round.
    const std::vector<RowCase> cases{
        {"valid current row", true, {}, ""},
        {"current refuses record-type label", true, {{u("收支类型"), u("收入")}}, "收支类型应为 INCOME 或 OUTCOME"},
        // A refused channel is no platform channel, so the own bank account is asked for.
        {"current refuses channel label", true, {{u("支付渠道"), u("微信")}},
         "支付渠道应为 ALIPAY、WXPAY 或 BANK；银行请填写渠道账号（本方银行账号）"},
        {"current takes WECHAT", true, {{u("支付渠道"), u("WECHAT")}}, ""},
        {"current status code and label", true, {{u("报销状态"), u("NO_NEED")}, {u("入账状态"), u("未完成")}}, ""},
        {"no 无需 beside proof columns", true, {{u("入账状态"), u("无需")}}, "入账状态应为不需要、已完成、未完成"},
        {"first refuses codes", false, {{u("类型"), u("INCOME")}}, "类型应为收入、支出"},
        {"first channel labels", false, {{u("支付渠道"), u("ALIPAY")}}, "支付渠道应为微信、支付宝、银行"},
        {"first status code refused", false, {{u("开票状态"), u("PENDING")}}, "开票状态应为不需要、已完成、未完成"},
        {"long numeric trans no", true, {{u("渠道交易号"), u("#1234567890123456")}},
         "渠道交易号被 Excel 存成了数字，请把单元格设为文本格式后重新填写"},
        {"fraction trans no", true, {{u("渠道交易号"), u("#12.5")}},
         "渠道交易号被 Excel 存成了数字，请把单元格设为文本格式后重新填写"},
        {"15-digit trans no", true, {{u("渠道交易号"), u("#123456789012345")}}, ""},
        // A spreadsheet program's CSV export writes long numbers so: their digits are lost.
        {"trans no in exponent form in a text cell", true, {{u("渠道交易号"), u("2.02512150000123E+017")}},
         "渠道交易号被 Excel 存成了数字，请把单元格设为文本格式后重新填写"},
        {"lower-case exponent", true, {{u("渠道交易号"), u(" 2.5e+17 ")}},
         "渠道交易号被 Excel 存成了数字，请把单元格设为文本格式后重新填写"},
        {"negative exponent", true, {{u("渠道交易号"), u("1E-05")}},
         "渠道交易号被 Excel 存成了数字，请把单元格设为文本格式后重新填写"},
        {"an identifier with an E inside", true, {{u("渠道交易号"), u("2026E0001")}}, ""},
        {"serial paid time too small", true, {{u("支付时间"), u("#0.5")}}, "支付时间无效"},
        {"serial paid time", true, {{u("支付时间"), u("#46027.5")}}, ""},
        {"slash date", true, {{u("支付时间"), u("2026/1/5")}}, ""},
        {"future paid time", true, {{u("支付时间"), u("2027-01-01")}}, "支付时间不能在未来"},
        {"bad paid time text", true, {{u("支付时间"), u("昨天")}}, "请参考：2026-01-01 12:30:00的格式"},
        {"unknown category", true, {{u("分类CODE"), u("FOOD")}}, "未知分类 CODE “FOOD”"},
        {"parent with white space", true, {{u("关联的渠道交易号"), u("a b")}},
         "关联的渠道方订单号（关联的渠道方交易号）格式应为“订单号”或“订单号:退款请求号”（支付宝退款无退款请求号写“订单号:REFUND”），每段最多 128 字且不含空白"},
        {"bank with merchant", true, {{u("支付渠道"), u("BANK")}, {u("渠道账号"), u("6222")}},
         "银行不填渠道商户号，本方银行账号填在渠道账号"},
        {"bank without own account", true, {{u("支付渠道"), u("BANK")}, {u("渠道商户号"), u("")}},
         "银行请填写渠道账号（本方银行账号）；请填写本方付款账号"},
        {"wxpay without merchant", true, {{u("支付渠道"), u("WXPAY")}, {u("渠道商户号"), u("")}},
         "请填写渠道商户号；请填写付款方商户号"},
        {"merchant and id differ", true, {{u("付款方商户号"), u("2088002")}}, "本方商户号与渠道商户号不一致"},
        {"owner differs from name", true, {{u("渠道名称"), u("甲公司")}, {u("付款人姓名"), u("乙公司")}},
         "本方渠道信息与收付款方信息不一致"},
        {"refund no off Alipay", true, {{u("支付渠道"), u("WXPAY")}, {u("退款请求号（仅支付宝退款）"), u("R1")}},
         "退款请求号只用于支付宝的退款或手续费退费"},
        {"colon in trans no", true, {{u("渠道交易号"), u("T:1")}}, "渠道商户号、渠道账号、订单号、退款请求号不能含英文冒号"},
        {"amount prefixed", true, {{u("记录金额"), u("12.345")}}, "金额：请填写相关金额"},
        {"title from builder", true, {{u("标题"), u("")}}, "请填写标题"},
        {"completed invoice without file", true, {{u("开票状态"), u("已完成")}}, "开票改为已完成前，请先上传发票凭证"},
        {"completed reimbursement", true, {{u("报销状态"), u("COMPLETED")}}, "报销改为已完成前，请先上传报销凭证"},
        {"text in a proof column", true, {{u("支付凭证"), u("C:/a.png")}},
         "请直接嵌入 PNG、JPG 或 PDF 文件，不能填写路径、链接或文件名"},
        {"first refund sub-number empty", false, {{u("备注"), u("退款\n渠道子号：")}}, "渠道子号需为 1–128 个字符"},
        {"several messages joined in key order", true, {{u("收支类型"), u("x")}, {u("支付渠道"), u("y")}},
         "收支类型应为 INCOME 或 OUTCOME；支付渠道应为 ALIPAY、WXPAY 或 BANK；银行请填写渠道账号（本方银行账号）"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportSheet table = c.current ? sheet(templateHeaders(), {currentRow(c.changes)})
                                            : sheet(firstHeaders(), {firstRow(c.changes)});
        // RENT is the only known category code here, which makes FOOD unknown. The empty second
        // argument means that no login lookup is given.
        const FinanceImportPlan plan = parse(table, {}, QSet<QString>{u("RENT")});
        if (std::string(c.issue).empty()) {
            EXPECT_EQ(issueTexts(plan), QStringList());
            EXPECT_EQ(plan.entries.size(), 1u);
        } else {
            // All messages of a row are joined by ； into one issue, which starts with the sheet
            // row number. One fault is enough to keep the row out of the entries.
            EXPECT_EQ(issueTexts(plan), QStringList{u("2 ") + u(c.issue)});
            EXPECT_TRUE(plan.entries.empty());
        }
    }
}

TEST(ImportSheetRows, WithoutProofColumnsOlderStatusLabelsCount)
{
    // With the proof columns gone, 无需 and 未进行 are read as NO_NEED and PENDING. The rule cases
    // above refuse 无需 when those columns are present, so the header row decides which labels
    // count.
    const QStringList headers = without(templateHeaders(), {u("发票凭证"), u("支付凭证"), u("报销凭证")});
    const FinanceImportPlan plan = parse(sheet(headers, {currentRow({{u("入账状态"), u("无需")}, {u("开票状态"), u("未进行")}})}));
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].body["tax_status"], "NO_NEED");
    EXPECT_EQ(plan.entries[0].body["invoice_status"], "PENDING");
}

TEST(ImportSheetRows, CurrentBodyAndKey)
{
    // Each changed cell is one that the body stores in another form: a date without a time, a
    // numeric transaction number, the WECHAT alias and a blank refund number.
    const FinanceImportPlan plan = parse(sheet(templateHeaders(), {currentRow({{u("支付时间"), u("2026/1/5")},
                                                                               {u("渠道交易号"), u("#123456789012345")},
                                                                               {u("支付渠道"), u("WECHAT")},
                                                                               {u("退款请求号（仅支付宝退款）"), u("")}})}));
    ASSERT_EQ(plan.entries.size(), 1u);
    const ImportEntry& entry = plan.entries[0];
    EXPECT_TRUE(plan.templateV2);
    EXPECT_EQ(entry.row, 2);
    EXPECT_EQ(entry.body["payment_channel"], "WXPAY");
    EXPECT_EQ(entry.body["amount"], 1250);
    EXPECT_EQ(entry.body["payer_id"], "2088001");
    EXPECT_EQ(entry.body["channel_trans_no"], "123456789012345");
    // A date alone means midnight. The expected text is made from wall time by the same AppTime
    // call, so the check does not depend on how that call writes a time.
    EXPECT_EQ(entry.body["paid_at"], foundation::AppTime::toApi(parseFinanceWallTime(u("2026-01-05 00:00:00"))).toStdString());
    // The key uses the channel after the alias is resolved, so WECHAT and WXPAY rows for one
    // payment collide as they should. A blank refund number adds no empty part at the end.
    EXPECT_EQ(entry.dedupeKey, u("OUTCOME:WXPAY:2088001:123456789012345"));
    EXPECT_FALSE(entry.statementRows);
}

TEST(ImportSheetRows, StatementRowMustBeAnObject)
{
    const QStringList headers = templateHeaders() + QStringList{u("渠道账单原行")};
    // Once the column 渠道账单原行 is in the header, each row needs a JSON object in it. Row 3 holds an
    // array and row 4 nothing, and both are refused; a sheet without the column has no such
    // demand.
    const FinanceImportPlan plan = parse(sheet(headers, {currentRow({{u("渠道账单原行"), u(R"({"b":1,"a":[2]})")}}),
                                                         currentRow({{u("渠道交易号"), u("T2")}, {u("渠道账单原行"), u("[1]")}}),
                                                         currentRow({{u("渠道交易号"), u("T3")}})}));
    ASSERT_EQ(plan.entries.size(), 1u);
    // The key b stays before a, so the statement row has to be held in a JSON type that keeps the
    // order of its keys.
    EXPECT_EQ(plan.entries[0].statementRows->dump(), R"({"b":1,"a":[2]})");
    EXPECT_EQ(issueTexts(plan), (QStringList{u("3 渠道账单原行无效，请从原始账单重新转换"),
                                             u("4 渠道账单原行无效，请从原始账单重新转换")}));
}

TEST(ImportSheetRows, FirstSetRefundFromRemarkAndParentOrder)
{
    // Row 2 carries its refund number inside the remark, after 渠道子号, with spare white space around
    // it. Its parents are spread over two columns, one split by a full-width comma and one by a
    // plain comma.
    const FinanceImportPlan plan = parse(sheet(firstHeaders(), {
        firstRow({{u("备注"), u("退款 \n渠道子号： R9 ")}, {u("父交易渠道交易号"), u("P1，P2")}, {u("原收入渠道交易号"), u("P2,P3")}}),
        firstRow({{u("渠道交易号"), u("T2")}}),
        firstRow({{u("渠道交易号"), u("T3")}, {u("付款方商户号"), u("")}, {u("付款账号"), u("2088007")}}),
    }));
    EXPECT_EQ(issueTexts(plan), QStringList());
    ASSERT_EQ(plan.entries.size(), 3u);
    EXPECT_FALSE(plan.templateV2);
    // Entries without parents come first.
    EXPECT_EQ(plan.entries[0].row, 3);
    EXPECT_EQ(plan.entries[1].row, 4);
    EXPECT_EQ(plan.entries[2].row, 2);
    // The two parent columns are merged in order and P2, named in both, is kept once.
    EXPECT_EQ(plan.entries[2].origin, (QStringList{u("P1"), u("P2"), u("P3")}));
    EXPECT_EQ(plan.entries[2].body["channel_refund_no"], "R9");
    // The line with the refund number is taken out of the remark, and the space left before the
    // line break is trimmed.
    EXPECT_EQ(plan.entries[2].body["remark"], "退款");
    EXPECT_EQ(plan.entries[2].dedupeKey, u("OUTCOME:ALIPAY:2088001:T1:R9"));
    // An older file's own account stands in for the missing merchant id.
    EXPECT_EQ(plan.entries[1].body["payer_id"], "2088007");
}

TEST(ImportSheetRows, ParentLimit)
{
    QStringList parents;
    // Gives P0 to P100, one more than the limit of 100. The numbers must differ, as repeated
    // parents could be merged before they are counted.
    for (int i = 0; i < 101; ++i) {
        parents.append(u("P") + QString::number(i));
    }
    const FinanceImportPlan plan = parse(sheet(templateHeaders(), {currentRow({{u("关联的渠道交易号"), parents.join(u',')}})}));
    EXPECT_EQ(issueTexts(plan), QStringList{u("2 关联的渠道方订单号（关联的渠道方交易号）最多 100 个")});
}

// ---- Alipay logins ----

TEST(ImportSheetRows, OwnMerchantThroughLogin)
{
    // Maps one login to merchant 2088999 from the given moment on; only that moment differs
    // between the cases.
    const auto account = [](const char* from) {
        return AlipayImportAccount{u("pay@corp.cn"), u("2088999"), parseFinanceWallTime(u(from))};
    };
    // A blank merchant number with a channel account is what sends the row through the login
    // lookup.
    const Values row = currentRow({{u("渠道商户号"), u("")}, {u("渠道账号"), u("pay@corp.cn")}});
    struct Case {
        const char* name;
        std::optional<AlipayImportAccount> found;
        const char* issue;
    };
    const std::vector<Case> cases{
        {"known before the payment", account("2026-01-01 00:00:00"), ""},
        {"known from the very second", account("2026-01-05 10:00:00"), ""},
        // The builder still asks for the own merchant id, under its own key.
        {"known only later", account("2026-01-06 00:00:00"),
         "无法按交易时的登录账号确认商户，请填写经核实的支付宝 PID；请填写付款方商户号"},
        {"unknown", std::nullopt, "无法按交易时的登录账号确认商户，请填写经核实的支付宝 PID；请填写付款方商户号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records the lookups, so the check below proves both the login asked for and that it is
        // asked once for the row.
        QStringList asked;
        const FinanceImportPlan plan = parse(sheet(templateHeaders(), {row}), [&](const QString& login) {
            asked.append(login);
            return c.found;
        });
        EXPECT_EQ(asked, QStringList{u("pay@corp.cn")});
        if (std::string(c.issue).empty()) {
            ASSERT_EQ(plan.entries.size(), 1u);
            // The merchant found by the lookup goes into the dedupe key but not into the body,
            // which keeps the login as payer_account and leaves payer_id blank.
            EXPECT_EQ(plan.entries[0].body["payer_id"], "");
            EXPECT_EQ(plan.entries[0].body["payer_account"], "pay@corp.cn");
            EXPECT_EQ(plan.entries[0].dedupeKey, u("OUTCOME:ALIPAY:2088999:T1"));
        } else {
            EXPECT_EQ(issueTexts(plan), QStringList{u("2 ") + u(c.issue)});
        }
    }
    // Without a channel account the own account column is the login; a bad
    // paid time cannot be matched to a mapping.
    QStringList asked;
    const FinanceImportPlan plan = parse(
        sheet(templateHeaders(), {currentRow({{u("渠道商户号"), u("")}, {u("付款人账号"), u("me@corp.cn")}, {u("支付时间"), u("x")}})}),
        [&](const QString& login) {
            asked.append(login);
            return account("2020-01-01 00:00:00");
        });
    EXPECT_EQ(asked, QStringList{u("me@corp.cn")});
    // The login is looked up although the paid time is bad, but even a mapping from 2020 cannot be
    // used without a time to compare. The three messages keep their order inside one issue.
    EXPECT_EQ(issueTexts(plan),
              QStringList{u("2 无法按交易时的登录账号确认商户，请填写经核实的支付宝 PID；请参考：2026-01-01 12:30:00的格式；"
                            "请填写付款方商户号")});
}

// ---- in-file duplicates ----

TEST(ImportSheetRows, InFileDuplicates)
{
    // A duplicate is a row whose whole key was seen before: type, channel, own merchant,
    // transaction number and refund number. A change in one of these parts makes a new record.
    const FinanceImportPlan plan = parse(sheet(templateHeaders(), {
        currentRow({{u("标题"), u("")}}),                                  // 2: faulty, still remembered
        currentRow(),                                                       // 3: repeats 2
        currentRow({{u("退款请求号（仅支付宝退款）"), u("R1")}}),          // 4
        currentRow({{u("退款请求号（仅支付宝退款）"), u("R2")}}),          // 5: another refund
        currentRow({{u("收支类型"), u("INCOME")}, {u("渠道商户号"), u("")}, {u("收款方商户号"), u("2088001")},
                    {u("付款人姓名"), u("客户")}}),                         // 6: income, another key
        currentRow({{u("渠道商户号"), u("2088002")}}),                      // 7: another merchant
        currentRow({{u("退款请求号（仅支付宝退款）"), u("R1")}}),          // 8: repeats 4
    }));
    EXPECT_EQ(issueTexts(plan), (QStringList{u("2 请填写标题"), u("3 渠道方订单号（渠道方交易号）与第 2 行重复"),
                                             u("8 渠道方订单号（渠道方交易号）与第 4 行重复")}));
    // Of seven rows, 2 is faulty and 3 and 8 are repeats, which leaves 4, 5, 6 and 7. Row 3 stays
    // out although the row it repeats is not imported either.
    EXPECT_EQ(plan.entries.size(), 4u);
}

// ---- embedded files ----

TEST(ImportSheetRows, AttachmentsByProofColumn)
{
    const QStringList headers = templateHeaders() + QStringList{u("发票凭证1"), u("截图")};
    const auto column = [&](const char* header) { return qint64(headers.indexOf(u(header))); };
    // The bytes are just the file name, so an accepted or refused type in this test can only come
    // from the name.
    const auto file = [](const char* name) { return foundation::PickedFile{u(name), QByteArray(name)}; };
    ImportSheet table = sheet(headers, {currentRow(), currentRow({{u("渠道交易号"), u("T2")}}), Values{}});
    table.rows.pop_back();  // row 4 is blank, so not listed
    // The files of row 2 are listed out of order on purpose. Row 4 has a proof but no record,
    // which is an issue, while row 5 has only a picture in an ignored column and is passed over in
    // silence.
    table.attachments = {
        {2, {{column("支付凭证"), file("pay.jpg")}, {column("发票凭证1"), file("b.pdf")}, {column("发票凭证"), file("a.png")},
             {column("截图"), file("shot.png")}}},
        {3, {{column("报销凭证"), file("r.gif")}}},
        {4, {{column("发票凭证"), file("lost.png")}}},
        {5, {{column("截图"), file("ignored.png")}}},
    };
    table.ignoredImageColumns = {column("截图")};
    const FinanceImportPlan plan = parse(table);
    ASSERT_EQ(plan.entries.size(), 1u);
    std::vector<std::pair<QString, QString>> attached;
    for (const auto& a : plan.entries[0].attachments) {
        attached.emplace_back(a.field, a.file.name);
    }
    // Files come out by proof kind and then by number, with the plain invoice column before 发票凭证1,
    // whatever order they were found in. The picture in 截图 is left out.
    EXPECT_EQ(attached, (std::vector<std::pair<QString, QString>>{{u("invoice_asset_ids"), u("a.png")},
                                                                  {u("invoice_asset_ids"), u("b.pdf")},
                                                                  {u("payment_asset_ids"), u("pay.jpg")}}));
    EXPECT_EQ(issueTexts(plan), (QStringList{u("3 “报销凭证”仅支持内嵌的 PNG、JPG 或 PDF 文件"),
                                             u("4 有票据但没有对应的流水，请将附件移到流水所在行")}));
}

TEST(ImportSheetRows, CompletedInvoiceWithEmbeddedFile)
{
    const QStringList headers = templateHeaders();
    ImportSheet table = sheet(headers, {currentRow({{u("开票状态"), u("已完成")}})});
    // The embedded file is what lets 已完成 pass; the same status without one is refused in the rule
    // cases. One byte is enough content, as parse does not check here that it is a real picture.
    table.attachments = {{2, {{headers.indexOf(u("发票凭证")), foundation::PickedFile{u("i.png"), "x"}}}}};
    const FinanceImportPlan plan = parse(table);
    EXPECT_EQ(issueTexts(plan), QStringList());
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].body["invoice_status"], "COMPLETED");
}

} // namespace
