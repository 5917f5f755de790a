/*
 * Loads one company's modules with their grants, decides which grants may be changed, and sends
 * the changes to the repository. The grant changes build a GrantDraft inside saveGrant, which runs
 * it through mutate; renaming and moving modules call mutate themselves. A module move lays its
 * new order in pendingData_ over the loaded data until the save and the reload are done. The
 * coroutines copy what they need before they suspend, because the view model may be gone when they
 * resume.
 */
#include "tenancy/view_models/tenants/tenant_grants_view_model.h"

#include "foundation/core/api_failure.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <exception>

namespace tenancy {

using foundation::ApiFailure;
using foundation::AppTime;
using foundation::FieldFailures;
using foundation::Instant;
using foundation::WallTime;

namespace {

const QString kEnabled = QStringLiteral("ENABLED");

WallTime wallOf(const QDate& date, int hour, int minute, int second)
{
    WallTime wall;
    wall.year = date.year();
    wall.month = date.month();
    wall.day = date.day();
    wall.hour = hour;
    wall.minute = minute;
    wall.second = second;
    return wall;
}

Instant endOfDay(const QDate& date) { return AppTime::fromWallTime(wallOf(date, 23, 59, 59)); }

// Lets updateTime compare times without their fraction: a stored 23:59:59.500 and a picked
// 23:59:59 give the same number.
std::int64_t wholeSecond(Instant instant)
{
    // Milliseconds truncate toward zero, and so does the division.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    return ms / 1000;
}

// Equal times are refused too, since such a grant would never be in force. When either end is
// missing there is nothing to compare and the check passes.
void requireOrder(const std::optional<Instant>& start, const std::optional<Instant>& expiry)
{
    if (start && expiry && !(*expiry > *start)) {
        throw ApiFailure(QStringLiteral("到期时间必须晚于生效时间"));
    }
}

} // namespace

// GrantData -------------------------------------------------------------------

GrantData::GrantData(QList<ModuleOption> modules, QHash<DomainId, ModuleGrant> grants)
    : state_(std::make_shared<State>())
{
    state_->modules = std::move(modules);
    state_->grants = std::move(grants);
}

// Empty also for a module whose grant was revoked or is pending, because fetch drops those before
// the data is built.
std::optional<ModuleGrant> GrantData::grantOf(const ModuleOption& module) const
{
    const auto found = state_->grants.constFind(module.id);
    return found == state_->grants.constEnd() ? std::nullopt : std::optional<ModuleGrant>(*found);
}

// Built on first use and kept in the shared state, so the reference stays valid only while some
// copy of this GrantData lives. If two modules had the same code, the later one would win.
const QHash<QString, ModuleOption>& GrantData::byCode() const
{
    if (!state_->byCode) {
        QHash<QString, ModuleOption> index;
        index.reserve(state_->modules.size());
        for (const ModuleOption& module : state_->modules) {
            index.insert(module.code, module);
        }
        state_->byCode = std::move(index);
    }
    return *state_->byCode;
}

// Built on first use from the modules in their present order. The cache is never rebuilt, so a
// changed order needs a new GrantData, as reorder makes.
const ModuleMenuTree& GrantData::tree() const
{
    if (!state_->tree) {
        QList<QPair<QString, QString>> names;
        names.reserve(state_->modules.size());
        for (const ModuleOption& module : state_->modules) {
            names.append({module.code, module.name});
        }
        state_->tree = std::make_unique<ModuleMenuTree>(names);
    }
    return *state_->tree;
}

QList<ModuleOption> GrantData::move(const QString& code, const QString& targetCode) const
{
    const ModuleMenuTree& menu = tree();
    const QList<ModuleOption>& present = modules();
    if (!menu.areSiblings(code, targetCode)) {
        return present;
    }
    // A node without a parent is a root, so its siblings are the other roots.
    const auto parent = menu.parent(code);
    const QList<QString> siblings = parent ? menu.childrenOf(*parent) : menu.roots().values();
    const qsizetype i = siblings.indexOf(code);
    const qsizetype j = siblings.indexOf(targetCode);
    if (i < 0 || j < 0) {
        return present;
    }
    // For siblings A, B, C, D, moving A onto C takes the run A, B, C and turns it into B, C, A;
    // moving C onto A gives C, A, B. D lies outside the run and is not touched.
    QList<QString> run = siblings.mid(std::min(i, j), std::abs(i - j) + 1);
    if (i < j) {
        run.append(run.takeFirst());
    } else {
        run.prepend(run.takeLast());
    }

    // Which run member each module of the run's subtrees belongs to.
    const QHash<QString, ModuleOption>& index = byCode();
    QHash<QString, qsizetype> memberOf;
    for (qsizetype m = 0; m < run.size(); ++m) {
        for (const QString& key : menu.subtree(run.at(m))) {
            // A tree key that no module has as its code is skipped, as it has no entry in the list
            // to move.
            if (index.contains(key)) {
                memberOf.insert(key, m);
            }
        }
    }
    // One group per run member, filled in the present order, so the modules inside a subtree keep
    // their order among themselves.
    QList<QList<ModuleOption>> groups(run.size());
    for (const ModuleOption& module : present) {
        const auto found = memberOf.constFind(module.code);
        if (found != memberOf.constEnd()) {
            groups[*found].append(module);
        }
    }
    QList<ModuleOption> regrouped;
    regrouped.reserve(memberOf.size());
    for (const auto& group : groups) {
        regrouped.append(group);
    }

    // The regrouped modules fill only the places that run modules held before. With A1 below A,
    // moving A onto B in the list A, X, B, A1 regroups to B, A, A1 and yields B, X, A, A1. Both
    // passes test the same list against memberOf, so next cannot run past the end of regrouped.
    QList<ModuleOption> result;
    result.reserve(present.size());
    qsizetype next = 0;
    for (const ModuleOption& module : present) {
        result.append(memberOf.contains(module.code) ? regrouped.at(next++) : module);
    }
    return result;
}

// Month and day are padded to two digits and the year to four, so 7 March 2025 reads 2025-03-07.
QString formatGrantTime(Instant instant)
{
    const WallTime wall = AppTime::toDisplay(instant).wall;
    return QStringLiteral("%1-%2-%3")
        .arg(wall.year, 4, 10, QLatin1Char('0'))
        .arg(wall.month, 2, 10, QLatin1Char('0'))
        .arg(wall.day, 2, 10, QLatin1Char('0'));
}

// The view model --------------------------------------------------------------

TenantGrantsViewModel::TenantGrantsViewModel(std::shared_ptr<TenantRepository> tenants, TenantEntry tenant,
                                             bool editable, bool canWrite, OnChanged onChanged, Clock clock,
                                             QObject* parent)
    : foundation::ResourceViewModel<GrantData>(parent),
      tenants_(std::move(tenants)),
      clock_(clock ? std::move(clock) : Clock([] {
          // Used when the caller passes no clock. A passed clock decides both today and effective,
          // so the two agree on the time.
          return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
      })),
      tenant_(std::move(tenant)),
      editable_(editable),
      canWrite_(canWrite),
      onChanged_(std::move(onChanged))
{
}

// A pending order wins over the loaded data, so everything that reads data() sees the move before
// the server has confirmed it.
std::optional<GrantData> TenantGrantsViewModel::data() const
{
    if (pendingData_->has_value()) {
        return *pendingData_;
    }
    return loadedData();
}

bool TenantGrantsViewModel::permanent() const { return tenant_.type == QLatin1String("PLATFORM"); }
// For a company of type PLATFORM this holds for every module, for the others only for built-in
// ones. canEdit builds on it, so a permanent grant stays locked even when the view model is
// editable.
bool TenantGrantsViewModel::isPermanent(const ModuleOption& module) const { return permanent() || module.builtin; }
bool TenantGrantsViewModel::canEdit(const ModuleOption& module) const { return editable_ && !isPermanent(module); }

// Asks for canWrite_ rather than editable_, because the order belongs to the module catalogue and
// not to this company's grants. With fewer than two modules there is nothing to move.
bool TenantGrantsViewModel::canReorder() const
{
    const auto shown = data();
    return canWrite_ && !loading() && !mutating() && !disposed() && shown && shown->modules().size() >= 2;
}

foundation::ZonedDateTime TenantGrantsViewModel::today() const { return AppTime::toDisplay(clock_()); }

// The start is inclusive and the expiry exclusive: at exactly 10:00 a grant starting at 10:00 is
// in force, one expiring at 10:00 is not. A missing bound leaves that side open. The clock is read
// once so both bounds are judged at the same moment.
bool TenantGrantsViewModel::effective(const ModuleGrant& grant) const
{
    const Instant now = clock_();
    return grant.status == kEnabled && (!grant.startsAt || !(now < *grant.startsAt)) &&
           (!grant.expiresAt || now < *grant.expiresAt);
}

QCoro::Task<GrantData> TenantGrantsViewModel::fetch()
{
    // Locals only: the load may outlive the view model.
    const auto tenants = tenants_;
    const DomainId id = tenant_.id;
    QList<ModuleOption> modules = co_await tenants->modules(id);
    const QList<ModuleGrant> grants = co_await tenants->grants(id);
    // When a module has several grants, the last one in the repository's order replaces the
    // earlier ones.
    QHash<DomainId, ModuleGrant> latest;
    for (const ModuleGrant& grant : grants) {
        latest.insert(grant.moduleId, grant);
    }
    // Filtering has to come after the loop. If a revoked grant were skipped earlier, an older
    // enabled grant of the same module would show up in its place.
    latest.removeIf([](const auto& entry) {
        return entry.value().status == QLatin1String("REVOKED") || entry.value().status == QLatin1String("PENDING");
    });
    co_return GrantData(std::move(modules), std::move(latest));
}

void TenantGrantsViewModel::requireEditable(const ModuleOption& module) const
{
    if (!canEdit(module)) {
        throw ApiFailure(QStringLiteral("此模块授权不可修改"));
    }
}

// The common path of the grant changes. build makes the draft and may throw to refuse the change;
// it runs only if the module is editable, and before the first suspension.
QCoro::Task<bool> TenantGrantsViewModel::saveGrant(const ModuleOption& module, std::function<GrantDraft()> build)
{
    // The checks run now, against the state the user acted on; their failure
    // goes through mutate like the server's, so it shows the same way.
    std::exception_ptr failure;
    std::optional<GrantDraft> draft;
    try {
        requireEditable(module);
        draft = build();
    } catch (...) {
        failure = std::current_exception();
    }
    // The lambda gets copies only and never touches this, so a running save does not depend on the
    // view model.
    auto tenants = tenants_;
    auto onChanged = onChanged_;
    const DomainId tenantId = tenant_.id;
    const DomainId moduleId = module.id;
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([failure, draft, tenants, onChanged, tenantId, moduleId]() -> QCoro::Task<void> {
        if (failure) {
            std::rethrow_exception(failure);
        }
        // The draft is set whenever failure is empty, so it can be read here without a check.
        co_await tenants->grant(tenantId, moduleId, *draft);
        if (onChanged) {
            co_await onChanged();
        }
    });
}

QCoro::Task<bool> TenantGrantsViewModel::setGrantExpiry(ModuleOption module, std::optional<ModuleGrant> grant,
                                                        std::optional<QDate> date)
{
    // Read now but thrown from the builder, so that a click during a load is reported through
    // mutate like the other refusals.
    const bool busyLoading = loading();
    co_return co_await saveGrant(module, [busyLoading, grant, date]() {
        if (busyLoading) {
            throw ApiFailure(QStringLiteral("请稍后重试"));
        }
        // The expiry is the last second of the chosen day, so with a start at 00:00 on 10 March,
        // 10 March is accepted and 9 March is refused. Without a date the grant has no end.
        const std::optional<Instant> expiry = date ? std::optional<Instant>(endOfDay(*date)) : std::nullopt;
        const std::optional<Instant> start = grant ? grant->startsAt : std::nullopt;
        requireOrder(start, expiry);
        // A renewed grant keeps its status, so a suspended one stays suspended; a newly opened
        // module starts as enabled and without a start time.
        return GrantDraft{grant ? grant->status : kEnabled, start, expiry};
    });
}

QCoro::Task<bool> TenantGrantsViewModel::toggleStatus(ModuleOption module, ModuleGrant grant)
{
    co_return co_await saveGrant(module, [grant]() {
        // Whatever is not enabled becomes enabled. The dates go back unchanged, as the draft
        // carries the status and both times together.
        const QString status = grant.status == kEnabled ? QStringLiteral("SUSPENDED") : kEnabled;
        return GrantDraft{status, grant.startsAt, grant.expiresAt};
    });
}

// Nothing is removed on the server by a separate call: the grant is written again with the status
// REVOKED, which fetch then filters out.
QCoro::Task<bool> TenantGrantsViewModel::deleteGrant(ModuleOption module, ModuleGrant grant)
{
    co_return co_await saveGrant(module, [grant]() {
        return GrantDraft{QStringLiteral("REVOKED"), grant.startsAt, grant.expiresAt};
    });
}

QCoro::Task<bool> TenantGrantsViewModel::updateDate(ModuleOption module, ModuleGrant grant, GrantTimeField field,
                                                    QDate date)
{
    // A start takes the first second of the day and an expiry the last, so a grant may start and
    // expire on the same date.
    const WallTime wall = field == GrantTimeField::startsAt ? wallOf(date, 0, 0, 0) : wallOf(date, 23, 59, 59);
    co_return co_await updateTime(std::move(module), std::move(grant), field, wall);
}

QCoro::Task<bool> TenantGrantsViewModel::updateTime(ModuleOption module, ModuleGrant grant, GrantTimeField field,
                                                    WallTime wallTime)
{
    co_return co_await saveGrant(module, [grant, field, wallTime]() {
        Instant instant = AppTime::fromWallTime(wallTime);
        const std::optional<Instant>& stored = field == GrantTimeField::startsAt ? grant.startsAt : grant.expiresAt;
        // Re-picking the same day sends back exactly what the server holds.
        if (stored && wholeSecond(*stored) == wholeSecond(instant)) {
            instant = *stored;
        }
        // Only the edited end is replaced. The other comes from the grant the caller passed, and
        // the order is checked on the resulting pair.
        const std::optional<Instant> start = field == GrantTimeField::startsAt ? std::optional<Instant>(instant) : grant.startsAt;
        const std::optional<Instant> expiry =
            field == GrantTimeField::expiresAt ? std::optional<Instant>(instant) : grant.expiresAt;
        requireOrder(start, expiry);
        return GrantDraft{grant.status, start, expiry};
    });
}

std::optional<QString> TenantGrantsViewModel::validateMenuName(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return QStringLiteral("请输入名称");
    }
    // split keeps empty parts, so "A::B" gives "A", "" and "B" and is refused, as is a colon at
    // either end.
    for (const QString& level : text.split(QLatin1Char(':'))) {
        if (level.trimmed().isEmpty()) {
            return QStringLiteral("每级菜单名称不能为空");
        }
    }
    return std::nullopt;
}

QCoro::Task<void> TenantGrantsViewModel::renameModule(ModuleOption module, QString text)
{
    // Needs only the write right and not canEdit, so built-in modules can be renamed too.
    if (!canWrite_) {
        throw ApiFailure(QStringLiteral("此模块不可修改"));
    }
    // Spaces around each level are dropped before the check, so " A : B " is validated and saved
    // as "A:B".
    QStringList levels = text.split(QLatin1Char(':'));
    for (QString& level : levels) {
        level = level.trimmed();
    }
    const QString name = levels.join(QLatin1Char(':'));
    if (const auto message = validateMenuName(name)) {
        throw FieldFailures({{QStringLiteral("name"), *message}});
    }
    const QPointer<TenantGrantsViewModel> self(this);
    auto tenants = tenants_;
    auto onChanged = onChanged_;
    // coroutine-closure: kept alive by mutate
    const bool done = co_await mutate([tenants, onChanged, module, name]() -> QCoro::Task<void> {
        co_await tenants->renameModule(module, name);
        if (onChanged) {
            co_await onChanged();
        }
    });
    // mutate reports failure by returning false, while the caller expects an exception. The
    // message is taken from the view model if it still exists, otherwise a general one is used.
    if (!done) {
        const std::optional<QString> error = self ? self->error() : std::nullopt;
        throw ApiFailure(error.value_or(QStringLiteral("保存失败，请重试")));
    }
}

QCoro::Task<bool> TenantGrantsViewModel::reorder(QString code, QString targetCode)
{
    const auto shown = data();
    // Checked before the new order is shown, so a refused move changes nothing on screen.
    if (!canReorder() || !shown || !shown->tree().areSiblings(code, targetCode)) {
        co_return false;
    }
    const QList<ModuleOption> reordered = shown->move(code, targetCode);
    // The server gets the old order along with the new one, both covering the full module list and
    // not just the moved run.
    QList<DomainId> previousIds;
    QList<DomainId> orderedIds;
    previousIds.reserve(shown->modules().size());
    orderedIds.reserve(reordered.size());
    for (const ModuleOption& module : shown->modules()) {
        previousIds.append(module.id);
    }
    for (const ModuleOption& module : reordered) {
        orderedIds.append(module.id);
    }
    *pendingData_ = GrantData(reordered, shown->grants());
    // Shows the new order at once, before the request is sent.
    notifyListeners();

    const QPointer<TenantGrantsViewModel> self(this);
    // Sharing the holder lets the lambda clear the pending order even after the view model is
    // gone.
    auto pending = pendingData_;
    auto tenants = tenants_;
    auto onChanged = onChanged_;
    const bool saved = co_await mutate(
        // coroutine-closure: kept alive by mutate
        [self, pending, tenants, onChanged, previousIds, orderedIds]() -> QCoro::Task<void> {
            try {
                co_await tenants->reorderModules(orderedIds, previousIds);
            } catch (...) {
                // A failed save drops the pending order, so data() falls back to the loaded one.
                pending->reset();
                throw;
            }
            // Reloading while the pending order still covers the data keeps the old order from
            // flashing up in between. That is why refreshAfter is off for this call.
            if (self) {
                co_await self->refresh();
            }
            try {
                if (onChanged) {
                    co_await onChanged();
                }
            } catch (...) {
                pending->reset();
                throw;
            }
            pending->reset();
        },
        {.refreshAfter = false});
    if (!saved && pending->has_value()) {
        // Refused before it ran: nothing else would clear the shown order.
        pending->reset();
        if (self) {
            notifyListeners();
        }
    }
    co_return saved;
}

} // namespace tenancy
