#pragma once

// The endpoints of the Plimo user analytics under "/data-analysis/plimo":
// paths, query keys, bodies and the rules of administrator actions. It keeps
// no state besides the client.

#include "foundation/core/api_client.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace analytics {

using foundation::DomainId;
using foundation::Json;

enum class SortDirection { ascending, descending };

struct UsersQuery {
    std::int64_t page = 1;
    int pageSize = 10;
    QString nickname;
    std::optional<QString> paymentSkuCode;
    std::optional<bool> isKol;
    std::optional<SortDirection> sort;
};

class PlimoUsersApiService {
public:
    static inline const QString basePath = QStringLiteral("/data-analysis/plimo");
    static constexpr int ordersPageSize = 100;
    static constexpr int avatarsPageSize = 100;

    explicit PlimoUsersApiService(foundation::ApiClient& client) : client_(client) {}

    QCoro::Task<Json> users(UsersQuery query);
    QCoro::Task<Json> overview();
    QCoro::Task<Json> detail(DomainId userId);
    QCoro::Task<Json> paymentOrders(DomainId userId, std::int64_t page);
    QCoro::Task<Json> invitees(DomainId userId, std::int64_t page, int pageSize);
    QCoro::Task<Json> aiAvatars(DomainId userId, std::int64_t page);
    // Null stays null: the user has no avatar yet.
    QCoro::Task<Json> latestAiAvatar(DomainId userId);
    QCoro::Task<Json> aiAvatarDetail(DomainId userId, DomainId avatarId);
    QCoro::Task<Json> aiTaskHistory(DomainId userId, DomainId avatarId, DomainId taskId);
    QCoro::Task<Json> aiTaskContent(DomainId userId, DomainId avatarId, DomainId taskId);
    QCoro::Task<Json> aiContentSummary();
    // Unchecked: the balance reader checks it.
    QCoro::Task<Json> aiBalances();
    QCoro::Task<Json> paymentSkus();

    QCoro::Task<Json> rerunAiTask(DomainId userId, DomainId taskId, QString password);
    QCoro::Task<Json> previewRefundRecovery(DomainId userId, DomainId orderId, QString password);
    QCoro::Task<Json> refundOrder(DomainId userId, DomainId orderId, QString password,
                                  std::optional<QString> recoveryBatchId);
    // Checks that the answer names the deleted user.
    QCoro::Task<void> deleteUser(DomainId userId, QString password);

private:
    QCoro::Task<Json> get(QString path, std::optional<foundation::ApiQuery> query = std::nullopt);
    QCoro::Task<Json> page(QString path, std::int64_t page, int pageSize);
    QCoro::Task<Json> adminAction(QString path, QString password, Json extraBody = Json::object());
    static QString userPath(const DomainId& userId);

    foundation::ApiClient& client_;
};

} // namespace analytics
