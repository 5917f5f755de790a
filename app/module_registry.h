#pragma once

// The seam between the workspace and the feature subsystems. A feature adds
// itself in one place (registerModuleFeatures, module_features.cpp): the page
// factories of its resource codes, the badges that the workspace keeps while
// the rights allow, and, for tenancy, the company-logo upload. The workspace
// asks the registry by resource code; a code without a page shows the
// "正在开发中" placeholder.

#include "authorization/access_snapshot.h"
#include "foundation/core/picked_file.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ModuleHostPage;
class SessionViewModel;
class WorkspaceModulePages;

// What the workspace hands to a module page when it makes one.
struct ModulePageContext {
    // The signed-in user's snapshot at the moment the page is made.
    const authorization::AccessSnapshot& snapshot;
    QString moduleCode;
    QString resourceCode;
    // The session: its events, eventsConnected and refreshAccess.
    SessionViewModel* session = nullptr;
    // The objects the workspace keeps for its pages (badges, tenant-wide
    // catalogues); pages use them and never dispose them.
    WorkspaceModulePages& workspace;
};

using ModulePageFactory = std::function<ModuleHostPage*(const ModulePageContext&)>;

// A count that the workspace shows on the sidebar group of its module, kept
// while the user holds its right. Made during a build, started after the next
// frame, disposed when the right goes or the workspace ends.
class WorkspaceBadge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int count() const = 0;
    // Starts the first load and whatever keeps the count current.
    virtual void start() = 0;
    virtual void refresh() = 0;
    // Stops everything; afterwards the badge notifies nobody.
    virtual void dispose() = 0;

signals:
    void countChanged();
};

struct WorkspaceBadgeContext {
    SessionViewModel* session = nullptr;
};

struct WorkspaceBadgeRegistration {
    // The module whose count this is; it must be readable for the badge to be kept.
    QString resourceCode;
    // The right that keeps the badge, such as "FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE".
    QString permission;
    std::function<std::unique_ptr<WorkspaceBadge>(const WorkspaceBadgeContext&)> create;
};

// What the workspace hands to the personal settings page.
struct SettingsPageContext {
    SessionViewModel* session = nullptr;
    // Opens the change-password dialog (the workspace's action).
    std::function<void()> onChangePassword;
    WorkspaceModulePages& workspace;
};

using SettingsPageFactory = std::function<ModuleHostPage*(const SettingsPageContext&)>;

// Sends a picked company logo to the server and answers the new logo URL.
using TenantLogoUpload = std::function<QCoro::Task<std::optional<QString>>(foundation::PickedFile)>;

class ModuleRegistry {
public:
    struct PageRegistration {
        ModulePageFactory create;
        // Above 0: the page is placed in a vertical scroll area at least this high.
        int minimumHeight = 0;
    };

    // One factory for each of `resourceCodes`; registering a code twice is a
    // programming error.
    void registerPage(const QStringList& resourceCodes, ModulePageFactory factory, int minimumHeight = 0);
    // Badges are synchronised, and disposed, in the order they were registered.
    void registerBadge(WorkspaceBadgeRegistration registration);
    void setTenantLogoUpload(TenantLogoUpload upload);
    // The personal settings page (the tenancy feature's profile form); set once.
    void setSettingsPage(SettingsPageFactory factory);

    // The page of a resource code, or null when its subsystem does not exist yet.
    const PageRegistration* page(const QString& resourceCode) const;
    const QList<WorkspaceBadgeRegistration>& badges() const noexcept { return badges_; }
    const TenantLogoUpload& tenantLogoUpload() const noexcept { return tenantLogoUpload_; }
    const SettingsPageFactory& settingsPage() const noexcept { return settingsPage_; }

private:
    QHash<QString, PageRegistration> pages_;
    QList<WorkspaceBadgeRegistration> badges_;
    TenantLogoUpload tenantLogoUpload_;
    SettingsPageFactory settingsPage_;
};

} // namespace app
