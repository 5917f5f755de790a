/*
 * Keeps drafts as text in a preferences store, each under a prefix derived from the client
 * configuration. Every operation goes through `entry`, which prepares the prefix and the store on
 * first use and keeps both for later calls.
 */
#include "app/local_finance_draft_store.h"

#include "authentication/session_store.h"

namespace app {

LocalFinanceDraftStore::LocalFinanceDraftStore(authentication::ClientConfiguration configuration, OpenPreferences open)
    : configuration_(std::move(configuration)), open_(std::move(open))
{
}

QString LocalFinanceDraftStore::keyPrefixFor(const authentication::ClientConfiguration& configuration)
{
    return QStringLiteral("corvane.v2.finance-draft.") +
           authentication::SecureSessionStore::storageScopeFor(configuration) + QLatin1Char('.');
}

std::shared_ptr<foundation::Preferences> LocalFinanceDraftStore::defaultPreferences()
{
    return std::make_shared<foundation::SettingsPreferences>();
}

QString LocalFinanceDraftStore::entry(const QString& key)
{
    // The prefix comes first, so if computing it throws, the store isn't opened and the next call
    // tries again.
    if (!prefix_) {
        prefix_ = keyPrefixFor(configuration_);
    }
    if (!preferences_) {
        preferences_ = open_();
    }
    return *prefix_ + key;
}

QCoro::Task<std::optional<QString>> LocalFinanceDraftStore::read(QString key)
{
    // Must come before `preferences_` is used, because `entry` is what opens it.
    const QString name = entry(key);
    co_return preferences_->text(name);
}

QCoro::Task<void> LocalFinanceDraftStore::write(QString key, QString text)
{
    const QString name = entry(key);
    preferences_->setValue(name, text);
    co_return;
}

QCoro::Task<void> LocalFinanceDraftStore::remove(QString key)
{
    const QString name = entry(key);
    preferences_->remove(name);
    co_return;
}

} // namespace app
