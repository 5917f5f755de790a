/*
 * Shows the companies page by page and lets the viewer search, create, rename, enable, disable,
 * remove and reorder them, as far as the access snapshot allows. Status changes and removal run
 * through mutate and answer with a bool, while saveTenant calls the repository itself and throws,
 * so its caller receives field messages. A move is handed to reorderController_, whose pending
 * order data() lays over the loaded page. Coroutines hold the view model through a QPointer or not
 * at all, since it may be gone when they resume.
 */
#include "tenancy/view_models/tenants/tenants_view_model.h"

#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/module_catalogue.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace tenancy {

using foundation::ApiFailure;
using foundation::FieldFailures;

namespace {

const char* const kRead = "SYSTEM_TENANT_MANAGEMENT.READ";
const char* const kWrite = "SYSTEM_TENANT_MANAGEMENT.WRITE";

// Returns the first match. An empty result means the editor had no such field, which differs from
// a field left blank.
std::optional<QString> valueOf(const EditorValues& values, const QString& key)
{
    for (const auto& [k, v] : values) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

} // namespace

TenantsViewModel::TenantsViewModel(std::shared_ptr<TenantRepository> tenants, authorization::AccessSnapshot snapshot,
                                   QObject* parent)
    : PagedViewModel<TenantEntry>(parent), tenants_(std::move(tenants)), snapshot_(std::move(snapshot))
{
}

bool TenantsViewModel::allows(const char* code) const { return snapshot_.allows(QLatin1String(code)); }

bool TenantsViewModel::canRead() const { return allows(kRead); }
bool TenantsViewModel::canWrite() const { return allows(kWrite); }
// The write right alone is enough to change companies but not to create one; that also takes the
// administrator flag.
bool TenantsViewModel::canCreate() const { return snapshot_.administrator && allows(kWrite); }

// Also false while an earlier move is pending, so two moves never overlap. The count is that of
// the shown page, not of all companies.
bool TenantsViewModel::canReorder() const
{
    const auto shown = data();
    return canRead() && canWrite() && !loading() && !mutating() && !disposed() && !reorderController_.pending() &&
           shown && shown->items.size() >= 2;
}

QCoro::Task<PageResult<TenantEntry>> TenantsViewModel::fetch()
{
    return tenants_->list(searchText_, static_cast<int>(page()), pageSize());
}

// Only the items are replaced by the pending order; total, page and page size stay those of the
// loaded page. Before the first load the result is empty even if an order is pending.
std::optional<PageResult<TenantEntry>> TenantsViewModel::data() const
{
    const auto& loaded = loadedData();
    if (loaded && reorderController_.pending()) {
        return PageResult<TenantEntry>{*reorderController_.pending(), loaded->total, loaded->page, loaded->pageSize};
    }
    return loaded;
}

QCoro::Task<void> TenantsViewModel::search(QString text)
{
    if (disposed() || mutating() || !canRead()) {
        co_return;
    }
    // Set before the page is reset, because fetch reads the text from this member.
    searchText_ = text.trimmed();
    co_await resetPage();
}

// A blank code is no error, since the code is optional and saveTenant then sends none. "ACME-01"
// passes, "acme" does not.
std::optional<QString> TenantsViewModel::codeError(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9_-]{1,64}$"));
    const QString code = text.trimmed();
    if (code.isEmpty() || pattern.match(code).hasMatch()) {
        return std::nullopt;
    }
    return QStringLiteral("公司编码限 1–64 位大写字母、数字、下划线或短横线");
}

// Names each top menu level once, in the order of first appearance: modules below A, B and A again
// give "A、B". A module without a menu path stands for itself.
QString TenantsViewModel::moduleSummary(const TenantEntry& company)
{
    QStringList groups;
    QSet<QString> seen;
    for (const QString& module : company.enabledModules) {
        const QStringList path = foundation::menuPath(module);
        const QString first = path.isEmpty() ? module.trimmed() : path.first();
        if (!seen.contains(first)) {
            seen.insert(first);
            groups.append(first);
        }
    }
    return groups.join(QStringLiteral("、"));
}

// Without a company it creates one together with its first administrator; with one it only changes
// the name. The result is filled only after a creation.
QCoro::Task<std::optional<CreatedAccount>> TenantsViewModel::saveTenant(EditorValues values,
                                                                        std::optional<TenantEntry> company)
{
    const QPointer<TenantsViewModel> self(this);
    auto tenants = tenants_;
    // Evaluated before the first suspension, because this must not be used afterwards unless self
    // is still set.
    const bool read = canRead();
    const QString name = valueOf(values, QStringLiteral("name")).value_or(QString()).trimmed();
    std::optional<CreatedAccount> created;
    if (!company) {
        if (!canCreate()) {
            throw ApiFailure(QStringLiteral("仅平台管理员可开通公司"));
        }
        std::optional<QString> phone = valueOf(values, QStringLiteral("phone"));
        if (phone) {
            phone = phone->trimmed();
        }
        // The checks run on the trimmed or normalized values, the same ones that go into the
        // draft.
        const auto phoneMessage = optionalPhoneError(phone);
        const QString nickname = normalizeUserName(valueOf(values, QStringLiteral("nickname")).value_or(QString()));
        const auto nameMessage = userNameError(nickname);
        std::optional<QString> code = valueOf(values, QStringLiteral("tenant_code"));
        if (code) {
            code = code->trimmed();
        }
        const auto codeMessage = code ? codeError(*code) : std::nullopt;
        // All messages are collected before throwing, so the editor can mark every wrong field in
        // one go.
        FieldFailures::Fields failures;
        if (phoneMessage) {
            failures.emplace_back(QStringLiteral("phone"), *phoneMessage);
        }
        if (nameMessage) {
            failures.emplace_back(QStringLiteral("nickname"), *nameMessage);
        }
        if (codeMessage) {
            failures.emplace_back(QStringLiteral("tenant_code"), *codeMessage);
        }
        if (!failures.empty()) {
            throw FieldFailures(std::move(failures));
        }
        UserDraft administrator;
        administrator.nickname = nickname;
        // A phone left blank is sent as absent, not as an empty text; the code below is treated
        // the same way.
        administrator.phone = phone && !phone->isEmpty() ? phone : std::nullopt;
        const TenantDraft draft{name, code && !code->isEmpty() ? code : std::nullopt, administrator};
        // Carries the outcome out of the handler, because C++ does not allow co_await inside a
        // catch block and the reload below needs it.
        bool unconfirmed = false;
        try {
            created = co_await tenants->create(draft);
        } catch (const foundation::FormatFailure&) {
            // The company may well exist although the answer cannot be read; a
            // blind retry would make a second one with a second administrator.
            unconfirmed = true;
        }
        if (unconfirmed) {
            // The reload lets the user look for the company in the list. The exception still
            // follows, so the caller does not take the creation for a success.
            if (read && self) {
                co_await self->refresh();
            }
            throw ApiFailure(QStringLiteral("创建结果未确认，请刷新列表核对后再操作"));
        }
    } else {
        co_await tenants->update(company->id, name);
    }
    // Viewers without the read right get no reload, though their save went through.
    if (read && self) {
        co_await self->refresh();
    }
    co_return created;
}

QCoro::Task<bool> TenantsViewModel::toggleStatus(TenantEntry company)
{
    // A refusal returns false without reaching mutate, so no request is sent.
    if (!company.isMutable() || !canWrite()) {
        co_return false;
    }
    auto tenants = tenants_;
    // The target status is derived from the entry the caller passed, so the server is told the
    // wanted state and not just to flip it.
    const QString status = company.enabled() ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
    co_return co_await mutate(
        // coroutine-closure: kept alive by mutate
        [tenants, id = company.id, status]() -> QCoro::Task<void> { co_await tenants->setStatus(id, status); });
}

QCoro::Task<bool> TenantsViewModel::remove(TenantEntry company)
{
    if (!company.isMutable() || !canWrite()) {
        co_return false;
    }
    auto tenants = tenants_;
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([tenants, id = company.id]() -> QCoro::Task<void> { co_await tenants->remove(id); });
}

QCoro::Task<bool> TenantsViewModel::reorder(int from, int to)
{
    const auto shown = data();
    if (!shown) {
        co_return false;
    }
    const QPointer<TenantsViewModel> self(this);
    auto tenants = tenants_;
    // Page, page size and search text are copied with the shown items, so the request describes
    // the list the user rearranged even if these change during the save.
    const int page = static_cast<int>(shown->page);
    const int pageSize = static_cast<int>(shown->pageSize);
    const QString name = searchText_;
    co_return co_await reorderController_.reorder(
        canReorder(), [](const TenantEntry& company) { return company.id; }, shown->items, to, from, *this,
        // coroutine-closure: kept alive by the reorder's saveAndReload
        [self]() -> QCoro::Task<void> {
            // The list may have been closed while the order was being saved; then there is nothing
            // to reload.
            if (self) {
                co_await self->refresh();
            }
        },
        // coroutine-closure: kept alive by the reorder's saveAndReload
        [tenants, page, pageSize, name](QList<DomainId> previous, QList<DomainId> ordered) -> QCoro::Task<void> {
            co_await tenants->reorder(name, ordered, page, pageSize, previous);
        });
}

// The new object gets no parent, so the caller must take ownership. Grants can be edited only if
// the company itself is mutable, while module names and order need just the write right.
TenantGrantsViewModel* TenantsViewModel::grants(const TenantEntry& company)
{
    const QPointer<TenantsViewModel> self(this);
    return new TenantGrantsViewModel(tenants_, company, company.isMutable() && canWrite(), canWrite(),
                                     // coroutine-closure: kept alive by keepClosure
                                     foundation::keepClosure([self]() -> QCoro::Task<void> {
                                         // The grants may outlive this list, so both its existence
                                         // and its disposal are checked before reloading it after
                                         // a change.
                                         if (self && !self->disposed()) {
                                             co_await self->refresh();
                                         }
                                     }));
}

} // namespace tenancy
