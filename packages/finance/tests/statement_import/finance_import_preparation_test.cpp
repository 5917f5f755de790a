/*
 * Follows picked files through _prepareImport to the ZIP payload that _encodePayload makes,
 * checking the plan, its issues and the exact bytes. A file that cannot be read as a statement
 * throws an ApiFailure, while the row problems tested here become issues in a plan without a
 * payload. failureOf turns the thrown kind into a value to compare, and members unpacks an archive
 * for the payload tests. _replacementPlan and _importMerchant are also called directly on
 * hand-made entries.
 */
#include "finance/data/statement_import/finance_import_preparation.h"

#include "foundation/core/api_failure.h"

#include "import_fixture.h"

#include <zip.h>

#include <gtest/gtest.h>

namespace {

using namespace finance;
using namespace importtest;
using foundation::ApiFailure;
using foundation::PickedFile;

QString u(const char* text) { return QString::fromUtf8(text); }

// One unpacked archive entry; stored is true when it was not compressed.
struct Member {
    QString name;
    bool stored = false;
    QByteArray bytes;
};

std::vector<Member> members(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from archive without freeing it, so
    // archive has to outlive the zip handle.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    EXPECT_NE(zip, nullptr);
    std::vector<Member> out;
    // EXPECT_NE does not stop the function, so the null check here keeps a failed open from being
    // read; the result is then empty.
    for (zip_int64_t i = 0; zip != nullptr && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        out.push_back({QString::fromUtf8(stat.name), stat.comp_method == ZIP_CM_STORE, bytes});
    }
    zip_close(zip);
    return out;
}

// Other exception types pass through and fail the test. A run without a failure gives "<ok>",
// which matches none of the expected messages.
ApiFailure failureOf(const QList<PickedFile>& files)
{
    try {
        _prepareImport(files, now(), {}, std::nullopt);
    } catch (const ApiFailure& failure) {
        return failure;
    }
    return ApiFailure(u("<ok>"));
}

TEST(PrepareImport, FileFailures)
{
    const PickedFile good = csvFile("a.csv", templateHeaders(), {currentRow()});
    const PickedFile older = csvFile("old.csv", firstHeaders(), {firstRow()});
    const PickedFile newer = xlsxFile("new.xlsx", templateHeaders(), {currentRow()});
    struct Case {
        const char* name;
        QList<PickedFile> files;
        const char* message;
    };
    // The file name is put in front only when several files were picked: b.csv alone gets the bare
    // message, behind a good file it gets "b.csv：". The mixed case has no name because it concerns
    // the files together, and its second file uses T2 so that a repeated key cannot get in the
    // way. A lone "P" is only half of the ZIP mark "PK", so it is read as CSV and fails as a
    // header.
    const std::vector<Case> cases{
        {"empty file", {{u("a.csv"), {}}}, "文件为空"},
        {"one byte P is CSV", {{u("p.csv"), "P"}}, "表头“P”不在模板中，请使用最新模板"},
        {"one bad file, no prefix", {{u("b.csv"), "a,\xFF"}}, "CSV 编码无效，请使用 UTF-8、GBK 或 GB18030"},
        {"second file named", {good, {u("b.csv"), "a,\xFF"}}, "b.csv：CSV 编码无效，请使用 UTF-8、GBK 或 GB18030"},
        {"empty second file", {good, {u("c.xlsx"), {}}}, "c.xlsx：文件为空"},
        {"not a workbook", {{u("x.xlsx"), "PK\x03\x04junk"}}, "文件不是有效的 .xlsx 表格"},
        {"sheet rule", {good, csvFile("h.csv", templateHeaders(), {})}, "h.csv：表格中没有可导入的记录"},
        {"mixed column sets", {older, csvFile("old2.csv", firstHeaders(), {firstRow({{u("渠道交易号"), u("T2")}})}), newer},
         "请将所有文件整理为同一版本的模板"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ApiFailure failure = failureOf(c.files);
        EXPECT_EQ(failure.message(), u(c.message));
        // Status 400 without a failed connection marks a fault in the input, not in the network.
        EXPECT_EQ(failure.status(), 400);
        EXPECT_FALSE(failure.connectionFailed());
    }
}

TEST(PrepareImport, RepeatedKeyAcrossFiles)
{
    // The same row from a workbook and from a CSV file has the same key, although the titles
    // differ. Both entries stay in the plan; the later one gets the issue, which names the file
    // and row of the first.
    const auto prepared = _prepareImport({xlsxFile("a.xlsx", templateHeaders(), {currentRow()}),
                                          csvFile("b.csv", templateHeaders(), {currentRow({{u("标题"), u("另一行")}})})},
                                         now(), {}, std::nullopt);
    const FinanceImportPlan& plan = prepared.plan;
    ASSERT_EQ(plan.entries.size(), 2u);
    EXPECT_EQ(plan.entryFiles, (QStringList{u("a.xlsx"), u("b.csv")}));
    EXPECT_EQ(plan.entryRow(1), u("b.csv 第 2 行"));
    EXPECT_EQ(issueTexts(plan), QStringList{u("2 与a.xlsx 第 2 行的导入键重复，请只保留一行")});
    // Runs parallel to the issues: the file at one index belongs to the issue at that index.
    EXPECT_EQ(plan.issueFiles, QStringList{u("b.csv")});
    EXPECT_FALSE(prepared.payload);
}

TEST(PrepareImport, RepeatedKeyOfOlderFilesUsesOwnMerchant)
{
    FinanceImportPlan plan;
    const auto entry = [](qint64 row, const char* type, const char* channel, const char* field, const char* merchant) {
        ImportEntry e;
        e.row = row;
        e.body = {{"finance_type", type}, {"payment_channel", channel}, {field, merchant}, {"channel_trans_no", "T1"}};
        return e;
    };
    // Row 3 has the number of row 2, but in payee_id, which does not count for bank income; its
    // merchant is empty and it clashes with nothing. Row 5 repeats row 4, and row 6 repeats row 2.
    // The plan has no file names, so the texts cite rows alone.
    plan.entries = {entry(2, "INCOME", "BANK", "payee_account", "6222"), entry(3, "INCOME", "BANK", "payee_id", "6222"),
                    entry(4, "OUTCOME", "WXPAY", "payer_id", "19"), entry(5, "OUTCOME", "WXPAY", "payer_id", "19"),
                    entry(6, "INCOME", "BANK", "payee_account", "6222")};
    EXPECT_EQ(_importMerchant(plan.entries[0].body), u("6222"));
    EXPECT_EQ(_importMerchant(plan.entries[1].body), u(""));
    EXPECT_EQ(issueTexts(_replacementPlan(plan)),
              (QStringList{u("5 与第 4 行的导入键重复，请只保留一行"), u("6 与第 2 行的导入键重复，请只保留一行")}));
    // A plan with issues is left as it is.
    plan.issues = {{u("x"), 9}};
    // The entries still hold both repeats, yet only the issue put in by hand comes back.
    EXPECT_EQ(_replacementPlan(plan).issues.size(), 1u);
}

TEST(PrepareImport, OlderFilesPutReferringEntriesLast)
{
    // Row 2 of a.csv names an original income, T9, so it goes behind the other entries, even the
    // one from the later file. The rest keep their order: a.csv 3, b.csv 2, a.csv 2.
    const auto prepared = _prepareImport(
        {csvFile("a.csv", firstHeaders(), {firstRow({{u("原收入渠道交易号"), u("T9")}}), firstRow({{u("渠道交易号"), u("T2")}})}),
         csvFile("b.csv", firstHeaders(), {firstRow({{u("渠道交易号"), u("T3")}})})},
        now(), {}, std::nullopt);
    std::vector<std::pair<QString, qint64>> order;
    for (qsizetype i = 0; i < qsizetype(prepared.plan.entries.size()); ++i) {
        // entryFiles has to be reordered together with entries, or an index would name the wrong
        // file.
        order.emplace_back(prepared.plan.entryFiles[i], prepared.plan.entries[std::size_t(i)].row);
    }
    EXPECT_EQ(order, (std::vector<std::pair<QString, qint64>>{{u("a.csv"), 3}, {u("b.csv"), 2}, {u("a.csv"), 2}}));
    EXPECT_TRUE(prepared.payload);
}

TEST(PrepareImport, LoginsAskedOnTheFirstRunOnly)
{
    // The first two rows give the same login and no merchant number, so the login is asked once
    // while each row has its own issue. The third row keeps its default number and needs no
    // lookup.
    const PickedFile file = csvFile("a.csv", templateHeaders(),
                                    {currentRow({{u("渠道商户号"), u("")}, {u("渠道账号"), u("pay@corp.cn")}}),
                                     currentRow({{u("渠道商户号"), u("")}, {u("渠道账号"), u("pay@corp.cn")}, {u("渠道交易号"), u("T2")}}),
                                     currentRow({{u("渠道交易号"), u("T3")}})});
    const auto first = _prepareImport({file}, now(), {}, std::nullopt);
    EXPECT_EQ(first.logins, QStringList{u("pay@corp.cn")});
    EXPECT_EQ(first.plan.issues.size(), 2u);
    EXPECT_FALSE(first.payload);

    // The first run passed nullopt, meaning no lookup yet. The same file now runs again with the
    // answer, keyed by login, and the issues are gone.
    const AlipayAccounts accounts{
        {u("pay@corp.cn"), {u("pay@corp.cn"), u("2088999"), parseFinanceWallTime(u("2025-01-01 00:00:00"))}}};
    const auto second = _prepareImport({file}, now(), {}, accounts);
    EXPECT_EQ(second.logins, QStringList());
    EXPECT_EQ(issueTexts(second.plan), QStringList());
    // A statement without proofs still gets a payload.
    ASSERT_TRUE(second.payload);
    EXPECT_EQ(second.payload->proofCount, 0);
}

TEST(EncodePayload, OneMemberPerFileInFirstSeenOrder)
{
    const PickedFile a{u("a.png"), "png-a"};
    const PickedFile b{u("b.png"), "png-b"};
    const PickedFile c{u("c.jpg"), "jpg-c"};
    const PickedFile equalToA{u("d.png"), QByteArray("png-") + "a"};  // equal bytes, another file
    const PickedFile bare{u("noext"), "raw"};
    // The three id lists start empty; _encodePayload fills them with member numbers taken from the
    // attachments.
    const auto entry = [](qint64 row, std::vector<ImportAttachment> attachments) {
        ImportEntry e;
        e.row = row;
        e.body = {{"finance_type", "OUTCOME"}, {"payment_asset_ids", foundation::Json::array()},
                  {"invoice_asset_ids", foundation::Json::array()}, {"reimbursement_asset_ids", foundation::Json::array()}};
        e.attachments = std::move(attachments);
        return e;
    };
    FinanceImportPlan plan;
    // Numbers follow the order of the attachments: a is 1, b 2, c 3, d.png 4 and noext 5. Entry 4
    // therefore has payments [4,1], and noext, attached twice to one field, appears once as [5].
    plan.entries = {entry(2, {{u("invoice_asset_ids"), a}, {u("invoice_asset_ids"), b}, {u("payment_asset_ids"), c}}),
                    entry(3, {{u("invoice_asset_ids"), a}}),
                    entry(4, {{u("payment_asset_ids"), equalToA}, {u("reimbursement_asset_ids"), bare},
                              {u("reimbursement_asset_ids"), bare}, {u("payment_asset_ids"), a}})};
    // The first two entries alone: three members, the repeated picture once.
    FinanceImportPlan two = plan;
    two.entries.resize(2);
    const ImportPayload small = _encodePayload(two);
    EXPECT_EQ(small.proofCount, 3);
    QStringList smallNames;
    for (const Member& m : members(small.bytes)) {
        smallNames.append(m.name);
    }
    EXPECT_EQ(smallNames, (QStringList{u("proofs/1.png"), u("proofs/2.png"), u("proofs/3.jpg"), u("rows.json")}));

    const ImportPayload payload = _encodePayload(plan);
    EXPECT_EQ(payload.proofCount, 5);
    const auto list = members(payload.bytes);
    QStringList names;
    for (const Member& m : list) {
        names.append(m.name);
        // Members are stored without compression, rows.json included.
        EXPECT_TRUE(m.stored) << m.name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{u("proofs/1.png"), u("proofs/2.png"), u("proofs/3.jpg"), u("proofs/4.png"),
                                  u("proofs/5.noext"), u("rows.json")}));
    EXPECT_EQ(list[0].bytes, "png-a");
    // Equal content does not merge two files: d.png becomes a fourth member with the same bytes as
    // the first.
    EXPECT_EQ(list[3].bytes, "png-a");
    // The ids are the numbers in the member names, counted from 1, so a name and its number must
    // not drift apart. Entries without a statement row or parent numbers leave those keys out.
    EXPECT_EQ(list.back().bytes,
              R"([{"row":2,"flow":{"finance_type":"OUTCOME","payment_asset_ids":[3],"invoice_asset_ids":[1,2],"reimbursement_asset_ids":[]}},)"
              R"({"row":3,"flow":{"finance_type":"OUTCOME","payment_asset_ids":[],"invoice_asset_ids":[1],"reimbursement_asset_ids":[]}},)"
              R"({"row":4,"flow":{"finance_type":"OUTCOME","payment_asset_ids":[4,1],"invoice_asset_ids":[],"reimbursement_asset_ids":[5]}}])");
}

TEST(EncodePayload, RowsJsonOfAStatement)
{
    const QStringList headers = templateHeaders() + QStringList{u("渠道账单原行")};
    // "P1:R1，P2" is split at the full-width comma and keeps its colon. The cell with the original
    // bill row holds JSON text, which goes in as an object and not as a quoted string. RENT is
    // also passed as a known category code.
    const auto prepared = _prepareImport(
        {csvFile("a.csv", headers, {currentRow({{u("关联的渠道交易号"), u("P1:R1，P2")}, {u("渠道账单原行"), u(R"({"id":"T1","金额":"12.50"})")},
                                                 {u("备注"), u("一月")}, {u("分类CODE"), u("RENT")}})})},
        now(), {u("RENT")}, std::nullopt);
    ASSERT_TRUE(prepared.payload);
    const auto list = members(prepared.payload->bytes);
    // With no proofs the archive holds rows.json alone.
    ASSERT_EQ(list.size(), 1u);
    // Computed instead of written out, so this test does not fix how a wall time maps to the API's
    // text.
    const std::string paidAt = foundation::AppTime::toApi(parseFinanceWallTime(u("2026-01-05 10:00:00"))).toStdString();
    // The comparison is byte for byte, so key order counts, and so does null against an empty
    // string: payee_account is null while payee_id is "".
    EXPECT_EQ(list[0].bytes.toStdString(),
              R"([{"row":2,"statement_rows":{"id":"T1","金额":"12.50"},"parent_transaction_nos":["P1:R1","P2"],"flow":{)"
              R"("finance_type":"OUTCOME","category_code":"RENT","payment_channel":"ALIPAY","paid_at":")" + paidAt +
              R"(","title":"房租","amount":1250,"payer_name":null,"payer_account":null,"payer_id":"2088001",)"
              R"("payee_name":"房东","payee_account":null,"payee_id":"","reimbursement_status":null,"tax_status":null,)"
              R"("invoice_status":null,"payment_asset_ids":[],"invoice_asset_ids":[],"reimbursement_asset_ids":[],)"
              R"("channel_trans_no":"T1","remark":"一月"}}])");
}

} // namespace
