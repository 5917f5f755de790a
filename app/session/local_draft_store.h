#pragma once

#include "authentication/client_configuration.h"

#include "foundation/core/preferences.h"
#include "workspace/draft_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Unsaved work as text, one local preference per draft key, kept apart per
// environment and server (the session store's scope). The caller chooses the
// keys (tenant and user in front) and what a draft holds; the store adds no
// checks and no ordering. The key prefix is what earlier clients stored under.
class LocalDraftStore final : public workspace::DraftStore {
public:
    using OpenPreferences = std::function<std::shared_ptr<foundation::Preferences>()>;

    // The store is opened at first use and kept; by default the user's own
    // settings of the application.
    explicit LocalDraftStore(authentication::ClientConfiguration configuration,
                                    OpenPreferences open = defaultPreferences);

    // "corvane.v2.finance-draft." + scope + "."; fails with the
    // configuration's StateError when its base URL cannot be resolved.
    static QString keyPrefixFor(const authentication::ClientConfiguration& configuration);

    // None when there is no draft under key. Failures of the preferences
    // (and of an unresolvable configuration) reach the caller unchanged.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    // Replaces an earlier draft under key.
    QCoro::Task<void> write(QString key, QString text) override;
    // Removing a key that holds nothing is no failure.
    QCoro::Task<void> remove(QString key) override;

private:
    static std::shared_ptr<foundation::Preferences> defaultPreferences();
    // The full preference key; opens the store and computes the prefix once.
    QString entry(const QString& key);

    authentication::ClientConfiguration configuration_;
    OpenPreferences open_;
    std::shared_ptr<foundation::Preferences> preferences_;
    std::optional<QString> prefix_;
};

} // namespace app
