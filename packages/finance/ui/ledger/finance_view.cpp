/*
 * Builds the finance page: a heading with the period selector, a trend card, three key figures and
 * the income and expense cards, which sit side by side or stacked depending on the width. The
 * model holds the data; its changed signal runs sync(), which refills the heading and figures and
 * starts loading icons ahead of need. User actions run as coroutines that open a sheet, a detail
 * dialog, an import dialog or a drawer, and a detail can lead to an editor and back again. The
 * page or its model can vanish during any wait, so these coroutines hold QPointers and test them
 * again after a co_await before using either.
 */
#include "finance/ui/ledger/finance_view.h"

#include "finance/ui/catalogues/account_drawer.h"
#include "finance/ui/catalogues/account_editor.h"
#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/ledger/flow_card.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_detail_dialog.h"
#include "finance/ui/ledger/flow_dialog.h"
#include "finance/ui/statement_import/import_dialog.h"
#include "finance/ui/ledger/trend_card.h"
#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"
#include "finance/view_models/ledger/finance_detail_view_model.h"
#include "finance/view_models/ledger/finance_flow_editor.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/side_drawer.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/layout/see_through_scroll.h"
#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/picker/date_selector.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace finance {

using foundation::AppTheme;
using foundation::WorkspaceAppearance;

namespace {

// Both ends are included, so countDown(3, 1) gives 3, 2, 1. When from is below to the list is
// empty.
QList<int> countDown(int from, int to)
{
    QList<int> values;
    for (int v = from; v >= to; --v) {
        values.append(v);
    }
    return values;
}

QFont figureFont()
{
    QFont font(QStringLiteral("DIN Alternate"));
    font.setFamilies({QStringLiteral("DIN Alternate"), QStringLiteral("DIN"), QStringLiteral("Microsoft YaHei")});
    font.setPixelSize(23);
    font.setBold(true);
    return font;
}

// One key figure on its rounded tile.
class MetricTile : public QWidget {
public:
    // The figure's label is handed back through value, so Metrics can change its text later. The
    // label itself belongs to the scroll area built around it here.
    MetricTile(const QString& name, const QString& label, QLabel*& value)
    {
        setObjectName(QStringLiteral("finance-metric-") + name);
        setFixedHeight(Metrics::tileHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(0);
        auto* caption = new QLabel(label);
        caption->setObjectName(QStringLiteral("finance-metric-label"));
        caption->setFont(AppTheme::font(12));
        column->addWidget(caption);
        column->addStretch(1);
        value = new QLabel(QStringLiteral("—"));
        value->setObjectName(QStringLiteral("finance-metric-value"));
        value->setFont(figureFont());
        value->setTextFormat(Qt::PlainText);
        // The height follows the 23 pixel figure font: 23 * 1.15 is 26.45, rounded up to 27. A
        // change of the size in figureFont() has to be repeated here, or the digits may be cut
        // off.
        value->setFixedHeight(static_cast<int>(std::ceil(23 * 1.15)));
        // A figure too wide for its tile scrolls sideways instead of wrapping.
        auto* line = new QScrollArea;
        line->setObjectName(QStringLiteral("finance-metric-line"));
        line->setFrameShape(QFrame::NoFrame);
        line->setWidget(value);
        // The label keeps its own size instead of being fitted to the tile, which is what makes a
        // long figure scrollable. In return, whoever changes the text must also call adjustSize().
        line->setWidgetResizable(false);
        line->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        line->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        line->setFixedHeight(value->height());
        foundation::seeThroughScroll(line);
        column->addWidget(line);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, WorkspaceAppearance::isLight(this) ? QColor(Qt::white) : QColor::fromRgba(0xFF2E2E2E));
    }
};

} // namespace

// ----- metrics ---------------------------------------------------------------

Metrics::Metrics(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-metrics"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    // The order matters: values_ is filled in this order, and sync() writes income, expense and
    // net cash flow to it by index.
    const std::pair<const char*, const char*> tiles[] = {{"cash-in", "总收入"}, {"cash-out", "总支出"}, {"cashflow", "现金流"}};
    for (const auto& [name, label] : tiles) {
        QLabel* value = nullptr;
        row->addWidget(new MetricTile(QString::fromLatin1(name), QString::fromUtf8(label), value), 1);
        values_.append(value);
    }
}

// Loading takes precedence, so figures that are already known are also replaced by an ellipsis
// while a load runs. Without an overview, and with no load running, each tile shows a dash.
void Metrics::sync(std::optional<FinanceOverview> overview, bool loading)
{
    const auto text = [&](const FinanceMoney& money) {
        if (loading) {
            return QStringLiteral("…");
        }
        return overview ? money.yuan() : QStringLiteral("—");
    };
    // A default overview stands in so that the amounts can be passed on without a check. Its
    // values are not displayed, because the lambda tests the optional itself.
    const FinanceOverview shown = overview.value_or(FinanceOverview{});
    const QString texts[] = {text(shown.cashIn), text(shown.cashOut), text(shown.netCashflow)};
    for (int i = 0; i < 3; ++i) {
        // Unchanged text is skipped, which spares a new layout on each model change. The size is
        // adjusted after the text because the scroll area does not resize the label.
        if (values_[i]->text() != texts[i]) {
            values_[i]->setText(texts[i]);
            values_[i]->adjustSize();
        }
    }
}

// Climbs from each label through its scroll area to the tile and compares object names, so
// "cash-in" finds the tile named "finance-metric-cash-in". A name that matches nothing gives a
// null string.
QString Metrics::valueText(const QString& name) const
{
    for (QLabel* value : values_) {
        if (value->parentWidget() != nullptr) {
            for (QWidget* w = value; w != nullptr; w = w->parentWidget()) {
                if (w->objectName() == QStringLiteral("finance-metric-") + name) {
                    return value->text();
                }
            }
        }
    }
    return {};
}

// ----- page ------------------------------------------------------------------

FinanceView::FinanceView(FinanceViewModel* model, QWidget* header, Entry onOpenCategories, Entry onOpenChannelAccounts,
                         Services services, QWidget* parent)
    : QWidget(parent), model_(model), header_(header), onOpenCategories_(std::move(onOpenCategories)),
      onOpenChannelAccounts_(std::move(onOpenChannelAccounts)), services_(std::move(services))
{
    setObjectName(QStringLiteral("finance-view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A failed dashboard load shows as an error toast.
    new foundation::ErrorToastListener(this, model, [guard = QPointer<FinanceViewModel>(model)] {
        return guard ? guard->error() : std::nullopt;
    });

    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("module-FINANCE_MANAGEMENT-BUSINESS_FLOW"));
    outer->addWidget(panel_);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    // Without a model or the right to read, the page consists of this one label. The return below
    // comes before the cards are made and the changed signal is connected, so layoutCards() has to
    // cope with a missing grid.
    if (model == nullptr || !model->canRead()) {
        auto* refusal = new QLabel(FinanceViewModel::readRefusal);
        refusal->setObjectName(QStringLiteral("finance-read-refusal"));
        refusal->setAlignment(Qt::AlignCenter);
        panelLayout->addWidget(refusal);
        if (header_ != nullptr) {
            header_->hide();
        }
        return;
    }

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("finance-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every part is made in its place, in the order of the focus chain: a
    // part styled and then moved into the page is styled again, all its
    // widgets with it.
    panelLayout->addWidget(scroll_);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_->setWidget(content);
    foundation::seeThroughScroll(scroll_);

    heading_ = new QWidget(content);
    column->addWidget(heading_);
    heading_->setObjectName(QStringLiteral("finance-heading"));
    auto* wrap = new foundation::FlowLayout(heading_, 20, 16);
    wrap->setContentsMargins(20, 20, 20, 20);
    wrap->setLineAlignment(Qt::AlignJustify);
    if (header_ != nullptr) {
        wrap->addWidget(header_);
    }
    // Created without parameters; syncHeading() supplies the period, the choices and the callbacks
    // at the end of the constructor and after each model change.
    period_ = new foundation::DateSelector({}, heading_);
    period_->setObjectName(QStringLiteral("finance-period"));
    wrap->addWidget(period_);

    auto* dashboard = new QWidget(content);
    column->addWidget(dashboard);
    dashboard->setObjectName(QStringLiteral("finance-dashboard"));
    auto* rows = new QVBoxLayout(dashboard);
    rows->setContentsMargins(20, 0, 20, 20);
    rows->setSpacing(20);
    trend_ = new TrendCard(model, dashboard);
    rows->addWidget(trend_);
    metrics_ = new Metrics(dashboard);
    rows->addWidget(metrics_);
    auto* cards = new QWidget(dashboard);
    rows->addWidget(cards);
    column->addStretch(1);
    cards_ = new QGridLayout(cards);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(20);
    const QPointer<FinanceView> self(this);
    // Makes the "new flow" callback for one record type. The coroutine is started without waiting
    // for it, and the pointer is tested at the click because the callback may be kept longer than
    // the page lives.
    const auto create = [self](const QString& type) {
        return [self, type] {
            if (self) {
                QCoro::connect(self->_create(type), self.data(), [] {});
            }
        };
    };
    const FlowCard::OnOpen open = [self](const FinanceFlowSummary& row) {
        if (self) {
            QCoro::connect(self->_showDetail(row), self.data(), [] {});
        }
    };
    // Stays an empty function when the model has no account creator, so the cards are given no
    // account action to call.
    FlowCard::OnOpen account;
    if (model->accountCreator() != nullptr) {
        account = [self](const FinanceFlowSummary& row) {
            if (self) {
                self->_openAccount(row);
            }
        };
    }
    // The cards get their parent here but no grid cell yet. layoutCards() places them, and its
    // count check makes sure that happens on the first run.
    income_ = new FlowCard(model->income(), cardHeight, model, create(QStringLiteral("INCOME")), open, account, cards);
    expense_ =
        new FlowCard(model->expense(), cardHeight, model, create(QStringLiteral("OUTCOME")), open, account, cards);

    connect(model, &FinanceViewModel::changed, this, &FinanceView::sync);
    // The column's width is known only once the scroll area laid out its viewport.
    scroll_->viewport()->installEventFilter(this);
    layoutCards();
    // The signal reports later changes only, so the state the model already has is shown by this
    // first call.
    sync();
}

FinanceView::~FinanceView()
{
    // Workers notice the page is gone before they take the next URL.
    _preloadQueue.reset();
}

// A page with a parent counts as mounted even while it is hidden; a hidden page without a parent
// does not.
bool FinanceView::mounted() const
{
    return isVisible() || parentWidget() != nullptr;
}

void FinanceView::sync()
{
    if (model_ == nullptr || model_->disposed()) {
        return;
    }
    syncHeading();
    const std::optional<FinanceDashboard> dashboard = model_->data();
    metrics_->sync(dashboard ? std::optional(dashboard->overview) : std::nullopt, model_->loading());
    // Runs on each model change but returns early while the icon catalogue is the same, so
    // repeated calls cost little.
    _preloadIcons();
}

void FinanceView::syncHeading()
{
    FinanceViewModel* model = model_;
    foundation::DateSelectorParams params;
    params.year = model->year();
    // The model uses 0 for "no month" and "no day", while the selector expects an empty optional.
    // Month 5 with day 0 therefore shows May with no day chosen.
    params.month = model->month() == 0 ? std::nullopt : std::optional(model->month());
    params.day = model->day() == 0 ? std::nullopt : std::optional(model->day());
    params.showDay = true;
    // The newest choice comes first. If the last available month is 3, the menu offers 3, 2, 1, so
    // later months cannot be picked.
    params.years = countDown(model->businessToday().wall.year, 2000);
    params.months = countDown(model->lastAvailableMonth(), 1);
    params.days = countDown(model->lastAvailableDay(), 1);
    // The selector keeps the callbacks, so they hold a guarded pointer to the model and do nothing
    // once it is gone.
    const QPointer<FinanceViewModel> guard(model);
    params.onYearChanged = [guard](int year) {
        if (guard) {
            QCoro::connect(guard->selectYear(year), guard.data(), [] {});
        }
    };
    params.onMonthChanged = [guard](std::optional<int> month) {
        if (guard) {
            QCoro::connect(guard->selectMonth(month), guard.data(), [] {});
        }
    };
    params.onDayChanged = [guard](std::optional<int> day) {
        if (guard) {
            QCoro::connect(guard->selectDay(day), guard.data(), [] {});
        }
    };
    params.yearKey = QStringLiteral("finance-period-year");
    params.monthKey = QStringLiteral("finance-period-month");
    params.dayKey = QStringLiteral("finance-period-day");
    params.menuKey = QStringLiteral("finance-period-menu");
    period_->setParams(std::move(params));
}

void FinanceView::layoutCards()
{
    if (cards_ == nullptr) {
        return;
    }
    // The 40 pixels are the dashboard's left and right margins of 20 each. A viewport 1000 wide
    // leaves 960 for the cards, and that is what is compared with wideFrom.
    const int available = scroll_->viewport()->width() - 40;
    const bool wide = available >= wideFrom;
    // Bounded: the workspace gives the page its height.
    const int height = wide ? std::max(cardHeight, this->height() - heightReserve) : cardHeight;
    // Resizes arrive often and from two places, so an unchanged arrangement is left alone. The
    // count of 2 is missing on the first run, which forces the cards into the grid even if the
    // stored values happen to match.
    if (wide == sideBySide_ && height == listHeight_ && cards_->count() == 2) {
        return;
    }
    sideBySide_ = wide;
    listHeight_ = height;
    // Both cards leave the grid before they are added again, since the expense card may change
    // cells. Removing them from the layout does not delete them or change their parent.
    cards_->removeWidget(income_);
    cards_->removeWidget(expense_);
    cards_->addWidget(income_, 0, 0, Qt::AlignTop);
    // Wide puts the expense card in row 0, column 1; narrow puts it in row 1, column 0. The
    // stretch of column 1 drops to 0 when stacked, so the empty column takes no share of the
    // width.
    cards_->addWidget(expense_, wide ? 0 : 1, wide ? 1 : 0, Qt::AlignTop);
    cards_->setColumnStretch(0, 1);
    cards_->setColumnStretch(1, wide ? 1 : 0);
    for (QWidget* card : {income_, expense_}) {
        if (auto* flowCard = qobject_cast<FlowCard*>(card)) {
            flowCard->setCardHeight(height);
        }
        card->setFixedHeight(height);
    }
    income_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    expense_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool FinanceView::eventFilter(QObject* watched, QEvent* event)
{
    if (scroll_ != nullptr && watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        layoutCards();
    }
    // The event is passed on after the cards are arranged, so the viewport still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

// The viewport's filter covers changes of width, but side by side the card height also depends on
// the page's own height, which is read here.
void FinanceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

void FinanceView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal) {
        const int pixels = FlowIcon::cachePixels(devicePixelRatioF());
        if (pixels != _cachePixels) {
            // The catalogue is the same on the new screen, so without this reset _preloadIcons()
            // would return early and no icon would be fetched at the new pixel size.
            _preloadedIcons.reset();
            _preloadIcons();
        }
    }
}

void FinanceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(path, WorkspaceAppearance::isLight(this) ? QColor::fromRgba(0xFFF3F3F3) : QColor::fromRgba(0xFF222222));
}

// ----- icon pre-caching ----------------------------------------------------------

void FinanceView::_preloadIcons()
{
    if (model_ == nullptr) {
        return;
    }
    _cachePixels = FlowIcon::cachePixels(devicePixelRatioF());
    const QList<FinanceIcon> icons = model_->iconCatalog();
    // The lists are compared in order, so a reordered catalogue also counts as new and is queued
    // again.
    if (_preloadedIcons && *_preloadedIcons == icons) {
        return;
    }
    _preloadedIcons = icons;
    QStringList urls;
    QSet<QString> seen;
    for (const FinanceIcon& icon : icons) {
        // Icons without a URL are skipped, and a URL shared by several icons is queued once, at
        // its first position.
        if (!icon.url.isEmpty() && !seen.contains(icon.url)) {
            seen.insert(icon.url);
            urls.append(icon.url);
        }
    }
    _preloadQueue = std::make_shared<QStringList>(urls);
    // Starts just the workers that are lacking, because running ones move to the new queue by
    // themselves. If maxPreloads were 4, ten URLs with one active worker would start 3; two URLs
    // with three active give -1 and start none. The number is fixed before the loop because each
    // started worker raises activePreloads_ at once.
    const int start = std::min(maxPreloads, static_cast<int>(urls.size())) - activePreloads_;
    for (int i = 0; i < start; ++i) {
        QCoro::connect(_preloadNext(), this, [] {});
    }
}

// One worker that loads URLs one after another until the queue is empty or the page is gone. After
// each wait it goes through the guarded pointer, never through this.
QCoro::Task<void> FinanceView::_preloadNext()
{
    QPointer<FinanceView> self(this);
    ++activePreloads_;
    const int pixels = _cachePixels;
    for (;;) {
        // Always the newest queue: a catalogue change moves every worker on.
        std::shared_ptr<QStringList> queue = self ? self->_preloadQueue : nullptr;
        if (!self || !queue || queue->isEmpty()) {
            break;
        }
        // The URL leaves the queue before the wait, so another worker that runs meanwhile takes
        // the next one instead of the same.
        const QString url = queue->takeFirst();
        try {
            if (self->services_.precache) {
                co_await self->services_.precache(url, pixels);
            } else {
                co_await foundation::defaultImageLoader().load(QUrl(url));
            }
        } catch (...) {
            // A picture that cannot be had now is loaded again where it is shown.
        }
    }
    // The count lives in the page, so it is lowered only while the page exists. Missing this step
    // would leave fewer workers for the next catalogue.
    if (self) {
        --self->activePreloads_;
    }
}

// ----- dialogs -------------------------------------------------------------------

QCoro::Task<void> FinanceView::_create(QString recordType)
{
    if (model_ == nullptr) {
        co_return;
    }
    FinanceFlowEditor::Services editorServices;
    editorServices.pickAttachments = services_.pickAttachments;
    // The empty optional means there is no original flow, so the sheet starts a new one. Ownership
    // of the editor passes to _entryEditor().
    co_await _entryEditor(model_->_editor(std::move(recordType), std::nullopt, std::move(editorServices)));
}

// Takes a guarded pointer instead of running on the page itself, so a sheet can call it at any
// later time; with the page gone it ends without doing anything.
QCoro::Task<void> FinanceView::importFrom(QPointer<FinanceView> view)
{
    if (view) {
        co_await view->_import();
    }
}

QCoro::Task<void> FinanceView::_import()
{
    QPointer<FinanceView> self(this);
    if (model_ == nullptr || !model_->canImport()) {
        co_return;
    }
    FinanceImportOptions options;
    options.pickFiles = services_.pickImportFiles;
    options.saveFile = services_.save;
    const std::shared_ptr<FinanceImportViewModel> importModel(model_->createImport(std::move(options), services_.events));
    // Disposed when the dialog has closed, also when showing it failed.
    struct Release {
        FinanceImportViewModel* model;
        // Runs before importModel gives up its reference, because locals are destroyed in reverse
        // order, so the model is still alive when it is disposed.
        ~Release() { model->dispose(); }
    } release{importModel.get()};
    co_await showFinanceDialogAny(this, [importModel]() -> QWidget* { return new ImportDialog(importModel.get()); },
                                  false);
}

// Runs one flow sheet from loading the draft to the messages after closing. The coroutine owns the
// editor by value, so it lives until the last step, including a detail dialog opened from here.
QCoro::Task<void> FinanceView::_entryEditor(std::unique_ptr<FinanceFlowEditor> editor)
{
    QPointer<FinanceView> self(this);
    QPointer<FinanceViewModel> model(model_);
    // The editor is released however this ends.
    struct Release {
        FinanceFlowEditor* editor;
        ~Release() { editor->dispose(); }
    } release{editor.get()};
    try {
        co_await editor->loadDraft();
        if (!self || !model || !editor->allowed()) {
            co_return;
        }
        // The builder may be copied, which a unique_ptr would not allow, so it captures a plain
        // pointer. That holds because this coroutine keeps the editor while it waits for the
        // sheet.
        FinanceFlowEditor* sheetEditor = editor.get();
        // A new flow may be brought in by statement instead.
        FlowDialog::Action importAction;
        if (!sheetEditor->original() && model->canImport()) {
            importAction = [self]() -> QCoro::Task<void> { return FinanceView::importFrom(self); };
        }
        const auto builder = [self, model, sheetEditor, importAction]() -> QWidget* {
            return new FlowDialog(*model, *sheetEditor, importAction, self->onOpenCategories_,
                                  self->onOpenChannelAccounts_, self->services_.save);
        };
        // The sheet answers the flow to show afterwards, if any.
        const std::optional<DomainId> shown = co_await showFinanceDialog<DomainId>(this, builder, false);
        // The sheet can close because the window went: then the page, its
        // model and the draft store behind them may be gone, and the sheet
        // has already written its draft as it closed.
        if (!self || !model || model->disposed()) {
            co_return;
        }
        // A new flow's unsent input stays as a draft.
        co_await editor->saveDraft();
        // Saving the draft is another wait, so everything is tested anew, including that the page
        // still uses the same model.
        if (!self || self->model_ != model || !model || model->disposed()) {
            co_return;
        }
        if (const auto& failure = editor->draftFailure()) {
            foundation::AppToast::error(self, *failure);
        }
        if (editor->saved()) {
            foundation::AppToast::success(self, savedText);
        }
        if (shown) {
            std::optional<FinanceFlowSummary> summary;
            // An existing flow closed without a save hands its known data to the detail dialog.
            // After a save, or for a new flow, the summary stays empty and the detail is opened by
            // id alone.
            if (!editor->saved() && editor->original()) {
                summary = *editor->original();
            }
            co_await self->_showDetailById(*shown, summary);
        }
    } catch (...) {
        // Failures from any step above end up here, and are shown as a toast if there is still a
        // page to show it on.
        if (self) {
            foundation::AppToast::error(self, foundation::failureMessage(std::current_exception()));
        }
    }
}

QCoro::Task<void> FinanceView::_showDetail(FinanceFlowSummary summary)
{
    // The id is copied first because the summary is moved in the same call below, and the order in
    // which arguments are evaluated is not fixed.
    const DomainId id = summary.id;
    co_await _showDetailById(id, std::move(summary));
}

QCoro::Task<void> FinanceView::_showDetailById(DomainId id, std::optional<FinanceFlowSummary> summary)
{
    QPointer<FinanceView> self(this);
    QPointer<FinanceViewModel> model(model_);
    if (!model) {
        co_return;
    }
    QPointer<FinanceDetailViewModel> detail = model->openDetailById(id);
    if (!detail) {
        co_return;
    }
    // Not awaited, so the dialog opens right away while the refresh is still under way.
    QCoro::connect(detail->refresh(), detail.data(), [] {});
    std::optional<FinanceFlow> edit;
    try {
        edit = co_await showFlowDetailDialog(this, *model, *detail, std::move(summary), services_.save);
    } catch (...) {
    }
    // A returned flow means the user wants to edit it. The right to write is asked again, since it
    // may have changed while the dialog was open, and the detail is closed before the editor takes
    // over.
    if (edit && self && model && !model->disposed() && model->canWrite()) {
        model->closeDetail();
        FinanceFlowEditor::Services editorServices;
        editorServices.pickAttachments = self->services_.pickAttachments;
        co_await self->_entryEditor(model->edit(*edit, std::move(editorServices)));
    }
    // The editor may have opened another detail through this same method, so the model's detail is
    // closed only if it is still the one opened here.
    if (model && !model->disposed() && detail && model->detail() == detail) {
        model->closeDetail();
    }
}

void FinanceView::_openAccount(FinanceFlowSummary summary)
{
    if (model_ == nullptr || model_->accountCreator() == nullptr) {
        return;
    }
    FinanceChannelAccountsViewModel* creator = model_->accountCreator();
    // One drawer at a time: a request is dropped while another is open or while the creator is
    // still changing an account.
    if (creator->mutating() || drawer_ != nullptr) {
        return;
    }
    // Stored before the drawer is built, because the builder reads the flow from the page rather
    // than from its own captures.
    _accountSource = std::move(summary);
    QPointer<FinanceView> self(this);
    QPointer<FinanceChannelAccountsViewModel> guard(creator);
    const auto builder = [self, guard]() -> QWidget* {
        if (!self || !guard) {
            return nullptr;
        }
        const auto close = [self] {
            if (self) {
                self->_closeAccount();
            }
        };
        auto* editor = new AccountEditor(guard, close, self->services_.pickCredential, std::nullopt, self->_accountSource);
        auto* drawer = new AccountDrawer(QStringLiteral("新增渠道账号"), guard, close, editor);
        drawer->setObjectName(QStringLiteral("finance-account-drawer"));
        // Remembered so that _closeAccount() can find the drawer and _openAccount() can refuse a
        // second one.
        self->drawer_ = drawer;
        return drawer;
    };
    foundation::SideDrawerOptions options;
    options.width = AccountDrawer::kWidth;
    // Turns an opacity between 0 and 1 into an alpha between 0 and 255, dropping the fraction: 0.5
    // would give 127.
    options.barrierColor = QColor(0, 0, 0, static_cast<int>(255 * AccountDrawer::kVeilOpacity));
    QCoro::connect(foundation::showSideDrawer(this, builder, options), this, [](std::any) {});
}

// Reached through the close callback shared by the editor and the drawer; without a drawer it does
// nothing.
void FinanceView::_closeAccount()
{
    if (drawer_ != nullptr) {
        foundation::closeAppDialog(drawer_);
    }
}

} // namespace finance
