#include "foundation/ui/layout/work_panel.h"

#include "foundation/ui/table/management_toolbar.h"
#include "support/shown_part.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

using testsupport::shownPart;

namespace {

QWidget* fixedBox(int width, int height = 40)
{
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

// A page frame with a 200 px title and a toolbar of two 180 px filters, a
// 280 px search field and two 96 px buttons (about 880 px on one line), as the
// staff-account screen has.
class PanelActions : public ::testing::TestWithParam<int> {};

TEST_P(PanelActions, EveryActionStaysWholeAndInsideThePanel)
{
    const int width = GetParam();
    QWidget window;
    auto* title = fixedBox(200, 32);
    ManagementToolbarParams params;
    params.leading = {fixedBox(180), fixedBox(180)};
    params.showSearchButton = true;
    params.createLabel = QStringLiteral("添加");
    params.onCreate = [] {};
    auto* toolbar = new ManagementToolbar(params);
    auto* extra = new QPushButton(QStringLiteral("重试"));
    auto* content = new QLabel(QStringLiteral("内容"));
    auto* panel = new WorkPanel(content, title, {toolbar, extra});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    window.resize(width, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QList<QWidget*> actions = toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    actions.append(extra);
    int shownActions = 0;
    int lowest = 0;
    for (QWidget* action : std::as_const(actions)) {
        if (action->isHidden()) {
            continue;
        }
        ++shownActions;
        const QRect whole(action->mapTo(&window, QPoint(0, 0)), action->size());
        EXPECT_EQ(shownPart(action, &window), whole) << "action " << shownActions << " at width " << width;
        EXPECT_FALSE(whole.intersects(QRect(title->mapTo(&window, QPoint(0, 0)), title->size())));
        lowest = std::max(lowest, whole.bottom());
    }
    EXPECT_EQ(shownActions, 6);
    // The content starts below the wrapped actions, 20 px apart.
    EXPECT_EQ(content->mapTo(&window, QPoint(0, 0)).y(), lowest + 1 + 20);
}

// 1600: everything on one line; 1000: the actions wrap below the title; 500:
// the toolbar itself wraps onto further lines.
INSTANTIATE_TEST_SUITE_P(Widths, PanelActions, ::testing::Values(1600, 1000, 500));

TEST(WorkPanelHeader, ActionsBesideTheTitleEndAtTheRightEdge)
{
    QWidget window;
    auto* title = fixedBox(200, 32);
    auto* action = fixedBox(96);
    auto* panel = new WorkPanel(new QLabel, title, {action}, QMargins(12, 12, 12, 6));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    window.resize(800, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(title->mapTo(panel, QPoint(0, 0)).x(), 12);
    EXPECT_EQ(action->mapTo(panel, QPoint(0, 0)).x() + action->width(), 800 - 12);
}

} // namespace
