/*
 * Drives the source picker over a small widget tree with mouse events and checks what it copies,
 * highlights and reports. The picker gets recordedPosition as its lookup, and a coroutine that
 * appends to a list stands in for the clipboard, so a test can read the outcome. Copying is
 * awaited, so tests wait for the status or highlight to change before they compare it. While the
 * picker is on, clicks on the page are held back except on the pass-through button.
 */
#include "foundation/ui/developer/source_element_picker.h"
#include "foundation/ui/developer/widget_source.h"

#include "support/event_loop.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::waitUntil;

namespace {

// Gives "file:line" for a recorded widget and nullopt for any other. The nullopt is what sends the
// picker on to the parent widget.
std::optional<QString> recordedPosition(const QWidget* widget)
{
    const auto location = widgetSource(widget);
    if (!location) {
        return std::nullopt;
    }
    return location->file + u':' + QString::number(location->line);
}

// A workspace with a toolkit control nested inside a recorded panel, a
// pass-through button and an unrecorded area.
struct Workspace {
    QWidget* root = new QWidget;
    QWidget* panel = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* aiButton = nullptr;
    QPushButton* plainButton = nullptr;
    QString panelPosition;
    int plainClicks = 0;
    int aiClicks = 0;

    Workspace()
    {
        auto* layout = new QVBoxLayout(root);
        aiButton = new QPushButton(QStringLiteral("AI"), root);
        layout->addWidget(aiButton);
        panel = recordSource(new QWidget(root));
        // Has to follow recordSource(), since the optional is dereferenced unchecked. The recorded
        // file is this one, which a test below relies on.
        panelPosition = *recordedPosition(panel);
        auto* inner = new QHBoxLayout(panel);
        auto* wrapper = new QWidget(panel);  // not recorded: the lookup goes further up
        auto* wrapperLayout = new QVBoxLayout(wrapper);
        field = new QLineEdit(wrapper);
        wrapperLayout->addWidget(field);
        inner->addWidget(wrapper);
        layout->addWidget(panel);
        plainButton = new QPushButton(QStringLiteral("plain"), root);
        layout->addWidget(plainButton);
        // Both click handlers capture this, so a Workspace must stay where it was constructed; a
        // copy would leave them counting in the old object.
        QObject::connect(plainButton, &QPushButton::clicked, [this] { ++plainClicks; });
        QObject::connect(aiButton, &QPushButton::clicked, [this] { ++aiClicks; });
    }
};

class PickerTest : public ::testing::Test {
protected:
    Workspace ws;
    // Built from ws.root, so ws must stay declared above it.
    SourceElementPicker picker{ws.root, recordedPosition};
    QStringList clipboard;

    void SetUp() override
    {
        picker.setClipboardWriter([this](QString text) -> QCoro::Task<bool> {
            clipboard << text;
            co_return true;
        });
        picker.setPassThrough(ws.aiButton);
        picker.resize(400, 300);
        picker.show();
        // The mouse helpers need a native window handle and laid-out positions, so no test starts
        // before the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }

    QPoint centreOf(QWidget* w) const { return w->mapTo(&picker, w->rect().center()); }
    QWidget* barrier() const { return picker.findChild<QWidget*>(QStringLiteral("source-picker-barrier")); }
    // Sends the event to the window rather than to the control, so that normal hit testing decides
    // who receives it.
    void doubleClickAt(QPoint p) { QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, p); }
};

} // namespace

TEST_F(PickerTest, DoubleClickInsideAToolkitControlCopiesTheNearestOwnSource)
{
    picker.setPickerEnabled(true);
    EXPECT_EQ(picker.statusMessage(), SourceElementPicker::kHint);
    // Neither the field nor its wrapper is recorded, so the lookup climbs to the panel and copies
    // the panel's position.
    doubleClickAt(centreOf(ws.field));
    ASSERT_TRUE(waitUntil([&] { return picker.statusMessage().startsWith(QStringLiteral("已复制 ")); }));
    EXPECT_EQ(picker.statusMessage(), QStringLiteral("已复制 ") + ws.panelPosition);
    EXPECT_EQ(clipboard, QStringList{ws.panelPosition});
    ASSERT_TRUE(picker.highlightRect().has_value());
    // The highlight frames the control that was clicked, not the panel whose source was copied.
    EXPECT_EQ(*picker.highlightRect(), QRect(ws.field->mapTo(&picker, QPoint(0, 0)), ws.field->size()));
    EXPECT_TRUE(ws.panelPosition.contains(QStringLiteral("source_element_picker_test.cpp:")));
}

TEST_F(PickerTest, ControlWithoutOwnSourceIsHighlightedButNotCopied)
{
    picker.setPickerEnabled(true);
    // The button has no recorded source and neither has the root above it, so the climb ends with
    // nothing to copy.
    doubleClickAt(centreOf(ws.plainButton));
    ASSERT_TRUE(waitUntil([&] { return picker.statusMessage() == SourceElementPicker::kNoSource; }));
    EXPECT_TRUE(picker.highlightRect().has_value());
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(PickerTest, WhileOnOnlyThePassThroughControlGetsThePointer)
{
    picker.setPickerEnabled(true);
    QTest::mouseClick(picker.windowHandle(), Qt::LeftButton, {}, centreOf(ws.plainButton));
    QTest::mouseClick(picker.windowHandle(), Qt::LeftButton, {}, centreOf(ws.aiButton));
    testsupport::drainEvents();
    EXPECT_EQ(ws.plainClicks, 0);
    EXPECT_EQ(ws.aiClicks, 1);
    EXPECT_EQ(picker.statusMessage(), SourceElementPicker::kHint);  // no pick started

    // Shows that the plain button does react once the picker is off, so the zero above was the
    // picker's doing.
    picker.setPickerEnabled(false);
    QTest::mouseClick(picker.windowHandle(), Qt::LeftButton, {}, centreOf(ws.plainButton));
    testsupport::drainEvents();
    EXPECT_EQ(ws.plainClicks, 1);
}

TEST_F(PickerTest, OnlyTheLatestPickReportsItsCopy)
{
    int call = 0;
    picker.setClipboardWriter([&](QString text) -> QCoro::Task<bool> {
        // Each copy keeps its own number, because the counter moves on while the first one sleeps.
        // Copy 1 fails after 120 ms and copy 2 succeeds after 10 ms, so the outdated failure comes
        // in last.
        const int mine = ++call;
        co_await QCoro::sleepFor(std::chrono::milliseconds(mine == 1 ? 120 : 10));
        clipboard << text;
        co_return mine != 1;
    });
    picker.setPickerEnabled(true);
    // This pick never reaches the writer, so the counter still stands at 0 when the field is
    // picked.
    doubleClickAt(centreOf(ws.plainButton));  // no source: nothing copied
    doubleClickAt(centreOf(ws.field));
    picker.pick(centreOf(ws.field));
    ASSERT_TRUE(waitUntil([&] { return clipboard.size() == 2; }));
    // The second entry in the list is the slow copy's text, added just before its false result.
    // The extra 30 ms let that result reach the picker, which must not overwrite the newer success
    // message.
    testsupport::drainEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(picker.statusMessage(), QStringLiteral("已复制 ") + ws.panelPosition);
}

TEST_F(PickerTest, TogglingClearsTheHighlightAndRestoresTheHint)
{
    picker.setPickerEnabled(true);
    doubleClickAt(centreOf(ws.field));
    ASSERT_TRUE(waitUntil([&] { return picker.highlightRect().has_value(); }));
    picker.setPickerEnabled(false);
    picker.setPickerEnabled(true);
    EXPECT_FALSE(picker.highlightRect().has_value());
    EXPECT_EQ(picker.statusMessage(), SourceElementPicker::kHint);
}

TEST_F(PickerTest, HighlightFollowsAMovedControlAndVanishesWithIt)
{
    picker.setPickerEnabled(true);
    doubleClickAt(centreOf(ws.field));
    ASSERT_TRUE(waitUntil([&] { return picker.highlightRect().has_value(); }));
    const QRect before = *picker.highlightRect();
    picker.resize(600, 500);  // a new layout moves the control
    // The highlight catches up only after the layout has run, so the test waits for a changed
    // rectangle and checks that there is one before dereferencing it.
    ASSERT_TRUE(waitUntil([&] { return picker.highlightRect() && *picker.highlightRect() != before; }));
    EXPECT_EQ(*picker.highlightRect(), QRect(ws.field->mapTo(&picker, QPoint(0, 0)), ws.field->size()));

    // Deleting a child also takes it out of its parent, so the tree does not delete it again. The
    // pointer in ws dangles from here on.
    delete ws.field;
    ASSERT_TRUE(waitUntil([&] { return !picker.highlightRect().has_value(); }));
    EXPECT_EQ(picker.statusMessage(), SourceElementPicker::kHint);
}
