#pragma once

// Widgets shown as windows of their own by accident. A widget shown before it
// has a parent becomes a top-level window: offscreen nothing is seen, but on
// Windows it is a native window of its own on the desktop (under wine a black
// box over the client while a page builds).

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace sweep {

class StrayWindows final : public QObject {
public:
    StrayWindows() { qApp->installEventFilter(this); }
    ~StrayWindows() override { qApp->removeEventFilter(this); }
    StrayWindows(const StrayWindows&) = delete;
    StrayWindows& operator=(const StrayWindows&) = delete;

    // One line per kind of widget, in the order they were first seen.
    const QStringList& found() const { return found_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        // Main windows, dialogs, popups, tooltips and tool windows are windows
        // by intent; a plain widget without a parent is not.
        if (!widget->isWindow() || widget->windowType() != Qt::Window || widget->parentWidget() != nullptr ||
            qobject_cast<QMainWindow*>(widget) != nullptr || qobject_cast<QDialog*>(widget) != nullptr) {
            return false;
        }
        const QString kind = QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), widget->objectName());
        if (!seen_.contains(kind)) {
            seen_.insert(kind);
            found_.append(QStringLiteral("%1, %2 x %3").arg(kind).arg(widget->width()).arg(widget->height()));
        }
        return false;
    }

private:
    QSet<QString> seen_;
    QStringList found_;
};

} // namespace sweep
