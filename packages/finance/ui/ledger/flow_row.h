/*
 * Draws one flow as a clickable row and keeps it current. Construction builds the child widgets
 * once, then one sync routine writes texts, colours, object names and marks from a flow summary,
 * and does nothing when neither the summary nor the light/dark appearance changed. Clicks, keys
 * and the event filter read the stored summary when they fire, so they act on the flow last
 * synced. Width-dependent limits are recomputed after each applied sync and each width change, and
 * the cached height is dropped whenever its inputs may have changed.
 */
#pragma once

// One flow of a card's list. Private to the card.

#include "finance/ui/ledger/flow_card_parts.h"
#include "foundation/ui/dialog/kit_accessibility.h"

namespace finance {

// The row is drawn with the card's own pieces; only the card includes this.
using namespace flow_card_parts;


// One flow: its icon, the title line with the amount, the payment line and
// the marks. A row is a button for assistive technology; it keeps its
// widgets across re-syncs and only writes what changed. The card makes a
// row only once it nears the view.
class FlowRow : public QAbstractButton {
public:
    // The card is held as a raw pointer and dereferenced in every sync that is not skipped, so it
    // must be non-null and outlive those calls. Either callback may be empty: without onOpen a
    // click does nothing, without onOpenAccount the account text is no link.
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
        // Stored before build(), which creates the icon from summary_. The sync that follows must
        // then be forced: it would otherwise compare the summary with itself and could return
        // before any text is written.
        summary_ = summary;
        build();
        sync(summary, std::nullopt, true);
    }

    const FinanceFlowSummary& summary() const { return summary_; }

    // Measured once per width: a list of a thousand rows lays out again on
    // every appended page, and most rows have not changed.
    int heightForWidth(int width) const override
    {
        // The base class asks the row's layout, which has to measure the wrapping payment and mark
        // lines. A cached width of -1 means no valid height, so whatever can change the height
        // resets heightWidth_ rather than height_.
        if (width != heightWidth_) {
            heightWidth_ = width;
            height_ = QAbstractButton::heightForWidth(width);
        }
        return height_;
    }

    // `light`: the card's appearance, asked once per re-sync rather than per row.
    void sync(const FinanceFlowSummary& summary, std::optional<bool> knownLight = std::nullopt, bool force = false)
    {
        const bool light = knownLight.value_or(lightAt(this));
        // The appearance takes part in the test because colours are set here and not at paint
        // time: an unchanged flow must still be recoloured when the theme flips.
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
        // A pending row is painted on a fixed pale pink, so its text stays dark in both themes;
        // other rows follow the theme.
        const QColor text = pending ? argb(0xFF222222) : AppTheme::forWidget(this).text();
        const QColor attention = attentionColor(this, pending);

        uncategorized_->setObjectName(QStringLiteral("finance-uncategorized-") + id);
        // Any one of id, code or name counts as a category, so the mark shows only when all three
        // are missing.
        uncategorized_->setVisible(!summary.categoryId && summary.categoryCode.isEmpty() &&
                                   summary.categoryName.isEmpty());
        title_->setFullText(summary.title);
        paintText(title_, text);
        icon_->sync(38, FlowIcon::recordUrl(summary, finance_));

        // The logo is replaced on every applied sync. Deleting it at once also takes it out of the
        // amount layout, and the pointer is cleared because a channel without an icon leaves the
        // row with none.
        if (channel_) {
            delete channel_;
            channel_ = nullptr;
        }
        if (QWidget* logo = _channelIcon(summary.displayChannel(), QStringLiteral("finance-channel-") + id)) {
            logo->setParent(amountBox_);
            logo->setAccessibleName(financeChannelLabel(summary.displayChannel()));
            logo->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Index 0 puts the logo left of the amount, which build() added first.
            amountRow_->insertWidget(0, logo, 0, Qt::AlignVCenter);
            // setParent() hides a widget, so the logo has to be shown explicitly.
            logo->show();
            channel_ = logo;
        }
        amount_->set(QStringLiteral("¥") + yuan, summary.hasRefund ? attention : text);

        // Grey for light backgrounds is also used on a pending row in the dark theme, since its
        // pink does not change.
        const QColor paymentColor = argb(pending || light ? 0xFF888888 : 0xFFB3B3B3);
        refund_->setVisible(summary.hasRefund);
        paintText(refund_, attention);
        account_->setObjectName(QStringLiteral("finance-flow-channel-") + id);
        const bool linked = summary.accountShortName.has_value() && !summary.accountShortName->isEmpty();
        // The full text is kept apart from the label, which may hold a shortened form; fitWidths()
        // needs the whole string to restore it when the row grows.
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
        // "待设置" with its own action is a link of its own, reached by Tab
        // and worked by Enter or Space; otherwise it is part of the row.
        if (!linked && onOpenAccount_) {
            foundation::setAccessibleRole(account_, QAccessible::Link);
            foundation::activateOnKeys(account_, [this] {
                // Tested again when the key arrives, as this handler stays attached after the sync
                // that set it up.
                if (onOpenAccount_) {
                    onOpenAccount_(summary_);
                }
            });
        } else {
            account_->setFocusPolicy(Qt::NoFocus);
        }
        const QString when = financeListTime(summary.paidAt);
        time_->setObjectName(QStringLiteral("finance-paid-at-") + id);
        time_->setText(when);
        time_->setAccessibleName(QStringLiteral("交易时间 ") + when);
        paintText(time_, paymentColor);

        // Deleted immediately rather than later, because marks() lists the direct child labels and
        // would otherwise report old and new marks together.
        qDeleteAll(marks_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
        for (FlowStatus::Member member : FlowStatus::visibleFor(summary)) {
            const QString value = FlowStatus::valueOf(member, summary);
            auto* mark = plainLabel(marks_, 12);
            mark->setText(QLatin1Char('[') + FlowStatus::displayCaption(member, value) + QLatin1Char(']'));
            mark->setContentsMargins(0, 2, 0, 2);
            paintText(mark, _statusColor(this, value, pending));
            marks_->layout()->addWidget(mark);
        }
        // The account text and the refund flag both affect the width limits, and a sync need not
        // come with a resize.
        fitWidths();
        update();
    }

    // The marks shown now, in order.
    QStringList marks() const
    {
        // Read back from the labels, so each entry has its brackets, e.g. "[待开票]" for a pending
        // invoice.
        QStringList out;
        for (QLabel* mark : marks_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            out.append(mark->text());
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only the pending tint is drawn here; the child widgets paint the content, and other rows
        // let the background behind them show.
        if (summary_.pending()) {
            QPainter(this).fillRect(rect(), argb(0xFFFFEFEF));
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        // The limits depend on width alone, so a change of height needs no new fit.
        if (event->size().width() != event->oldSize().width()) {
            heightWidth_ = -1;
            fitWidths();
        }
    }
    void changeEvent(QEvent* event) override
    {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            // Another font or style can change the height at the same width, which the cache
            // cannot notice by itself.
            heightWidth_ = -1;
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // "待设置" opens the account drawer when the page offers it.
        if (watched == account_ && event->type() == QEvent::MouseButtonRelease && onOpenAccount_ &&
            !(summary_.accountShortName && !summary_.accountShortName->isEmpty())) {
            onOpenAccount_(summary_);
            return true;
        }
        // Swallowing the press keeps it from reaching the row, which would otherwise go down as a
        // button. A linked account is not caught here, so pressing it works the row.
        if (watched == account_ && event->type() == QEvent::MouseButtonPress && onOpenAccount_ &&
            !(summary_.accountShortName && !summary_.accountShortName->isEmpty())) {
            return true;
        }
        return QAbstractButton::eventFilter(watched, event);
    }

private:
    void build()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 8, 20, 8);
        row->setSpacing(12);
        icon_ = FlowIcon::record(summary_, finance_, 38, this);
        // Children that ignore the mouse let the press fall through to the row. The account label
        // is left out because it needs its own events, cursor and tooltip.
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
        // Ignored drops the title's wish for its full text width; with the stretch it takes just
        // what the other items leave.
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
    }

    void fitWidths()
    {
        // Subtracts the side margins (20 + 20), the icon (38) and the gap (12), which must match
        // build(). A row 390 wide leaves w = 300.
        const int w = std::max(0, width() - 40 - 38 - 12);
        if (w == 0) {
            return;  // not laid out yet
        }
        amountBox_->setMaximumWidth(static_cast<int>(0.55 * w));
        // With a refund the line gets 75% of w. Otherwise it gets 65% but at least 205, capped at
        // 75%: w = 300 gives 205, w = 400 gives 260, w = 200 gives 150.
        const int payment = summary_.hasRefund ? static_cast<int>(0.75 * w)
                                               : static_cast<int>(std::min(0.75 * w, std::max(0.65 * w, 205.0)));
        payment_->setMaximumWidth(payment);
        // One line, cut with an ellipsis to the payment line's room.
        const QString shown = payment > 0 && account_->fontMetrics().horizontalAdvance(accountText_) > payment
                                  ? account_->fontMetrics().elidedText(accountText_, Qt::ElideRight, payment)
                                  : accountText_;
        // The only place the account label gets its text; skipping an equal string avoids a
        // needless relayout.
        if (account_->text() != shown) {
            account_->setText(shown);
        }
    }

    FlowCard* card_;
    FinanceViewModel* finance_;
    FlowCard::OnOpen onOpen_;
    FlowCard::OnOpen onOpenAccount_;
    FinanceFlowSummary summary_;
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

} // namespace finance
