/*
 * Tests the pager through a fixture that plays the screen around it. The fixture holds page, page
 * size, total and busy flag and passes them to the pager along with two callbacks; a callback logs
 * the call, updates the fields and pushes them back, so one click makes the full round trip. Tests
 * change the fields, call resync() and then read the pager's widgets and the log. The page count
 * arithmetic is checked without a window.
 */
#include "foundation/ui/table/table_pagination.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/menu/page_size_menu.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// A screen's paged list as the pager sees it: it takes the pager's calls,
// "reloads" and re-syncs the pager, as a paged view model's screen does.
class PagerScreen : public ::testing::Test {
public:
    PagerScreen()
    {
        // Without the animation the menu is open at once after the click. The setting applies to
        // the whole application, not just to this window.
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        window.resize(900, 300);
        pager = new TablePagination(params(), &window);
        pager->setGeometry(0, 0, 900, 120);
        window.show();
    }

    // Builds the full set afresh from the current fields, so a field must be changed before
    // resync() for the pager to see it.
    TablePaginationParams params()
    {
        return {.page = page, .pageSize = pageSize, .total = total, .busy = busy,
                .onPageChanged = [this](int p) {
                    calls << QStringLiteral("page %1").arg(p);
                    page = p;
                    resync();
                },
                .onPageSizeChanged = [this](int size) {
                    calls << QStringLiteral("size %1").arg(size);
                    pageSize = size;
                    page = 1;  // a new page size starts again on the first page
                    resync();
                }};
    }
    void resync() { pager->setParams(params()); }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        // Gives null when no descendant has both this name and this type, and callers dereference
        // the result directly, so the names must match those the pager sets.
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* input() const { return pager->pageInput()->lineEdit(); }
    QString pagesText() const { return find<QLabel>("table-total-pages")->text(); }

    void submit(const QString& typed)
    {
        input()->setFocus();
        // Selecting the old number makes the typed text replace it instead of being added to it.
        input()->selectAll();
        QTest::keyClicks(input(), typed);
        QTest::keyClick(input(), Qt::Key_Return);
    }

    int page = 1;
    int pageSize = 20;
    int total = 101;
    bool busy = false;
    QStringList calls;
    // Declared after the fields that the callbacks use, so the window and the pager inside it are
    // destroyed before them.
    QWidget window;
    TablePagination* pager = nullptr;
};

TEST(TablePaginationPages, PageCountIsAtLeastOne)
{
    // The count rounds up and never drops below one: 101 entries at 20 make five full pages and a
    // sixth for the last entry, while an empty list still has one page.
    EXPECT_EQ(TablePagination::pageCount(0, 20), 1);
    EXPECT_EQ(TablePagination::pageCount(20, 20), 1);
    EXPECT_EQ(TablePagination::pageCount(21, 20), 2);
    EXPECT_EQ(TablePagination::pageCount(101, 20), 6);
    EXPECT_EQ(TablePagination::pageCount(1, 100), 1);
}

TEST_F(PagerScreen, ChevronsStepAndStopAtTheEnds)
{
    EXPECT_EQ(find<QLabel>("table-total")->text(), QStringLiteral("共 101 条"));
    EXPECT_EQ(pagesText(), QStringLiteral("6"));
    EXPECT_EQ(find<QLabel>("table-total-pages")->toolTip(), QStringLiteral("共 6 页"));
    EXPECT_FALSE(find("table-previous-page")->isEnabled());
    QTest::mouseClick(find("table-next-page"), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{"page 2"});
    EXPECT_EQ(input()->text(), QStringLiteral("2"));
    EXPECT_TRUE(find("table-previous-page")->isEnabled());

    page = 6;
    resync();
    EXPECT_FALSE(find("table-next-page")->isEnabled()) << "the last page";
    QTest::mouseClick(find("table-previous-page"), Qt::LeftButton);
    EXPECT_EQ(calls.last(), QStringLiteral("page 5"));
}

TEST_F(PagerScreen, SubmittingThePageInputGoesToTheClampedPage)
{
    page = 2;
    resync();
    struct Case {
        const char* typed;
        const char* shown;
        std::optional<const char*> call;
    };
    // The cases run in order on one pager, each starting from the page the one before left: 2,
    // then 1, 6 and 3. That is why "3" directly after " 3 " calls nothing. The twenty-digit number
    // is too large for a 64-bit integer, yet it must clamp to the last page and not be treated
    // like "abc".
    const std::vector<Case> cases{
        {"abc", "2", std::nullopt},      // not a number: the current page again
        {"0", "1", "page 1"},            // clamped to the first page
        {"99", "6", "page 6"},           // clamped to the last page
        {" 3 ", "3", "page 3"},          // spaces around it
        {"3", "3", std::nullopt},        // the current page calls nothing
        {"-4", "1", "page 1"},
        {"99999999999999999999", "6", "page 6"},
    };
    for (const Case& c : cases) {
        calls.clear();
        submit(QString::fromLatin1(c.typed));
        EXPECT_EQ(input()->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(calls, c.call ? QStringList{QString::fromLatin1(*c.call)} : QStringList{}) << c.typed;
        EXPECT_FALSE(input()->hasFocus()) << "the input gives up the focus: " << c.typed;
    }
}

TEST_F(PagerScreen, AChangedPageReplacesAnUnsubmittedNumber)
{
    input()->setFocus();
    // Nothing is selected here, so the 5 lands behind the 1 already shown and gives 15.
    QTest::keyClicks(input(), QStringLiteral("5"));
    resync();  // the same page: typed text stays
    EXPECT_EQ(input()->text(), QStringLiteral("15"));
    // The page is still 1, but the new total gives 300 / 20 = 15 pages, and that change discards
    // the typed text. The 15 expected as page count is unrelated to the 15 typed before.
    total = 300;
    resync();
    EXPECT_EQ(input()->text(), QStringLiteral("1"));
    EXPECT_EQ(pagesText(), QStringLiteral("15"));
}

TEST_F(PagerScreen, PageSizeChangeReturnsToTheFirstPage)
{
    page = 4;
    resync();
    QTest::mouseClick(find("table-page-size"), Qt::LeftButton);
    ASSERT_TRUE(pager->pageSizeMenu()->isOpen());
    AppButton* fifty = nullptr;
    // find() looks only inside the fixture's window, so the menu option is searched for in every
    // top-level widget.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* item = top->findChild<AppButton*>(QStringLiteral("table-page-size-option-50"))) {
            fifty = item;
        }
    }
    ASSERT_NE(fifty, nullptr);
    QTest::mouseClick(fifty, Qt::LeftButton);
    // The return to page 1 comes with the size change and is not reported as a page call of its
    // own. The 101 entries now fill three pages.
    EXPECT_EQ(calls, QStringList{"size 50"});
    EXPECT_EQ(find<AppButton>("table-page-size")->text(), QStringLiteral("50 条/页"));
    EXPECT_EQ(input()->text(), QStringLiteral("1"));
    EXPECT_EQ(pagesText(), QStringLiteral("3"));
    EXPECT_FALSE(find("table-previous-page")->isEnabled());
}

TEST_F(PagerScreen, EmptyListAndBusyDisableTheControls)
{
    total = 0;
    resync();
    EXPECT_EQ(find<QLabel>("table-total")->text(), QStringLiteral("共 0 条"));
    EXPECT_EQ(pagesText(), QStringLiteral("1"));
    EXPECT_FALSE(find("table-previous-page")->isEnabled());
    EXPECT_FALSE(find("table-next-page")->isEnabled());
    EXPECT_FALSE(input()->isEnabled());

    total = 101;
    // Page 3 of 6 has neighbours on both sides, so only the busy flag can be what disables the
    // buttons.
    page = 3;
    busy = true;
    resync();
    EXPECT_FALSE(find("table-previous-page")->isEnabled());
    EXPECT_FALSE(find("table-next-page")->isEnabled());
    EXPECT_FALSE(input()->isEnabled());
    EXPECT_FALSE(find("table-page-size")->isEnabled());
    input()->setText(QStringLiteral("5"));
    // Calling jump() directly gets past the disabled input, so jump() has to check the busy state
    // itself. It reports nothing and leaves the typed number in place.
    pager->jump();  // a submit that still arrives
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(input()->text(), QStringLiteral("5"));
}

} // namespace
