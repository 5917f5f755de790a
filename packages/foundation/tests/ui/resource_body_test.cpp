/*
 * Tests the area that shows one resource as a spinner, a failure or content, and the toasts that
 * go with it. A full cycle queues an answer with next(), starts a load, lets events run with
 * sync(), looks at the screen, then settles the answer and looks again. NoteViewModel supplies the
 * data, ResourceBody displays it and the toast host holds the error message. The final test stands
 * apart and checks where WorkPanel puts its title and content.
 */
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/layout/work_panel.h"

#include "foundation/core/api_failure.h"

#include "support/deferred.h"
#include "support/event_loop.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace foundation;
using testsupport::Deferred;

namespace {

// A resource whose loads the test answers by hand.
class NoteViewModel : public ResourceViewModel<QString> {
public:
    std::deque<Deferred<QString>> loads;

    // Queues one unanswered load. Call it before whatever starts the load, because fetch() takes
    // the front of the queue without checking that there is one.
    Deferred<QString>& next()
    {
        loads.emplace_back();
        return loads.back();
    }

protected:
    // Takes the oldest queued answer and suspends on it, so a load can stay open while the test
    // looks at the screen.
    QCoro::Task<QString> fetch() override
    {
        Deferred<QString> answer = loads.front();
        loads.pop_front();
        co_return co_await answer;
    }
};

class ResourceBodyTest : public ::testing::Test {
protected:
    ResourceBodyTest()
    {
        body = new ResourceBody(
            &model,
            [this](QWidget* previous) -> QWidget* {
                ++builds;
                // Reusing the label handed in, instead of making a new one each time, is what
                // keeps the content pointer the same across reloads.
                auto* label = qobject_cast<QLabel*>(previous);
                if (label == nullptr) {
                    label = new QLabel;
                    label->setObjectName(QStringLiteral("note"));
                }
                label->setText(model.data().value_or(QString()));
                return label;
            },
            false, page);
        body->resize(400, 300);
        host.setChild(page);
        host.resize(400, 300);
        // isVisible() needs the ancestors shown as well, so without this shown() would report
        // Nothing throughout.
        host.show();
    }

    // The error toast on screen, if any; taking it clears the screen for the next one.
    std::optional<QString> takeToast()
    {
        AppToast* toast = host.current();
        if (toast == nullptr) {
            return std::nullopt;
        }
        const QString message = toast->message();
        host.dismiss();
        return message;
    }

    // Long enough for a queued resumption on a loaded machine: a 1 ms span
    // could end before it ran.
    void sync()
    {
        testsupport::drainEvents(std::chrono::milliseconds(20));
    }

    // StillSpinner is a visible spinner that does not turn. No test expects it; it has its own
    // value so that such a state fails a comparison with Spinning.
    enum class Shown { Nothing, Spinning, StillSpinner, Failure, Content };
    // Reduces the three parts to one state and checks on the way that parts which exclude each
    // other are not visible together. Content is tested for null first because none exists before
    // the first successful load.
    Shown shown() const
    {
        if (body->content() != nullptr && body->content()->isVisible()) {
            EXPECT_FALSE(body->spinner()->isVisible());
            EXPECT_FALSE(body->failure()->isVisible());
            return Shown::Content;
        }
        if (body->failure()->isVisible()) {
            EXPECT_FALSE(body->spinner()->isVisible());
            return Shown::Failure;
        }
        if (body->spinner()->isVisible()) {
            return body->spinner()->isAnimated() ? Shown::Spinning : Shown::StillSpinner;
        }
        return Shown::Nothing;
    }

    AppToastHost host;
    QWidget* page = new QWidget;
    NoteViewModel model;
    ResourceBody* body = nullptr;
    int builds = 0;
};

TEST_F(ResourceBodyTest, SwitchesBetweenNothingSpinnerErrorAndData)
{
    EXPECT_EQ(shown(), Shown::Nothing) << "before the first load";

    auto& first = model.next();
    auto refresh = model.refresh();
    sync();
    EXPECT_EQ(shown(), Shown::Spinning);
    EXPECT_EQ(body->spinner()->accessibleName(), QStringLiteral("正在加载"));

    first.fail(ApiFailure(QStringLiteral("网络连接失败")));
    sync();
    EXPECT_EQ(shown(), Shown::Failure) << "a failed first load shows its failure, not a still spinner";
    EXPECT_EQ(body->findChild<QLabel*>(QStringLiteral("resource-failure-text"))->text(), QStringLiteral("网络连接失败"));
    // The failure is told twice, in the body and as a toast. Taking the toast here also clears the
    // host for the check at the end of the test.
    EXPECT_EQ(takeToast(), QStringLiteral("网络连接失败"));

    // The retry loads again, as the user would ask by clicking it.
    auto& second = model.next();
    auto* retry = body->findChild<AppButton*>(QStringLiteral("resource-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重试"));
    QTest::mouseClick(retry, Qt::LeftButton);
    sync();
    EXPECT_EQ(shown(), Shown::Spinning);
    // An empty queue proves that fetch() ran and took the answer queued for the retry.
    EXPECT_TRUE(model.loads.empty()) << "the click started the load";
    second.resolve(QStringLiteral("第一条"));
    sync();
    EXPECT_EQ(shown(), Shown::Content);
    EXPECT_EQ(qobject_cast<QLabel*>(body->content())->text(), QStringLiteral("第一条"));
    QWidget* content = body->content();

    auto& third = model.next();
    auto reload = model.refresh();
    sync();
    EXPECT_EQ(shown(), Shown::Spinning) << "without keepContent the spinner replaces the content";
    third.resolve(QStringLiteral("第二条"));
    sync();
    EXPECT_EQ(body->content(), content) << "the content widget is reused";
    EXPECT_EQ(qobject_cast<QLabel*>(content)->text(), QStringLiteral("第二条"));
    EXPECT_EQ(takeToast(), std::nullopt) << "successful loads toast nothing";
}

TEST_F(ResourceBodyTest, SameErrorTwiceToastsOnceAndANewOneAgain)
{
    for (int i = 0; i < 2; ++i) {
        auto& load = model.next();
        auto refresh = model.refresh();
        load.fail(ApiFailure(QStringLiteral("服务器错误")));
        sync();
        // Round 0 toasts; round 1 brings the same text with no successful load in between and
        // stays silent.
        EXPECT_EQ(takeToast(), i == 0 ? std::optional<QString>(QStringLiteral("服务器错误")) : std::nullopt)
            << "the same text twice in a row is one toast";
    }

    auto& ok = model.next();
    auto refresh = model.refresh();
    ok.resolve(QStringLiteral("数据"));
    sync();
    auto change = model.mutate(
        []() -> QCoro::Task<void> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine:
            // the exception is then carried by the returned task instead of being thrown straight
            // at the caller.
            throw ApiFailure(QStringLiteral("服务器错误"));
            co_return;
        },
        {.refreshAfter = false});
    sync();
    EXPECT_EQ(shown(), Shown::Content) << "a failed change keeps the content on screen";
    EXPECT_EQ(takeToast(), QStringLiteral("服务器错误")) << "the error cleared in between, so the text is new again";
}

TEST_F(ResourceBodyTest, KeepContentShowsTheLastContentDuringAReload)
{
    auto* kept = new ResourceBody(
        &model,
        [this](QWidget* previous) -> QWidget* {
            auto* label = qobject_cast<QLabel*>(previous);
            if (label == nullptr) {
                label = new QLabel;
            }
            label->setText(model.data().value_or(QString()));
            return label;
        },
        true, page);
    // A child added to a parent already on screen stays hidden until it is shown itself. The
    // checks below read kept directly, since shown() looks at the fixture's own body.
    kept->show();
    auto& first = model.next();
    auto refresh = model.refresh();
    first.resolve(QStringLiteral("旧"));
    sync();
    auto& second = model.next();
    auto reload = model.refresh();
    sync();
    ASSERT_NE(kept->content(), nullptr);
    EXPECT_TRUE(kept->content()->isVisible());
    EXPECT_FALSE(kept->spinner()->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(kept->content())->text(), QStringLiteral("旧"));
    second.resolve(QStringLiteral("新"));
    sync();
    EXPECT_EQ(qobject_cast<QLabel*>(kept->content())->text(), QStringLiteral("新"));
}

TEST(WorkPanelLayout, ContentStartsAtThePaddingWithoutTitleOrActions)
{
    auto* content = new QLabel(QStringLiteral("内容"));
    WorkPanel bare(content);
    bare.resize(400, 300);
    bare.show();
    // With no margins given, the panel pads its content by 12 px at the left and top.
    EXPECT_EQ(content->pos(), QPoint(12, 12));

    auto* body = new QLabel(QStringLiteral("内容"));
    auto* title = new QLabel(QStringLiteral("标题"));
    WorkPanel titled(body, title, {}, QMargins(20, 19, 20, 19));
    titled.resize(400, 300);
    titled.show();
    EXPECT_EQ(title->pos(), QPoint(20, 19));
    // The body starts below the top margin, the title and a 12 px gap: a title 16 px high would
    // put it at 19 + 16 + 12 = 47.
    EXPECT_EQ(body->y(), 19 + title->height() + 12);
}

} // namespace
