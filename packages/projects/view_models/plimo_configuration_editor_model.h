#pragma once

#include "projects/data/plimo_configuration_repository.h"
#include "projects/view_models/plimo_configuration_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/resource_view_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace projects {

// One node of a route chain as the user edits it; numbers stay the typed text.
struct RouteNodeDraft {
    QString provider;
    QString modelId;
    QString attempts = QStringLiteral("1");
    QString temperature;
    QString topP;
    QString maxOutput = QStringLiteral("65535");
    bool reasoning = false;
    bool webSearch = false;

    QString modelKey() const { return provider + QLatin1Char('/') + modelId; }

    // Strict: a missing required member is a format failure.
    static RouteNodeDraft fromJson(const Json& node);
    // Checks the draft against the loaded models; adds its messages under
    // prefix and answers the written node, or none when it added one.
    std::optional<Json> value(const PlimoConfigurationItems& models, foundation::FieldFailures::Fields& errors,
                              const QString& prefix) const;
};

// Drafts are told apart by identity: a node card is keyed by its draft.
using RouteNodeDraftPtr = std::shared_ptr<RouteNodeDraft>;

// Appends value to an ordered set when on, removes it when off.
void setOrderedMember(QStringList& set, const QString& value, bool on);

// The form behind the editor dialog. Its resource is the full model list a
// chain's nodes choose from (empty for the models kind).
class PlimoConfigurationEditorModel : public foundation::ResourceViewModel<PlimoConfigurationItems> {
    Q_OBJECT
public:
    static constexpr int kMaxNodes = 100;

    // Fails with the strict reader's format failure for a malformed item.
    PlimoConfigurationEditorModel(PlimoConfigurationRepository& repository, PlimoConfigurationKind kind,
                                  std::optional<PlimoConfigurationItem> item, PlimoModelCache* cache = nullptr,
                                  QObject* parent = nullptr);

    PlimoConfigurationKind kind() const noexcept { return kind_; }
    const std::optional<PlimoConfigurationItem>& item() const noexcept { return item_; }
    const QList<RouteNodeDraftPtr>& nodes() const noexcept { return nodes_; }

    // Written by the dialog as the user types, without a notification.
    QString name;
    QString reasoning;
    QString webSearch;
    QStringList capabilities;
    QStringList files;
    QString count;
    QString bytes;
    QString allBytes;

    void addNode();
    void removeNode(const RouteNodeDraftPtr& draft);
    void reorderNode(qsizetype from, qsizetype to);
    void selectNodeProvider(const RouteNodeDraftPtr& draft, const QString& provider);
    // Fails with std::invalid_argument unless the loaded list holds key.
    void selectNode(const RouteNodeDraftPtr& draft, const QString& key);

    // The configuration object to send, or FieldFailures keyed by field.
    Json validate() const;

    static QCoro::Task<PlimoConfigurationItems> readModels(PlimoConfigurationRepository* repository);

protected:
    QCoro::Task<PlimoConfigurationItems> fetch() override;

private:
    Json validateModel(foundation::FieldFailures::Fields& errors) const;
    Json validateChain(foundation::FieldFailures::Fields& errors) const;

    PlimoConfigurationRepository& repository_;
    PlimoConfigurationKind kind_;
    std::optional<PlimoConfigurationItem> item_;
    PlimoModelCache* cache_;
    QList<RouteNodeDraftPtr> nodes_;
};

} // namespace projects
