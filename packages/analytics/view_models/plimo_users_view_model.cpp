/*
 * Shows one page of users under the current search, filters and sort, and builds the sorted
 * payment menu. The filter methods store their value, go back to page 1 and refresh, and fetch()
 * gathers the stored values into one query. A permitted fetch also asks two cached side resources
 * to load if stale, without waiting for them. Deletions and the callbacks given to detail models
 * invalidate the overview, so the next fetch reloads it.
 */
#include "analytics/view_models/plimo_users_view_model.h"
#include "foundation/core/detached_task.h"

#include "foundation/core/pinyin.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <map>
#include <set>

namespace analytics {

namespace {

// A free coroutine, so no lambda capture has to outlive its call. The first
// pinyin reading loads its readers, so the sort runs on a worker and the
// page's first visit does not wait for it.
QCoro::Task<PaymentMenu> loadPaymentMenu(PlimoUsersRepository* repository)
{
    std::vector<PaymentSku> skus = co_await repository->paymentSkus();
    // The lambda owns the vector, because paymentItems keeps pointers into it while it sorts on
    // the worker thread.
    QFuture<PaymentMenu> sorted = QtConcurrent::run([skus = std::move(skus)] { return paymentItems(skus); });
    co_return co_await sorted;
}

} // namespace

// Trimming affects the sort position alone; the menu label keeps the name as it was given.
QString pinyinKey(const QString& name)
{
    return foundation::pinyinReading(name.trimmed()).toLower();
}

// Sorts pointers to the items, finds the names that need their code to tell them apart, then
// builds the menu with one entry per code.
PaymentMenu paymentItems(const std::vector<PaymentSku>& items)
{
    // Holds the reading so that it is worked out once per item and not in each comparison. The
    // pointer refers into items, which must stay unchanged while sorted is in use.
    struct Keyed {
        QString key;
        const PaymentSku* item;
    };
    std::vector<Keyed> sorted;
    sorted.reserve(items.size());
    for (const auto& item : items) {
        sorted.push_back({pinyinKey(item.name), &item});
    }
    // QString's operator< compares UTF-16 code units.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) {
        // Names with the same reading fall back to the raw name, then to the code. If 元宝 and 圆宝
        // both read yuanbao, 元宝 comes first, as U+5143 is below U+5706.
        if (a.key != b.key) {
            return a.key < b.key;
        }
        if (a.item->name != b.item->name) {
            return a.item->name < b.item->name;
        }
        return a.item->code < b.item->code;
    });
    // Seeded with the label of the unfiltered entry, so an item of that name counts as a duplicate
    // at its first appearance.
    std::set<QString> seen{kAllPaymentRecords};
    std::set<QString> duplicates;
    for (const auto& item : items) {
        if (!seen.insert(item.name).second) {
            duplicates.insert(item.name);
        }
    }
    // The entry without a code means no payment filter; the search for equal codes below skips it.
    PaymentMenu menu{{std::nullopt, kAllPaymentRecords}};
    for (const auto& entry : sorted) {
        const PaymentSku& item = *entry.item;
        const bool duplicate = duplicates.count(item.name) != 0 || item.name == kAllPaymentRecords;
        // Two items named A with codes x1 and x2 become A（x1） and A（x2）, while a name used once
        // stays bare.
        const QString label = duplicate ? item.name + QStringLiteral("（") + item.code + QStringLiteral("）") : item.name;
        // If code x1 comes as A and again as B, the menu has one x1 entry, at A's place with B's
        // label.
        const auto same = std::find_if(menu.begin(), menu.end(),
                                       [&](const auto& e) { return e.first && *e.first == item.code; });
        if (same != menu.end()) {
            same->second = label;  // the place of the first, the label of the last
        } else {
            menu.emplace_back(item.code, label);
        }
    }
    return menu;
}

PlimoUsersViewModel::PlimoUsersViewModel(PlimoUsersRepository& repository, bool canEdit, bool canRead,
                                         std::function<void()> refreshAiBadge, PlimoClock now, QObject* parent)
    : PagedResourceViewModel<UsersPage>(kPageSize, parent), repository_(repository), canEdit_(canEdit),
      canRead_(canRead), refreshAiBadge_(std::move(refreshAiBadge))
{
    // The loaders hold a plain pointer, so the repository must outlive both resources and their
    // running loads.
    PlimoUsersRepository* repo = &repository_;
    overview_ = std::make_unique<PlimoUsersResource<UsersOverview>>(
        [repo]() { return repo->overview(); }, canRead, std::chrono::seconds(60), now);
    paymentMenu_ = std::make_unique<PlimoUsersResource<PaymentMenu>>(
        [repo]() { return loadPaymentMenu(repo); }, canRead,
        std::chrono::seconds(300), now);
}

PlimoUsersViewModel::~PlimoUsersViewModel() = default;

// Without the read right this does nothing, so opening the screen raises no error from fetch().
QCoro::Task<void> PlimoUsersViewModel::initialize()
{
    if (canRead_) {
        co_await refresh();
    }
}

QCoro::Task<void> PlimoUsersViewModel::search(QString text)
{
    searchText_ = text.trimmed();
    // The old page number may lie beyond the end of the new result. It must be reset before
    // refresh(), as fetch() reads it.
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> PlimoUsersViewModel::promotion(std::optional<bool> value)
{
    promotionFilter_ = value;
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> PlimoUsersViewModel::payment(std::optional<QString> code)
{
    paymentCode_ = std::move(code);
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> PlimoUsersViewModel::sort(std::optional<bool> ascending)
{
    sortAscending_ = ascending;
    setPage(1);
    co_await refresh();
}

QCoro::Task<UsersPage> PlimoUsersViewModel::fetch()
{
    if (!canRead_) {
        throw foundation::ApiFailure(kNoPlimoUserReadRight);
    }
    // Both loads run detached, so they neither delay the page of users nor fail it.
    overview_->ensureLoaded();
    paymentMenu_->ensureLoaded();
    UsersQuery query;
    query.page = page();
    query.pageSize = pageSize();
    query.nickname = searchText_;
    query.paymentSkuCode = paymentCode_;
    query.isKol = promotionFilter_;
    // Three states: unset leaves the query's sort untouched, true asks for ascending, false for
    // descending.
    if (sortAscending_) {
        query.sort = *sortAscending_ ? SortDirection::ascending : SortDirection::descending;
    }
    co_return co_await repository_.users(std::move(query));
}

std::unique_ptr<PlimoUserDetailViewModel> PlimoUsersViewModel::detail(const DomainId& userId)
{
    // The caller owns the detail model and may keep it longer than this object; the guarded
    // pointer then turns null and the callbacks do nothing.
    QPointer<PlimoUsersViewModel> self(this);
    return std::make_unique<PlimoUserDetailViewModel>(
        repository_, userId, canRead_, canEdit_,
        [self] {
            if (self) {
                self->overview_->invalidate();
            }
        },
        [self](const PlimoUser& user) {
            if (self) {
                self->checkAiIssues(user);
            }
        });
}

QCoro::Task<bool> PlimoUsersViewModel::deleteUser(DomainId userId, QString password)
{
    PlimoUsersRepository* repo = &repository_;
    const bool allowed = canRead_ && canEdit_;
    QPointer<PlimoUsersViewModel> self(this);
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([repo, allowed, self, userId, password]() -> QCoro::Task<void> {
        // Checked inside the closure, so a missing right reaches mutate in the same way as a
        // failed request.
        if (!allowed) {
            throw foundation::ApiFailure(kNoPlimoUserEditRight);
        }
        co_await repo->deleteUser(userId, password);
        // This object may have been destroyed during the request. A failed deletion throws before
        // this point and leaves the overview valid.
        if (self) {
            self->overview_->invalidate();
        }
    });
}

// Does nothing once disposed, before a page is loaded, when the user is not on the page, or when
// the mark is the same.
void PlimoUsersViewModel::checkAiIssues(const PlimoUser& user)
{
    if (disposed()) {
        return;
    }
    const auto shown = data();
    if (!shown) {
        return;
    }
    const auto row = std::find_if(shown->data.begin(), shown->data.end(),
                                  [&](const PlimoUser& u) { return u.id == user.id; });
    if (row == shown->data.end() || row->hasMissingAiContent == user.hasMissingAiContent) {
        return;
    }
    foundation::startDetached(refresh(), this);
    if (refreshAiBadge_) {
        refreshAiBadge_();
    }
}

void PlimoUsersViewModel::dispose()
{
    // The side resources are disposed first; after that their ensureLoaded() returns without
    // starting a load.
    overview_->dispose();
    paymentMenu_->dispose();
    PagedResourceViewModel<UsersPage>::dispose();
}

} // namespace analytics
