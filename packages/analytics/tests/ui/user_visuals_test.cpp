#include "analytics/ui/user_visuals.h"

#include "foundation/ui/media/retrying_network_image.h"

#include "plimo_fixtures.h"

#include <gtest/gtest.h>

using namespace analytics;
using foundation::Json;

namespace {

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
    const std::vector<Case> cases{
        {"MALE", "SINGLE", true, "未婚单身"},   {"FEMALE", "DIVORCED", true, "离婚单身"},
        {"OTHER", "IN_LOVE", false, "恋爱中"},  {nullptr, "MARRIED", false, "已婚"},
        {"MALE", "WIDOWED", true, nullptr},     {"MALE", nullptr, true, nullptr},
    };
    for (const auto& c : cases) {
        UserIdentity identity(userWith(c.gender, c.marriage, nullptr));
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

TEST(UserVisuals, AUserWithoutAnAvatarShowsTheDefaultPicture)
{
    UserIdentity identity(userWith("MALE", "SINGLE", nullptr));
    EXPECT_TRUE(identity.avatar()->showsFallback());
}

} // namespace
