/*
 * Checks the role badges and the refresh button of the sidebar's bottom row. BottomRow puts the
 * roles in a window of a chosen width and look, its sync lays them out for real, and the tests
 * then find badges by role id and measure them. Expected widths are built from the badge's own
 * measured text, so they do not depend on the installed font. Colours are compared with their
 * alpha, and a change of look is also tried on badges that already exist.
 */
#include "app/workspace/ui/workspace_roles.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using app::RoleLabel;
using app::WorkspaceRoles;
using authorization::SidebarRole;

namespace {

// The id also ends up in the badge's object name, by which BottomRow::label finds it, so ids must
// differ within a list.
SidebarRole role(const char* id, const QString& name) { return SidebarRole{foundation::DomainId(QString::fromLatin1(id)), name}; }

// The roles start without a parent and pass to the window through the layouts, so the window on
// the stack deletes them.
struct BottomRow {
    QWidget window;
    WorkspaceRoles* roles = new WorkspaceRoles;

    explicit BottomRow(int width, bool light = true)
    {
        foundation::WorkspaceAppearance(light).applyTo(&window);
        // The sidebar's bottom row: the roles take the free width, the row its height.
        auto* column = new QVBoxLayout(&window);
        // Without margins the row gets the full window width, so the width given to the
        // constructor is the width offered to the roles.
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        row->addWidget(roles, 1);
        column->addLayout(row);
        // Takes up what is left of the 200 pixels, so the row keeps the height it asks for; the
        // check for a height of 120 relies on this.
        column->addStretch();
        window.resize(width, 200);
    }
    // Shows the window and runs pending events, because badge geometry is not settled until the
    // layouts have been activated.
    void sync(const QList<SidebarRole>& list)
    {
        roles->sync(list);
        window.show();
        QCoreApplication::processEvents();
    }
    // Returns null when no badge has this id.
    RoleLabel* label(const char* id) const
    {
        return window.findChild<RoleLabel*>(QStringLiteral("sidebar-role-") + QString::fromLatin1(id));
    }
};

} // namespace

TEST(RolePicture, MatchesTheRoleNameExactly)
{
    EXPECT_EQ(app::rolePicture(QStringLiteral("黄金伙伴")), QStringLiteral("assets/images/sidebar/role-gold-partner.svg"));
    EXPECT_EQ(app::rolePicture(QStringLiteral("伙伴")), QStringLiteral("assets/images/sidebar/role-companion.svg"));
    EXPECT_EQ(app::rolePicture(QStringLiteral(" 伙伴")), std::nullopt);
    EXPECT_EQ(app::rolePicture(QStringLiteral("财务")), std::nullopt);
}

// A picture costs 21 pixels on top of 16 of padding: a name measuring 42 gives a badge of 79 with
// a picture and 58 without. The second role differs by one trailing space and so gets none.
TEST(WorkspaceRoles, EachBadgeIsItsNameAndPaddingWithRoomForAPicture)
{
    BottomRow row(400);
    row.sync({role("11", QStringLiteral("投资人")), role("12", QStringLiteral("投资人 ")), role("13", QStringLiteral("财务"))});
    RoleLabel* investor = row.label("11");
    RoleLabel* spaced = row.label("12");
    RoleLabel* other = row.label("13");
    ASSERT_TRUE(investor && spaced && other);
    EXPECT_EQ(investor->width(), 16 + 21 + investor->measuredWidth());
    EXPECT_EQ(investor->picture(), QStringLiteral(":/images/sidebar/role-investor.svg"));
    EXPECT_EQ(spaced->picture(), QString());
    EXPECT_EQ(spaced->width(), 16 + spaced->measuredWidth());
    EXPECT_EQ(other->width(), 16 + other->measuredWidth());
    EXPECT_EQ(investor->height(), 30);
    EXPECT_EQ(investor->shownName(), QStringLiteral("投资人"));
    // In order, left-aligned, 6 pixels apart.
    EXPECT_EQ(investor->x(), 0);
    // right() is the last pixel inside the badge: with a width of 80 it is 79, and the next badge
    // starts at 79 + 1 + 6 = 86.
    EXPECT_EQ(spaced->x(), investor->geometry().right() + 1 + 6);
    // The picture is drawn in the foreground colour.
    const QImage picture = investor->grab().toImage();
    bool tinted = false;
    // Scans a 16 by 16 square, centred in the height of 30 with 7 pixels above and below. One
    // pixel of the exact colour is enough, since smoothed edges are blended.
    for (int y = 7; y < 23 && !tinted; ++y) {
        for (int x = 8; x < 24 && !tinted; ++x) {
            tinted = picture.pixelColor(x, y).rgb() == QColor::fromRgba(0xFF666666).rgb();
        }
    }
    EXPECT_TRUE(tinted);
}

// The expected width comes from the viewport, the space the badges really have. With 160 offered,
// 16 go to padding and 144 remain for the text, ellipsis included.
TEST(WorkspaceRoles, ANameWiderThanTheSpaceIsCutToExactlyTheOfferedWidth)
{
    BottomRow row(160);
    row.sync({role("21", QStringLiteral("区域销售与渠道拓展负责人兼合作伙伴")), role("22", QStringLiteral("合伙人"))});
    RoleLabel* longer = row.label("21");
    const int offered = row.roles->scrollArea()->viewport()->width();
    EXPECT_EQ(longer->width(), offered);
    EXPECT_EQ(longer->textWidth(), offered - 16);
    EXPECT_TRUE(longer->shownName().endsWith(QChar(0x2026)));
    // The next one wraps onto the next run, 6 pixels lower.
    EXPECT_EQ(row.label("22")->x(), 0);
    EXPECT_EQ(row.label("22")->y(), 30 + 6);
}

TEST(WorkspaceRoles, NoRolesTakeNoSpaceAndManyScrollWithin120Pixels)
{
    BottomRow row(240);
    row.sync({});
    EXPECT_FALSE(row.roles->isVisible());
    EXPECT_EQ(row.roles->sizeHint(), QSize(0, 0));

    QList<SidebarRole> many;
    for (int i = 0; i < 24; ++i) {
        // The temporary byte array lives until the end of this statement, and role() copies the
        // characters before that.
        many << role(QByteArray::number(100 + i).constData(), QStringLiteral("协作者"));
    }
    row.sync(many);
    EXPECT_TRUE(row.roles->isVisible());
    // Four runs would already need 4 × 30 + 3 × 6 = 138 pixels, so the height stops at the limit
    // and the rest is reached by scrolling.
    EXPECT_EQ(row.roles->heightForWidth(240), 120);
    EXPECT_EQ(row.roles->height(), 120);
    EXPECT_GT(row.roles->scrollArea()->verticalScrollBar()->maximum(), 0);
}

// The values are ARGB: 0x80FFFFFF is white at an alpha of 128 out of 255, and 0x1AFFFFFF white at
// 26.
TEST(WorkspaceRoles, ColoursFollowTheWorkspaceLook)
{
    for (const bool light : {true, false}) {
        BottomRow row(300, light);
        row.sync({role("31", QStringLiteral("伙伴"))});
        EXPECT_EQ(row.label("31")->foreground().rgba(), light ? 0xFF666666u : 0x80FFFFFFu);
        EXPECT_EQ(row.label("31")->background().rgba(), light ? 0xFFFFFFFFu : 0x1AFFFFFFu);
    }
    // A later change of look reaches the badges.
    BottomRow row(300, true);
    row.sync({role("32", QStringLiteral("伙伴"))});
    foundation::WorkspaceAppearance(false).applyTo(&row.window);
    QCoreApplication::processEvents();
    EXPECT_EQ(row.label("32")->foreground().rgba(), 0x80FFFFFFu);
}

TEST(SidebarRefreshButton, AClickAnywhereOnItRefreshes)
{
    int refreshed = 0;
    app::SidebarRefreshButton button;
    button.show();
    // Without a handler the button is disabled, so the click that follows must leave no trace; the
    // final count of 2 comes from the two later clicks.
    EXPECT_FALSE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, button.height() / 2));  // on the picture
    button.setOnRefresh([&] { ++refreshed; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, button.height() / 2));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() - 2, button.height() / 2));  // on the text
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(button.objectName(), QStringLiteral("sidebar-refresh"));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GE(button.width(), 16 + 5);
}
