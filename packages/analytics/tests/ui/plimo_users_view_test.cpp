// The Plimo users screen and the user detail dialog driven as a user would,
// against the development backend; the channel cell as a table of orders.
#include "analytics/ui/plimo_user_detail_dialog.h"
#include "analytics/ui/plimo_users_view.h"
#include "analytics/ui/user_visuals.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "fake_plimo_repository.h"
#include "support/dev_backend.h"
#include "support/dev_backend_features.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/typing.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace analytics;
using foundation::Json;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Returns the last visible match in child order, which favours a dialog added later when an
// earlier one holds widgets of the same name. nullptr covers both a missing widget and a hidden
// one, so tests use it to check that something is gone from the screen.
QWidget* find(QWidget* root, const QString& name)
{
    const auto all = root->findChildren<QWidget*>(name);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->isVisible()) {
            return *it;
        }
    }
    return nullptr;
}

// Matches the whole text of a visible label; a label that merely contains the text does not count.
bool shows(QWidget* root, const QString& text)
{
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) {
            return true;
        }
    }
    return false;
}

// Takes the result of find() directly, so a missing widget is reported here. ASSERT_NE leaves only
// this helper: the failure is recorded and the calling test goes on.
void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Runs the users screen with a real API client against the development backend, served on a
// loopback port. A test calls open() first, since it creates the models, view, window and toast
// host that the other helpers read. Helpers then look widgets up by name, and the requests
// recorded by the server show what the screen asked for.
class PlimoUsersViewTest : public ::testing::Test {
protected:
    PlimoUsersViewTest()
    {
        // The routes have to be mounted before the login below sends its request.
        backend.mount(server);
        const auto login = runTask(api.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            Json{{"account", "demo"}, {"password", testsupport::DevBackend::kDefaultDemoPassword}}));
        // Set before any test body runs, so the requests of the view models built in open() go out
        // logged in.
        api.setToken(QString::fromStdString(login["access_token"].get<std::string>()));
    }
    // The window goes first because the view inside it was given plain pointers to both models.
    // Only then are the models disposed; the null check covers a test that ends before open() has
    // made them.
    ~PlimoUsersViewTest() override
    {
        window.reset();
        for (auto* m : std::initializer_list<foundation::DisposeGuard*>{model.get(), balances.get()}) {
            if (m != nullptr) {
                m->dispose();
            }
        }
    }
    // Builds the screen, shows it and returns once the first list, the payment menu and the
    // overview have arrived. The AI balances are not awaited here, so a test that reads them has
    // to wait for them itself.
    void open(bool canRead = true, bool dark = false, QSize size = QSize(1440, 900))
    {
        model = std::make_unique<PlimoUsersViewModel>(users, true, canRead, [this] { ++badgeRefreshes; });
        balances = std::make_unique<PlimoAiBalanceViewModel>(users, canRead, true, PlimoServerEvents{});
        auto host = std::make_unique<foundation::AppToastHost>();
        // Kept as a plain pointer before the host moves into window, which owns it from then on;
        // it is valid only as long as that window.
        toasts = host.get();
        auto* title = new QLabel(QStringLiteral("普丽摩用户"));
        title->setFont(foundation::AppTheme::font(20, 600));
        view = new PlimoUsersView(model.get(), balances.get(), title);
        host->setChild(view);
        // The argument says whether the look is light, hence the negation.
        foundation::WorkspaceAppearance(!dark).applyTo(host.get());
        window = std::move(host);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Starts the loading without blocking, with the model as context object; the waits below
        // find out when it has finished.
        QCoro::connect(model->initialize(), model.get(), [] {});
        // Without the read right no user row appears, so waiting for one would only run into the
        // timeout.
        if (canRead) {
            ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-user-detail-30001")) != nullptr; }));
            ASSERT_TRUE(waitUntil([this] { return model->paymentMenu().hasData() && model->overviewResource().hasData(); }));
        }
        drainEvents();
    }
    // Saves a picture of the given widget, or of the whole window when none is given. It does
    // nothing unless CORVANE_GRAB_DIR is set, so a normal run neither writes files nor spends the
    // extra wait.
    void grab(const QString& name, QWidget* what = nullptr)
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            drainEvents(std::chrono::milliseconds(250));
            (what != nullptr ? what : window.get())->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }
    // Waits for the password field to appear, types into it and submits with Return. The default
    // is the password the development backend expects.
    void typePassword(const char* digits = testsupport::kDevPlimoAdminPassword)
    {
        ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("admin-password-field")) != nullptr; }));
        auto* field = find(window.get(), QStringLiteral("admin-password-field"));
        QTest::keyClicks(field, QString::fromLatin1(digits));
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Answers an empty string when there is no toast or it is hidden, so it can be compared with a
    // message inside a wait without a null check.
    QString toast() const
    {
        const auto* current = toasts != nullptr ? toasts->current() : nullptr;
        return current != nullptr && current->isVisible() ? current->message() : QString();
    }
    // Needs at least one recorded list request, as back() on an empty container is undefined;
    // open() with the read right has made one.
    testsupport::RecordedRequest lastList() const { return server.requestsTo("/api/data-analysis/plimo/users").back(); }
    std::size_t lists() const { return server.requestsTo("/api/data-analysis/plimo/users").size(); }
    // The count must be taken before the click or key that triggers the reload. Asking for a
    // higher count as well as a model at rest keeps the wait from ending early, in the moment
    // before the new request has gone out.
    void waitForList(std::size_t before)
    {
        ASSERT_TRUE(waitUntil([&] { return lists() > before && !model->loading(); }));
        drainEvents();
    }
    // Counts only visible dialogs, because a closed one can remain a child of the window for a
    // while.
    std::vector<DetailDialog*> dialogs() const
    {
        std::vector<DetailDialog*> out;
        for (auto* d : window->findChildren<DetailDialog*>()) {
            if (d->isVisible()) {
                out.push_back(d);
            }
        }
        return out;
    }

    // Order matters in these members: the client reads the server's origin, the service refers to
    // the client and the repository to the service. Destruction runs the other way round, so the
    // window and the models are gone before what they use.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    PlimoUsersApiService service{api};
    RemoteUsers users{service};
    std::unique_ptr<PlimoUsersViewModel> model;
    std::unique_ptr<PlimoAiBalanceViewModel> balances;
    std::unique_ptr<QWidget> window;
    foundation::AppToastHost* toasts = nullptr;
    PlimoUsersView* view = nullptr;
    int badgeRefreshes = 0;
};

TEST_F(PlimoUsersViewTest, SearchFiltersAndTheSortCycleSendTheirKeys)
{
    open();
    // The balances load on their own and open() does not wait for them.
    EXPECT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-ai-balance-doubao")) != nullptr; }));
    auto* failed = qobject_cast<QLabel*>(find(window.get(), QStringLiteral("plimo-ai-balance-qwen")));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text(), QStringLiteral("通义千问余额 查询失败"));
    // The accessible name says more than the visible text: it adds that the balance was not
    // checked and that the last query failed.
    EXPECT_EQ(failed->accessibleName(), QStringLiteral("通义千问余额 查询失败，未检查，最近一次查询失败"));
    auto* low = qobject_cast<QLabel*>(find(window.get(), QStringLiteral("plimo-ai-balance-doubao")));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->accessibleName(), QStringLiteral("豆包余额 ¥90.00，刚刚检查，低于告警阈值"));
    EXPECT_NE(find(window.get(), QStringLiteral("plimo-users-overview")), nullptr);
    grab(QStringLiteral("plimo-users-light"));

    // Typing a search and pressing Enter.
    auto* search = qobject_cast<QLineEdit*>(find(window.get(), QStringLiteral("plimo-user-search")));
    // The name may belong to the line edit itself or to a widget around it; both are accepted.
    if (search == nullptr) {
        auto* field = find(window.get(), QStringLiteral("plimo-user-search"));
        ASSERT_NE(field, nullptr);
        search = field->findChild<QLineEdit*>();
    }
    ASSERT_NE(search, nullptr);
    std::size_t before = lists();
    // The spaces on both sides are typed on purpose: the request must carry the trimmed text.
    testsupport::typeText(search, QStringLiteral(" 林 "));
    QTest::keyClick(search, Qt::Key_Return);
    waitForList(before);
    EXPECT_EQ(lastList().queryValue("nickname"), "林");
    EXPECT_EQ(lastList().queryValue("page_no"), "1");
    auto* again = find(window.get(), QStringLiteral("plimo-user-search"));
    EXPECT_NE(again, nullptr) << "the search field survives the reload";

    // The KOL filter.
    before = lists();
    // The button's name ends in the current choice: it is all here and true after the choice
    // below.
    click(find(window.get(), QStringLiteral("plimo-users-filter-kol-all")));
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-users-filter-kol-item-1")) != nullptr; }));
    click(find(window.get(), QStringLiteral("plimo-users-filter-kol-item-1")));
    waitForList(before);
    EXPECT_EQ(lastList().queryValue("is_kol"), "true");
    ASSERT_NE(find(window.get(), QStringLiteral("plimo-users-filter-kol-true")), nullptr);

    // The payment filter, in pinyin order with the duplicates marked.
    before = lists();
    click(find(window.get(), QStringLiteral("plimo-users-filter-payment-all")));
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-users-filter-payment-item-1")) != nullptr; }));
    // The code in brackets follows the name because more than one entry carries that name.
    auto* first = qobject_cast<foundation::AppButton*>(find(window.get(), QStringLiteral("plimo-users-filter-payment-item-1")));
    EXPECT_EQ(first->text(), QStringLiteral("AI报告（REPORT）"));
    // An entry's index in this menu is also the number in its widget name, so the position of
    // SEASON is looked up and not written down; it then survives a change in the sorting or in the
    // backend's products.
    const PaymentMenu menu = *model->paymentMenu().data();
    int season = -1;
    for (std::size_t i = 0; i < menu.size(); ++i) {
        if (menu[i].first == QStringLiteral("SEASON")) {
            season = static_cast<int>(i);
        }
    }
    // Refuses -1, which means the code was not found, and index 0 as well.
    ASSERT_GT(season, 0);
    grab(QStringLiteral("plimo-users-payment-menu"));
    click(find(window.get(), QStringLiteral("plimo-users-filter-payment-item-%1").arg(season)));
    waitForList(before);
    EXPECT_EQ(lastList().queryValue("payment_sku_code"), "SEASON");
    // The earlier KOL choice is still sent, so the filters add up and do not replace one another.
    EXPECT_EQ(lastList().queryValue("is_kol"), "true");

    // Column 6 cycles descending, ascending, none.
    for (const std::optional<std::string>& expected : {std::optional<std::string>("desc"), std::optional<std::string>("asc"),
                                                      std::optional<std::string>()}) {
        before = lists();
        click(find(window.get(), QStringLiteral("table-sort-6")));
        waitForList(before);
        // In the third round nullopt is expected: the key has to be absent from the query, not
        // present with an empty value.
        EXPECT_EQ(lastList().queryValue("sort_order"), expected);
        // A change of order asks for the first page again.
        EXPECT_EQ(lastList().queryValue("page_no"), "1");
    }
}

TEST_F(PlimoUsersViewTest, WithoutTheReadRightOnlyTheNoticeShows)
{
    open(false);
    EXPECT_TRUE(shows(window.get(), QStringLiteral("当前角色没有普丽摩用户查看权限")));
    EXPECT_EQ(find(window.get(), QStringLiteral("plimo-users-table")), nullptr);
    EXPECT_EQ(find(window.get(), QStringLiteral("plimo-users-overview")), nullptr);
    // Gives a request sent by mistake time to arrive; without the pause the two checks below could
    // pass too early.
    drainEvents(std::chrono::milliseconds(100));
    EXPECT_TRUE(server.requestsTo("/api/data-analysis/plimo/users").empty());
    EXPECT_TRUE(server.requestsTo("/api/data-analysis/plimo/ai-balances").empty());
}

TEST_F(PlimoUsersViewTest, TheDetailOpensTheInviterOverItAndDeletesTheUser)
{
    open();
    auto* button = find(window.get(), QStringLiteral("plimo-user-detail-30005"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("查看用户详情（AI 分析有异常）")) << "30005 misses AI content";
    // A user without AI trouble keeps the plain name, so the warning seen on 30005 is not simply
    // on every row.
    EXPECT_EQ(find(window.get(), QStringLiteral("plimo-user-detail-30002"))->accessibleName(), QStringLiteral("查看用户详情"));
    click(button);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-detail-body")) != nullptr; }));
    // The body and the payment table are awaited one after the other, because the body alone does
    // not prove that the payments are there.
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-payment-table")) != nullptr; }));
    drainEvents();
    ASSERT_EQ(dialogs().size(), 1U);
    auto* save = qobject_cast<foundation::AppButton*>(find(window.get(), QStringLiteral("plimo-user-detail-save")));
    EXPECT_FALSE(save->isEnabled());
    // The disabled button explains itself: nothing in the profile has been changed.
    EXPECT_EQ(save->toolTip(), QStringLiteral("当前资料没有可保存的修改"));
    EXPECT_FALSE(find(window.get(), QStringLiteral("plimo-detail-coupon"))->isEnabled());
    auto* milestones = find(window.get(), QStringLiteral("plimo-detail-milestone-list"));
    ASSERT_NE(milestones, nullptr);
    // The pattern accepts only names that end in a number, so the time labels inside the rows,
    // named plimo-milestone-time, are not counted among the 12.
    EXPECT_EQ(milestones->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^plimo-milestone-\\d+$"))).size(), 12);
    // Rows match milestones by label: the first two are reached, the fourth is not.
    EXPECT_TRUE(milestones->findChild<QWidget*>(QStringLiteral("plimo-milestone-9"))->property("reached").toBool());
    EXPECT_TRUE(milestones->findChild<QWidget*>(QStringLiteral("plimo-milestone-18"))->property("reached").toBool());
    auto* unreached = milestones->findChild<QWidget*>(QStringLiteral("plimo-milestone-36"));
    EXPECT_FALSE(unreached->property("reached").toBool());
    // Searched inside this row, so that the time of another milestone cannot be read by mistake.
    // An unreached milestone shows the fallback text in place of a time.
    EXPECT_EQ(unreached->findChild<QLabel*>(QStringLiteral("plimo-milestone-time"))->text(), QStringLiteral("暂无记录"));
    EXPECT_EQ(qobject_cast<QLabel*>(find(window.get(), QStringLiteral("plimo-detail-source")))->text(), QStringLiteral("用户邀请：林小满"));
    grab(QStringLiteral("plimo-user-detail-light"));

    // The invitees and the AI details open above the detail and close again.
    for (const auto& [button, dialogKey] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("plimo-detail-invitees"), QStringLiteral("invitees-dialog")},
             {QStringLiteral("plimo-detail-ai"), QStringLiteral("ai-details-dialog")}}) {
        // The lambda-free lookup runs anew in each round, on the detail that is still open below.
        click(find(window.get(), button));
        ASSERT_TRUE(waitUntil([&] { return find(window.get(), dialogKey) != nullptr; })) << dialogKey.toStdString();
        foundation::closeAppDialog(find(window.get(), dialogKey));
        // The closing is awaited before the next round, so the two dialogs are opened one at a
        // time.
        ASSERT_TRUE(waitUntil([&] { return find(window.get(), dialogKey) == nullptr; })) << dialogKey.toStdString();
    }
    EXPECT_EQ(dialogs().size(), 1U);

    // The inviter's own detail opens above, without a delete action; this dialog's checks stop meanwhile.
    click(find(window.get(), QStringLiteral("plimo-detail-inviter")));
    ASSERT_TRUE(waitUntil([this] { return dialogs().size() == 2U; }));
    // The first dialog in child order is taken as the user's own. The inviter's is then the
    // visible one that differs from it, whichever way round dialogs() lists the two.
    DetailDialog* first = window->findChildren<DetailDialog*>().front();
    DetailDialog* inviter = dialogs().back() == first ? dialogs().front() : dialogs().back();
    EXPECT_FALSE(first->model()->refundCheckArmed());
    ASSERT_TRUE(waitUntil([inviter] { return inviter->findChild<QWidget*>(QStringLiteral("plimo-detail-body")) != nullptr; }));
    // Searched in the inviter's dialog and not in the window, where the user's own dialog below
    // still has its delete button.
    EXPECT_EQ(inviter->findChild<QWidget*>(QStringLiteral("plimo-user-detail-delete")), nullptr);
    EXPECT_EQ(inviter->findChild<QLabel*>(QStringLiteral("plimo-detail-nickname"))->text(), QStringLiteral("林小满"));
    foundation::closeAppDialog(inviter);
    // Back to one dialog before deleting, so that the delete button found next belongs to user
    // 30005.
    ASSERT_TRUE(waitUntil([this] { return dialogs().size() == 1U; }));

    // Deleting: confirm, password, the toast; the dialog closes and the list reloads.
    const std::size_t before = lists();
    click(find(window.get(), QStringLiteral("plimo-user-detail-delete")));
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("confirm-action-dialog")) != nullptr; }));
    EXPECT_TRUE(qobject_cast<QLabel*>(find(window.get(), QStringLiteral("confirm-action-message")))->text().startsWith(QStringLiteral("删除普丽摩用户“")));
    // The confirm button is looked up inside the confirm dialog, since its name is a general one
    // that another dialog could share.
    click(find(find(window.get(), QStringLiteral("confirm-action-dialog")), QStringLiteral("dialog-confirm")));
    typePassword();
    // On failure the message prints the toast that was shown, or nothing if there was none.
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("普丽摩用户已删除"); })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([this] { return dialogs().empty(); }));
    waitForList(before - 1);
    EXPECT_EQ(find(window.get(), QStringLiteral("plimo-user-detail-30005")), nullptr);
}

TEST_F(PlimoUsersViewTest, AStoppedRefundIsResumedAndFollowedToItsEnd)
{
    open();
    click(find(window.get(), QStringLiteral("plimo-user-detail-30002")));
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-payment-table")) != nullptr; }));
    DetailDialog* dialog = dialogs().front();
    // A copy, not a reference: the refreshes below replace the model's data, while the order's id
    // is still needed to find its widgets.
    const UserOrder manual = dialog->model()->data()->user.paymentRecords.at(0);
    const QString key = QStringLiteral("refund-order-") + manual.id.value();
    auto* action = qobject_cast<foundation::AppButton*>(find(window.get(), key));
    ASSERT_NE(action, nullptr);
    // For a refund that stopped and needs a person, the button carries the failure message itself
    // in place of the usual refund label, and takes the danger style.
    EXPECT_EQ(action->text(), QStringLiteral("商户账户余额不足，请充值后重试"));
    EXPECT_EQ(action->type(), QStringLiteral("danger"));
    grab(QStringLiteral("plimo-user-detail-manual"));
    click(action);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("refund-recovery-confirm")) != nullptr; }));
    click(find(window.get(), QStringLiteral("refund-recovery-confirm")));
    typePassword();
    // Finds the label again at each call, as a refresh may rebuild the table and a kept pointer
    // could dangle. An empty string means that no such label is visible.
    const auto state = [this, &manual]() -> QString {
        auto* label = qobject_cast<QLabel*>(find(window.get(), QStringLiteral("payment-state-") + manual.id.value()));
        return label != nullptr ? label->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return state() == QStringLiteral("正在退款"); })) << state().toStdString() << toast().toStdString();
    // Each check reads the order anew until the channel reports success.
    for (int i = 0; i < 6 && state() != QStringLiteral("已退款"); ++i) {
        // One check per round, six at most, so a refund that never completes fails the expectation
        // below and does not loop forever. The payments have a loading flag of their own and are
        // awaited separately after the refresh.
        runTask(dialog->model()->refresh());
        ASSERT_TRUE(waitUntil([&] { return !dialog->model()->paymentsLoading(); }));
        drainEvents();
    }
    // Read anew for the failure message, because the earlier copy still holds the state before the
    // refund was resumed.
    const UserOrder now = dialog->model()->data()->user.paymentRecords.at(0);
    EXPECT_EQ(state(), QStringLiteral("已退款")) << now.status.toStdString() << " " << now.refundStatus.value_or("-").toStdString()
                                                << " pending " << dialog->model()->isRefundPending(now);
}

TEST_F(PlimoUsersViewTest, TheDarkLookAndANarrowDetailStackTheTimelineBelow)
{
    open(true, true);
    grab(QStringLiteral("plimo-users-dark"));
    grab(QStringLiteral("plimo-users-balances-dark"), find(window.get(), QStringLiteral("plimo-ai-balance-panel")));
    // This strip is never put into the window, so it has no layout to size it and no parent to
    // delete it; the test does both by hand.
    auto* loading = PlimoUsersOverview::loading();
    loading->resize(1100, 150);
    grab(QStringLiteral("plimo-users-loading-strip"), loading);
    delete loading;
    click(find(window.get(), QStringLiteral("plimo-user-detail-30001")));
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-payment-table")) != nullptr; }));
    // At the opening width of 1440 the body is wide; the resize to 760 below must turn that
    // around.
    EXPECT_TRUE(find(window.get(), QStringLiteral("plimo-detail-body"))->property("wide").toBool());
    grab(QStringLiteral("plimo-user-detail-dark"));
    window->resize(760, 900);
    // The layout follows the resize through events, hence the wait. The body is looked up at each
    // try, and a try without a visible body does not count as narrow.
    ASSERT_TRUE(waitUntil([this] {
        auto* body = find(window.get(), QStringLiteral("plimo-detail-body"));
        return body != nullptr && !body->property("wide").toBool();
    }));
    grab(QStringLiteral("plimo-user-detail-narrow-dark"));
}

// The AI balances at the top right follow a switch of the look either way:
// white on the dark page, 0xFF444444 on the light one.
TEST_F(PlimoUsersViewTest, TheAiBalancesTakeTheTextColourOfTheLookSwitchedTo)
{
    // Each round opens a screen of its own, one starting dark and one starting light, and switches
    // it to the other look.
    for (const bool startDark : {true, false}) {
        SCOPED_TRACE(startDark ? "dark to light" : "light to dark");
        open(true, startDark);
        ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("plimo-ai-balance-panel")) != nullptr; }));
        // A function and not a stored list: the labels are fetched again after the switch, in case
        // it replaced them.
        const auto texts = [this] { return find(window.get(), QStringLiteral("plimo-ai-balances"))->findChildren<QLabel*>(); };
        ASSERT_FALSE(texts().isEmpty());
        // The argument means light, so passing startDark gives the opposite look: a screen that
        // began dark becomes light.
        foundation::WorkspaceAppearance(startDark).applyTo(window.get());
        drainEvents();
        // What the window shows: the strongest ink of each text is its colour.
        const QImage shown = window->grab().toImage();
        for (QLabel* text : texts()) {
            // Cuts the label's own rectangle out of the window picture, with its position
            // translated into window coordinates.
            const QImage part = shown.copy(QRect(text->mapTo(window.get(), QPoint(0, 0)), text->size()));
            // Starts at the far end and moves towards the text colour: from 255 down to the
            // darkest pixel on the light page, from 0 up to the brightest on the dark one.
            // Smoothed letter edges mix text and background, so only the extreme value comes near
            // the real colour.
            int ink = startDark ? 255 : 0;
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    const int grey = qGray(part.pixel(x, y));
                    ink = startDark ? std::min(ink, grey) : std::max(ink, grey);
                }
            }
            if (startDark) {
                // 0x44 is 68, so greys from 56 to 80 pass; white text left over from the dark look
                // would not.
                EXPECT_NEAR(ink, 0x44, 12) << text->text().toStdString();
            } else {
                // White is 255 and 0xF0 is 240, which leaves a little room for smoothing in thin
                // strokes.
                EXPECT_GE(ink, 0xF0) << text->text().toStdString();
            }
        }
        // Same order as in the destructor: the view goes before its models. It has to happen in
        // each round, because the next open() replaces both models; those of the last round meet
        // dispose() again in the destructor.
        window.reset();
        model->dispose();
        balances->dispose();
    }
}

TEST(PlimoUsersTexts, MoneyAndSummaries)
{
    // Amounts are in cents and trailing zeros are dropped: 12340 is ¥123.4 and 12300 is ¥123.
    const std::vector<std::pair<double, const char*>> compact{{12300, "¥123"}, {12340, "¥123.4"}, {12345, "¥123.45"}, {0, "¥0"}};
    for (const auto& [cents, text] : compact) {
        EXPECT_EQ(compactMoney(cents), QString::fromUtf8(text)) << cents;
    }
    // The short form begins at 100,000 yuan: 9,999,999 cents is one cent below and stays written
    // out, 10,000,000 cents becomes 10W.
    EXPECT_EQ(overviewAmount(9'999'999), QStringLiteral("¥99999.99"));
    EXPECT_EQ(overviewAmount(10'000'000), QStringLiteral("¥10W"));
    // 12,345,600 cents are 123,456 yuan, or 12.3456 times ten thousand: one decimal gives 12.3,
    // and with the flag two decimals give 12.35.
    EXPECT_EQ(overviewAmount(12'345'600), QStringLiteral("¥12.3W"));
    EXPECT_EQ(overviewAmount(12'345'600, true), QStringLiteral("¥12.35万"));
    // With the flag the short form begins earlier, at 10,000 yuan, so 999,999 cents is the last
    // amount written out.
    EXPECT_EQ(overviewAmount(999'999, true), QStringLiteral("¥9999.99"));
    EXPECT_EQ(overviewAmount(1'000'000, true), QStringLiteral("¥1万"));
    // A missing amount is told apart from zero and gets a text of its own.
    EXPECT_EQ(overviewAmount(std::nullopt), QStringLiteral("暂无数据"));
    EXPECT_EQ(overviewDetailAmount(123'456'789), QStringLiteral("¥1,234,567.89"));

    Json row = plimotest::listOrder("7");
    // A quantity of 1 is left out and 10 is shown, so the items read A、B ×10; the 3000 cents
    // become ¥30, and channel and status are joined in the brackets.
    row["items"] = Json::array({Json{{"sku_name", "A"}, {"quantity", 1}}, Json{{"sku_name", "B"}, {"quantity", 10}}});
    row["payable_amount_cent"] = 3000;
    row["payment_channel"] = "WXPAY";
    row["status"] = "PARTIAL_REFUNDED";
    EXPECT_EQ(paymentSummary(UserOrder::fromJson(row)), QStringLiteral("A、B ×10：¥30（微信部分退款）"));
    EXPECT_EQ(tokenText(9999), QStringLiteral("9999"));
    // From 10,000 on one decimal is kept even when it is zero, unlike in the money texts above.
    EXPECT_EQ(tokenText(10000), QStringLiteral("1.0万"));
    EXPECT_EQ(tokenText(12345), QStringLiteral("1.2万"));
}

TEST(ChannelCell, ShowsTheRefundStateOfEachOrder)
{
    // One order as the server sends it, the conditions it is shown under, and the cell expected
    // from them.
    struct Case {
        const char* name;
        Json row;
        // Goes into the view model as the edit right, while submitting is handed to channelCell
        // directly.
        bool canEdit;
        bool submitting;
        bool actionShown;
        const char* text;  // the action's label, or the state text
        bool abnormal;
        // Compared in every case, so an empty text claims that there is no tooltip.
        const char* tooltip;
    };
    // Takes the row by value and returns the changed copy; a key that is not there yet is added,
    // one that is there is overwritten.
    const auto with = [](Json row, std::initializer_list<std::pair<const char*, Json>> changes) {
        for (const auto& [k, v] : changes) {
            row[k] = v;
        }
        return row;
    };
    using plimotest::refundRow;
    // The cases differ in few fields, to show which one decides. The first and the third share the
    // same row, and only submitting turns the button into a state text. A failure message of
    // blanks counts as none and falls back to 退款异常. Where a refund is not allowed the button stays
    // visible and the tooltip gives the reason: the server's, a general one if it sent none, or
    // the missing edit right.
    const std::vector<Case> cases{
        {"paid, refund allowed", refundRow("1", "PAID", std::nullopt, false), true, false, true, "退款", false, ""},
        {"partly refunded, refund allowed", refundRow("1", "PARTIAL_REFUNDED", std::nullopt, false, 300), true, false, true, "退款",
         false, ""},
        {"request on its way", refundRow("1", "PAID", std::nullopt, false), true, true, false, "正在退款", false, ""},
        {"processing", refundRow("1", "PAID", "PROCESSING", true), true, false, false, "正在退款", false, ""},
        {"result unknown", with(refundRow("1", "PAID", "PROCESSING", false), {{"refund_attempt_status", "UNKNOWN"}}), true, false,
         false, "退款结果待确认", false, ""},
        {"manual", with(refundRow("1", "PAID", "MANUAL", false), {{"refund_failure_message", "  "}}), true, false, true,
         "退款异常", true, "退款异常"},
        {"fully refunded", refundRow("1", "FULLY_REFUNDED", "SUCCEEDED", false, 1000), true, false, false, "已退款", false, ""},
        {"paid, not refundable", with(refundRow("1", "PAID", std::nullopt, false), {{"can_refund", false}, {"refund_unavailable_reason", "超过退款期限"}}),
         true, false, true, "退款", false, "超过退款期限"},
        {"paid, no reason", with(refundRow("1", "PAID", std::nullopt, false), {{"can_refund", false}}), true, false, true, "退款",
         false, "该订单当前不可退款"},
        {"paid, no edit right", refundRow("1", "PAID", std::nullopt, false), false, false, true, "退款", false,
         "退款需要用户管理的编辑权限"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh repository and model for each case, so no state carries over; the repository is
        // declared first because the model refers to it.
        plimotest::FakePlimoRepository repository;
        repository.rows = {c.row};
        PlimoUserDetailViewModel model(repository, DomainId(QStringLiteral("101")), true, c.canEdit, [] {}, [](const PlimoUser&) {});
        runTask(model.refresh());
        ASSERT_TRUE(model.data());
        // The order is taken from the refreshed model and not parsed here, so the cell is tested
        // with what the detail dialog would hand it.
        const UserOrder order = model.data()->user.paymentRecords.at(0);
        const ChannelCell cell = channelCell(model, order, c.submitting);
        EXPECT_EQ(cell.actionShown, c.actionShown);
        // A cell shows either a button or a state text; actionShown picks which of the two is
        // compared.
        EXPECT_EQ(cell.actionShown ? cell.actionText : cell.stateText, QString::fromUtf8(c.text));
        EXPECT_EQ(cell.abnormal, c.abnormal);
        EXPECT_EQ(cell.actionTooltip, QString::fromUtf8(c.tooltip));
        model.dispose();
    }
}

TEST(OrderItems, OnlyASingleCountThatEndsAnItemIsDropped)
{
    // Only a count of exactly 1 is dropped, in the middle of the list as well as at its end. ×10,
    // ×12 and ×100 also begin with a 1 and must stay whole, and a description without a count
    // passes unchanged.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"会员月卡 ×1", "会员月卡"},
        {"会员月卡 ×12、加速包 ×1", "会员月卡 ×12、加速包"},
        {"加速包 ×1、会员月卡 ×10", "加速包、会员月卡 ×10"},
        {"会员月卡 ×100", "会员月卡 ×100"},
        {"会员月卡", "会员月卡"},
    };
    for (const auto& [description, shown] : cases) {
        EXPECT_EQ(orderItemsText(QString::fromUtf8(description)), QString::fromUtf8(shown)) << description;
    }

    // The detail's order list shows the same items as the users table.
    foundation::AppToastHost host;
    plimotest::FakePlimoRepository repository;
    Json row = plimotest::orderRecord("1");
    row["description"] = "会员月卡 ×12、加速包 ×1";
    repository.rows = {row};
    PlimoUserDetailViewModel model(repository, DomainId(QStringLiteral("101")), true, true, [] {}, [](const PlimoUser&) {});
    auto* page = new QWidget;
    host.setChild(page);
    auto* dialog = new DetailDialog(&model, [] () -> QCoro::Task<bool> { co_return false; }, page);
    host.resize(1200, 800);
    host.show();
    // The dialog is already on screen when the data arrives, so the payment table has to appear in
    // answer to the refresh.
    runTask(model.refresh());
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget*>(QStringLiteral("plimo-payment-table")) != nullptr; }));
    drainEvents();
    QStringList texts;
    // Collects the texts of all labels in the table, which keeps the check free of column
    // positions.
    for (auto* l : dialog->findChild<QWidget*>(QStringLiteral("plimo-payment-table"))->findChildren<QLabel*>()) {
        texts << l->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("会员月卡 ×12、加速包"))) << texts.join(QStringLiteral(" | ")).toStdString();
    // This is what cutting out every " ×1" would leave of ×12: the 2 would stick to the item's
    // name.
    EXPECT_FALSE(texts.contains(QStringLiteral("会员月卡2、加速包")));
    model.dispose();
}

} // namespace
