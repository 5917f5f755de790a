// Statements written by openpyxl and saved again by LibreOffice Calc, with
// embedded pictures (see data/import_fixtures.md), through the whole preparation.
#include "finance/data/statement_import/finance_import_preparation.h"

#include "import_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace finance;
using namespace importtest;

QString u(const char* text) { return QString::fromUtf8(text); }

foundation::PickedFile fixture(const char* name)
{
    // The macro is joined to the slash while the code is compiled, so the build has to define it
    // as a string literal, not as a variable or a bare path.
    QFile file(QStringLiteral(CORVANE_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    // ASSERT_TRUE cannot stand here because gtest's fatal checks need a function that returns
    // void. When the file does not open, the test is marked failed with the name, and the run goes
    // on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return {QString::fromLatin1(name), file.readAll()};
}

TEST(ImportRealFiles, CurrentSetWithPictures)
{
    const auto prepared = _prepareImport({fixture("import_current_by_calc.xlsx")}, now(), {u("RENT")}, std::nullopt);
    const FinanceImportPlan& plan = prepared.plan;
    EXPECT_TRUE(plan.templateV2);
    EXPECT_EQ(issueTexts(plan), QStringList());
    ASSERT_EQ(plan.entries.size(), 2u);
    const ImportEntry& rent = plan.entries[0];
    EXPECT_EQ(rent.body["paid_at"], foundation::AppTime::toApi(parseFinanceWallTime(u("2026-03-01 09:30:00"))).toStdString());
    EXPECT_EQ(rent.body["amount"], 120050);
    EXPECT_EQ(rent.body["category_code"], "RENT");
    EXPECT_EQ(rent.body["invoice_status"], "COMPLETED");
    ASSERT_EQ(rent.attachments.size(), 1u);
    EXPECT_EQ(rent.attachments[0].field, u("invoice_asset_ids"));
    const ImportEntry& deposit = plan.entries[1];
    EXPECT_EQ(deposit.body["payee_account"], "6222000011112222");
    // The key joins record type, channel, own account and transaction number. For income the own
    // side is the payee, so the third part equals payee_account above.
    EXPECT_EQ(deposit.dedupeKey, u("INCOME:BANK:6222000011112222:B20260302"));
    ASSERT_EQ(deposit.attachments.size(), 1u);
    EXPECT_EQ(deposit.attachments[0].field, u("payment_asset_ids"));
    ASSERT_TRUE(prepared.payload);
    // Counts the proofs of the whole plan: one invoice file on the rent plus one payment file on
    // the deposit.
    EXPECT_EQ(prepared.payload->proofCount, 2);
}

TEST(ImportRealFiles, FirstSetWithPicture)
{
    const auto prepared = _prepareImport({fixture("import_first_by_calc.xlsx")}, now(), {}, std::nullopt);
    const FinanceImportPlan& plan = prepared.plan;
    EXPECT_FALSE(plan.templateV2);
    EXPECT_EQ(issueTexts(plan), QStringList());
    ASSERT_EQ(plan.entries.size(), 2u);
    // The refund refers back to the income, so it comes second.
    EXPECT_EQ(plan.entries[0].row, 3);
    EXPECT_EQ(plan.entries[0].body["amount"], 9990);
    EXPECT_EQ(plan.entries[0].attachments.size(), 1u);
    EXPECT_EQ(plan.entries[1].row, 2);
    EXPECT_EQ(plan.entries[1].origin, QStringList{u("W100")});
    EXPECT_EQ(plan.entries[1].body["paid_at"],
              foundation::AppTime::toApi(parseFinanceWallTime(u("2026-02-03 08:00:00"))).toStdString());
    ASSERT_TRUE(prepared.payload);
    // Row 3 holds the only proof, so a count of 1 also shows that row 2 carries none.
    EXPECT_EQ(prepared.payload->proofCount, 1);
}

} // namespace
