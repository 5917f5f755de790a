/*
 * Shows the channel accounts as a table with a status switch and an open button per row, and opens
 * one account at a time in a side drawer. The view model holds the data: its change signal runs
 * syncActions, which refreshes the button handlers and the table, and build does the same when the
 * resource body asks for content. Rows and cell widgets are reused where they fit. Opening an
 * existing account goes through AccountDetail, which fetches it by id before it creates the
 * editor, while a new account gets the editor directly. Waits and callbacks hold guarded pointers,
 * because widgets or model may be gone when they resume.
 */
#include "finance/ui/catalogues/finance_channel_accounts_view.h"

#include "finance/models/finance_codes.h"
#include "finance/ui/catalogues/account_drawer.h"
#include "finance/ui/catalogues/account_editor.h"
#include "finance/ui/common/finance_widgets.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/side_drawer.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <limits>

namespace finance {

namespace {

// The order is shared with the headers and column widths in syncTable, so a column added or moved
// here must change there too. ActionColumn is the one that cell handles in its default branch.
enum Column { ChannelColumn, ShortNameColumn, NameColumn, NumberColumn, LoginColumn, BankColumn, PayoutColumn,
              StatusColumn, ActionColumn };

// Gives a bank name just for BANK accounts that have one. BANK with an empty name yields "—", and
// so does another channel type even when bankName is filled. The table uses the same text for
// measuring and for display, so the two agree.
QString bankText(const FinanceChannelAccount& account)
{
    return account.channelType == QStringLiteral("BANK") && !account.bankName.isEmpty() ? account.bankName
                                                                                         : QStringLiteral("—");
}

// The channel's logo, a 6-pixel gap and its label.
class ChannelCell : public QWidget {
public:
    ChannelCell()
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        label_ = new QLabel(this);
        layout->addWidget(label_);
        layout->addStretch(1);
    }
    // The logo is rebuilt just when the channel type differs from the last one shown, while the
    // label is set on every call.
    void sync(const FinanceChannelAccount& account)
    {
        if (channel_ != account.channelType) {
            channel_ = account.channelType;
            // Deleting the widget also takes it out of the layout, and deleting null on the first
            // call does nothing.
            delete logo_;
            logo_ = _channelIcon(channel_, QStringLiteral("channel-account-logo-") + account.id.value());
            // Without an icon the label stands alone. Index 0 puts the logo before the label,
            // which was added in the constructor.
            if (logo_ != nullptr) {
                logo_->setParent(this);
                static_cast<QHBoxLayout*>(layout())->insertWidget(0, logo_);
            }
        }
        label_->setText(financeChannelLabel(channel_));
    }

private:
    // A starting value that is not empty, so that even an account with an empty channel type
    // counts as a change on the first sync.
    QString channel_ = QStringLiteral("\x01");
    QWidget* logo_ = nullptr;
    QLabel* label_;
};

} // namespace

// ----- detail ---------------------------------------------------------------

AccountDetail::AccountDetail(DomainId id, FinanceChannelAccountsViewModel* model, std::function<void()> onClose,
                             foundation::PickFile pickCredential, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), model_(model), onClose_(std::move(onClose)),
      pickCredential_(std::move(pickCredential))
{
    setObjectName(QStringLiteral("channel-account-detail-") + id_.value());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new foundation::AppSpinner(this);
    spinner_->setObjectName(QStringLiteral("channel-account-detail-loading"));
    spinner_->setAccessibleName(QStringLiteral("正在加载账号"));
    spinner_->setFixedSize(32, 32);
    layout->addWidget(spinner_, 1, Qt::AlignCenter);
    failure_ = new QWidget(this);
    auto* failureLayout = new QVBoxLayout(failure_);
    failureLayout->setContentsMargins(20, 20, 20, 20);
    failureLayout->setSpacing(12);
    failureText_ = new foundation::InputErrorText(QString(), failure_);
    failureText_->setObjectName(QStringLiteral("channel-account-detail-error"));
    failureText_->setWordWrap(true);
    failureLayout->addWidget(failureText_);
    retry_ = new foundation::ActionButton(QStringLiteral("重试"), [this] { QCoro::connect(load(), this, [] {}); },
                                          failure_);
    retry_->setObjectName(QStringLiteral("channel-account-detail-retry"));
    failureLayout->addWidget(retry_, 0, Qt::AlignLeft);
    failureLayout->addStretch(1);
    layout->addWidget(failure_, 1);
    failure_->hide();
    // A QCoro task starts running at once, up to its first suspension, and load touches the
    // spinner and the failure page. It must therefore come after both are built.
    QCoro::connect(load(), this, [] {});
}

// Fetches the account and ends in one of two states: the failure page with its retry button, or
// the editor. It runs from the constructor and again from retry.
QCoro::Task<void> AccountDetail::load()
{
    // Once the editor exists a reload is refused, so there is never a second editor beside the one
    // the user is typing in.
    if (!model_ || editor_ != nullptr) {
        co_return;
    }
    // Numbers this call so that a late answer can be recognised. If call 1 is still waiting when
    // call 2 starts, attempt_ is 2, and call 1 stops after its wait because 1 differs from 2.
    const std::uint64_t attempt = ++attempt_;
    failure_->hide();
    spinner_->show();
    QPointer<AccountDetail> self(this);
    std::optional<FinanceChannelAccount> account;
    std::optional<QString> failure;
    try {
        account = co_await model_->detail(id_);
    } catch (...) {
        // The error is kept as text and shown later, since the widget may have been destroyed
        // during the wait and must be checked first.
        failure = foundation::failureMessage(std::current_exception());
    }
    // self has to be tested before attempt_, which is a member and cannot be read once the widget
    // is gone.
    if (!self || attempt != attempt_) {
        co_return;
    }
    spinner_->hide();
    if (failure || !model_) {
        failureText_->setErrorText(failure.value_or(QString()));
        failure_->show();
        co_return;
    }
    // The spinner and the failure page are both hidden by now, so the editor has the layout to
    // itself. The account is moved in, as nothing here needs it afterwards.
    editor_ = new AccountEditor(model_, onClose_, pickCredential_, std::move(account), std::nullopt, this);
    layout()->addWidget(editor_);
}

// ----- screen ---------------------------------------------------------------

FinanceChannelAccountsView::FinanceChannelAccountsView(FinanceChannelAccountsViewModel* model, QWidget* title,
                                                       foundation::PickFile pickCredential, QWidget* parent)
    : QWidget(parent), model_(model), pickCredential_(std::move(pickCredential))
{
    // The model must not be null here, as it is dereferenced while building. The edit right is
    // read once for the create button, whereas the cells ask for it again on each sync.
    setObjectName(QStringLiteral("finance-channel-accounts-view"));
    body_ = foundation::ResourceBody::of<QList<FinanceChannelAccount>>(
        model,
        [this](const QList<FinanceChannelAccount>& accounts, QWidget* previous) { return build(accounts, previous); },
        true);
    QList<QWidget*> actions;
    if (model->canEdit()) {
        create_ = new foundation::ActionButton(
            QStringLiteral("新增账号"), {}, foundation::ActionButton::Options{.icon = financeGlyph(FinanceGlyph::Add)});
        create_->setObjectName(QStringLiteral("channel-account-create"));
        actions.append(create_);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new foundation::WorkPanel(body_, title, actions));
    connect(model, &foundation::DisposeGuard::changed, this, &FinanceChannelAccountsView::syncActions);
    // The create button starts with an empty handler, so this first call is what makes it work
    // without waiting for a model change.
    syncActions();
}

FinanceChannelAccountsView::~FinanceChannelAccountsView() = default;

AccountDrawer* FinanceChannelAccountsView::drawer() const
{
    return drawer_;
}

// A model that is gone counts as busy, which leaves the actions without handlers.
bool FinanceChannelAccountsView::busy() const
{
    return !model_ || model_->mutating();
}

// Runs on every model change. The table is synced as well because its switches and open buttons
// depend on the same busy state.
void FinanceChannelAccountsView::syncActions()
{
    if (create_ != nullptr) {
        create_->setOnPressed(busy() ? std::function<void()>{}
                                     : std::function<void()>([this] { _openAccount(std::nullopt); }));
    }
    // The table is null until build has run, and without data there are no rows to refresh.
    if (table_ != nullptr && model_ && model_->data()) {
        syncTable();
    }
}

// With no previous widget it creates the content; otherwise it updates and returns the existing
// one, so the table survives a data change.
QWidget* FinanceChannelAccountsView::build(const QList<FinanceChannelAccount>& accounts, QWidget* previous)
{
    if (previous == nullptr) {
        content_ = new QWidget;
        auto* layout = new QVBoxLayout(content_);
        layout->setContentsMargins(0, 0, 0, 0);
        table_ = new foundation::ManagementTable(content_);
        table_->setObjectName(QStringLiteral("channel-accounts-table"));
        layout->addWidget(table_);
        empty_ = new QLabel(QStringLiteral("暂无渠道账号"), content_);
        empty_->setObjectName(QStringLiteral("channel-accounts-empty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(empty_);
        layout->addStretch(1);
    }
    accounts_ = accounts;
    syncTable();
    return content_;
}

void FinanceChannelAccountsView::syncTable()
{
    // The model's list wins over the one build has just stored. Calls from syncActions bring no
    // list of their own, so they get current rows here.
    if (model_ && model_->data()) {
        accounts_ = *model_->data();
    }
    // The measuring and key callbacks hold their own copy, so they keep matching this sync's row
    // count even after accounts_ is replaced. QList shares its data, which makes the copy cheap.
    const auto rows = accounts_;
    // Turns a text member into a function from row index to cell text. value(r) gives a default
    // account for an index out of range instead of asserting.
    const auto measure = [rows](QString FinanceChannelAccount::*member) {
        return [rows, member](int r) { return std::optional<QString>(rows.value(r).*member); };
    };
    const double unbounded = std::numeric_limits<double>::infinity();
    foundation::ManagementTableParams params;
    params.headers = {QStringLiteral("渠道类型"), QStringLiteral("简称"),     QStringLiteral("账号名称"),
                      QStringLiteral("账号"),     QStringLiteral("登录账号"), QStringLiteral("开户行"),
                      QStringLiteral("打款账号"), QStringLiteral("状态"),     QStringLiteral("操作")};
    // One entry per Column value, in enum order. The four fixed columns take 100 + 80 + 100 + 100
    // = 380 whatever the content, and the other five size by their text.
    params.columns = {
        foundation::TableColumn::fixed(100),
        foundation::TableColumn::growing(120, unbounded, measure(&FinanceChannelAccount::shortName)),
        foundation::TableColumn::growing(120, unbounded, measure(&FinanceChannelAccount::accountName)),
        foundation::TableColumn::growing(120, unbounded, measure(&FinanceChannelAccount::accountNo)),
        foundation::TableColumn::growing(64, 320, measure(&FinanceChannelAccount::loginAccount)),
        foundation::TableColumn::growing(64, 320, [rows](int r) { return std::optional<QString>(bankText(rows.value(r))); }),
        foundation::TableColumn::fixed(80),
        foundation::TableColumn::fixed(100),
        foundation::TableColumn::fixed(100),
    };
    params.rowCount = static_cast<int>(accounts_.size());
    params.rowHeight = 52;
    params.headerHeight = 42;
    params.cellBuilder = [this](int row, int column, QWidget* previous) { return cell(row, column, previous); };
    // The key follows the account id and not the index, so an account keeps its key when its
    // position in the list changes.
    params.rowKey = [rows](int r) { return QStringLiteral("channel-account-row-") + rows.value(r).id.value(); };
    table_->sync(std::move(params));
    empty_->setVisible(accounts_.isEmpty());
}

// Returns the widget for one cell, reusing previous when it has the right type. The cast yields
// null for a missing or different widget, and then a new one is made. The row must be a valid
// index of accounts_.
QWidget* FinanceChannelAccountsView::cell(int row, int column, QWidget* previous)
{
    const FinanceChannelAccount& account = accounts_.at(row);
    const bool canEdit = model_ && model_->canEdit();
    switch (column) {
    case ChannelColumn: {
        // ChannelCell has no Q_OBJECT macro, so qobject_cast would not compile for it.
        auto* channel = dynamic_cast<ChannelCell*>(previous);
        if (channel == nullptr) {
            channel = new ChannelCell;
        }
        channel->sync(account);
        return channel;
    }
    case ShortNameColumn:
        return foundation::TableValue::reuse(previous, account.shortName);
    case NameColumn:
        return foundation::TableValue::reuse(previous, account.accountName);
    case NumberColumn:
        return foundation::TableValue::reuse(previous, account.accountNo);
    case LoginColumn:
        return foundation::TableValue::reuse(previous, account.loginAccount);
    case BankColumn:
        return foundation::TableValue::reuse(previous, bankText(account));
    case PayoutColumn:
        return foundation::TableValue::reuse(previous, account.paymentAccount ? QStringLiteral("是") : QStringLiteral("—"));
    case StatusColumn: {
        auto* status = dynamic_cast<foundation::LabeledSwitch*>(previous);
        if (status == nullptr) {
            status = new foundation::LabeledSwitch;
        }
        status->setSwitchKey(QStringLiteral("channel-account-status-") + account.id.value());
        status->setValue(account.enabled);
        status->setLabel(account.enabled ? QStringLiteral("启用") : QStringLiteral("停用"));
        status->setSemanticsLabel(account.shortName + QStringLiteral("账号状态"));
        // Stricter than the open button, which stays usable during a load. The test of canEdit
        // comes first because it also proves that model_ is still there.
        const bool enabled = canEdit && !model_->loading() && !model_->mutating();
        QPointer<FinanceChannelAccountsViewModel> model = model_;
        // The account is copied into the handler, since the reference above points into accounts_,
        // which a later sync may replace. The model is tested again when the switch is used.
        status->setOnChanged(enabled ? std::function<void(bool)>([this, model, account](bool value) {
            if (model) {
                QCoro::connect(model->setEnabled(account, value), this, [] {});
            }
        })
                                     : std::function<void(bool)>{});
        return status;
    }
    default: {
        auto* open = dynamic_cast<foundation::AppButton*>(previous);
        if (open == nullptr) {
            open = foundation::AppButton::textButton(QString());
        }
        // Users without the edit right still get a button, which opens the same drawer under a
        // viewing title.
        open->setText(canEdit ? QStringLiteral("编辑") : QStringLiteral("查看"));
        open->setObjectName(QStringLiteral("channel-account-open-") + account.id.value());
        const DomainId id = account.id;
        open->setOnPressed(busy() ? std::function<void()>{} : std::function<void()>([this, id] { _openAccount(id); }));
        return open;
    }
    }
}

// Opens the drawer for the given account, or for a new one when id is empty. The state is checked
// again here, and a drawer that is still open blocks a second.
void FinanceChannelAccountsView::_openAccount(std::optional<DomainId> id)
{
    if (!model_ || busy() || drawer_) {
        return;
    }
    openedId_ = std::move(id);
    const QString title = !openedId_ ? QStringLiteral("新增渠道账号")
                          : model_->canEdit() ? QStringLiteral("编辑渠道账号")
                                              : QStringLiteral("渠道账号详情");
    QPointer<FinanceChannelAccountsView> self(this);
    QPointer<FinanceChannelAccountsViewModel> model = model_;
    const std::optional<DomainId> opened = openedId_;
    const foundation::PickFile pick = pickCredential_;
    auto builder = [self, model, opened, title, pick]() -> QWidget* {
        if (!self || !model) {
            return nullptr;
        }
        // The close callback is handed to the child and the drawer before the drawer exists, so
        // both share this slot, which is filled afterwards. While it is empty, or once the drawer
        // is deleted, closing does nothing.
        auto holder = std::make_shared<QPointer<AccountDrawer>>();
        const auto close = [holder] {
            if (*holder) {
                foundation::closeAppDialog(*holder);
            }
        };
        QWidget* child = opened ? static_cast<QWidget*>(new AccountDetail(*opened, model, close, pick))
                                : static_cast<QWidget*>(new AccountEditor(model, close));
        auto* drawer = new AccountDrawer(title, model, close, child);
        *holder = drawer;
        self->drawer_ = drawer;
        return drawer;
    };
    // The veil is black with its opacity scaled to 0–255; an opacity of 0.5, for instance, would
    // give an alpha of 128.
    QCoro::connect(foundation::showSideDrawer(this, builder,
                                              {.width = AccountDrawer::kWidth,
                                               .barrierColor = QColor(0, 0, 0, qRound(255 * AccountDrawer::kVeilOpacity))}),
                   this, [self](std::any) {
                       // The layer is gone, though its widgets may still await their deletion.
                       if (self) {
                           // The pointer would otherwise reset itself just when the widget is
                           // deleted, and until then _openAccount would refuse to open the next
                           // account.
                           self->drawer_.clear();
                       }
                   });
}

// Does nothing without an open drawer. drawer_ is not cleared here but in the callback set by
// _openAccount, after the layer has closed.
void FinanceChannelAccountsView::_closeDrawer()
{
    if (drawer_) {
        foundation::closeAppDialog(drawer_);
    }
}

} // namespace finance
