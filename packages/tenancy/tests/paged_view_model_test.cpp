/*
 * Drives a paged list view model over the remote user repository, with a loopback HTTP server in
 * place of a backend. A small subclass supplies the read right and the fetch; the base class
 * decides when to call them and keeps page, data, error and loading state. The tests queue answers
 * on the server, run the list's tasks to their end, and then compare the recorded requests with
 * what the list shows.
 */
#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/view_models/core/paged_view_model.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tenancy;
using namespace std::chrono_literals;
using testsupport::Answer;
using testsupport::LoopbackServer;
using testsupport::runTask;

namespace {

// A paged list of staff accounts over the remote repository, with the read
// right as the test sets it.
class AccountsList : public PagedViewModel<UserEntry> {
public:
    AccountsList(std::shared_ptr<UserRepository> users, bool readable) : users_(std::move(users)), readable_(readable) {}
    QString search;

protected:
    bool canRead() const override { return readable_; }
    QCoro::Task<PageResult<UserEntry>> fetch() override
    {
        // Hands back the repository's own task, so search and page are read when fetch is called,
        // not when the answer arrives.
        return users_->list(std::nullopt, search, static_cast<int>(page()), pageSize(), std::nullopt, std::nullopt);
    }

private:
    std::shared_ptr<UserRepository> users_;
    bool readable_;
};

std::string pageOf(const std::string& nickname, int total, int page)
{
    return R"({"items":[{"id":"5","nickname":")" + nickname + R"(","status":"ENABLED"}],"total":)" +
           std::to_string(total) + R"(,"page":)" + std::to_string(page) + R"(,"page_size":10})";
}

struct PagedFixture : ::testing::Test {
    // Members are built in this order: the client needs the server's origin, and the repositories
    // need the client.
    LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    TenancyRepositories repos = TenancyRepositories::remote(api);
};

} // namespace

TEST_F(PagedFixture, WithoutTheReadRightNothingLoads)
{
    AccountsList list(repos.users, false);
    runTask(list.initialize());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(list.loading());
    EXPECT_FALSE(list.error().has_value());
    EXPECT_FALSE(list.hasData());
}

TEST_F(PagedFixture, ResetPageGoesBackToTheFirstPageWithTheSameSearch)
{
    server.on("GET", "/api/users", [](const testsupport::RecordedRequest& request) {
        const int page = std::stoi(request.queryValue("page").value_or("1"));
        return Answer::envelope(pageOf("王丽", 35, page));
    });
    AccountsList list(repos.users, true);
    list.search = QStringLiteral("王");
    runTask(list.initialize());
    // With 35 rows at 10 a page there are 4 pages, so page 3 is within range.
    runTask(list.goToPage(3));
    EXPECT_EQ(list.page(), 3);
    runTask(list.resetPage());
    EXPECT_EQ(list.page(), 1);
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].rawQuery, "page=3&page_size=10&include_deleted=false&name=%E7%8E%8B");
    EXPECT_EQ(sent[2].rawQuery, "page=1&page_size=10&include_deleted=false&name=%E7%8E%8B");
    EXPECT_EQ(list.data()->total, 35);
}

TEST_F(PagedFixture, AStaleAnswerIsDropped)
{
    std::atomic<int> seen{0};
    server.on("GET", "/api/users", [&seen](const testsupport::RecordedRequest&) {
        // The counter goes up while the answer is built: the first request leaves it at 1 and gets
        // the delay below, the second leaves it at 2 and is answered at once.
        Answer answer = Answer::envelope(pageOf(seen++ == 0 ? "旧" : "新", 1, 1));
        if (seen == 1) {
            answer.delay = 300ms;  // the first answer comes last
        }
        return answer;
    });
    AccountsList list(repos.users, true);
    auto first = list.initialize();
    // The first request must have arrived before the second starts; otherwise the delayed answer
    // could go to the newer call and nothing would be stale.
    ASSERT_TRUE(server.waitForRequests(1));
    runTask(list.resetPage());
    runTask(std::move(first));
    ASSERT_TRUE(list.hasData());
    EXPECT_EQ(list.data()->items.at(0).nickname, QStringLiteral("新"));
    EXPECT_FALSE(list.loading());
}

TEST_F(PagedFixture, AMalformedPageShowsTheAdministratorText)
{
    // The envelope is valid, but the page lacks its total.
    server.on("GET", "/api/users", Answer::envelope(R"({"items":[],"page":1,"page_size":10})"));
    AccountsList list(repos.users, true);
    runTask(list.initialize());
    EXPECT_EQ(list.error(), QStringLiteral("请联系管理员"));
    EXPECT_FALSE(list.hasData());
}
