/*
 * Checks how an access snapshot becomes the profile block: the nickname, the staff number and a
 * row for each assignment that has text in it. The tests build a snapshot, push it through sync
 * with a colour and a settings callback, then read the child texts and their geometry. Positions
 * are read only after the block is shown, and after a second sync only once pending events have
 * run. The other tests cover the avatar picture chosen from the gender and the eliding of
 * letter-spaced text, compared pixel by pixel.
 */
#include "app/workspace/ui/workspace_profile.h"

#include <QFontInfo>
#include <QTest>

#include <gtest/gtest.h>

using app::SidebarText;
using app::WorkspaceProfile;
using authorization::AccessSnapshot;
using authorization::ProfileAssignment;

namespace {

// Fixes everything but the two values under test. Passing std::nullopt as the staff number means
// there is none, which differs from a string of spaces.
AccessSnapshot snapshot(std::optional<QString> staffNo, QList<ProfileAssignment> assignments)
{
    AccessSnapshot s{.userId = foundation::DomainId(QStringLiteral("42")),
                     .tenantId = foundation::DomainId(QStringLiteral("7")),
                     .nickname = QStringLiteral("林晓"),
                     .phone = {},
                     .tenantName = {},
                     .staffNo = {},
                     .avatarUrl = {},
                     .gender = {},
                     .tenantLogoUrl = {},
                     .assignments = {},
                     .sidebarRoles = {},
                     .administrator = false,
                     .superAdministrator = false,
                     .permissions = {},
                     .modules = {},
                     .nextAccessChangeAt = {}};
    s.tenantName = QStringLiteral("杭州云栖");
    s.staffNo = std::move(staffNo);
    s.assignments = std::move(assignments);
    return s;
}

// Flattens the rows into strings that can be compared in one go. A part whose label does not exist
// is left out, so a row with a position alone reads "position=出纳" with no leading space.
QStringList rowTexts(const WorkspaceProfile& profile)
{
    QStringList rows;
    for (QWidget* row : profile.assignmentRows()) {
        QStringList parts;
        for (const char* key : {"profile-department", "profile-position"}) {
            if (auto* text = row->findChild<SidebarText*>(QString::fromLatin1(key))) {
                // "profile-" is 8 characters long, so mid(8) turns "profile-department" into
                // "department".
                parts << QString::fromLatin1(key).mid(8) + u'=' + text->text();
            }
        }
        rows << parts.join(u' ');
    }
    return rows;
}

} // namespace

// The match is exact: lower case, a leading space, an empty string and no value at all fall back
// to the female picture.
TEST(AccountAvatarAsset, OnlyMaleSelectsTheMalePicture)
{
    const QString female = QStringLiteral("assets/images/avatar-female.png");
    EXPECT_EQ(app::accountAvatarAsset(QStringLiteral("MALE")), QStringLiteral("assets/images/avatar-male.png"));
    for (const std::optional<QString>& gender :
         {std::optional<QString>(QStringLiteral("FEMALE")), std::optional<QString>(QStringLiteral("male")),
          std::optional<QString>(QStringLiteral(" MALE")), std::optional<QString>(QString()), std::optional<QString>()}) {
        EXPECT_EQ(app::accountAvatarAsset(gender), female) << qPrintable(gender.value_or(QStringLiteral("<none>")));
    }
    // The pictures are packaged.
    EXPECT_FALSE(QImage(app::assetResource(app::accountAvatarAsset(QStringLiteral("MALE")))).isNull());
    // A QImage is null when its file is missing or cannot be decoded, so this covers both the path
    // and the format.
    EXPECT_FALSE(QImage(app::assetResource(female)).isNull());
}

// Four assignments go in and three rows come out: the one with only spaces is dropped, and a row
// with one blank half keeps the other.
TEST(WorkspaceProfile, ShowsTheTrimmedStaffNumberAndTheAssignmentsThatSaySomething)
{
    WorkspaceProfile profile;
    profile.sync(snapshot(QStringLiteral("  A-1024 "),
                          {ProfileAssignment{QStringLiteral(" 财务部 "), QStringLiteral(" 会计 ")},
                           ProfileAssignment{QStringLiteral("   "), QStringLiteral("  ")},
                           ProfileAssignment{QStringLiteral(""), QStringLiteral("出纳")},
                           ProfileAssignment{QStringLiteral("运营部"), std::nullopt}}),
                 QColor(0x22, 0x22, 0x22), {});
    // isVisible() is false for a child of a hidden parent, so the block must be shown before the
    // checks below.
    profile.show();
    EXPECT_EQ(profile.nickname()->text(), QStringLiteral("林晓"));
    EXPECT_TRUE(profile.staffNumber()->isVisible());
    EXPECT_EQ(profile.staffNumber()->text(), QStringLiteral("A-1024"));
    EXPECT_EQ(rowTexts(profile), (QStringList{QStringLiteral("department=财务部 position=会计"),
                                              QStringLiteral("position=出纳"), QStringLiteral("department=运营部")}));
    // Each part 15 pixels below the one before.
    const QWidget* first = profile.assignmentRows().first();
    // QRect::bottom() is y + height - 1, hence the extra 1: a name at y 0 and 40 high has bottom
    // 39, and a number at y 55 gives 55 - 39 - 1 = 15.
    EXPECT_EQ(profile.staffNumber()->y() - profile.nickname()->geometry().bottom() - 1, 15);
    EXPECT_EQ(first->y() - profile.staffNumber()->geometry().bottom() - 1, 15);

    // A staff number of spaces is not shown, nor its gap.
    profile.sync(snapshot(QStringLiteral("   "), {ProfileAssignment{QStringLiteral("财务部"), std::nullopt}}), Qt::white, {});
    // Lets the posted layout requests run, so that the row has moved up before its position is
    // read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(profile.staffNumber()->isVisible());
    EXPECT_EQ(rowTexts(profile), QStringList{QStringLiteral("department=财务部")});
    EXPECT_EQ(profile.assignmentRows().first()->y() - profile.nickname()->geometry().bottom() - 1, 15);
    // Every text takes the colour given.
    EXPECT_EQ(profile.nickname()->color(), QColor(Qt::white));
    EXPECT_EQ(profile.assignmentRows().first()->findChild<SidebarText*>()->color(), QColor(Qt::white));
}

TEST(WorkspaceProfile, TheNameOpensTheSettingsAndFallsBackToAnInstalledFace)
{
    int opened = 0;
    WorkspaceProfile profile;
    profile.sync(snapshot(std::nullopt, {}), QColor(0x22, 0x22, 0x22), [&] { ++opened; });
    profile.show();
    SidebarText* name = profile.findChild<SidebarText*>(QStringLiteral("profile-nickname"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->toolTip(), QStringLiteral("我"));
    EXPECT_EQ(name->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(profile.assignmentRows().isEmpty());

    // The packaged faces come first; where they are missing the text still
    // renders in a real face at the asked size.
    EXPECT_EQ(WorkspaceProfile::nameFont().families().first(), QStringLiteral("DianziChuyuan"));
    EXPECT_EQ(WorkspaceProfile::departmentFont().families().first(), QStringLiteral("FZLanTingHei"));
    EXPECT_EQ(WorkspaceProfile::departmentFont().weight(), QFont::Black);
    const QFontInfo used(name->textFont());
    EXPECT_FALSE(used.family().isEmpty());
    EXPECT_EQ(used.pixelSize(), 40);
    // The nickname has two full-width characters, so at 40 pixels it must ask for more than the
    // width of one.
    EXPECT_GT(name->sizeHint().width(), 40);
}

// A letter-spaced text given the width it asks for is drawn whole, the same
// as in a wider place; only a narrower place elides it.
TEST(SidebarText, ALetterSpacedTextInItsOwnWidthIsNotElided)
{
    // Builds a fresh text for each call, with the same font and height, so that the pictures
    // differ only through the width offered.
    const auto picture = [](int extra) {
        SidebarText text;
        text.setTextFont(WorkspaceProfile::baseFont());
        text.setText(QStringLiteral("D10001"));
        text.resize(text.sizeHint().width() + extra, text.sizeHint().height());
        return text.grab().toImage();
    };
    const QImage own = picture(0);
    EXPECT_EQ(own, picture(100).copy(own.rect()));
    const QImage narrow = picture(-20);
    // Both pictures have the same size here, so text that was merely clipped would compare equal;
    // the difference has to come from eliding.
    EXPECT_NE(narrow, picture(100).copy(narrow.rect())) << "a narrower place still elides";
}
