/*
 * Starts a coroutine that fails and that nobody awaits, and checks where the failure ends up. With
 * a toast host above the widget it becomes an error toast; without one it becomes a single warning
 * in the log.
 */
#include "foundation/ui/feedback/detached_task_toast.h"

#include "foundation/core/api_failure.h"
#include "foundation/ui/feedback/app_toast.h"

#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace foundation;

namespace {

// The co_return after the throw is never reached, but it makes this a coroutine: the exception is
// stored in the task instead of leaving the call.
QCoro::Task<void> failing(QString message)
{
    throw ApiFailure(std::move(message));
    co_return;
}

TEST(DetachedTaskToast, AFailureShowsInTheErrorToastAboveTheWidget)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* host = new AppToastHost(&window);
    layout->addWidget(host);
    auto* page = new QWidget;
    auto* button = new QPushButton(page);
    host->setChild(page);
    window.show();

    startDetachedWithToast(failing(QStringLiteral("上传失败")), button);
    testsupport::drainEvents();

    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), "上传失败");
    EXPECT_EQ(host->current()->type(), "error");
}

TEST(DetachedTaskToast, WithoutAToastHostTheFailureIsLogged)
{
    testsupport::WarningCapture log;
    QWidget lonely;
    startDetachedWithToast(failing(QStringLiteral("上传失败")), &lonely);
    testsupport::drainEvents();
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().contains("上传失败"));
}

} // namespace
