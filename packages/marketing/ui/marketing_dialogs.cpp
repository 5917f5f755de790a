/*
 * Builds the marketing dialogs for a promoter's invitees, an invitee's orders, withdrawal requests
 * and the record of a paid withdrawal. The two list dialogs follow a view model: its changed
 * signal calls sync(), which passes the current rows to a table that is kept and updated. Clicks
 * go the other way, as coroutines started through run() that call the model or open a further
 * dialog. A dialog can be closed while such a coroutine waits, so code that touches it afterwards
 * goes through a QPointer. Withdrawal decisions pass through an optional reason prompt, then the
 * administrator password, then the model.
 */
#include "marketing/ui/marketing_dialogs.h"

#include "foundation/core/coroutine_closure.h"
#include "foundation/ui/layout/divider_line.h"
#include "foundation/ui/theme/line_icons.h"
#include "marketing/ui/marketing_widgets.h"
#include "marketing/ui/marketing_texts.h"

#include "foundation/core/network_access.h"
#include "foundation/core/preview_file.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/media/file_preview.h"
#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/module_icon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace foundation;

namespace marketing {

namespace {



// Gives a dialog's preferred width or height: the window's span less the margin, at most cap and
// at least 200.
int windowSpan(const QWidget* context, bool width, int margin, int cap)
{
    const QWidget* window = context != nullptr ? context->window() : nullptr;
    // A widget that is still its own window has no surrounding window to measure. The fallback cap
    // + margin then makes the subtraction below come out at exactly cap.
    const int span = window != nullptr && window != context ? (width ? window->width() : window->height()) : cap + margin;
    // With margin 80 and cap 1150, a 1000 wide window gives 920, a 1300 wide one gives 1150, and a
    // 250 wide one gives 200 instead of 170. The lower bound is applied last, so it wins over the
    // window size.
    return std::max(200, std::min(cap, span - margin));
}

// Matches eleven digits that begin with 1 and then 3 to 9. The static pattern is built on the
// first call and shared by later ones, which matters because it is matched once per request in a
// list.
const QRegularExpression& mobileNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^1[3-9][0-9]{9}$"));
    return pattern;
}

} // namespace

// One class serves two lists, and the model decides which: a model with a user shows that user's
// orders, one without shows invitees. The dialog holds the model without owning it, so its
// callbacks test model_ before using it.
DetailsDialog::DetailsDialog(MarketingDetailViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    const bool orders = model->user().has_value();
    setObjectName(orders ? QStringLiteral("marketing-orders-dialog") : QStringLiteral("marketing-invitees-dialog"));
    setMinimumSize(640, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    QWidget* title = nullptr;
    // Only the invitee list can be searched. For orders the title stays null and the header gets
    // no toolbar.
    if (!orders) {
        ManagementToolbarParams search;
        search.placeholder = QStringLiteral("搜索昵称");
        search.maxLength = 80;
        search.searchKey = QStringLiteral("invitee-nickname-search");
        // Starts the search box with the keyword the model already holds, so the text agrees with
        // the rows listed.
        search.query = model->keyword();
        search.onSearch = [this](const QString& text) {
            if (model_) {
                run(this, model_->search(text));
            }
        };
        title = new ManagementToolbar(search);
    }
    layout->addWidget(new AppDialogHeader(title, nullptr, [this] { closeAppDialog(this); }));
    // build() receives the widget it returned before, or null the first time, which lets it update
    // the table in place.
    body_ = ResourceBody::of<MarketingDetailPage>(
        model, [this](const MarketingDetailPage& page, QWidget* previous) { return build(page, previous); });
    layout->addWidget(body_, 1);
    connect(model, &DisposeGuard::changed, this, &DetailsDialog::sync);
}

QSize DetailsDialog::sizeHint() const
{
    // The dialog layer sizes a dialog by its hint; the tables' own hints would make it too small.
    return {windowSpan(this, true, 80, 1150), windowSpan(this, false, 80, 720)};
}

void DetailsDialog::sync()
{
    if (body_ != nullptr) {
        body_->sync();
    }
}

// Turns one page of data into table parameters and pager parameters, then either creates both
// widgets or updates the existing ones. The variant held in page picks the columns: invitees in
// the first branch, orders in the second.
QWidget* DetailsDialog::build(const MarketingDetailPage& page, QWidget* previous)
{
    ManagementTableParams params;
    params.rowHeight = 76;
    params.headerHeight = 42;
    const auto infinite = std::numeric_limits<double>::infinity();
    std::int64_t pageNo = 1;
    std::int64_t pageSize = 10;
    std::int64_t total = 0;
    if (const auto* invitees = std::get_if<MarketingPage<Invitee>>(&page)) {
        // The lambdas below outlive this call and the page reference, so they capture this list by
        // value. Capturing page or invitees instead would leave them with a dangling reference.
        const QList<Invitee> rows = invitees->items;
        pageNo = invitees->pageNo;
        pageSize = invitees->pageSize;
        total = invitees->total;
        params.headers = {QStringLiteral("昵称"),   QStringLiteral("创建时间"),       QStringLiteral("来源素材"),
                          QStringLiteral("订单数"), QStringLiteral("订单总额（元）"), QStringLiteral("分成金额（元）")};
        params.columns = {TableColumn::growing(100, infinite, [rows](int r) { return std::optional(rows.at(r).nickname); }),
                          TableColumn::fixed(150),
                          TableColumn::growing(120, infinite,
                                               [rows](int r) { return rows.at(r).materialName.value_or(QStringLiteral("素材已不可用")); }),
                          TableColumn::growing(64, 320), TableColumn::growing(64, 320), TableColumn::growing(64, 320)};
        params.rowCount = static_cast<int>(rows.size());
        // Rows are identified by user id, not by position, so an invitee keeps the same key when
        // sorting or searching moves the row.
        params.rowKey = [rows](int r) { return rows.at(r).userId.value(); };
        params.cellBuilder = [this, rows](int r, int column, QWidget* prev) -> QWidget* {
            const Invitee& invitee = rows.at(r);
            switch (column) {
            case 0:
                return textCell(prev, invitee.nickname);
            case 1:
                return textCell(prev, timeText(invitee.createdAt));
            // The source cell has three outcomes: a material name, "素材已不可用" when there is a code
            // but no name, and "邀请码" when there is neither. A code, if present, goes on a second
            // line.
            case 2: {
                QString source = invitee.materialName.value_or(
                    invitee.materialCode ? QStringLiteral("素材已不可用") : QStringLiteral("邀请码"));
                if (invitee.materialCode) {
                    source += QLatin1Char('\n') + *invitee.materialCode;
                }
                return textCell(prev, source);
            }
            case 3: {
                // Reuses the cell's earlier button when there is one. Text, object name and action
                // are all set again below, because a reused button may still carry the values of
                // another invitee or an old order count.
                auto* button = qobject_cast<AppButton*>(prev);
                if (button == nullptr) {
                    button = AppButton::textButton(QString());
                    button->setType(QStringLiteral("primary"));
                }
                button->setText(QString::number(invitee.orderCount));
                button->setObjectName(QStringLiteral("invitee-orders-") + invitee.userId.value());
                // The invitee is captured by value, so the click does not depend on the row still
                // being at the same index or in the list.
                button->setOnPressed([this, invitee] { run(this, showOrders(invitee)); });
                return button;
            }
            case 4:
                return textCell(prev, invitee.orderAmount);
            default:
                return textCell(prev, invitee.commissionAmount);
            }
        };
        params.sortableColumns = {4, 5};
        // Maps the sort field to its column by adding its enum value to 4. This relies on
        // orderAmount being 0 and commissionAmount being 1, the reverse of the mapping in onSort;
        // reordering the enum or the columns means changing sortableColumns, this line and onSort
        // together.
        params.sortColumnIndex = 4 + static_cast<int>(model_->sortField());
        params.sortAscending = model_->ascending();
        params.onSort = [this](int column, std::optional<bool> ascending) {
            if (model_) {
                run(this, model_->sort(column == 4 ? InviteeSortField::orderAmount : InviteeSortField::commissionAmount,
                                       ascending));
            }
        };
    } else {
        const auto& orders = std::get<MarketingPage<MarketingOrder>>(page);
        const QList<MarketingOrder> rows = orders.items;
        pageNo = orders.pageNo;
        pageSize = orders.pageSize;
        total = orders.total;
        params.headers = {QStringLiteral("订单详情"), QStringLiteral("订单总金额（元）"), QStringLiteral("实付（元）"),
                          QStringLiteral("退款（元）"), QStringLiteral("分成（元）"),       QStringLiteral("状态"),
                          QStringLiteral("支付时间"), QStringLiteral("退款时间")};
        params.columns = {TableColumn::growing(160, infinite, [rows](int r) { return std::optional(rows.at(r).description); }),
                          TableColumn::growing(64, 320), TableColumn::growing(64, 320), TableColumn::growing(64, 320),
                          TableColumn::growing(64, 320), TableColumn::growing(64, 320), TableColumn::fixed(150),
                          TableColumn::fixed(150)};
        params.rowCount = static_cast<int>(rows.size());
        params.cellBuilder = [rows](int r, int column, QWidget* prev) -> QWidget* {
            const MarketingOrder& order = rows.at(r);
            // The entries are indexed by column number, so their order must match the eight
            // headers above. Index 5 is the status and 7 the refund time; a new header needs an
            // entry at the same position.
            const QString texts[] = {order.description,     order.price,           order.paidAmount,
                                     order.refundAmount,    order.commissionAmount, statusText(order.status),
                                     timeText(order.paidAt), timeText(order.refundedAt)};
            return textCell(prev, texts[column]);
        };
    }
    const TablePaginationParams pager = pagerFor(this, model_.data(), pageNo, pageSize, total);
    // The first pass creates the table and pager; later passes only feed them new parameters, so
    // the widgets survive paging and sorting. table_ and pager_ are therefore valid whenever
    // previous is not null.
    if (previous == nullptr) {
        previous = new QWidget;
        auto* layout = new QVBoxLayout(previous);
        layout->setContentsMargins(0, 0, 0, 0);
        table_ = new ManagementTable(std::move(params));
        pager_ = new TablePagination(pager);
        layout->addWidget(table_, 1);
        layout->addWidget(pager_);
    } else {
        table_->sync(std::move(params));
        pager_->setParams(pager);
    }
    return previous;
}

// Opens a second DetailsDialog for one invitee's orders, on a model made for that purpose. The
// invitee is taken by value because the coroutine needs its own copy once the click handler has
// returned.
QCoro::Task<void> DetailsDialog::showOrders(Invitee invitee)
{
    if (!model_) {
        co_return;
    }
    std::shared_ptr<MarketingDetailViewModel> orders = model_->orders(invitee);
    // Loading starts before the dialog opens, and the task is kept so that it can be awaited at
    // the end.
    auto firstLoad = orders->refresh();
    const QPointer<DetailsDialog> self(this);
    try {
        // The factory holds its own share of the model, while the new dialog gets only a bare
        // pointer. What keeps the model alive while the dialog is open is the shared pointer in
        // this coroutine.
        co_await showAppDialog<bool>(this, [orders] { return new DetailsDialog(orders.get()); });
    } catch (...) {
        // A dialog that failed to open or load says so.
        foundation::showFailure(self, foundation::failureMessage(std::current_exception()));
    }
    // Disposal comes first and the wait second: if the dialog closes early, the load may still be
    // running. Waiting for it keeps this coroutine, and with it the shared model, in existence
    // until the load has ended.
    orders->dispose();
    co_await firstLoad;
}

// Chooses the account and name headings from the whole list, and whether each account cell needs a
// line naming its channel. One request outside ALIPAY is enough for the general headings and the
// channel line, since the heading can then no longer name the channel for all rows.
WithdrawRequestHeaders withdrawRequestHeaders(const QList<KolWithdrawRequest>& requests)
{
    const bool allAlipay = std::all_of(requests.begin(), requests.end(), [](const KolWithdrawRequest& r) {
        return r.paymentChannel == QLatin1String("ALIPAY");
    });
    if (!allAlipay) {
        return {QStringLiteral("收款账号"), QStringLiteral("收款人姓名"), true};
    }
    // The mobile heading needs every account to be a mobile number: nine mobile numbers and one
    // e-mail address give "支付宝账号". An empty list passes both all_of tests, so it gets the mobile
    // heading and no channel line.
    const bool allMobile = std::all_of(requests.begin(), requests.end(), [](const KolWithdrawRequest& r) {
        return mobileNumber().match(r.payeeAccount).hasMatch();
    });
    return {allMobile ? QStringLiteral("支付宝手机号") : QStringLiteral("支付宝账号"), QStringLiteral("支付宝真实姓名"), false};
}

// Shares ownership of the model and shows one of three pages in a stack: loading, retry or table.
// Loading does not begin here but when the dialog is first shown.
WithdrawRequestsDialog::WithdrawRequestsDialog(std::shared_ptr<MarketingWithdrawRequestsViewModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model))
{
    setObjectName(QStringLiteral("marketing-withdraw-requests-dialog"));
    setMinimumSize(640, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new AppDialogHeader(
        AppDialogHeader::titleText(QStringLiteral("提现申请-") + model_->kol().nickname), nullptr, [this] { closeAppDialog(this); }));
    auto* stackHost = new QWidget;
    stack_ = new QStackedLayout(stackHost);
    spinner_ = new QLabel(QStringLiteral("正在加载…"));
    static_cast<QLabel*>(spinner_)->setAlignment(Qt::AlignCenter);
    auto* retry = AppButton::textButton(QString());
    retry->setObjectName(QStringLiteral("withdraw-requests-retry"));
    retry->setType(QStringLiteral("primary"));
    retry->setOnPressed([this] {
        if (model_) {
            run(this, model_->load());
        }
    });
    retry_ = retry;
    auto* retryBox = new QWidget;
    auto* retryLayout = new QVBoxLayout(retryBox);
    retryLayout->addWidget(retry, 0, Qt::AlignCenter);
    table_ = new ManagementTable;
    table_->setObjectName(QStringLiteral("withdraw-requests-table"));
    // The order of these three calls fixes the page numbers that sync() uses: 0 for loading, 1 for
    // retry, 2 for the table.
    stack_->addWidget(spinner_);
    stack_->addWidget(retryBox);
    stack_->addWidget(table_);
    layout->addWidget(stackHost, 1);
    connect(model_.get(), &DisposeGuard::changed, this, &WithdrawRequestsDialog::sync);
    // Sets the first page by hand, since no changed signal has arrived yet. It has to come after
    // the stack, retry button and table exist, because sync() uses them.
    sync();
}

QSize WithdrawRequestsDialog::sizeHint() const
{
    return {windowSpan(this, true, 80, 900), windowSpan(this, false, 80, 560)};
}

// Disposes the model even if others still share it, so a caller cannot go on using the same model
// after the dialog is gone.
WithdrawRequestsDialog::~WithdrawRequestsDialog()
{
    model_->dispose();
}

// Qt sends a show event each time the widget becomes visible again, for example after being
// hidden. The flag limits start() to the first one.
void WithdrawRequestsDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        run(this, model_->start());
    }
}

// Picks the page from the model's state and, when the table is shown, rebuilds all its parameters.
// The tests run in order: loading with no rows, then error, then table.
void WithdrawRequestsDialog::sync()
{
    const auto& requests = model_->requests();
    // The loading page appears only while there are no rows, so a reload keeps the current table
    // on screen. Because this test comes first, a reload of an empty list shows loading even if an
    // error is still set.
    if (model_->loading() && requests.isEmpty()) {
        stack_->setCurrentIndex(0);
        return;
    }
    // An error replaces the table even when rows are present. The button's caption carries the
    // error text, so the message and the way to retry are one control.
    if (model_->error()) {
        static_cast<AppButton*>(retry_)->setText(*model_->error() + QStringLiteral("，点击重试"));
        stack_->setCurrentIndex(1);
        return;
    }
    stack_->setCurrentIndex(2);
    const WithdrawRequestHeaders headers = withdrawRequestHeaders(requests);
    ManagementTableParams params;
    params.rowHeight = 76;
    params.headerHeight = 42;
    params.headers = {QStringLiteral("申请时间"), headers.account, headers.name, QStringLiteral("本次提现金额（元）"),
                      QStringLiteral("操作")};
    const QList<KolWithdrawRequest> rows = requests;
    params.columns = {TableColumn::fixed(150),
                      TableColumn::growing(120, std::numeric_limits<double>::infinity(),
                                           [rows](int r) { return std::optional(rows.at(r).payeeAccount); }),
                      TableColumn::growing(64, 320), TableColumn::growing(64, 320), TableColumn::fixed(172)};
    // The key is the column index, here the last column with the action buttons; it must move
    // along if a column is inserted before it.
    params.columnPadding = {{4, QMargins(10, 0, 10, 0)}};
    params.rowCount = static_cast<int>(rows.size());
    params.rowKey = [rows](int r) { return rows.at(r).id.value(); };
    // The rows are a copy, but the status is asked of the model when the table calls this, so it
    // can differ from what it was when the rows were copied. Rows that are no longer pending are
    // marked disabled.
    params.rowDisabled = [this, rows](int r) { return model_->statusOf(rows.at(r)) != WithdrawRequestStatus::pending; };
    params.cellBuilder = [this, rows, channelLine = headers.channelLine](int r, int column, QWidget* prev) -> QWidget* {
        const KolWithdrawRequest& request = rows.at(r);
        switch (column) {
        case 0:
            return textCell(prev, timeText(request.requestedAt));
        case 1:
            return textCell(prev, channelLine ? request.payeeAccount + QLatin1Char('\n') + channelText(request.paymentChannel)
                                              : request.payeeAccount);
        case 2:
            return textCell(prev, request.payeeName);
        case 3:
            return textCell(prev, request.amount);
        default:
            return actions(request, prev);
        }
    };
    table_->sync(std::move(params));
}

// Builds the last cell from the request's current status: two buttons while pending, a link to the
// record once paid, and a plain label otherwise.
QWidget* WithdrawRequestsDialog::actions(const KolWithdrawRequest& request, QWidget* /*previous*/)
{
    // Built afresh: the table lets the previous cell go.
    const bool busy = model_->deciding() || model_->loading();
    const QString id = request.id.value();
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    switch (model_->statusOf(request)) {
    case WithdrawRequestStatus::pending: {
        auto* approve = new AppButton(QStringLiteral("打款"));
        approve->setObjectName(QStringLiteral("withdraw-request-approve-") + id);
        approve->setType(QStringLiteral("primary"));
        // A kit button is enabled exactly when it has an action.
        if (!busy && model_->kol().withdrawable() && request.paymentChannel == QLatin1String("ALIPAY")) {
            approve->setOnPressed([this, request] { run(this, decide(request, true, std::nullopt)); });
        }
        auto* reject = new AppButton(QStringLiteral("驳回"));
        reject->setObjectName(QStringLiteral("withdraw-request-reject-") + id);
        if (!busy) {
            reject->setOnPressed([this, request] { run(this, this->reject(request)); });
        }
        layout->addWidget(approve);
        layout->addWidget(reject);
        break;
    }
    case WithdrawRequestStatus::withdrawn: {
        auto* view = AppButton::textButton(QStringLiteral("已打款"));
        view->setObjectName(QStringLiteral("withdraw-request-view-") + id);
        view->setType(QStringLiteral("primary"));
        view->setToolTip(QStringLiteral("查看打款详情"));
        view->setOnPressed([this, request] {
            auto* model = model_.get();
            // The request and model are passed as arguments, not captured. The lambda object is
            // gone at the end of this statement while its coroutine may still be suspended;
            // parameters are copied into the coroutine's frame, captures are not.
            run(this, [](QWidget* context, KolWithdrawRequest request, MarketingWithdrawRequestsViewModel* model) -> QCoro::Task<void> {
                co_await showAppDialog<bool>(context, [request, model] { return new WithdrawalDetailDialog(request, model); });
            }(this, request, model));
        });
        layout->addWidget(view);
        break;
    }
    case WithdrawRequestStatus::paying:
        layout->addWidget(new QLabel(QStringLiteral("打款中...")));
        break;
    case WithdrawRequestStatus::rejected:
        layout->addWidget(new QLabel(QStringLiteral("已驳回")));
        break;
    case WithdrawRequestStatus::failed:
        layout->addWidget(new QLabel(QStringLiteral("打款失败")));
        break;
    }
    layout->addStretch(1);
    return box;
}

namespace {

// The reason asked before a rejection; it answers only with a non-blank reason.
class RejectDialog final : public QWidget {
public:
    // Writes the reason into a string shared with the caller and closes with true or false. The
    // shared string outlives the dialog, so the caller can read it after closing.
    explicit RejectDialog(std::shared_ptr<QString> reason) : reason_(std::move(reason))
    {
        setObjectName(QStringLiteral("withdraw-reject-dialog"));
        setFixedWidth(400);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 16, 20, 20);
        layout->setSpacing(12);
        layout->addWidget(new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("驳回提现申请")), nullptr,
                                              [this] { closeAppDialog(this, false); }));
        AppTextFieldParams field;
        field.decoration.labelText = QStringLiteral("驳回原因");
        field.maxLength = 255;
        // Stores the trimmed text on each change, so three spaces count as empty and leave the
        // confirm button disabled. confirm_ is assigned further down, so this must not run before
        // the constructor gets there.
        field.onChanged = [this](const QString& text) {
            *reason_ = text.trimmed();
            confirm_->setEnabled(!reason_->isEmpty());
        };
        auto* input = new AppTextField(field);
        input->setObjectName(QStringLiteral("withdraw-reject-reason"));
        layout->addWidget(input);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new DialogActionButton(QStringLiteral("取消"), [this] { closeAppDialog(this, false); });
        confirm_ = new DialogActionButton(QStringLiteral("确认驳回"), [this] { closeAppDialog(this, true); },
                                          QStringLiteral("danger"));
        confirm_->setObjectName(QStringLiteral("withdraw-reject-confirm"));
        confirm_->setEnabled(false);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm_);
        layout->addLayout(buttons);
        // Focus is requested from the event loop, after the constructor has returned and the field
        // has been placed in its dialog. With the field as context object, Qt drops the call if
        // the field is destroyed first.
        QMetaObject::invokeMethod(input, [input] { input->setFocus(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<QString> reason_;
    DialogActionButton* confirm_ = nullptr;
};

} // namespace

// Asks for a reason and hands over to decide(), which asks for the password. Closing without an
// answer counts as a refusal through value_or(false), and nothing is sent.
QCoro::Task<void> WithdrawRequestsDialog::reject(KolWithdrawRequest request)
{
    QPointer<WithdrawRequestsDialog> self(this);
    auto reason = std::make_shared<QString>();
    const auto confirmed = co_await showAppDialog<bool>(this, [reason] { return new RejectDialog(reason); });
    // self is tested first because decide() is a member call and the dialog may have been closed
    // while the prompt was open.
    if (self && confirmed.value_or(false) && !reason->isEmpty()) {
        co_await decide(request, false, *reason);
    }
}

// Sends an approval or a rejection once the administrator password is entered. No password, or a
// dialog closed in the meantime, ends it without a call to the model. Approvals pass no reason.
QCoro::Task<void> WithdrawRequestsDialog::decide(KolWithdrawRequest request, bool approve, std::optional<QString> reason)
{
    QPointer<WithdrawRequestsDialog> self(this);
    const auto password = co_await showAdminPasswordDialog(this);
    if (!password || !self) {
        co_return;
    }
    // A local share keeps the model alive until the answer arrives, even if the dialog is
    // destroyed and gives up its own share during the wait.
    const std::shared_ptr<MarketingWithdrawRequestsViewModel> model = model_;
    const auto message = co_await model->decide(request, approve, *password, reason);
    // A returned message is an error text; an empty result shows no toast. The QPointer is tested
    // again because this was a second wait.
    if (self && message) {
        AppToast::error(this, *message);
    }
}

WithdrawalDetailDialog::WithdrawalDetailDialog(KolWithdrawRequest request, MarketingWithdrawRequestsViewModel* model,
                                               QWidget* parent)
    : QWidget(parent), request_(std::move(request)), model_(model)
{
    setObjectName(QStringLiteral("marketing-withdrawal-detail-dialog"));
    setFixedWidth(480);
    setMinimumHeight(240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(18);
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* tile = new ModuleIcon(QStringLiteral("增长营销"), 22);
    tile->setFixedSize(40, 40);
    titleRow->addWidget(tile);
    auto* text = AppDialogHeader::titleText(QStringLiteral("提现记录"));
    text->setFont(AppTheme::font(18, 500));
    titleRow->addWidget(text, 1);
    layout->addWidget(new AppDialogHeader(title, nullptr, [this] { closeAppDialog(this); }));
    // The layout has to exist before read() is called: a QCoro task runs at once up to its first
    // suspension, and that part already adds the loading label here.
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    run(this, read());
}

// Shows a loading label, fetches the record, then replaces the label with the record or with a
// failure message and a retry button. content_ is whichever of these is showing, and it is deleted
// before the next is added.
QCoro::Task<void> WithdrawalDetailDialog::read()
{
    QPointer<WithdrawalDetailDialog> self(this);
    // Numbers each read so that only the latest may change the dialog. If read 1 is still waiting
    // when read 2 starts, reads_ is 2 and read 1 stops at the comparison below.
    const unsigned generation = ++reads_;
    delete content_;
    auto* loading = new QLabel(QStringLiteral("正在加载详情"));
    loading->setAccessibleName(QStringLiteral("正在加载详情"));
    loading->setAlignment(Qt::AlignCenter);
    loading->setFixedHeight(108);
    content_ = loading;
    body_->addWidget(content_);
    if (!model_) {
        co_return;
    }
    std::optional<KolWithdrawalDetail> detail;
    QString failure;
    try {
        detail = co_await model_->withdrawalDetail(request_);
    } catch (...) {
        // The exception is turned into text here, and detail stays empty; that emptiness is what
        // selects the failure view further down.
        failure = failureMessage(std::current_exception());
    }
    // self must be tested before reads_, which is a member and cannot be read once the dialog is
    // gone.
    if (!self || generation != reads_) {
        co_return;
    }
    if (detail) {
        showRecord(*detail);
        co_return;
    }
    delete content_;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    auto* message = new QLabel(failure);
    message->setObjectName(QStringLiteral("withdrawal-detail-failure"));
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    column->addSpacing(8);
    auto* retry = AppButton::textButton(QStringLiteral("重试"));
    retry->setObjectName(QStringLiteral("withdrawal-detail-retry"));
    retry->setType(QStringLiteral("primary"));
    retry->setOnPressed([this] { run(this, read()); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    content_ = box;
    body_->addWidget(content_);
}

// Replaces the current content with a scrollable record of three field groups and the screenshots.
// Request fields come from request_, while payer, completion time and transaction number come from
// the fetched detail.
void WithdrawalDetailDialog::showRecord(const KolWithdrawalDetail& detail)
{
    delete content_;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("withdrawal-detail-record"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(360);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // 436 is the room inside the dialog: 480 wide less a margin of 22 on both sides. The need
    // grows with the font: at 14 pixels it is 380 and at 16 about 434, so two columns fit; at 17
    // it is about 461 and the fields go into one column.
    const bool twoColumns = 436 >= 380 * (QFontInfo(font()).pixelSize() / 14.0);
    // Adds one group of labelled fields, with a divider before each group but the first. It
    // captures locals by reference, so it may only be called within this method.
    const auto group = [&](QList<std::pair<QString, QString>> fields, bool first) {
        if (!first) {
            column->addWidget(new foundation::DividerLine);
        }
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(12);
        int i = 0;
        for (const auto& [label, value] : fields) {
            auto* field = new QWidget;
            auto* stack = new QVBoxLayout(field);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(4);
            auto* caption = new QLabel(label);
            caption->setFont(AppTheme::font(12));
            caption->setEnabled(false);
            // Missing optional values are passed in as empty strings, so this one test covers both
            // absent and blank fields.
            auto* shown = new QLabel(value.isEmpty() ? QStringLiteral("未记录") : value);
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
            shown->setWordWrap(true);
            stack->addWidget(caption);
            stack->addWidget(shown);
            // In two columns the fourth field, i = 3, lands in row 1, column 1; in one column it
            // lands in row 3, column 0.
            grid->addWidget(field, twoColumns ? i / 2 : i, twoColumns ? i % 2 : 0);
            ++i;
        }
        column->addLayout(grid);
    };
    group({{QStringLiteral("渠道"), channelText(request_.paymentChannel)},
           {QStringLiteral("提现金额"), QStringLiteral("¥") + request_.amount},
           {QStringLiteral("申请时间"), timeText(request_.requestedAt)},
           {QStringLiteral("完成时间"), timeText(detail.paidAt)}},
          true);
    group({{QStringLiteral("收款账号昵称"), request_.payeeNickname.value_or(QString())},
           {QStringLiteral("收款账号"), request_.payeeAccount},
           {QStringLiteral("真实姓名"), request_.payeeName}},
          false);
    group({{QStringLiteral("转款账号昵称"), detail.payerName.value_or(QString())},
           {QStringLiteral("转款账号"), detail.payerAccount.value_or(QString())},
           {QStringLiteral("转款处理人"), request_.handlerName.value_or(QString())},
           {QStringLiteral("渠道交易号"), detail.channelTransactionNo.value_or(QString())}},
          false);
    column->addWidget(new foundation::DividerLine);
    if (detail.screenshotUrls.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("暂无截图凭证"));
        none->setFont(AppTheme::font(12));
        column->addWidget(none);
    } else {
        auto* shots = new QWidget;
        auto* flow = new FlowLayout(shots, 10, 10);
        for (int i = 0; i < detail.screenshotUrls.size(); ++i) {
            flow->addWidget(screenshot(detail.screenshotUrls, i));
        }
        column->addWidget(shots);
    }
    column->addStretch(1);
    scroll->setWidget(inner);
    content_ = scroll;
    body_->addWidget(content_);
}

// Makes a clickable thumbnail for one screenshot. It takes the whole list, not just its own
// address, because a click opens a preview of all screenshots starting at this one. Titles count
// from 1, so index 0 is "截图凭证 1".
QWidget* WithdrawalDetailDialog::screenshot(const QStringList& urls, int index)
{
    const QString title = QStringLiteral("截图凭证 %1").arg(index + 1);
    auto* tile = AppButton::textButton(QString());
    tile->setObjectName(QStringLiteral("withdrawal-screenshot-%1").arg(index + 1));
    tile->setFixedSize(148, 104);
    tile->setToolTip(QStringLiteral("放大") + title);
    auto* layout = new QGridLayout(tile);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* image = new RetryingNetworkImage;
    image->setAccessibleName(title);
    image->setFit(ImageFit::Contain);
    image->setErrorPainter([](QPainter& painter, const QRect& box) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("截图加载失败"));
    });
    image->setSource(urls.at(index));
    layout->addWidget(image, 0, 0);
    auto* zoom = new QLabel;
    zoom->setPixmap(zoomInIcon().pixmap(16, 16));
    // Shares grid cell (0, 0) with the image, so the icon lies over its lower right corner instead
    // of taking space beside it.
    layout->addWidget(zoom, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    // The list is captured by value because the click comes long after this method has returned.
    // Preview items are built only then, in the order of urls, so that index points at the clicked
    // screenshot.
    tile->setOnPressed([this, urls, index] {
        std::vector<FilePreviewItem> items;
        for (int i = 0; i < urls.size(); ++i) {
            const QString url = urls.at(i);
            const QString name = QStringLiteral("截图凭证 %1").arg(i + 1);
            FilePreviewItem item;
            item.title = name;
            item.downloadStem = name;
            // coroutine-closure: kept alive by keepClosure
            item.load = foundation::keepClosure([url, name]() -> QCoro::Task<PickedFile> {
                co_return co_await readPreviewFile(processNetwork(), url, name);
            });
            // coroutine-closure: kept alive by keepClosure
            item.image = foundation::keepClosure([url](FilePreviewPageRequest) -> QCoro::Task<FilePreviewPage> {
                FilePreviewPage page;
                page.image = PreviewImage::fromImage(co_await defaultImageLoader().load(QUrl(url)));
                co_return page;
            });
            items.push_back(std::move(item));
        }
        run(this, showFilePreview(this, std::move(items), index, {}));
    });
    return tile;
}

} // namespace marketing
