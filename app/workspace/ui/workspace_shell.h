#pragma once

// The frame of the signed-in workspace: the rail (company logo, avatar, mail,
// theme, the element picker's "AI" and sign-out with the update ring), the
// sidebar box and the current page. It holds no business state: the
// workspace page hands it everything on each rebuild through setInputs and
// setContent, and it re-syncs its widgets in place. Its own state is whether
// the element picker is on.

#include "authorization/access_snapshot.h"
#include "foundation/core/module_catalogue.h"

#include <QMap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class AppButton;
class SourceElementPicker;
} // namespace foundation

namespace app {

class ClientUpdateProgress;
class RailAvatar;
class SidebarRefreshButton;
class WorkspaceNavigation;
class WorkspaceProfile;
class WorkspaceRoles;
class RailTenantLogo;
class ThemeController;
class UpdateProgressRing;

struct WorkspaceShellInputs {
    // The signed-in user's snapshot; the shell shows nothing of a user without one.
    std::shared_ptr<const authorization::AccessSnapshot> access;
    QList<foundation::WorkspaceMenu> menus;
    // none while the personal settings page is shown
    std::optional<QString> selectedCode;
    std::function<void(const QString& menuCode)> onSelectMenu;
    // Sign out; none disables the button (a sign-out runs).
    std::function<void()> onLogout;
    std::function<void()> onOpenSettings;
    // Replace the company logo; none for a user without the administrator flag.
    std::function<void()> onUploadTenantLogo;
    bool uploadingTenantLogo = false;
    std::function<void()> onRefresh;
    // Called on every press of "AI" (the workspace checks for client updates).
    std::function<void()> onAiToggle;
    ClientUpdateProgress* downloadProgress = nullptr;
    QMap<QString, int> badges;
};

// The sidebar box: the profile and the navigation scroll above the role
// badges and the refresh button.
class WorkspaceSidebar : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceSidebar(QWidget* parent = nullptr);
    void sync(const WorkspaceShellInputs& inputs, bool light);
    bool light() const noexcept { return light_; }

    WorkspaceProfile* profile() const noexcept { return profile_; }
    WorkspaceNavigation* navigation() const noexcept { return navigation_; }
    WorkspaceRoles* roles() const noexcept { return roles_; }
    SidebarRefreshButton* refreshButton() const noexcept { return refresh_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* scroll_;
    QWidget* scrolled_;
    QVBoxLayout* scrolledLayout_;
    WorkspaceProfile* profile_;
    WorkspaceNavigation* navigation_;
    WorkspaceRoles* roles_;
    QWidget* rolesGap_;
    QWidget* filler_;
    SidebarRefreshButton* refresh_;
    bool light_ = true;
};

class WorkspaceShell : public QWidget {
    Q_OBJECT
public:
    // The web-mail login of the company's enterprise mail (企业微信邮箱).
    static inline const QUrl kMailboxUrl = QUrl(QStringLiteral("https://exmail.qq.com/login"));
    static inline const QString kThemeNotSaved = QStringLiteral("外观已切换，但未能保存偏好，下次启动可能恢复原模式");
    static inline const QString kMailboxFailed = QStringLiteral("无法打开企业微信邮箱，请稍后重试");
    static inline const QString kPickerLabel = QStringLiteral("选取前端元素");

    // Opens a URL in the default browser; answers whether that worked.
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit WorkspaceShell(ThemeController& theme, QWidget* parent = nullptr);

    void setInputs(WorkspaceShellInputs inputs);
    const WorkspaceShellInputs& inputs() const noexcept { return inputs_; }
    // The current page; the shell takes it. Another page replaces (and deletes) the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // The theme controller's choice, or the system's brightness when it has none.
    bool light() const;
    bool pickerEnabled() const noexcept { return pickerEnabled_; }
    foundation::SourceElementPicker* picker() const noexcept { return picker_; }
    WorkspaceSidebar* sidebar() const noexcept { return sidebar_; }
    void setUrlOpener(UrlOpener opener);

    // The rail's actions.
    QCoro::Task<void> toggleTheme();
    void openMailbox();
    void onAiPressed();

private:
    void sync();

    ThemeController& theme_;
    WorkspaceShellInputs inputs_;
    UrlOpener openUrl_;
    bool pickerEnabled_ = false;
    bool light_ = true;

    foundation::SourceElementPicker* picker_ = nullptr;
    QWidget* workspace_ = nullptr;
    QBoxLayout* row_ = nullptr;
    RailTenantLogo* logo_ = nullptr;
    RailAvatar* avatar_ = nullptr;
    foundation::AppButton* mail_ = nullptr;
    foundation::AppButton* themeButton_ = nullptr;
    foundation::AppButton* ai_ = nullptr;
    foundation::AppButton* logout_ = nullptr;
    UpdateProgressRing* ring_ = nullptr;
    WorkspaceSidebar* sidebar_ = nullptr;
    QPointer<QWidget> content_;
};

} // namespace app
