// The view-model bases as a feature would use them: a tag list with rename
// and drag reordering, and a paged tag table, over a fake repository whose
// answers the tests release one by one.

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/paged_resource_view_model.h"
#include "foundation/core/reorder_controller.h"
#include "foundation/core/resource_view_model.h"

#include "support/deferred.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>

using namespace foundation;
using testsupport::Deferred;

namespace {

struct Tag {
    DomainId id;
    QString name;
};

struct TagPage {
    QList<Tag> items;
    std::int64_t total = 0;
};

Tag tag(const char* id, const char* name) { return {DomainId(QString::fromLatin1(id)), QString::fromUtf8(name)}; }

// Missing data and an empty list both give an empty result, so tests that must tell them apart
// check data() itself.
QStringList names(const std::optional<QList<Tag>>& tags)
{
    QStringList out;
    for (const auto& t : tags.value_or(QList<Tag>{})) {
        out << t.name;
    }
    return out;
}

// Every call waits for an answer that the test gives by hand.
struct FakeTagRepository {
    // One entry is added for each call, in call order, so back() is the newest request and an
    // index reaches an older one. A deque keeps references to its elements valid while more are
    // appended at the end.
    std::deque<Deferred<QList<Tag>>> lists;
    std::deque<Deferred<TagPage>> pages;
    std::vector<std::int64_t> requestedPages;
    std::vector<int> requestedSizes;
    // Shared by rename and reorder: back() is the latest write of either kind.
    std::deque<Deferred<>> writes;
    std::vector<QString> renames;
    std::vector<std::pair<QList<DomainId>, QList<DomainId>>> reorders;

    QCoro::Task<QList<Tag>> list()
    {
        // A QCoro task starts at once and runs to its first suspension, so the request is in the
        // deque as soon as list() returns. The coroutine waits on its own copy, which is why a
        // test may clear the deque afterwards.
        Deferred<QList<Tag>> answer = lists.emplace_back();
        co_return co_await answer;
    }
    QCoro::Task<TagPage> page(std::int64_t page, int size)
    {
        requestedPages.push_back(page);
        requestedSizes.push_back(size);
        Deferred<TagPage> answer = pages.emplace_back();
        co_return co_await answer;
    }
    QCoro::Task<void> rename(QString name)
    {
        renames.push_back(name);
        Deferred<> answer = writes.emplace_back();
        co_await answer;
    }
    QCoro::Task<void> reorder(QList<DomainId> previousIds, QList<DomainId> orderedIds)
    {
        reorders.emplace_back(previousIds, orderedIds);
        Deferred<> answer = writes.emplace_back();
        co_await answer;
    }
};

class TagsViewModel : public ResourceViewModel<QList<Tag>> {
    Q_OBJECT
public:
    explicit TagsViewModel(FakeTagRepository& repository) : repository_(&repository) {}

    // The dragged order shows while it is being saved.
    std::optional<QList<Tag>> data() const override
    {
        // With the pending order first, a dragged list shows at once; when the controller drops
        // it, after success or failure, the loaded list shows again without further work.
        return reorder_.pending() ? reorder_.pending() : loadedData();
    }

    QCoro::Task<bool> rename(QString name)
    {
        return mutate([repository = repository_, name] { return repository->rename(name); });
    }

    QCoro::Task<bool> move(qsizetype target, qsizetype source, bool enabled = true)
    {
        // Indices refer to the order data() shows, and the current list is handed over so that the
        // controller can work out both id lists. It gets this view model, a way to reload and a
        // way to save; the reload runs after a successful save.
        return reorder_.reorder(
            enabled, [](const Tag& t) { return t.id; }, data().value_or(QList<Tag>{}), target, source, *this,
            [this] { return refresh(); },
            [repository = repository_](QList<DomainId> previousIds, QList<DomainId> orderedIds) {
                return repository->reorder(std::move(previousIds), std::move(orderedIds));
            });
    }

    const ReorderController<Tag>& reorderController() const { return reorder_; }

protected:
    QCoro::Task<QList<Tag>> fetch() override { return repository_->list(); }

private:
    FakeTagRepository* repository_;
    ReorderController<Tag> reorder_;
};

class TagPageViewModel : public PagedResourceViewModel<TagPage> {
    Q_OBJECT
public:
    explicit TagPageViewModel(FakeTagRepository& repository) : repository_(&repository) {}

    // Switches canRead() in the middle of a test; pageChanges counts the onPageChanged() calls.
    bool readable = true;
    int pageChanges = 0;

protected:
    QCoro::Task<TagPage> fetch() override { return repository_->page(page(), pageSize()); }
    std::int64_t totalOf(const TagPage& loaded) const override { return loaded.total; }
    bool canRead() const override { return readable; }
    void onPageChanged() override { ++pageChanges; }

private:
    FakeTagRepository* repository_;
};

// Lets the coalesced changed() of this turn go out.
void deliverChanges() { QCoreApplication::sendPostedEvents(); }

class ResourceViewModelTest : public ::testing::Test {
protected:
    // Declared before the view model, which keeps a pointer to it: members are built in this order
    // and destroyed in reverse.
    FakeTagRepository repository;
    TagsViewModel viewModel{repository};

    void load(QList<Tag> tags)
    {
        // The refresh has to start first, since only its call to list() creates the answer that
        // the next line resolves.
        auto task = viewModel.refresh();
        repository.lists.back().resolve(std::move(tags));
        testsupport::runTask(std::move(task));
    }
};

} // namespace

TEST_F(ResourceViewModelTest, ChangesAreCoalescedPerTurnAndSilencedByDispose)
{
    int changes = 0;
    QObject::connect(&viewModel, &DisposeGuard::changed, [&] { ++changes; });
    viewModel.notifyListeners();
    viewModel.notifyListeners();
    auto refresh = viewModel.refresh();  // sets several fields and notifies again
    // The three sources of change in this turn must end in one signal, sent only when posted
    // events are delivered.
    deliverChanges();
    EXPECT_EQ(changes, 1);

    // This change is scheduled but not delivered when dispose() comes, so the count must stay at 1
    // even though the events are sent afterwards.
    viewModel.notifyListeners();
    viewModel.dispose();
    repository.lists.back().resolve({tag("1", "a")});
    deliverChanges();
    EXPECT_EQ(changes, 1);  // neither the scheduled change nor the late answer
    EXPECT_FALSE(viewModel.data());
    EXPECT_TRUE(viewModel.loading());  // frozen as it was
}

TEST_F(ResourceViewModelTest, RefreshOnDisposedViewModelFetchesNothing)
{
    viewModel.dispose();
    testsupport::runTask(viewModel.refresh());
    EXPECT_TRUE(repository.lists.empty());
    EXPECT_FALSE(viewModel.loading());
}

TEST_F(ResourceViewModelTest, OnlyTheLatestOfOverlappingRefreshesWrites)
{
    for (const bool latestFirst : {false, true}) {
        SCOPED_TRACE(latestFirst ? "latest answers first" : "earlier answers first");
        // Drops the answers of the previous pass, so that 0 is again the earlier request and 1 the
        // latest.
        repository.lists.clear();
        auto earlier = viewModel.refresh();
        auto latest = viewModel.refresh();
        ASSERT_EQ(repository.lists.size(), 2U);
        if (latestFirst) {
            repository.lists[1].resolve({tag("2", "new")});
            EXPECT_FALSE(viewModel.loading());
            repository.lists[0].resolve({tag("1", "old")});
        } else {
            repository.lists[0].resolve({tag("1", "old")});
            EXPECT_TRUE(viewModel.loading());  // the stale answer ends silently
            EXPECT_NE(names(viewModel.data()), QStringList{QStringLiteral("old")});
            repository.lists[1].resolve({tag("2", "new")});
        }
        testsupport::runTask(std::move(earlier));
        testsupport::runTask(std::move(latest));
        EXPECT_EQ(names(viewModel.data()), QStringList{QStringLiteral("new")});
        EXPECT_FALSE(viewModel.loading());
    }
}

TEST_F(ResourceViewModelTest, FailedRefreshClearsDataAndTheNextClearsTheError)
{
    load({tag("1", "a")});
    auto failing = viewModel.refresh();
    EXPECT_EQ(names(viewModel.data()), QStringList{QStringLiteral("a")});  // old data stays while loading
    repository.lists.back().fail(FormatFailure(QStringLiteral("接口字段 id 必须为字符串")));
    testsupport::runTask(std::move(failing));
    // A failed reload removes the old list, which was still shown while loading, and leaves the
    // message in its place.
    EXPECT_FALSE(viewModel.data());
    EXPECT_EQ(viewModel.error(), QStringLiteral("请联系管理员"));

    auto next = viewModel.refresh();
    EXPECT_FALSE(viewModel.error());
    EXPECT_TRUE(viewModel.loading());
    repository.lists.back().fail(ApiFailure(QStringLiteral("服务暂时不可用，请稍后重试"), 502));
    testsupport::runTask(std::move(next));
    EXPECT_EQ(viewModel.error(), QStringLiteral("服务暂时不可用，请稍后重试"));
}

TEST_F(ResourceViewModelTest, AnswerAfterTheViewModelIsGoneIsDropped)
{
    FakeTagRepository repo;
    // Created with new so the test can destroy it while its request is open; the coroutine then
    // resumes with no view model left to write to.
    auto* gone = new TagsViewModel(repo);
    auto refresh = gone->refresh();
    delete gone;
    repo.lists.back().resolve({tag("1", "a")});
    testsupport::runTask(std::move(refresh));
}

TEST_F(ResourceViewModelTest, OneMutateAtATime)
{
    load({tag("1", "a")});
    auto first = viewModel.rename(QStringLiteral("b"));
    EXPECT_TRUE(viewModel.mutating());
    EXPECT_FALSE(testsupport::runTask(viewModel.rename(QStringLiteral("c"))));
    EXPECT_EQ(repository.renames, std::vector<QString>{QStringLiteral("b")});  // the second action never ran
    EXPECT_TRUE(viewModel.mutating());
    EXPECT_FALSE(viewModel.error());

    repository.writes.back().resolve();
    EXPECT_EQ(repository.lists.size(), 2U);  // reloads after the change
    EXPECT_TRUE(viewModel.mutating());       // until that reload ends
    repository.lists.back().resolve({tag("1", "b")});
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    EXPECT_FALSE(viewModel.mutating());
    EXPECT_EQ(names(viewModel.data()), QStringList{QStringLiteral("b")});
}

TEST_F(ResourceViewModelTest, FailedMutateKeepsItsMessageAndDataAndReloadsNothing)
{
    load({tag("1", "a")});
    auto change = viewModel.rename(QStringLiteral("b"));
    repository.writes.back().fail(ApiFailure(QStringLiteral("名称已存在"), 409));
    EXPECT_FALSE(testsupport::runTask(std::move(change)));
    EXPECT_EQ(viewModel.error(), QStringLiteral("名称已存在"));
    EXPECT_EQ(names(viewModel.data()), QStringList{QStringLiteral("a")});
    // Still just the request from load(): a failed change starts no reload.
    EXPECT_EQ(repository.lists.size(), 1U);
    EXPECT_FALSE(viewModel.mutating());

    // A disposed view model refuses, and one disposed mid-change stays untouched.
    auto late = viewModel.rename(QStringLiteral("c"));
    viewModel.dispose();
    repository.writes.back().fail(ApiFailure(QStringLiteral("x")));
    EXPECT_FALSE(testsupport::runTask(std::move(late)));
    // Neither the late failure x nor the earlier message about the name may be there.
    EXPECT_FALSE(viewModel.error());
    EXPECT_FALSE(testsupport::runTask(viewModel.rename(QStringLiteral("d"))));
}

TEST_F(ResourceViewModelTest, ReorderShowsTheNewOrderAndSavesBothIdLists)
{
    load({tag("1", "a"), tag("2", "b"), tag("3", "c")});
    // Target comes first, then source: the item at index 2 goes to index 0, so a, b, c becomes c,
    // a, b and the ids 1, 2, 3 become 3, 1, 2.
    auto move = viewModel.move(0, 2);
    EXPECT_EQ(names(viewModel.data()), (QStringList{"c", "a", "b"}));
    ASSERT_EQ(repository.reorders.size(), 1U);
    const auto& [previousIds, orderedIds] = repository.reorders[0];
    EXPECT_EQ(previousIds, (QList<DomainId>{DomainId("1"), DomainId("2"), DomainId("3")}));
    EXPECT_EQ(orderedIds, (QList<DomainId>{DomainId("3"), DomainId("1"), DomainId("2")}));

    // Refused while that order is still saving.
    EXPECT_FALSE(testsupport::runTask(viewModel.move(1, 0)));
    EXPECT_EQ(repository.reorders.size(), 1U);

    repository.writes.back().resolve();
    ASSERT_EQ(repository.lists.size(), 2U);  // the reload
    // The pending order is kept until the reload has ended, so the old order does not flash up
    // between save and answer.
    EXPECT_TRUE(viewModel.reorderController().pending());
    repository.lists.back().resolve({tag("3", "c"), tag("1", "a"), tag("2", "b")});
    EXPECT_TRUE(testsupport::runTask(std::move(move)));
    EXPECT_FALSE(viewModel.reorderController().pending());
    EXPECT_EQ(names(viewModel.data()), (QStringList{"c", "a", "b"}));
}

TEST_F(ResourceViewModelTest, FailedReorderFallsBackToTheLoadedOrder)
{
    load({tag("1", "a"), tag("2", "b")});
    auto move = viewModel.move(1, 0);
    EXPECT_EQ(names(viewModel.data()), (QStringList{"b", "a"}));
    repository.writes.back().fail(ApiFailure(QStringLiteral("排序已变化，请刷新后重试"), 409));
    EXPECT_FALSE(testsupport::runTask(std::move(move)));
    EXPECT_FALSE(viewModel.reorderController().pending());
    EXPECT_EQ(viewModel.error(), QStringLiteral("排序已变化，请刷新后重试"));
    // The loaded list was not altered by the drag, so dropping the pending order brings a, b back
    // without a new list being answered.
    EXPECT_EQ(names(viewModel.data()), (QStringList{"a", "b"}));
    EXPECT_FALSE(viewModel.mutating());
}

TEST_F(ResourceViewModelTest, ReorderRefusals)
{
    load({tag("1", "a"), tag("2", "b")});
    struct Refusal {
        const char* name;
        qsizetype target;
        qsizetype source;
        bool enabled;
    };
    // With two items the valid indices are 0 and 1, so target 2 is one past the end.
    for (const auto& r : std::vector<Refusal>{{"disabled", 1, 0, false},
                                              {"equal indices", 1, 1, true},
                                              {"target out of range", 2, 0, true},
                                              {"negative source", 0, -1, true}}) {
        EXPECT_FALSE(testsupport::runTask(viewModel.move(r.target, r.source, r.enabled))) << r.name;
    }
    auto loading = viewModel.refresh();
    EXPECT_FALSE(testsupport::runTask(viewModel.move(1, 0))) << "while loading";
    repository.lists.back().resolve({tag("1", "a"), tag("2", "b")});
    auto renaming = viewModel.rename(QStringLiteral("x"));
    EXPECT_FALSE(testsupport::runTask(viewModel.move(1, 0))) << "while mutating";
    EXPECT_TRUE(repository.reorders.empty());
    EXPECT_FALSE(viewModel.reorderController().pending());
    // Ends the rename, then the reload it starts. The order matters: that reload's entry is in the
    // deque only after the write is resolved.
    repository.writes.back().resolve();
    repository.lists.back().resolve({});
}

class PagedResourceViewModelTest : public ::testing::Test {
protected:
    FakeTagRepository repository;
    TagPageViewModel viewModel{repository};

    // Resolves the newest page request. When a refresh steps back to another page it sends a
    // second request, which needs its own answer.
    void answer(std::int64_t total) { repository.pages.back().resolve(TagPage{{}, total}); }
    // Brings the view model to a page and then clears the page log and the counter, so each test
    // counts from zero. The page must exist for the given total: with the ten items per page used
    // at the start, 30 allows pages 1 to 3.
    void showPage(std::int64_t page, std::int64_t total)
    {
        // The lambda's captures live in a temporary closure, so the coroutine has to finish within
        // this full expression, as runTask makes it do.
        testsupport::runTask([&]() -> QCoro::Task<void> {
            auto first = viewModel.refresh();
            answer(total);
            co_await std::move(first);
        }());
        if (page != 1) {
            auto go = viewModel.goToPage(page);
            answer(total);
            testsupport::runTask(std::move(go));
        }
        ASSERT_EQ(viewModel.page(), page);
        repository.requestedPages.clear();
        viewModel.pageChanges = 0;
    }
};

TEST_F(PagedResourceViewModelTest, ShrunkListMovesBackToItsLastPageByItself)
{
    showPage(3, 30);
    auto refresh = viewModel.refresh();
    answer(15);  // page 3 no longer exists
    // 15 items at ten per page give two pages, so the refresh asks for page 2 by itself.
    ASSERT_EQ(repository.requestedPages, (std::vector<std::int64_t>{3, 2}));
    answer(15);
    testsupport::runTask(std::move(refresh));
    EXPECT_EQ(viewModel.page(), 2);
    // The automatic step back is not reported through onPageChanged().
    EXPECT_EQ(viewModel.pageChanges, 0);

    // An empty list still has one page.
    auto empty = viewModel.refresh();
    // The first answer belongs to page 2, the second to page 1, to which the empty total moves it.
    answer(0);
    answer(0);
    testsupport::runTask(std::move(empty));
    EXPECT_EQ(viewModel.page(), 1);
    EXPECT_EQ(viewModel.lastPage(), 1);
}

TEST_F(PagedResourceViewModelTest, StalePagedRefreshDoesNotMoveThePage)
{
    showPage(3, 30);
    auto stale = viewModel.refresh();
    auto latest = viewModel.refresh();
    repository.pages[repository.pages.size() - 1].resolve(TagPage{{}, 30});
    // A total of 5 would leave only one page. Were this stale answer used, the view model would go
    // to page 1 and send a third request.
    repository.pages[repository.pages.size() - 2].resolve(TagPage{{}, 5});
    testsupport::runTask(std::move(stale));
    testsupport::runTask(std::move(latest));
    EXPECT_EQ(viewModel.page(), 3);
    EXPECT_EQ(repository.requestedPages.size(), 2U);
}

TEST_F(PagedResourceViewModelTest, PageSizeChange)
{
    showPage(2, 100);
    // 10 is the size in use and changes nothing; 25 differs from it but is not accepted either.
    for (const int refused : {25, 10}) {
        testsupport::runTask(viewModel.changePageSize(refused));
        EXPECT_TRUE(repository.requestedPages.empty()) << refused;
    }
    auto change = viewModel.changePageSize(50);
    // Page and size change as soon as the call is made, before the answer; the new size has to be
    // in the very request that goes out.
    EXPECT_EQ(viewModel.page(), 1);
    EXPECT_EQ(viewModel.pageSize(), 50);
    EXPECT_EQ(viewModel.pageChanges, 1);
    EXPECT_EQ(repository.requestedSizes.back(), 50);
    answer(100);
    testsupport::runTask(std::move(change));
    EXPECT_EQ(viewModel.lastPage(), 2);
}

TEST_F(PagedResourceViewModelTest, GoToPageRefusals)
{
    showPage(2, 50);  // five pages
    // 0 lies below the first page, 6 beyond the last, and 2 is the page already shown.
    for (const std::int64_t n : {0, 6, 2}) {
        testsupport::runTask(viewModel.goToPage(n));
        EXPECT_TRUE(repository.requestedPages.empty()) << n;
    }
    viewModel.readable = false;
    testsupport::runTask(viewModel.goToPage(3));
    EXPECT_TRUE(repository.requestedPages.empty()) << "unreadable";
    viewModel.readable = true;

    auto loading = viewModel.refresh();
    testsupport::runTask(viewModel.goToPage(3));
    testsupport::runTask(viewModel.changePageSize(20));
    EXPECT_EQ(repository.requestedPages.size(), 1U) << "while loading";
    answer(50);
    testsupport::runTask(std::move(loading));

    // Without the reload after the change no page request is added, so the count of 1 still stands
    // for the refresh above.
    auto mutating = viewModel.mutate([repo = &repository] { return repo->rename(QStringLiteral("x")); },
                                     {.refreshAfter = false});
    testsupport::runTask(viewModel.goToPage(3));
    EXPECT_EQ(repository.requestedPages.size(), 1U) << "while mutating";
    repository.writes.back().resolve();
    EXPECT_TRUE(testsupport::runTask(std::move(mutating)));
    EXPECT_EQ(viewModel.pageChanges, 0);

    auto go = viewModel.goToPage(5);
    // The accepted move shows before its answer arrives, and it is the first one this test sees
    // counted.
    EXPECT_EQ(viewModel.page(), 5);
    EXPECT_EQ(viewModel.pageChanges, 1);
    answer(50);
    testsupport::runTask(std::move(go));
}

#include "view_model_bases_test.moc"
