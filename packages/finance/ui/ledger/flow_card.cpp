/*
 * Draws one side of the ledger, income or expense: a header with search, filter and add button
 * over a body showing a spinner, the list or a retry button. A model change runs sync(), which
 * picks the page, matches the rows to the model's items and queues afterBuild() for a later event
 * loop turn. Rows are made lazily: flows_, rows_ and the leading items of rowsLayout_ share one
 * index, and a null in rows_ means a spacer holds that place until realise() swaps in a widget.
 * Scrolling, resizing and focus decide which places are filled, and nearing the end loads more.
 */
#include "finance/ui/ledger/flow_card.h"
#include "finance/ui/ledger/flow_row.h"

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
#include "foundation/ui/layout/see_through_scroll.h"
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
using namespace flow_card_parts;

// ---- FlowScrollFade ----

FlowScrollFade::FlowScrollFade(QScrollArea* controller, bool top, QString fadeKey, QWidget* parent)
    : QWidget(parent), controller_(controller), top_(top), fadeKey_(std::move(fadeKey))
{
    // The strip lies over the rows, so clicks and wheel turns have to pass through it to the list.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(7);
    connect(controller->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(); });
    // Rows added or removed change how much is left to scroll without moving the value, so the
    // range is watched too.
    connect(controller->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { sync(); });
    sync();
}

// Shows the strip only while there is content hidden beyond its edge. With a maximum of 500, the
// bottom strip hides at value 500 and shows at 499; the top strip hides at value 0.
void FlowScrollFade::sync()
{
    if (!controller_) {
        return;
    }
    const QScrollBar* bar = controller_->verticalScrollBar();
    const int remaining = top_ ? bar->value() : std::max(bar->maximum() - bar->value(), 0);
    showing_ = remaining > 0.5;
    // The key is the object name only while the strip shows, so looking it up by name finds
    // nothing at the end of the scroll range.
    setObjectName(showing_ ? fadeKey_ : QString());
    setVisible(showing_);
    if (showing_) {
        // The strip is a sibling of the scroll area inside the list page and must stay above it to
        // be seen.
        raise();
    }
    update();
}

void FlowScrollFade::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor surface = lightAt(this) ? QColor(Qt::white) : argb(0xFF2E2E2E);
    // The clear end keeps the surface's own colour at alpha 0, so only the opacity changes along
    // the strip. The opaque end is the one at the list's edge.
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
        // Qt passes a resize to a widget's layout before the widget's own handler, so the item
        // geometries are already current when the card reads them here.
        laidOut_();
    }

private:
    std::function<void()> laidOut_;
};

} // namespace

// Builds the whole widget tree once and ends with a first sync(). Object names, tooltips and the
// pill's accent are taken from the model's side at this moment and are not renewed later, while
// sync() renews the filter label and the search icon's colour.
FlowCard::FlowCard(FinanceFlowsViewModel* model, int height, FinanceViewModel* finance,
                   std::function<void()> onCreate, OnOpen onOpen, OnOpen onOpenAccount, QWidget* parent)
    : QWidget(parent), model_(model), finance_(finance), onCreate_(std::move(onCreate)), onOpen_(std::move(onOpen)),
      onOpenAccount_(std::move(onOpenAccount)), height_(height)
{
    setObjectName(income() ? QStringLiteral("finance-income-list") : QStringLiteral("finance-expense-list"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Pages and columns made without a parent here get one when they are handed to their
    // container, which then owns them.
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
    // The callbacks below may run when the card or its model is gone, so they hold a guarded
    // pointer and test both before use.
    const QPointer<FlowCard> self(this);
    searchParams.onSubmitted = [self](const QString& text) {
        if (self && self->model_) {
            foundation::startDetached(self->model_->search(text), self, [self](const QString& message) {
                foundation::AppToast::error(self, message);
            });
        }
    };
    search_ = new foundation::AppSearchField(searchParams, pill);
    // The query may already carry a keyword when the card is made, so the field starts with it
    // rather than empty.
    search_->setText(model ? model->query().keyword : QString());
    pillRow->addWidget(search_, 1);
    headerRow->addWidget(pill, 1);
    // Write permission is asked once, here: without it the button is not created at all, and a
    // later change of permission does not add it.
    if (finance && finance->canWrite()) {
        headerRow->addSpacing(20);
        const QString addLabel = income() ? QStringLiteral("新增收入") : QStringLiteral("新增支出");
        add_ = foundation::AppButton::iconButton(financeGlyph(FinanceGlyph::Add, 18), addLabel, header);
        add_->setObjectName(prefix() + QStringLiteral("-add"));
        add_->setToolTip(addLabel);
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
    // The content follows the viewport's width, which makes a narrower or wider card resize
    // RowsContent and so reach buildNearView().
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    // The footer and the stretch are added first and stay last: rows are inserted in front of
    // them, so layout item i is the place of flow i. Anything put before the rows would break that
    // shared index.
    rowsLayout_->addWidget(footer_);
    // Takes up the spare height of a short list, so the rows stay packed at the top.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(content_);
    foundation::seeThroughScroll(scroll_);
    listColumn->addWidget(scroll_);
    fadeTop_ = new FlowScrollFade(scroll_, true, prefix() + QStringLiteral("-scroll-fade-top"), listPage_);
    fadeBottom_ = new FlowScrollFade(scroll_, false, prefix() + QStringLiteral("-scroll-fade-bottom"), listPage_);
    // Installed after both fades exist, because the filter positions them on a resize of this
    // page.
    listPage_->installEventFilter(this);
    // Rows for the new position are made first, then the distance to the end is checked.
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

    // A failed page load takes precedence over a failed load of further rows when both are set.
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
    // The signal reports later changes only, so the model's present state has to be shown by hand.
    sync();
}

FlowCard::~FlowCard() = default;

// A null model counts as expense, and so do the names, texts and colours derived from this.
bool FlowCard::income() const { return model_ && model_->query().side == QStringLiteral("INCOME"); }

QString FlowCard::prefix() const { return income() ? QStringLiteral("finance-income") : QStringLiteral("finance-expense"); }

QColor FlowCard::accent() const { return argb(income() ? 0xFFD2FF7D : 0xFFCCF7FD); }

QColor FlowCard::accentForeground() const { return argb(income() ? 0xFF3E6916 : 0xFF166789); }

// The accents are pale, so a light theme uses the darker foreground tone and a dark theme the
// accent itself. The result depends on the current theme and must be read again after a palette
// change.
QColor FlowCard::searchColor() const { return lightAt(this) ? accentForeground() : accent(); }

void FlowCard::setCardHeight(int height)
{
    height_ = height;
    // The 20 matches the top margin given to CardSurface: a card height of 600 leaves 580 for the
    // column. Heights below 20 give 0 instead of a negative size.
    column_->setFixedHeight(std::max(0, height - 20));
}

// Gives one entry per kind of filter in use, not per chosen value, so there are at most five:
// three statuses, categories and accounts. The search keyword is not counted.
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

// An invoice status plus two categories gives two items, so the label reads "2层筛选". The two
// categories alone are one item and show as "2个分类".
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
    // The cast relies on the constructor, which stores a FilterButton in filter_.
    static_cast<FilterButton*>(filter_)->setLook(filterLabel(), any ? searchColor()
                                                                    : AppTheme::forWidget(this).colors().onSurfaceVariant);
    auto params = search_->params();
    // sync() runs on every model change, so the field's parameters are set again only when the
    // colour differs.
    if (params.iconColor != searchColor()) {
        params.iconColor = searchColor();
        search_->setParams(params);
    }
}

// A page already loaded stays on screen during a reload or after an error. The spinner needs
// loading without a page, and the retry page an error without one; with neither loading nor error
// the list shows, even if empty.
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
    // The scroll range is right only after the layout has run, so scrolling, fades and loading
    // more wait for afterBuild().
    scheduleAfterBuild();
}

// Brings flows_, rows_ and the layout in line with the model's items. When it returns, all three
// agree in order and flows_ and rows_ have the length of the item list.
void FlowCard::syncRows()
{
    const QList<FinanceFlowSummary> items = model_->items();
    // A hidden widget that starts the rows' tab chain. realise() needs it when no earlier row has
    // been made, so it must exist before the first call.
    if (!focusAnchor_ && !items.isEmpty()) {
        focusAnchor_ = new QWidget(content_);
        focusAnchor_->setFocusPolicy(Qt::TabFocus);
        focusAnchor_->hide();
    }
    // The common case, a next page: every listed flow is still in its place,
    // so only the new ones are added.
    bool prefix = flows_.size() <= items.size();
    for (int i = 0; prefix && i < flows_.size(); ++i) {
        prefix = flows_[i].id == items[i].id;
    }
    const bool light = lightAt(this);
    if (prefix) {
        for (int i = 0; i < flows_.size(); ++i) {
            // Places without a row get the new data as well, since realise() builds a row from
            // flows_ later.
            flows_[i] = items[i];
            if (rows_[i]) {
                rows_[i]->sync(items[i], light);
            }
        }
    } else {
        // Rows of flows still listed are kept and take their new places.
        QHash<QString, FlowRow*> byId;
        for (int i = 0; i < rows_.size(); ++i) {
            if (rows_[i]) {
                byId.insert(flows_[i].id.value(), rows_[i]);
            }
        }
        // Goes backwards so the remaining indexes stay valid. Deleting a layout item does not
        // delete its widget, so made rows live on in byId, and the footer and stretch keep their
        // places behind.
        for (auto i = rows_.size(); i-- > 0;) {
            delete rowsLayout_->takeAt(static_cast<int>(i));
        }
        QList<FlowRow*> next;
        for (int i = 0; i < items.size(); ++i) {
            // Taking the row out of the hash leaves there, after the loop, just the rows whose
            // flows are no longer listed.
            FlowRow* row = byId.take(items[i].id.value());
            if (row) {
                row->sync(items[i], light);
                rowsLayout_->insertWidget(i, row);
                row->show();
            } else {
                rowsLayout_->insertItem(i, standIn());
            }
            next.append(row);
        }
        for (FlowRow* gone : byId) {
            // Later: this sync may run inside a click on that very row.
            gone->hide();
            gone->deleteLater();
        }
        rows_ = next;
        flows_ = items;
    }
    // Adds the new tail: with 20 flows listed and 40 items, places 20 to 39 get spacers. After the
    // rebuild above the lengths are equal and nothing is added.
    for (auto i = flows_.size(); i < items.size(); ++i) {
        flows_.append(items[i]);
        rows_.append(nullptr);
        rowsLayout_->insertItem(static_cast<int>(i), standIn());
    }
    // Shift+Tab from below the card reaches the list's last row.
    if (!rows_.isEmpty() && !rows_.last()) {
        realise(static_cast<int>(rows_.size()) - 1);
    }
    // An error replaces the spinner by the retry button, even while loadingMore() is set. With
    // neither, the footer takes no room.
    const bool errors = model_->error() || model_->loadMoreError();
    footer_->setVisible(model_->loadingMore() || errors);
    footerSpinner_->setVisible(!errors);
    footerRetry_->setVisible(errors);
}

QSpacerItem* FlowCard::standIn() const
{
    return new QSpacerItem(0, estimate_, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// Swaps the spacer at a place for a real row. The index must be in range and rows_[index] null,
// since the layout item there is deleted and the entry overwritten.
FlowRow* FlowCard::realise(int index)
{
    // Must be read before the spacer is deleted, because the row takes over this position below.
    const QRect area = rowsLayout_->itemAt(index)->geometry();
    auto* row = new FlowRow(this, finance_, flows_[index], onOpen_, onOpenAccount_, content_);
    delete rowsLayout_->takeAt(index);
    rowsLayout_->insertWidget(index, row);
    rows_[index] = row;
    // Lets eventFilter() see the row gain the focus and make its neighbours.
    row->installEventFilter(this);
    QWidget* before = focusAnchor_;
    for (int k = index - 1; k >= 0; --k) {
        if (rows_[k]) {
            before = rows_[k];
            break;
        }
    }
    // Rows are made in any order, so creation order would give a jumbled tab order. The row goes
    // behind the nearest made row above it, or behind the anchor if there is none.
    QWidget::setTabOrder(before, row);
    if (content_->isVisible()) {
        // Where its stand-in was until the layout places it, so it shows in this frame.
        if (area.isValid()) {
            row->setGeometry(area);
        }
        row->show();
    } // else it shows with the list, styled once the page is in place
    return row;
}

// Measures one made row at the present width and gives every spacer that height, so the scroll
// range comes close to what the finished rows will need. It does nothing before a row exists or
// the content has a width.
void FlowCard::syncEstimate()
{
    // Rows differ little in height: the first one made stands for the others.
    const auto sample = std::find_if(rows_.cbegin(), rows_.cend(), [](FlowRow* row) { return row != nullptr; });
    if (sample == rows_.cend() || content_->width() <= 0) {
        return;
    }
    const int height = (*sample)->heightForWidth(content_->width());
    if (height <= 0 || height == estimate_) {
        return;
    }
    estimate_ = height;
    for (int i = 0; i < rows_.size(); ++i) {
        if (!rows_[i]) {
            rowsLayout_->itemAt(i)->spacerItem()->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
    }
    // A spacer's changed size takes effect only once its layout has been invalidated.
    rowsLayout_->invalidate();
}

// Fills the places near the viewport with rows. At value 1000 with a viewport of 600, the first
// pass covers 1000 to 1600 and the pass a turn later 400 to 2200.
void FlowCard::buildNearView()
{
    // Making rows and changing spacer heights can cause resizes or scrolls that lead back here,
    // hence the flag. The empty check also covers calls made while the constructor is still at
    // work.
    if (buildingRows_ || rows_.isEmpty() || body_->currentWidget() != listPage_) {
        return;
    }
    buildingRows_ = true;
    // The rows in view now; a screen ahead and behind a turn later, so a
    // scroll step shows made rows and the first frame makes only its own.
    const int span = std::max(scroll_->viewport()->height(), 1);
    const int value = scroll_->verticalScrollBar()->value();
    const bool ahead = buildAheadPending_ == BuildAhead::Running;
    const int top = ahead ? value - span : value;
    const int bottom = value + (ahead ? 2 : 1) * span;
    int laidBottom = 0;
    bool rest = false;
    for (int i = 0; i < rows_.size(); ++i) {
        const QRect area = rowsLayout_->itemAt(i)->geometry();
        // Places must run downwards. If row 0 covers 0 to 59, its bottom is 59 and row 1 at 60
        // passes, but an item still at 0 has not been laid out and ends the pass.
        if (area.isEmpty() || area.top() < laidBottom || area.top() > value + 2 * span) {
            break; // not placed yet, or beyond the view
        }
        laidBottom = area.bottom();
        if (!rows_[i] && area.bottom() >= top && area.top() <= bottom) {
            realise(i);
        } else if (!rows_[i] && area.bottom() >= value - span) {
            // Within a screen of the view but outside this pass, so a second pass is wanted. The
            // wider pass makes every such place itself and never sets this.
            rest = true;
        }
    }
    syncEstimate();
    buildingRows_ = false;
    // One wider pass is queued at a time, however many scroll steps come before it. It reads the
    // scroll position when it runs, so it serves the latest one.
    if (rest && buildAheadPending_ == BuildAhead::None) {
        buildAheadPending_ = BuildAhead::Queued;
        QTimer::singleShot(0, this, [this] {
            buildAheadPending_ = BuildAhead::Running;
            buildNearView();
            buildAheadPending_ = BuildAhead::None;
        });
    }
}

// Several model changes in one turn lead to a single afterBuild(). The flag is cleared before the
// call, so a change made during it can queue another.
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

// The order matters: settle the layout, go to the top if asked, then update the fades, make the
// visible rows and check for more. The page may have changed since this was queued, so it is
// tested again.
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
    // A new scroll version asks for a return to the top, done once per version. It is recorded
    // before the move because setValue() can call maybeLoadMore(), which compares the two.
    if (version != seenReset_) {
        seenReset_ = version;
        scroll_->verticalScrollBar()->setValue(0);
    }
    fadeTop_->sync();
    fadeBottom_->sync();
    buildNearView();
    maybeLoadMore();
}

// Asks for the next page when less than 80 pixels remain: at a maximum of 1000, value 921 loads
// and 920 does not. A list shorter than the viewport has a maximum of 0 and so loads at once.
void FlowCard::maybeLoadMore()
{
    // Until afterBuild() has handled a new scroll version, the bar still holds the old list's
    // position, which could ask for a page nobody scrolled to.
    if (!model_ || seenReset_ != static_cast<std::int64_t>(model_->scrollVersion()) ||
        body_->currentWidget() != listPage_) {
        return;
    }
    // After an error, scrolling does not try again; that is left to the retry button.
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

// Shows the filter dialog on a copy of the query and applies its result. Both option lists are
// requested before the dialog is awaited, and the factory captures them by value.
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
    // The card or model may be gone after the wait, so only self is used from here on. No result
    // means the filter stays as it was.
    if (!self || !result || !self->model_) {
        co_return;
    }
    co_await self->model_->filter(*result);
}

// Serves three watched objects: the viewport, the list page and the made rows. It takes no event
// for itself but passes on the base result, so they still handle their own.
bool FlowCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        buildNearView();
    }
    if (event->type() == QEvent::FocusIn) {
        // Tab and Shift+Tab go on to the neighbours of a focused row.
        const auto at = std::find(rows_.cbegin(), rows_.cend(), watched);
        if (at != rows_.cend()) {
            const int index = static_cast<int>(at - rows_.cbegin());
            // A place without a widget cannot take the focus. Making both neighbours on arrival
            // has them in the tab chain before the next key press.
            for (const int k : {index - 1, index + 1}) {
                if (k >= 0 && k < rows_.size() && !rows_[k]) {
                    realise(k);
                }
            }
        }
    }
    if (watched == listPage_ && event->type() == QEvent::Resize) {
        // The fades are in no layout, so they are placed by hand; 7 is their fixed height. A new
        // page height can also change what is left to scroll, hence the syncs.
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
        // Rows get the light or dark flag through their sync(), and the header colours depend on
        // the theme too, so a palette change needs a full pass.
        sync();
    }
}

} // namespace finance
