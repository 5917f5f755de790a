// The whole client against the development backend at the window's default
// size: on every page the demo account reaches, every toolbar action is
// shown whole inside the window.

#include "dev_backend_app.h"
#include "page_walk.h"

#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/table/management_toolbar.h"
#include "support/shown_part.h"

using testsupport::shownPart;
using testsupport::waitUntil;

namespace {

// The actions of a page: what its frame's action groups and toolbars hold.
QList<QWidget*> toolbarActions(const QWidget* page)
{
    QList<QWidget*> actions;
    // Takes direct children only, so the inner parts of a button are not counted as actions. A
    // toolbar inside an action group is passed over here because the second loop gathers its
    // children; otherwise it would count as an action itself.
    auto addChildren = [&actions](const QWidget* holder) {
        for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isHidden() && qobject_cast<foundation::ManagementToolbar*>(child) == nullptr) {
                actions.append(child);
            }
        }
    };
    for (const QWidget* group : page->findChildren<QWidget*>(QStringLiteral("work-panel-actions"))) {
        // isVisible also needs every ancestor to be shown, which leaves out groups on tabs that
        // are not open.
        if (group->isVisible()) {
            addChildren(group);
        }
    }
    for (const auto* toolbar : page->findChildren<foundation::ManagementToolbar*>()) {
        if (toolbar->isVisible()) {
            addChildren(toolbar);
        }
    }
    return actions;
}

class ToolbarsEndToEnd : public testsupport::DevBackendApp {};

TEST_F(ToolbarsEndToEnd, EveryToolbarActionOfEveryPageIsInsideTheDefaultWindow)
{
    start();
    window->resize(1280, 720);
    signIn(testsupport::DevBackend::kDemoAccount);
    const auto pages = testsupport::workspacePages(*workspace());
    ASSERT_GE(pages.size(), 10) << "the demo account reaches the modules of every group";

    int checked = 0;
    auto check = [&](const std::string& where) {
        // A page that needs more room could push the window wider and so hide a cut-off action;
        // the size is therefore checked each time.
        ASSERT_EQ(window->size(), QSize(1280, 720));
        for (const QWidget* action : toolbarActions(workspace()->currentContent())) {
            // The action's full rectangle in window coordinates. shownPart must equal it, so an
            // action that is cut at one edge fails as well as one that is wholly out of sight.
            const QRect whole(action->mapTo(window.get(), QPoint(0, 0)), action->size());
            EXPECT_EQ(shownPart(action, window.get()), whole)
                << where << ": " << action->metaObject()->className() << " " << action->objectName().toStdString()
                << " at " << whole.x() << "," << whole.y() << " " << whole.width() << "x" << whole.height();
            ++checked;
        }
    };
    for (const auto& page : pages) {
        ASSERT_TRUE(testsupport::openWorkspacePage(*workspace(), page.code)) << page.label.toStdString();
        check(page.label.toStdString());
        // The tabs of a page's title row (部门职位: departments and positions) bring other toolbars.
        for (auto* tabs : workspace()->currentContent()->findChildren<foundation::SegmentedTabs*>()) {
            // Climbs from the tabs to the title row; tabs that sit elsewhere in the page end at
            // null and are skipped.
            const QWidget* header = tabs->parentWidget();
            while (header != nullptr && header->objectName() != QStringLiteral("work-panel-header")) {
                header = header->parentWidget();
            }
            if (header == nullptr || !tabs->isVisible()) {
                continue;
            }
            // Starts at 1, since the check above has covered the page as it opened.
            for (int i = 1; i < tabs->count(); ++i) {
                QTest::mouseClick(tabs->segment(i), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return tabs->selectedIndex() == i; })) << page.label.toStdString();
                // Geometry is measured only after the newly opened tab has settled.
                testsupport::settle(window.get());
                check(page.label.toStdString() + " / " + tabs->segment(i)->text().toStdString());
            }
        }
    }
    // Without a lower bound the test would pass if toolbarActions found nothing at all.
    EXPECT_GE(checked, 15);
}

} // namespace
