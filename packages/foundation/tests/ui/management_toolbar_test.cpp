/*
 * Drives a management toolbar in a shown window with simulated keys and clicks, and checks what
 * its callbacks receive and which of its parts are visible or enabled. The fixture builds the
 * toolbar's parameters from its own members, and the callbacks write back into the same fixture as
 * a list of searched texts and a count of creates. To change the toolbar, a test sets those
 * members and then resyncs, which hands over a freshly built parameter set.
 */
#include "foundation/ui/table/management_toolbar.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/dialog/dialog_controls.h"

#include "support/typing.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

class ToolbarScreen : public ::testing::Test {
public:
    ToolbarScreen()
    {
        window.resize(1000, 200);
        // Must exist before params() runs on the next line, since params() puts this pointer into
        // the leading list. It has no parent yet; the toolbar becomes its parent, so the window
        // frees both.
        leadingButton = new QPushButton(QStringLiteral("导出"));
        toolbar = new ManagementToolbar(params(), &window);
        toolbar->setGeometry(0, 0, 1000, 100);
        // isVisible() is true only when the ancestors are shown as well, so the visibility checks
        // depend on this call.
        window.show();
    }

    ManagementToolbarParams params()
    {
        return {.onSearch = [this](const QString& text) { searches << text; },
                .placeholder = QStringLiteral("搜索姓名、用户名、手机号、工号"),
                .query = query,
                .createLabel = QStringLiteral("添加"),
                .onCreate = withCreate ? std::function<void()>([this] { ++creates; }) : std::function<void()>(),
                .showSearch = showSearch,
                .showSearchButton = true,
                .enabled = enabled,
                .leading = {leadingButton},
                .searchKey = QStringLiteral("management-search"),
                .maxLength = std::nullopt};
    }
    // Changing a fixture member has no effect on the toolbar until this passes a complete new
    // parameter set.
    void resync() { toolbar->setParams(params()); }

    QLineEdit* field() const { return window.findChild<QLineEdit*>(QStringLiteral("management-search")); }
    AppButton* clear() const { return toolbar->searchField()->clearButton(); }

    QString query;
    bool withCreate = true;
    bool showSearch = true;
    bool enabled = true;
    QStringList searches;
    int creates = 0;
    QPushButton* leadingButton = nullptr;
    // Declared after searches and creates, so it is destroyed before them, and the toolbar it owns
    // goes while the members its callbacks write to still exist.
    QWidget window;
    ManagementToolbar* toolbar = nullptr;
};

TEST_F(ToolbarScreen, OnlyExplicitActionsSearchAndTheTextGoesAsTyped)
{
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("搜索姓名、用户名、手机号、工号"));
    // The expected list has one entry, an empty string: the callback ran once. An empty list would
    // mean it did not run.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(searches, QStringList{QString()}) << "Enter in an empty field searches for everything";

    searches.clear();
    testsupport::typeText(field(), QStringLiteral(" 张三 "));
    EXPECT_TRUE(searches.isEmpty()) << "typing never searches";
    QTest::keyClick(field(), Qt::Key_Return);
    QTest::mouseClick(toolbar->searchField()->searchButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar->searchButton(), Qt::LeftButton);
    EXPECT_EQ(searches, (QStringList{" 张三 ", " 张三 ", " 张三 "})) << "Enter, the icon and the button, spaces kept";
    EXPECT_EQ(toolbar->searchField()->searchButton()->toolTip(), QStringLiteral("搜索"));

    QTest::mouseClick(toolbar->createButton(), Qt::LeftButton);
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(toolbar->createButton()->text(), QStringLiteral("添加"));
}

TEST_F(ToolbarScreen, ClearIsOfferedOnlyWithTextAndSearchesOnce)
{
    EXPECT_FALSE(clear()->isVisible()) << "not offered on an empty field";
    QTest::keyClicks(field(), QStringLiteral("abc"));
    ASSERT_TRUE(clear()->isVisible());
    EXPECT_EQ(clear()->toolTip(), QStringLiteral("清空搜索"));
    QTest::mouseClick(clear(), Qt::LeftButton);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(searches, QStringList{QString()});
    EXPECT_FALSE(clear()->isVisible());

    AppSearchField alone({.onSubmitted = [this](const QString& t) { searches << t; }, .placeholder = QStringLiteral("用户"),
                          .fieldKey = QStringLiteral("plimo-user-search"), .enabled = true, .maxLength = std::nullopt,
                          .showClear = false, .compact = true, .style = {}, .decoration = std::nullopt,
                          .iconColor = std::nullopt, .searchTooltip = QStringLiteral("搜索")});
    // Without show() the clear button would be invisible anyway and the check below would prove
    // nothing.
    alone.show();
    QTest::keyClicks(alone.findChild<QLineEdit*>(QStringLiteral("plimo-user-search")), QStringLiteral("x"));
    EXPECT_FALSE(alone.clearButton()->isVisible()) << "showClear off";
}

TEST_F(ToolbarScreen, DisabledToolbarLeavesTheLeadingControlsAlone)
{
    enabled = false;
    resync();
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_FALSE(toolbar->searchField()->searchButton()->isEnabled());
    EXPECT_FALSE(toolbar->searchButton()->isEnabled());
    EXPECT_FALSE(toolbar->createButton()->isEnabled());
    // Qt disables the children of a disabled widget. The button is a child of the toolbar and
    // stays enabled, so the toolbar must switch off its own parts one by one rather than itself.
    EXPECT_TRUE(leadingButton->isEnabled());
    EXPECT_EQ(leadingButton->parentWidget(), toolbar);

    field()->setText(QStringLiteral("x"));  // as if set by the screen
    toolbar->searchField()->setText(QStringLiteral("x"));
    EXPECT_FALSE(clear()->isEnabled());
}

TEST_F(ToolbarScreen, AChangedQueryReplacesTheTextAndAnUnchangedOneKeepsIt)
{
    QTest::keyClicks(field(), QStringLiteral("typed"));
    // query is still empty, as it was at construction, so the typed text stays. Next it goes from
    // empty to "applied" and then back to empty, and both changes overwrite the field.
    resync();
    EXPECT_EQ(field()->text(), QStringLiteral("typed")) << "unchanged query";
    query = QStringLiteral("applied");
    resync();
    EXPECT_EQ(field()->text(), QStringLiteral("applied"));
    query.clear();
    resync();
    EXPECT_TRUE(field()->text().isEmpty()) << "a screen that resets its search empties the field";
}

TEST_F(ToolbarScreen, OptionalPartsCanBeLeftOut)
{
    withCreate = false;
    showSearch = false;
    resync();
    // The accessors still return widgets for parts that are left out; those widgets are hidden,
    // not missing.
    EXPECT_FALSE(toolbar->createButton()->isVisible());
    EXPECT_FALSE(toolbar->searchField()->isVisible());
    EXPECT_FALSE(toolbar->searchButton()->isVisible());
    EXPECT_TRUE(leadingButton->isVisible());
}

} // namespace
