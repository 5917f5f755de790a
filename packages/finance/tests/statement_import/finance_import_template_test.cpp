/*
 * Generates the import template and checks it two ways: by running it through the reader and
 * parser that statements go through, and by looking at the raw sheet XML for its drop-down lists.
 * The header row must equal templateHeaders(), which holds the generator and the parser to one
 * column set. An untouched template ends in a failure text, while one typed row turns it into a
 * plan with one entry. A stored workbook goes through the same reading path.
 */
#include "finance/data/statement_import/finance_import_template.h"

#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/data/statement_import/xlsx_archive.h"
#include "finance/data/statement_import/xlsx_reader.h"

#include "finance_failure.h"
#include "import_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace finance;
using namespace importtest;
using finance::testing::formatMessage;

QString u(const char* text) { return QString::fromUtf8(text); }

bool isProofHeader(const QString& header) { return _proofColumn(_header(header)).has_value(); }

// The list formulas of the first worksheet's validations, in order.
QStringList validations(const QByteArray& workbook)
{
    const auto archive = XlsxArchive::open(workbook);
    const QString xml = QString::fromUtf8(archive->read(u("xl/worksheets/sheet1.xml")).value_or(QByteArray()));
    QStringList out;
    qsizetype at = 0;
    // Each round moves past the seven characters of sqref=" so the same range is not found again.
    while ((at = xml.indexOf(u("sqref=\""), at)) >= 0) {
        at += 7;
        const QString range = xml.mid(at, xml.indexOf(u'"', at) - at);
        // Searching from the range onwards pairs it with the next formula; the 10 skips the
        // <formula1> tag itself.
        const qsizetype formula = xml.indexOf(u("<formula1>"), at) + 10;
        const QString list = xml.mid(formula, xml.indexOf(u("</formula1>"), formula) - formula);
        out.append(range + u' ' + QString(list).replace(u("&quot;"), u("\"")));
    }
    return out;
}

TEST(ImportTemplate, ReadsBackAsTheCurrentColumnSet)
{
    const QByteArray workbook = financeImportTemplate({u("RENT"), u("FOOD")});
    const SheetTable table = readXlsx(workbook, isProofHeader, 10001);
    ASSERT_EQ(table.rows.size(), 1u);
    QStringList headers;
    for (const auto& [column, cell] : table.rows[0].cells) {
        headers.append(cell.text);
    }
    EXPECT_EQ(headers, templateHeaders());
    EXPECT_EQ(headers.size(), 27);
    EXPECT_EQ(formatMessage([&] { parse(table); }), u("表格中没有可导入的记录"));

    // With a row typed under it, every column maps and the row is read.
    SheetTable filled = table;
    // The category code must be among the codes handed to parse() below, so RENT stands in both
    // places.
    filled.rows.push_back(sheetRow(2, headers, currentRow({{u("分类CODE"), u("RENT")}, {u("开票状态"), u("不需要")}})));
    const FinanceImportPlan plan = parse(filled, {}, QSet<QString>{u("RENT"), u("FOOD")});
    EXPECT_TRUE(plan.templateV2);
    EXPECT_EQ(issueTexts(plan), QStringList());
    EXPECT_EQ(plan.entries.size(), 1u);
}

TEST(ImportTemplate, ChoiceLists)
{
    const QString statuses = u("\"不需要,已完成,未完成\"");
    const QStringList fixed{u("B2:B10001 \"INCOME,OUTCOME\""), u("D2:D10001 \"ALIPAY,WXPAY,BANK\""),
                            u("Q2:Q10001 ") + statuses, u("R2:R10001 ") + statuses, u("S2:S10001 ") + statuses};
    QStringList withCategory = fixed;
    withCategory.insert(1, u("C2:C10001 \"RENT,FOOD\""));
    EXPECT_EQ(validations(financeImportTemplate({u("RENT"), u("FOOD")})), withCategory);

    // 255 characters joined by commas still fit; 256 do not.
    const auto codes = [](int length) {
        // The comma takes one character: 255 gives 127 + 1 + 127, and 256 gives 128 + 1 + 127.
        const QStringList list{QString(length / 2, u'A'), QString(length - length / 2 - 1, u'B')};
        EXPECT_EQ(list.join(u',').size(), length);
        return list;
    };
    // Six lists are the five fixed ones and the category list in column C.
    EXPECT_EQ(validations(financeImportTemplate(codes(255))).size(), 6);
    const std::vector<std::pair<const char*, QStringList>> unlisted{
        {"none", {}}, {"256 characters", codes(256)}, {"comma", {u("A,B")}}, {"quote", {u("A\"B"), u("C")}}};
    // The category list is dropped as a whole while the other five stay. A single bad code is
    // enough: a comma would split one code into two choices, and a quote would end the list text
    // early.
    for (const auto& [name, list] : unlisted) {
        EXPECT_EQ(validations(financeImportTemplate(list)), fixed) << name;
    }
}

// The template as LibreOffice Calc saved it again (see import_fixtures.md).
TEST(ImportTemplate, OpensInCalc)
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA_DIR "/import_template_by_calc.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SheetTable table = readXlsx(file.readAll(), isProofHeader, 10001);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].width(), 27);
    EXPECT_EQ(formatMessage([&] { parse(table); }), u("表格中没有可导入的记录"));
}

} // namespace
