#pragma once

#include "foundation/core/async_latch.h"

#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace foundation {

class OverlayLayer;

// How a layer looks and where its content goes.
struct OverlayOptions {
    // None: the toolkit's usual dimming barrier.
    std::optional<QColor> barrierColor;
    // A barrier click closes the layer, unless its form holds changes the user made.
    bool barrierDismissible = true;
    // The content paints its own surface: no dialog card behind it.
    bool bareCard = false;
    // The content's box within `area` (the whole window); none centres it
    // 24 px clear of the edges.
    std::function<QRect(const QRect& area, QWidget* card)> place;
    // False: Esc leaves the layer open (it closes only from its own
    // controls); a layer opened over it still closes on Esc.
    bool escapeCloses = true;
    // None: the window's stack. A widget: a stack of that widget's own,
    // covering only it and hidden with it (a page's dialog stays behind a
    // page pushed over that page, and the rest of the window stays usable).
    QWidget* within = nullptr;
};

// The one overlay stack of a window: dialogs, drawers and pop-up
// confirmations are layers over the page. Each layer has a barrier that
// takes the pointer, traps the keyboard focus, and closes on Esc when it is
// the top layer. Nothing here runs a nested event loop.
class AppOverlayHost : public QWidget {
    Q_OBJECT
public:
    ~AppOverlayHost() override;
    // The host of `context`'s window, made on first use.
    static AppOverlayHost* of(QWidget* context);
    // The stack of `scope` itself (see OverlayOptions::within), made on first use.
    static AppOverlayHost* within(QWidget* scope);

    OverlayLayer* push(QWidget* content, OverlayOptions options);
    OverlayLayer* top() const;
    const QList<QPointer<OverlayLayer>>& layers() const noexcept { return layers_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppOverlayHost(QWidget* window);
    friend class OverlayLayer;
    void removeLayer(OverlayLayer* layer);
    void keepFocusInside(QWidget* now);

    QList<QPointer<OverlayLayer>> layers_;
};

// What a layer was closed with; none for a barrier click, Esc or the window going away.
using OverlayOutcome = AsyncLatch<std::any>;

class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    OverlayLayer(AppOverlayHost* host, QWidget* content, OverlayOptions options);
    ~OverlayLayer() override;

    QWidget* content() const noexcept { return content_; }
    QWidget* card() const noexcept { return card_; }
    bool isTop() const;
    void close(std::any result);
    const OverlayOutcome& outcome() const noexcept { return outcome_; }

    // The layer that holds `context`, if any.
    static OverlayLayer* containing(const QWidget* context);

    // Resumes from the event loop, never from inside a close or a destructor.
    OverlayOutcome finished() const { return outcome_; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class AppOverlayHost;
    void placeCard();
    void settle(std::any result);

    AppOverlayHost* host_;
    QWidget* card_;
    QPointer<QWidget> content_;
    QColor barrier_;
    bool dismissible_;
    bool escapeCloses_;
    std::function<QRect(const QRect&, QWidget*)> place_;
    // Dialogs that ask for it move to a new place gradually (see placeCard).
    bool placed_ = false;
    bool awaitingFocus_ = false;  // opened with nothing to focus; the first control to come gets it
    QPropertyAnimation* insetAnimation_ = nullptr;
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> homeBefore_;  // where the focus goes back when that control is gone
    QString openerName_;
    OverlayOutcome outcome_{QCoreApplication::instance()};
};

// Escape closes the innermost layer only: while a pop-up is open or the focus
// is in an overlay layer, no shortcut sees the key. Installed once for the
// application by the overlay and toast hosts; calling it again does nothing.
void routeEscapeToPopups();

// A dialog's content may set, as dynamic properties: "appDialogOwnSurface"
// (true: it paints its own surface and shadow, the card paints none),
// "appDialogInset" (its distance from the window's edges, 24 unless set),
// "appDialogInsets" (a QMargins: one distance per edge, before the former) and
// "appDialogFill" (true: it takes all the room within that distance).
using AppDialogBuilder = std::function<QWidget*()>;

// Opens a modal dialog built by `builder` as the top layer of the window of
// `context` and answers what closeAppDialog passed, or none. There is one
// stack per window, so `useRootNavigator` changes nothing here.
QCoro::Task<std::any> showAppOverlayAny(QWidget* context, AppDialogBuilder builder, OverlayOptions options);

QCoro::Task<std::any> showAppDialogAny(QWidget* context, AppDialogBuilder builder,
                                       std::optional<QColor> barrierColor = std::nullopt,
                                       bool barrierDismissible = true, bool useRootNavigator = true);

template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, AppDialogBuilder builder,
                                            std::optional<QColor> barrierColor = std::nullopt,
                                            bool barrierDismissible = true, bool useRootNavigator = true)
{
    const std::any result =
        co_await showAppDialogAny(context, std::move(builder), barrierColor, barrierDismissible, useRootNavigator);
    if (!result.has_value()) {
        co_return std::nullopt;
    }
    if (const T* value = std::any_cast<T>(&result)) {
        co_return *value;
    }
    throw std::logic_error("the dialog was closed with a result of another type");
}

// Closes the dialog that holds `context` with `result`, only when that dialog
// is the top layer: a stray close from a page, or from a dialog under a
// pop-up, closes nothing.
void closeAppDialog(QWidget* context, std::any result = {});

// "确认操作" with `message`; true only when the user confirmed.
QCoro::Task<bool> confirmAction(QWidget* context, QString message, QString type = QStringLiteral("danger"));

} // namespace foundation
