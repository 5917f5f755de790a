/*
 * Runs the development backend on a loopback HTTPS server inside the test and calls it through the
 * client's own ApiClient, so that addresses, answers and error texts are checked as the client
 * meets them. The fixture mounts the backend on the server and points the client at its origin; a
 * sign-in then puts the token on the client, and the later requests depend on it. The tests change
 * the backend's data and read it back over other addresses, to show that lists, dialogs and totals
 * which describe the same thing agree.
 */
#include "foundation/core/api_client.h"
#include "marketing/models/marketing_records.h"
#include "tenancy/models/tenancy_records.h"

#include "support/dev_backend.h"
#include "support/dev_certificate.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using foundation::ApiClient;
using foundation::ApiFailure;
using foundation::Json;
using testsupport::DevBackend;
using testsupport::runTask;

namespace {

// The backend over HTTPS with the build's development certificate, trusted
// here the way a "test" build of the client trusts it.
struct DevBackendFixture : ::testing::Test {
    testsupport::LoopbackServer server{testsupport::TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    DevBackend backend;
    std::unique_ptr<ApiClient> client;

    void SetUp() override
    {
        // The development certificate has to be accepted before the first connection, or the TLS
        // handshake would fail and with it every request.
        ASSERT_TRUE(testsupport::trustDevCertificate());
        backend.mount(server);
        client = std::make_unique<ApiClient>(QString::fromStdString(server.origin()));
    }

    // Takes the token out of the login answer and sets it on the client. get() reads pages that
    // need it, so this comes first in the tests that use get().
    void signIn()
    {
        const Json session = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                                                     Json{{"account", DevBackend::kDemoAccount},
                                                          {"password", DevBackend::kDefaultDemoPassword},
                                                          {"client_type", "DESKTOP"}}));
        client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    }

    // Runs the event loop until the answer is there; a refusal comes out as an ApiFailure
    // exception.
    Json get(const QString& path, foundation::ApiQuery query = {})
    {
        return runTask(client->request(QStringLiteral("GET"), path, std::nullopt, std::move(query)));
    }
};

// Asks for 100 rows, so that the lists summed below fit on one page. Extra pairs, such as a sort
// order, follow the paging ones.
foundation::ApiQuery firstPage(std::initializer_list<std::pair<QString, QString>> more = {})
{
    foundation::ApiQuery query{{QStringLiteral("page_no"), QStringLiteral("1")},
                               {QStringLiteral("page_size"), QStringLiteral("100")}};
    for (const auto& item : more) {
        query.append(item);
    }
    return query;
}

// Money arrives as decimal text. Counted in whole cents, sums can be compared exactly; the
// rounding matters because a product such as 257.30 × 100 can land just beside 25730. Text that is
// not a number counts as 0.
long long cents(const QString& money)
{
    return std::llround(money.toDouble() * 100);
}

} // namespace

TEST_F(DevBackendFixture, DemoAccountSignsInOverHttpsAndReadsItsContext)
{
    // Without this check the rest could pass over plain HTTP and prove nothing about the
    // certificate.
    ASSERT_EQ(server.origin().rfind("https://", 0), 0u);
    const Json lookup = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/lookup"),
                                                Json{{"account", DevBackend::kDemoAccount}}));
    // The whole answer is compared, so an additional field would fail the test too.
    EXPECT_EQ(lookup, Json({{"exists", true}, {"password_set", true}}));
    const Json session = runTask(client->request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
    EXPECT_EQ(session["token_type"], "Bearer");
    client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    const Json context = runTask(client->request(QStringLiteral("GET"), QStringLiteral("/me/context")));
    EXPECT_EQ(context["user_id"], "10001");
    const Json modules = runTask(client->request(QStringLiteral("GET"), QStringLiteral("/me/modules")));
    EXPECT_GE(modules.size(), 8u);
}

TEST_F(DevBackendFixture, WrongPasswordAndNewcomerAndEndedSessions)
{
    try {
        // The call has to throw; reaching the next line means that the password was accepted.
        runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                                Json{{"account", DevBackend::kDemoAccount}, {"password", "nope"}}));
        FAIL() << "wrong password accepted";
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("账号或密码错误"));
    }
    const Json lookup = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/lookup"),
                                                Json{{"account", DevBackend::kNewcomerAccount}}));
    // The newcomer's account exists but has no password yet, which is what calls for activation
    // instead of a login.
    EXPECT_EQ(lookup, Json({{"exists", true}, {"password_set", false}}));
    // Activation answers with a token as a login does, so no separate sign-in follows.
    const Json session = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/activate"),
                                                 Json{{"account", DevBackend::kNewcomerAccount},
                                                      {"phone", "13900139000"},
                                                      {"password", "Welcome2026"},
                                                      {"confirm_password", "Welcome2026"}}));
    client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    // Ends the session on the backend alone. The client still holds its token and has to learn of
    // the end from the 401.
    backend.endSessions("REPLACED");
    try {
        runTask(client->request(QStringLiteral("GET"), QStringLiteral("/me/context")));
        FAIL() << "ended session still served";
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.status(), 401);
    }
}

TEST_F(DevBackendFixture, EventStreamSaysReadyThenCarriesPublishedEvents)
{
    const Json session = runTask(client->request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}}));
    // The stream stays open, so it is read from the network manager directly instead of through
    // request(), which hands over a finished answer. The token therefore has to be set by hand.
    QNetworkRequest request(QUrl(QString::fromStdString(server.origin() + "/api/events")));
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(session["access_token"].get<std::string>()));
    std::unique_ptr<QNetworkReply> reply(client->network()->get(request));
    QByteArray received;
    // One event can arrive in several pieces, so the pieces are joined and the waits search
    // everything received so far.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { received += reply->readAll(); });
    // Waiting for this first event makes sure that the stream is connected before the test
    // publishes anything.
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains("event: ready"); }));
    EXPECT_EQ(backend.openStreams(), 1u);
    // Changing a module's grant is what publishes access.changed.
    backend.setModuleGranted("WORK_TASK-TODO", "工作任务:待办事项", false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains("event: access.changed"); }));
    // The end of the session has to be announced with its reason, and after that the backend
    // closes the stream.
    backend.endSessions("REPLACED");
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains(R"({"reason":"REPLACED"})"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }));
}

TEST_F(DevBackendFixture, ReorderingAPageKeepsItsPlacesAndRefusesRowsItDoesNotHave)
{
    const Json session = runTask(client->request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
    client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    // Reads the first three users afresh from the backend, so every comparison is made with the
    // stored order.
    const auto ids = [&] {
        std::vector<std::string> out;
        const Json page = runTask(client->request(QStringLiteral("GET"), QStringLiteral("/users"), std::nullopt,
                                                  foundation::ApiQuery{{QStringLiteral("page_size"), QStringLiteral("3")}}));
        for (const Json& user : page["items"]) {
            out.push_back(user["id"].get<std::string>());
        }
        return out;
    };
    const std::vector<std::string> before = ids();
    ASSERT_EQ(before.size(), 3u);
    // Just the second and third rows are sent, as a filtered page might show them. With a, b, c
    // before, the result has to be a, c, b: the two trade places and the row that was not sent
    // keeps its own.
    const Json shown = Json(std::vector<std::string>{before[1], before[2]});
    runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/users/order"),
                            Json{{"previous_ids", shown}, {"ordered_ids", Json{before[2], before[1]}}}));
    EXPECT_EQ(ids(), (std::vector<std::string>{before[0], before[2], before[1]}));

    // Two orders to refuse, both against a previous list with an id that no user has: one repeats
    // that list, the other drops the unknown id and is shorter than it.
    for (const Json& ordered : {Json{before[1], "999999"}, Json{before[1]}}) {
        try {
            runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/users/order"),
                                    Json{{"previous_ids", Json{before[1], "999999"}}, {"ordered_ids", ordered}}));
            ADD_FAILURE() << "accepted " << ordered.dump();
        } catch (const ApiFailure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("列表已变化，请刷新后重试"));
        }
    }
    // The refused orders must not have moved any row.
    EXPECT_EQ(ids(), (std::vector<std::string>{before[0], before[2], before[1]}));
}

TEST_F(DevBackendFixture, ARoleSwitchedOffIsInEffectForNoneOfItsUsersOnEitherScreen)
{
    signIn();
    using tenancy::RoleUserEntry;
    using tenancy::UserRoleEntry;
    // Whether the role is in effect for the account in the user's permissions
    // dialog, and in the role's user list.
    const auto effective = [&](const char* user, const char* role) {
        // Three states: no value when the user does not have the role, false when the role is
        // bound but not in effect, true when it is.
        std::optional<bool> inUserDialog;
        for (const UserRoleEntry& entry : tenancy::readRecordList<UserRoleEntry>(
                 get(QStringLiteral("/users/%1/role-permissions").arg(QLatin1String(user))))) {
            if (entry.role.id.value() == QLatin1String(role)) {
                inUserDialog = entry.effective;
            }
        }
        std::optional<bool> inRoleUsers;
        // The longer page is meant to bring the user in question onto the first one.
        const auto bindings =
            tenancy::PageResult<RoleUserEntry>::fromJson(get(QStringLiteral("/roles/%1/users").arg(QLatin1String(role)),
                                                             {{QStringLiteral("page_size"), QStringLiteral("100")}}));
        for (const RoleUserEntry& binding : bindings.items) {
            // A row here can also stand for a user who is not bound. It is passed over, so that it
            // counts the same as a role missing from the user's dialog.
            if (binding.user.id.value() == QLatin1String(user) && binding.binding.assigned) {
                inRoleUsers = binding.binding.effective;
            }
        }
        // Every call compares the two screens, so each expectation below also checks that they
        // agree.
        EXPECT_EQ(inUserDialog, inRoleUsers) << user << " " << role;
        return inUserDialog;
    };
    // 运营专员 starts switched off; 财务专员 is switched off and on again.
    EXPECT_EQ(effective("10101", "30003"), std::optional<bool>(false));
    EXPECT_EQ(effective("10100", "30002"), std::optional<bool>(true));
    // Sends the full record with the status changed, so the name and the description stay as they
    // are.
    const auto setStatus = [&](const char* status) {
        runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/roles/30002"),
                                Json{{"name", "财务专员"}, {"status", status}, {"description", "记录收支流水"}}));
    };
    setStatus("DISABLED");
    EXPECT_EQ(effective("10100", "30002"), std::optional<bool>(false));
    // The switch applies to every user bound to the role, so a second one is checked.
    EXPECT_EQ(effective("10003", "30002"), std::optional<bool>(false));
    setStatus("ENABLED");
    EXPECT_EQ(effective("10100", "30002"), std::optional<bool>(true));

    // A binding made on the role's screen shows in the user's dialog, and back.
    runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/roles/30002/users/10101"), Json{{"bound", true}}));
    EXPECT_EQ(effective("10101", "30002"), std::optional<bool>(true));
    // This request replaces the user's whole set of roles. Naming 30003 alone therefore takes
    // 30002 away, which reads as no value rather than false.
    runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/users/10101/roles"),
                            Json{{"role_ids", Json{"30003"}}}));
    EXPECT_EQ(effective("10101", "30002"), std::nullopt);
}

TEST_F(DevBackendFixture, MarketingFiguresAddUpAcrossTheKolListAndItsDialogs)
{
    signIn();
    using namespace marketing;
    const auto kols =
        MarketingPage<Kol>::fromJson(get(QStringLiteral("/growth-marketing/plimo/kols"), firstPage()), &Kol::fromJson);
    // The sums below hold only if no row is left on a second page.
    ASSERT_EQ(kols.items.size(), kols.total);
    for (qsizetype k = 0; k < kols.items.size(); ++k) {
        const Kol& kol = kols.items[k];
        SCOPED_TRACE(kol.userId.value().toStdString());
        const QString base = QStringLiteral("/growth-marketing/plimo/kols/") + kol.userId.value();
        const auto invitees =
            MarketingPage<Invitee>::fromJson(get(base + QStringLiteral("/invitees"),
                                                 firstPage({{QStringLiteral("sort_by"), QStringLiteral("order_amount")},
                                                            {QStringLiteral("sort_order"), QStringLiteral("desc")}})),
                                             &Invitee::fromJson);
        // The list and the dialog have to give the same number of invited users.
        EXPECT_EQ(invitees.total, kol.invitedUsers);
        long long commission = 0;
        for (qsizetype i = 0; i < invitees.items.size(); ++i) {
            const Invitee& invitee = invitees.items[i];
            // Added before the orders are skipped below, so the total is complete for every KOL.
            commission += cents(invitee.commissionAmount);
            if (i > 0) {
                // Each amount may be at most the one before it, so equal amounts in a row are
                // allowed.
                EXPECT_LE(cents(invitee.orderAmount), cents(invitees.items[i - 1].orderAmount))
                    << "sorted by the amount";
            }
            // Saves one request per invitee from the seventh KOL on.
            if (k >= 6) {
                continue; // the orders of the first few KOLs are enough
            }
            const auto orders = MarketingPage<MarketingOrder>::fromJson(
                get(base + QStringLiteral("/invitees/") + invitee.userId.value() + QStringLiteral("/orders"),
                    firstPage()),
                &MarketingOrder::fromJson);
            EXPECT_EQ(orders.total, invitee.orderCount);
            long long kept = 0;
            long long earned = 0;
            for (const MarketingOrder& order : orders.items) {
                // An invitee's amount is what was paid less what was refunded, while the
                // commission is summed separately.
                kept += cents(order.paidAmount) - cents(order.refundAmount);
                earned += cents(order.commissionAmount);
                // Either time may be missing; where both are known, nobody pays before having
                // joined.
                if (order.paidAt && invitee.createdAt) {
                    EXPECT_GE(*order.paidAt, *invitee.createdAt);
                }
            }
            EXPECT_EQ(kept, cents(invitee.orderAmount));
            EXPECT_EQ(earned, cents(invitee.commissionAmount));
        }
        EXPECT_EQ(commission, cents(kol.commissionAmount));
        long long withdrawn = 0;
        for (const Json& item : foundation::jsonList(get(base + QStringLiteral("/withdraw-tasks")))) {
            const auto request = KolWithdrawRequest::fromJson(item);
            // A request that is still pending or was turned down takes nothing from the balance.
            withdrawn += request.status == WithdrawRequestStatus::withdrawn ? cents(request.amount) : 0;
        }
        EXPECT_EQ(withdrawn, cents(kol.withdrawnAmount));
        // Ties the three figures together: the commission earned less the money paid out is the
        // balance, and it may not go below zero.
        EXPECT_EQ(cents(kol.balance), cents(kol.commissionAmount) - withdrawn);
        EXPECT_GE(cents(kol.balance), 0);
    }
}

TEST_F(DevBackendFixture, APayoutBeyondTheBalanceIsRefusedAndAPaidOneCompletesAfterItsRequest)
{
    signIn();
    using namespace marketing;
    // Reads the first KOL of the list, fetched again on every call.
    const auto balance = [&] {
        const auto kols = MarketingPage<Kol>::fromJson(get(QStringLiteral("/growth-marketing/plimo/kols"), firstPage()),
                                                       &Kol::fromJson);
        return cents(kols.items.front().balance);
    };
    // The steps below depend on this starting amount of 25730 cents: less 20000 it is 5730, too
    // little for 8880 but enough for 5000.
    ASSERT_EQ(balance(), 25730);
    // Approves one request. A refusal by the backend is thrown as an ApiFailure.
    const auto decide = [&](const char* id) {
        runTask(
            client->request(QStringLiteral("POST"),
                            QStringLiteral("/growth-marketing/plimo/withdraw-tasks/%1/decision").arg(QLatin1String(id)),
                            Json{{"approve", true}, {"admin_password", "123456"}}));
    };
    decide("90001"); // ¥200 of ¥257.30
    try {
        decide("90002"); // ¥88.80 of the ¥57.30 left
        FAIL() << "a payout beyond the balance was accepted";
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("提现金额超过未提现余额"));
    }
    decide("90003"); // ¥50.00 fits

    // Keyed by id, so that at() throws for a request that is missing instead of yielding an empty
    // one.
    const auto requests = [&] {
        std::map<QString, KolWithdrawRequest> byId;
        for (const Json& item :
             foundation::jsonList(get(QStringLiteral("/growth-marketing/plimo/kols/70001/withdraw-tasks")))) {
            const auto request = KolWithdrawRequest::fromJson(item);
            byId.emplace(request.id.value(), request);
        }
        return byId;
    };
    // An approval does not mean that the payout has been made yet, so the list is fetched again
    // until the status changes, for at most ten seconds.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return requests().at(QStringLiteral("90003")).status == WithdrawRequestStatus::withdrawn; },
        std::chrono::seconds(10)));
    EXPECT_EQ(requests().at(QStringLiteral("90001")).status, WithdrawRequestStatus::withdrawn);
    // The refused request is left as it was and can still be decided later.
    EXPECT_EQ(requests().at(QStringLiteral("90002")).status, WithdrawRequestStatus::pending);
    // 25730 − 20000 − 5000 = 730, so the refused 8880 took nothing.
    EXPECT_EQ(balance(), 730);
    // 90004 was not decided here but has a withdrawal as well, so the order of times is checked on
    // the backend's own data too.
    for (const char* id : {"90001", "90003", "90004"}) {
        const auto detail = KolWithdrawalDetail::fromJson(
            get(QStringLiteral("/growth-marketing/plimo/withdraw-tasks/%1/withdrawal").arg(QLatin1String(id))));
        EXPECT_GT(detail.paidAt, requests().at(QString::fromLatin1(id)).requestedAt) << id;
    }
}
