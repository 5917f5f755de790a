// Renders the sidebar's parts in both looks to PNGs under the temp directory
// (or CORVANE_GRAB_DIR), for eyeballing; it checks only what a glance would.
#include "app/workspace/ui/workspace_navigation.h"
#include "app/workspace/ui/workspace_profile.h"
#include "app/workspace/ui/workspace_roles.h"

#include "foundation/ui/feedback/app_count_badge.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/test_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Stands in for the sidebar's background: a rounded panel on a flat page colour. The light look
// has no outline, the dark one a thin grey line.
class Box : public QWidget {
public:
    explicit Box(bool light) : light_(light) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The whole rectangle is filled first so that the corners outside the rounded panel get a
        // defined colour in the PNG.
        p.fillRect(rect(), QColor::fromRgba(light_ ? 0xFFE8E8E8 : 0xFF181818));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(light_ ? Qt::NoPen : QPen(QColor::fromRgba(0xFF444444)));
        p.setBrush(QColor::fromRgba(light_ ? 0xFFF4F1F8 : 0xFF222222));
        // A one pixel pen is centred on its path, so the rectangle is pulled in by half a pixel to
        // cover whole pixels. At a width of 303 the path runs from 0.5 to 302.5 and the line fills
        // the columns 0 and 302.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    bool light_;
};

// A sample person chosen to strain the layout: a staff number with spaces around it, a second
// assignment without a position, four sidebar roles, and neither avatar nor logo. Designated
// initializers have to follow the order in which AccessSnapshot declares its fields.
authorization::AccessSnapshot person()
{
    authorization::AccessSnapshot s{.userId = foundation::DomainId(QStringLiteral("42")),
                                    .tenantId = foundation::DomainId(QStringLiteral("7")),
                                    .nickname = QStringLiteral("林晓"),
                                    .phone = {},
                                    .tenantName = QStringLiteral("杭州云栖"),
                                    .staffNo = QStringLiteral(" CV-0042 "),
                                    .avatarUrl = {},
                                    .gender = QStringLiteral("FEMALE"),
                                    .tenantLogoUrl = {},
                                    .assignments = {{QStringLiteral("财务部"), QStringLiteral("主管会计")},
                                                    {QStringLiteral("运营中心"), std::nullopt}},
                                    .sidebarRoles = {{foundation::DomainId(QStringLiteral("5")), QStringLiteral("黄金伙伴")},
                                                     {foundation::DomainId(QStringLiteral("6")), QStringLiteral("投资人")},
                                                     {foundation::DomainId(QStringLiteral("8")), QStringLiteral("协作者")},
                                                     {foundation::DomainId(QStringLiteral("9")), QStringLiteral("顾问")}},
                                    .administrator = true,
                                    .superAdministrator = false,
                                    .permissions = {},
                                    .modules = {},
                                    .nextAccessChangeAt = {}};
    return s;
}

} // namespace

// Builds the same column twice, light and then dark, from the same menus, badges and person, so
// that the two pictures differ in the look alone.
TEST(SidebarScreenshot, ProfileNavigationBadgesAndRolesInBothLooks)
{
    // The part of a title before the colon names the menu, and the menu's key is that name after
    // "MENU:". So 财务收支:收支流水 belongs to MENU:财务收支, the key used for its badge below.
    const QList<foundation::WorkspaceMenu> menus = foundation::workspaceMenusFor({
        {QStringLiteral("A"), QStringLiteral("财务收支:收支流水")},
        {QStringLiteral("B"), QStringLiteral("增长营销:KOL")},
        {QStringLiteral("C"), QStringLiteral("用户管理:用户")},
        {QStringLiteral("D"), QStringLiteral("系统管理:员工")},
        {QStringLiteral("E"), QStringLiteral("自定义模块:其一")},
    });
    // One, two and four digits show how a badge grows. Two menus have no entry here, and 增长营销 is
    // also the selected menu, so a badge on a highlighted row is drawn as well.
    const QMap<QString, int> badges{{QStringLiteral("MENU:财务收支"), 12}, {QStringLiteral("MENU:增长营销"), 3},
                                    {QStringLiteral("MENU:用户管理"), 1234}};
    const QString dir = qEnvironmentVariableIsSet("CORVANE_GRAB_DIR") ? qEnvironmentVariable("CORVANE_GRAB_DIR")
                                                                       : testsupport::picturePath(QString());
    for (const bool light : {true, false}) {
        // Lives on the stack for one pass. The widgets created below have no parent at first; the
        // layouts make them children of the box, which deletes them when the pass ends.
        Box box(light);
        foundation::WorkspaceAppearance(light).applyTo(&box);
        auto* column = new QVBoxLayout(&box);
        column->setContentsMargins(30, 30, 30, 30);
        column->setSpacing(0);
        auto* profile = new app::WorkspaceProfile;
        // The text colour is passed in to suit the backdrop, dark on light and white on dark. The
        // callbacks here and below are empty because nothing is pressed.
        profile->sync(person(), QColor::fromRgba(light ? 0xFF222222 : 0xFFFFFFFF), [] {});
        column->addWidget(profile);
        column->addSpacing(30);
        auto* navigation = new app::WorkspaceNavigation;
        navigation->sync(menus, QStringLiteral("MENU:增长营销"), [](const QString&) {}, light, badges);
        column->addWidget(navigation);
        // The stretch takes the spare height and pushes the roles and the refresh button to the
        // bottom edge. The 16 pixels after it remain as a gap even when there is no height to
        // spare.
        column->addStretch(1);
        column->addSpacing(16);
        auto* bottom = new QHBoxLayout;
        auto* roles = new app::WorkspaceRoles;
        roles->sync(person().sidebarRoles);
        // The roles have stretch 1 and the button has 0, so the roles get the width that is left.
        // Of the box's 303 pixels the margins take 60; the remaining 243 are shared by the roles,
        // the gap of 8 and the button.
        bottom->addWidget(roles, 1);
        bottom->addSpacing(8);
        auto* refresh = new app::SidebarRefreshButton;
        refresh->setOnRefresh([] {});
        bottom->addWidget(refresh, 0, Qt::AlignVCenter);
        column->addLayout(bottom);
        box.resize(303, 760);
        box.show();
        // The geometry below is meaningful only after the box is shown and its layouts have run.
        QCoreApplication::processEvents();

        EXPECT_NE(navigation->badge(QStringLiteral("MENU:财务收支")), nullptr);
        // Both are direct children of the box, so their positions share one coordinate system.
        // Four roles must not run under the refresh button.
        EXPECT_LE(roles->geometry().right(), refresh->x());
        const QString path = QDir(dir).filePath(light ? QStringLiteral("corvane-sidebar-light.png")
                                                      : QStringLiteral("corvane-sidebar-dark.png"));
        // The directory has to exist already, as saving a pixmap doesn't create it; the save then
        // returns false and the test fails.
        ASSERT_TRUE(box.grab().save(path));
    }
}
