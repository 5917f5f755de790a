/*
 * Saves, reads and removes drafts as preference entries whose names start with a scope taken from
 * the configuration. Construction only stores its arguments; the first operation computes the
 * prefix and opens the store.
 */
#include "app/session/local_draft_store.h"

#include "authentication/session_store.h"

namespace app {

LocalDraftStore::LocalDraftStore(authentication::ClientConfiguration configuration, OpenPreferences open)
    : configuration_(std::move(configuration)), open_(std::move(open))
{
}

QString LocalDraftStore::keyPrefixFor(const authentication::ClientConfiguration& configuration)
{
    // `LocalFinanceDraftStore` builds the same prefix, so both classes address the same entries
    // when given equal configurations and the same preferences. Changing it here would leave
    // existing drafts unfound.
    return QStringLiteral("corvane.v2.finance-draft.") +
           authentication::SecureSessionStore::storageScopeFor(configuration) + QLatin1Char('.');
}

std::shared_ptr<foundation::Preferences> LocalDraftStore::defaultPreferences()
{
    return std::make_shared<foundation::SettingsPreferences>();
}

QString LocalDraftStore::entry(const QString& key)
{
    if (!prefix_) {
        prefix_ = keyPrefixFor(configuration_);
    }
    if (!preferences_) {
        preferences_ = open_();
    }
    return *prefix_ + key;
}

QCoro::Task<std::optional<QString>> LocalDraftStore::read(QString key)
{
    const QString name = entry(key);
    co_return preferences_->text(name);
}

QCoro::Task<void> LocalDraftStore::write(QString key, QString text)
{
    const QString name = entry(key);
    preferences_->setValue(name, text);
    co_return;
}

QCoro::Task<void> LocalDraftStore::remove(QString key)
{
    // Even a removal may be the first use, so the name is built before `preferences_` is touched.
    const QString name = entry(key);
    preferences_->remove(name);
    co_return;
}

} // namespace app
