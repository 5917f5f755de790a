#pragma once

// The workspace's half that turns a module code into its page and keeps the
// objects those pages share for as long as the user's rights allow: the
// badges of the sidebar's groups and the objects made once per tenant (such
// as an icon catalogue). The workspace page owns one and is the only one that
// disposes what it keeps; pages receive the objects and never dispose them.

#include "workspace/module_registry.h"
#include "workspace/ui/module_pages.h"

#include "authorization/access_snapshot.h"
#include "foundation/core/file_pickers.h"
#include "foundation/core/module_catalogue.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace workspace {

// The page shown for a module whose feature is not part of the app: the
// workspace's header and the centred "正在开发中".
class ModulePlaceholderPage : public ModuleHostPage {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("正在开发中");

    explicit ModulePlaceholderPage(QWidget* header, QWidget* parent = nullptr);
};

// The personal settings page while the profile form is not part of the app:
// who is signed in, "正在开发中", and the way to change the password.
class SettingsPlaceholderPage : public ModuleHostPage {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("个人设置");
    static inline const QString kChangePassword = QStringLiteral("修改密码");

    SettingsPlaceholderPage(const QString& nickname, std::function<void()> onChangePassword, QWidget* parent = nullptr);
};

class WorkspaceModulePages : public QObject {
    Q_OBJECT
public:
    static inline const QString kLogoUpdated = QStringLiteral("公司图标已更新");

    // `context` is the workspace page: toasts show above it, and work that
    // ends after it is gone shows nothing.
    WorkspaceModulePages(const ModuleRegistry& registry, WorkspaceSession* session,
                         foundation::PickFile pickTenantLogo, QWidget* context, QObject* parent = nullptr);
    ~WorkspaceModulePages() override;

    // The page of a module code, chosen by its resource code: the registered
    // page under the caller's key, or the placeholder. A placeholder kept by
    // its traits is keyed "module-" + code, any other by ("module", code,
    // refreshGeneration).
    ModulePageDescription modulePage(const authorization::AccessSnapshot& snapshot, const QString& code,
                                     const WorkspacePageKey& key, int refreshGeneration,
                                     std::function<void()> onChangePassword = {});

    // The personal settings page (registered under kSettingsPage), keyed by
    // the refresh counter alone: the registered page, or the placeholder with
    // the change-password action.
    ModulePageDescription settingsPage(int refreshGeneration, std::function<void()> onChangePassword);

    // The one object named `name` for the snapshot's tenant, made on first
    // use. When the tenant changed, a new one is made and the old one is
    // disposed after the current frame, which may still show it.
    template <typename T>
    T& tenantObject(const QString& name, const authorization::AccessSnapshot& snapshot,
                    const std::function<std::unique_ptr<T>()>& make, std::function<void(T&)> dispose = {});

    // Brings the badges in line with the snapshot; called at the start of every build.
    void syncBadges(const authorization::AccessSnapshot& snapshot);
    // The badge kept now for a resource code, or null.
    WorkspaceBadge* badge(const QString& resourceCode) const;
    // A callback that refreshes the badge that exists when it is called (nothing without one).
    std::function<void()> badgeRefresh(const QString& resourceCode);

    // Group menu code -> the sum of its modules' badge counts, zero included.
    QMap<QString, int> menuBadges(const QList<foundation::WorkspaceMenu>& menus) const;

    // Whether the shell offers the logo upload: an administrator, and an
    // upload registered for kTenantLogoUpload.
    bool canUploadTenantLogo(const authorization::AccessSnapshot& snapshot) const;
    bool uploadingLogo() const noexcept { return uploadingLogo_; }
    // Picks a logo, uploads it, patches it into the session of the same user
    // and tenant and toasts the outcome; a second call while one runs does nothing.
    QCoro::Task<void> uploadTenantLogo();

    // Releases everything kept: the tenant objects, then the badges in order.
    void dispose();
    bool disposed() const noexcept { return disposed_; }

signals:
    // A badge's count changed, or a badge came or went: the shell's badges are stale.
    void badgesChanged();
    void uploadingLogoChanged();

private:
    struct KeptObject {
        QString name;
        foundation::DomainId tenant;
        std::shared_ptr<void> object;
        const std::type_info* type;
        std::function<void()> dispose;
    };
    struct KeptBadge {
        QString resourceCode;
        std::unique_ptr<WorkspaceBadge> badge;
    };

    KeptObject* findObject(const QString& name);
    void retire(KeptObject object);
    void setUploading(bool uploading);
    bool mounted() const;
    QString signedInNickname() const;

    const ModuleRegistry& registry_;
    WorkspaceSession* session_;
    foundation::PickFile pickTenantLogo_;
    QPointer<QWidget> context_;
    QList<KeptObject> objects_;
    QList<std::shared_ptr<std::function<void()>>> retiring_;
    std::vector<KeptBadge> badges_;
    bool uploadingLogo_ = false;
    bool disposed_ = false;
};

template <typename T>
T& WorkspaceModulePages::tenantObject(const QString& name, const authorization::AccessSnapshot& snapshot,
                                      const std::function<std::unique_ptr<T>()>& make, std::function<void(T&)> dispose)
{
    if (disposed_) {
        throw std::logic_error("the workspace's objects are already released");
    }
    if (KeptObject* kept = findObject(name)) {
        if (*kept->type != typeid(T)) {
            throw std::logic_error("workspace object of another type: " + name.toStdString());
        }
        if (kept->tenant == snapshot.tenantId) {
            return *static_cast<T*>(kept->object.get());
        }
        KeptObject old = std::move(*kept);
        objects_.removeIf([&name](const KeptObject& o) { return o.name == name; });
        retire(std::move(old));
    }
    std::shared_ptr<T> object(make());
    if (object == nullptr) {
        throw std::logic_error("workspace object factory made nothing: " + name.toStdString());
    }
    std::function<void()> release;
    if (dispose) {
        release = [object, dispose = std::move(dispose)] { dispose(*object); };
    }
    objects_.append(KeptObject{name, snapshot.tenantId, object, &typeid(T), std::move(release)});
    return *object;
}

} // namespace workspace
