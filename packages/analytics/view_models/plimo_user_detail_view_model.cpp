/*
 * Loads a user's detail, reads the payment pages it lacks, and runs refunds and refund recoveries
 * on the orders shown. The refund state of an order is built in layers: a recovery outcome comes
 * first, then a receipt obtained in this dialog, then the loaded row; reconcileRefunds drops the
 * upper two once the server's rows have caught up. loadGeneration_ guards a whole load and
 * refundUpdateSeq_ a refresh of refund rows; refresh raises both, mutate only the second. Once
 * checks are started, a pending refund keeps a one-shot timer going that reads the orders again
 * with growing delays.
 */
#include "analytics/view_models/plimo_user_detail_view_model.h"

#include "analytics/view_models/order_pages_reader.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/detached_task.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>

namespace analytics {

using foundation::ApiFailure;
using foundation::FormatFailure;

namespace {

bool isOneOf(const std::optional<QString>& value, std::initializer_list<const char*> texts)
{
    // A missing value matches none of the texts, so an order without a status counts neither as
    // under way nor as ended.
    if (!value) {
        return false;
    }
    return std::any_of(texts.begin(), texts.end(), [&](const char* t) { return *value == QLatin1String(t); });
}

bool isUnderWay(const std::optional<QString>& status)
{
    return isOneOf(status, {"CREATED", "REVIEWING", "PROCESSING"});
}

// The password lives only as long as its request.
void forget(QString& password)
{
    // The characters are overwritten first, because clear alone would give up the buffer with the
    // text still in it.
    password.fill(QLatin1Char('0'));
    password.clear();
}

const QString kNoReadRight = QStringLiteral("当前角色没有普丽摩用户查看权限");

} // namespace

// options_ is kept whole, since another() hands it on to the next view model. paymentsNotifier_
// has this object as its Qt parent and is destroyed with it.
PlimoUserDetailViewModel::PlimoUserDetailViewModel(PlimoUsersRepository& repository, DomainId userId, bool canRead,
                                                   bool canEdit, std::function<void()> invalidateOverview,
                                                   std::function<void(const PlimoUser&)> onAiIssues, Options options,
                                                   QObject* parent)
    : ResourceViewModel(parent),
      repository_(repository),
      userId_(std::move(userId)),
      canRead_(canRead),
      canEdit_(canEdit),
      invalidateOverview_(std::move(invalidateOverview)),
      onAiIssues_(std::move(onAiIssues)),
      options_(std::move(options)),
      paymentsNotifier_(new foundation::DisposeGuard(this)),
      refundTimer_(options_.timers ? options_.timers() : std::make_unique<foundation::QtOneShotTimer>())
{
    // From here on options_.now can be called without a test.
    if (!options_.now) {
        options_.now = [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); };
    }
}

PlimoUserDetailViewModel::~PlimoUserDetailViewModel() = default;

// The order matters: the loaded detail may lack payment rows that fullDetail_ holds, and the kept
// one dates from before a reload. currentOrder goes through the same three in the same order.
std::optional<PlimoUserDetail> PlimoUserDetailViewModel::data() const
{
    if (disposed()) {
        return std::nullopt;
    }
    if (fullDetail_) {
        return fullDetail_;
    }
    if (loadedData()) {
        return loadedData();
    }
    return keptDetail_;
}

// ---- loading ----

QCoro::Task<void> PlimoUserDetailViewModel::refresh()
{
    if (disposed()) {
        co_return;
    }
    // Refund answers still under way belong to rows that are about to be replaced.
    invalidateRefundUpdates();
    const std::uint64_t g = ++loadGeneration_;
    refundCheckCount_ = 0;
    // A reload never blanks a dialog that watches a running refund.
    const auto shown = data();
    const bool watching = shown && std::any_of(shown->user.paymentRecords.begin(), shown->user.paymentRecords.end(),
                                               [&](const UserOrder& o) { return isRefundPending(o); });
    // Without a pending refund nothing is kept, so an old detail cannot stand in for one that
    // failed to load.
    keptDetail_ = watching ? shown : std::nullopt;
    paymentsError_.reset();
    refundRowsError_.reset();
    QPointer<PlimoUserDetailViewModel> self(this);
    co_await ResourceViewModel::refresh();
    if (!self || disposed() || loadGeneration_ != g) {
        co_return;
    }
    if (const auto loaded = loadedData()) {
        if (onAiIssues_) {
            onAiIssues_(loaded->user);
        }
        // fetch leaves this flag set when the detail came with fewer payment rows than it counts.
        // readPayments then tells the listeners and arms the refund check itself, hence the early
        // return.
        if (paymentsLoading_) {
            co_await readPayments(*loaded, g);
            co_return;
        }
    }
    paymentsNotifier_->notifyListeners();
    scheduleRefundStatusCheck();
}

// Loads the detail and notes in paymentsLoading_ whether further payment pages are needed. A
// detail of another user is treated as a failure.
QCoro::Task<PlimoUserDetail> PlimoUserDetailViewModel::fetch()
{
    if (!canRead_) {
        throw ApiFailure(kNoReadRight);
    }
    const std::uint64_t g = loadGeneration_;
    const DomainId asked = userId_;
    QPointer<PlimoUserDetailViewModel> self(this);
    std::optional<PlimoUserDetail> detail;
    std::exception_ptr failure;
    try {
        detail.emplace(co_await repository_.detail(asked));
        if (detail->user.id != asked) {
            throw FormatFailure(QStringLiteral("用户详情与所选用户不一致"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load still hands back its result or its exception, but no longer touches
    // fullDetail_ or the flags.
    const bool current = self && !disposed() && loadGeneration_ == g;
    if (failure) {
        if (current) {
            fullDetail_.reset();
            paymentsLoading_ = false;
        }
        std::rethrow_exception(failure);
    }
    if (current) {
        fullDetail_.reset();
        const auto& user = detail->user;
        // With 20 rows of a paymentRecordCount of 45 the flag is set and refresh goes on to
        // readPayments. Receipts may be reconciled and the kept detail dropped here only if no
        // rows are missing; otherwise readPayments does both later.
        paymentsLoading_ = static_cast<std::int64_t>(user.paymentRecords.size()) < user.paymentRecordCount;
        if (!paymentsLoading_) {
            reconcileRefunds(user.paymentRecords);
            keptDetail_.reset();
        }
    }
    co_return std::move(*detail);
}

QCoro::Task<std::optional<std::vector<UserOrder>>> PlimoUserDetailViewModel::loadPaymentOrders(
    IsCurrent isCurrent, std::vector<UserOrder> earlier)
{
    // The rows in earlier are handed to the reader as already loaded; refreshRefundRows passes
    // none. A failed request goes through to the caller, and nullopt means only that the read was
    // overtaken.
    PlimoUsersRepository& repository = repository_;
    const DomainId user = userId_;
    OrderPagesReader reader(earlier);
    for (;;) {
        UserOrdersPage page = co_await repository.paymentOrders(user, reader.nextPage());
        if (!isCurrent()) {
            co_return std::nullopt;
        }
        if (reader.take(std::move(page))) {
            co_return reader.takeRows();
        }
    }
}

// A failure keeps the incomplete detail on screen and sets paymentsError_. That closes actionGate
// and holds back the refund checks until the next refresh clears it.
QCoro::Task<void> PlimoUserDetailViewModel::readPayments(PlimoUserDetail detail, std::uint64_t g)
{
    if (disposed() || loadGeneration_ != g) {
        co_return;
    }
    QPointer<PlimoUserDetailViewModel> self(this);
    const IsCurrent isCurrent = [self, g] { return self && !self->disposed() && self->loadGeneration_ == g; };
    try {
        auto rows = co_await loadPaymentOrders(isCurrent, detail.user.paymentRecords);
        if (rows && isCurrent()) {
            reconcileRefunds(*rows);
            fullDetail_ = detail.withPayments(std::move(*rows));
            keptDetail_.reset();
        }
    } catch (...) {
        if (isCurrent()) {
            paymentsError_ = foundation::failureMessage(std::current_exception());
        }
    }
    // Asked again because the load may have been overtaken during the wait; the flag would then
    // belong to the newer load.
    if (isCurrent()) {
        paymentsLoading_ = false;
        notifyListeners();
        paymentsNotifier_->notifyListeners();
        scheduleRefundStatusCheck();
    }
}

// Drops the local state of an order once its server row shows at least as much. Until then that
// state keeps covering the row, so a late answer cannot make a refund just started look undone.
void PlimoUserDetailViewModel::reconcileRefunds(const std::vector<UserOrder>& rows)
{
    for (const UserOrder& row : rows) {
        const auto receipt = refundReceipts_.find(row.id);
        const auto outcome = recoveryOutcomes_.find(row.id);
        const bool hasReceipt = receipt != refundReceipts_.end();
        const bool hasOutcome = outcome != recoveryOutcomes_.end();
        if (!hasReceipt && !hasOutcome) {
            continue;
        }
        // The revision of the outcome wins, and that of the receipt is used only if the outcome
        // has none.
        std::optional<std::int64_t> knownRevision = hasOutcome ? outcome->second.recoveryRevision : std::nullopt;
        if (!knownRevision && hasReceipt) {
            knownRevision = receipt->second.recoveryRevision;
        }
        const std::optional<QString> knownNumber =
            hasOutcome ? std::optional<QString>(outcome->second.refundNo) : std::optional<QString>(receipt->second.refundNo);
        const auto snapshot = orderSnapshots_.find(row.id);
        const bool hasSnapshot = snapshot != orderSnapshots_.end();
        const auto serverRevision = row.refundRecoveryRevision;
        // A known revision of 4 is matched by a row with 4 or 5, but not by one with 3 or with
        // none.
        const bool caughtUp = knownRevision && serverRevision && *serverRevision >= *knownRevision;
        // There are two ways to be settled, both only with complete refund fields. Either the row
        // names the known refund with a status and a revision that has caught up, or it names no
        // refund, has nothing pending, and its refunded sum or revision has moved past the
        // snapshot. A snapshot of 0 cents and a row of 500 meet the second.
        const bool settled =
            row.refundStateComplete &&
            ((row.refundNo && row.refundNo == knownNumber && row.refundStatus && caughtUp) ||
             (!row.refundNo && !row.refundPending &&
              ((hasSnapshot && snapshot->second.refundCent < row.refundCent) ||
               (caughtUp && hasSnapshot && snapshot->second.refundRecoveryRevision &&
                *snapshot->second.refundRecoveryRevision < *serverRevision))));
        // Without a known revision the status FULLY_REFUNDED is enough, unless the receipt still
        // stands at MANUAL.
        const bool fullyRefunded = !knownRevision && row.status == QLatin1String("FULLY_REFUNDED") &&
                                   !(hasReceipt && receipt->second.status == QLatin1String("MANUAL"));
        if (settled || fullyRefunded) {
            // The three go together, because a snapshot is of use only beside a receipt or an
            // outcome.
            refundReceipts_.erase(row.id);
            recoveryOutcomes_.erase(row.id);
            orderSnapshots_.erase(row.id);
        }
    }
}

// Keeps refund polling and mutations apart: a running row refresh is overtaken first, and the
// timer is armed again afterwards whether the result is true or false. The options passed in are
// not used.
QCoro::Task<bool> PlimoUserDetailViewModel::mutate(Action action, foundation::MutateOptions)
{
    if (disposed() || mutating()) {
        co_return false;
    }
    invalidateRefundUpdates();
    QPointer<PlimoUserDetailViewModel> self(this);
    const bool ok = co_await ResourceViewModelBase::mutate(std::move(action), foundation::MutateOptions{false});
    if (self) {
        scheduleRefundStatusCheck();
    }
    co_return ok;
}

QCoro::Task<void> PlimoUserDetailViewModel::refreshAfterAiSubmission()
{
    // Done before the reload, so the overview is invalidated even if the reload fails.
    if (invalidateOverview_) {
        invalidateOverview_();
    }
    co_await refresh();
}

std::unique_ptr<PlimoUserInviteesViewModel> PlimoUserDetailViewModel::invitees() const
{
    return std::make_unique<PlimoUserInviteesViewModel>(repository_, userId_, canRead_);
}

// The new view model starts with empty state and shares only the repository, the rights, the
// callbacks and the options. It gets no Qt parent, so the returned pointer is its sole owner.
std::unique_ptr<PlimoUserDetailViewModel> PlimoUserDetailViewModel::another(DomainId otherUserId) const
{
    return std::make_unique<PlimoUserDetailViewModel>(repository_, std::move(otherUserId), canRead_, canEdit_,
                                                      invalidateOverview_, onAiIssues_, options_);
}

void PlimoUserDetailViewModel::dispose()
{
    // This and the next line raise both numbers, so that loads and row refreshes still waiting
    // drop their results.
    stopRefundStatusChecks();
    ++loadGeneration_;
    recoveryPreviews_.clear();
    paymentsNotifier_->dispose();
    ResourceViewModel::dispose();
}

// ---- layered refund state ----

const UserOrder* PlimoUserDetailViewModel::currentOrder(const UserOrder& order) const
{
    // The row is found by id alone. The pointer leads into the stored detail and must not be kept
    // across a wait, during which that detail may be replaced.
    if (disposed()) {
        return nullptr;
    }
    const PlimoUserDetail* shown = fullDetail_ ? &*fullDetail_ : loadedData() ? &*loadedData() : keptDetail_ ? &*keptDetail_ : nullptr;
    if (shown == nullptr) {
        return nullptr;
    }
    for (const UserOrder& row : shown->user.paymentRecords) {
        if (row.id == order.id) {
            return &row;
        }
    }
    return nullptr;
}

// For an order that is not shown the reference is the caller's own object, so the result may live
// no longer than the argument.
const UserOrder& PlimoUserDetailViewModel::rowOf(const UserOrder& order) const
{
    const UserOrder* current = currentOrder(order);
    return current != nullptr ? *current : order;
}

// An outcome or a receipt answers even if the loaded row says otherwise. The passed order is asked
// only if the shown row is missing or has no status.
std::optional<QString> PlimoUserDetailViewModel::refundStatus(const UserOrder& order) const
{
    if (const auto it = recoveryOutcomes_.find(order.id); it != recoveryOutcomes_.end()) {
        return it->second.status;
    }
    if (const auto it = refundReceipts_.find(order.id); it != refundReceipts_.end()) {
        return it->second.status;
    }
    if (const UserOrder* current = currentOrder(order); current != nullptr && current->refundStatus) {
        return current->refundStatus;
    }
    return order.refundStatus;
}

// MANUAL or a final status beats the refundPending flag of the row, which may be older than the
// receipt. Without a status the flag alone decides.
bool PlimoUserDetailViewModel::isRefundPending(const UserOrder& order) const
{
    const auto status = refundStatus(order);
    if (isOneOf(status, {"MANUAL", "SUCCEEDED", "REJECTED", "CANCELED"})) {
        return false;
    }
    return rowOf(order).refundPending || isUnderWay(status);
}

// Takes the same field as two member pointers, one for the receipt and one for the row, so that
// the three getters below follow a single set of layer rules.
std::optional<QString> PlimoUserDetailViewModel::refundField(const UserOrder& order,
                                                             std::optional<QString> PlimoOrderRefund::*fromReceipt,
                                                             std::optional<QString> UserOrder::*fromRow) const
{
    // A recovered refund has none; a receipt of this dialog beats the loaded row.
    if (recoveryOutcomes_.contains(order.id)) {
        return std::nullopt;
    }
    if (const auto it = refundReceipts_.find(order.id); it != refundReceipts_.end()) {
        return it->second.*fromReceipt;
    }
    return rowOf(order).*fromRow;
}

std::optional<QString> PlimoUserDetailViewModel::refundAttemptStatus(const UserOrder& order) const
{
    return refundField(order, &PlimoOrderRefund::attemptStatus, &UserOrder::refundAttemptStatus);
}

std::optional<QString> PlimoUserDetailViewModel::refundFailureCode(const UserOrder& order) const
{
    return refundField(order, &PlimoOrderRefund::failureCode, &UserOrder::refundFailureCode);
}

std::optional<QString> PlimoUserDetailViewModel::refundFailureMessage(const UserOrder& order) const
{
    return refundField(order, &PlimoOrderRefund::failureMessage, &UserOrder::refundFailureMessage);
}

std::optional<QString> PlimoUserDetailViewModel::refundNumber(const UserOrder& order) const
{
    if (const auto it = recoveryOutcomes_.find(order.id); it != recoveryOutcomes_.end()) {
        return it->second.refundNo;
    }
    if (const auto it = refundReceipts_.find(order.id); it != refundReceipts_.end()) {
        return it->second.refundNo;
    }
    // Unlike refundStatus, this does not fall back to the passed order; a number found only there
    // is not returned.
    const UserOrder* current = currentOrder(order);
    return current != nullptr ? current->refundNo : std::nullopt;
}

// Cannot be true while a recovery outcome covers the order, because refundAttemptStatus is then
// empty.
bool PlimoUserDetailViewModel::isRefundUnknown(const UserOrder& order) const
{
    return isOneOf(refundStatus(order), {"PROCESSING"}) && isOneOf(refundAttemptStatus(order), {"UNKNOWN"});
}

bool PlimoUserDetailViewModel::canResumeRefund(const UserOrder& order) const
{
    if (!isOneOf(refundStatus(order), {"MANUAL"}) && !isRefundUnknown(order)) {
        return false;
    }
    // The receipt decides alone if there is one, even when the row says something else.
    if (const auto it = refundReceipts_.find(order.id); it != refundReceipts_.end()) {
        return it->second.canResume;
    }
    return rowOf(order).refundCanResume;
}

// True for a batch that was sent without an accepted answer. It may then be sent again, even after
// the preview has expired.
bool PlimoUserDetailViewModel::canRetryRecoveryBatch(const UserOrder& order) const
{
    return submittedBatchOrders_.contains(order.id) && recoveryPreviews_.contains(order.id);
}

std::optional<PlimoRefundRecoveryPreview> PlimoUserDetailViewModel::recoveryPreview(const UserOrder& order) const
{
    if (const auto it = recoveryPreviews_.find(order.id); it != recoveryPreviews_.end()) {
        return it->second;
    }
    return std::nullopt;
}

bool PlimoUserDetailViewModel::actionGate() const
{
    // Missing payment pages or a failed page read close the gate too, because an action must not
    // rest on an incomplete list of rows.
    return !disposed() && canRead_ && canEdit_ && !mutating() && !loading() && !paymentsLoading_ && !paymentsError_;
}

// Decides in three steps: a batch already sent may be repeated, an order whose refund is neither
// MANUAL nor unknown is judged as a new refund, and the rest as a resumption. An order that is not
// shown is refused.
bool PlimoUserDetailViewModel::canRefundOrder(const UserOrder& order) const
{
    const UserOrder* row = currentOrder(order);
    if (!actionGate() || row == nullptr) {
        return false;
    }
    if (canRetryRecoveryBatch(order)) {
        return true;
    }
    const auto receipt = refundReceipts_.find(order.id);
    const bool hasReceipt = receipt != refundReceipts_.end();
    if (!isOneOf(refundStatus(order), {"MANUAL"}) && !isRefundUnknown(order)) {
        // A receipt from this dialog blocks another new refund until reconcileRefunds drops it.
        // Something must be left to refund: 1000 cents paid and 400 refunded pass, 1000 and 1000
        // do not.
        return !hasReceipt && row->canRefund && !isRefundPending(order) && row->amountCent > row->refundCent &&
               (row->status == QLatin1String("PAID") || row->status == QLatin1String("PARTIAL_REFUNDED"));
    }
    const auto number = refundNumber(order);
    // The row may still deny canRefund because it is older than the receipt. A resumable receipt
    // then speaks for the order, unless the row has a higher revision: row 3 with receipt 4
    // passes, row 5 with receipt 4 does not.
    const bool vouched = hasReceipt && receipt->second.canResume && receipt->second.recoveryRevision &&
                         (!row->refundRecoveryRevision || *row->refundRecoveryRevision <= *receipt->second.recoveryRevision);
    return number && !number->trimmed().isEmpty() && (row->canRefund || vouched) && canResumeRefund(order);
}

// Accepts only the batch stored for this order, so one replaced by a newer preview is refused.
// Expiry is not tested here; requestRefund checks it before sending.
bool PlimoUserDetailViewModel::canExecuteRecoveryPreview(const UserOrder& order,
                                                         const PlimoRefundRecoveryPreview& preview) const
{
    const auto stored = recoveryPreviews_.find(order.id);
    return actionGate() && currentOrder(order) != nullptr && stored != recoveryPreviews_.end() &&
           stored->second.batchId == preview.batchId;
}

void PlimoUserDetailViewModel::discardUnsubmittedRecoveryPreview(const UserOrder& order)
{
    // A submitted batch keeps its preview, because a retry has to send the same batch.
    if (!submittedBatchOrders_.contains(order.id)) {
        recoveryPreviews_.erase(order.id);
    }
}

// ---- refund actions ----

QCoro::Task<std::optional<PlimoRefundRecoveryPreview>> PlimoUserDetailViewModel::prepareRefundRecovery(
    UserOrder order, QString password)
{
    // Shared with the action instead of copied into it, so that forget wipes the one string both
    // use.
    auto secret = std::make_shared<QString>(std::move(password));
    if (const auto stored = recoveryPreview(order)) {
        const bool retry = canRetryRecoveryBatch(order);
        // A stored preview serves again without a request if it has not expired and still names
        // the current refund, or if its batch was sent and awaits a retry.
        if ((!stored->expired(options_.now()) || retry) && (stored->refundNo == refundNumber(order) || retry) &&
            canExecuteRecoveryPreview(order, *stored)) {
            forget(*secret);
            co_return stored;
        }
    }
    if (!canRefundOrder(order) || !canResumeRefund(order)) {
        forget(*secret);
        co_return std::nullopt;
    }
    // mutate returns only a bool, so the preview comes back through this shared slot.
    auto out = std::make_shared<std::optional<PlimoRefundRecoveryPreview>>();
    QPointer<PlimoUserDetailViewModel> self(this);
    const bool ok = co_await mutate([this, order, secret, out] { return requestPreview(order, secret, out); });
    forget(*secret);
    if (!self || !ok || disposed()) {
        co_return std::nullopt;
    }
    co_return *out;
}

// Runs inside mutate. An answer that fails a test throws before it is stored, so recoveryPreviews_
// gets only previews that name their order, have items, had not expired on arrival and contain the
// chosen refund.
QCoro::Task<void> PlimoUserDetailViewModel::requestPreview(UserOrder order, std::shared_ptr<QString> password,
                                                           std::shared_ptr<std::optional<PlimoRefundRecoveryPreview>> out)
{
    QPointer<PlimoUserDetailViewModel> self(this);
    std::optional<PlimoRefundRecoveryPreview> preview;
    try {
        preview.emplace(co_await repository_.previewRefundRecovery(userId_, order.id, *password));
    } catch (...) {
        forget(*password);
        throw;
    }
    forget(*password);
    if (!self) {
        co_return;
    }
    if (preview->orderId != order.id) {
        throw FormatFailure(QStringLiteral("退款恢复批次与所选订单不一致"));
    }
    if (preview->count == 0) {
        throw ApiFailure(QStringLiteral("当前没有可恢复的退款单，请刷新后重试"));
    }
    if (preview->expired(options_.now())) {
        throw ApiFailure(QStringLiteral("退款恢复批次已过期，请刷新后重试"));
    }
    const auto& items = preview->items;
    // A batch can cover several orders, so the chosen one has to be among the items under the same
    // refund number.
    if (std::none_of(items.begin(), items.end(), [&](const PlimoRefundRecoveryItem& item) {
            return item.orderId == order.id && item.refundNo == preview->refundNo;
        })) {
        throw FormatFailure(QStringLiteral("退款恢复批次缺少所选退款单"));
    }
    if (!disposed()) {
        recoveryPreviews_.insert_or_assign(order.id, *preview);
    }
    *out = std::move(preview);
}

// With a batchId this carries out the stored recovery preview, without one it starts a new refund.
// The receipt is returned even if reading the rows afterwards fails, because refreshRefundRows
// turns that failure into refundRowsError_.
QCoro::Task<std::optional<PlimoOrderRefund>> PlimoUserDetailViewModel::refund(UserOrder order, QString password,
                                                                               std::optional<QString> batchId)
{
    auto secret = std::make_shared<QString>(std::move(password));
    std::map<QString, DomainId> batchOrders;
    if (batchId) {
        const auto stored = recoveryPreview(order);
        if (!stored || !canExecuteRecoveryPreview(order, *stored) || stored->batchId != *batchId ||
            stored->orderId != order.id) {
            forget(*secret);
            co_return std::nullopt;
        }
        // Maps refund numbers to orders as confirmed, for requestRefund to compare with the
        // answer.
        for (const auto& item : stored->items) {
            batchOrders.insert_or_assign(item.refundNo, item.orderId);
        }
    } else if (!canRefundOrder(order) || canResumeRefund(order)) {
        // A resumable refund goes only through a recovery batch.
        forget(*secret);
        co_return std::nullopt;
    }
    // Copies of the rows as they stood before sending. requestRefund stores those it needs as
    // snapshots, against which reconcileRefunds later measures progress.
    std::map<DomainId, UserOrder> noted;
    if (const auto shown = data()) {
        for (const auto& row : shown->user.paymentRecords) {
            noted.insert_or_assign(row.id, row);
        }
    }
    auto out = std::make_shared<std::optional<PlimoOrderRefund>>();
    QPointer<PlimoUserDetailViewModel> self(this);
    const bool ok = co_await mutate([this, order, secret, batchId, noted, batchOrders, out] {
        return requestRefund(order, secret, batchId, noted, batchOrders, out);
    });
    forget(*secret);
    if (!self || !ok || disposed() || !*out) {
        co_return std::nullopt;
    }
    // Brings the next polling delay back to 5 seconds and allows the full number of checks again.
    refundCheckCount_ = 0;
    // A batch may change further orders, and those that were shown are read again as well. The
    // others are left out, since refreshRefundRows fails on an id it cannot find.
    std::set<DomainId> touched{order.id};
    if ((*out)->recoveryBatch) {
        for (const auto& result : (*out)->recoveryBatch->results) {
            if (noted.contains(result.orderId)) {
                touched.insert(result.orderId);
            }
        }
    }
    const auto receipt = *out;
    co_await refreshRefundRows(std::move(touched));
    if (!self || disposed()) {
        co_return std::nullopt;
    }
    co_return receipt;
}

// Sends the request and compares the answer with the order and the batch before it changes any
// refund layer. A throw after sending leaves the layers as they were and a batch open for retry.
QCoro::Task<void> PlimoUserDetailViewModel::requestRefund(UserOrder order, std::shared_ptr<QString> password,
                                                          std::optional<QString> batchId,
                                                          std::map<DomainId, UserOrder> noted,
                                                          std::map<QString, DomainId> batchOrders,
                                                          std::shared_ptr<std::optional<PlimoOrderRefund>> out)
{
    std::optional<PlimoRefundRecoveryPreview> stored;
    if (batchId) {
        stored = recoveryPreview(order);
        if (!stored) {
            forget(*password);
            throw ApiFailure(QStringLiteral("退款恢复批次已过期，请刷新后重试"));
        }
        // Expiry bars only the first sending of a batch.
        if (stored->expired(options_.now()) && !canRetryRecoveryBatch(order)) {
            forget(*password);
            throw ApiFailure(QStringLiteral("退款恢复批次已过期，请刷新后重试"));
        }
        // Noted before sending: an answer that never arrives leaves the batch retryable.
        submittedBatchOrders_.insert(order.id);
    }
    QPointer<PlimoUserDetailViewModel> self(this);
    std::optional<PlimoOrderRefund> receipt;
    try {
        receipt.emplace(co_await repository_.refundOrder(userId_, order.id, *password, batchId));
    } catch (...) {
        forget(*password);
        throw;
    }
    forget(*password);
    if (!self) {
        co_return;
    }
    if (receipt->orderId != order.id) {
        throw FormatFailure(QStringLiteral("退款回执与提交订单不一致"));
    }
    if (batchId) {
        if (receipt->refundNo != stored->refundNo) {
            throw FormatFailure(QStringLiteral("退款恢复回执与原退款单不一致"));
        }
        const auto& batch = receipt->recoveryBatch;
        // The answer must carry the confirmed batch: the same id, as many results as the preview
        // counted, and each refund number with the order it was confirmed for.
        bool matches = batch && batch->id == *batchId &&
                       static_cast<std::int64_t>(batch->results.size()) == stored->count;
        if (matches) {
            for (const auto& result : batch->results) {
                const auto it = batchOrders.find(result.refundNo);
                matches = matches && it != batchOrders.end() && it->second == result.orderId;
            }
        }
        if (!matches) {
            throw FormatFailure(QStringLiteral("退款恢复回执与确认批次不一致"));
        }
    }
    if (!disposed()) {
        keptDetail_ = data();
        const auto snapshot = [&](const DomainId& id) {
            if (const auto it = noted.find(id); it != noted.end()) {
                orderSnapshots_.insert_or_assign(id, it->second);
            }
        };
        // For a plain refund the receipt covers the row at once, with the row from before sending
        // as its snapshot.
        if (!receipt->recoveryBatch) {
            refundReceipts_.insert_or_assign(order.id, *receipt);
            snapshot(order.id);
        } else {
            const UserOrder* own = currentOrder(order);
            // The receipt takes over the chosen order only if the row names the same refund and is
            // not ahead of it: a row at revision 6 stays in force against a receipt at 5.
            const bool fresh = own != nullptr && own->refundNo == receipt->refundNo && receipt->recoveryRevision &&
                               (!own->refundRecoveryRevision || *own->refundRecoveryRevision <= *receipt->recoveryRevision);
            if (fresh) {
                refundReceipts_.insert_or_assign(order.id, *receipt);
                // An outcome left in place would hide the new receipt, because refundStatus looks
                // at outcomes first.
                recoveryOutcomes_.erase(order.id);
                snapshot(order.id);
            }
            for (const auto& result : receipt->recoveryBatch->results) {
                if (fresh && result.orderId == order.id) {
                    continue;
                }
                // currentOrder compares only ids, so a copy with another id serves as the search
                // key.
                UserOrder probe = order;
                probe.id = result.orderId;
                const UserOrder* row = currentOrder(probe);
                if (row == nullptr || row->refundNo != result.refundNo) {
                    continue;
                }
                const bool older = result.recoveryRevision && row->refundRecoveryRevision &&
                                   *result.recoveryRevision < *row->refundRecoveryRevision;
                // A result covers its row only if the refund was restored, is under way again and
                // is not older than the row. The receipt it replaces is dropped.
                if (result.outcome == QLatin1String("RESTORED") && isUnderWay(result.status) && !older) {
                    recoveryOutcomes_.insert_or_assign(result.orderId, result);
                    refundReceipts_.erase(result.orderId);
                    snapshot(result.orderId);
                }
            }
            // The batch has been answered, so the preview and the retry mark go together.
            recoveryPreviews_.erase(order.id);
            submittedBatchOrders_.erase(order.id);
        }
    }
    *out = std::move(receipt);
}

// ---- refund rows and polling ----

QCoro::Task<void> PlimoUserDetailViewModel::refreshRefundRows(std::optional<std::set<DomainId>> orderIds)
{
    // The merge below is laid over this copy. A reload or a mutation in the meantime raises
    // refundUpdateSeq_, which ends this refresh before the copy could overwrite newer rows.
    const auto shown = data();
    if (disposed() || loading() || mutating() || paymentsLoading_ || paymentsError_ || !shown || refundRefreshRunning_) {
        co_return;
    }
    std::set<DomainId> ids;
    // Without ids the orders still pending are taken; if there are none, no request is made.
    if (orderIds) {
        ids = std::move(*orderIds);
    } else {
        for (const auto& row : shown->user.paymentRecords) {
            if (isRefundPending(row)) {
                ids.insert(row.id);
            }
        }
    }
    if (ids.empty()) {
        co_return;
    }
    const std::uint64_t s = ++refundUpdateSeq_;
    // While this is set, neither a second refresh nor a new timer can start.
    refundRefreshRunning_ = s;
    refundTimer_->cancel();
    QPointer<PlimoUserDetailViewModel> self(this);
    const IsCurrent isCurrent = [self, s] { return self && !self->disposed() && self->refundUpdateSeq_ == s; };
    try {
        const auto rows = co_await loadPaymentOrders(isCurrent);
        if (!rows) {
            co_return;
        }
        std::map<DomainId, UserOrder> fresh;
        for (const auto& row : *rows) {
            if (ids.contains(row.id)) {
                fresh.insert_or_assign(row.id, row);
            }
        }
        // If 3 orders were asked for and only 2 found, the refresh fails. This test and those that
        // follow throw before fullDetail_ is assigned, so a bad answer changes no row.
        if (fresh.size() < ids.size()) {
            throw FormatFailure(QStringLiteral("退款订单记录尚未读取完整，请稍后重试"));
        }
        for (const auto& [id, row] : fresh) {
            if (!row.refundStateComplete) {
                throw FormatFailure(QStringLiteral("退款状态字段不完整，请更新后端后重试"));
            }
        }
        std::vector<UserOrder> merged;
        // The refund total of the detail is moved by the difference of the two sums. With 300
        // shown and 800 new, 500 is added; rows left as they were count in both sums and cancel
        // out.
        std::int64_t shownSum = 0;
        std::int64_t newSum = 0;
        for (const auto& s0 : shown->user.paymentRecords) {
            shownSum += s0.refundCent;
            const auto f = fresh.find(s0.id);
            if (f == fresh.end()) {
                merged.push_back(s0);
                newSum += s0.refundCent;
                continue;
            }
            const UserOrder& f0 = f->second;
            // These fields identify the payment and are compared, not merged; one difference fails
            // the whole refresh.
            if (f0.amountCent != s0.amountCent || f0.channel != s0.channel || f0.thirdTradeNo != s0.thirdTradeNo) {
                throw FormatFailure(QStringLiteral("退款订单与原支付记录不一致，请刷新后重试"));
            }
            // An older answer never undoes a newer state.
            const bool olderRevision = f0.refundNo == s0.refundNo && s0.refundRecoveryRevision &&
                                       (!f0.refundRecoveryRevision || *f0.refundRecoveryRevision < *s0.refundRecoveryRevision);
            // A refunded sum below the shown one marks an older answer as well: with 500 shown and
            // 300 received, the row with 500 stays.
            if (olderRevision || f0.refundCent < s0.refundCent) {
                merged.push_back(s0);
                newSum += s0.refundCent;
                continue;
            }
            // Starts from the shown row and takes over the status and the refund fields, so the
            // rest stays as loaded.
            UserOrder row = s0;
            row.status = f0.status;
            row.refundCent = f0.refundCent;
            row.refundPending = f0.refundPending;
            row.refundStatus = f0.refundStatus;
            row.refundNo = f0.refundNo;
            row.refundFailureCode = f0.refundFailureCode;
            row.refundFailureMessage = f0.refundFailureMessage;
            row.refundResolutionHint = f0.refundResolutionHint;
            row.refundAttemptStatus = f0.refundAttemptStatus;
            row.refundRecoveryRevision = f0.refundRecoveryRevision;
            row.refundCanResume = f0.refundCanResume;
            row.refundUnavailableReason = f0.refundUnavailableReason;
            row.canRefund = f0.canRefund;
            row.hasRefundFields = f0.hasRefundFields;
            row.refundStateComplete = f0.refundStateComplete;
            newSum += row.refundCent;
            merged.push_back(std::move(row));
        }
        // Must come before the next line, which moves merged away. Listeners then find rows and
        // layers in step.
        reconcileRefunds(merged);
        fullDetail_ = shown->withPayments(std::move(merged), shown->refundCent + (newSum - shownSum));
        // The overview is invalidated only if the refunded sum has changed, not for a mere change
        // of status.
        if (newSum != shownSum && invalidateOverview_) {
            invalidateOverview_();
        }
        refundRowsError_.reset();
        notifyListeners();
        paymentsNotifier_->notifyListeners();
    } catch (...) {
        if (isCurrent()) {
            // Unlike paymentsError_, this error does not close actionGate, and checks may go on.
            refundRowsError_ = foundation::failureMessage(std::current_exception());
            paymentsNotifier_->notifyListeners();
        }
    }
    if (isCurrent()) {
        // Reset before the call below, which would otherwise return at once.
        refundRefreshRunning_.reset();
        scheduleRefundStatusCheck();
    }
}

bool PlimoUserDetailViewModel::refundCheckArmed() const
{
    return refundTimer_->active();
}

// May be called at any time, as it arms at most one timer. After maxRefundChecks checks it stays
// quiet until a refresh or a refund sets the count back to zero.
void PlimoUserDetailViewModel::scheduleRefundStatusCheck()
{
    if (disposed() || !checksStarted_ || paymentsLoading_ || paymentsError_ || loading() || mutating() ||
        refundTimer_->active() || refundRefreshRunning_ || refundCheckCount_ >= maxRefundChecks) {
        return;
    }
    const auto shown = data();
    if (!shown) {
        return;
    }
    const auto& orders = shown->user.paymentRecords;
    if (std::none_of(orders.begin(), orders.end(), [&](const UserOrder& o) { return isRefundPending(o); })) {
        return;
    }
    // The waits are 5, 10, 15 seconds and so on, and 30 from the sixth check onwards.
    const auto delay = std::chrono::seconds(std::min(5 * (refundCheckCount_ + 1), 30));
    QPointer<PlimoUserDetailViewModel> self(this);
    refundTimer_->start(delay, [self] {
        if (self) {
            self->refundCheckFired();
        }
    });
}

void PlimoUserDetailViewModel::refundCheckFired()
{
    // A load or a mutation may have begun since the timer was armed, so the conditions are tested
    // again.
    if (disposed() || !checksStarted_ || loading() || mutating()) {
        return;
    }
    // Counted before the result is known, so failed checks lengthen the delay and use up the limit
    // too.
    ++refundCheckCount_;
    foundation::startDetached(refreshRefundRows(), this);
}

void PlimoUserDetailViewModel::startRefundStatusChecks()
{
    if (disposed()) {
        return;
    }
    // Until this is set no timer is armed, even with a refund pending.
    checksStarted_ = true;
    scheduleRefundStatusCheck();
}

void PlimoUserDetailViewModel::stopRefundStatusChecks()
{
    checksStarted_ = false;
    invalidateRefundUpdates();
}

// The mark has to be reset here, because the refresh being overtaken returns without clearing it
// and would block the ones after it.
void PlimoUserDetailViewModel::invalidateRefundUpdates()
{
    ++refundUpdateSeq_;
    refundRefreshRunning_.reset();
    refundTimer_->cancel();
}

// ---- invitees ----

PlimoUserInviteesViewModel::PlimoUserInviteesViewModel(PlimoUsersRepository& repository, DomainId userId, bool canRead,
                                                       QObject* parent)
    : PagedResourceViewModel(20, parent), repository_(repository), userId_(std::move(userId)), canRead_(canRead)
{
}

// Reads just the page the base class stands at. A missing read right fails before any request is
// made.
QCoro::Task<UserRecords<UserInvitee>> PlimoUserInviteesViewModel::fetch()
{
    if (!canRead_) {
        throw ApiFailure(kNoReadRight);
    }
    co_return co_await repository_.invitees(userId_, page(), pageSize());
}

} // namespace analytics
