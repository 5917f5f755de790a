/*
 * Drives a form's view model through one send: the check of the write right, the building of the
 * body, the request, and the callback after a save. The fixture supplies these steps as small
 * functions and counts the calls, so a test can tell how far a send got. Failures travel as
 * exception pointers and are thrown either while the body is built or inside the request's task. A
 * send returns whether it went through, and the message, the toast or the field errors can hold
 * the reason when it did not. After one successful send the same form refuses another.
 */
#include "finance/view_models/ledger/finance_form_view_model.h"

#include "foundation/core/format_failure.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace finance;
using foundation::ApiFailure;
using foundation::FieldFailures;
using foundation::FormatFailure;
using foundation::Json;
using testsupport::runTask;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

QCoro::Task<void> succeed(int* calls)
{
    ++*calls;
    co_return;
}

QCoro::Task<void> nothing()
{
    co_return;
}

// The unreachable co_return makes this a coroutine. Without it the exception would leave the call
// itself instead of being stored in the task and thrown where the task is awaited.
QCoro::Task<void> fail(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    co_return;
}

struct FinanceFormTest : ::testing::Test {
    foundation::ApiClient api{QStringLiteral("http://127.0.0.1:9")};
    // Built from api, so api has to be declared first.
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    bool writable = true;
    int saves = 0;
    std::exception_ptr saveFailure;
    // The callbacks read writable and saveFailure at the time of the call, so a test can change
    // them after the form exists. Both are declared above the form and outlive it.
    FinanceFormViewModel form{repository,
                              [this]() -> QCoro::Task<void> {
                                  ++saves;
                                  return saveFailure ? fail(saveFailure) : nothing();
                              },
                              [this] { return writable; }};
    int requests = 0;
    Json sentBody;

    // Sends through the fixture's form and waits for the end. The body is recorded even when the
    // request then fails, but requests goes up on success alone.
    bool send(std::function<Json()> build, std::exception_ptr requestFailure = nullptr)
    {
        // This lambda is not a coroutine itself, it only hands on a task from a free function. The
        // task therefore does not depend on the lambda's captures staying alive.
        return runTask(form.send(std::move(build), [this, requestFailure](Json body) -> QCoro::Task<void> {
            sentBody = std::move(body);
            return requestFailure ? fail(requestFailure) : succeed(&requests);
        }));
    }
};

} // namespace

TEST_F(FinanceFormTest, SendsOnceAndStaysSaved)
{
    int changes = 0;
    QObject::connect(&form, &FinanceFormViewModel::changed, [&] { ++changes; });
    EXPECT_TRUE(send([] { return Json{{"title", "x"}}; }));
    EXPECT_EQ(sentBody, (Json{{"title", "x"}}));
    EXPECT_TRUE(form.saved());
    EXPECT_FALSE(form.busy());
    EXPECT_EQ(saves, 1);
    // The form is already saved, so this send is refused and the request count below stays at 1.
    EXPECT_FALSE(send([] { return Json::object(); }));
    EXPECT_EQ(requests, 1);
    testsupport::drainEvents();
    // A lower bound, because how many notifications one send gives is not fixed here.
    EXPECT_GE(changes, 1);
}

TEST_F(FinanceFormTest, RefusesWithoutTheWriteRight)
{
    // The form was built while this was true, so the refusal shows that the right is asked for
    // again at each use.
    writable = false;
    EXPECT_FALSE(form.allowed());
    EXPECT_FALSE(send([] { return Json::object(); }));
    EXPECT_EQ(form.message(), u("当前角色没有经营收支编辑权限"));
    EXPECT_EQ(requests, 0);
}

TEST_F(FinanceFormTest, FailuresLandWhereTheSheetShowsThem)
{
    // One failure, where it is thrown, and where it must show up. The same kind of failure can
    // land in different places: a FormatFailure while building shows its own text as the message,
    // but one from the answer becomes a general toast.
    struct Case {
        const char* name;
        bool inBuild;
        std::exception_ptr failure;
        std::optional<QString> message;
        std::optional<QString> toast;
        bool fields;
    };
    const std::vector<Case> cases{
        {"field failures in build", true,
         std::make_exception_ptr(FieldFailures({{u("title"), u("请填写标题")}, {u("amount"), u("请填写相关金额")}})),
         std::nullopt, std::nullopt, true},
        {"format failure in build", true, std::make_exception_ptr(FormatFailure(u("请参考：2026-01-01的格式"))),
         u("请参考：2026-01-01的格式"), std::nullopt, false},
        {"api failure in build", true, std::make_exception_ptr(ApiFailure(u("无法构建"))), u("无法构建"), std::nullopt,
         false},
        {"field failures from the server", false,
         std::make_exception_ptr(FieldFailures({{u("title"), u("请填写标题")}, {u("amount"), u("请填写相关金额")}})),
         std::nullopt, std::nullopt, true},
        {"malformed answer", false, std::make_exception_ptr(FormatFailure(u("接口字段 id 必须为字符串"))), std::nullopt,
         u("请联系管理员"), false},
        {"server refusal", false, std::make_exception_ptr(ApiFailure(u("流水已变更"), 409)), std::nullopt,
         u("流水已变更"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model per case keeps one case's errors out of the next. The callback after a save
        // is left empty, as no case gets that far.
        FinanceFormViewModel fresh(repository, {}, [] { return true; });
        const auto failure = c.failure;
        const bool inBuild = c.inBuild;
        const bool sent = runTask(fresh.send(
            [failure, inBuild]() -> Json {
                if (inBuild) {
                    std::rethrow_exception(failure);
                }
                return Json::object();
            },
            [failure](Json) { return fail(failure); }));
        EXPECT_FALSE(sent);
        EXPECT_FALSE(fresh.busy());
        EXPECT_FALSE(fresh.saved());
        EXPECT_EQ(fresh.message(), c.message);
        EXPECT_EQ(fresh.failure(), c.toast);
        // Both cases with field failures name two fields, title and amount. The others must leave
        // the map empty.
        EXPECT_EQ(fresh.fieldErrors().size(), c.fields ? 2u : 0u);
    }
}

TEST_F(FinanceFormTest, OnSavedFailureStillCountsAsSaved)
{
    // Makes the callback after the save fail, not the request. The record is already stored by
    // then, so the send still counts as a success and shows no failure.
    saveFailure = std::make_exception_ptr(ApiFailure(u("刷新失败")));
    EXPECT_TRUE(send([] { return Json::object(); }));
    EXPECT_TRUE(form.saved());
    EXPECT_FALSE(form.busy());
    EXPECT_FALSE(form.failure().has_value());
}

TEST_F(FinanceFormTest, ClearingFieldsAndMessages)
{
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_FALSE(send([]() -> Json { throw FieldFailures({{u("title"), u("请填写标题")}, {u("amount"), u("请填写相关金额")}}); }));
    const auto before = form.fieldErrors();
    form.clearField(u("title"));
    EXPECT_EQ(form.fieldErrors(), (FieldFailures::Fields{{u("amount"), u("请填写相关金额")}}));
    EXPECT_EQ(before.size(), 2u);  // a copy held elsewhere is not changed
    // A key without an error is ignored, so the one remaining entry stays.
    form.clearField(u("missing"));
    EXPECT_EQ(form.fieldErrors().size(), 1u);
    // A new send starts from no field errors.
    EXPECT_TRUE(send([] { return Json::object(); }));
    EXPECT_TRUE(form.fieldErrors().empty());
    writable = false;
    // This model has its own check that refuses, which gives clearError a message to remove.
    FinanceFormViewModel refused(repository, {}, [] { return false; });
    runTask(refused.send([] { return Json::object(); }, [](Json) { return fail(nullptr); }));
    refused.clearError();
    EXPECT_FALSE(refused.message().has_value());
}

TEST_F(FinanceFormTest, NothingAfterDisposal)
{
    // The write right is still granted here, so the refusals below come from the disposal alone.
    form.dispose();
    EXPECT_FALSE(form.allowed());
    EXPECT_FALSE(send([] { return Json::object(); }));
    EXPECT_EQ(requests, 0);
}
