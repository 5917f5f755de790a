#pragma once

// The state of the Plimo users screen: one page of users with its search,
// filters and sort, the deletion of a user, and the two side resources of the
// screen (overview figures and the payment-item menu), each cached for a while.

#include "analytics/data/plimo_users_repository.h"
#include "foundation/core/detached_task.h"
#include "analytics/view_models/plimo_user_detail_view_model.h"

#include "foundation/core/paged_resource_view_model.h"
#include "foundation/core/resource_view_model.h"

#include "foundation/core/api_failure.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace analytics {

inline const QString kNoPlimoUserReadRight = QStringLiteral("当前角色没有普丽摩用户查看权限");
inline const QString kNoPlimoUserEditRight = QStringLiteral("当前角色没有普丽摩用户编辑权限");
inline const QString kAllPaymentRecords = QStringLiteral("全部付费记录");

using PlimoClock = std::function<Instant()>;

// A side resource that counts as fresh for maxAge from the start of its load.
template <typename T>
class PlimoUsersResource final : public foundation::ResourceViewModel<T> {
public:
    using Loader = std::function<QCoro::Task<T>()>;

    PlimoUsersResource(Loader loader, bool canRead, std::chrono::seconds maxAge, PlimoClock now = {},
                       QObject* parent = nullptr)
        : foundation::ResourceViewModel<T>(parent), loader_(std::move(loader)), canRead_(canRead),
          now_(now ? std::move(now) : systemClock()), maxAge_(maxAge)
    {
    }

    const std::optional<Instant>& expiresAt() const noexcept { return expiresAt_; }

    // Reloads when never loaded, invalidated, failed or too old; never while a load runs.
    void ensureLoaded()
    {
        if (!canRead_ || this->disposed()) {
            return;
        }
        if (expiresAt_) {
            if (this->loading()) {
                return;
            }
            if (this->hasData() && now_() < *expiresAt_) {
                return;
            }
        }
        foundation::startDetached(this->refresh(), this);
    }
    void invalidate() { expiresAt_.reset(); }

    static PlimoClock systemClock()
    {
        return [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); };
    }

protected:
    QCoro::Task<T> fetch() override
    {
        if (!canRead_) {
            throw foundation::ApiFailure(kNoPlimoUserReadRight);
        }
        expiresAt_ = now_() + maxAge_;
        co_return co_await loader_();
    }

private:
    Loader loader_;
    bool canRead_;
    PlimoClock now_;
    std::chrono::microseconds maxAge_;
    std::optional<Instant> expiresAt_;
};

// The payment filter's menu: none first, then the items in pinyin order.
using PaymentMenu = std::vector<std::pair<std::optional<QString>, QString>>;

// The sort key of a name: toneless pinyin (ü as v) with no separators, other
// characters kept, a Chinese character without a reading as one space, lower case.
QString pinyinKey(const QString& name);
PaymentMenu paymentItems(const std::vector<PaymentSku>& items);

class PlimoUsersViewModel final : public foundation::PagedResourceViewModel<UsersPage> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    PlimoUsersViewModel(PlimoUsersRepository& repository, bool canEdit, bool canRead,
                        std::function<void()> refreshAiBadge, PlimoClock now = {}, QObject* parent = nullptr);
    ~PlimoUsersViewModel() override;

    bool canRead() const override { return canRead_; }
    bool canEdit() const noexcept { return canEdit_; }
    PlimoUsersResource<UsersOverview>& overviewResource() noexcept { return *overview_; }
    PlimoUsersResource<PaymentMenu>& paymentMenu() noexcept { return *paymentMenu_; }
    const QString& searchText() const noexcept { return searchText_; }
    const std::optional<QString>& paymentCode() const noexcept { return paymentCode_; }
    const std::optional<bool>& promotionFilter() const noexcept { return promotionFilter_; }
    const std::optional<bool>& sortAscending() const noexcept { return sortAscending_; }

    QCoro::Task<void> initialize();
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> promotion(std::optional<bool> value);
    QCoro::Task<void> payment(std::optional<QString> code);
    QCoro::Task<void> sort(std::optional<bool> ascending);

    // Owned by the caller, who disposes it.
    std::unique_ptr<PlimoUserDetailViewModel> detail(const DomainId& userId);
    QCoro::Task<bool> deleteUser(DomainId userId, QString password);
    // A detail model loaded `user`: when its missing-AI mark differs from the
    // row shown, the list and the badge are stale.
    void checkAiIssues(const PlimoUser& user);

    void dispose() override;

protected:
    QCoro::Task<UsersPage> fetch() override;
    std::int64_t totalOf(const UsersPage& page) const override { return page.total; }

private:
    PlimoUsersRepository& repository_;
    bool canEdit_;
    bool canRead_;
    std::function<void()> refreshAiBadge_;
    std::unique_ptr<PlimoUsersResource<UsersOverview>> overview_;
    std::unique_ptr<PlimoUsersResource<PaymentMenu>> paymentMenu_;
    QString searchText_;
    std::optional<QString> paymentCode_;
    std::optional<bool> promotionFilter_;
    std::optional<bool> sortAscending_;
};

} // namespace analytics
