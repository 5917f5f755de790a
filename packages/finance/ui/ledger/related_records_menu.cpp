/*
 * Offers a flow's related records in a hover popup under a text button. Entering or pressing the
 * button opens the popup; leaving the button or the popup starts a timer that closes it unless the
 * pointer reaches one of the two first. The popup is built on the first opening, then hidden and
 * shown again, with its place and size worked out anew at each opening. Picking an entry closes
 * the popup before the flow's id goes to the callback. The popup is a child of the dialog's panel
 * rather than of the menu, so the menu deletes it itself.
 */
#include "finance/ui/ledger/related_records_menu.h"

#include "finance/ui/ledger/flow_detail_parts.h"

#include "finance/models/finance_category.h"
#include "finance/models/finance_codes.h"
#include "finance/models/finance_time.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_status.h"
#include "finance/ui/ledger/proof_preview_tile.h"
#include "finance/view_models/ledger/finance_detail_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/layout/elided_label.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/line_icons.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/core/api_failure.h"

#include <algorithm>
#include <stdexcept>


namespace finance {


using foundation::AppTheme;
using foundation::withAlpha;
using namespace detail;

// ----- related records -----------------------------------------------------------

namespace {

// One entry: the title on up to two lines over its type, amount and time.
class RelatedEntry : public QWidget {
public:
    RelatedEntry(const FinanceRelatedFlow& flow, std::function<void()> onActivate)
        : onActivate_(std::move(onActivate))
    {
        setObjectName(QStringLiteral("finance-related-record-") + flow.id.value());
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(flow.title);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(2);
        auto* title = new ClampedLabel(flow.title, 2);
        title->setObjectName(QStringLiteral("finance-related-title"));
        // The labels let mouse events through, so the release lands on the entry and its hit test
        // sees the entry's own coordinates.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(title);
        const QString line = (flow.income ? QStringLiteral("收入") : QStringLiteral("支出")) + QStringLiteral(" ¥") +
                             flow.amount.yuan() + QStringLiteral(" · ") + financeWallTime(flow.paidAt).left(19);
        QLabel* small = labelText(line);
        small->setObjectName(QStringLiteral("finance-related-line"));
        small->setTextInteractionFlags(Qt::NoTextInteraction);
        small->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(small);
        // The title is measured unwrapped, so the popup widens to fit it on one line before
        // wrapping sets in. 24 is the side margins of 12 each: a 200 px title over a 180 px line
        // asks for 224.
        preferred_ = std::max(QFontMetrics(title->font()).horizontalAdvance(flow.title),
                              QFontMetrics(small->font()).horizontalAdvance(line)) +
                     24;
    }
    int preferredWidth() const { return preferred_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (underMouse() || hasFocus()) {
            QPainter p(this);
            p.fillRect(rect(), foundation::AppMenuStyle::of(this).hoverBackground());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onActivate_) {
            onActivate_();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
            onActivate_) {
            onActivate_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onActivate_;
    int preferred_ = 0;
};

} // namespace

// The floating list itself. As a friend it reads the owner's children and anchor through a bare
// pointer, which stays valid because the owner's destructor deletes the popup.
class RelatedRecordsPopup : public QWidget {
public:
    RelatedRecordsPopup(RelatedRecordsMenu* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        setObjectName(QStringLiteral("finance-related-records-menu"));
        setAttribute(Qt::WA_Hover);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 31));
        setGraphicsEffect(shadow);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        clearScrollBackground(scroll_);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const FinanceRelatedFlow& child : owner->children_) {
            auto* entry = new RelatedEntry(child, [owner, id = child.id] { owner->activate(id); });
            preferred_ = std::max(preferred_, entry->preferredWidth());
            column->addWidget(entry);
        }
        scroll_->setWidget(list);
        layout->addWidget(scroll_);
        // The filter sits on the application because a press that should close the menu lands on
        // widgets outside it.
        qApp->installEventFilter(this);
    }
    ~RelatedRecordsPopup() override { qApp->removeEventFilter(this); }

    // Its size within the menu's largest size.
    QSize fitted(QSize largest) const
    {
        // The 2 px are the one-pixel margins on both sides. The lower bound is capped as well,
        // since std::clamp needs its low end not above its high end: with 120 px of room both
        // become 120. With 320 px, a preferred 224 gives 226 and 500 gives 320.
        const int width = std::clamp(preferred_ + 2, std::min(160, largest.width()), largest.width());
        QWidget* list = scroll_->widget();
        // Wrapped titles make the height depend on the width, so the list is asked at its inner
        // width. Content taller than the room scrolls.
        const int content = list->hasHeightForWidth() ? list->heightForWidth(width - 2) : list->sizeHint().height();
        return {width, std::min(content + 2, largest.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::forWidget(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, foundation::AppMenuStyle::of(this).menuSurface());
        p.setPen(QPen(theme.colors().outlineVariant, 1));
        p.drawPath(path);
    }
    void enterEvent(QEnterEvent* event) override
    {
        QWidget::enterEvent(event);
        owner_->cancelClose();
    }
    void leaveEvent(QEvent* event) override
    {
        QWidget::leaveEvent(event);
        owner_->scheduleClose();
    }
    // Watches for presses while the popup is visible. Those inside it or on the anchor are left
    // alone; one on another widget closes the menu yet still reaches its target, since the filter
    // does not consume it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget != this && !isAncestorOf(widget) && widget != owner_->anchor_ &&
                !owner_->anchor_->isAncestorOf(widget)) {
                // Hiding waits for a later turn of the event loop, after the press has been
                // delivered. The guard covers an owner destroyed in between.
                QTimer::singleShot(0, owner_, [owner = QPointer<RelatedRecordsMenu>(owner_)] {
                    if (owner) {
                        owner->close();
                    }
                });
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    RelatedRecordsMenu* owner_;
    QScrollArea* scroll_;
    int preferred_ = 0;
};

RelatedRecordsMenu::RelatedRecordsMenu(QWidget* panel, QList<FinanceRelatedFlow> children,
                                       std::function<void(DomainId)> onShow, TimerFactory timers, QWidget* parent)
    : QWidget(parent), panel_(panel), children_(std::move(children)), onShow_(std::move(onShow)),
      timer_(makeTimer(timers))
{
    setObjectName(QStringLiteral("finance-related-records"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    anchor_ = foundation::AppButton::textButton(QStringLiteral("查看关联记录"));
    anchor_->setObjectName(QStringLiteral("finance-related-records-anchor"));
    anchor_->setAttribute(Qt::WA_Hover);
    anchor_->setOnPressed([this] { open(); });
    anchor_->installEventFilter(this);
    row->addWidget(anchor_);
}

RelatedRecordsMenu::~RelatedRecordsMenu()
{
    // A close still pending dies with the menu.
    timer_->cancel();
    // The popup's parent is the host, not this widget, so it needs its own delete. If the host
    // went first, the QPointer is null and this does nothing.
    delete popup_.data();
}

bool RelatedRecordsMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == anchor_) {
        if (event->type() == QEvent::Enter) {
            cancelClose();
            open();
        } else if (event->type() == QEvent::Leave) {
            scheduleClose();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* RelatedRecordsMenu::menu() const
{
    return popup_;
}

bool RelatedRecordsMenu::isOpen() const
{
    return popup_ != nullptr && popup_->isVisible();
}

void RelatedRecordsMenu::open()
{
    cancelClose();
    // Placing comes before showing, so the popup appears at its final spot. On an open menu this
    // only moves and resizes it.
    place();
    if (!isOpen() && popup_ != nullptr) {
        popup_->show();
        popup_->raise();
    }
}

void RelatedRecordsMenu::place()
{
    QWidget* host = panel_ != nullptr ? panel_.data() : window();
    if (popup_ == nullptr) {
        popup_ = new RelatedRecordsPopup(this, host);
        popup_->hide();
    }
    QWidget* win = window();
    // Without a visible anchor and panel in one window there is nothing to measure, so the last
    // offset and room stay in force, at first 0 and 320 by 320.
    if (panel_ != nullptr && anchor_->isVisible() && panel_->isVisible() && panel_->window() == win) {
        const QRect b(anchor_->mapTo(win, QPoint(0, 0)), anchor_->size());
        const QRect c = QRect(panel_->mapTo(win, QPoint(0, 0)), panel_->size())
                            .adjusted(panelInset, panelInset, -panelInset, -panelInset);
        const int bRight = b.x() + b.width();
        const int cRight = c.x() + c.width();
        // The menu's right edge follows the anchor's but stops at the inset panel edge. With the
        // anchor ending at 490 and a 500 px wide panel at 0, cRight is 478 and the offset -12; the
        // width room is 478 - 22 = 456, capped at 320. The height room runs from the anchor's
        // bottom to the inset bottom, never below 0.
        const int right = std::min(bRight, cRight);
        const int offset = right - bRight;
        const QSize room(std::clamp(right - c.x(), 0, largest),
                         std::clamp(c.y() + c.height() - (b.y() + b.height()), 0, largest));
        if (offset != offset_ || room != maxSize_) {
            offset_ = offset;
            maxSize_ = room;
        }
    }
    const QSize size = popup_->fitted(maxSize_);
    const QPoint anchorBottomRight = anchor_->mapTo(host, QPoint(anchor_->width(), anchor_->height()));
    // The right edge is fixed and the width grows leftwards, in the host's coordinates: an anchor
    // ending at 490, offset -12 and width 226 give x 252 and a right edge of 478.
    popup_->setGeometry(anchorBottomRight.x() + offset_ - size.width(), anchorBottomRight.y(), size.width(),
                        size.height());
}

void RelatedRecordsMenu::scheduleClose()
{
    // Cancelling first makes each leave count the full delay again. The captured this stays valid
    // because the destructor cancels the timer.
    timer_->cancel();
    timer_->start(closeDelay, [this] { close(); });
}

void RelatedRecordsMenu::cancelClose()
{
    timer_->cancel();
}

void RelatedRecordsMenu::close()
{
    timer_->cancel();
    if (popup_ != nullptr) {
        popup_->hide();
    }
}

void RelatedRecordsMenu::activate(const DomainId& id)
{
    // Closing first means the popup is already hidden when the callback runs, whatever that does
    // to the dialog.
    close();
    if (onShow_) {
        onShow_(id);
    }
}


} // namespace finance
