/*
 * Shows the flow detail's texts and turns clicks on them into actions. A field watches its value
 * label through an event filter and copies on a double click, through a clipboard function
 * supplied from outside. The clamped label keeps the full text and recomputes the cut one when its
 * text, size or font changes. The title builds on that label and counts quick clicks, with a timer
 * and an application-wide filter that put the count back to zero.
 */
#include "finance/ui/ledger/detail_fields.h"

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

// ----- clipboard -------------------------------------------------------------

void writeSystemClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        throw std::runtime_error("no clipboard");
    }
    clipboard->setText(text);
    // setText reports no result, so reading the text back is how a refusal is noticed. The throw
    // is what makes DetailField::copy() show its failure notice.
    if (clipboard->text() != text) {
        throw std::runtime_error("the clipboard did not take the text");
    }
}


// ----- field -----------------------------------------------------------------

DetailField::DetailField(Params params, ClipboardWriter clipboard, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), clipboard_(std::move(clipboard))
{
    setObjectName(QStringLiteral("finance-detail-field"));
    setAccessibleName(params_.label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLabelGap);
    column->addWidget(labelText(params_.label, this));
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Joining the layout gives the icon this field as its parent, so the field then owns it.
    if (params_.icon != nullptr) {
        line->addWidget(params_.icon, 0, Qt::AlignVCenter);
    }
    value_ = new QLabel(hasValue() ? params_.value : params_.emptyText);
    value_->setObjectName(QStringLiteral("finance-detail-value"));
    value_->setTextFormat(Qt::PlainText);
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With its width hint ignored and a minimum of 1, a long value wraps inside the column instead
    // of forcing it wider.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value_->setMinimumWidth(1);
    if (params_.copy == Copy::toast && hasValue()) {
        value_->setToolTip(QStringLiteral("双击复制") + params_.label);
    } else if (!params_.tooltip.isEmpty()) {
        value_->setToolTip(params_.tooltip);
    }
    // The label receives the double clicks, not this widget, so they have to be caught on their
    // way there.
    value_->installEventFilter(this);
    line->addWidget(value_, 1);
    column->addLayout(line);
}

QString DetailField::valueText() const
{
    return value_->text();
}

bool DetailField::hasValue() const
{
    // In toast mode a value of blanks counts as missing and emptyText is shown. In the other modes
    // just a zero-length value does, so blanks are shown as they are.
    if (params_.copy == Copy::toast) {
        return !params_.value.trimmed().isEmpty();
    }
    return !params_.value.isEmpty();
}

bool DetailField::eventFilter(QObject* watched, QEvent* event)
{
    // The event still goes on to the label, so selecting text by double click keeps working.
    if (watched == value_ && event->type() == QEvent::MouseButtonDblClick) {
        copy();
    }
    return QWidget::eventFilter(watched, event);
}

void DetailField::copy()
{
    if (params_.copy == Copy::none || params_.value.trimmed().isEmpty()) {
        return;
    }
    // Silent mode leaves clipboard_ alone and hands the untrimmed value to the callback, if there
    // is one.
    if (params_.copy == Copy::silent) {
        if (params_.onSilentCopy) {
            params_.onSilentCopy(params_.value);
        }
        return;
    }
    // The clipboard function is foreign code and may lead to this field being deleted, so members
    // are used again only after checking self. Whatever it throws leaves copied false.
    QPointer<DetailField> self(this);
    bool copied = false;
    try {
        clipboard_(params_.value);
        copied = true;
    } catch (...) {
    }
    if (!self || !isVisible()) {
        return;
    }
    try {
        if (copied) {
            foundation::AppToast::success(this, params_.label + QStringLiteral("已复制"));
        } else {
            foundation::AppToast::error(this, QStringLiteral("复制失败，请重试"));
        }
    } catch (const std::logic_error&) {
        // No toast host above this field: nothing to show the notice in.
    }
}

// ----- clamped label -----------------------------------------------------------

ClampedLabel::ClampedLabel(const QString& text, int lines, QWidget* parent) : QLabel(parent), lines_(lines)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
    setFullText(text);
}

void ClampedLabel::setFullText(const QString& text)
{
    // Screen readers get the whole text through the accessible name, even when the visible one is
    // cut. The height may differ for the new text, so the layout is told.
    full_ = text;
    setAccessibleName(text);
    sync();
    updateGeometry();
}

// With lines_ = 2 and a text that wraps to four lines, the first is taken as wrapped. At the
// second, everything from its start onwards is elided into one line, so the ellipsis stands for
// the rest. A remainder that fits gets no ellipsis.
QString ClampedLabel::clamp(int width) const
{
    // Before the first layout there may be no width to wrap to.
    if (width <= 0) {
        return full_;
    }
    const QFontMetrics metrics(font());
    QTextLayout layout(full_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.size() == lines_ - 1) {
            lines.append(metrics.elidedText(full_.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(full_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

// Counts the breaks clamp() put in: one break means two lines. Empty text has none and still gets
// one line's height.
int ClampedLabel::heightForWidth(int width) const
{
    const int lines = std::max<int>(1, static_cast<int>(clamp(width).count(QLatin1Char('\n'))) + 1);
    const QMargins m = contentsMargins();
    return lines * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    // A text 250 pixels wide asks for 252; one of 900 asks for 400 and the height that wrapping at
    // 400 needs.
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(full_) + 2, 400);
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {1, QFontMetrics(font()).lineSpacing()};
}

void ClampedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    sync();
}

void ClampedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        sync();
        updateGeometry();
    }
}

void ClampedLabel::sync()
{
    const QString shown = clamp(contentsRect().width());
    // Setting a label's text can trigger a new layout and so another resize; skipping equal text
    // stops that from repeating.
    if (text() != shown) {
        setText(shown);
    }
}

// ----- raw-data trigger --------------------------------------------------------

RawDataTitle::RawDataTitle(const QString& text, std::function<void()> onOpen, TimerFactory timers, QWidget* parent)
    : ClampedLabel(text, 2, parent), onOpen_(std::move(onOpen)), timer_(makeTimer(timers))
{
    setObjectName(QStringLiteral("finance-detail-title"));
    // Installed on the application, because clicks elsewhere would not otherwise reach this label.
    qApp->installEventFilter(this);
}

RawDataTitle::~RawDataTitle()
{
    qApp->removeEventFilter(this);
    // The timer's callback captures this, so it must not fire once the title is gone.
    timer_->cancel();
}

void RawDataTitle::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so the press does not travel on to the header as a click elsewhere.
    event->accept();
}

void RawDataTitle::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// Clicks are counted on release. Qt reports the second press of a quick pair as a double click,
// but a release follows both kinds of press, so five fast clicks count as five. A release outside
// the label does not count.
void RawDataTitle::mouseReleaseEvent(QMouseEvent* event)
{
    ClampedLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

bool RawDataTitle::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on widgets count: the window sees each press first.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched->isWidgetType() && watched != this && count_ > 0) {
        reset();
    }
    return ClampedLabel::eventFilter(watched, event);
}

// Clicks at 0, 400, 800, 1200 and 1600 ms open the raw data. If 600 ms pass after the second, the
// timer has cleared the count and the next click is number one.
void RawDataTitle::tap()
{
    timer_->cancel();
    ++count_;
    if (count_ >= clicksToOpen) {
        // Cleared before the callback, so clicks made while it runs start a new count. Nothing of
        // this object is touched after it.
        count_ = 0;
        if (onOpen_) {
            onOpen_();
        }
        return;
    }
    timer_->start(resetDelay, [this] { count_ = 0; });
}

void RawDataTitle::reset()
{
    timer_->cancel();
    count_ = 0;
}


} // namespace finance
