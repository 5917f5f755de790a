/*
 * Declares asynchronous calls for reading and changing configurations, once as an abstract class
 * and once as a final implementation bound to an ApiClient. Code that holds the abstract type can
 * be given a different implementation. Models and route chains share the calls that take a kind,
 * while prices have calls of their own. The calls return QCoro tasks, so a result or an exception
 * reaches the caller when it awaits the task. The two reads and reorder take no password; the
 * other writes do.
 */
#pragma once

#include "projects/models/plimo_configuration.h"

#include "foundation/core/api_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace projects {

// Every configuration endpoint under "/projects/plimo". Holds nothing but
// the client.
class PlimoConfigurationRepository {
public:
    // Virtual so that deleting a remote repository through a base pointer runs the derived
    // destructor.
    virtual ~PlimoConfigurationRepository() = default;

    // ascending none: the server's own order, and no sort members are sent.
    virtual QCoro::Task<PlimoConfigurationPage> list(PlimoConfigurationKind kind, std::int64_t page, int pageSize,
                                                     QString keyword = {},
                                                     std::optional<bool> ascending = std::nullopt) = 0;
    virtual QCoro::Task<PlimoConfigurationItems> modelPrices(DomainId modelId) = 0;
    virtual QCoro::Task<void> reorder(PlimoConfigurationKind kind, QString keyword, QList<DomainId> orderedIds,
                                      std::int64_t page, int pageSize, QList<DomainId> previousIds) = 0;
    // password, expectedStatus and status are neighbouring strings, so the compiler accepts them
    // in a wrong order.
    virtual QCoro::Task<void> setStatus(PlimoConfigurationKind kind, DomainId id, QString password,
                                        QString expectedStatus, QString status) = 0;
    virtual QCoro::Task<void> remove(PlimoConfigurationKind kind, DomainId id, QString password) = 0;
    // Taken by value: a suspended coroutine keeps its own copies instead of references to the
    // caller's variables.
    virtual QCoro::Task<void> createChain(Json body, QString password) = 0;
    virtual QCoro::Task<void> edit(PlimoConfigurationKind kind, DomainId id, Json body, QString password) = 0;
    virtual QCoro::Task<void> revisePrice(DomainId modelId, Json body, QString password) = 0;
    // Takes the id of a price, where revisePrice takes that of a model. Both are DomainId, so a
    // mix-up compiles.
    virtual QCoro::Task<void> cancelScheduledPrice(DomainId priceId, QString password) = 0;
};

class RemotePlimoConfigurationRepository final : public PlimoConfigurationRepository {
public:
    // The client is borrowed: it must outlive the repository and any of its tasks still running.
    explicit RemotePlimoConfigurationRepository(foundation::ApiClient& api) : api_(api) {}

    // Default arguments follow the static type of the call, so these must match the base, or the
    // same call would differ between a base pointer and this class.
    QCoro::Task<PlimoConfigurationPage> list(PlimoConfigurationKind kind, std::int64_t page, int pageSize,
                                             QString keyword = {},
                                             std::optional<bool> ascending = std::nullopt) override;
    QCoro::Task<PlimoConfigurationItems> modelPrices(DomainId modelId) override;
    QCoro::Task<void> reorder(PlimoConfigurationKind kind, QString keyword, QList<DomainId> orderedIds,
                              std::int64_t page, int pageSize, QList<DomainId> previousIds) override;
    QCoro::Task<void> setStatus(PlimoConfigurationKind kind, DomainId id, QString password, QString expectedStatus,
                                QString status) override;
    QCoro::Task<void> remove(PlimoConfigurationKind kind, DomainId id, QString password) override;
    QCoro::Task<void> createChain(Json body, QString password) override;
    QCoro::Task<void> edit(PlimoConfigurationKind kind, DomainId id, Json body, QString password) override;
    QCoro::Task<void> revisePrice(DomainId modelId, Json body, QString password) override;
    QCoro::Task<void> cancelScheduledPrice(DomainId priceId, QString password) override;

private:
    foundation::ApiClient& api_;
};

// Sends one password-confirmed write: POST {configuration, admin_password}.
// A password that is not six digits is refused before anything is sent, and
// a refusal that repeats the password never shows it to the user.
QCoro::Task<void> writePlimoConfiguration(foundation::ApiClient& api, QString path, Json configuration,
                                          QString password);

} // namespace projects
