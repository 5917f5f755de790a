/*
 * Carries out Plimo configuration reads and changes as requests through the API client, turning
 * JSON replies into page and item objects. Listing, reading prices and reordering call the client
 * directly. The other changes go through writePlimoConfiguration, which checks the admin password,
 * sends it beside the payload and keeps it out of the failure text it passes on. The methods are
 * coroutines that take their arguments by value, so these survive while a request is pending.
 */
#include "projects/data/plimo_configuration_repository.h"

#include "foundation/core/admin_password.h"
#include "foundation/core/api_failure.h"

namespace projects {

using foundation::ApiFailure;
using foundation::ApiQuery;

namespace {

QString basePath(PlimoConfigurationKind kind)
{
    return QStringLiteral("/projects/plimo/") + plimoPathSegment(kind);
}

// The id goes into the path as it stands, followed by the action, such as "edit" or "delete".
QString itemPath(PlimoConfigurationKind kind, const DomainId& id, const char* action)
{
    return basePath(kind) + QLatin1Char('/') + id.value() + QLatin1Char('/') + QLatin1String(action);
}

Json idTexts(const QList<DomainId>& ids)
{
    // Starting from an explicit array keeps an empty list an array in the request and not null.
    Json out = Json::array();
    for (const DomainId& id : ids) {
        out.push_back(id.toJson());
    }
    return out;
}

} // namespace

// The api parameter is a reference and must outlive the task; the other arguments are kept in the
// coroutine's own frame. The reply is discarded, so finishing without an exception is the only
// sign of success.
QCoro::Task<void> writePlimoConfiguration(foundation::ApiClient& api, QString path, Json configuration,
                                          QString password)
{
    // A malformed password ends the call here, before a request is made.
    if (!foundation::isAdminPassword(password)) {
        throw ApiFailure(QStringLiteral("管理员密码格式无效"));
    }
    Json body = Json::object();
    body["configuration"] = std::move(configuration);
    body["admin_password"] = password.toStdString();
    // Carries the replacement out of the handler, so it is thrown once the original failure, whose
    // text holds the password, is no longer being handled.
    std::optional<ApiFailure> echoed;
    try {
        co_await api.request(QStringLiteral("POST"), path, std::move(body));
    } catch (const ApiFailure& failure) {
        // A failure that does not repeat the password is passed on unchanged, with its own message
        // and status.
        if (!failure.message().contains(password)) {
            throw;
        }
        // Only the text is replaced by a general one; the status is kept, so callers can still
        // tell failures apart by it.
        echoed.emplace(QStringLiteral("修改未完成，请刷新后再操作"), failure.status());
    }
    if (echoed) {
        throw *echoed;
    }
}

QCoro::Task<PlimoConfigurationPage> RemotePlimoConfigurationRepository::list(PlimoConfigurationKind kind,
                                                                            std::int64_t page, int pageSize,
                                                                            QString keyword,
                                                                            std::optional<bool> ascending)
{
    ApiQuery query{{QStringLiteral("page"), QString::number(page)},
                   {QStringLiteral("page_size"), QString::number(pageSize)},
                   {QStringLiteral("keyword"), keyword}};
    // Without a direction neither sort parameter is sent. With one, models are sorted by provider
    // and the other kinds by name.
    if (ascending) {
        query.append({QStringLiteral("sort_by"),
                      kind == PlimoConfigurationKind::models ? QStringLiteral("provider") : QStringLiteral("name")});
        query.append({QStringLiteral("sort_order"), *ascending ? QStringLiteral("asc") : QStringLiteral("desc")});
    }
    const Json data = co_await api_.request(QStringLiteral("GET"), basePath(kind), std::nullopt, std::move(query));
    co_return PlimoConfigurationPage::fromJson(data);
}

QCoro::Task<PlimoConfigurationItems> RemotePlimoConfigurationRepository::modelPrices(DomainId modelId)
{
    const Json data = co_await api_.request(QStringLiteral("GET"),
                                            QStringLiteral("/projects/plimo/models/") + modelId.value() +
                                                QStringLiteral("/prices"));
    PlimoConfigurationItems out;
    // Items keep the order of the reply.
    for (const Json& element : foundation::jsonList(data)) {
        out.append(PlimoConfigurationItem::fromJson(element));
    }
    co_return out;
}

QCoro::Task<void> RemotePlimoConfigurationRepository::reorder(PlimoConfigurationKind kind, QString keyword,
                                                              QList<DomainId> orderedIds, std::int64_t page,
                                                              int pageSize, QList<DomainId> previousIds)
{
    // Sends both id lists together with the page, page size and keyword they belong to. Unlike the
    // changes below, this is a PUT and takes no admin password.
    Json body = Json::object();
    body["previous_ids"] = idTexts(previousIds);
    body["ordered_ids"] = idTexts(orderedIds);
    body["page"] = page;
    body["page_size"] = pageSize;
    body["keyword"] = keyword.toStdString();
    co_await api_.request(QStringLiteral("PUT"), basePath(kind) + QStringLiteral("/order"), std::move(body));
}

QCoro::Task<void> RemotePlimoConfigurationRepository::setStatus(PlimoConfigurationKind kind, DomainId id,
                                                                QString password, QString expectedStatus,
                                                                QString status)
{
    Json configuration = Json::object();
    configuration["status"] = status.toStdString();
    // The status the caller expects to find travels beside the new one, so the request states both
    // sides of the change.
    configuration["expected_status"] = expectedStatus.toStdString();
    co_await writePlimoConfiguration(api_, itemPath(kind, id, "status"), std::move(configuration),
                                     std::move(password));
}

QCoro::Task<void> RemotePlimoConfigurationRepository::remove(PlimoConfigurationKind kind, DomainId id,
                                                             QString password)
{
    // Deletion is also a POST, to the item's delete path, with an empty object as its
    // configuration because there is nothing to describe.
    co_await writePlimoConfiguration(api_, itemPath(kind, id, "delete"), Json::object(), std::move(password));
}

QCoro::Task<void> RemotePlimoConfigurationRepository::createChain(Json body, QString password)
{
    // A new chain has no id yet, so the request goes to the path of the collection itself.
    co_await writePlimoConfiguration(api_, basePath(PlimoConfigurationKind::chains), std::move(body),
                                     std::move(password));
}

QCoro::Task<void> RemotePlimoConfigurationRepository::edit(PlimoConfigurationKind kind, DomainId id, Json body,
                                                           QString password)
{
    // The body is not looked at here; it becomes the configuration part of the request as given.
    co_await writePlimoConfiguration(api_, itemPath(kind, id, "edit"), std::move(body), std::move(password));
}

QCoro::Task<void> RemotePlimoConfigurationRepository::revisePrice(DomainId modelId, Json body, QString password)
{
    // The path ends in the singular "price", while modelPrices reads from "prices" under the same
    // model.
    co_await writePlimoConfiguration(api_, QStringLiteral("/projects/plimo/models/") + modelId.value() +
                                               QStringLiteral("/price"),
                                     std::move(body), std::move(password));
}

QCoro::Task<void> RemotePlimoConfigurationRepository::cancelScheduledPrice(DomainId priceId, QString password)
{
    // Addressed by the id of the price, with no model in the path.
    co_await writePlimoConfiguration(api_, QStringLiteral("/projects/plimo/prices/") + priceId.value() +
                                               QStringLiteral("/disable"),
                                     Json::object(), std::move(password));
}

} // namespace projects
