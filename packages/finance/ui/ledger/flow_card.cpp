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

namespace finance {

using foundation::AppTheme;
using foundation::WorkspaceAppearance;

namespace {

QColor argb(QRgb value) { return QColor::fromRgba(value); }


bool lightAt(const QWidget* context) { return WorkspaceAppearance::isLight(context); }

QColor attentionColor(const QWidget* context, bool pending)
{
    return argb(pending || lightAt(context) ? 0xFFA50003 : 0xFFFF8A8A);
}

QFont amountFont()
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
void paintFunnel(QPainter& p, const QRectF& box, const QColor& color)
{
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
        return QFontMetrics(AppTheme::font(13)).elidedText(text(), Qt::ElideRight, 104);
    }

    QSize sizeHint() const override
    {
        const int label = QFontMetrics(AppTheme::font(13)).horizontalAdvance(shownText());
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

void paintText(QLabel* label, const QColor& color)
{
    // Readable by tests and assistive tooling.
    label->setProperty("textColor", color);
    if (auto* tinted = dynamic_cast<TintedLabel*>(label)) {
        tinted->setTextColor(color);
    } else if (auto* elided = dynamic_cast<TintedElidedLabel*>(label)) {
        elided->setTextColor(color);
    }
}

QLabel* plainLabel(QWidget* parent, int pixelSize, int weight = 400)
{
    auto* label = new TintedLabel(parent);
    label->setFont(AppTheme::font(pixelSize, weight));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// ---- FlowRow ----

// One flow: its icon, the title line with the amount, the payment line and
// the marks. A row is a button for assistive technology; it keeps its
// widgets across re-syncs and only writes what changed.
class FlowRow : public QAbstractButton {
public:
    FlowRow(FlowCard* card, FinanceViewModel* finance, const FinanceFlowSummary& summary,
            const FlowCard::OnOpen& onOpen, const FlowCard::OnOpen& onOpenAccount, QWidget* parent)
        : QAbstractButton(parent), card_(card), finance_(finance), onOpen_(onOpen), onOpenAccount_(onOpenAccount)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // A button is at least as wide as it would like to be; a row takes the
        // list's width instead, so its title gives way and the amount stays inside.
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (onOpen_) {
                onOpen_(summary_);
            }
        });
        sync(summary, std::nullopt, true);
    }

    bool built() const { return built_; }

    // The row's widgets are made when the row first comes near the view: a
    // ledger of thousands of flows otherwise builds and styles every one of
    // them before its first frame. Until then the row is its button alone.
    void build()
    {
        if (built_) {
            return;
        }
        built_ = true;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 8, 20, 8);
        row->setSpacing(12);
        icon_ = FlowIcon::record(summary_, finance_, 38, this);
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon_, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->setContentsMargins(0, 0, 0, 0);
        row->addLayout(column, 1);

        auto* first = new QHBoxLayout;
        first->setSpacing(0);
        uncategorized_ = plainLabel(this, 14, 500);
        uncategorized_->setText(QStringLiteral("【未分类】"));
        paintText(uncategorized_, argb(0xFFD03030));
        uncategorized_->setAttribute(Qt::WA_TransparentForMouseEvents);
        first->addWidget(uncategorized_);
        title_ = new TintedElidedLabel(this);
        title_->setFont(AppTheme::font(14, 500));
        title_->setAttribute(Qt::WA_TransparentForMouseEvents);
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        first->addWidget(title_, 1);
        first->addSpacing(8);
        channel_ = nullptr;
        amountBox_ = new QWidget(this);
        amountRow_ = new QHBoxLayout(amountBox_);
        amountRow_->setContentsMargins(0, 0, 0, 0);
        amountRow_->setSpacing(6);
        amount_ = new AmountText(amountBox_);
        amountRow_->addWidget(amount_);
        first->addWidget(amountBox_);
        column->addLayout(first);

        auto* second = new QHBoxLayout;
        second->setSpacing(8);
        second->setContentsMargins(0, 0, 0, 0);
        payment_ = new QWidget(this);
        auto* paymentFlow = new foundation::FlowLayout(payment_, 10, 4);
        paymentFlow->setContentsMargins(0, 2, 0, 2);
        refund_ = plainLabel(payment_, 14, 500);
        refund_->setText(QStringLiteral("已退款"));
        refund_->setAttribute(Qt::WA_TransparentForMouseEvents);
        paymentFlow->addWidget(refund_);
        account_ = new TintedLabel(payment_);
        account_->setFont(AppTheme::font(14));
        account_->setTextFormat(Qt::PlainText);
        paymentFlow->addWidget(account_);
        account_->installEventFilter(this);
        time_ = plainLabel(payment_, 14);
        time_->setAttribute(Qt::WA_TransparentForMouseEvents);
        paymentFlow->addWidget(time_);
        second->addWidget(payment_, 0, Qt::AlignTop);
        marks_ = new QWidget(this);
        marks_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* marksFlow = new foundation::FlowLayout(marks_, 6, 0);
        marksFlow->setAlignRight(true);
        marksFlow->setContentsMargins(0, 0, 0, 0);
        second->addWidget(marks_, 1, Qt::AlignTop);
        column->addLayout(second);
        sync(summary_, light_, true);
        if (isVisible()) {
            // A row built while shown shows its widgets in this frame, not a turn later.
            for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                    child->show();
                }
            }
        }
        updateGeometry();
    }

    const FinanceFlowSummary& summary() const { return summary_; }

    // Measured once per width: a list of a thousand rows lays out again on
    // every appended page, and most rows have not changed.
    int heightForWidth(int width) const override
    {
        if (!built_) {
            return card_->estimatedRowHeight(width);
        }
        if (width != heightWidth_) {
            heightWidth_ = width;
            height_ = QAbstractButton::heightForWidth(width);
        }
        return height_;
    }

    bool hasHeightForWidth() const override { return !built_ || QAbstractButton::hasHeightForWidth(); }
    QSize sizeHint() const override
    {
        return built_ ? QAbstractButton::sizeHint() : QSize(0, card_->estimatedRowHeight(width()));
    }

    // `light`: the card's appearance, asked once per re-sync rather than per row.
    void sync(const FinanceFlowSummary& summary, std::optional<bool> knownLight = std::nullopt, bool force = false)
    {
        const bool light = knownLight.value_or(lightAt(this));
        if (!force && summary == summary_ && light == light_) {
            return;
        }
        heightWidth_ = -1;
        summary_ = summary;
        light_ = light;
        const QString id = summary.id.value();
        const bool pending = summary.pending();
        const bool incomeSide = card_->income();
        setObjectName(QStringLiteral("finance-flow-") + id);
        const QString yuan = summary.amount.yuan();
        setAccessibleName((incomeSide ? QStringLiteral("收入") : QStringLiteral("支出")) + QStringLiteral("流水 ") +
                          summary.title + QLatin1Char(' ') + yuan + QStringLiteral(" 元，查看详情"));
        if (!built_) {
            update();
            return;
        }
        const QColor text = pending ? argb(0xFF222222) : AppTheme::forWidget(this).text();
        const QColor attention = attentionColor(this, pending);

        uncategorized_->setObjectName(QStringLiteral("finance-uncategorized-") + id);
        uncategorized_->setVisible(!summary.categoryId && summary.categoryCode.isEmpty() &&
                                   summary.categoryName.isEmpty());
        title_->setFullText(summary.title);
        paintText(title_, text);
        icon_->sync(38, FlowIcon::recordUrl(summary, finance_));

        if (channel_) {
            delete channel_;
            channel_ = nullptr;
        }
        if (QWidget* logo = _channelIcon(summary.displayChannel(), QStringLiteral("finance-channel-") + id)) {
            logo->setParent(amountBox_);
            logo->setAccessibleName(financeChannelLabel(summary.displayChannel()));
            logo->setAttribute(Qt::WA_TransparentForMouseEvents);
            amountRow_->insertWidget(0, logo, 0, Qt::AlignVCenter);
            logo->show();
            channel_ = logo;
        }
        amount_->set(QStringLiteral("¥") + yuan, summary.hasRefund ? attention : text);

        const QColor paymentColor = argb(pending || light ? 0xFF888888 : 0xFFB3B3B3);
        refund_->setVisible(summary.hasRefund);
        paintText(refund_, attention);
        account_->setObjectName(QStringLiteral("finance-flow-channel-") + id);
        const bool linked = summary.accountShortName.has_value() && !summary.accountShortName->isEmpty();
        accountText_ = linked ? *summary.accountShortName : QStringLiteral("待设置");
        if (linked) {
            account_->setToolTip(*summary.accountShortName);
            paintText(account_, paymentColor);
            account_->setCursor(Qt::PointingHandCursor);
        } else {
            paintText(account_, attention);
            account_->setToolTip(onOpenAccount_ ? QString() : QStringLiteral("需要经营收支和渠道账号编辑权限"));
            account_->setCursor(onOpenAccount_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        const QString when = financeListTime(summary.paidAt);
        time_->setObjectName(QStringLiteral("finance-paid-at-") + id);
        time_->setText(when);
        time_->setAccessibleName(QStringLiteral("交易时间 ") + when);
        paintText(time_, paymentColor);

        qDeleteAll(marks_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
        for (FlowStatus::Member member : FlowStatus::visibleFor(summary)) {
            const QString value = FlowStatus::valueOf(member, summary);
            auto* mark = plainLabel(marks_, 12);
            mark->setText(QLatin1Char('[') + FlowStatus::displayCaption(member, value) + QLatin1Char(']'));
            mark->setContentsMargins(0, 2, 0, 2);
            paintText(mark, _statusColor(this, value, pending));
            marks_->layout()->addWidget(mark);
        }
        fitWidths();
        update();
    }

    // The marks shown now, in order.
    QStringList marks() const
    {
        QStringList out;
        if (!built_) {
            return out;
        }
        for (QLabel* mark : marks_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            out.append(mark->text());
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (summary_.pending()) {
            QPainter(this).fillRect(rect(), argb(0xFFFFEFEF));
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) {
            heightWidth_ = -1;
            fitWidths();
        }
    }
    void changeEvent(QEvent* event) override
    {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            heightWidth_ = -1;
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // "待设置" opens the account drawer when the page offers it.
        if (built_ && watched == account_ && event->type() == QEvent::MouseButtonRelease && onOpenAccount_ &&
            !(summary_.accountShortName && !summary_.accountShortName->isEmpty())) {
            onOpenAccount_(summary_);
            return true;
        }
        if (built_ && watched == account_ && event->type() == QEvent::MouseButtonPress && onOpenAccount_ &&
            !(summary_.accountShortName && !summary_.accountShortName->isEmpty())) {
            return true;
        }
        return QAbstractButton::eventFilter(watched, event);
    }

private:
    void fitWidths()
    {
        if (!built_) {
            return;
        }
        const int w = std::max(0, width() - 40 - 38 - 12);
        if (w == 0) {
            return;  // not laid out yet
        }
        amountBox_->setMaximumWidth(static_cast<int>(0.55 * w));
        const int payment = summary_.hasRefund ? static_cast<int>(0.75 * w)
                                               : static_cast<int>(std::min(0.75 * w, std::max(0.65 * w, 205.0)));
        payment_->setMaximumWidth(payment);
        // One line, cut with an ellipsis to the payment line's room.
        const QString shown = payment > 0 && account_->fontMetrics().horizontalAdvance(accountText_) > payment
                                  ? account_->fontMetrics().elidedText(accountText_, Qt::ElideRight, payment)
                                  : accountText_;
        if (account_->text() != shown) {
            account_->setText(shown);
        }
    }

    FlowCard* card_;
    FinanceViewModel* finance_;
    FlowCard::OnOpen onOpen_;
    FlowCard::OnOpen onOpenAccount_;
    FinanceFlowSummary summary_;
    bool built_ = false;
    bool light_ = true;
    mutable int heightWidth_ = -1;
    mutable int height_ = 0;
    FlowIcon* icon_ = nullptr;
    QLabel* uncategorized_ = nullptr;
    foundation::ElidedLabel* title_ = nullptr;
    QWidget* channel_ = nullptr;
    QWidget* amountBox_ = nullptr;
    QHBoxLayout* amountRow_ = nullptr;
    AmountText* amount_ = nullptr;
    QWidget* payment_ = nullptr;
    QLabel* refund_ = nullptr;
    QLabel* account_ = nullptr;
    QString accountText_;
    QLabel* time_ = nullptr;
    QWidget* marks_ = nullptr;
};

// ---- FlowScrollFade ----

FlowScrollFade::FlowScrollFade(QScrollArea* controller, bool top, QString fadeKey, QWidget* parent)
    : QWidget(parent), controller_(controller), top_(top), fadeKey_(std::move(fadeKey))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(7);
    connect(controller->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(); });
    connect(controller->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { sync(); });
    sync();
}

void FlowScrollFade::sync()
{
    if (!controller_) {
        return;
    }
    const QScrollBar* bar = controller_->verticalScrollBar();
    const int remaining = top_ ? bar->value() : std::max(bar->maximum() - bar->value(), 0);
    showing_ = remaining > 0.5;
    setObjectName(showing_ ? fadeKey_ : QString());
    setVisible(showing_);
    if (showing_) {
        raise();
    }
    update();
}

void FlowScrollFade::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor surface = lightAt(this) ? QColor(Qt::white) : argb(0xFF2E2E2E);
    QColor clear = surface;
    clear.setAlpha(0);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, top_ ? surface : clear);
    gradient.setColorAt(1, top_ ? clear : surface);
    p.fillRect(rect(), gradient);
}

// ---- FlowCard ----

namespace {

// The rows' column: tells the card once its layout has placed the rows.
class RowsContent : public QWidget {
public:
    explicit RowsContent(std::function<void()> laidOut) : laidOut_(std::move(laidOut)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        laidOut_();
    }

private:
    std::function<void()> laidOut_;
};

} // namespace

FlowCard::FlowCard(FinanceFlowsViewModel* model, int height, FinanceViewModel* finance,
                   std::function<void()> onCreate, OnOpen onOpen, OnOpen onOpenAccount, QWidget* parent)
    : QWidget(parent), model_(model), finance_(finance), onCreate_(std::move(onCreate)), onOpen_(std::move(onOpen)),
      onOpenAccount_(std::move(onOpenAccount)), height_(height)
{
    setObjectName(income() ? QStringLiteral("finance-income-list") : QStringLiteral("finance-expense-list"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget;
    auto* card = new CardSurface(column_, QMargins(0, 20, 0, 0), true, this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QWidget(column_);
    header->setFixedHeight(32);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(0);
    auto* pill = new SearchPill(accent(), header);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(0, 0, 8, 0);
    pillRow->setSpacing(0);
    sidePill_ = new SidePill(income() ? QStringLiteral("收入") : QStringLiteral("支出"), accent(), pill);
    pillRow->addWidget(sidePill_);
    auto* filter = new FilterButton(pill);
    filter->setObjectName(prefix() + QStringLiteral("-filter"));
    filter->setToolTip(income() ? QStringLiteral("筛选收入") : QStringLiteral("筛选支出"));
    filter->setCursor(Qt::PointingHandCursor);
    connect(filter, &QAbstractButton::clicked, this, [this] {
        foundation::startDetached(openFilter(), this, [this](const QString& message) {
            foundation::AppToast::error(this, message);
        });
    });
    filter_ = filter;
    pillRow->addWidget(filter_);
    foundation::AppSearchFieldParams searchParams;
    searchParams.placeholder = QStringLiteral("项目 明细 收付方 金额");
    searchParams.fieldKey = prefix() + QStringLiteral("-search");
    searchParams.maxLength = 120;
    searchParams.compact = true;
    searchParams.style.font = AppTheme::font(11);
    searchParams.iconColor = searchColor();
    searchParams.searchTooltip = income() ? QStringLiteral("搜索收入") : QStringLiteral("搜索支出");
    searchParams.decoration = foundation::InputDecoration{.hintText = searchParams.placeholder,
                                                          .filled = false,
                                                          .border = false,
                                                          .contentPadding = QMargins(6, 4, 4, 4)};
    const QPointer<FlowCard> self(this);
    searchParams.onSubmitted = [self](const QString& text) {
        if (self && self->model_) {
            foundation::startDetached(self->model_->search(text), self, [self](const QString& message) {
                foundation::AppToast::error(self, message);
            });
        }
    };
    search_ = new foundation::AppSearchField(searchParams, pill);
    search_->setText(model ? model->query().keyword : QString());
    pillRow->addWidget(search_, 1);
    headerRow->addWidget(pill, 1);
    if (finance && finance->canWrite()) {
        headerRow->addSpacing(20);
        add_ = foundation::AppButton::iconButton(financeGlyph(FinanceGlyph::Add, 18), header);
        add_->setObjectName(prefix() + QStringLiteral("-add"));
        add_->setToolTip(income() ? QStringLiteral("新增收入") : QStringLiteral("新增支出"));
        add_->setRound(true);
        add_->setFixedSize(28, 28);
        foundation::ButtonStyle style;
        style.background = foundation::ButtonStyle::all(accent());
        style.foreground = foundation::ButtonStyle::all(accentForeground());
        style.iconColor = foundation::ButtonStyle::all(accentForeground());
        add_->setStyleOverride(style);
        add_->setOnPressed([this] {
            if (onCreate_) {
                onCreate_();
            }
        });
        headerRow->addWidget(add_);
    }
    column->addWidget(header);

    body_ = new QStackedWidget(column_);
    spinnerPage_ = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerPage_);
    auto* spinner = new foundation::AppSpinner(spinnerPage_);
    spinner->setFixedSize(24, 24);
    spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage_);

    listPage_ = new QWidget;
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(listPage_);
    scroll_->setObjectName(prefix() + QStringLiteral("-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                          "{ background: transparent; }"));
    content_ = new RowsContent([this] { buildNearView(); });
    rowsLayout_ = new QVBoxLayout(content_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    footer_ = new QWidget(content_);
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(0, 12, 0, 12);
    auto* footerSpinner = new foundation::AppSpinner(footer_);
    footerSpinner->setFixedSize(18, 18);
    footerSpinner->setStrokeWidth(2);
    footerSpinner_ = footerSpinner;
    footerRow->addWidget(footerSpinner_, 0, Qt::AlignCenter);
    footerRetry_ = new foundation::AppButton(QStringLiteral("重试加载"), footer_);
    footerRetry_->setObjectName(prefix() + QStringLiteral("-load-more-retry"));
    footerRetry_->setOnPressed([self] {
        if (self && self->model_) {
            foundation::startDetached(self->model_->retryLoadMore(), self);
        }
    });
    footerRow->addWidget(footerRetry_, 0, Qt::AlignCenter);
    rowsLayout_->addWidget(footer_);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(content_);
    listColumn->addWidget(scroll_);
    fadeTop_ = new FlowScrollFade(scroll_, true, prefix() + QStringLiteral("-scroll-fade-top"), listPage_);
    fadeBottom_ = new FlowScrollFade(scroll_, false, prefix() + QStringLiteral("-scroll-fade-bottom"), listPage_);
    listPage_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        buildNearView();
        maybeLoadMore();
    });
    scroll_->viewport()->installEventFilter(this);
    body_->addWidget(listPage_);

    retryPage_ = new QWidget;
    auto* retryRow = new QHBoxLayout(retryPage_);
    auto* retry = new foundation::AppButton(QStringLiteral("重试"), retryPage_);
    retry->setObjectName(prefix() + QStringLiteral("-retry"));
    retry->setOnPressed([self] {
        if (self && self->model_) {
            foundation::startDetached(self->model_->refresh(), self);
        }
    });
    retryRow->addWidget(retry, 0, Qt::AlignCenter);
    body_->addWidget(retryPage_);
    column->addWidget(body_, 1);

    if (model) {
        toasts_ = new foundation::ErrorToastListener(this, model, [self]() -> std::optional<QString> {
            if (!self || !self->model_) {
                return std::nullopt;
            }
            return self->model_->error() ? self->model_->error() : self->model_->loadMoreError();
        });
        connect(model, &FinanceFlowsViewModel::changed, this, &FlowCard::sync);
    }
    setCardHeight(height);
    sync();
}

FlowCard::~FlowCard() = default;

bool FlowCard::income() const { return model_ && model_->query().side == QStringLiteral("INCOME"); }

QString FlowCard::prefix() const { return income() ? QStringLiteral("finance-income") : QStringLiteral("finance-expense"); }

QColor FlowCard::accent() const { return argb(income() ? 0xFFD2FF7D : 0xFFCCF7FD); }

QColor FlowCard::accentForeground() const { return argb(income() ? 0xFF3E6916 : 0xFF166789); }

QColor FlowCard::searchColor() const { return lightAt(this) ? accentForeground() : accent(); }

void FlowCard::setCardHeight(int height)
{
    height_ = height;
    column_->setFixedHeight(std::max(0, height - 20));
}

QList<QString> FlowCard::filterItems() const
{
    QList<QString> items;
    if (!model_) {
        return items;
    }
    const FinanceQuery& query = model_->query();
    const std::pair<FlowStatus::Member, std::optional<QString>> statuses[] = {
        {FlowStatus::invoice, query.invoiceStatus},
        {FlowStatus::reimbursement, query.reimbursementStatus},
        {FlowStatus::booking, query.taxStatus}};
    for (const auto& [member, value] : statuses) {
        if (value) {
            items.append(FlowStatus::caption(member, *value));
        }
    }
    if (query.categoryLabels.size() == 1) {
        items.append(query.categoryLabels.first());
    } else if (query.categoryLabels.size() > 1) {
        items.append(QString::number(query.categoryLabels.size()) + QStringLiteral("个分类"));
    }
    if (query.channelAccounts.size() == 1) {
        items.append(query.channelAccounts.first().summary());
    } else if (query.channelAccounts.size() > 1) {
        items.append(QString::number(query.channelAccounts.size()) + QStringLiteral("个账号"));
    }
    return items;
}

QString FlowCard::filterLabel() const
{
    const QList<QString> items = filterItems();
    if (items.isEmpty()) {
        return QStringLiteral("全部");
    }
    return items.size() == 1 ? items.first() : QString::number(items.size()) + QStringLiteral("层筛选");
}

void FlowCard::syncHeader()
{
    const bool any = !filterItems().isEmpty();
    static_cast<FilterButton*>(filter_)->setLook(filterLabel(), any ? searchColor()
                                                                    : AppTheme::forWidget(this).colors().onSurfaceVariant);
    auto params = search_->params();
    if (params.iconColor != searchColor()) {
        params.iconColor = searchColor();
        search_->setParams(params);
    }
}

void FlowCard::sync()
{
    if (!model_) {
        return;
    }
    syncHeader();
    const bool hasPage = model_->page().has_value();
    if (model_->loading() && !hasPage) {
        body_->setCurrentWidget(spinnerPage_);
    } else if (!model_->error() || hasPage) {
        body_->setCurrentWidget(listPage_);
        syncRows();
    } else {
        body_->setCurrentWidget(retryPage_);
    }
    scheduleAfterBuild();
}

void FlowCard::syncRows()
{
    const QList<FinanceFlowSummary> items = model_->items();
    // The common case, a next page: every shown row is still in its place,
    // so only the new ones are made.
    bool prefix = rows_.size() <= items.size();
    for (int i = 0; prefix && i < rows_.size(); ++i) {
        prefix = rows_[i]->summary().id == items[i].id;
    }
    const bool light = lightAt(this);
    if (prefix) {
        for (int i = 0; i < rows_.size(); ++i) {
            rows_[i]->sync(items[i], light);
        }
    } else {
        // Rows of flows still listed are kept and take their new places.
        QHash<QString, FlowRow*> byId;
        for (FlowRow* row : rows_) {
            rowsLayout_->removeWidget(row);
            byId.insert(row->summary().id.value(), row);
        }
        QList<FlowRow*> next;
        for (int i = 0; i < items.size(); ++i) {
            FlowRow* row = byId.take(items[i].id.value());
            if (row) {
                row->sync(items[i], light);
            } else {
                row = new FlowRow(this, finance_, items[i], onOpen_, onOpenAccount_, content_);
            }
            rowsLayout_->insertWidget(i, row);
            row->show();
            next.append(row);
        }
        for (FlowRow* gone : byId) {
            // Later: this sync may run inside a click on that very row.
            gone->hide();
            gone->deleteLater();
        }
        rows_ = next;
    }
    for (int i = static_cast<int>(rows_.size()); i < items.size(); ++i) {
        auto* row = new FlowRow(this, finance_, items[i], onOpen_, onOpenAccount_, content_);
        rowsLayout_->insertWidget(i, row);
        rows_.append(row);
    }
    const bool errors = model_->error() || model_->loadMoreError();
    footer_->setVisible(model_->loadingMore() || errors);
    footerSpinner_->setVisible(!errors);
    footerRetry_->setVisible(errors);
}

int FlowCard::estimatedRowHeight(int width) const
{
    // Rows differ little in height: one already built stands for the others.
    for (FlowRow* row : rows_) {
        if (row->built()) {
            return row->heightForWidth(width > 0 ? width : row->width());
        }
    }
    return 70;
}

void FlowCard::buildNearView()
{
    if (buildingRows_ || rows_.isEmpty() || body_->currentWidget() != listPage_) {
        return;
    }
    buildingRows_ = true;
    const bool first = std::none_of(rows_.cbegin(), rows_.cend(), [](FlowRow* row) { return row->built(); });
    // A screen ahead and behind, so a scroll step shows built rows.
    const int span = std::max(scroll_->viewport()->height(), 1);
    const int top = scroll_->verticalScrollBar()->value() - span;
    const int bottom = scroll_->verticalScrollBar()->value() + 2 * span;
    int laidBottom = 0;
    for (FlowRow* row : std::as_const(rows_)) {
        const QRect area = row->geometry();
        if (area.top() < laidBottom || area.top() > bottom) {
            break; // not placed yet, or beyond the view
        }
        laidBottom = area.bottom();
        if (area.bottom() >= top) {
            row->build();
        }
    }
    if (first) {
        // The rows not built yet take the height of the built ones.
        for (FlowRow* row : std::as_const(rows_)) {
            if (!row->built()) {
                row->updateGeometry();
            }
        }
    }
    buildingRows_ = false;
}

void FlowCard::scheduleAfterBuild()
{
    if (afterBuildPending_) {
        return;
    }
    afterBuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        afterBuildPending_ = false;
        afterBuild();
    });
}

void FlowCard::afterBuild()
{
    if (!model_ || body_->currentWidget() != listPage_) {
        return;
    }
    // The layout first, so the scroll range is the one of the rows now shown.
    QApplication::sendPostedEvents(content_, QEvent::LayoutRequest);
    QApplication::sendPostedEvents(scroll_, QEvent::LayoutRequest);
    if (content_->layout()) {
        content_->layout()->activate();
    }
    const auto version = static_cast<std::int64_t>(model_->scrollVersion());
    if (version != seenReset_) {
        seenReset_ = version;
        scroll_->verticalScrollBar()->setValue(0);
    }
    fadeTop_->sync();
    fadeBottom_->sync();
    buildNearView();
    maybeLoadMore();
}

void FlowCard::maybeLoadMore()
{
    if (!model_ || seenReset_ != static_cast<std::int64_t>(model_->scrollVersion()) ||
        body_->currentWidget() != listPage_) {
        return;
    }
    if (model_->loading() || model_->loadingMore() || model_->error() || model_->loadMoreError()) {
        return;
    }
    if (!model_->hasMore()) {
        return;
    }
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (bar->maximum() - bar->value() < 80) {
        foundation::startDetached(model_->loadMore(), this);
    }
}

QCoro::Task<void> FlowCard::openFilter()
{
    if (!model_ || !finance_) {
        co_return;
    }
    const QPointer<FlowCard> self(this);
    const FinanceQuery query = model_->query();
    auto tree = shareLoad(this, finance_->categories());
    auto accounts = shareLoad(this, finance_->flowChannelAccountOptions(query.side));
    const std::optional<FlowFilterResult> result = co_await showFinanceDialog<FlowFilterResult>(
        this, [query, tree, accounts] { return new FlowFilterDialog(query, tree, accounts); });
    if (!self || !result || !self->model_) {
        co_return;
    }
    co_await self->model_->filter(*result);
}

bool FlowCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        buildNearView();
    }
    if (watched == listPage_ && event->type() == QEvent::Resize) {
        fadeTop_->setGeometry(0, 0, listPage_->width(), 7);
        fadeBottom_->setGeometry(0, listPage_->height() - 7, listPage_->width(), 7);
        fadeTop_->sync();
        fadeBottom_->sync();
    }
    return QWidget::eventFilter(watched, event);
}

void FlowCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && model_) {
        sync();
    }
}

} // namespace finance
