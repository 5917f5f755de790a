/*
 * Checks which picture, gender mark and marriage badge a user's data leads to. The widget tests
 * build a user from JSON with userWith, give it to a UserIdentity and look up the child widgets by
 * object name. Badge colours are judged from rendered pixels, so that test shows and lays out the
 * widgets before it grabs them.
 */
#include "analytics/ui/user_visuals.h"

#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "plimo_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

using namespace analytics;
using foundation::Json;

namespace {

// Overwrites three fields of the fixture user before parsing. A nullptr argument becomes a JSON
// null, so the key stays present without a value.
PlimoUser userWith(Json gender, Json marriage, Json avatar)
{
    Json u = plimotest::user("101");
    u["gender"] = gender;
    u["marriage_status"] = marriage;
    u["avatar"] = avatar;
    return PlimoUser::fromJson(u);
}

TEST(UserVisuals, PackagedPicturesAreFoundByTheirNames)
{
    for (const char* name : {"male", "female", "avatar-default"}) {
        const QPixmap picture = userAsset(QString::fromLatin1(name), 14);
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(picture.width(), 14) << name;
    }
}

TEST(UserVisuals, MarksShowOnlyForKnownValues)
{
    struct Case {
        Json gender;
        Json marriage;
        bool genderShown;
        const char* badge;  // null: hidden
    };
    // The two marks are independent: OTHER hides the gender while IN_LOVE still shows a badge, and
    // WIDOWED hides the badge while MALE still shows.
    const std::vector<Case> cases{
        {"MALE", "SINGLE", true, "未婚单身"},   {"FEMALE", "DIVORCED", true, "离婚单身"},
        {"OTHER", "IN_LOVE", false, "恋爱中"},  {nullptr, "MARRIED", false, "已婚"},
        {"MALE", "WIDOWED", true, nullptr},     {"MALE", nullptr, true, nullptr},
    };
    for (const auto& c : cases) {
        UserIdentity identity(userWith(c.gender, c.marriage, nullptr));
        // isVisible() is true only when the parents are shown too, so without this call the cases
        // that expect a visible mark would fail.
        identity.show();
        auto* gender = identity.findChild<QLabel*>(QStringLiteral("user-identity-gender"));
        auto* badge = identity.findChild<UserMarriageBadge*>(QStringLiteral("user-marriage-badge"));
        EXPECT_EQ(gender->isVisible(), c.genderShown) << c.gender.dump();
        EXPECT_EQ(badge->isVisible(), c.badge != nullptr) << c.marriage.dump();
        if (c.badge != nullptr) {
            EXPECT_EQ(badge->text(), QString::fromUtf8(c.badge));
        }
    }
}

// The badge's text colour belongs to its fill: in the dark look the light
// fills keep their dark text, and the dark fills their white text.
TEST(UserVisuals, BadgeTextKeepsItsColourInBothLooks)
{
    struct Case {
        const char* status;
        QRgb fill;
        bool darkText;
    };
    const std::vector<Case> cases{
        {"SINGLE", 0xFFDFF1FF, true},
        {"DIVORCED", 0xFFEEEEEE, true},
        {"IN_LOVE", 0xFFFF466E, false},
        {"MARRIED", 0xFF89502C, false},
    };
    for (const bool light : {true, false}) {
        for (const auto& c : cases) {
            QWidget host;
            foundation::WorkspaceAppearance(light).applyTo(&host);
            auto* column = new QVBoxLayout(&host);
            auto* identity = new UserIdentity(userWith("MALE", c.status, nullptr));
            column->addWidget(identity);
            host.show();
            // Lets the pending show and layout events run, so that the badge has its final size
            // when it is grabbed.
            QApplication::processEvents();
            auto* badge = identity->findChild<UserMarriageBadge*>(QStringLiteral("user-marriage-badge"));
            const QImage picture = badge->grab().toImage();
            // The text is the ink that differs most from the fill.
            int darkest = 255;
            int lightest = 0;
            // Two pixels on each side are left out, and pixels that aren't fully opaque are
            // skipped below, so the edge of the badge doesn't count as text.
            for (int y = 2; y < picture.height() - 2; ++y) {
                for (int x = 2; x < picture.width() - 2; ++x) {
                    if (qAlpha(picture.pixel(x, y)) < 255) {
                        continue;
                    }
                    const int grey = qGray(picture.pixel(x, y));
                    darkest = std::min(darkest, grey);
                    lightest = std::max(lightest, grey);
                }
            }
            // SINGLE has a fill grey of 237, so its darkest pixel must be below 157 and its
            // lightest at most 241. MARRIED has 93, so its lightest pixel must be above 173.
            const int fill = qGray(c.fill);
            const std::string where = std::string(c.status) + (light ? " light" : " dark");
            if (c.darkText) {
                EXPECT_LT(darkest, fill - 80) << where;
                EXPECT_LE(lightest, fill + 4) << where;
            } else {
                EXPECT_GT(lightest, fill + 80) << where;
            }
        }
    }
}

TEST(UserVisuals, AUserWithoutAnAvatarShowsTheDefaultPicture)
{
    UserIdentity identity(userWith("MALE", "SINGLE", nullptr));
    EXPECT_TRUE(identity.avatar()->showsFallback());
}

} // namespace
