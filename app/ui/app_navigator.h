#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>

class QStackedLayout;

namespace app {

// The application's route stack: the first route (the sign-in view or the
// workspace) and the full pages pushed over it. Dialogs are layers of the
// window's overlay stack and count as routes above the pages.
class AppNavigator : public QWidget {
    Q_OBJECT
public:
    explicit AppNavigator(QWidget* parent = nullptr);
    ~AppNavigator() override;

    // Replaces the first route; the old one is deleted. Pushed pages stay.
    void setHome(QWidget* home);
    QWidget* home() const { return home_; }

    struct PageOptions {
        // Esc closes the page (when no dialog is open over it).
        bool dismissibleByEscape = false;
    };
    // Pushes a full page over the stack; the navigator owns it from now on.
    // Completes when the page has been popped.
    QCoro::Task<void> push(QWidget* page, PageOptions options);
    // The pushed pages, bottom first.
    QList<QWidget*> pages() const;
    // The topmost pushed page, or null when the first route is on top.
    QWidget* topPage() const;

    // Whether a dialog (an overlay layer) lies over the routes.
    bool hasOpenDialog() const;
    // Pops the topmost pushed page unless it refuses to be left. Answers
    // whether a page was popped.
    bool maybePop();
    // Closes every dialog and every pushed page, so the first route is on top.
    void popUntilFirst();

    // A route that refuses to be left (unsaved input): back does nothing.
    static void setBlocksLeaving(QWidget* route, bool blocks);
    static bool blocksLeaving(const QWidget* route);

    // The navigator that holds `context`, or null.
    static AppNavigator* of(const QWidget* context);

signals:
    void topChanged();

private:
    struct Route;
    void pop(Route* route);

    QStackedLayout* stack_;
    QPointer<QWidget> home_;
    std::vector<std::unique_ptr<Route>> routes_;
};

} // namespace app
