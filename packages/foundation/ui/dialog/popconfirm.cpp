/*
 * Asks for a confirmation in a small pop-up beside a widget and yields true only when its confirm
 * button closes it. The coroutine records the widget's rectangle once, then hands the overlay host
 * a builder for the surface and a callback that places it. That callback has the surface measure
 * its message and buttons, and the layout turns the resulting size into a position. The answer
 * comes back as a std::any holding the bool passed on closing.
 */
#include "foundation/ui/dialog/popconfirm.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/keyboard_focus.h"
#include "foundation/ui/layout/flow_layout.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace foundation {

// Leaves 8 pixels free on each side: a 400 by 300 window allows 384 by 284. A window smaller than
// the margins gives 0, not a negative size.
QSize PopconfirmLayout::maximumSize(QSize window)
{
    return {std::max(0, window.width() - 16), std::max(0, window.height() - 16)};
}

QPoint PopconfirmLayout::position(QSize window, QSize popup) const
{
    const int centre = anchor.x() + anchor.width() / 2;
    // Centred on the anchor, then kept 8 pixels inside the window. With a 400 wide window, a 200
    // wide pop-up and a centre at 370, 270 is cut to 192. The inner max keeps the upper bound from
    // dropping below 8, which std::clamp does not allow.
    const int x = std::clamp(centre - popup.width() / 2, 8, std::max(8, window.width() - popup.width() - 8));
    int y = anchor.y() - 8 - popup.height();
    // Above the anchor is preferred. For a pop-up 60 high, an anchor at y 100 gives 32 and stays
    // above; an anchor at y 50 gives -18, so the pop-up goes below.
    if (y < 8) {
        y = anchor.y() + anchor.height() + 8;
    }
    return {x, y};
}

namespace {

constexpr int padding = 12;

// The pop-up's surface in the menu look, sized to its message and buttons.
class PopconfirmSurface : public QWidget {
public:
    PopconfirmSurface(const QString& message, QList<QWidget*> buttons)
    {
        // The place callback in showPopconfirm finds the surface by this name, so both must change
        // together.
        setObjectName(QStringLiteral("popconfirm"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(padding, padding, padding, padding);
        column->setSpacing(12);
        message_ = new QLabel(message);
        message_->setObjectName(QStringLiteral("popconfirm-message"));
        // Markup in the message is shown literally, which also keeps the shown text the same as
        // the text naturalWidth measures.
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        column->addWidget(message_, 0, Qt::AlignRight);
        buttonRow_ = new QWidget;
        auto* flow = new FlowLayout(buttonRow_, 8, 4);
        flow->setAlignRight(true);
        for (QWidget* button : buttons) {
            flow->addWidget(button);
        }
        column->addWidget(buttonRow_);
    }

    // The box for a window of `area`, under `layout`.
    QRect place(const QRect& area, const PopconfirmLayout& layout)
    {
        const QSize most = PopconfirmLayout::maximumSize(area.size());
        const int inner = std::max(0, most.width() - 2 * padding);
        // The extra pixel is slack over the rounded text measure, as a line that just fits could
        // otherwise wrap. In a 400 wide window inner is 360: a 500 wide message is held to 360 and
        // wraps.
        const int messageWidth = std::min(inner, naturalWidth(message_) + 1);
        const int buttonsWidth = std::min(inner, buttonRow_->layout()->sizeHint().width());
        // Has to come before the height is asked for below, since the number of wrapped lines
        // depends on this width.
        message_->setFixedWidth(messageWidth);
        // The wider of message and buttons decides: 101 and 150 give 150 plus 24 of padding, so
        // 174.
        const int width = std::min(most.width(), std::max(messageWidth, buttonsWidth) + 2 * padding);
        const int height = std::min(most.height(), layout_()->totalHeightForWidth(width));
        const QSize size(width, height);
        return QRect(layout.position(area.size(), size), size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppMenuStyle style = AppMenuStyle::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const qreal radius = style.shape().radius;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, style.menuSurface());
        const BorderSide border = style.shape().border;
        if (border.width > 0 && border.color.alpha() > 0) {
            p.setPen(QPen(border.color, border.width));
            p.drawPath(path);
        }
    }

private:
    // Width of the longest line as split by the message's own line breaks, before any wrapping; 0
    // for an empty message.
    static int naturalWidth(const QLabel* label)
    {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        return widest;
    }
    // Needed because the parameter of place() named layout hides QWidget::layout() there.
    QLayout* layout_() const { return layout(); }

    QLabel* message_;
    QWidget* buttonRow_;
};

} // namespace

QCoro::Task<bool> showPopconfirm(QWidget* context, QString message, QString confirmLabel, PopconfirmOptions options)
{
    if (context == nullptr) {
        co_return false;
    }
    AppOverlayHost* host = AppOverlayHost::of(context);
    // Taken in the host's coordinates before the pop-up opens. Each placing uses this rectangle,
    // even if the widget has moved since.
    const PopconfirmLayout layout{QRect(host->mapFromGlobal(context->mapToGlobal(QPoint(0, 0))), context->size())};
    auto builder = [message, confirmLabel, options]() -> QWidget* {
        auto* cancel = new ActionButton(options.cancelLabel, {});
        cancel->setObjectName(QStringLiteral("popconfirm-cancel"));
        auto* confirm = new ActionButton(
            confirmLabel, {},
            ActionButton::Options{.type = options.danger ? QStringLiteral("danger") : QStringLiteral("primary"),
                                  .solid = true, .danger = false, .icon = {}});
        confirm->setObjectName(QStringLiteral("popconfirm-confirm"));
        // The pop-up has no input field, so the opening focus goes to the button marked here.
        markConfirmButton(confirm);
        auto* surface = new PopconfirmSurface(message, {cancel, confirm});
        // Both buttons must pass a plain bool, because the any_cast at the end matches the exact
        // type.
        cancel->setOnPressed([cancel] { closeAppDialog(cancel, false); });
        confirm->setOnPressed([confirm] { closeAppDialog(confirm, true); });
        return surface;
    };
    OverlayOptions overlay{.barrierColor = QColor(Qt::transparent), .barrierDismissible = true, .bareCard = true,
                           .place = [layout](const QRect& area, QWidget* card) {
                               // The class has no meta-object of its own for qobject_cast, so the
                               // object name alone vouches for this cast.
                               auto* surface = static_cast<PopconfirmSurface*>(
                                   card->findChild<QWidget*>(QStringLiteral("popconfirm"), Qt::FindDirectChildrenOnly));
                               if (surface == nullptr) {
                                   return QRect();
                               }
                               // Placing can run more than once; the test keeps the first shadow
                               // instead of building a new one each time.
                               if (card->graphicsEffect() == nullptr) {
                                   // On the card, so the shadow may fall outside the surface.
                                   auto* shadow = new QGraphicsDropShadowEffect(card);
                                   shadow->setBlurRadius(12);
                                   shadow->setOffset(0, 4);
                                   shadow->setColor(QColor::fromRgba(0x52000000));  // black at 32 %
                                   card->setGraphicsEffect(shadow);
                               }
                               return surface->place(area, layout);
                           }};
    const std::any result = co_await showAppOverlayAny(context, builder, std::move(overlay));
    // The pointer form gives null instead of throwing when the result is empty or of another type,
    // so a close that carries no bool counts as not confirmed.
    const bool* confirmed = std::any_cast<bool>(&result);
    co_return confirmed != nullptr && *confirmed;
}

} // namespace foundation
