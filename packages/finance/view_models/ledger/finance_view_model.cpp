/*
 * Holds the ledger page's selected period and hands each change of it to the dashboard, the income
 * list and the expense list; period() sets it and refresh() reloads all three side by side. Saves
 * in editors, imports and account dialogs come back through _updated() and
 * channelAccountsChanged(), which reload what they affect. These callbacks hold a QPointer,
 * because dialogs and coroutines may outlive the page. Once the icon catalogue has loaded, a
 * legacy icon list kept in the draft store is registered with the server.
 */
#include "finance/view_models/ledger/finance_view_model.h"

#include "finance/models/finance_time.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace finance {

namespace {

using foundation::ApiFailure;

const QString kIncome = QStringLiteral("INCOME");
const QString kOutcome = QStringLiteral("OUTCOME");

// A task that is finished at once, for functions and callbacks that must return a task when there
// is nothing to do.
QCoro::Task<void> nothing()
{
    co_return;
}

// Waits for every task (they already run side by side) and then passes on
// the first failure, so no task is left running unobserved.
QCoro::Task<void> together(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr failure;
    for (QCoro::Task<void>& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// True for text with an asterisk, plain or full-width (U+FF0A), as in "62**34". newFlowAccounts()
// leaves such values out, since the hidden characters are not known.
bool masked(const QString& text)
{
    return text.contains(u'*') || text.contains(QChar(0xFF0A));
}

QDate dateOf(const foundation::ZonedDateTime& time)
{
    return QDate(time.wall.year, time.wall.month, time.wall.day);
}

// The caches built here share one maximum age of 300 seconds and differ in size: the filter
// options need 2 entries, one for each side, and the prefills keep up to 32.
template <typename T, typename Key = QString>
typename foundation::RequestCache<T, Key>::Options cacheOf(int entries)
{
    typename foundation::RequestCache<T, Key>::Options options;
    options.maxEntries = entries;
    options.maxAge = std::chrono::seconds(300);
    return options;
}

// Takes a guarded pointer because a list may call the lookup after the page is gone; the refusal
// then reaches the list as an ordinary failure.
QCoro::Task<QList<FinanceChannelFilterOption>> lookupOptions(QPointer<FinanceViewModel> model, QString side)
{
    if (!model) {
        throw ApiFailure(FinanceViewModel::readRefusal);
    }
    co_return co_await model->flowChannelAccountOptions(std::move(side));
}

} // namespace

FinanceViewModel::FinanceViewModel(RemoteFinanceRepository& repository, bool canManageChannelAccounts, bool canWrite,
                                   bool canRead, QString scope, FinanceDraftStore& draftStore,
                                   foundation::SseConnection* events, FinanceIconCatalog* catalog,
                                   OnUpdated onUpdated, Options options, QObject* parent)
    : ResourceViewModel(parent),
      repository_(&repository),
      canRead_(canRead),
      canWrite_(canWrite),
      scope_(std::move(scope)),
      draftStore_(&draftStore),
      events_(events),
      catalog_(catalog),
      onUpdated_(std::move(onUpdated)),
      now_(std::move(options.now)),
      accountOptions_(cacheOf<QList<FinanceChannelAccount>>(1)),
      categoryOptions_(cacheOf<FinanceCategoryTree>(1)),
      filterAccounts_(cacheOf<QList<FinanceChannelFilterOption>>(2)),
      prefills_(cacheOf<FinanceChannelAccount, PrefillKey>(32))
{
    // 1. The period: the current business year, by day.
    query_ = FinanceQuery::currentYear(now());
    year_ = businessToday().wall.year;

    // 2. Both lists over copies of the period.
    QPointer<FinanceViewModel> self(this);
    // Through this callback a list refreshes the whole page, dashboard included, and not just
    // itself. Once the page is gone the callback finishes without work.
    const auto refreshAll = [self](bool preservePosition) -> QCoro::Task<void> {
        return self ? self->refresh(preservePosition) : nothing();
    };
    const auto close = [self] {
        if (self) {
            self->closeDetail();
        }
    };
    FinanceQuery income = query_;
    income.side = kIncome;
    FinanceQuery expense = query_;
    expense.side = kOutcome;
    income_ = std::make_unique<FinanceFlowsViewModel>(repository, income, canRead_, refreshAll, close);
    expense_ = std::make_unique<FinanceFlowsViewModel>(repository, expense, canRead_, refreshAll, close);

    // 3. Channel accounts made from a flow, for those who may make them.
    if (canRead_ && canWrite_ && canManageChannelAccounts) {
        // Exists only when all three rights are given, so accountCreator_ may be null and has to
        // be tested before use, as dispose() does.
        accountCreator_ = std::make_unique<FinanceChannelAccountsViewModel>(
            repository, true,
            [self](std::optional<FinanceFlowSummary> source, std::optional<DomainId> accountId,
                   std::optional<Json> body) -> QCoro::Task<void> {
                return self ? self->channelAccountsChanged(std::move(source), std::move(accountId), std::move(body))
                            : nothing();
            });
    }

    // 4. The shared catalogue's changes are this page's changes.
    if (catalog != nullptr) {
        connect(catalog, &foundation::DisposeGuard::changed, this, &DisposeGuard::notifyListeners);
    }
}

FinanceViewModel::~FinanceViewModel()
{
    // Covers an owner that never called dispose(). The lists, the caches and the detail are still
    // alive here and can be closed in the usual order.
    if (!disposed()) {
        dispose();
    }
}

foundation::Instant FinanceViewModel::now() const
{
    if (now_) {
        return now_();
    }
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

foundation::ZonedDateTime FinanceViewModel::businessToday() const
{
    return foundation::AppTime::toDisplay(now(), foundation::AppTime::businessZone);
}

QString FinanceViewModel::_flowAccountKey(const QString& name, const QString& account)
{
    // The null character keeps the two parts apart: without it, name "ab" with account "c" and
    // name "a" with account "bc" would share the key "abc".
    return name + QChar(u'\0') + account;
}

QCoro::Task<void> FinanceViewModel::initialize()
{
    if (disposed() || !canRead_) {
        co_return;
    }
    std::vector<QCoro::Task<void>> steps;
    steps.push_back(refresh(false));
    // A catalogue that fails to load is swallowed inside this step, so it does not make
    // initialize() fail.
    steps.push_back(_preloadIconCatalog());
    co_await together(std::move(steps));
}

QCoro::Task<void> FinanceViewModel::refresh(bool preservePosition)
{
    if (disposed() || !canRead_) {
        co_return;
    }
    // Cleared before the lists start, so that option lookups made during the reload ask the server
    // again.
    filterAccounts_.clear();
    std::vector<QCoro::Task<void>> steps;
    steps.push_back(loadDashboard());
    steps.push_back(income_->refresh(preservePosition));
    steps.push_back(expense_->refresh(preservePosition));
    co_await together(std::move(steps));
}

QCoro::Task<FinanceDashboard> FinanceViewModel::fetch()
{
    if (!canRead_) {
        throw ApiFailure(readRefusal);
    }
    RemoteFinanceRepository* repository = repository_;
    // Both requests start before the first wait and so run side by side. Each is awaited in its
    // own try block, which means a failed overview does not leave the trend unobserved; if both
    // fail, the overview's failure is the one thrown. The overview follows the selected period,
    // while the trend has its own window from _trendQuery().
    QCoro::Task<FinanceOverview> overview = repository->overview(query_);
    QCoro::Task<FinanceTrend> trend = repository->trends(_trendQuery(), granularity_);
    std::exception_ptr failure;
    std::optional<FinanceOverview> overviewValue;
    std::optional<FinanceTrend> trendValue;
    try {
        overviewValue.emplace(co_await std::move(overview));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        trendValue.emplace(co_await std::move(trend));
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return FinanceDashboard{std::move(*overviewValue), std::move(*trendValue)};
}

int FinanceViewModel::lastAvailableMonth() const
{
    const auto today = businessToday().wall;
    // The running year ends at the current month, so months still to come cannot be chosen.
    return year_ == today.year ? today.month : 12;
}

int FinanceViewModel::lastAvailableDay() const
{
    // Month 0 stands for the whole year, where there is no day to choose.
    if (month_ == 0) {
        return 0;
    }
    const auto today = businessToday().wall;
    if (year_ == today.year && month_ == today.month) {
        return today.day;
    }
    return QDate(year_, month_, 1).daysInMonth();
}

QCoro::Task<void> FinanceViewModel::selectYear(int year)
{
    const auto today = businessToday().wall;
    if (year < 2000 || year > today.year) {
        return nothing();
    }
    // Going from December of a past year to a running year that has only reached March turns month
    // 12 into 3. A whole-year selection stays 0, and the day is reset in both cases.
    const int cap = year == today.year ? today.month : 12;
    return period(0, std::min(month_, cap), year);
}

QCoro::Task<void> FinanceViewModel::selectMonth(std::optional<int> month)
{
    if (month && (*month < 1 || *month > lastAvailableMonth())) {
        return nothing();
    }
    // No month means 0, the whole year.
    return period(0, month.value_or(0), year_);
}

QCoro::Task<void> FinanceViewModel::selectDay(std::optional<int> day)
{
    if (month_ == 0 || (day && (*day < 1 || *day > lastAvailableDay()))) {
        return nothing();
    }
    return period(day.value_or(0), month_, year_);
}

// The year, month and day selectors all end here. Month 0 means the whole year and day 0 the whole
// month. A day past the month's end is cut back, so day 31 in April becomes 30; with month 0 the
// number of days is 0, so the day falls to 0 too and the range runs from 1 January to 31 December.
QCoro::Task<void> FinanceViewModel::period(int day, int month, int year)
{
    if (disposed() || !canRead_ || year < 2000 || year > 2100 || month < 0 || month > 12 || day < 0) {
        co_return;
    }
    const int days = month == 0 ? 0 : QDate(year, month, 1).daysInMonth();
    day = std::min(day, days);
    year_ = year;
    month_ = month;
    day_ = day;
    const QDate start(year, month == 0 ? 1 : month, day == 0 ? 1 : day);
    QDate end = start;
    if (day == 0) {
        end = month == 0 ? QDate(year, 12, 31) : QDate(year, month, days);
    }
    FinanceQuery period;
    period.startDate = financeDate(start);
    period.endDate = financeDate(end);
    // query_ and both lists must carry the new dates before refresh() below, because its requests
    // are built from them as soon as it starts.
    query_ = period;
    income_->setPeriod(period);
    expense_->setPeriod(period);
    closeDetail();
    co_await refresh(false);
}

// The window follows today, not the selected period, and covers 15 units: the current day, week or
// month and the 14 before it. On Wednesday 2024-05-15, DAY starts on 2024-05-01, WEEK runs from
// Monday 2024-02-05 to Sunday 2024-05-19, and MONTH from 2023-03-01 to 2024-05-31.
FinanceQuery FinanceViewModel::_trendQuery() const
{
    const QDate today = dateOf(businessToday());
    QDate start = today;
    QDate end = today;
    if (granularity_ == QStringLiteral("WEEK")) {
        // dayOfWeek() counts from 1 for Monday, so a Monday goes back 0 days and a Sunday 6.
        const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
        start = monday.addDays(-98);
        end = monday.addDays(6);
    } else if (granularity_ == QStringLiteral("MONTH")) {
        const QDate first(today.year(), today.month(), 1);
        start = first.addMonths(-14);
        end = QDate(today.year(), today.month(), today.daysInMonth());
    } else {
        start = today.addDays(-14);
    }
    FinanceQuery query;
    query.startDate = financeDate(start);
    query.endDate = financeDate(end);
    return query;
}

QCoro::Task<void> FinanceViewModel::changeGranularity(QString granularity)
{
    static const QStringList known{QStringLiteral("DAY"), QStringLiteral("WEEK"), QStringLiteral("MONTH")};
    if (disposed() || !canRead_ || !known.contains(granularity) || granularity == granularity_) {
        return nothing();
    }
    // The granularity matters to the trend alone, so only the dashboard is loaded and the lists
    // keep their rows.
    granularity_ = std::move(granularity);
    return loadDashboard();
}

FinanceDetailViewModel* FinanceViewModel::openDetailById(DomainId id)
{
    // One detail at a time: while one is open the answer is null, so a caller must close it first
    // and be ready for null.
    if (disposed() || !canRead_ || detail_ != nullptr) {
        return nullptr;
    }
    // The page is the parent and owns the detail; it goes away through closeDetail() or dispose(),
    // not through the caller.
    detail_ = new FinanceDetailViewModel(*repository_, std::move(id), {}, this);
    return detail_;
}

void FinanceViewModel::closeDetail()
{
    if (detail_ != nullptr) {
        // Its dialog may still hold it for this turn of the event loop.
        detail_->dispose();
        detail_->deleteLater();
        detail_ = nullptr;
    }
    // Sent even when no detail was open, so period() announces its new dates here before the
    // reload begins.
    notifyListeners();
}

std::unique_ptr<FinanceFlowEditor> FinanceViewModel::edit(FinanceFlow flow, FinanceFlowEditor::Services services)
{
    QString recordType = flow.recordType;
    return _editor(std::move(recordType), std::move(flow), std::move(services));
}

std::unique_ptr<FinanceFlowEditor> FinanceViewModel::_editor(QString recordType, std::optional<FinanceFlow> original,
                                                             FinanceFlowEditor::Services services)
{
    QPointer<FinanceViewModel> self(this);
    const bool edited = original.has_value();
    // The flag becomes the refresh's preservePosition: after changing an existing flow the lists
    // keep their position, after adding one they do not. The badge callback is captured by value,
    // because onUpdated_ is gone once the page is.
    FinanceFormViewModel::OnSaved onSaved = [self, edited, badge = onUpdated_]() -> QCoro::Task<void> {
        if (self && !self->disposed()) {
            return self->_updated(edited);
        }
        // The page went while the flow was sent; the pending count changed all the same.
        if (badge) {
            badge();
        }
        return nothing();
    };
    FinanceFormViewModel::CanSave canSave = [self] { return self && !self->disposed() && self->canWrite_; };
    return std::make_unique<FinanceFlowEditor>(*repository_, std::move(onSaved), std::move(canSave), pickedFiles_,
                                               scope_, *draftStore_, std::move(recordType), std::move(original),
                                               std::move(services));
}

std::unique_ptr<FinanceImportViewModel> FinanceViewModel::createImport(FinanceImportOptions options,
                                                                      FinanceImportViewModel::SubscribeEvents events)
{
    QPointer<FinanceViewModel> self(this);
    // An event source passed by the caller comes first; the page's own stream is only a fallback,
    // and with neither the import gets an empty function.
    if (!events && events_) {
        QPointer<foundation::SseConnection> stream = events_;
        events = [stream](FinanceImportViewModel::EventListener listener) -> std::function<void()> {
            if (!stream) {
                return [] {};
            }
            // The stream is sender and context at once, so the connection ends with it at the
            // latest. The returned function ends it earlier and holds only the connection handle,
            // which may be disconnected even after the stream is gone.
            const auto connection = QObject::connect(stream, &foundation::SseConnection::events, stream,
                                                     std::move(listener));
            return [connection] { QObject::disconnect(connection); };
        };
    }
    return std::make_unique<FinanceImportViewModel>(
        *repository_, [self]() -> QCoro::Task<void> { return self ? self->_updated(false) : nothing(); },
        [self] { return self && self->canImport(); }, std::move(events),
        [self]() -> QCoro::Task<FinanceCategoryTree> {
            if (!self) {
                throw ApiFailure(readRefusal);
            }
            return self->categories(false);
        },
        std::move(options));
}

QCoro::Task<void> FinanceViewModel::_updated(bool edited)
{
    if (disposed()) {
        co_return;
    }
    // Called ahead of the reloads, so the pending count is asked for even if a reload fails or the
    // page has no right to read.
    if (onUpdated_) {
        onUpdated_();
    }
    std::vector<QCoro::Task<void>> steps;
    if (canRead_) {
        steps.push_back(refresh(edited));
    }
    if (detail_ != nullptr) {
        // An open detail is reloaded beside the lists, as the saved flow may be the one it shows.
        steps.push_back(detail_->refresh());
    }
    co_await together(std::move(steps));
}

QCoro::Task<FinanceCategoryTree> FinanceViewModel::categories(bool refresh)
{
    if (disposed() || !canRead_) {
        throw ApiFailure(readRefusal);
    }
    if (refresh) {
        categoryOptions_.clear();
    }
    // The loader captures the repository pointer and not the page, so a read still running in the
    // cache does not reach back into a page that has gone.
    RemoteFinanceRepository* repository = repository_;
    co_return co_await categoryOptions_.read([repository] { return repository->categories(); });
}

QCoro::Task<QList<FinanceChannelAccount>> FinanceViewModel::channelAccountOptions(bool refresh)
{
    if (disposed() || !canWrite_) {
        throw ApiFailure(writeRefusal);
    }
    // Accounts are behind all three caches; clearing only one would let the pickers, filters and
    // prefills show different states of the same account.
    if (refresh) {
        accountOptions_.clear();
        filterAccounts_.clear();
        prefills_.clear();
    }
    RemoteFinanceRepository* repository = repository_;
    co_return co_await accountOptions_.read([repository] { return repository->channelAccountOptions(); });
}

QCoro::Task<QList<FinanceChannelFilterOption>> FinanceViewModel::flowChannelAccountOptions(QString side)
{
    if (disposed() || !canRead_) {
        throw ApiFailure(readRefusal);
    }
    RemoteFinanceRepository* repository = repository_;
    co_return co_await filterAccounts_.read([repository, side] { return repository->flowChannelAccountOptions(side); },
                                            side);
}

// The version is part of the cache key but not of the request. When an account changes from one
// version to the next, the new key misses the cache and the prefill is read again, without anyone
// having to clear the old entry.
QCoro::Task<FinanceChannelAccount> FinanceViewModel::channelAccountPrefill(DomainId accountId, QString accountVersion)
{
    if (disposed() || !canWrite_) {
        throw ApiFailure(writeRefusal);
    }
    RemoteFinanceRepository* repository = repository_;
    co_return co_await prefills_.read([repository, accountId] { return repository->channelAccountPrefill(accountId); },
                                      PrefillKey{accountId, accountVersion});
}

QCoro::Task<void> FinanceViewModel::channelAccountsChanged(std::optional<FinanceFlowSummary> source,
                                                           std::optional<DomainId> accountId,
                                                           std::optional<Json> accountBody)
{
    if (disposed()) {
        co_return;
    }
    // Cleared before the lists are told, because their lookups come back through filterAccounts_
    // and would otherwise be answered with options from before the change.
    accountOptions_.clear();
    prefills_.clear();
    filterAccounts_.clear();
    QPointer<FinanceViewModel> self(this);
    const FinanceFlowsViewModel::FilterLookup lookup = [self](QString side) { return lookupOptions(self, side); };
    std::vector<QCoro::Task<void>> steps;
    steps.push_back(income_->refreshAfterAccountChange(lookup, source, accountId, accountBody));
    steps.push_back(expense_->refreshAfterAccountChange(lookup, source, accountId, accountBody));
    co_await together(std::move(steps));
}

QCoro::Task<QList<FinanceFlowAccount>> FinanceViewModel::flowAccounts(QString query)
{
    if (disposed() || !canWrite_) {
        throw ApiFailure(writeRefusal);
    }
    const QString keyword = query.trimmed();
    // An empty search asks for the frequent accounts, up to frequentAccountLimit; a typed keyword
    // is sent without a limit.
    const std::optional<int> limit = keyword.isEmpty() ? std::optional<int>(frequentAccountLimit) : std::nullopt;
    QPointer<FinanceViewModel> self(this);
    QList<FinanceFlowAccount> accounts = co_await repository_->flowAccounts(keyword, limit);
    // Accounts the server returned are known to be stored, which later saves newFlowAccounts() a
    // request. The caller gets the answer even if the page has gone.
    if (self) {
        for (const FinanceFlowAccount& account : accounts) {
            self->knownFlowAccounts_.insert(_flowAccountKey(account.name, account.account));
        }
    }
    co_return accounts;
}

// Returns the pairs that are not stored yet, in the order given. Incomplete, masked and repeated
// pairs drop out first, then those in knownFlowAccounts_, and the server is asked about the rest
// one at a time. A pair it turns out to have is remembered, so the next call skips it without a
// request.
QCoro::Task<QList<FinanceFlowAccountPair>> FinanceViewModel::newFlowAccounts(QList<FinanceFlowAccountPair> pairs)
{
    if (disposed() || !canWrite_) {
        throw ApiFailure(writeRefusal);
    }
    QList<FinanceFlowAccountPair> candidates;
    QSet<QString> seen;
    for (const FinanceFlowAccountPair& pair : pairs) {
        const QString account = pair.account.trimmed();
        const QString name = pair.name.trimmed();
        if (account.isEmpty() || name.isEmpty() || masked(account) || masked(name)) {
            continue;
        }
        // Built from the trimmed texts, so pairs that differ only in outer spaces count as one.
        const QString key = _flowAccountKey(name, account);
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        if (knownFlowAccounts_.contains(key)) {
            continue;
        }
        candidates.append({account, name});
    }
    QPointer<FinanceViewModel> self(this);
    RemoteFinanceRepository* repository = repository_;
    QList<FinanceFlowAccountPair> result;
    for (const FinanceFlowAccountPair& pair : candidates) {
        // The request carries the account alone, so matches() has to compare the name as well
        // before the pair counts as stored.
        const QList<FinanceFlowAccount> answer = co_await repository->flowAccounts(pair.account, frequentAccountLimit);
        if (!self) {
            // With the page gone the remaining pairs are not asked about, and the result covers
            // only those checked so far.
            co_return result;
        }
        const bool stored = std::any_of(answer.begin(), answer.end(), [&pair](const FinanceFlowAccount& account) {
            return account.matches(pair.name, pair.account);
        });
        if (stored) {
            self->knownFlowAccounts_.insert(_flowAccountKey(pair.name, pair.account));
        } else {
            result.append(pair);
        }
    }
    co_return result;
}

// Saves the pairs in order and stops at the first failure. Of three pairs, a failure of the first
// is thrown at once since nothing was stored. If the second fails, the third is never sent, and
// the lists are refreshed for the first before the failure is passed on.
QCoro::Task<void> FinanceViewModel::saveFlowAccounts(QList<FinanceFlowAccountPair> pairs)
{
    if (disposed() || !canWrite_) {
        throw ApiFailure(writeRefusal);
    }
    QPointer<FinanceViewModel> self(this);
    RemoteFinanceRepository* repository = repository_;
    int stored = 0;
    std::exception_ptr failure;
    for (const FinanceFlowAccountPair& pair : pairs) {
        try {
            const FinanceFlowAccount saved = co_await repository->saveFlowAccount(pair.name, pair.account);
            ++stored;
            if (self) {
                // Keyed by what the server answered and not by the pair that was sent.
                self->knownFlowAccounts_.insert(_flowAccountKey(saved.name, saved.account));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (stored == 0) {
                std::rethrow_exception(failure);
            }
            break;
        }
    }
    if (stored > 0 && self && !self->disposed()) {
        // The lists show which counterparties are known: keep the rows in place.
        if (self->onUpdated_) {
            self->onUpdated_();
        }
        // The two lists are refreshed directly, since refresh() would load the dashboard too.
        self->filterAccounts_.clear();
        std::vector<QCoro::Task<void>> steps;
        steps.push_back(self->income_->refresh(true));
        steps.push_back(self->expense_->refresh(true));
        co_await together(std::move(steps));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> FinanceViewModel::deleteFlowAccount(FinanceFlowAccount account)
{
    if (disposed() || !canWrite_) {
        throw ApiFailure(writeRefusal);
    }
    QPointer<FinanceViewModel> self(this);
    co_await repository_->deleteFlowAccount(account.id);
    // Reached only when the server deleted the account; a failure leaves by exception and the pair
    // stays known.
    if (self) {
        self->knownFlowAccounts_.remove(_flowAccountKey(account.name, account.account));
    }
}

QList<FinanceIconEntry> FinanceViewModel::iconCatalog() const
{
    return catalog_ ? catalog_->icons() : QList<FinanceIconEntry>{};
}

std::optional<QString> FinanceViewModel::catalogIconUrl(const DomainId& id) const
{
    return catalog_ ? catalog_->url(id) : std::nullopt;
}

// Loads the catalogue first, because the move needs its ids to tell which icons are already
// registered. The latch in legacyIconsTask_ lets a second call wait for a move in progress instead
// of starting its own.
QCoro::Task<void> FinanceViewModel::_preloadIconCatalog()
{
    QPointer<FinanceViewModel> self(this);
    QPointer<FinanceIconCatalog> catalog = catalog_;
    if (!catalog) {
        co_return;
    }
    try {
        co_await catalog->load(false);
    } catch (...) {
        // The pictures fall back; the move waits for a loaded library.
        co_return;
    }
    if (!self || self->disposed() || !self->_hasPendingLegacyIcons()) {
        co_return;
    }
    if (self->legacyIconsTask_) {
        // One run at a time: join the one in flight.
        const foundation::AsyncLatch<void> running = *self->legacyIconsTask_;
        // Waits on the local copy, because the first run resets the member before it opens the
        // latch.
        co_await running;
        co_return;
    }
    self->legacyIconsTask_.emplace(self.data());
    // Kept as a copy, so the latch can still be opened at the end if the page was destroyed during
    // the run.
    foundation::AsyncLatch<void> run = *self->legacyIconsTask_;
    try {
        co_await self->_registerPendingLegacyIcons();
    } catch (...) {
        // Never reported: the move stays pending for a later page.
    }
    // sameAs() makes sure that a run clears only its own latch and not one set by another run.
    if (self && self->legacyIconsTask_ && self->legacyIconsTask_->sameAs(run)) {
        self->legacyIconsTask_.reset();
    }
    // Opened after success and failure alike; a call that joined this run would otherwise wait
    // forever.
    run.open();
}

QCoro::Task<void> FinanceViewModel::_registerPendingLegacyIcons()
{
    QPointer<FinanceViewModel> self(this);
    QPointer<FinanceIconCatalog> catalog = catalog_;
    if (!catalog) {
        co_return;
    }
    const QList<FinanceIconEntry> entries = co_await _registerLegacyIcons(catalog->icons());
    // Both may have gone during the requests: the page, and the catalogue it only holds weakly.
    if (!self || self->disposed() || !catalog) {
        co_return;
    }
    if (entries.size() != catalog->icons().size()) {
        catalog->replace(entries);
    }
}

// Registers the stored ids that the library lacks, then takes the registered ones out of the
// stored list. The returned list starts with the entries passed in, also when a later step fails,
// so icons registered before a failure still reach the catalogue. legacyIconsDone_ is set when
// there is no stored list, when the stored text is no array, or when a pass ends without a failure
// worth repeating.
QCoro::Task<QList<FinanceIconEntry>> FinanceViewModel::_registerLegacyIcons(QList<FinanceIconEntry> entries)
{
    QPointer<FinanceViewModel> self(this);
    const auto gone = [&self] { return !self || self->disposed(); };
    RemoteFinanceRepository* repository = repository_;
    FinanceDraftStore* store = draftStore_;
    const QString key = legacyIconsKey(scope_);

    // The library's entries first, then the ones registered here, by id.
    QList<FinanceIconEntry> map = entries;
    QSet<DomainId> known;
    for (const FinanceIconEntry& entry : entries) {
        known.insert(entry.id);
    }

    std::optional<QString> stored;
    try {
        stored = co_await store->read(key);
    } catch (...) {
        // legacyIconsDone_ stays unset, since a failed read does not tell whether a list exists.
        co_return map;
    }
    if (gone()) {
        co_return map;
    }
    if (!stored) {
        legacyIconsDone_ = true;
        co_return entries;
    }
    Json list;
    try {
        list = Json::parse(stored->toStdString());
    } catch (const Json::exception&) {
        // A null value fails the array test below, so text that does not parse ends the same way
        // as any other value that is no list.
        list = Json();
    }
    if (!list.is_array()) {
        legacyIconsDone_ = true;
        co_return entries;
    }

    bool failed = false;
    // An id that is listed twice is sent once per run, even if its first attempt failed.
    QSet<DomainId> tried;
    for (const Json& element : list) {
        if (!element.is_object()) {
            continue;
        }
        if (gone()) {
            co_return map;
        }
        const auto id = element.find("id");
        // The order of the tests matters: get() throws on an id that is not a string, and the
        // DomainId below is built only from text that isValid() accepted.
        if (id == element.end() || !id->is_string() || !DomainId::isValid(QString::fromStdString(id->get<std::string>()))) {
            continue;
        }
        const DomainId assetId(QString::fromStdString(id->get<std::string>()));
        if (known.contains(assetId) || rejectedLegacyIcons_.contains(assetId) || tried.contains(assetId)) {
            continue;
        }
        tried.insert(assetId);
        std::exception_ptr failure;
        try {
            FinanceIconEntry registered = co_await repository->registerIconAsset(assetId);
            // An answer for a different id counts as a failure of this one, so the unexpected
            // entry never enters the map.
            if (registered.id != assetId) {
                throw foundation::FormatFailure(iconMismatchText);
            }
            if (!known.contains(registered.id)) {
                known.insert(registered.id);
                map.append(std::move(registered));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            continue;
        }
        bool stop = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiFailure& api) {
            const auto status = api.status();
            // These statuses refuse the one icon: it goes into rejectedLegacyIcons_, is not asked
            // for again by this page, and does not set failed. With any other status the move
            // stays unfinished. A lost connection or a 401 also ends the loop, as the remaining
            // ids would meet the same obstacle.
            if (status && (*status == 400 || *status == 403 || *status == 404 || *status == 422)) {
                if (self) {
                    self->rejectedLegacyIcons_.insert(assetId);
                }
            } else {
                failed = true;
                stop = api.connectionFailed() || status == 401;
            }
        } catch (...) {
            failed = true;
        }
        if (stop) {
            break;
        }
    }
    if (gone()) {
        co_return map;
    }

    // Refused, malformed and failed ids stay as they were stored.
    Json remaining = Json::array();
    // With ids A, B and C stored, A already in the library, B registered now and C refused, only C
    // remains. The list shrinks from 3 to 1 and is written back with C alone.
    for (const Json& element : list) {
        if (element.is_object()) {
            const auto id = element.find("id");
            if (id != element.end() && id->is_string()) {
                const QString text = QString::fromStdString(id->get<std::string>());
                if (DomainId::isValid(text) && known.contains(DomainId(text))) {
                    continue;
                }
            }
        }
        remaining.push_back(element);
    }
    try {
        // The second test is for a stored empty array: 0 is not less than 0, yet its key can be
        // removed.
        if (remaining.size() < list.size() || remaining.empty()) {
            // Another page of the same user may have changed the list meanwhile.
            const std::optional<QString> again = co_await store->read(key);
            // A text that differs from the one read at the start is left alone, and
            // legacyIconsDone_ stays unset.
            if (gone() || again != stored) {
                co_return map;
            }
            if (remaining.empty()) {
                co_await store->remove(key);
            } else {
                co_await store->write(key, QString::fromStdString(remaining.dump()));
            }
        }
    } catch (...) {
        co_return map;
    }
    if (gone()) {
        co_return map;
    }
    if (!failed) {
        legacyIconsDone_ = true;
    }
    co_return map;
}

void FinanceViewModel::dispose()
{
    if (disposed()) {
        return;
    }
    accountOptions_.clear();
    filterAccounts_.clear();
    prefills_.clear();
    categoryOptions_.clear();
    if (catalog_) {
        // The catalogue is shared and may live on, so its changes would otherwise still notify a
        // disposed page.
        disconnect(catalog_, nullptr, this, nullptr);
    }
    pickedFiles_->clear();
    if (accountCreator_) {
        accountCreator_->dispose();
    }
    income_->dispose();
    expense_->dispose();
    // Does the work of closeDetail() without its notification, as listeners should not be called
    // by a page that is closing.
    if (detail_ != nullptr) {
        detail_->dispose();
        detail_->deleteLater();
        detail_ = nullptr;
    }
    ResourceViewModel::dispose();
}

} // namespace finance
