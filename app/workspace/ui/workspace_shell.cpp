/*
 * Builds the frame once, in the WorkspaceShell constructor, and afterwards updates it in place.
 * New inputs, a notification from the theme and a press of "AI" all end in WorkspaceShell::sync(),
 * which works out the look again and pushes values and callbacks down to the rail and the sidebar.
 * The page takes a separate path: setContent swaps the last item of the row and leaves the other
 * widgets alone. The callbacks created in sync() hold a QPointer to the shell, so they do nothing
 * once it is gone.
 */
#include "app/workspace/ui/workspace_shell.h"

#include "app/theme/ui/theme_controller.h"
#include "app/updates/native_client_update_service.h"
#include "app/workspace/ui/workspace_navigation.h"
#include "app/workspace/ui/workspace_profile.h"
#include "app/workspace/ui/workspace_rail.h"
#include "app/workspace/ui/workspace_roles.h"
#include "app/workspace/ui/workspace_widget_source.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/developer/source_element_picker.h"
#include "foundation/ui/developer/widget_source.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Margins, rail, gaps and sidebar take 30 + 40 + 20 + 303 + 20 + 30 = 443 pixels of the row, so a
// scaffold 1440 wide leaves 997 for the page.
constexpr int kRailWidth = 40;
constexpr int kSidebarWidth = 303;

// The page scaffold under the rail, the sidebar and the page.
class WorkspaceScaffold : public QWidget {
public:
    explicit WorkspaceScaffold(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("workspace-scaffold"));
    }
    void setLight(bool light)
    {
        light_ = light;
        update();
    }
    // The box whose shadow the scaffold draws in the dark look. Drawn here,
    // under the box, rather than as a graphics effect, which would also
    // disturb the effects of the entries inside it.
    void setShadowed(QWidget* box) { shadowed_ = box; }

protected:
    // Fills the ground first and then, in the dark look only, lays the shadow on it. The box is a
    // child widget and paints itself afterwards, so only the part of the shadow outside it stays
    // visible.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), light_ ? QColor::fromRgb(0xE8E8E8) : QColor::fromRgb(0x181818));
        if (light_ || shadowed_ == nullptr) {
            return;
        }
        // A blur of 5 around the box, without offset, in 0xCC000000.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // geometry() is relative to the box's parent, so the box has to be a direct child of the
        // scaffold; the row layout makes the sidebar one.
        const QRectF box = QRectF(shadowed_->geometry());
        constexpr int blur = 5;
        for (int step = blur; step >= 1; --step) {
            // The rectangles are drawn from the widest to the narrowest and overlap, so the
            // darkness adds up towards the box. The outermost, step 5, has 0.8 * (1 - 5/6) / 5 *
            // 2, about 0.05; the innermost, step 1, about 0.27. The corner radius grows with the
            // step from the 10 that the sidebar uses for its own corners.
            const qreal alpha = 0.8 * (1.0 - static_cast<qreal>(step) / (blur + 1)) / blur * 2;
            painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * std::min(alpha, 0.8))));
            painter.drawRoundedRect(box.adjusted(-step, -step, step, step), 10 + step, 10 + step);
        }
    }

private:
    bool light_ = true;
    // Becomes null by itself when the box is destroyed, which paintEvent checks for.
    QPointer<QWidget> shadowed_;
};

} // namespace

// The children are created without a parent; the layouts and the scroll area adopt them below. The
// widgets stay the same for the sidebar's lifetime, and sync() only changes what they show.
WorkspaceSidebar::WorkspaceSidebar(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)), scrolled_(new QWidget),
      profile_(foundation::recordSource(new WorkspaceProfile)),
      navigation_(foundation::recordSource(new WorkspaceNavigation)),
      roles_(foundation::recordSource(new WorkspaceRoles)), rolesGap_(new QWidget), filler_(new QWidget),
      refresh_(foundation::recordSource(new SidebarRefreshButton))
{
    setObjectName(QStringLiteral("workspace-sidebar"));
    auto* column = new QVBoxLayout(this);
    // Of the fixed width of 303, these margins leave 243 pixels for the scroll area and the bottom
    // row.
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(0);

    scroll_->setObjectName(QStringLiteral("workspace-sidebar-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scrolled_->setObjectName(QStringLiteral("workspace-sidebar-content"));
    // The box paints the sidebar's background; nothing inside covers it.
    scroll_->setStyleSheet(QStringLiteral("#workspace-sidebar-scroll, #workspace-sidebar-content "
                                          "{ background: transparent; border: none; }"));
    scrolledLayout_ = new QVBoxLayout(scrolled_);
    scrolledLayout_->setContentsMargins(0, 0, 0, 0);
    scrolledLayout_->setSpacing(0);
    scrolledLayout_->addWidget(profile_);
    scrolledLayout_->addSpacing(30);
    scrolledLayout_->addWidget(navigation_);
    // Takes the spare height, so the profile and the navigation stay at the top when they are
    // shorter than the viewport.
    scrolledLayout_->addStretch();
    scroll_->setWidget(scrolled_);
    column->addWidget(scroll_, 1);
    column->addSpacing(16);

    // The bottom row: the role badges taking the free width and an 8-pixel
    // gap, or, without roles, a flexible space; then the refresh button.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    rolesGap_->setFixedWidth(8);
    filler_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bottom->addWidget(roles_, 1);
    bottom->addWidget(rolesGap_);
    bottom->addWidget(filler_, 1);
    bottom->addWidget(refresh_, 0, Qt::AlignVCenter);
    column->addLayout(bottom);
}

// Runs on each sync of the shell and passes everything on to the children each time; only the
// sidebar's own repaint depends on a change of look.
void WorkspaceSidebar::sync(const WorkspaceShellInputs& inputs, bool light)
{
    if (inputs.access != nullptr) {
        profile_->sync(*inputs.access, light ? QColor::fromRgb(0x222222) : QColor(Qt::white), inputs.onOpenSettings);
    }
    navigation_->sync(inputs.menus, inputs.selectedCode, inputs.onSelectMenu, light, inputs.badges);
    const QList<authorization::SidebarRole> roles =
        inputs.access != nullptr ? inputs.access->sidebarRoles : QList<authorization::SidebarRole>();
    // Hidden widgets take no room in a layout. With roles, the badges and the gap show and the
    // filler is hidden; without roles or without a snapshot it is the reverse, and the filler
    // keeps the refresh button at the right edge.
    roles_->sync(roles);
    roles_->setVisible(!roles.isEmpty());
    rolesGap_->setVisible(!roles.isEmpty());
    filler_->setVisible(roles.isEmpty());
    refresh_->setOnRefresh(inputs.onRefresh);
    if (light_ != light) {
        light_ = light;
        update();
    }
}

void WorkspaceSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the centre of the 1-pixel border falls on pixel centres, so the line
    // is sharp and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    if (light_) {
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Loaded at the first paint in the light look and then kept for later paints. It is
        // stretched to the whole widget, and the clip path rounds its corners.
        static const QImage background(railImage(QStringLiteral("sidebar-bottom-background.png")));
        painter.drawImage(rect(), background);
        return;
    }
    painter.setPen(QPen(QColor::fromRgb(0x444444), 1));
    painter.setBrush(QColor::fromRgb(0x222222));
    painter.drawPath(shape);
}

// Keeps a reference to the theme, so the controller has to outlive the shell. The URL opener
// starts as the desktop's and can be replaced through setUrlOpener.
WorkspaceShell::WorkspaceShell(ThemeController& theme, QWidget* parent)
    : QWidget(parent), theme_(theme), openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("workspace-shell"));
    auto* scaffold = foundation::recordSource(new WorkspaceScaffold);
    workspace_ = scaffold;
    row_ = new QHBoxLayout(workspace_);
    row_->setContentsMargins(30, 30, 30, 30);
    row_->setSpacing(0);

    // The rail.
    auto* rail = new QWidget;
    rail->setObjectName(QStringLiteral("workspace-rail"));
    rail->setFixedWidth(kRailWidth);
    auto* railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(0, 0, 0, 0);
    railColumn->setSpacing(0);
    logo_ = foundation::recordSource(new RailTenantLogo);
    avatar_ = foundation::recordSource(new RailAvatar);
    mail_ = railImageButton(QStringLiteral("rail-mail"), QStringLiteral("邮箱"));
    themeButton_ = railImageButton(QStringLiteral("rail-theme"), QStringLiteral("切换主题"));
    ai_ = railImageButton(QStringLiteral("rail-ai"), kPickerLabel);
    ai_->setCheckable(true);
    logout_ = railImageButton(QStringLiteral("rail-logout"), QStringLiteral("退出登录"));
    // The sign-out button is handed to the ring, and only the ring is added to the column below.
    ring_ = foundation::recordSource(new UpdateProgressRing(logout_));
    railColumn->addWidget(logo_, 0, Qt::AlignHCenter);
    railColumn->addSpacing(10);
    railColumn->addWidget(avatar_, 0, Qt::AlignHCenter);
    railColumn->addSpacing(10);
    railColumn->addWidget(mail_, 0, Qt::AlignHCenter);
    // Separates the logo, avatar and mail at the top from the theme, "AI" and sign-out entries at
    // the bottom.
    railColumn->addStretch(1);
    railColumn->addWidget(themeButton_, 0, Qt::AlignHCenter);
    railColumn->addSpacing(10);
    railColumn->addWidget(ai_, 0, Qt::AlignHCenter);
    railColumn->addSpacing(10);
    railColumn->addWidget(ring_, 0, Qt::AlignHCenter);
    row_->addWidget(rail);
    row_->addSpacing(20);

    sidebar_ = foundation::recordSource(new WorkspaceSidebar);
    sidebar_->setFixedWidth(kSidebarWidth);
    row_->addWidget(sidebar_);
    scaffold->setShadowed(sidebar_);
    row_->addSpacing(20);
    // The content's place; setContent fills it.
    row_->addStretch(1);

    // The picker receives the whole scaffold and is the only item in the shell's own layout, so
    // rail, sidebar and page are all shown through it.
    picker_ = new foundation::SourceElementPicker(workspace_, [](const QWidget* widget) {
        return workspaceWidgetSource(widget);
    });
    picker_->setObjectName(QStringLiteral("workspace-source-picker"));
    picker_->setPassThrough(ai_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker_);

    // Every notification of the theme (a new choice, a save starting or
    // ending) re-syncs the whole shell.
    connect(&theme_, &foundation::DisposeGuard::changed, this, &WorkspaceShell::sync);
    // Has to come after all widgets exist, because sync() uses each of them unchecked. The inputs
    // are still the defaults here, so it runs without a snapshot.
    sync();
}

// Worked out anew on each call. With no choice in the controller and a dark system, for example,
// it answers false.
bool WorkspaceShell::light() const
{
    return theme_.lightMode().value_or(systemPrefersLight());
}

// An empty opener is allowed; openMailbox then reports a failure.
void WorkspaceShell::setUrlOpener(UrlOpener opener)
{
    openUrl_ = std::move(opener);
}

// Replaces the whole set: a field the caller leaves at its default clears the earlier value
// instead of keeping it.
void WorkspaceShell::setInputs(WorkspaceShellInputs inputs)
{
    inputs_ = std::move(inputs);
    sync();
}

// The last item of the row is either the page or, after construction or setContent(nullptr), a
// stretch that holds its place. Code that adds items to the row has to keep this, since the
// stretch is found by its position.
void WorkspaceShell::setContent(QWidget* content)
{
    if (content == content_) {
        return;
    }
    if (content_ != nullptr) {
        QWidget* old = content_;
        row_->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        // Deletion waits for the event loop, so a page can cause its own replacement from one of
        // its handlers without being destroyed while that handler runs.
        old->deleteLater();
    } else {
        // The stretch kept the place while there was no page.
        delete row_->takeAt(row_->count() - 1);
    }
    content_ = content;
    if (content != nullptr) {
        row_->addWidget(content, 1);
        // A page that was hidden explicitly would not be shown by the layout alone.
        content->show();
    } else {
        row_->addStretch(1);
    }
}

// Can run at any time and any number of times, since it only sets state on existing widgets.
void WorkspaceShell::sync()
{
    // Comes first because the icons, the colours and the sidebar below depend on it.
    light_ = light();
    // The kit below follows the workspace's look, not the application's.
    foundation::WorkspaceAppearance(light_).applyTo(workspace_);
    // The cast holds because the constructor stores a WorkspaceScaffold in workspace_ and nothing
    // else assigns it.
    static_cast<WorkspaceScaffold*>(workspace_)->setLight(light_);

    const authorization::AccessSnapshot* access = inputs_.access.get();
    // While an upload runs, the logo gets an empty callback, so a second upload cannot be started
    // from it.
    logo_->sync(access != nullptr ? access->tenantLogoUrl : std::nullopt, access != nullptr ? access->tenantName : QString(),
                light_, inputs_.uploadingTenantLogo ? std::function<void()>() : inputs_.onUploadTenantLogo,
                inputs_.uploadingTenantLogo);
    avatar_->sync(access != nullptr ? access->avatarUrl : std::nullopt, access != nullptr ? access->nickname : QString(),
                  assetResource(accountAvatarAsset(access != nullptr ? access->gender : std::nullopt)),
                  inputs_.onOpenSettings);

    QPointer<WorkspaceShell> self(this);
    syncRailImageButton(mail_, light_ ? QStringLiteral("mail-light.png") : QStringLiteral("email-button.png"),
                        [self] {
                            if (self != nullptr) {
                                self->openMailbox();
                            }
                        });
    // Stays empty while a choice is being saved, so presses cannot overlap. The theme's
    // notification at the end of the save runs sync() again, which puts the callback back.
    std::function<void()> toggle;
    if (!theme_.saving()) {
        toggle = [self] {
            if (self != nullptr) {
                self->toggleTheme();
            }
        };
    }
    syncRailImageButton(themeButton_,
                        light_ ? QStringLiteral("theme-toggle-button-dark.png")
                               : QStringLiteral("theme-toggle-button.png"),
                        std::move(toggle));
    syncRailImageButton(ai_, pickerEnabled_ ? QStringLiteral("icon_AI_on.png") : QStringLiteral("icon_AI_off.png"),
                        [self] {
                            if (self != nullptr) {
                                self->onAiPressed();
                            }
                        });
    // Brings the button's checked state in line with pickerEnabled_, which is the one place that
    // decides whether the picker is on.
    ai_->setChecked(pickerEnabled_);
    syncRailImageButton(logout_,
                        light_ ? QStringLiteral("logout-button-light.png") : QStringLiteral("logout-button.png"),
                        inputs_.onLogout);
    ring_->sync(inputs_.downloadProgress, light_);
    sidebar_->sync(inputs_, light_);
    picker_->setPickerEnabled(pickerEnabled_);
    update();
}

// Chooses the opposite of the look shown now, even if that came from the system: with no choice
// yet on a dark system, the first press stores light. The button's callback drops the returned
// task; a QCoro task starts at once and runs on without it.
QCoro::Task<void> WorkspaceShell::toggleTheme()
{
    QPointer<WorkspaceShell> self(this);
    // The shell may be destroyed during the co_await, so what is needed afterwards is kept in
    // locals rather than read through this.
    ThemeController& theme = theme_;
    // The call in a statement of its own: g++ 12 destroys the temporaries of
    // a call inside a co_await expression twice.
    QCoro::Task<bool> saving = theme.setLightMode(!light());
    const bool stored = co_await std::move(saving);
    // The pointer is tested before the shell is used. A hidden shell or a disposed theme gets no
    // message.
    if (!stored && self != nullptr && self->isVisible() && !theme.disposed()) {
        foundation::AppToast::error(self, kThemeNotSaved);
    }
}

// An empty opener, an answer of false and an exception all count as the same failure, and the user
// is told only while the shell is visible.
void WorkspaceShell::openMailbox()
{
    bool opened = false;
    try {
        opened = openUrl_ && openUrl_(kMailboxUrl);
    } catch (...) {
        opened = false;
    }
    if (!opened && isVisible()) {
        foundation::AppToast::error(this, kMailboxFailed);
    }
}

// Calls the workspace's callback first and switches the picker afterwards, so a sync that the
// callback causes still shows the old picker state.
void WorkspaceShell::onAiPressed()
{
    QPointer<WorkspaceShell> self(this);
    if (inputs_.onAiToggle) {
        // A copy, because the callback may lead to setInputs, which would replace the stored
        // function while it runs. It may also destroy the shell, hence the check of self after it.
        const auto check = inputs_.onAiToggle;
        check();
    }
    if (self == nullptr) {
        return;
    }
    pickerEnabled_ = !pickerEnabled_;
    sync();
}

} // namespace app

#include "moc_workspace_shell.cpp"
