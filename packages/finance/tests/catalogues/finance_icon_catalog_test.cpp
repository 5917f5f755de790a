// The icon catalogue and one icon selection against a scripted loopback server.

#include "finance/view_models/catalogues/finance_icon_catalog.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"

#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace finance;
using foundation::ApiFailure;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const std::string kIcons = "/api/finance/icons";

DomainId id(const char* text) { return DomainId(QString::fromLatin1(text)); }

// Writes the array by hand: a length above 1 means an entry already follows the bracket, so a
// comma is due. No entries give "[]", and {"2", ""} gives an entry with an empty url. Nothing is
// escaped, so the texts must not contain quotes or backslashes.
std::string list(std::initializer_list<std::pair<const char*, const char*>> icons)
{
    std::string out = "[";
    for (const auto& [i, url] : icons) {
        if (out.size() > 1) {
            out += ",";
        }
        out += std::string(R"({"id":")") + i + R"(","url":")" + url + R"("})";
    }
    return out + "]";
}

// Reduces entries to their ids in list order, so one comparison covers order, missing entries and
// duplicates.
QStringList ids(const QList<FinanceIconEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries) {
        out.append(e.id.value());
    }
    return out;
}

// Every test starts with a server holding icons 1, 2 and 3, but with nothing loaded yet. The token
// is set directly, without a sign-in, and the counter records each change signal of the catalogue.
struct CatalogTest : ::testing::Test {
    CatalogTest()
    {
        api.setToken(QStringLiteral("t"));
        server.on("GET", kIcons, Answer::envelope(list({{"1", "u1"}, {"2", "u2"}, {"3", "u3"}})));
        QObject::connect(&catalog, &foundation::DisposeGuard::changed, [this] { ++notified; });
    }
    // Listing and uploading share one path, so uploads are subtracted: one load and one upload
    // make 2 - 1 = 1. Reordering and deleting use longer paths.
    std::size_t loads() const { return server.requestsTo(kIcons).size() - uploads(); }
    std::size_t uploads() const
    {
        std::size_t n = 0;
        for (const auto& r : server.requestsTo(kIcons)) {
            n += r.method == "POST" ? 1 : 0;
        }
        return n;
    }

    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    int notified = 0;
};

// By default everything is allowed and no icon is in use, so a test states only what it restricts.
// The right is a function rather than a flag because it may change while an action is running.
FinanceIconSelection::Options options(std::function<bool()> canManage = [] { return true; },
                                      std::function<bool(const DomainId&)> inUse = [](const DomainId&) { return false; })
{
    FinanceIconSelection::Options o;
    o.canManage = std::move(canManage);
    o.isInUse = std::move(inUse);
    return o;
}

} // namespace

TEST_F(CatalogTest, OverlappingLoadsShareOneRequestAndALoadedCatalogueAsksNoMore)
{
    auto first = catalog.load();
    auto second = catalog.load();
    // Even a forced load joins the request under way instead of sending another. All three calls
    // are made before the first is awaited; awaiting them one by one would not overlap.
    auto refresh = catalog.load(true);
    EXPECT_EQ(ids(runTask(std::move(first))), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ids(runTask(std::move(second))), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ids(runTask(std::move(refresh))), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(loads(), 1u);
    EXPECT_TRUE(catalog.loaded());
    EXPECT_EQ(catalog.url(id("2")), QStringLiteral("u2"));
    EXPECT_EQ(catalog.url(id("9")), std::nullopt);

    EXPECT_EQ(ids(runTask(catalog.load())), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"1", "2", "3"}));  // answering keeps the list
    // Once nothing is pending, force does send a request although the catalogue counts as loaded.
    runTask(catalog.load(true));
    EXPECT_EQ(loads(), 2u);
}

TEST_F(CatalogTest, AnEntryWithoutUrlKeepsAskingAndAnEmptyLibraryIsLoaded)
{
    // The answers are used up in turn, one per request, so the load count also tells which answer
    // the catalogue has seen.
    server.onSequence("GET", kIcons,
                      {Answer::envelope(list({{"1", "u1"}, {"2", ""}})), Answer::envelope(list({{"1", "u1"}, {"2", ""}})),
                       Answer::envelope("[]")});
    runTask(catalog.load());
    // An entry with an empty url is listed, but it keeps the catalogue from counting as loaded, so
    // a plain load asks again. An empty library has no such entry and is complete: the fourth load
    // sends nothing and the count stays at 3.
    EXPECT_FALSE(catalog.loaded());
    EXPECT_EQ(catalog.icons().size(), 2);
    runTask(catalog.load());
    EXPECT_EQ(loads(), 2u);
    runTask(catalog.load());
    EXPECT_TRUE(catalog.loaded());
    EXPECT_TRUE(catalog.icons().isEmpty());
    runTask(catalog.load());
    EXPECT_EQ(loads(), 3u);
}

TEST_F(CatalogTest, AFailedLoadReachesEveryWaiterAndKeepsTheList)
{
    runTask(catalog.load());
    server.on("GET", kIcons, Answer::envelope("null", 500, "图标服务异常"));
    // The load is forced because a loaded catalogue would answer from its list and never meet the
    // failure.
    auto a = catalog.load(true);
    auto b = catalog.load(true);
    for (auto* task : {&a, &b}) {
        try {
            runTask(std::move(*task));
            // Records the failure without leaving the test, so the second waiter is checked as
            // well.
            ADD_FAILURE() << "the load should fail";
        } catch (const ApiFailure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("图标服务异常"));
        }
    }
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"1", "2", "3"}));
}

TEST_F(CatalogTest, UploadPutsTheEntryFirstWithoutADuplicate)
{
    runTask(catalog.load());
    // The server answers with an id the catalogue already holds. The old entry has to go and the
    // new one takes the front: 1, 2, 3 becomes 2, 1, 3, with the new url.
    server.on("POST", kIcons, Answer::envelope(R"({"id":"2","url":"u2-new"})"));
    const auto entry = runTask(catalog.upload(PickedFile{QStringLiteral("a.png"), QByteArray("png")}));
    EXPECT_EQ(entry.id, id("2"));
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(catalog.url(id("2")), QStringLiteral("u2-new"));
    const auto sent = server.requestsTo(kIcons).back();
    ASSERT_EQ(sent.parts.size(), 1u);
    EXPECT_EQ(sent.parts[0].name, "file");
    EXPECT_EQ(sent.parts[0].filename, "a.png");
}

TEST_F(CatalogTest, AFailedReorderShowsTheOldOrderAndA409TheServers)
{
    runTask(catalog.load());
    auto reordered = catalog.icons();
    // Moving index 0 to index 2 turns 1, 2, 3 into 2, 3, 1. This is done on a copy, so the
    // catalogue changes only through the call below.
    reordered.move(0, 2);
    server.on("PUT", kIcons + "/order", Answer::envelope("null", 500, "排序失败"));
    // The task is held back so the new order can be seen before the server's refusal is processed;
    // awaiting it then restores the old one.
    auto task = catalog.reorder(reordered);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"2", "3", "1"}));  // shown at once
    EXPECT_THROW(runTask(std::move(task)), ApiFailure);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"1", "2", "3"}));
    const auto body = foundation::Json::parse(server.requestsTo(kIcons + "/order").back().body);
    // The order before the move goes along with the new one, so it must be captured before the
    // list is changed on screen.
    EXPECT_EQ(body.dump(), R"({"previous_ids":["1","2","3"],"ordered_ids":["2","3","1"]})");

    server.on("PUT", kIcons + "/order", Answer::json(409, R"({"code":409,"message":"图标已变更","data":null})"));
    // After a conflict the old order is no longer the truth either. The server now has only 3 and
    // 1, and that is what the catalogue must show by the time the failure reaches the caller.
    server.on("GET", kIcons, Answer::envelope(list({{"3", "u3"}, {"1", "u1"}})));
    EXPECT_THROW(runTask(catalog.reorder(reordered)), ApiFailure);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"3", "1"}));
}

TEST_F(CatalogTest, DeleteRemovesTheEntryAndA404ReloadsFirst)
{
    runTask(catalog.load());
    server.on("DELETE", kIcons + "/2", Answer::envelope("null"));
    runTask(catalog.remove(id("2")));
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"1", "3"}));

    server.on("DELETE", kIcons + "/3", Answer::json(404, R"({"code":404,"message":"图标不存在","data":null})"));
    // The server no longer knows icon 3, so the reload has to finish before the failure is passed
    // on. Otherwise the caller would still see the missing icon.
    server.on("GET", kIcons, Answer::envelope(list({{"1", "u1"}})));
    EXPECT_THROW(runTask(catalog.remove(id("3"))), ApiFailure);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"1"}));
}

TEST_F(CatalogTest, ACatalogueDisposedDuringALoadAnswersTheOldListAndTellsNobody)
{
    runTask(catalog.load());
    // Lets pending events of the first load run out before the baseline is taken; a late one would
    // be counted against the disposed catalogue.
    testsupport::drainEvents();
    const int before = notified;
    server.on("GET", kIcons, Answer::envelope(list({{"9", "u9"}})));
    auto task = catalog.load(true);
    catalog.dispose();
    // The waiter is still answered after the disposal, with the list as it stood. The new icon 9
    // is dropped, and no change is signalled.
    EXPECT_EQ(ids(runTask(std::move(task))), (QStringList{"1", "2", "3"}));
    testsupport::drainEvents();
    EXPECT_EQ(notified, before);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"1", "2", "3"}));
}

TEST_F(CatalogTest, SelectChoosesOnlyHeldIconsAndNoneClears)
{
    runTask(catalog.load());
    QList<std::optional<DomainId>> told;
    auto o = options();
    o.onSelected = [&told](std::optional<DomainId> i) { told.append(i); };
    o.selectedId = id("1");
    FinanceIconSelection selection(&catalog, o);
    // An id the catalogue does not hold is ignored, and the earlier choice stays.
    selection.select(id("9"));
    EXPECT_EQ(selection.selectedId(), id("1"));
    selection.select(id("1"));  // the same again tells nobody
    EXPECT_TRUE(told.isEmpty());
    selection.select(std::nullopt);
    EXPECT_EQ(told, (QList<std::optional<DomainId>>{std::nullopt}));
    EXPECT_EQ(selection.selectedUrl(), QString());
    selection.select(id("3"));
    EXPECT_EQ(selection.selectedUrl(), QStringLiteral("u3"));
    // One call for clearing and one for icon 3; the unknown id and the repeated choice added none.
    EXPECT_EQ(told.size(), 2);
}

TEST_F(CatalogTest, AnIconInUseIsNeverArmedAndEachAttemptAnnouncesAgain)
{
    runTask(catalog.load());
    FinanceIconSelection selection(&catalog, options([] { return true; }, [](const DomainId& i) { return i == id("2"); }));
    selection.toggleDeleteCandidate(id("1"));
    EXPECT_EQ(selection.deleteCandidate(), id("1"));
    // Trying an icon in use also disarms the one armed before, so a following delete cannot hit
    // icon 1 by surprise.
    selection.toggleDeleteCandidate(id("2"));
    EXPECT_EQ(selection.deleteCandidate(), std::nullopt);
    EXPECT_EQ(selection.actionError(), QStringLiteral("该图标正在被收支分类使用，不能删除"));
    // The second attempt yields the same text, so the text alone cannot show that something
    // happened. The serial rises by 1 each time.
    const auto serial = selection.actionErrorSerial();
    selection.toggleDeleteCandidate(id("2"));
    EXPECT_EQ(selection.actionErrorSerial(), serial + 1);
    // The first toggle arms the icon and the second disarms it. The error left by icon 2 is gone
    // afterwards as well.
    selection.toggleDeleteCandidate(id("1"));
    selection.toggleDeleteCandidate(id("1"));
    EXPECT_EQ(selection.deleteCandidate(), std::nullopt);
    EXPECT_EQ(selection.actionError(), std::nullopt);
}

TEST_F(CatalogTest, OnlyTheArmedIconIsDeletedAndTheChosenOneIsClearedSilently)
{
    runTask(catalog.load());
    server.on("DELETE", kIcons + "/1", Answer::envelope("null"));
    int told = 0;
    auto o = options();
    o.onSelected = [&told](std::optional<DomainId>) { ++told; };
    o.selectedId = id("1");
    FinanceIconSelection selection(&catalog, o);
    // Deleting takes two steps, and without arming first the call ends quietly with no request.
    runTask(selection.remove(id("1")));  // not armed
    EXPECT_TRUE(server.requestsTo(kIcons + "/1").empty());
    selection.toggleDeleteCandidate(id("1"));
    runTask(selection.remove(id("1")));
    EXPECT_EQ(server.requestsTo(kIcons + "/1").size(), 1u);
    EXPECT_EQ(selection.selectedId(), std::nullopt);
    EXPECT_EQ(selection.deleteCandidate(), std::nullopt);
    EXPECT_FALSE(selection.deleting());
    // The deleted icon was the chosen one, so the choice is dropped, but the callback stays
    // silent: it reports choices made by the user, not this side effect.
    EXPECT_EQ(told, 0);
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"2", "3"}));
}

TEST_F(CatalogTest, UploadAsksTheRightAgainAfterThePickAndReportsThePickersRefusal)
{
    runTask(catalog.load());
    server.on("POST", kIcons, Answer::envelope(R"({"id":"7","url":"u7"})"));
    bool may = true;
    // Holds the picker open, so the test can withdraw the right between the start of the upload
    // and the pick.
    testsupport::Deferred<std::optional<PickedFile>> picked;
    auto o = options([&may] { return may; });
    o.pickIcon = [&picked]() -> QCoro::Task<std::optional<PickedFile>> { co_return co_await picked; };
    FinanceIconSelection selection(&catalog, o);
    auto task = selection.upload();
    EXPECT_TRUE(selection.uploading());
    may = false;
    picked.resolve(PickedFile{QStringLiteral("a.png"), QByteArray("x")});
    runTask(std::move(task));
    // The right was there at the start and gone after the pick, so the file must not be sent. The
    // uploading flag has to be cleared on this path too, or the selection would stay busy.
    EXPECT_EQ(uploads(), 0u);
    EXPECT_FALSE(selection.uploading());

    may = true;
    o.pickIcon = []() -> QCoro::Task<std::optional<PickedFile>> {
        throw ApiFailure(QStringLiteral("请选择不超过 5 MB 的 JPG 或 PNG 图片"));
        // Never reached, but it makes the lambda a coroutine: the exception is kept in the task
        // and appears when that is awaited, not at the call.
        co_return std::nullopt;
    };
    FinanceIconSelection refused(&catalog, o);
    runTask(refused.upload());
    EXPECT_EQ(refused.actionError(), QStringLiteral("请选择不超过 5 MB 的 JPG 或 PNG 图片"));
}

TEST_F(CatalogTest, UploadSelectsTheNewIconUnlessTheSelectionWasDisposed)
{
    runTask(catalog.load());
    server.on("POST", kIcons, Answer::envelope(R"({"id":"7","url":"u7"})"));
    QList<std::optional<DomainId>> told;
    auto o = options();
    o.onSelected = [&told](std::optional<DomainId> i) { told.append(i); };
    o.pickIcon = []() -> QCoro::Task<std::optional<PickedFile>> {
        co_return PickedFile{QStringLiteral("a.png"), QByteArray("bytes")};
    };
    {
        FinanceIconSelection selection(&catalog, o);
        runTask(selection.upload());
        EXPECT_EQ(selection.selectedId(), id("7"));
        EXPECT_EQ(selection.pickedBytes(), QByteArray("bytes"));
        EXPECT_EQ(told, (QList<std::optional<DomainId>>{id("7")}));
    }
    told.clear();
    server.on("POST", kIcons, Answer::envelope(R"({"id":"8","url":"u8"})"));
    FinanceIconSelection gone(&catalog, o);
    auto task = gone.upload();
    // Disposed while the upload is under way. The upload still completes and the catalogue, which
    // is shared, gets icon 8 at the front, but the selection neither chooses it nor calls back.
    gone.dispose();
    runTask(std::move(task));
    EXPECT_EQ(gone.selectedId(), std::nullopt);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(ids(catalog.icons()).first(), QStringLiteral("8"));
}

TEST_F(CatalogTest, ReorderMovesTheDraggedIconIntoTheTargetsPlaceOneActionAtATime)
{
    runTask(catalog.load());
    server.on("PUT", kIcons + "/order", Answer::envelope("null"));
    FinanceIconSelection selection(&catalog, options());
    // Icon 1 is dropped on icon 3 and takes its index, 2, while the others move up: 1, 2, 3
    // becomes 2, 3, 1. Until the task is awaited the selection is busy and refuses other actions.
    auto task = selection.reorder(id("1"), id("3"));
    EXPECT_TRUE(selection.reordering());
    selection.toggleDeleteCandidate(id("2"));  // busy: refused
    EXPECT_EQ(selection.deleteCandidate(), std::nullopt);
    runTask(std::move(task));
    EXPECT_EQ(ids(catalog.icons()), (QStringList{"2", "3", "1"}));
    // Dropping an icon on itself changes nothing, so the request count stays at 1, as it does
    // below for a selection without the right.
    runTask(selection.reorder(id("2"), id("2")));
    EXPECT_EQ(server.requestsTo(kIcons + "/order").size(), 1u);

    FinanceIconSelection withoutRight(&catalog, options([] { return false; }));
    runTask(withoutRight.reorder(id("2"), id("1")));
    EXPECT_EQ(server.requestsTo(kIcons + "/order").size(), 1u);
}
