#pragma once

// Walking the signed-in workspace page by page: for the end-to-end checks that
// concern every screen, and for the screenshot sweep.

#include "app/workspace/ui/workspace_page.h"

#include "foundation/core/module_catalogue.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>

namespace testsupport {

struct WorkspacePageEntry {
    QString code;
    QString label;  // the page's menu path, "系统管理/员工账号"
};

inline void collectWorkspacePages(const QList<foundation::WorkspaceMenu>& menus, QList<WorkspacePageEntry>& out)
{
    for (const foundation::WorkspaceMenu& menu : menus) {
        if (menu.children.isEmpty()) {
            out.append({menu.code, menu.path.isEmpty() ? menu.label : menu.path.join(QLatin1Char('/'))});
        } else {
            collectWorkspacePages(menu.children, out);
        }
    }
}

// Every page the sidebar reaches, group by group.
inline QList<WorkspacePageEntry> workspacePages(const app::WorkspacePage& workspace)
{
    QList<WorkspacePageEntry> pages;
    collectWorkspacePages(workspace.state().menus(), pages);
    return pages;
}

// Waits until no loading spinner turns in `scope` (at most a few seconds: a
// spinner standing still after a failure stays), then lets the frame settle.
inline void settle(const QWidget* scope)
{
    waitUntil(
        [scope] {
            const auto spinners = scope->findChildren<QWidget*>(QStringLiteral("resource-spinner"));
            for (const QWidget* spinner : spinners) {
                if (spinner->isVisible()) {
                    return false;
                }
            }
            return true;
        },
        std::chrono::seconds(4));
    drainEvents(std::chrono::milliseconds(150));
}

// Shows page `code` as a click in the sidebar does and waits until it is up.
// Answers whether the page showed.
inline bool openWorkspacePage(app::WorkspacePage& workspace, const QString& code)
{
    workspace.visitSidebar(code);
    const bool shown = waitUntil(
        [&workspace, &code] {
            const QWidget* content = workspace.currentContent();
            return workspace.state().currentPage() == code && content != nullptr && content->isVisible();
        },
        std::chrono::seconds(10));
    settle(&workspace);
    return shown;
}

// The shown widget named `name`, if any.
inline QWidget* shownNamed(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace testsupport
