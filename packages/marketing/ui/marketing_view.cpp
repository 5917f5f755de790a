/*
 * Shows the KOL table with its toolbar and row actions, and the dialogs that add a KOL or edit a
 * rate. The page and the add dialog redraw from their view models whenever these emit changed,
 * while user input goes back as coroutines started with run(). A coroutine can outlive the widget
 * that started it, so those that touch the widget after a wait hold a QPointer and test it first.
 * Adding, editing, toggling and removing each ask for the admin password before anything is sent.
 */
#include "marketing/ui/marketing_view.h"

#include "marketing/ui/marketing_dialogs.h"
#include "foundation/ui/theme/line_icons.h"
#include "marketing/ui/marketing_widgets.h"
#include "marketing/ui/marketing_texts.h"

#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_count_badge.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/table/paged_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

using namespace foundation;

namespace marketing {

namespace {

// The order must match table columns 1 to 5, since build() maps both ways by position: a click on
// column 3 sorts by sortFields[2], the commission amount.
const std::array<KolSortField, 5> sortFields{KolSortField::commissionRate, KolSortField::invitedUsers,
                                             KolSortField::commissionAmount, KolSortField::withdrawnAmount,
                                             KolSortField::balance};


// Keeps the widget of the last build if it is already a button. Text and action are set again each
// time, because the same cell may now stand for another KOL.
AppButton* textButtonCell(QWidget* previous, const QString& text, std::function<void()> onPressed)
{
    auto* button = qobject_cast<AppButton*>(previous);
    if (button == nullptr) {
        button = AppButton::textButton(text);
        button->setType(QStringLiteral("primary"));
    }
    button->setText(text);
    button->setOnPressed(std::move(onPressed));
    return button;
}

// A rate of 15 gives "15%"; a KOL without a rate gives an empty string.
QString rateText(const Kol& kol)
{
    return kol.commissionRate ? QString::number(*kol.commissionRate) + QLatin1Char('%') : QString();
}

// The add dialog's submits: which was started last and how it ended.
class SubmitTracker final : public QObject {
    Q_OBJECT
public:
    int started = 0;
    int latestEnded = 0;
    bool latestResult = false;
    // Also true before the first submit, when both counters are 0, so add() checks `started` as
    // well.
    bool latestSettled() const { return latestEnded == started; }

signals:
    void settled();
};

// The arguments are taken by value and live in the coroutine frame, which keeps the model and the
// tracker alive even when the dialog that started the submit is gone.
QCoro::Task<bool> trackedSubmit(std::shared_ptr<MarketingCandidateViewModel> model,
                                std::shared_ptr<SubmitTracker> tracker, QString rate, QString password)
{
    const int call = ++tracker->started;
    const auto settle = [&](bool result) {
        // Only the newest call may record its result. If call 1 ends after call 2 has started,
        // `started` is 2 and the result of call 1 is dropped, but settled() is still emitted and
        // the waiter looks again.
        if (call == tracker->started) {
            tracker->latestEnded = call;
            tracker->latestResult = result;
        }
        emit tracker->settled();
    };
    try {
        const bool result = co_await model->submit(rate, password);
        settle(result);
        co_return result;
    } catch (...) {
        // A failed submit has to settle too, or add() would wait for it without end. The exception
        // still goes on to the dialog, which shows it.
        settle(false);
        throw;
    }
}


} // namespace

MarketingView::MarketingView(MarketingViewModel* model, QWidget* title, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("marketing-view"));
    QList<QWidget*> actions;
    // Readers get the search box and editors the add button; with neither right no toolbar is
    // made, which is why sync() tests the pointer.
    if (model->mayRead() || model->mayEdit()) {
        ManagementToolbarParams params;
        params.showSearch = model->mayRead();
        params.placeholder = QStringLiteral("搜索昵称");
        params.maxLength = 80;
        params.searchKey = QStringLiteral("marketing-search");
        params.onSearch = [this](const QString& text) {
            if (model_) {
                run(this, model_->search(text));
            }
        };
        if (model->mayEdit()) {
            params.createLabel = QStringLiteral("添加");
            params.onCreate = [this] { run(this, add()); };
        }
        toolbar_ = new ManagementToolbar(params);
        actions.push_back(toolbar_);
    }

    QWidget* content = nullptr;
    if (model->mayRead()) {
        body_ = ResourceBody::of<MarketingPage<Kol>>(
            model, [this](const MarketingPage<Kol>& page, QWidget* previous) { return build(page, previous); });
        // Reloads caused by withdraw changes keep the table on screen.
        body_->setKeepContent([guarded = QPointer<MarketingViewModel>(model)] { return guarded && guarded->retainData(); });
        content = body_;
    } else {
        auto* denied = new QLabel(QStringLiteral("当前角色没有普丽摩营销查看权限"));
        denied->setObjectName(QStringLiteral("marketing-denied"));
        denied->setAlignment(Qt::AlignCenter);
        content = denied;
    }
    auto* panel = new WorkPanel(content, title, actions);
    panel->setObjectName(QStringLiteral("module-PLIMO_MARKETING"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    connect(model, &DisposeGuard::changed, this, &MarketingView::sync);
    // The signal reports later changes only, so the state the model has now is applied by hand.
    sync();
}

// Runs on each change of the model. The toolbar is locked while a change is being sent, so neither
// a search nor another add can start from it meanwhile.
void MarketingView::sync()
{
    if (!model_) {
        return;
    }
    if (toolbar_ != nullptr) {
        toolbar_->setEnabled(!model_->mutating());
    }
    if (body_ != nullptr) {
        body_->sync();
    }
}

QWidget* MarketingView::build(const MarketingPage<Kol>& page, QWidget* previous)
{
    // The column texts, row keys and cell builder below capture `this` and read rows by index
    // after this method has returned, so the items are kept in a member and replaced together with
    // the row count.
    rows_ = page.items;
    ManagementTableParams params;
    params.headers = {QStringLiteral("昵称"),           QStringLiteral("分成百分比"),     QStringLiteral("邀请用户数"),
                      QStringLiteral("已获分成金额（元）"), QStringLiteral("已提现金额（元）"), QStringLiteral("未提现金额（元）"),
                      QStringLiteral("状态"),           QStringLiteral("操作")};
    // Wraps a getter on a KOL into the row-number function a column takes; the row is looked up at
    // call time, not when the column is made.
    const auto texts = [this](std::function<QString(const Kol&)> text) {
        return [this, text](int row) -> std::optional<QString> { return text(rows_.at(row)); };
    };
    params.columns = {
        TableColumn::growing(100, std::numeric_limits<double>::infinity(), texts([](const Kol& k) { return k.nickname; })),
        TableColumn::growing(64, 320, texts([](const Kol& k) { return k.commissionRate ? rateText(k) : QStringLiteral("设置"); })),
        TableColumn::growing(64, 320, texts([](const Kol& k) { return QString::number(k.invitedUsers); })),
        TableColumn::growing(64, 320, texts([](const Kol& k) { return k.commissionAmount; })),
        TableColumn::growing(64, 320, texts([](const Kol& k) { return k.withdrawnAmount; })),
        TableColumn::growing(64, 320, texts([](const Kol& k) { return k.balance; })),
        TableColumn::fixed(110),
        TableColumn::fixed(140),
    };
    params.rowCount = static_cast<int>(rows_.size());
    params.rowHeight = 76;
    params.headerHeight = 42;
    params.rowKey = [this](int row) { return rows_.at(row).userId.value(); };
    params.cellBuilder = [this](int row, int column, QWidget* prev) { return cell(rows_.at(row), column, prev); };
    params.sortableColumns = {1, 2, 3, 4, 5};
    if (const auto field = model_->sortField()) {
        // The reverse of the mapping in onSort: balance stands at index 4, so column 5 is marked
        // as sorted. Column 0, the nickname, is not sortable, hence the added 1.
        params.sortColumnIndex = 1 + static_cast<int>(std::find(sortFields.begin(), sortFields.end(), *field) - sortFields.begin());
        params.sortAscending = model_->ascending();
    }
    // Without a handler the headers cannot start a sort, and with it a reload, while a change is
    // being sent.
    if (!model_->mutating()) {
        params.onSort = [this](int column, std::optional<bool> ascending) {
            if (model_ && column >= 1 && column <= 5) {
                run(this, model_->sort(sortFields[static_cast<std::size_t>(column - 1)], ascending));
            }
        };
    }

    const TablePaginationParams pager = pagerFor(this, model_.data(), page.pageNo, page.pageSize, page.total);

    QWidget* box = previous;
    // The first build makes the table with its pager and remembers both; later builds get that
    // same box back and only push new parameters into it.
    if (box == nullptr) {
        auto* paged = new foundation::PagedTable(QStringLiteral("marketing"));
        table_ = paged->table();
        pager_ = paged->pagination();
        box = paged;
    }
    table_->sync(std::move(params));
    pager_->setParams(pager);
    return box;
}

// Fills one cell, given the widget that stood there before. Each branch reuses that widget when
// its kind fits and then sets name, text, state and action afresh, as the row may now show another
// KOL. Handlers capture the KOL by value, so an action applies to the record that was drawn even
// if the rows are replaced meanwhile.
QWidget* MarketingView::cell(const Kol& kol, int column, QWidget* previous)
{
    const bool busy = model_->loading() || model_->mutating();
    const bool editor = model_->mayEdit();
    const QString id = kol.userId.value();
    switch (column) {
    case 0:
        return foundation::TableValue::reuse(previous, kol.nickname);
    case 1: {
        // The rate can be edited only by an editor and only when the account exists; otherwise it
        // is plain text, empty for a missing rate.
        if (!editor || !kol.accountPresent) {
            return foundation::TableValue::reuse(previous, rateText(kol));
        }
        auto* button = textButtonCell(previous, kol.commissionRate ? rateText(kol) : QStringLiteral("设置"),
                                      [this, kol] { run(this, edit(kol)); });
        button->setToolTip(QStringLiteral("修改分成比例"));
        button->setObjectName(QStringLiteral("edit-rate-") + id);
        button->setEnabled(!busy);
        return button;
    }
    case 2: {
        auto* button = textButtonCell(previous, QString::number(kol.invitedUsers), [this, kol] { run(this, invitees(kol)); });
        button->setObjectName(QStringLiteral("invitees-kol-") + id);
        return button;
    }
    case 3:
        return foundation::TableValue::reuse(previous, kol.commissionAmount);
    case 4:
        return foundation::TableValue::reuse(previous, kol.withdrawnAmount);
    case 5:
        return foundation::TableValue::reuse(previous, kol.balance);
    case 6: {
        if (!kol.accountPresent) {
            return foundation::TableValue::reuse(previous, QStringLiteral("账户缺失"));
        }
        auto* status = qobject_cast<LabeledSwitch*>(previous);
        if (status == nullptr) {
            status = new LabeledSwitch;
        }
        const QString label = statusText(kol.status);
        // Always the loaded state: a refused toggle leaves the switch as it was.
        status->setValue(kol.status == QStringLiteral("ENABLED"));
        status->setLabel(label);
        status->setSemanticsLabel(kol.nickname + QStringLiteral("状态：") + label);
        status->setSwitchKey(QStringLiteral("status-kol-") + id);
        // The new switch position is ignored: toggle() works from the loaded record, and the
        // switch is set from the model on the next build.
        status->setOnChanged([this, kol](bool) { run(this, toggle(kol)); });
        status->setEnabled(editor && !busy);
        return status;
    }
    default:
        break;
    }
    if (!editor) {
        // A plain QWidget has no type of its own to cast to, so the placeholder is recognised by
        // its object name.
        return previous != nullptr && previous->objectName() == QLatin1String("kol-operations-empty") ? previous : [] {
            auto* empty = new QWidget;
            empty->setObjectName(QStringLiteral("kol-operations-empty"));
            return empty;
        }();
    }
    // Recognised by name as well. The buttons are made once per box, while everything that depends
    // on the KOL is set below on each pass.
    QWidget* box = previous != nullptr && previous->objectName() == QLatin1String("kol-operations") ? previous : nullptr;
    if (box == nullptr) {
        box = new QWidget;
        box->setObjectName(QStringLiteral("kol-operations"));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* withdrawButton = AppButton::iconButton(paymentsIcon(), QStringLiteral("提现申请"));
        withdrawButton->setFixedSize(40, 40);
        auto* badge = new AppCountBadge;
        badge->setButton(withdrawButton);
        badge->setBadgeHeight(16);
        badge->setOffset(QPointF(0, 2));
        auto* deleteButton = AppButton::iconButton(deleteIcon(), QStringLiteral("删除"));
        deleteButton->setType(QStringLiteral("danger"));
        deleteButton->setFixedSize(40, 40);
        deleteButton->setToolTip(QStringLiteral("删除"));
        layout->addWidget(badge);
        layout->addWidget(deleteButton);
        layout->addStretch(1);
    }
    auto* badge = box->findChild<AppCountBadge*>();
    auto* withdrawButton = badge->button();
    AppButton* deleteButton = nullptr;
    // The search is recursive and also finds the button inside the badge, so that one is skipped
    // and the other is the delete button. A third AppButton in this box would make the choice
    // ambiguous.
    for (auto* button : box->findChildren<AppButton*>()) {
        if (button != withdrawButton) {
            deleteButton = button;
        }
    }
    const auto pending = kol.pendingWithdrawRequests;
    withdrawButton->setObjectName(QStringLiteral("withdraw-kol-") + id);
    // Three pending requests read "提现申请 3 笔"; with none the tooltip is the bare action name.
    withdrawButton->setToolTip(pending >= 1 ? QStringLiteral("提现申请 %1 笔").arg(pending) : QStringLiteral("提现申请"));
    withdrawButton->setOnPressed([this, kol] { run(this, withdraw(kol)); });
    withdrawButton->setEnabled(!busy);
    badge->setKey(QStringLiteral("withdraw-badge-") + id);
    badge->setCount(static_cast<int>(pending));
    deleteButton->setObjectName(QStringLiteral("delete-kol-") + id);
    deleteButton->setOnPressed([this, kol] { run(this, remove(kol)); });
    // Removing needs an existing account, whereas the withdraw requests stay reachable for a row
    // whose account is missing.
    deleteButton->setEnabled(kol.accountPresent && !busy);
    return box;
}

// Owns the whole life of an add: makes the candidate model, shows the dialog, waits for the latest
// submit, reports success and disposes the model last. The dialog may be closed while a submit is
// still running, so its outcome is read from the tracker and not from the dialog's result.
QCoro::Task<void> MarketingView::add()
{
    QPointer<MarketingView> self(this);
    if (!model_) {
        co_return;
    }
    std::shared_ptr<MarketingCandidateViewModel> candidates = model_->candidates();
    const bool mayRead = model_->mayRead();
    // A QCoro task starts when it is called, so the candidates load while the dialog opens. The
    // task is kept and awaited at the end.
    auto firstLoad = candidates->refresh();
    // The dialog may close before a submit answers; the page waits for the latest one.
    auto tracker = std::make_shared<SubmitTracker>();
    try {
        co_await showAppDialog<bool>(this, [candidates, tracker] {
            return new AddDialog(candidates.get(), [candidates, tracker](QString rate, QString password) {
                return trackedSubmit(candidates, tracker, std::move(rate), std::move(password));
            });
        });
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(self, foundation::failureMessage(std::current_exception()));
    }
    bool added = false;
    if (tracker->started > 0) {
        // settled() also comes from older submits, so the condition is tested again after each
        // signal: with submits 1 and 2 open, the end of 1 leaves the loop waiting for 2.
        while (!tracker->latestSettled()) {
            co_await qCoro(tracker.get(), &SubmitTracker::settled);
        }
        added = tracker->latestResult;
    }
    if (added && self) {
        AppToast::success(this, QStringLiteral("已添加 KOL"));
        // A user who may add but not read has no table to bring up to date, so only the toast is
        // shown.
        if (mayRead && model_) {
            co_await model_->added();
        }
    }
    // Reached after a failed dialog too, since the catch above does not return. The wait that
    // follows keeps the first load from outliving this coroutine.
    candidates->dispose();
    co_await firstLoad;
}

// The dialog does the saving itself and closes with true only on success. Closing it any other way
// yields no value or false, and then nothing is announced here.
QCoro::Task<void> MarketingView::edit(Kol kol)
{
    QPointer<MarketingView> self(this);
    QPointer<MarketingViewModel> model = model_;
    const auto saved = co_await showAppDialog<bool>(this, [model, kol] { return new EditDialog(model.data(), kol); });
    if (self && saved.value_or(false)) {
        AppToast::success(this, QStringLiteral("KOL 配置已保存"));
    }
}

QCoro::Task<void> MarketingView::toggle(Kol kol)
{
    QPointer<MarketingView> self(this);
    const auto password = co_await showAdminPasswordDialog(this);
    // `self` is tested before `model_`, because `model_` is a member and may be read only while
    // the view exists. A cancelled password still runs sync(), which brings the body back in line
    // with the model.
    if (!password || !self || !model_) {
        if (self) {
            sync();
        }
        co_return;
    }
    try {
        // The await stands left of `self` on purpose: && evaluates in order, so the view is tested
        // after the wait, when it may already be gone.
        if (co_await model_->toggle(kol, *password) && self) {
            AppToast::success(this, QStringLiteral("KOL 状态已更新"));
        }
    } catch (const std::exception& refused) {
        // Refused before sending (a KOL without a rate): the switch stays as loaded.
        if (self) {
            AppToast::error(this, failureMessage(refused));
        }
    }
    if (self) {
        sync();
    }
}

// Asks twice, first for consent and then for the password, and stops at the first refusal. The
// view is tested after each wait because it can close while either dialog is open.
QCoro::Task<void> MarketingView::remove(Kol kol)
{
    QPointer<MarketingView> self(this);
    const bool confirmed = co_await confirmAction(
        this, QStringLiteral("删除“") + kol.nickname +
                  QStringLiteral("”的 KOL 身份？用户账号、余额及历史邀请和分成记录将保留，之后可重新添加。"));
    if (!confirmed || !self) {
        co_return;
    }
    const auto password = co_await showAdminPasswordDialog(this);
    if (!password || !self || !model_) {
        co_return;
    }
    if (co_await model_->remove(kol, *password) && self) {
        AppToast::success(this, QStringLiteral("已移除 KOL 身份"));
    }
}

// Follows the same pattern as add(): the load starts before the dialog opens, and the model is
// disposed after it closes or fails to open. The shared pointer in this frame keeps the model
// alive for the dialog, which is handed only a raw pointer.
QCoro::Task<void> MarketingView::invitees(Kol kol)
{
    if (!model_) {
        co_return;
    }
    std::shared_ptr<MarketingDetailViewModel> details = model_->invitees(kol);
    auto firstLoad = details->refresh();
    const QPointer<MarketingView> self(this);
    try {
        co_await showAppDialog<bool>(this, [details] { return new DetailsDialog(details.get()); });
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(self, foundation::failureMessage(std::current_exception()));
    }
    details->dispose();
    co_await firstLoad;
}

// Neither loads nor disposes the model here, unlike invitees(): the dialog receives shared
// ownership and does both itself.
QCoro::Task<void> MarketingView::withdraw(Kol kol)
{
    if (!model_) {
        co_return;
    }
    std::shared_ptr<MarketingWithdrawRequestsViewModel> requests = model_->withdrawal(kol);
    co_await showAppDialog<bool>(this, [requests] { return new WithdrawRequestsDialog(requests); });
}

namespace {

// One candidate of the add dialog: a radio mark, the nickname and under it the
// user ID, both lines whole; the chosen row is highlighted.
class CandidateRow final : public QAbstractButton {
public:
    CandidateRow(const KolCandidate& candidate, bool chosen)
        : nickname_(candidate.nickname), id_(QStringLiteral("用户 ID：") + candidate.userId.value())
    {
        setObjectName(QStringLiteral("candidate-") + candidate.userId.value());
        setText(nickname_ + QLatin1Char('\n') + id_);
        setAccessibleName(nickname_ + QStringLiteral("，") + id_);
        // Checkable so that the choice can be set here and drawn by paintEvent(); the empty
        // nextCheckState() keeps clicks from flipping it.
        setCheckable(true);
        setChecked(chosen);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The wider of the two lines decides. The text starts at 12 + 16 + 12 = 40, so a line of
        // 100 pixels asks for 40 + 100 + 12 = 152.
        const int text = std::max(QFontMetrics(nameFont()).horizontalAdvance(nickname_),
                                  QFontMetrics(idFont()).horizontalAdvance(id_));
        return {kTextLeft + text + kSide, 56};
    }
    // Leaves out the text, so a long nickname does not force the list wider; paintEvent() elides
    // it instead.
    QSize minimumSizeHint() const override { return {kTextLeft + kSide, 56}; }

protected:
    // The mark follows the model's choice, not the click: the list is rebuilt when it changes.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        const KitColors colors = kitColors(this);
        const QColor accent = QColor::fromRgba(StatusColors::primary);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) {
            painter.setOpacity(0.5);
        }
        // The rows are laid out without spacing; one pixel off the top and bottom keeps a gap of
        // two between neighbouring highlights.
        const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
        if (isChecked() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isChecked() ? withAlpha(accent, kitIsLight(this) ? 0.12 : 0.3)
                                         : withAlpha(colors.text, 0.05));
            painter.drawRoundedRect(box, 6, 6);
        }
        // A circle of 16 pixels, centred vertically: in a row 56 high it starts at y = 20.
        const QRectF mark(kSide, (height() - 16) / 2.0, 16, 16);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(isChecked() ? accent : withAlpha(colors.text, 0.55), 1.2));
        painter.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(mark.center(), 4.5, 4.5);
        }
        const int textWidth = std::max(0, width() - kTextLeft - kSide);
        const QFontMetrics name(nameFont());
        const QFontMetrics id(idFont());
        // Centres both lines and the 2 pixels between them as one block: with line heights of 20
        // and 16 in a row of 56, the block is 38 high and starts at 9.
        const int top = (height() - name.height() - 2 - id.height()) / 2;
        painter.setPen(colors.text);
        painter.setFont(nameFont());
        painter.drawText(QRect(kTextLeft, top, textWidth, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         name.elidedText(nickname_, Qt::ElideRight, textWidth));
        painter.setPen(colors.mutedText);
        painter.setFont(idFont());
        painter.drawText(QRect(kTextLeft, top + name.height() + 2, textWidth, id.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, id.elidedText(id_, Qt::ElideRight, textWidth));
    }
    void enterEvent(QEnterEvent* event) override
    {
        // The background depends on underMouse(), so entering and leaving must each ask for a
        // repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    static constexpr int kSide = 12;
    static constexpr int kTextLeft = kSide + 16 + 12;
    static QFont nameFont() { return AppTheme::font(14); }
    static QFont idFont() { return AppTheme::font(12); }

    QString nickname_;
    QString id_;
};

} // namespace

// The dialog's widgets and its current rate error. `rows` stays null until the body first asks for
// its content, so sync() has to test it.
class AddDialog::Parts {
public:
    ManagementToolbar* search = nullptr;
    QLabel* loading = nullptr;
    ResourceBody* body = nullptr;
    QWidget* list = nullptr;
    QVBoxLayout* rows = nullptr;
    TablePagination* pager = nullptr;
    AppTextField* rate = nullptr;
    AppButton* submit = nullptr;
    std::optional<QString> error;
};

AddDialog::AddDialog(MarketingCandidateViewModel* model, Submit submit, QWidget* parent)
    : QWidget(parent), model_(model), submit_(std::move(submit)), parts_(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("marketing-add-dialog"));
    // The window height less 200, held between 360 and 550: a window of 700 gives 500, one of 500
    // gives 360 instead of 300. Before the dialog sits in another window, window() is the dialog
    // itself and 750 is assumed, which gives 550.
    const int height = std::min(550, (window() != nullptr && window() != this ? window()->height() : 750) - 200);
    setFixedSize(440, std::max(360, height));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("添加 KOL")), nullptr,
                                          [this] { closeAppDialog(this); }));

    ManagementToolbarParams search;
    search.placeholder = QStringLiteral("搜索用户昵称");
    search.maxLength = 80;
    search.searchKey = QStringLiteral("kol-candidate-search");
    search.onSearch = [this](const QString& text) {
        if (model_) {
            run(this, model_->search(text));
        }
    };
    parts_->search = new ManagementToolbar(search);
    layout->addWidget(parts_->search, 0, Qt::AlignLeft);

    parts_->loading = new QLabel(QStringLiteral("正在加载…"));
    parts_->loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(parts_->loading, 1);
    // Builds just the empty scroll area, once, and hands the same one back afterwards; sync()
    // fills in the candidate rows.
    parts_->body = new ResourceBody(model, [this](QWidget* previous) -> QWidget* {
        if (previous == nullptr) {
            // A page of candidates may be taller than the dialog: the list scrolls, its rows keep their height.
            auto* scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("kol-candidate-list"));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->viewport()->setAutoFillBackground(false);
            auto* list = new QWidget;
            parts_->rows = new QVBoxLayout(list);
            parts_->rows->setContentsMargins(0, 0, 0, 0);
            parts_->rows->setSpacing(0);
            scroll->setWidget(list);
            list->setAutoFillBackground(false);  // the dialog's surface shows through
            previous = scroll;
        }
        return previous;
    });
    layout->addWidget(parts_->body, 1);
    // An empty first page stands in until candidates arrive, when sync() passes the real page
    // number, size and total.
    const TablePaginationParams pager = pagerFor(this, model, 1, 10, 0);
    parts_->pager = new TablePagination(pager);
    layout->addWidget(parts_->pager);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    AppTextFieldParams rate;
    rate.keyboardType = KeyboardType::Number;
    rate.decoration.labelText = QStringLiteral("分成比例");
    rate.decoration.hintText = QStringLiteral("请输入 0～100 的整数");
    // Runs when the field asks for its error to be cleared. The error is kept in `parts_`, so it
    // has to be dropped there, or the next sync() would put it back.
    rate.onClearError = [this] {
        parts_->error.reset();
        sync();
    };
    parts_->rate = new AppTextField(rate);
    parts_->rate->setObjectName(QStringLiteral("create-kol-rate"));
    bottom->addWidget(parts_->rate, 1);
    bottom->addWidget(new QLabel(QStringLiteral("%")));
    parts_->submit = new AppButton(QStringLiteral("添加"));
    parts_->submit->setObjectName(QStringLiteral("create-kol-submit"));
    parts_->submit->setType(QStringLiteral("primary"));
    parts_->submit->setFixedSize(96, 40);
    bottom->addWidget(parts_->submit, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    connect(model, &DisposeGuard::changed, this, &AddDialog::sync);
    sync();
}

// Defined here because the unique_ptr can delete Parts only where that class is complete.
AddDialog::~AddDialog() = default;

// Brings every control in line with the model and the stored error. Called on each model change
// and by the dialog itself whenever the error changes.
void AddDialog::sync()
{
    if (!model_) {
        return;
    }
    const bool mutating = model_->mutating();
    const bool loading = model_->loading();
    parts_->search->setEnabled(!mutating);
    parts_->loading->setVisible(loading);
    parts_->body->setVisible(!loading);
    if (parts_->rows != nullptr) {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted.
        // The trailing stretch has no widget, and deleting null does nothing.
        while (QLayoutItem* item = parts_->rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (const auto page = model_->data()) {
            for (const KolCandidate& candidate : page->items) {
                // Compared by user ID, so the mark is set again when the chosen candidate appears
                // in a freshly loaded page.
                const bool selected = model_->selected() && model_->selected()->userId == candidate.userId;
                auto* row = new CandidateRow(candidate, selected);
                row->setEnabled(!mutating);
                // The candidate is captured by value, as the loop's reference does not last until
                // the click.
                connect(row, &QAbstractButton::clicked, this, [this, candidate] {
                    if (model_) {
                        model_->select(candidate);
                    }
                });
                parts_->rows->addWidget(row);
            }
            parts_->rows->addStretch(1);
            parts_->pager->setParams(pagerFor(this, model_.data(), page->pageNo, page->pageSize, page->total));
        }
    }
    // Starts from the field's current parameters and changes only what depends on state. The typed
    // text goes back in as the initial value, so the pushed parameters carry what the user entered
    // and not what the field was made with.
    AppTextFieldParams rate = parts_->rate->params();
    rate.enabled = !mutating;
    rate.errorText = parts_->error;
    rate.initialValue = parts_->rate->text();
    parts_->rate->setParams(rate);
    parts_->submit->setLoading(mutating);
    // A kit button is enabled exactly when it has an action.
    if (model_->selected().has_value() && !loading) {
        parts_->submit->setOnPressed([this] { run(this, this->submit()); });
    } else {
        parts_->submit->setOnPressed({});
    }
}

// Checks the rate, asks for the password and hands both to the submit function given by the page.
// The dialog closes only when that returns true; an exception is shown at the rate field and
// leaves the dialog open for another try.
QCoro::Task<void> AddDialog::submit()
{
    QPointer<AddDialog> self(this);
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    const QString text = parts_->rate->text();
    // Assigned on every try, so a valid rate also removes the error of the try before; sync()
    // makes either outcome visible.
    parts_->error = MarketingViewModel::rateError(text);
    sync();
    if (parts_->error || !model_ || !model_->selected()) {
        co_return;
    }
    const auto password = co_await showAdminPasswordDialog(this);
    if (!password || !self) {
        co_return;
    }
    try {
        // The dialog can be closed while this waits. The submit itself goes on, as its coroutine
        // shares ownership of the candidate model, but no member may be touched here until `self`
        // has been tested.
        const bool added = co_await submit_(text, *password);
        if (self && added) {
            closeAppDialog(this, true);
        }
    } catch (const std::exception& failure) {
        if (self) {
            parts_->error = failureMessage(failure);
            sync();
        }
    }
}

class EditDialog::Parts {
public:
    AppTextField* rate = nullptr;
    AppButton* save = nullptr;
    std::optional<QString> error;
};

EditDialog::EditDialog(MarketingViewModel* model, Kol kol, QWidget* parent)
    : QWidget(parent), model_(model), kol_(std::move(kol)), parts_(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("marketing-edit-dialog"));
    setFixedWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    auto* title = AppDialogHeader::titleText(kol_.nickname);
    title->setFont(AppTheme::font(18, 600));
    layout->addWidget(new AppDialogHeader(title, nullptr, [this] { closeAppDialog(this); }));

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("分成比例"));
    row->addWidget(label);
    AppTextFieldParams rate;
    // A KOL without a rate starts with an empty field, not with 0.
    rate.initialValue = kol_.commissionRate ? QString::number(*kol_.commissionRate) : QString();
    rate.keyboardType = KeyboardType::Number;
    rate.textAlign = Qt::AlignRight;
    rate.style.font = AppTheme::font(22, 600);
    rate.onClearError = [this] {
        parts_->error.reset();
        sync();
    };
    parts_->rate = new AppTextField(rate);
    parts_->rate->setObjectName(QStringLiteral("edit-kol-rate"));
    // The visible label is a separate widget, so its text is given to the input as the accessible
    // name.
    parts_->rate->input()->setAccessibleName(label->text());
    row->addWidget(parts_->rate, 1);
    row->addWidget(new QLabel(QStringLiteral("%")));
    layout->addLayout(row);

    auto* footer = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("历史订单分成已入账"));
    note->setFont(AppTheme::font(12));
    note->setWordWrap(true);
    footer->addWidget(note, 1);
    parts_->save = new AppButton(QStringLiteral("保存"));
    parts_->save->setObjectName(QStringLiteral("edit-kol-save"));
    parts_->save->setType(QStringLiteral("primary"));
    parts_->save->setMinimumSize(80, 36);
    parts_->save->setOnPressed([this] { run(this, save()); });
    footer->addWidget(parts_->save);
    layout->addLayout(footer);
    sync();
}

EditDialog::~EditDialog() = default;

// Works from the dialog's own state alone; nothing here is connected to the model's changes, so
// each step that alters `saving_` or the error must call it.
void EditDialog::sync()
{
    AppTextFieldParams rate = parts_->rate->params();
    rate.enabled = !saving_;
    rate.errorText = parts_->error;
    rate.initialValue = parts_->rate->text();
    parts_->rate->setParams(rate);
    parts_->save->setLoading(saving_);
    parts_->save->setEnabled(!saving_);
}

// Validates the rate, asks for the password, then saves with the form locked. Leaving before the
// lock needs no clean-up; after it, each path either closes the dialog, finds it gone, or falls
// through to the unlock at the end.
QCoro::Task<void> EditDialog::save()
{
    QPointer<EditDialog> self(this);
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    const QString text = parts_->rate->text();
    parts_->error = MarketingViewModel::rateError(text);
    sync();
    if (parts_->error) {
        co_return;
    }
    const auto password = co_await showAdminPasswordDialog(this);
    if (!password || !self || !model_) {
        co_return;
    }
    // Set only after the password is given, so cancelling that dialog leaves the form usable.
    saving_ = true;
    parts_->error.reset();
    sync();
    // The save call needs a state next to the rate. Without a loaded one nothing is sent, and the
    // error is shown once the form is unlocked below.
    if (!kol_.status) {
        parts_->error = QStringLiteral("无效的 KOL 状态");
    } else {
        try {
            // The loaded state goes along unchanged, so only the rate is edited here. Spaces
            // around the number are cut first: " 15 " is sent as "15".
            const bool saved = co_await model_->save(kol_, text.trimmed(), *kol_.status, *password);
            // Tested before the result is looked at, since both closing the dialog and storing an
            // error touch members.
            if (!self) {
                co_return;
            }
            if (saved) {
                closeAppDialog(this, true);
                // Returns with `saving_` still set, so the form stays locked while the dialog
                // closes.
                co_return;
            }
            // Prefers the message the model holds and falls back to a general one when it has none
            // or is itself gone.
            parts_->error = model_ && model_->error() ? *model_->error() : QStringLiteral("保存失败");
        } catch (const std::exception& refused) {
            if (!self) {
                co_return;
            }
            parts_->error = failureMessage(refused);
        }
    }
    // Only failed saves get here: the fields open again with the typed rate kept and the error
    // beside it.
    saving_ = false;
    sync();
}

} // namespace marketing

#include "marketing_view.moc"
