/*
 * Checks where FlowLayout puts its items, once by calling setGeometry() by hand and once inside a
 * shown window. Both tests build their items with box(), whose fixed size turns the expected
 * coordinates into plain sums of widths and spacings. The first reads positions straight after
 * setGeometry(); the second has to run drainEvents() first, so that pending show and layout events
 * are handled.
 */
#include "foundation/ui/layout/flow_layout.h"

#include "support/event_loop.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using foundation::FlowLayout;

namespace {

QWidget* box(QWidget* parent, int width)
{
    auto* w = new QWidget(parent);
    w->setFixedSize(width, 20);
    return w;
}

TEST(FlowLayout, JustifiedLinesSpreadToBothEndsAndWrap)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 20, 12);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setLineAlignment(Qt::AlignJustify);
    QWidget* title = box(&host, 100);
    QWidget* filters = box(&host, 200);
    layout->addWidget(title);
    layout->addWidget(filters);

    layout->setGeometry(QRect(0, 0, 500, 100));
    EXPECT_EQ(title->geometry(), QRect(0, 0, 100, 20));
    // The spare width goes between the items, so the last one ends at the right edge: 500 - 200 =
    // 300.
    EXPECT_EQ(filters->geometry(), QRect(300, 0, 200, 20));

    // Too narrow for both: the second item wraps and a lone item sits at the start.
    layout->setGeometry(QRect(0, 0, 250, 100));
    EXPECT_EQ(title->geometry(), QRect(0, 0, 100, 20));
    // 100 + 200 already exceeds 250. The second line starts at 20 + 12 = 32 and ends at 32 + 20 =
    // 52, the height expected below.
    EXPECT_EQ(filters->geometry(), QRect(0, 32, 200, 20));
    EXPECT_EQ(layout->heightForWidth(250), 52);
}

// Items replaced while the row is shown, or while it is hidden and shown again,
// are placed without waiting for a resize.
TEST(FlowLayout, ItemsReplacedInAShownRowArePlacedAtOnce)
{
    for (const bool hiddenMeanwhile : {false, true}) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* row = new QWidget;
        auto* layout = new FlowLayout(row, 8, 8);
        column->addWidget(row);
        layout->addWidget(box(row, 24));
        window.resize(300, 100);
        window.show();
        testsupport::drainEvents();

        if (hiddenMeanwhile) {
            row->hide();
        }
        // takeAt() hands the item over, so the widget and then its item are deleted here; the loop
        // ends on null.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QList<QWidget*> added;
        for (int i = 0; i < 4; ++i) {
            // Made without a parent, so the box shows up in the row only once the layout has
            // adopted it.
            added << box(nullptr, 24);
            layout->addWidget(added.back());
        }
        row->show();
        testsupport::drainEvents();
        for (int i = 0; i < added.size(); ++i) {
            EXPECT_TRUE(added[i]->isVisible()) << hiddenMeanwhile << " " << i;
            // Width 24 plus spacing 8 gives steps of 32: x is 0, 32, 64 and 96.
            EXPECT_EQ(added[i]->x(), i * 32) << hiddenMeanwhile << " " << i;
        }
    }
}

} // namespace
