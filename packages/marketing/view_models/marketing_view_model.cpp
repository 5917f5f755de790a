/*
 * Drives the KOL table and creates the view models of its dialogs. Search and sort store what
 * fetch() reads, return to page 1 and refresh. Changes to a KOL check the edit right and the input
 * first, throwing ApiFailure before anything is sent, and then run through the base's mutate().
 * Change signals and withdraw decisions both end in refreshWith(true).
 */
#include "marketing/view_models/marketing_view_model.h"

#include "marketing/view_models/marketing_detail_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/core/detached_task.h"

#include <QPointer>
#include <QRegularExpression>

using foundation::ApiFailure;

namespace marketing {

namespace {

const QString noEditRight = QStringLiteral("没有增长营销编辑权限");

} // namespace

// Shared by save(), submit() and rateError(), so the form hint and the sent value follow the same
// rule. " 15 " gives 15, while "101", "-5" and "1.5" throw.
std::int64_t parseCommissionRate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw ApiFailure(QStringLiteral("请填写分成比例"));
    }
    // The pattern and the conversion cover different cases: toLongLong() would accept "+5", which
    // the pattern rejects, while a 30-digit number fits the pattern but overflows and leaves ok
    // false.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!digits.match(trimmed).hasMatch() || !ok || value < 0 || value > 100) {
        throw ApiFailure(QStringLiteral("分成比例须为 0～100 的整数"));
    }
    return value;
}

MarketingCandidateViewModel::MarketingCandidateViewModel(MarketingRepository& repository, bool canEdit)
    : repository_(repository), canEdit_(canEdit)
{
}

QCoro::Task<MarketingPage<KolCandidate>> MarketingCandidateViewModel::fetch()
{
    if (!canEdit_) {
        throw ApiFailure(noEditRight);
    }
    co_return co_await repository_.candidates(page(), pageSize(), keyword_);
}

QCoro::Task<void> MarketingCandidateViewModel::search(QString text)
{
    keyword_ = text.trimmed();
    setPage(1);
    // The chosen candidate may not be in the new result, so submit() returns false until another
    // is selected.
    selected_.reset();
    co_await refresh();
}

void MarketingCandidateViewModel::select(const KolCandidate& candidate)
{
    // Ignoring clicks while busy keeps the shown choice equal to the one being submitted.
    if (mutating() || loading() || disposed()) {
        return;
    }
    selected_ = candidate;
    notifyListeners();
}

QCoro::Task<bool> MarketingCandidateViewModel::submit(QString rateText, QString password)
{
    // False here means nothing was sent; a bad rate is reported differently, by the exception from
    // parseCommissionRate().
    if (!canEdit_ || !selected_ || mutating()) {
        co_return false;
    }
    const std::int64_t rate = parseCommissionRate(rateText);
    // Copied out because a search can reset selected_ while the request is running.
    const DomainId userId = selected_->userId;
    co_return co_await mutate([this, userId, rate, password]() { return repository_.create(userId, rate, password); },
                              {.refreshAfter = false});
}

MarketingViewModel::MarketingViewModel(MarketingRepository& repository, bool canEdit, bool canRead,
                                       std::function<void()> onWithdrawChanged, MarketingWithdrawEvents* events)
    : repository_(repository),
      canRead_(canRead),
      canEdit_(canEdit),
      events_(events),
      onWithdrawChanged_(std::move(onWithdrawChanged))
{
}

MarketingViewModel::~MarketingViewModel()
{
    QObject::disconnect(subscription_);
}

QCoro::Task<void> MarketingViewModel::initialize()
{
    // The subscription needs both rights, while the first load needs only the read right. Repeated
    // calls do not connect twice.
    if (canRead_ && canEdit_ && events_ != nullptr && !subscription_) {
        // The ids in the signal are not looked at, so a change for one KOL refreshes the whole
        // current page.
        subscription_ = QObject::connect(events_, &MarketingWithdrawEvents::changes, this,
                                         [this] { foundation::startDetached(refreshWith(true), this); });
    }
    if (canRead_) {
        co_await refresh();
    }
}

QCoro::Task<MarketingPage<Kol>> MarketingViewModel::fetch()
{
    if (!canRead_) {
        throw ApiFailure(QStringLiteral("没有普丽摩营销查看权限"));
    }
    co_return co_await repository_.list(page(), keyword_, ascending_, pageSize(), sortField_);
}

QCoro::Task<void> MarketingViewModel::refreshWith(bool retainData)
{
    // Set before the refresh starts, since the choice travels in a member and not as an argument.
    retainData_ = retainData;
    co_await PagedResourceViewModel::refresh();
}

QCoro::Task<void> MarketingViewModel::search(QString text)
{
    keyword_ = text.trimmed();
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> MarketingViewModel::sort(KolSortField field, std::optional<bool> ascending)
{
    // Clearing drops the field altogether, so the repository receives no sort field, unlike the
    // invitee list, which returns to a default one.
    if (!ascending) {
        sortField_.reset();
        ascending_ = true;
    } else {
        sortField_ = field;
        ascending_ = *ascending;
    }
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> MarketingViewModel::added()
{
    setPage(1);
    co_await refresh();
}

QCoro::Task<bool> MarketingViewModel::save(Kol kol, QString rateText, QString status, QString password)
{
    if (!canEdit_ || !kol.accountPresent) {
        throw ApiFailure(QStringLiteral("没有编辑权限或 KOL 账户不存在"));
    }
    // The rate is parsed before the status is checked, so when both are bad the rate message is
    // the one shown.
    const std::int64_t rate = parseCommissionRate(rateText);
    if (status != QLatin1String("ENABLED") && status != QLatin1String("DISABLED")) {
        throw ApiFailure(QStringLiteral("无效的 KOL 状态"));
    }
    co_return co_await mutate([this, kol, rate, status, password]() { return repository_.edit(kol, rate, status, password); });
}

QCoro::Task<bool> MarketingViewModel::toggle(Kol kol, QString password)
{
    // Read before kol is moved below. A KOL without a rate yields an empty text, which save()
    // refuses as missing.
    const QString rate = kol.commissionRate ? QString::number(*kol.commissionRate) : QString();
    // Any status other than ENABLED becomes ENABLED, not just DISABLED.
    const QString status = kol.status == QStringLiteral("ENABLED") ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
    co_return co_await save(std::move(kol), rate, status, std::move(password));
}

QCoro::Task<bool> MarketingViewModel::remove(Kol kol, QString password)
{
    if (!canEdit_) {
        throw ApiFailure(noEditRight);
    }
    const DomainId id = kol.userId;
    co_return co_await mutate([this, id, password]() { return repository_.remove(id, password); });
}

std::unique_ptr<MarketingCandidateViewModel> MarketingViewModel::candidates()
{
    return std::make_unique<MarketingCandidateViewModel>(repository_, canEdit_);
}

std::unique_ptr<MarketingDetailViewModel> MarketingViewModel::invitees(const Kol& kol)
{
    // Passing no invitee opens the model in invitee mode.
    return std::make_unique<MarketingDetailViewModel>(repository_, kol);
}

std::unique_ptr<MarketingWithdrawRequestsViewModel> MarketingViewModel::withdrawal(const Kol& kol)
{
    if (!canEdit_) {
        throw ApiFailure(noEditRight);
    }
    // The dialog's model may outlive this one; the callback then finishes without doing anything.
    QPointer<MarketingViewModel> self(this);
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the closure must live until the coroutine ends; keepClosure() provides that.
    return std::make_unique<MarketingWithdrawRequestsViewModel>(
        repository_, kol,
        // coroutine-closure: kept alive by keepClosure
        foundation::keepClosure([self]() -> QCoro::Task<void> {
            if (self) {
                co_await self->decided();
            }
        }),
        events_);
}

QCoro::Task<void> MarketingViewModel::decided()
{
    // The callback runs first and without regard to the read right, which guards only the table's
    // own refresh.
    if (onWithdrawChanged_) {
        onWithdrawChanged_();
    }
    if (canRead_) {
        co_await refreshWith(true);
    }
}

std::optional<QString> MarketingViewModel::rateError(const QString& text)
{
    // Turns the exception into a value for form checks: no value means the text is a valid rate.
    try {
        parseCommissionRate(text);
        return std::nullopt;
    } catch (const ApiFailure& failure) {
        return failure.message();
    }
}

void MarketingViewModel::dispose()
{
    // Cut before the base is disposed, so no further signal can start a refresh. The destructor
    // repeats this for a model that was never disposed; disconnecting twice does nothing.
    QObject::disconnect(subscription_);
    PagedResourceViewModel::dispose();
}

} // namespace marketing
