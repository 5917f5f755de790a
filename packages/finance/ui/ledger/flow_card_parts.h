/*
 * Draws the small pieces a ledger card and its rows are put together from, and picks the fonts and
 * colours they use. The widgets hold the colour they were given as a member and read it in
 * paintEvent, so setLook, set and setTextColor have to store the new value and ask for a repaint
 * themselves. FilterButton and AmountText measure their size hints with the same font they paint
 * with; a font changed in one place has to change in the other, or the text no longer fits.
 * plainLabel makes labels that paintText can colour later.
 */
#pragma once

// The pieces a flow card is drawn with: the side's pill, the search pill, the
// filter button, the amount text and the label helpers. Private to the card
// and its rows.

#include "finance/ui/ledger/flow_card.h"
#include "finance/models/finance_codes.h"
#include "finance/models/finance_time.h"
#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_filter_dialog.h"
#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/detached_task.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/layout/elided_label.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace finance::flow_card_parts {

using foundation::AppTheme;
using foundation::WorkspaceAppearance;


// fromRgba keeps the alpha in the top byte, where the QColor(QRgb) constructor would ignore it.
// The constants passed here therefore have to spell out their 0xFF, or they would paint as
// transparent.
inline QColor argb(QRgb value) { return QColor::fromRgba(value); }


inline bool lightAt(const QWidget* context) { return WorkspaceAppearance::isLight(context); }

// A pending mark takes the dark red in both appearances; the appearance matters only for the
// others. In the dark appearance pending gives 0xFFA50003 and not pending gives 0xFFFF8A8A.
inline QColor attentionColor(const QWidget* context, bool pending)
{
    return argb(pending || lightAt(context) ? 0xFFA50003 : 0xFFFF8A8A);
}

inline QFont amountFont()
{
    QFont font(QStringLiteral("DIN Alternate"));
    // Not shipped: the installed condensed or plain sans faces stand in.
    font.setFamilies({QStringLiteral("DIN Alternate"), QStringLiteral("DIN"), QStringLiteral("Roboto Condensed"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Arial")});
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    return font;
}

// The 14-px funnel of the filter button.
inline void paintFunnel(QPainter& p, const QRectF& box, const QColor& color)
{
    // In a 14-px box at the origin the mouth runs from (1, 2) to (13, 2), narrows to a 3-px stem
    // at y 8, and the stem ends in a slant from (8.5, 12.5) to (5.5, 11). The insets leave room
    // for the 1.4-px pen, half of which falls outside the path.
    QPainterPath funnel;
    funnel.moveTo(box.left() + 1, box.top() + 2);
    funnel.lineTo(box.right() - 1, box.top() + 2);
    funnel.lineTo(box.center().x() + 1.5, box.center().y() + 1);
    funnel.lineTo(box.center().x() + 1.5, box.bottom() - 1.5);
    funnel.lineTo(box.center().x() - 1.5, box.bottom() - 3);
    funnel.lineTo(box.center().x() - 1.5, box.center().y() + 1);
    funnel.closeSubpath();
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(funnel);
}

// The side's name on its accent, square towards the filter button.
class SidePill : public QWidget {
public:
    SidePill(QString text, QColor accent, QWidget* parent) : QWidget(parent), text_(std::move(text)), accent_(accent)
    {
        setFixedSize(54, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        const QRectF r = QRectF(rect());
        pill.moveTo(r.right(), r.top());
        pill.lineTo(r.left() + 18, r.top());
        pill.arcTo(QRectF(r.left(), r.top(), 36, 36).intersected(QRectF(r.left(), r.top(), 36, r.height())), 90, 90);
        pill.lineTo(r.left(), r.bottom() - 16);
        pill.arcTo(QRectF(r.left(), r.bottom() - 32, 36, 32), 180, 90);
        pill.lineTo(r.right(), r.bottom());
        pill.closeSubpath();
        QPainterPath rounded;
        // The rounded rectangle is made 18 px wider than the widget and then clipped to it. With a
        // width of 54 its right corners lie between x 56 and 72, outside the clip, so the left end
        // is round and the right end square.
        rounded.addRoundedRect(r.adjusted(0, 0, 18, 0), 16, 16);
        p.fillPath(rounded.intersected([&] {
            QPainterPath clip;
            clip.addRect(r);
            return clip;
        }()),
                   accent_);
        p.setPen(argb(0xFF222222));
        p.setFont(AppTheme::font(16, 600));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor accent_;
};

// The rounded outline around the side pill, the filter button and the search field.
class SearchPill : public QWidget {
public:
    SearchPill(QColor accent, QWidget* parent) : QWidget(parent), accent_(accent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(accent_, 2));
        p.setBrush(Qt::NoBrush);
        // The 2-px pen is centred on the path, so the 1-px inset keeps the whole stroke inside the
        // widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }

private:
    QColor accent_;
};

// The filter button: the summary of the filters, cut at 104 px, then the funnel.
class FilterButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    void setLook(const QString& label, const QColor& color)
    {
        setText(label);
        setAccessibleName(label);
        color_ = color;
        updateGeometry();
        update();
    }
    QColor color() const { return color_; }
    QString shownText() const
    {
        // Both the size hint and the painting go through this cut text, so the funnel sits right
        // behind the label even when it ends in an ellipsis.
        return QFontMetrics(AppTheme::font(13)).elidedText(text(), Qt::ElideRight, 104);
    }

    QSize sizeHint() const override
    {
        const int label = QFontMetrics(AppTheme::font(13)).horizontalAdvance(shownText());
        // Left inset, label, gap, funnel and right inset, in the order paintEvent lays them out. A
        // label cut at 104 px gives at most 8 + 104 + 2 + 14 + 2 = 130.
        return QSize(8 + label + 2 + 14 + 2, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(foundation::withAlpha(color_, 0.08));
            p.drawRoundedRect(QRectF(rect()), 14, 14);
        }
        p.setFont(AppTheme::font(13));
        p.setPen(color_);
        const int label = p.fontMetrics().horizontalAdvance(shownText());
        p.drawText(QRect(8, 0, label, height()), Qt::AlignVCenter | Qt::AlignLeft, shownText());
        paintFunnel(p, QRectF(8 + label + 2, (height() - 14) / 2.0, 14, 14), color_);
    }
    // The hover tint depends on underMouse(), so entering and leaving both have to request a
    // repaint for it to appear and go.
    void enterEvent(QEnterEvent* e) override
    {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    QColor color_;
};

// "¥" and the amount; a text wider than its room scrolls sideways under the wheel.
class AmountText : public QWidget {
public:
    explicit AmountText(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    void set(const QString& text, const QColor& color)
    {
        // A re-sync with the same values stops here, which keeps the user's sideways position; a
        // new text or colour starts again from 0.
        if (text == text_ && color == color_) {
            return;
        }
        text_ = text;
        color_ = color;
        setAccessibleName(text);
        offset_ = 0;
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(amountFont());
        return QSize(metrics.horizontalAdvance(text_) + 1, metrics.height());
    }
    // Zero width lets the layout squeeze the amount below its text instead of widening the row;
    // the height stays that of the font.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(amountFont());
        p.setPen(color_);
        p.drawText(QRect(-offset_, 0, sizeHint().width(), height()), Qt::AlignVCenter | Qt::AlignRight, text_);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        const int overflow = std::max(0, sizeHint().width() - width());
        // A text that fits has nothing to scroll, so the wheel event is passed on to the parent
        // and the list can move instead.
        if (overflow == 0) {
            event->ignore();
            return;
        }
        const int step = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        offset_ = std::clamp(offset_ - step / 4, -overflow, 0);
        update();
        event->accept();
    }

private:
    QString text_;
    QColor color_;
    int offset_ = 0;
};

// A label that draws its text in a colour of its own. Palettes and style
// sheets are re-polished whenever the appearance's sheet reaches the tree,
// which would wash the row colours out.
template <class Base>
class Tinted : public Base {
public:
    using Base::Base;
    void setTextColor(const QColor& color)
    {
        if (color != color_) {
            color_ = color;
            this->update();
        }
    }
    QColor textColor() const { return color_; }

protected:
    // Replaces the base painting altogether: the text is drawn literally on a single line, so the
    // rich text, pixmap and word wrap of a QLabel have no effect here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(this->font());
        p.setPen(color_);
        p.drawText(this->contentsRect(), static_cast<int>(this->alignment()) | Qt::TextSingleLine, this->text());
    }

private:
    QColor color_;
};

using TintedLabel = Tinted<QLabel>;
using TintedElidedLabel = Tinted<foundation::ElidedLabel>;

inline void paintText(QLabel* label, const QColor& color)
{
    // Readable by tests and assistive tooling.
    label->setProperty("textColor", color);
    // A class template can't carry Q_OBJECT, so qobject_cast could not tell a Tinted label from
    // its base; dynamic_cast can. A label of another kind gets the property but keeps the colour
    // it draws with.
    if (auto* tinted = dynamic_cast<TintedLabel*>(label)) {
        tinted->setTextColor(color);
    } else if (auto* elided = dynamic_cast<TintedElidedLabel*>(label)) {
        elided->setTextColor(color);
    }
}

inline QLabel* plainLabel(QWidget* parent, int pixelSize, int weight = 400)
{
    auto* label = new TintedLabel(parent);
    label->setFont(AppTheme::font(pixelSize, weight));
    // With automatic detection QLabel would measure text that looks like markup as rich text,
    // while the tinted painting draws it literally, and the two sizes would differ.
    label->setTextFormat(Qt::PlainText);
    return label;
}


} // namespace finance::flow_card_parts
