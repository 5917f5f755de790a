// The channel accounts screen and its drawer, driven as a user would against
// the development backend's accounts.

#include "finance/ui/catalogues/account_drawer.h"
#include "finance/ui/catalogues/account_editor.h"
#include "finance/ui/catalogues/finance_channel_accounts_view.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/typing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace finance;
using foundation::Json;
using testsupport::Answer;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Searches all of the application's widgets rather than just the window, so a drawer is found
// wherever it is parented. Hidden widgets are skipped, so nullptr also means "not on screen", and
// many tests rely on that. A match of the wrong type does not end the search. The order of
// allWidgets is not defined, so a name should be unique among the visible widgets of type T.
template <typename T = QWidget>
T* shown(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            if (auto* typed = dynamic_cast<T*>(w)) {
                return typed;
            }
        }
    }
    return nullptr;
}

// An ASSERT in a void helper leaves only the helper: after a missing or disabled widget the test
// is marked as failed but goes on with its next line.
void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Each test gets its own server, backend, signed-in client and repository. The screen itself
// exists only after open(), so a test can change the server's answers first.
class ChannelAccountsViewTest : public ::testing::Test {
protected:
    ChannelAccountsViewTest()
    {
        // The routes are mounted before the sign-in, so that anything it asks of the server finds
        // them.
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }
    ~ChannelAccountsViewTest() override
    {
        // The view works on a raw pointer to the model, so the window goes first and the model is
        // disposed after it. The check on model covers a test that ended before open() made one.
        window.reset();
        if (model) {
            model->dispose();
        }
    }

    // Builds the model and the window, starts the first load and returns once it has settled. The
    // canEdit flag fills two of the model's arguments, so a test has both rights or neither.
    void open(bool canEdit, bool dark = false)
    {
        model = std::make_unique<FinanceChannelAccountsViewModel>(repository, canEdit,
                                                                  FinanceChannelAccountsViewModel::AfterLinked{},
                                                                  canEdit, true);
        auto host = std::make_unique<foundation::AppToastHost>();
        toasts = host.get();
        // The file picker is replaced by a coroutine that yields key.pem at once, so no native
        // dialog can block a test.
        view = new FinanceChannelAccountsView(model.get(), new QLabel(QStringLiteral("渠道账户")),
                                              []() -> QCoro::Task<std::optional<foundation::PickedFile>> {
                                                  co_return foundation::PickedFile{QStringLiteral("key.pem"),
                                                                                   QByteArray("KEY")};
                                              });
        host->setChild(view);
        window = std::move(host);
        // The appearance takes the opposite of dark, and is applied before the window is first
        // shown.
        foundation::WorkspaceAppearance(!dark).applyTo(window.get());
        window->resize(1280, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The refresh is only started here, with the model as its context. The wait that follows
        // is what makes the rows ready for the test.
        QCoro::connect(model->refresh(), model.get(), [] {});
        waitIdle();
    }
    // The data must be present as well as idle: before the first load has begun, the two busy
    // flags alone could already read false. The drain afterwards lets the view catch up with the
    // model.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([this] { return model->data().has_value() && !model->loading() && !model->mutating(); }));
        drainEvents();
    }
    // Gives the account's place in the model's list, which cellText uses as the table row, so it
    // relies on the table keeping the model's order. An unknown id gives -1, and data must already
    // be loaded.
    int row(const char* id) const
    {
        const auto accounts = *model->data();
        for (int i = 0; i < accounts.size(); ++i) {
            if (accounts[i].id.value() == QLatin1String(id)) {
                return i;
            }
        }
        return -1;
    }
    // A cell that holds no TableValue gives an empty string, so a wrong column shows up as a
    // failed comparison and not as a crash on a null cast.
    QString cellText(const char* id, int column) const
    {
        auto* value = dynamic_cast<foundation::TableValue*>(view->table()->cellWidget(row(id), column));
        return value != nullptr ? value->valueLine()->fullText() : QString();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result is
    // nullptr if the editor never appears, so callers check it themselves.
    AccountEditor* openDrawer(const char* id)
    {
        click(shown(QStringLiteral("channel-account-open-") + QLatin1String(id)));
        EXPECT_TRUE(waitUntil([] { return shown<AccountEditor>(QStringLiteral("channel-account-editor")) != nullptr; }));
        auto* editor = shown<AccountEditor>(QStringLiteral("channel-account-editor"));
        if (editor != nullptr) {
            // The editor is on screen before its sync section has loaded, so a test that looks for
            // sync fields needs this second wait.
            EXPECT_TRUE(waitUntil([editor] { return !editor->syncLoading(); }));
        }
        drainEvents(std::chrono::milliseconds(300));  // the slide
        return editor;
    }
    // Waits until the view has let go of the drawer. Otherwise the next openDrawer could find the
    // old editor, which carries the same object name.
    void closeDrawer()
    {
        click(shown(QStringLiteral("channel-account-drawer-close")));
        ASSERT_TRUE(waitUntil([this] { return view->drawer() == nullptr; }));
    }
    // The drawer's form scrolled to its end, then the whole window.
    void grabEnd(const QString& name)
    {
        if (auto* scroll = shown<QScrollArea>(QStringLiteral("channel-account-scroll"))) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        grab(name);
    }
    // Does nothing, and costs no time, unless the environment variable names a folder. The
    // pictures are for looking at; no test compares them.
    void grab(const QString& name)
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            drainEvents(std::chrono::milliseconds(300));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }
    QString toast() const
    {
        const auto* current = toasts != nullptr ? toasts->current() : nullptr;
        return current != nullptr && current->isVisible() ? current->message() : QString();
    }

    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    // The client needs the server's origin, and the repository below needs the client, so the
    // order of these declarations matters.
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    std::unique_ptr<FinanceChannelAccountsViewModel> model;
    std::unique_ptr<QWidget> window;
    foundation::AppToastHost* toasts = nullptr;
    FinanceChannelAccountsView* view = nullptr;
};

TEST_F(ChannelAccountsViewTest, ShowsEveryAccountWithItsBankPayoutAndStatusCells)
{
    open(true);
    // Column numbers in these tests count from 0: 5 is the bank, 6 the payout mark and 1 the short
    // name. A dash stands for a value that does not apply or is missing.
    EXPECT_EQ(view->table()->params().rowCount, 8);
    EXPECT_EQ(view->table()->params().headers.size(), 9);
    EXPECT_EQ(cellText("8101", 5), QStringLiteral("—"));  // Alipay
    EXPECT_EQ(cellText("8106", 5), QStringLiteral("招商银行杭州分行"));
    EXPECT_EQ(cellText("8108", 5), QStringLiteral("—"));  // a bank account without a bank name
    EXPECT_EQ(cellText("8102", 6), QStringLiteral("是"));
    EXPECT_EQ(cellText("8101", 6), QStringLiteral("—"));
    auto* status = shown<foundation::AppSwitch>(QStringLiteral("channel-account-status-8103"));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->value());
    EXPECT_EQ(status->accessibleName(), QStringLiteral("旧收款账户账号状态"));
    EXPECT_EQ(shown<foundation::AppButton>(QStringLiteral("channel-account-open-8101"))->text(), QStringLiteral("编辑"));
    EXPECT_EQ(shown(QStringLiteral("channel-accounts-empty")), nullptr);
    grab(QStringLiteral("channel-accounts-light"));
}

TEST_F(ChannelAccountsViewTest, AStatusSwitchLocksTheScreenWhileItRunsAndShowsTheServersState)
{
    open(true);
    auto* status = shown<foundation::AppSwitch>(QStringLiteral("channel-account-status-8105"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->value());
    click(status);
    // The click has only started the change. The model is already busy when the click returns,
    // before any answer has been handled.
    EXPECT_TRUE(model->mutating());
    // Handles what is already queued without waiting longer, so the lock is seen while the request
    // is still under way. Controls of other rows, and the create button, must be locked too.
    drainEvents(std::chrono::milliseconds(0));
    EXPECT_FALSE(shown<foundation::AppSwitch>(QStringLiteral("channel-account-status-8101"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("channel-account-open-8101"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("channel-account-create"))->isEnabled());
    waitIdle();
    // Looked up again, because the row's widgets may have been replaced when the new state
    // arrived.
    status = shown<foundation::AppSwitch>(QStringLiteral("channel-account-status-8105"));
    EXPECT_FALSE(status->value());
    EXPECT_TRUE(status->isEnabled());
    // The text beside the switch is found through their common parent and must follow the server's
    // state as well.
    EXPECT_EQ(status->parentWidget()->findChild<QLabel*>()->text(), QStringLiteral("停用"));
}

TEST_F(ChannelAccountsViewTest, TheDrawerEditsOneAccountAtATimeAndSavesItsFields)
{
    open(true);
    AccountEditor* editor = openDrawer("8101");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(shown(QStringLiteral("channel-account-drawer"))->accessibleName(), QStringLiteral("编辑渠道账号"));
    EXPECT_EQ(shown(QStringLiteral("channel-account-drawer"))->width(), AccountDrawer::kWidth);
    EXPECT_NE(shown(QStringLiteral("alipay-auto-sync")), nullptr);
    grab(QStringLiteral("channel-account-drawer-alipay-light"));
    grabEnd(QStringLiteral("channel-account-drawer-alipay-light-end"));
    closeDrawer();

    // Another account: a fresh detail keyed by its id.
    editor = openDrawer("8104");
    ASSERT_NE(editor, nullptr);
    // Shows that the second drawer did not keep the detail of 8101.
    EXPECT_EQ(editor->initial()->id.value(), QStringLiteral("8104"));
    EXPECT_NE(shown(QStringLiteral("wxpay-serial")), nullptr);
    auto* shortName = shown<foundation::AppTextField>(QStringLiteral("channel-account-short_name"));
    EXPECT_EQ(shortName->text(), QStringLiteral("微信商户"));
    grab(QStringLiteral("channel-account-drawer-wxpay-light"));
    grabEnd(QStringLiteral("channel-account-drawer-wxpay-light-end"));
    shortName->lineEdit()->setFocus();
    // With the old name selected, typing replaces it; otherwise the new text would be added to
    // 微信商户.
    shortName->lineEdit()->selectAll();
    testsupport::typeText(shortName->lineEdit(), QStringLiteral("微信主商户"));
    click(shown(QStringLiteral("channel-account-save")));
    ASSERT_TRUE(model->mutating());
    drainEvents(std::chrono::milliseconds(0));
    EXPECT_FALSE(shown(QStringLiteral("channel-account-drawer-close")));  // hidden while the save runs
    // Nobody clicks close here: a successful save closes the drawer by itself. The table is read
    // only after the model is idle again.
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("channel-account-drawer")) == nullptr; }));
    waitIdle();
    EXPECT_EQ(cellText("8104", 1), QStringLiteral("微信主商户"));
}

TEST_F(ChannelAccountsViewTest, TheDarkLookOfTheScreenAndBothSyncSections)
{
    // What is asserted here is that both drawers open in the dark look; the rest of the test takes
    // the pictures.
    open(true, true);
    grab(QStringLiteral("channel-accounts-dark"));
    ASSERT_NE(openDrawer("8101"), nullptr);
    grab(QStringLiteral("channel-account-drawer-alipay-dark"));
    grabEnd(QStringLiteral("channel-account-drawer-alipay-dark-end"));
    closeDrawer();
    ASSERT_NE(openDrawer("8104"), nullptr);
    grab(QStringLiteral("channel-account-drawer-wxpay-dark"));
    grabEnd(QStringLiteral("channel-account-drawer-wxpay-dark-end"));
}

TEST_F(ChannelAccountsViewTest, WithoutTheEditRightEverythingIsForViewingOnly)
{
    open(false);
    // The create button is absent, while the status switch stays visible but disabled, so a viewer
    // can still read the state. The drawer opens too, with its fields disabled and no save button.
    EXPECT_EQ(shown(QStringLiteral("channel-account-create")), nullptr);
    EXPECT_FALSE(shown<foundation::AppSwitch>(QStringLiteral("channel-account-status-8101"))->isEnabled());
    EXPECT_EQ(shown<foundation::AppButton>(QStringLiteral("channel-account-open-8106"))->text(), QStringLiteral("查看"));
    ASSERT_NE(openDrawer("8106"), nullptr);
    EXPECT_EQ(shown(QStringLiteral("channel-account-drawer"))->accessibleName(), QStringLiteral("渠道账号详情"));
    EXPECT_FALSE(shown<foundation::AppTextField>(QStringLiteral("channel-account-short_name"))->params().enabled);
    EXPECT_EQ(shown(QStringLiteral("channel-account-save")), nullptr);
}

TEST_F(ChannelAccountsViewTest, AFailedAccountLoadOffersARetryThatAsksTheServerAgain)
{
    open(true);
    const std::string path = "/api/finance/channel-accounts/8105";
    // Fetches the real detail before the route is overridden, so the retry can be given a genuine
    // answer. The client takes paths without the leading /api, which substr(4) cuts off.
    const Json good = runTask(api.request(QStringLiteral("GET"), QString::fromStdString(path.substr(4))));
    // The answers are used in turn: the first load fails and the retry succeeds.
    server.onSequence("GET", path,
                      {Answer::json(500, R"({"code":500,"message":"服务暂不可用","data":null})"),
                       Answer::envelope(good.dump())});
    // openDrawer would not do here, since it expects the editor, and a failed load shows the error
    // and retry instead.
    click(shown(QStringLiteral("channel-account-open-8105")));
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("channel-account-detail-retry")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("channel-account-detail-error"))->text(), QStringLiteral("服务暂不可用"));
    click(shown(QStringLiteral("channel-account-detail-retry")));
    EXPECT_NE(shown(QStringLiteral("channel-account-detail-loading")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("channel-account-detail-loading"))->accessibleName(), QStringLiteral("正在加载账号"));
    ASSERT_TRUE(waitUntil([] { return shown<AccountEditor>(QStringLiteral("channel-account-editor")) != nullptr; }));
    // The third request is the test's own fetch above: 1 for that, 1 for the failed load and 1 for
    // the retry.
    EXPECT_EQ(server.requestsTo(path).size(), 3u);  // two loads, the list's failure not cached
}

TEST_F(ChannelAccountsViewTest, AnEmptyListSaysSo)
{
    // Must be set before open(), which does the first load. An empty list still counts as data, so
    // waitIdle ends normally.
    server.on("GET", "/api/finance/channel-accounts", Answer::envelope("[]"));
    open(true);
    EXPECT_NE(shown(QStringLiteral("channel-accounts-empty")), nullptr);
    EXPECT_EQ(view->table()->params().rowCount, 0);
}

} // namespace
