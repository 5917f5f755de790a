#pragma once

#include "projects/data/plimo_configuration_repository.h"

#include "foundation/core/app_time.h"
#include "foundation/core/resource_view_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace projects {

// The price versions of one model: which is in force, which is scheduled,
// which have ended, and the revision the user is writing.
class PlimoModelPriceModel : public foundation::ResourceViewModel<PlimoConfigurationItems> {
    Q_OBJECT
public:
    using Clock = std::function<foundation::Instant()>;

    PlimoModelPriceModel(PlimoConfigurationRepository& repository, PlimoConfigurationItem model, bool canWrite,
                         Clock now = {}, QObject* parent = nullptr);

    const PlimoConfigurationItem& model() const noexcept { return model_; }
    bool canWrite() const noexcept { return canWrite_; }
    bool revising() const noexcept { return revising_; }
    const std::optional<QString>& revisionError() const noexcept { return revisionError_; }

    // Written by the section as the user types, without a notification.
    QString priceText;
    QString effectiveText;

    PlimoConfigurationItems versions() const;
    std::optional<PlimoConfigurationItem> current() const;
    std::optional<PlimoConfigurationItem> scheduled() const;
    PlimoConfigurationItems history() const;
    bool deprecated() const;
    bool canRevise() const;
    bool canCancelSchedule() const;

    void startRevision();
    void stopRevision();
    // The revision body, or FieldFailures under "price" and "effectiveAt".
    Json validate() const;
    QCoro::Task<bool> revise(Json body, QString password);
    QCoro::Task<bool> cancelSchedule(QString password);

    // What a model without a price starts from.
    Json priceTemplate() const;

protected:
    QCoro::Task<PlimoConfigurationItems> fetch() override;

private:
    std::optional<PlimoConfigurationItem> firstWithStatus(const char* status) const;
    static QCoro::Task<void> reviseAction(std::shared_ptr<std::optional<QString>> kept,
                                          PlimoConfigurationRepository* repository, DomainId modelId, Json body,
                                          QString password);

    PlimoConfigurationRepository& repository_;
    PlimoConfigurationItem model_;
    bool canWrite_;
    Clock now_;
    bool revising_ = false;
    std::optional<QString> revisionError_;
};

} // namespace projects
