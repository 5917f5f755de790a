/*
 * Checks how the profile screen's view model loads, edits and saves a person's own profile over
 * HTTP. The model starts from a session snapshot, loads the full profile from the loopback server,
 * and keeps the user's drafts apart from it. A save validates the drafts and sends a PATCH with
 * the changed keys; the answer becomes the new profile and is passed to the accept callback. The
 * fixture records accepted profiles and plays the file picker, so the tests can watch both ends.
 */
#include "tenancy/data/repositories/profile_repository.h"
#include "tenancy/view_models/profile/profile_view_model.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tenancy;
using foundation::DomainId;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const char* kProfile =
    R"({"user_id":"10001","tenant_id":"20001","nickname":"演示用户","avatar_url":null,"phone":"13800138000","email":"demo@corvane.example"})";

// Same ids, nickname and phone as kProfile, but no e-mail, so the model can't know the e-mail
// before it has loaded.
SelfProfile fromSnapshot()
{
    return SelfProfile{DomainId(QStringLiteral("10001")), DomainId(QStringLiteral("20001")), QStringLiteral("演示用户"),
                       std::nullopt, QStringLiteral("13800138000"), std::nullopt};
}

// The model's callbacks write to accepted and read picked through the fixture, so a model must not
// outlive it. The tests keep their models as locals, which end first.
struct ProfileFixture : ::testing::Test {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    std::shared_ptr<ProfileRepository> repository = ProfileRepository::remote(api);
    QList<SelfProfile> accepted;
    std::optional<PickedFile> picked;

    ProfileFixture()
    {
        server.on("GET", "/api/me/profile", Answer::envelope(kProfile));
        // The server answers what it stored: here the body's keys over the profile.
        server.on("PATCH", "/api/me/profile", [](const testsupport::RecordedRequest& request) {
            auto profile = nlohmann::ordered_json::parse(kProfile);
            const auto body = nlohmann::ordered_json::parse(request.body);
            for (const auto& [key, value] : body.items()) {
                // An empty string is stored as null: a body of {"phone":""} gives a profile whose
                // phone is null. Values are read as strings, so a null or a number in the body
                // would throw here.
                profile[key] = value.get<std::string>().empty() ? nlohmann::ordered_json(nullptr) : value;
            }
            return Answer::envelope(profile.dump());
        });
    }

    std::unique_ptr<ProfileViewModel> model()
    {
        // Both callbacks capture the fixture itself, not copies of its fields. The picker reads
        // picked at each call, so a test can change the file between two uploads of one model.
        return std::make_unique<ProfileViewModel>(
            repository, fromSnapshot(), [this](const SelfProfile& p) { accepted.append(p); },
            [this]() -> QCoro::Task<std::optional<PickedFile>> { co_return picked; });
    }

    // Costs one GET on the profile path. Tests that count requests take their starting count after
    // this call.
    std::unique_ptr<ProfileViewModel> loadedModel()
    {
        auto vm = model();
        runTask(vm->initialize());
        EXPECT_TRUE(vm->loaded());
        return vm;
    }

    std::string lastPatch() const
    {
        const auto requests = server.requestsTo("/api/me/profile");
        std::string body = "<none>";
        for (const auto& r : requests) {
            if (r.method == "PATCH") {
                body = r.body;
            }
        }
        return body;
    }
};

} // namespace

TEST_F(ProfileFixture, BeforeTheLoadPhoneAndEmailNeverCountAndNothingElseRuns)
{
    // Takes the place of the fixture's normal answer for the same route. The request stays open,
    // which holds the model in its loading state for the checks below.
    server.on("GET", "/api/me/profile", Answer::hang());
    auto vm = model();
    vm->initialize();
    ASSERT_TRUE(server.waitForRequests(1));
    vm->setPhone(QStringLiteral("13900000000"));
    vm->setEmail(QStringLiteral("x@y.z"));
    // Both drafts differ from the snapshot, yet they don't count as changes until a profile has
    // loaded.
    EXPECT_FALSE(vm->hasChanges());
    EXPECT_TRUE(vm->busy());
    EXPECT_FALSE(runTask(vm->save()));  // one operation at a time
    server.releaseHeld();
}

TEST_F(ProfileFixture, AfterAFailedLoadTheNicknameAloneIsSaved)
{
    // The arguments are the data, the envelope's code and its message. The message is what the
    // model shows as its error.
    server.on("GET", "/api/me/profile", Answer::envelope("null", 500, "服务繁忙"));
    auto vm = model();
    runTask(vm->initialize());
    EXPECT_FALSE(vm->loaded());
    EXPECT_EQ(vm->error(), QStringLiteral("服务繁忙"));
    vm->setNickname(QStringLiteral("小雨"));
    // Clearing the phone would normally send an empty string. Here the load failed, so the phone
    // stays out of the body, as the expected PATCH shows.
    vm->setPhone(QString());
    EXPECT_TRUE(runTask(vm->save()));
    EXPECT_EQ(lastPatch(), R"({"nickname":"小雨"})");
    // The PATCH answer carries the full profile, so a successful save also makes up for the failed
    // load.
    EXPECT_TRUE(vm->loaded());
}

TEST_F(ProfileFixture, SaveChecksAndSendsOnlyTheChangedKeys)
{
    struct Case {
        const char* label;
        QString nickname;
        QString phone;
        QString email;
        std::optional<QString> nicknameError;
        std::optional<QString> phoneError;
        std::optional<QString> emailError;
        std::string body;  // "<none>" when nothing may be sent
    };
    const QString unchangedPhone = QStringLiteral("13800138000");
    const QString unchangedEmail = QStringLiteral("demo@corvane.example");
    const QString n32(32, QLatin1Char('a'));
    const QString n33(33, QLatin1Char('a'));
    // 120 letters plus the 9 characters of "@corp.com" make 129.
    const QString email129 = QString(120, QLatin1Char('a')) + QStringLiteral("@corp.com");
    const QString nicknameRule = QStringLiteral("昵称须为 1～32 个字符");
    const QString emailRule = QStringLiteral("请输入有效的邮箱");
    // Each row starts from the loaded profile, and a field left at its loaded value adds no key to
    // the body. The last row has a trailing space in the nickname, which trimming removes, so it
    // equals the loaded one and nothing is sent.
    const std::vector<Case> cases = {
        {"32 characters pass", n32, unchangedPhone, unchangedEmail, {}, {}, {}, R"({"nickname":")" + n32.toStdString() + R"("})"},
        {"33 characters fail", n33, unchangedPhone, unchangedEmail, nicknameRule, {}, {}, "<none>"},
        {"spaces only fail", QStringLiteral("   "), unchangedPhone, unchangedEmail, nicknameRule, {}, {}, "<none>"},
        {"a trimmed nickname", QStringLiteral(" 小雨 "), unchangedPhone, unchangedEmail, {}, {}, {}, R"({"nickname":"小雨"})"},
        {"a cleared phone is sent empty", QStringLiteral("演示用户"), QString(), unchangedEmail, {}, {}, {}, R"({"phone":""})"},
        {"a bad phone", QStringLiteral("演示用户"), QStringLiteral("12345"), unchangedEmail, {},
         QStringLiteral("请输入有效的中国大陆手机号"), {}, "<none>"},
        {"a cleared e-mail is sent empty", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("  "), {}, {}, {},
         R"({"email":""})"},
        {"only the e-mail changed", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("me@corp.cn"), {}, {}, {},
         R"({"email":"me@corp.cn"})"},
        {"an e-mail of 129 characters", QStringLiteral("演示用户"), unchangedPhone, email129, {}, {}, emailRule, "<none>"},
        {"no dot after the at sign", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("me@corp"), {}, {}, emailRule,
         "<none>"},
        {"a dot at the domain's end", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("me@corp."), {}, {},
         emailRule, "<none>"},
        {"two at signs", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("a@b@c.d"), {}, {}, emailRule, "<none>"},
        {"an ideographic space", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("王\u3000丽@example.com"), {}, {},
         emailRule, "<none>"},
        {"a no-break space", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("me@corp\u00A0mail.cn"), {}, {},
         emailRule, "<none>"},
        {"a tab", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("me\t1@corp.cn"), {}, {}, emailRule, "<none>"},
        {"an em space in the domain's end", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("me@corp.c\u2003n"), {},
         {}, emailRule, "<none>"},
        {"a Chinese name passes", QStringLiteral("演示用户"), unchangedPhone, QStringLiteral("王丽@example.com"), {}, {}, {},
         R"({"email":"王丽@example.com"})"},
        {"nothing changed", QStringLiteral("演示用户 "), unchangedPhone, unchangedEmail, {}, {}, {}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh model per row keeps drafts and errors from leaking into the next one. Its GET is
        // done before the count is taken, so a higher count afterwards can only come from the
        // save.
        auto vm = loadedModel();
        const std::size_t before = server.requestsTo("/api/me/profile").size();
        vm->setNickname(c.nickname);
        vm->setPhone(c.phone);
        vm->setEmail(c.email);
        const bool saved = runTask(vm->save());
        EXPECT_EQ(vm->nicknameError(), c.nicknameError);
        EXPECT_EQ(vm->phoneError(), c.phoneError);
        EXPECT_EQ(vm->emailError(), c.emailError);
        const bool sent = server.requestsTo("/api/me/profile").size() > before;
        EXPECT_EQ(sent, c.body != "<none>");
        // Save returns false both when a check fails and when there is nothing to send.
        EXPECT_EQ(saved, sent);
        // The server keeps the requests of earlier rows, so lastPatch speaks for this row only if
        // something was sent.
        if (sent) {
            EXPECT_EQ(lastPatch(), c.body);
            EXPECT_FALSE(vm->hasChanges());  // the drafts follow the saved profile
        }
    }
}

TEST_F(ProfileFixture, AProfileOfAnotherUserOrCompanyIsNotAccepted)
{
    // Each answer has one wrong id: first the user is 10003 instead of 10001, then the tenant is
    // 29999 instead of 20001. Either mismatch is enough to refuse the profile.
    for (const char* answer : {R"({"user_id":"10003","tenant_id":"20001","nickname":"同事","avatar_url":null,"phone":null,"email":null})",
                               R"({"user_id":"10001","tenant_id":"29999","nickname":"别家","avatar_url":null,"phone":null,"email":null})"}) {
        SCOPED_TRACE(answer);
        server.on("GET", "/api/me/profile", Answer::envelope(answer));
        accepted.clear();
        auto vm = model();
        // Set before the load, to show that a refused answer leaves the draft alone as well as the
        // profile.
        vm->setNickname(QStringLiteral("草稿"));
        runTask(vm->initialize());
        EXPECT_FALSE(vm->loaded());
        EXPECT_EQ(vm->error(), QStringLiteral("请联系管理员"));
        EXPECT_EQ(vm->profile(), fromSnapshot());
        EXPECT_EQ(vm->nickname(), QStringLiteral("草稿"));
        EXPECT_TRUE(accepted.isEmpty());
    }
}

TEST_F(ProfileFixture, TheAvatarUploadKeepsAnUnsavedNicknameAndChecksTheSize)
{
    // The answer has a null e-mail where the loaded profile had one. That makes it visible that an
    // untouched draft moves with the new profile while the edited nickname stays.
    server.on("POST", "/api/me/avatar",
              Answer::envelope(R"({"user_id":"10001","tenant_id":"20001","nickname":"演示用户","avatar_url":"https://cdn/a.png","phone":"13800138000","email":null})"));
    auto vm = loadedModel();
    vm->setNickname(QStringLiteral("新名字"));

    struct Case {
        const char* label;
        std::optional<qint64> size;
        bool uploaded;
        std::optional<QString> error;
    };
    const QString tooLarge = QStringLiteral("请选择不超过 5 MB 的 JPG 或 PNG 图片");
    // 5 MB is 5 × 1024 × 1024 = 5,242,880 bytes, and that size still passes. The accepted file
    // comes last, so the single POST counted after the loop is its own, and its empty error shows
    // that the earlier message was cleared.
    for (const Case& c : std::vector<Case>{{"cancelled", std::nullopt, false, std::nullopt},
                                           {"empty", 0, false, tooLarge},
                                           {"one byte over", 5'242'881, false, tooLarge},
                                           {"exactly 5 MB", 5'242'880, true, std::nullopt}}) {
        SCOPED_TRACE(c.label);
        // Tests whether a size is present, not whether it is nonzero: size 0 gives an empty file,
        // and only a missing size stands for a cancelled picker.
        picked = c.size ? std::optional<PickedFile>(PickedFile{QStringLiteral("a.png"), QByteArray(*c.size, 'x')})
                        : std::nullopt;
        EXPECT_EQ(runTask(vm->changeAvatar()), c.uploaded);
        EXPECT_EQ(vm->error(), c.error);
    }
    EXPECT_EQ(server.requestsTo("/api/me/avatar").size(), 1u);
    EXPECT_EQ(vm->profile().avatarUrl, QStringLiteral("https://cdn/a.png"));
    EXPECT_EQ(vm->nickname(), QStringLiteral("新名字"));
    EXPECT_EQ(vm->email(), QString());  // unchanged drafts follow the new profile
    ASSERT_FALSE(accepted.isEmpty());
    EXPECT_EQ(accepted.last().avatarUrl, QStringLiteral("https://cdn/a.png"));
}

TEST_F(ProfileFixture, AFailedSaveKeepsTheDraftsAndDisposalSilencesLateAnswers)
{
    server.on("PATCH", "/api/me/profile", Answer::envelope("null", 40010, "昵称已被占用"));
    auto vm = loadedModel();
    vm->setNickname(QStringLiteral("占用"));
    EXPECT_FALSE(runTask(vm->save()));
    EXPECT_EQ(vm->error(), QStringLiteral("昵称已被占用"));
    EXPECT_EQ(vm->nickname(), QStringLiteral("占用"));
    EXPECT_FALSE(vm->busy());

    server.on("PATCH", "/api/me/profile", Answer::envelope(kProfile, 200, "ok"));
    // The save is started but not awaited, so dispose comes before its result is taken. The server
    // would answer with success and the old nickname; the false result and the unchanged draft
    // show that the answer was ignored.
    auto save = vm->save();
    vm->dispose();
    EXPECT_FALSE(runTask(std::move(save)));
    EXPECT_EQ(vm->nickname(), QStringLiteral("占用"));
}
