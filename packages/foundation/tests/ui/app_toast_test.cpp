/*
 * Drives toasts through a real widget tree (window, host, page, field), with timers fired by hand
 * so that no test waits for real time. A call names a context widget, and the toast appears in the
 * host above that widget, which asks the timer factory for one timer per toast. The numbers of
 * timers made and cancelled therefore tell how many toasts were started and how many were cut
 * short. The last tests put a listener between a view model and the host; its toasts come one turn
 * of the event loop after the error changed, so they pump events before checking.
 */
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/virtual_timers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace foundation;
using namespace std::chrono_literals;

namespace {

// A window with a toast host over a page holding a field; timers are manual.
class ToastFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The widgets are raw pointers owned through Qt parents, so destroying the window destroys
        // host, page and field with it.
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the host fills the window, so the window's width can stand for the
        // host's in the position checks.
        layout->setContentsMargins(0, 0, 0, 0);
        host = new AppToastHost(window.get());
        layout->addWidget(host);
        page = new QWidget;
        field = new QLineEdit(page);
        host->setChild(page);
        // The factory must be in place before the first toast; otherwise that toast would run on a
        // real timer and the counts would miss it.
        host->setTimerFactory([this] { return timers.make(); });
        window->show();
        // Keyboard focus needs an active window; without it hasFocus() stays false in the dialog
        // layer test.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    AppToastHost* host = nullptr;
    QWidget* page = nullptr;
    QLineEdit* field = nullptr;
    testsupport::VirtualTimers timers; // the host owns each; only the last one is alive
};

TEST_F(ToastFixture, ShowsCentredBelowTheTopAndHidesWhenItsTimeIsUp)
{
    AppToast::info(field, QStringLiteral("已保存"));
    AppToast* toast = host->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->objectName(), "app-toast");
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->message(), "已保存");
    EXPECT_EQ(toast->surfaceColor().rgba(), StatusColors::primary);
    EXPECT_EQ(toast->y(), 100);
    // The 800 px host has its middle at 400. One pixel of slack covers the integer rounding of
    // QRect::center().
    EXPECT_NEAR(toast->geometry().center().x(), host->width() / 2, 1);
    ASSERT_EQ(timers.made(), 1);
    EXPECT_EQ(timers.last()->delays().back(), 2000ms);

    // Firing the timer stands for the 2000 ms having passed. The toast pointer is read once more
    // afterwards, so the host may hide the toast here but must not delete it before the event loop
    // runs.
    timers.last()->fire();
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(ToastFixture, ANewToastReplacesTheCurrentOneForItsOwnDuration)
{
    AppToast::success(field, QStringLiteral("第一条"), 4s);
    // Nothing is cancelled by the first toast, so the count of 1 below belongs to the replacement
    // alone.
    ASSERT_EQ(timers.cancels(), 0);
    AppToast::show(field, QStringLiteral("第二条"), 800ms, QStringLiteral("info"));
    EXPECT_EQ(timers.cancels(), 1); // the first timer, already freed by the host
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), "第二条");
    EXPECT_EQ(timers.last()->delays().back(), 800ms);
    // No events ran since the second call, so the replaced toast must have left the host's
    // children at once, not through a delayed deletion.
    EXPECT_EQ(host->findChildren<AppToast*>().size(), 1);
    timers.last()->fire();
    EXPECT_EQ(host->current(), nullptr);
}

TEST_F(ToastFixture, BlankMessageAndNullContextShowNothingAndKeepTheCurrentToast)
{
    AppToast::info(field, QStringLiteral("在看"));
    // Three spaces count as blank. Neither this call nor the one without a context may touch the
    // running toast, so the number of timers stays at 1.
    AppToast::error(field, QStringLiteral("   "));
    AppToast::info(nullptr, QStringLiteral("无处"));
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), "在看");
    EXPECT_EQ(timers.made(), 1);
}

TEST_F(ToastFixture, RejectsUnknownTypesAndCallersWithoutHost)
{
    try {
        AppToast::show(field, QStringLiteral("x"), 1s, QStringLiteral("warning"));
        // FAIL() returns from the test, so the checks after the catch run only if the call threw.
        FAIL() << "expected invalid_argument";
    } catch (const std::invalid_argument& e) {
        const QString what = QString::fromUtf8(e.what());
        EXPECT_TRUE(what.contains(QStringLiteral("支持的 Toast 类型：info, success, error"))) << e.what();
        EXPECT_TRUE(what.contains(QStringLiteral("warning")));
        // The message opens with the name of the bad argument, then lists the accepted types and
        // quotes the value received.
        EXPECT_TRUE(what.startsWith(QStringLiteral("type")));
    }
    EXPECT_EQ(host->current(), nullptr);

    // This widget has no toast host above it. EXPECT_THROW also accepts derived types, so a
    // std::invalid_argument would pass here too.
    QWidget outside;
    EXPECT_THROW(AppToast::info(&outside, QStringLiteral("x")), std::logic_error);
}

TEST_F(ToastFixture, ErrorToastFromADialogLayerIsDrawnAboveItAndTakesNoFocus)
{
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());

    // A dialog barrier laid over the page after the host was built.
    auto* barrier = new QWidget(host);
    barrier->setGeometry(host->rect());
    auto* dialogField = new QLineEdit(barrier);
    barrier->show();
    // The focus moves into the barrier first, so the check below can tell whether showing the
    // toast took it away.
    dialogField->setFocus();
    QCoreApplication::processEvents();

    AppToast::error(dialogField, QStringLiteral("保存失败"));
    QCoreApplication::processEvents();
    AppToast* toast = host->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(dialogField->hasFocus());
    EXPECT_EQ(toast->y(), 100);
    // Qt paints siblings in the order of the children list, later ones on top. The barrier was
    // added after the host was built, so the toast must be placed above it when it is shown.
    EXPECT_GT(host->children().indexOf(toast), host->children().indexOf(barrier));
    EXPECT_EQ(toast->surfaceColor().rgba(), 0xFFFFDDE9u);
    EXPECT_EQ(toast->textColor().rgba(), 0xFF853B3Bu);
    auto* mark = toast->findChild<ErrorToastIcon*>("app-toast-error-icon");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->size(), QSize(16, 16));
    EXPECT_EQ(timers.last()->delays().back(), 2000ms);

    // Clicks pass through the toast to what lies below.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ToastFixture, LongMessagesWrapWithinTheMaximumWidthAndSideMargins)
{
    // Seven characters repeated 20 times give 140, far too many for one line within 480 px; the
    // height above 60 shows that the text wrapped.
    const QString longText = QString(QStringLiteral("很长的提示文字")).repeated(20);
    AppToast::info(field, longText);
    AppToast* toast = host->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_LE(toast->width(), 480);
    EXPECT_GT(toast->height(), 60);

    // The toast must follow a resize while it is shown. At 300 px it has to lie between x = 16 and
    // 300 - 16 = 284.
    window->resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(toast->x(), 16);
    EXPECT_LE(toast->geometry().right(), host->width() - 16);
}

TEST_F(ToastFixture, DismissWithoutToastDoesNothing)
{
    AppToast::dismiss(field);
    EXPECT_EQ(host->current(), nullptr);
    AppToast::info(field, QStringLiteral("一会儿"));
    AppToast::dismiss(field);
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_FALSE(timers.last()->active());
    // The total is 1 after two dismissals: the first found no toast and cancelled nothing.
    EXPECT_EQ(timers.cancels(), 1);
}

class FakeViewModel : public QObject {
    Q_OBJECT
public:
    std::optional<QString> error;
    // Emits on every call, even when the text is unchanged, so leaving out repeats is up to the
    // listener.
    void setError(std::optional<QString> e)
    {
        error = std::move(e);
        emit changed();
    }
signals:
    void changed();
};

TEST_F(ToastFixture, ErrorListenerToastsEachNewErrorOnce)
{
    FakeViewModel model;
    model.error = QStringLiteral("加载失败");
    new ErrorToastListener(page, &model, [&] { return model.error; });
    EXPECT_EQ(timers.made(), 0); // not before the next turn of the loop
    QCoreApplication::processEvents();
    ASSERT_EQ(timers.made(), 1);
    EXPECT_EQ(host->current()->message(), "加载失败");

    model.setError(QStringLiteral("加载失败")); // the same text again
    QCoreApplication::processEvents();
    EXPECT_EQ(timers.made(), 1);

    // Both changes fall into one turn of the loop. The listener has to notice the cleared error
    // when it is signalled; comparing only the final text would find it unchanged and show no
    // second toast.
    model.setError(std::nullopt);
    model.setError(QStringLiteral("加载失败"));
    QCoreApplication::processEvents();
    EXPECT_EQ(timers.made(), 2);

    // Two errors in one turn give one toast with the later text, so the count goes from 2 to 3 and
    // not to 4.
    model.setError(QStringLiteral("网络错误"));
    model.setError(QStringLiteral("服务器错误"));
    QCoreApplication::processEvents();
    ASSERT_EQ(timers.made(), 3);
    EXPECT_EQ(host->current()->message(), "服务器错误");
    EXPECT_EQ(host->current()->type(), "error");
}

TEST_F(ToastFixture, ErrorListenerGoneOrRebuiltBeforeTheNextTurnDropsThePendingToast)
{
    FakeViewModel model;
    auto* listener = new ErrorToastListener(page, &model, [&] { return model.error; });
    model.setError(QStringLiteral("失败"));
    // The change above has already scheduled a toast; deleting the listener must drop it.
    delete listener;
    QCoreApplication::processEvents();
    EXPECT_EQ(timers.made(), 0);

    FakeViewModel other;
    // The model still holds its error, so this listener starts with a toast pending. Switching to
    // a source without an error before the next turn must discard it.
    auto* rebuilt = new ErrorToastListener(page, &model, [&] { return model.error; });
    rebuilt->rebuild(&other, [&] { return other.error; });
    QCoreApplication::processEvents();
    EXPECT_EQ(timers.made(), 0);
    other.setError(QStringLiteral("另一个"));
    model.setError(QStringLiteral("旧的")); // no longer listened to
    QCoreApplication::processEvents();
    ASSERT_EQ(timers.made(), 1);
    EXPECT_EQ(host->current()->message(), "另一个");
}

} // namespace

#include "app_toast_test.moc"
