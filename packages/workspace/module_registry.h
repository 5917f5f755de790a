#pragma once

// The seam between the workspace and the feature packages. A feature adds
// itself with one call in the app's registerModuleFeatures: the pages of its
// resource codes with their traits, the badges the workspace keeps while the
// rights allow, and the uploads the shell offers. The workspace asks the
// registry by resource code and names no feature itself; a code without a
// page shows the "正在开发中" placeholder.

#include "authorization/access_snapshot.h"
#include "foundation/core/picked_file.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class ApiClient;
class FilePickers;
class Preferences;
} // namespace foundation

namespace workspace {

class DraftStore;
class ModuleHostPage;
class WorkspaceModulePages;
class WorkspaceSession;

// The code under which the personal settings page registers.
inline const QString kSettingsPage = QStringLiteral("WORKSPACE_PERSONAL_SETTINGS");
// The upload behind the shell's "company logo" action; it answers the new logo URL.
inline const QString kTenantLogoUpload = QStringLiteral("tenant-logo");

// What the workspace hands to a module page when it makes one.
struct ModulePageContext {
    // The signed-in user's snapshot at the moment the page is made.
    const authorization::AccessSnapshot& snapshot;
    QString moduleCode;
    QString resourceCode;
    // The session: user, tenant, rights, events, and the app's long-lived
    // objects (API client, pickers, preferences, drafts, toast and overlay hosts).
    WorkspaceSession* session = nullptr;
    // The objects the workspace keeps for its pages (badges, tenant-wide
    // catalogues); pages use them and never dispose them.
    WorkspaceModulePages& workspace;
    // Opens the workspace's change-password dialog (given to the personal settings page).
    std::function<void()> onChangePassword;
};

using ModulePageFactory = std::function<ModuleHostPage*(const ModulePageContext&)>;

// How the workspace treats a module, whether or not it has a page yet.
struct ModuleTraits {
    // What shows while the module has no page: a placeholder made afresh on
    // every refresh of the workspace, or one kept for the code.
    enum class Unregistered { freshPlaceholder, keptPlaceholder };

    // Left out of the sidebar's menus.
    bool hiddenFromSidebar = false;
    // Opened only from inside another page: pushed over the workspace, and Esc closes it.
    bool openedFromPage = false;
    // Pages of one non-empty group whose paths differ only in their last
    // segment are shown as tabs of one page.
    QString tabGroup;
    Unregistered unregistered = Unregistered::freshPlaceholder;
    // Above 0: the page is placed in a vertical scroll area at least this high.
    int minimumHeight = 0;
};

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
    WorkspaceSession* session = nullptr;
};

struct WorkspaceBadgeRegistration {
    // The module whose count this is; it must be readable for the badge to be kept.
    QString resourceCode;
    // The right that keeps the badge, such as "<RESOURCE>.WRITE".
    QString permission;
    std::function<std::unique_ptr<WorkspaceBadge>(const WorkspaceBadgeContext&)> create;
};

// Sends a picked file to the server and answers the URL it is kept under.
using WorkspaceUpload = std::function<QCoro::Task<std::optional<QString>>(foundation::PickedFile)>;

// What the composition root owns and a feature may build its repositories
// over; every member lives as long as the process.
struct ModuleFeatureServices {
    foundation::ApiClient* api = nullptr;
    WorkspaceSession* session = nullptr;
    foundation::FilePickers* pickers = nullptr;
    foundation::Preferences* preferences = nullptr;
    DraftStore* drafts = nullptr;
};

class ModuleRegistry {
public:
    struct PageRegistration {
        ModulePageFactory create;
        ModuleTraits traits;
    };

    // One factory for each of `resourceCodes`; registering a code twice is a
    // programming error.
    void registerPage(const QStringList& resourceCodes, ModulePageFactory factory, ModuleTraits traits = {});
    // The traits of modules whose pages are not part of the app yet.
    void registerModule(const QStringList& resourceCodes, ModuleTraits traits);
    // Badges are synchronised, and disposed, in the order they were registered.
    void registerBadge(WorkspaceBadgeRegistration registration);
    // One upload for each target, such as kTenantLogoUpload.
    void registerUpload(const QString& target, WorkspaceUpload upload);

    // The page of a resource code, or null when it has none.
    const PageRegistration* page(const QString& resourceCode) const;
    // The traits of a module code or its resource code; the defaults for an unknown one.
    ModuleTraits traits(const QString& code) const;
    // The codes registered as hidden from the sidebar.
    QSet<QString> hiddenModules() const;
    const QList<WorkspaceBadgeRegistration>& badges() const noexcept { return badges_; }
    // The upload of a target, or an empty one.
    WorkspaceUpload upload(const QString& target) const { return uploads_.value(target); }

private:
    struct Entry {
        ModuleTraits traits;
        std::optional<PageRegistration> page;
    };
    void claim(const QStringList& resourceCodes) const;

    QHash<QString, Entry> modules_;
    QList<WorkspaceBadgeRegistration> badges_;
    QHash<QString, WorkspaceUpload> uploads_;
};

} // namespace workspace
