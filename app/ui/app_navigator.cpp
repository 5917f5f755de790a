/*
 * Keeps a stack of pages over one home widget and shows only the top one. push() adds a route and
 * suspends its caller on that route's latch; pop(), reached by Esc, maybePop() or popUntilFirst(),
 * takes the route out, brings up the widget below and opens the latch. The last entry of routes_
 * is the top page. Dialogs are not in routes_ but are looked up in the overlay host.
 */
#include "app/ui/app_navigator.h"

#include "foundation/core/async_latch.h"
#include "foundation/ui/dialog/app_dialog.h"

#include <QShortcut>
#include <QStackedLayout>

namespace app {

namespace {

const char* const kBlocksLeaving = "corvaneBlocksLeaving";

foundation::AppOverlayHost* overlayHostOf(const AppNavigator* navigator)
{
    // Direct children only, so a host nested deeper inside a page is not taken for this
    // navigator's own.
    return navigator->findChild<foundation::AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

struct AppNavigator::Route {
    // Resumes on the navigator: once it is gone, a route's pusher stays suspended.
    explicit Route(QObject* navigator) : popped(navigator) {}
    // Guarded, because a page can be destroyed by other code while its route is still listed.
    QPointer<QWidget> page;
    foundation::AsyncLatch<> popped;
};

AppNavigator::AppNavigator(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("app-navigator"));
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setStackingMode(QStackedLayout::StackOne);
}

AppNavigator::~AppNavigator() = default;

void AppNavigator::setHome(QWidget* home)
{
    // Without this check, setting the same widget again would delete it as the old home.
    if (home_ == home) {
        return;
    }
    QWidget* old = home_;
    home_ = home;
    if (home != nullptr) {
        stack_->insertWidget(0, home);
    }
    if (old != nullptr) {
        stack_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // With pages open the new home only takes its place at the bottom; it shows once they are
    // popped.
    if (routes_.empty() && home != nullptr) {
        stack_->setCurrentWidget(home);
    }
    emit topChanged();
}

QCoro::Task<void> AppNavigator::push(QWidget* page, PageOptions options)
{
    auto route = std::make_unique<Route>(this);
    Route* raw = route.get();
    route->page = page;
    routes_.push_back(std::move(route));
    page->setParent(this);
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    page->setFocusPolicy(Qt::StrongFocus);
    page->setFocus();
    if (options.dismissibleByEscape) {
        // The shortcut is a child of the page and goes with it; its context limits Esc to focus
        // within the page.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page, nullptr, nullptr,
                                     Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this, raw] {
            if (!hasOpenDialog() && topPage() == raw->page) {
                pop(raw);
            }
        });
    }
    emit topChanged();

    // A copy: the route itself goes when it is popped.
    const foundation::AsyncLatch<> popped = raw->popped;
    co_await popped;
}

QList<QWidget*> AppNavigator::pages() const
{
    QList<QWidget*> out;
    for (const auto& route : routes_) {
        if (route->page) {
            out.append(route->page);
        }
    }
    return out;
}

QWidget* AppNavigator::topPage() const
{
    return routes_.empty() ? nullptr : routes_.back()->page.data();
}

bool AppNavigator::hasOpenDialog() const
{
    const auto* host = overlayHostOf(this);
    if (host == nullptr) {
        return false;
    }
    for (const auto& layer : host->layers()) {
        if (layer) {
            return true;
        }
    }
    return false;
}

bool AppNavigator::maybePop()
{
    if (routes_.empty() || blocksLeaving(routes_.back()->page)) {
        return false;
    }
    pop(routes_.back().get());
    return true;
}

void AppNavigator::popUntilFirst()
{
    if (auto* host = overlayHostOf(this)) {
        const auto layers = host->layers();
        // Dialogs close from the topmost down, walking a local list that stays the same while
        // layers close.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            if (*it) {
                (*it)->close({});
            }
        }
    }
    while (!routes_.empty()) {
        // Calls pop() directly, so pages marked with setBlocksLeaving() are closed as well;
        // maybePop() is where that mark is checked.
        pop(routes_.back().get());
    }
}

void AppNavigator::pop(Route* route)
{
    // Searched by address, so a route that has already been popped is ignored.
    auto it = std::find_if(routes_.begin(), routes_.end(), [route](const auto& r) { return r.get() == route; });
    if (it == routes_.end()) {
        return;
    }
    // Moved out before the erase, so the page pointer and the latch stay usable until this
    // function returns.
    std::unique_ptr<Route> owned = std::move(*it);
    routes_.erase(it);
    if (owned->page) {
        stack_->removeWidget(owned->page);
        owned->page->hide();
        owned->page->deleteLater();
    }
    // With home H and pages A and B, popping B shows A, and popping A then shows H.
    QWidget* top = topPage() != nullptr ? topPage() : home_.data();
    if (top != nullptr) {
        stack_->setCurrentWidget(top);
    }
    // Opened only after routes_ and the visible widget are settled, since the resumed pusher may
    // look at the stack or push again.
    owned->popped.open();
    emit topChanged();
}

void AppNavigator::setBlocksLeaving(QWidget* route, bool blocks)
{
    route->setProperty(kBlocksLeaving, blocks);
}

bool AppNavigator::blocksLeaving(const QWidget* route)
{
    // A page never marked has no such property, which reads as false, so pages can be left by
    // default.
    return route != nullptr && route->property(kBlocksLeaving).toBool();
}

AppNavigator* AppNavigator::of(const QWidget* context)
{
    // The walk starts at the context itself, so a navigator passed in is its own answer.
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(const_cast<QWidget*>(w))) {
            return navigator;
        }
    }
    return nullptr;
}

} // namespace app

#include "moc_app_navigator.cpp"
