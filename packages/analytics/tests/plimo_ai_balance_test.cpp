// The balance model follows the server's events and its timer; the badge
// counts users with missing AI content; check times read as relative texts.
#include "analytics/view_models/plimo_ai_balance_view_model.h"

#include "fake_plimo_repository.h"
#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

#include <deque>

using namespace analytics;
using foundation::Json;

namespace {

// Answers balances and counts from queues the test settles by hand.
class GatedRepository final : public PlimoUsersRepository {
public:
    // One entry per request, in the order of the calls, so index 0 is the oldest request and
    // back() the newest. Entries are not removed once settled, which lets a test answer requests
    // in any order.
    std::deque<testsupport::Deferred<std::vector<PlimoAiBalance>>> balanceAnswers;
    std::deque<testsupport::Deferred<std::int64_t>> countAnswers;
    int balanceCalls = 0;
    int countCalls = 0;

    QCoro::Task<std::vector<PlimoAiBalance>> aiBalances() override
    {
        ++balanceCalls;
        // The coroutine waits on its own copy while the test settles the entry in the queue, so
        // copies of a Deferred must share one state. The copy also means that no reference into
        // the queue is held during the wait.
        auto gate = balanceAnswers.emplace_back();
        co_return co_await gate;
    }
    QCoro::Task<std::int64_t> missingAiContentUsers() override
    {
        ++countCalls;
        auto gate = countAnswers.emplace_back();
        co_return co_await gate;
    }

    // The remaining requests play no part in these tests. They throw at the call, so an unexpected
    // request is noticed.
    QCoro::Task<UsersPage> users(UsersQuery) override { throw unused(); }
    QCoro::Task<UsersOverview> overview() override { throw unused(); }
    QCoro::Task<PlimoUserDetail> detail(DomainId) override { throw unused(); }
    QCoro::Task<UserOrdersPage> paymentOrders(DomainId, std::int64_t) override { throw unused(); }
    QCoro::Task<UserRecords<UserInvitee>> invitees(DomainId, std::int64_t, int) override { throw unused(); }
    QCoro::Task<PlimoAiAvatarsPage> aiAvatars(DomainId, std::int64_t) override { throw unused(); }
    QCoro::Task<std::optional<PlimoAiAvatarDetail>> latestAiAvatar(DomainId) override { throw unused(); }
    QCoro::Task<PlimoAiAvatarDetail> aiAvatarDetail(DomainId, DomainId) override { throw unused(); }
    QCoro::Task<PlimoAiTaskHistory> aiTaskHistory(DomainId, DomainId, DomainId) override { throw unused(); }
    QCoro::Task<PlimoAiTaskContent> aiTaskContent(DomainId, DomainId, DomainId) override { throw unused(); }
    QCoro::Task<std::vector<PaymentSku>> paymentSkus() override { throw unused(); }
    QCoro::Task<PlimoAiRerunResult> rerunAiTask(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<PlimoRefundRecoveryPreview> previewRefundRecovery(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<PlimoOrderRefund> refundOrder(DomainId, DomainId, QString, std::optional<QString>) override { throw unused(); }
    QCoro::Task<void> deleteUser(DomainId, QString) override { throw unused(); }

private:
    static std::logic_error unused() { return std::logic_error("not scripted"); }
};

// Builds balances through the real JSON reader. Apart from code and name they are identical, so
// the code is what tells one answer from another.
std::vector<PlimoAiBalance> balancesOf(std::initializer_list<const char*> codes)
{
    Json items = Json::array();
    for (const char* code : codes) {
        items.push_back({{"code", code}, {"name", code}, {"balance_cent", 100}, {"alert_threshold_cent", 10},
                         {"status", "NORMAL"}, {"checked_at", nullptr}});
    }
    return PlimoAiBalance::listFromJson(Json{{"items", items}});
}

// Hands the model a stand-in for the session's events.
class EventSource : public QObject {
    Q_OBJECT
signals:
    // The signal needs Qt's generated meta-object code. As the class lives in a .cpp file, the
    // .moc include at the end must stay.
    void serverEvent(const foundation::SseEvent& e);
};

// The models are locals of the tests, so they are destroyed before the fixture's repository, event
// source and clock, which they use.
class PlimoAiBalanceTest : public ::testing::Test {
protected:
    GatedRepository repository;
    EventSource source;
    // Held by pointer so that a test can swap in a fresh clock. Swap it before building the model,
    // because the model's timers come from the clock that is current when make() is called.
    std::unique_ptr<testsupport::VirtualTimers> clock = std::make_unique<testsupport::VirtualTimers>();
    // The reference belongs to the current clock and dangles once that clock is replaced, so call
    // this again instead of keeping the result.
    const std::vector<std::chrono::milliseconds>& delays() const { return clock->delays(); }

    std::unique_ptr<PlimoAiBalanceViewModel> model(bool canRead = true, bool connected = true)
    {
        return std::make_unique<PlimoAiBalanceViewModel>(
            repository, canRead, connected,
            [this](QObject* context, std::function<void(const foundation::SseEvent&)> listener) {
                // With the context object given, Qt drops the connection when that object is
                // destroyed. The connection is also returned to the model.
                return QObject::connect(&source, &EventSource::serverEvent, context, std::move(listener));
            },
            [this] { return clock->make(); });
    }
    // Sender and receiver share a thread, so the listener has run by the time send() returns, and
    // tests can check request counts at once.
    void send(const char* name) { emit source.serverEvent(foundation::SseEvent{QString::fromLatin1(name), Json::object()}); }
};

TEST_F(PlimoAiBalanceTest, EventsSetThePeriodAndTheRequests)
{
    struct Case {
        const char* event;
        bool connectedBefore;
        std::optional<std::chrono::milliseconds> period;  // none: the timer is untouched
        // Requests caused by the event alone, without the one that start() sends.
        int requests;
    };
    // The first two rows begin in the opposite connection state, so the period really has to
    // change: "ready" goes from 60 s to 600 s and fetches at once, "disconnected" goes from 600 s
    // to 60 s without a fetch. A balance event fetches but leaves the timer alone, and an
    // unrelated event does nothing.
    const std::vector<Case> cases{
        {"ready", false, std::chrono::milliseconds(600'000), 1},
        {"disconnected", true, std::chrono::milliseconds(60'000), 0},
        {"ai.balance.changed", true, std::nullopt, 1},
        {"marketing.withdraw.changed", true, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // A new clock empties the list of recorded delays. The call counter is reset with it, so a
        // row does not depend on the rows before it.
        clock = std::make_unique<testsupport::VirtualTimers>();
        repository.balanceCalls = 0;
        auto m = model(true, c.connectedBefore);
        m->start();
        const auto startPeriod = m->period();
        EXPECT_EQ(startPeriod, c.connectedBefore ? std::chrono::milliseconds(600'000) : std::chrono::milliseconds(60'000)) << c.event;
        // Remembers how many timer starts were recorded before the event; growth after it means
        // that the timer was armed again.
        const std::size_t armed = delays().size();
        send(c.event);
        // One is subtracted for the request sent by start().
        EXPECT_EQ(repository.balanceCalls - 1, c.requests) << c.event;
        if (c.period) {
            EXPECT_EQ(m->period(), *c.period) << c.event;
            ASSERT_GT(delays().size(), armed) << c.event;
            EXPECT_EQ(delays().back(), *c.period) << c.event;
        } else {
            EXPECT_EQ(m->period(), startPeriod) << c.event;
            // Comparing the period alone would miss a restart with the same length, so the number
            // of starts is checked too.
            EXPECT_EQ(delays().size(), armed) << c.event;
        }
        m->dispose();
    }
}

TEST_F(PlimoAiBalanceTest, TheTimerRefreshesAndOnlyTheLatestAnswerShows)
{
    auto m = model();
    int changes = 0;
    QObject::connect(m.get(), &foundation::DisposeGuard::changed, [&changes] { ++changes; });
    m->start();
    ASSERT_EQ(repository.balanceCalls, 1);
    // Fires the timer by hand, so ten minutes pass without waiting. ASSERT is used because the
    // second queue entry below exists only if this led to a request.
    ASSERT_TRUE(clock->last()->fireIfRunning());
    ASSERT_EQ(repository.balanceCalls, 2);
    EXPECT_EQ(delays().back(), std::chrono::milliseconds(600'000)) << "re-armed with the same period";

    // The newer request is answered first, then the older one. The late "first" must neither
    // replace "second" nor raise another change signal.
    repository.balanceAnswers[1].resolve(balancesOf({"second"}));
    repository.balanceAnswers[0].resolve(balancesOf({"first"}));
    testsupport::drainEvents();
    ASSERT_EQ(m->balances().size(), 1U);
    EXPECT_EQ(m->balances()[0].code, QStringLiteral("second"));
    EXPECT_EQ(changes, 1);

    // A failure is dropped silently.
    send("ai.balance.changed");
    // back() is the third request, the one sent by the event above.
    repository.balanceAnswers.back().fail(foundation::ApiFailure(QStringLiteral("余额查询失败")));
    testsupport::drainEvents();
    EXPECT_EQ(m->balances()[0].code, QStringLiteral("second"));
    EXPECT_EQ(changes, 1);

    m->dispose();
    EXPECT_FALSE(clock->last()->active());
    send("ready");
    // The three requests came from start(), the timer and the balance event; "ready" after
    // disposal adds none.
    EXPECT_EQ(repository.balanceCalls, 3) << "disposed: no request";
}

TEST_F(PlimoAiBalanceTest, WithoutTheReadRightNothingHappens)
{
    auto m = model(false);
    m->start();
    send("ready");
    EXPECT_EQ(repository.balanceCalls, 0);
    // Without the right no timer may be armed either, or it would keep firing for nothing.
    EXPECT_TRUE(delays().empty());
    m->dispose();
}

TEST_F(PlimoAiBalanceTest, TheBadgeNotifiesOnlyAChangedCountAndKeepsOneTimer)
{
    PlimoAiMissingBadge badge(repository, [this] { return clock->make(); });
    int changes = 0;
    QObject::connect(&badge, &foundation::DisposeGuard::changed, [&changes] { ++changes; });
    // The second start() sends another request but must reuse the timer: two count requests, one
    // timer made and one recorded delay of 300 s.
    badge.start();
    badge.start();
    EXPECT_EQ(clock->made(), 1);
    EXPECT_EQ(delays(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(300'000)});
    ASSERT_EQ(repository.countCalls, 2);
    // Answered in reverse again: the newer request sets 4, and the older 9 must not overwrite it.
    repository.countAnswers[1].resolve(4);
    repository.countAnswers[0].resolve(9);  // older: dropped
    testsupport::drainEvents();
    EXPECT_EQ(badge.count(), 4);
    EXPECT_EQ(changes, 1);

    // The timer sends a third request. Its answer equals the count already shown, so the number of
    // changes stays at 1.
    ASSERT_TRUE(clock->last()->fireIfRunning());
    repository.countAnswers.back().resolve(4);
    testsupport::drainEvents();
    EXPECT_EQ(changes, 1) << "the same count notifies nobody";

    QCoro::connect(badge.refresh(), &badge, [] {});
    // A failed refresh keeps the last known count instead of falling back to zero.
    repository.countAnswers.back().fail(foundation::ApiFailure(QStringLiteral("统计失败")));
    testsupport::drainEvents();
    EXPECT_EQ(badge.count(), 4);
    badge.dispose();
    EXPECT_FALSE(clock->last()->active());
}

TEST(RelativeCheckTime, ReadsWholeMinutesHoursAndDays)
{
    using namespace std::chrono;
    // A fixed moment instead of the system clock, so the differences are exact.
    const Instant now = Instant(seconds(1'800'000'000));
    // Values are cut down to whole units, not rounded: 59 min 59 s reads as 59 minutes and 49 h as
    // 2 days. The first minute, up to one microsecond before its end, reads as "刚刚", and so does a
    // check time 30 s in the future.
    const std::vector<std::pair<microseconds, const char*>> cases{
        {seconds(59), "刚刚"},
        {seconds(-30), "刚刚"},
        {seconds(60), "1分钟前"},
        {minutes(59) + seconds(59), "59分钟前"},
        {hours(1), "1小时前"},
        {hours(23) + minutes(59), "23小时前"},
        {hours(24), "1天前"},
        {hours(49), "2天前"},
        {minutes(1) - microseconds(1), "刚刚"},
    };
    for (const auto& [ago, text] : cases) {
        EXPECT_EQ(relativeCheckTime(now - ago, now), QString::fromUtf8(text)) << ago.count();
    }
    // No check time at all has a text of its own, distinct from a very recent check.
    EXPECT_EQ(relativeCheckTime(std::nullopt, now), QStringLiteral("未检查"));
}

} // namespace

#include "plimo_ai_balance_test.moc"
