#pragma once

// A walk over a widget tree that restyles, re-polishes or re-syncs the widgets
// it visits can change the tree under it: a palette change makes a kit widget
// rebuild its children, a style sheet re-polishes a subtree. The list of
// children is taken up front and guarded, so a child deleted by an earlier
// visit is skipped instead of read after it is freed.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

namespace foundation {

template <typename T, typename Visit>
void forEachLiveChild(const QObject* root, Visit&& visit, const QString& name = QString(),
                      Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    const QList<T*> found = root->findChildren<T*>(name, options);
    QList<QPointer<T>> guarded;
    guarded.reserve(found.size());
    for (T* child : found) {
        guarded.append(child);
    }
    for (const QPointer<T>& child : std::as_const(guarded)) {
        if (child) {
            visit(child.data());
        }
    }
}

} // namespace foundation
