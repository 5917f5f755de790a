#pragma once

// Choosing in the kit's menu selectors as a user does: open the menu, click
// the entry.

#include "support/event_loop.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The labels of a selector's items, in order.
template <class Selector>
QStringList menuLabels(const Selector* selector)
{
    QStringList out;
    for (const auto& item : selector->params().items) {
        out.append(item.label);
    }
    return out;
}

// Opens `selector` and clicks its first item that `matches`; with `menuName`,
// the open menu must carry that name.
template <class Selector, class Matches>
void chooseFrom(Selector* selector, Matches matches, const QString& menuName = {})
{
    ASSERT_NE(selector, nullptr);
    int index = -1;
    for (int i = 0; i < selector->params().items.size() && index < 0; ++i) {
        if (matches(selector->params().items[i])) {
            index = i;
        }
    }
    ASSERT_GE(index, 0) << menuLabels(selector).join(u',').toStdString();
    QTest::mouseClick(selector->trigger(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return selector->isMenuOpen(); }));
    if (!menuName.isEmpty()) {
        ASSERT_EQ(selector->menuContent()->objectName(), menuName);
    }
    QWidget* entry =
        selector->menuContent()->template findChild<QWidget*>(QStringLiteral("menu-selector-item-%1").arg(index));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
}

} // namespace testsupport
