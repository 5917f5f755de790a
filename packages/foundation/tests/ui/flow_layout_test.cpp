#include "foundation/ui/layout/flow_layout.h"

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
    EXPECT_EQ(filters->geometry(), QRect(300, 0, 200, 20));

    // Too narrow for both: the second item wraps and a lone item sits at the start.
    layout->setGeometry(QRect(0, 0, 250, 100));
    EXPECT_EQ(title->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(filters->geometry(), QRect(0, 32, 200, 20));
    EXPECT_EQ(layout->heightForWidth(250), 52);
}

} // namespace
