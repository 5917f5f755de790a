// The growth-marketing page and its dialogs driven as a user would, against
// the development backend's data.

#include "marketing/ui/marketing_dialogs.h"
#include "marketing/ui/marketing_view.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace marketing;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Returns the first visible descendant of that name, or null. Hidden widgets are passed over, so a
// null result also means that the user cannot see it; the root itself is not considered.
QWidget* find(QWidget* root, const QString& name)
{
    for (auto* w : root->findChildren<QWidget*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// The label's whole text must match, not a part of it, and hidden labels do not count.
bool shows(QWidget* root, const QString& text)
{
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) {
            return true;
        }
    }
    return false;
}

// The texts a table's header and text cells show cut: a cell narrower than its text needs.
QStringList cutTexts(const foundation::ManagementTable* table)
{
    QStringList cut;
    // A size hint wider than the cell means that the text does not fit. Hidden cells and empty
    // texts are left out, since they cut nothing a user could read.
    const auto check = [&cut](QWidget* cell, const QString& text) {
        if (cell->isVisible() && !text.isEmpty() && cell->width() < cell->sizeHint().width()) {
            cut << text;
        }
    };
    // Looks at direct children, which are the header cells themselves. A plain header is a label,
    // a sortable one a button, and other widgets are ignored.
    for (QWidget* cell : table->header()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* label = qobject_cast<QLabel*>(cell)) {
            check(label, label->text());
        } else if (auto* sort = qobject_cast<QAbstractButton*>(cell)) {
            check(sort, sort->text());
        }
    }
    // Body texts can be nested inside cell widgets, so labels at any depth are checked here.
    for (QLabel* label : table->body()->widget()->findChildren<QLabel*>()) {
        check(label, label->text());
    }
    return cut;
}

// Sets the id and the two fields the headers are chosen by, channel and account; the rest keeps
// its defaults.
KolWithdrawRequest request(const char* id, const char* channel, const char* account)
{
    KolWithdrawRequest r;
    r.id = DomainId(QString::fromLatin1(id));
    r.paymentChannel = QString::fromLatin1(channel);
    r.payeeAccount = QString::fromLatin1(account);
    return r;
}

// Puts the real page into a window over a loopback server that the development backend answers. A
// test calls open with the rights it wants, works the widgets by their object names, and checks
// the screen, the recorded requests or the toast.
class MarketingViewTest : public ::testing::Test {
protected:
    MarketingViewTest()
    {
        // The backend has to be mounted before the login, which is itself a request to it. The
        // token from the answer then serves the model's requests and the direct calls some tests
        // make.
        backend.mount(server);
        const auto login = testsupport::runTask(api.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            foundation::Json{{"account", "demo"}, {"password", testsupport::DevBackend::kDefaultDemoPassword}}));
        api.setToken(QString::fromStdString(login["access_token"].get<std::string>()));
    }

    ~MarketingViewTest() override
    {
        // The window goes first because its view works on a raw pointer to the model. The model
        // may be missing if a test ends before open has created it.
        window.reset();
        if (model) {
            model->dispose();
        }
    }

    // Builds model, view and window, shows them and waits until the first rows are there, so a
    // test can click at once.
    void open(bool canEdit, bool canRead = true, QSize size = QSize(1400, 900))
    {
        model = std::make_unique<MarketingViewModel>(repository, canEdit, canRead);
        auto host = std::make_unique<foundation::AppToastHost>();
        // The raw pointer is taken before the host moves into window, which owns it from then on.
        toasts = host.get();
        view = new MarketingView(model.get(), new QLabel(QStringLiteral("增长营销")));
        host->setChild(view);
        window = std::move(host);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Starts the load without blocking; the event loop run by the wait below carries it on.
        // The model as context ties the connection to its lifetime.
        QCoro::connect(model->initialize(), model.get(), [] {});
        // The invitees button of a known KOL marks the list as loaded. Without the read right no
        // row would ever appear, so there is nothing to wait for.
        if (canRead) {
            ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("invitees-kol-70001")) != nullptr; }));
        }
        drainEvents();
    }

    // Saves a picture of the window under the given name, and does nothing unless the environment
    // variable names a directory. The tests' results do not depend on it.
    void grab(const QString& name)
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            drainEvents(std::chrono::milliseconds(200));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }

    // Waits for the password dialog that a write opens first, types into its field and confirms
    // with Return.
    void typePassword()
    {
        ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("admin-password-field")) != nullptr; }));
        auto* field = find(window.get(), QStringLiteral("admin-password-field"));
        QTest::keyClicks(field, QStringLiteral("123456"));
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Gives an empty string when there is no toast or it is no longer visible, so tests can wait
    // on the text alone.
    QString toast() const
    {
        const auto* current = toasts != nullptr ? toasts->current() : nullptr;
        return current != nullptr && current->isVisible() ? current->message() : QString();
    }

    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    MarketingApiService service{api};
    RemoteMarketingRepository repository{service};
    std::unique_ptr<MarketingViewModel> model;
    std::unique_ptr<QWidget> window;
    // Neither pointer owns its widget; both go away with the window.
    foundation::AppToastHost* toasts = nullptr;
    MarketingView* view = nullptr;
};

} // namespace

TEST(WithdrawRequestHeadersTest, HeadersAreChosenOnceForTheWholeList)
{
    struct Case {
        const char* name;
        QList<KolWithdrawRequest> requests;
        const char* account;
        const char* payee;
        bool channelLine;
    };
    // A single request decides for the whole list. Alipay accounts that are all mainland mobiles
    // keep the phone header; one e-mail, or a number starting with 128, turns it into the general
    // Alipay account. One WeChat request switches to neutral headers for account and name and adds
    // the channel line. An empty list gets the phone header.
    const Case cases[] = {
        {"empty", {}, "支付宝手机号", "支付宝真实姓名", false},
        {"alipay mobiles", {request("1", "ALIPAY", "13800138000"), request("2", "ALIPAY", "19912345678")},
         "支付宝手机号", "支付宝真实姓名", false},
        {"one e-mail", {request("1", "ALIPAY", "13800138000"), request("2", "ALIPAY", "a@b.cn")}, "支付宝账号",
         "支付宝真实姓名", false},
        {"not a mainland mobile", {request("1", "ALIPAY", "12800138000")}, "支付宝账号", "支付宝真实姓名", false},
        {"one wechat", {request("1", "ALIPAY", "13800138000"), request("2", "WECHAT", "wx")}, "收款账号",
         "收款人姓名", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto headers = withdrawRequestHeaders(c.requests);
        EXPECT_EQ(headers.account, QString::fromUtf8(c.account));
        EXPECT_EQ(headers.name, QString::fromUtf8(c.payee));
        EXPECT_EQ(headers.channelLine, c.channelLine);
    }
}

TEST_F(MarketingViewTest, AReaderSeesPlainRatesFixedSwitchesAndNoOperations)
{
    open(false);
    auto* toolbar = view->findChild<foundation::ManagementToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    // A reader can still search, but has no create action, which shows as an empty label.
    EXPECT_TRUE(toolbar->params().showSearch);
    EXPECT_TRUE(toolbar->params().createLabel.isEmpty());
    // Without the edit right the rate is a plain label, so the edit button for it does not exist
    // at all.
    EXPECT_EQ(find(window.get(), QStringLiteral("edit-rate-70001")), nullptr);
    EXPECT_TRUE(shows(window.get(), QStringLiteral("10%")));
    EXPECT_EQ(find(window.get(), QStringLiteral("withdraw-kol-70001")), nullptr);
    for (auto* status : view->findChildren<foundation::LabeledSwitch*>()) {
        EXPECT_FALSE(status->isEnabled());
    }
    EXPECT_TRUE(shows(window.get(), QStringLiteral("账户缺失")));
}

TEST_F(MarketingViewTest, WithoutTheReadRightNothingLoads)
{
    open(true, false);
    EXPECT_TRUE(shows(window.get(), QStringLiteral("当前角色没有普丽摩营销查看权限")));
    // The message alone would not prove that nothing was fetched, so the list path must have no
    // recorded request either.
    EXPECT_TRUE(server.requestsTo("/api/growth-marketing/plimo/kols").empty());
}

TEST_F(MarketingViewTest, AnEditorSortsEditsAndSeesBadges)
{
    open(true);
    grab(QStringLiteral("marketing-page-light"));
    auto* withdraw = qobject_cast<foundation::AppButton*>(find(window.get(), QStringLiteral("withdraw-kol-70001")));
    ASSERT_NE(withdraw, nullptr);
    // The tooltip carries the number of open requests; the next KOL has none, and its tooltip
    // stays without a count.
    EXPECT_EQ(withdraw->toolTip(), QStringLiteral("提现申请 3 笔"));
    EXPECT_EQ(qobject_cast<foundation::AppButton*>(find(window.get(), QStringLiteral("withdraw-kol-70003")))->toolTip(),
              QStringLiteral("提现申请"));
    // A missing account blocks deleting but not the withdrawal requests, which stay reachable for
    // the same KOL.
    EXPECT_FALSE(find(window.get(), QStringLiteral("delete-kol-70008"))->isEnabled()) << "account missing";
    EXPECT_TRUE(find(window.get(), QStringLiteral("withdraw-kol-70008"))->isEnabled());

    // The balance header's clicks (the table's cycle: descending, ascending, none) reach the server.
    const auto sortBy = [this] { return server.requestsTo("/api/growth-marketing/plimo/kols").back(); };
    // The two optional texts are compared directly with the query values, so an empty one demands
    // that the key is absent.
    struct Click {
        std::optional<bool> ascending;
        std::optional<std::string> by;
        std::optional<std::string> order;
    };
    for (const Click& click : {Click{false, "balance", "desc"}, Click{true, "balance", "asc"},
                               Click{std::nullopt, std::nullopt, std::nullopt}}) {
        // Counted before the click, because earlier loads have already hit the same path; only a
        // higher count means that this click's request has arrived.
        const auto before = server.requestsTo("/api/growth-marketing/plimo/kols").size();
        ASSERT_TRUE(waitUntil([this] { return bool(view->table()->params().onSort); })) << "sorting waits for changes";
        // Calls the table's own handler with column 5, the balance column, instead of clicking at
        // a pixel position.
        view->table()->params().onSort(5, click.ascending);
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/api/growth-marketing/plimo/kols").size() > before; }));
        EXPECT_EQ(sortBy().queryValue("sort_by"), click.by);
        EXPECT_EQ(sortBy().queryValue("sort_order"), click.order);
        // The request is recorded before its answer is processed, so the next click waits until
        // the model has finished loading.
        ASSERT_TRUE(waitUntil([this] { return !model->loading(); }));
    }
    drainEvents();
    EXPECT_FALSE(view->table()->params().sortColumnIndex.has_value()) << "back to the server's order";

    // A KOL without a rate: an empty field, and an empty save asks for no password.
    QTest::mouseClick(find(window.get(), QStringLiteral("edit-rate-70004")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("edit-kol-rate")) != nullptr; }));
    auto* rate = qobject_cast<foundation::AppTextField*>(find(window.get(), QStringLiteral("edit-kol-rate")));
    EXPECT_EQ(rate->text(), QString());
    grab(QStringLiteral("marketing-edit"));
    QTest::mouseClick(find(window.get(), QStringLiteral("edit-kol-save")), Qt::LeftButton);
    // The error appears at the field itself, and the password dialog must not have opened for an
    // input that cannot be saved.
    ASSERT_TRUE(waitUntil([rate] { return rate->shownError().has_value(); }));
    EXPECT_EQ(*rate->shownError(), QStringLiteral("请填写分成比例"));
    EXPECT_EQ(find(window.get(), QStringLiteral("admin-password-field")), nullptr);

    // The blanks are trimmed on saving, so the body carries the number 35.
    rate->setText(QStringLiteral(" 35 "));
    QTest::mouseClick(find(window.get(), QStringLiteral("edit-kol-save")), Qt::LeftButton);
    typePassword();
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("KOL 配置已保存"); })) << toast().toStdString();
    // The KOL had no rate when the dialog opened, so its expected rate goes out as null, while the
    // status it showed is sent as ENABLED.
    EXPECT_EQ(server.requestsTo("/api/growth-marketing/plimo/kols/70004").back().body,
              R"({"commission_rate":35,"status":"ENABLED","expected_commission_rate":null,"expected_status":"ENABLED","admin_password":"123456"})");
}

TEST_F(MarketingViewTest, AKolAddedAfterTheDialogClosedIsStillAnnounced)
{
    open(true);
    auto* toolbar = view->findChild<foundation::ManagementToolbar*>();
    // Opens the add dialog through the toolbar's callback, the one its create button stands for.
    toolbar->params().onCreate();
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("candidate-81001")) != nullptr; }));
    grab(QStringLiteral("marketing-add"));
    QTest::mouseClick(find(window.get(), QStringLiteral("candidate-81002")), Qt::LeftButton);
    auto* rate = qobject_cast<foundation::AppTextField*>(find(window.get(), QStringLiteral("create-kol-rate")));
    rate->setText(QStringLiteral("20"));
    // The server answers late; the dialog is closed meanwhile.
    testsupport::Answer late = testsupport::Answer::envelope("null");
    late.delay = std::chrono::milliseconds(300);
    // Registered after the backend was mounted, so this answer takes the place of the backend's
    // own for the POST; loading the list by GET still reaches the backend.
    server.on("POST", "/api/growth-marketing/plimo/kols", late);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("create-kol-submit"))->isEnabled(); }));
    QTest::mouseClick(find(window.get(), QStringLiteral("create-kol-submit")), Qt::LeftButton);
    typePassword();
    // The list is loaded from the same path, so the method has to be checked too. Closing the
    // dialog before the POST is out would test a cancelled input and not a late answer.
    ASSERT_TRUE(waitUntil([this] { return !server.requestsTo("/api/growth-marketing/plimo/kols").empty() &&
                                           server.requestsTo("/api/growth-marketing/plimo/kols").back().method == "POST"; }));
    foundation::closeAppDialog(find(window.get(), QStringLiteral("marketing-add-dialog")));
    // The announcement appears on the page's toast host, which outlives the dialog.
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("已添加 KOL"); })) << toast().toStdString();
    EXPECT_EQ(model->page(), 1);
}

TEST_F(MarketingViewTest, TheBackendRefusesARejectionWithoutAReasonOrWithOneOverItsField)
{
    const struct {
        const char* name;
        QString reason;
        // No value means that the backend must accept the reason.
        std::optional<QString> refusal;
    } cases[] = {
        {"blank", QStringLiteral("  "), QStringLiteral("请填写驳回原因")},
        {"256", QString(256, QChar(0x9519)), QStringLiteral("驳回原因不能超过 255 个字符")},
        {"255", QString(255, QChar(0x9519)), std::nullopt},
    };
    for (const auto& c : cases) {
        // Goes straight to the API, past the dialog that would keep a blank reason from being
        // sent. The path is written without the /api prefix that the server's recorded paths
        // carry.
        const auto decide = [&] {
            return testsupport::runTask(api.request(
                QStringLiteral("POST"), QStringLiteral("/growth-marketing/plimo/withdraw-tasks/90001/decision"),
                foundation::Json{{"approve", false}, {"admin_password", "123456"}, {"reason", c.reason.toStdString()}}));
        };
        if (c.refusal) {
            try {
                decide();
                ADD_FAILURE() << c.name << ": accepted";
            } catch (const foundation::ApiFailure& failure) {
                EXPECT_EQ(failure.message(), *c.refusal) << c.name;
            }
        } else {
            EXPECT_NO_THROW(decide()) << c.name;
        }
    }
}

TEST_F(MarketingViewTest, ARejectionNeedsAReasonAndSendsItTrimmed)
{
    open(true);
    QTest::mouseClick(find(window.get(), QStringLiteral("withdraw-kol-70001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("withdraw-request-reject-90003")) != nullptr; }));
    // WeChat requests cannot be approved here but can be rejected, while the Alipay request offers
    // approval.
    EXPECT_FALSE(find(window.get(), QStringLiteral("withdraw-request-approve-90003"))->isEnabled()) << "WeChat";
    EXPECT_TRUE(find(window.get(), QStringLiteral("withdraw-request-approve-90001"))->isEnabled());
    grab(QStringLiteral("marketing-withdraw-requests"));

    QTest::mouseClick(find(window.get(), QStringLiteral("withdraw-request-reject-90003")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("withdraw-reject-reason")) != nullptr; }));
    auto* reason = qobject_cast<foundation::AppTextField*>(find(window.get(), QStringLiteral("withdraw-reject-reason")));
    // Blanks alone leave the confirm button disabled, so a reason has to have visible text.
    QTest::keyClicks(reason->lineEdit(), QStringLiteral("   "));
    EXPECT_FALSE(find(window.get(), QStringLiteral("withdraw-reject-confirm"))->isEnabled());
    // Inserted behind the three blanks already typed, so the field holds blanks on both sides of
    // the reason and the body below proves that they are trimmed.
    reason->lineEdit()->insert(QStringLiteral("账户信息不符  "));
    ASSERT_TRUE(find(window.get(), QStringLiteral("withdraw-reject-confirm"))->isEnabled());
    QTest::mouseClick(find(window.get(), QStringLiteral("withdraw-reject-confirm")), Qt::LeftButton);
    typePassword();
    ASSERT_TRUE(waitUntil([this] { return !server.requestsTo("/api/growth-marketing/plimo/withdraw-tasks/90003/decision").empty(); }));
    EXPECT_EQ(server.requestsTo("/api/growth-marketing/plimo/withdraw-tasks/90003/decision")[0].body,
              R"({"approve":false,"admin_password":"123456","reason":"账户信息不符"})");
    QWidget* dialog = find(window.get(), QStringLiteral("marketing-withdraw-requests-dialog"));
    // Waits for both the new status and the disappearance of the button, since the list is
    // refreshed after the decision has been answered.
    ASSERT_TRUE(waitUntil([dialog] { return shows(dialog, QStringLiteral("已驳回")) &&
                                            find(dialog, QStringLiteral("withdraw-request-reject-90003")) == nullptr; }));

    // The backend keeps the reason with the request it rejected.
    const auto requests = testsupport::runTask(
        api.request(QStringLiteral("GET"), QStringLiteral("/growth-marketing/plimo/kols/70001/withdraw-tasks")));
    // The backend returns the requests as an array, and the rejected one is looked up by id so
    // that its position does not matter.
    const auto rejected = std::find_if(requests.begin(), requests.end(),
                                       [](const auto& r) { return r["id"] == "90003"; });
    // An assertion, because the next line dereferences the iterator.
    ASSERT_NE(rejected, requests.end());
    EXPECT_EQ((*rejected)["reject_reason"], "账户信息不符");

    // The payout record of a paid-out request.
    QTest::mouseClick(find(window.get(), QStringLiteral("withdraw-request-view-90004")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("withdrawal-detail-record")) != nullptr; }));
    // Narrows the text checks to the record, so that an equal amount elsewhere in the window
    // cannot satisfy them.
    QWidget* record = find(window.get(), QStringLiteral("withdrawal-detail-record"));
    EXPECT_TRUE(shows(record, QStringLiteral("2026120122001400001234567890")));
    EXPECT_TRUE(shows(record, QStringLiteral("¥120.00")));
    EXPECT_NE(find(window.get(), QStringLiteral("withdrawal-screenshot-2")), nullptr);
    // The screenshots come from the development backend; the test ends once both have arrived.
    EXPECT_TRUE(waitUntil([this] {
        const auto images = window->findChildren<foundation::RetryingNetworkImage*>();
        // The count is checked along with the images, because all_of is true for an empty list and
        // the wait would end before any image widget exists.
        return images.size() == 2 && std::all_of(images.begin(), images.end(), [](auto* i) { return i->hasImage(); });
    }));
    grab(QStringLiteral("marketing-payout-record"));
}

TEST_F(MarketingViewTest, ADialogThatFailsSaysSoInsteadOfVanishing)
{
    open(true);
    QTest::mouseClick(find(window.get(), QStringLiteral("invitees-kol-70001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("marketing-invitees-dialog")) != nullptr; }));
    // A close that the opening cannot read fails it: the failure reaches the error toast.
    foundation::closeAppDialog(find(window.get(), QStringLiteral("marketing-invitees-dialog")), QStringLiteral("不是结果"));
    // Waits for any toast and compares the text afterwards, so a wrong message shows up in the
    // failure output instead of as a timeout.
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("the dialog was closed with a result of another type"));
    // The failure is reported, and the dialog is gone all the same.
    EXPECT_EQ(find(window.get(), QStringLiteral("marketing-invitees-dialog")), nullptr);
}

TEST_F(MarketingViewTest, InviteesShowTheirSourceAndOpenOrdersAboveThem)
{
    open(true);
    // Passing false selects the dark appearance, which the pictures below are named after.
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    QTest::mouseClick(find(window.get(), QStringLiteral("invitees-kol-70001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("invitee-orders-70001001")) != nullptr; }));
    QWidget* invitees = find(window.get(), QStringLiteral("marketing-invitees-dialog"));
    EXPECT_TRUE(shows(invitees, QStringLiteral("邀请码")));
    // Name and code of a material share one label on two lines. For a material that is no longer
    // available, a notice takes the place of the name and the code stays.
    EXPECT_TRUE(shows(invitees, QStringLiteral("冬季海报\nMAT-001")));
    EXPECT_TRUE(shows(invitees, QStringLiteral("素材已不可用\nMAT-002")));
    grab(QStringLiteral("marketing-invitees-dark"));
    QTest::mouseClick(find(window.get(), QStringLiteral("invitee-orders-70001001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("marketing-orders-dialog")) != nullptr; }));
    QWidget* orders = find(window.get(), QStringLiteral("marketing-orders-dialog"));
    ASSERT_TRUE(waitUntil([orders] { return shows(orders, QStringLiteral("部分退款")); }));
    // Searched below the orders dialog and not the window, because the invitees dialog stays open
    // underneath.
    EXPECT_EQ(find(orders, QStringLiteral("invitee-nickname-search")), nullptr);
    grab(QStringLiteral("marketing-orders-dark"));
}

// At the window's default size each dialog takes the size its frame allows,
// and none of its tables cuts a header or a value.
TEST_F(MarketingViewTest, TheDialogsFitTheDefaultWindowAndShowTheirTextsWhole)
{
    open(true, true, QSize(1280, 720));
    const auto table = [](QWidget* dialog) { return dialog->findChild<foundation::ManagementTable*>(); };

    QTest::mouseClick(find(window.get(), QStringLiteral("withdraw-kol-70001")), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([this] { return find(window.get(), QStringLiteral("withdraw-request-reject-90003")) != nullptr; }));
    // Lets pending layout work finish, since the sizes below are measured and not waited for.
    drainEvents();
    QWidget* requests = find(window.get(), QStringLiteral("marketing-withdraw-requests-dialog"));
    // In a window of 1280 by 720 this dialog stays well inside; the invitees and orders dialogs,
    // at 1150 by 640, leave 130 pixels of width and 80 of height.
    EXPECT_EQ(requests->size(), QSize(900, 560));
    grab(QStringLiteral("marketing-withdraw-requests-1280x720"));
    // Comparing with an empty list makes a failure print the texts that were cut.
    EXPECT_EQ(cutTexts(table(requests)), QStringList());
    foundation::closeAppDialog(requests);
    // The next dialog is opened from the page, so this one has to be gone before its button is
    // clicked.
    ASSERT_TRUE(waitUntil(
        [this] { return find(window.get(), QStringLiteral("marketing-withdraw-requests-dialog")) == nullptr; }));

    QTest::mouseClick(find(window.get(), QStringLiteral("invitees-kol-70001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("invitee-orders-70001001")) != nullptr; }));
    drainEvents();
    QWidget* invitees = find(window.get(), QStringLiteral("marketing-invitees-dialog"));
    EXPECT_EQ(invitees->size(), QSize(1150, 640));
    grab(QStringLiteral("marketing-invitees-1280x720"));
    EXPECT_EQ(cutTexts(table(invitees)), QStringList());
    QTest::mouseClick(find(window.get(), QStringLiteral("invitee-orders-70001001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("marketing-orders-dialog")) != nullptr; }));
    QWidget* orders = find(window.get(), QStringLiteral("marketing-orders-dialog"));
    ASSERT_TRUE(waitUntil([orders] { return shows(orders, QStringLiteral("部分退款")); }));
    drainEvents();
    EXPECT_EQ(orders->size(), QSize(1150, 640));
    grab(QStringLiteral("marketing-orders-1280x720"));
    EXPECT_EQ(cutTexts(table(orders)), QStringList());
    // The orders dialog lies above the invitees and is closed first.
    foundation::closeAppDialog(orders);
    foundation::closeAppDialog(invitees);
    ASSERT_TRUE(
        waitUntil([this] { return find(window.get(), QStringLiteral("marketing-invitees-dialog")) == nullptr; }));
}

// The candidates of the add dialog are rows of two whole lines; the chosen one is highlighted.
TEST_F(MarketingViewTest, CandidateRowsShowBothLinesAndTheChoice)
{
    open(true, true, QSize(1280, 720));
    view->findChild<foundation::ManagementToolbar*>()->params().onCreate();
    ASSERT_TRUE(waitUntil([this] { return find(window.get(), QStringLiteral("candidate-81001")) != nullptr; }));
    drainEvents();
    QWidget* dialog = find(window.get(), QStringLiteral("marketing-add-dialog"));
    // Collects the rows by the prefix of their names, so the test depends on no particular number
    // of candidates.
    const auto rows = [dialog] {
        QList<QAbstractButton*> all;
        for (auto* row : dialog->findChildren<QAbstractButton*>()) {
            if (row->objectName().startsWith(QStringLiteral("candidate-"))) {
                all << row;
            }
        }
        return all;
    };
    // With fewer than two rows the overlap check in the loop would never run.
    ASSERT_GE(rows().size(), 2);
    grab(QStringLiteral("marketing-add-default-window"));
    const QList<QAbstractButton*> shown = rows();
    for (int i = 0; i < shown.size(); ++i) {
        QAbstractButton* row = shown[i];
        EXPECT_GE(row->height(), 44) << row->objectName().toStdString();
        // A row smaller than its size hint would cut one of its two lines.
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->objectName().toStdString();
        EXPECT_GE(row->height(), row->sizeHint().height()) << row->objectName().toStdString();
        if (i > 0) {
            // QRect::bottom() is top plus height minus one: a row at 0 with a height of 44 has its
            // bottom at 43, and a next row at 44 passes.
            EXPECT_GE(row->y(), shown[i - 1]->geometry().bottom())
                << row->objectName().toStdString() << " lies over the row above";
        }
    }
    QTest::mouseClick(find(window.get(), QStringLiteral("candidate-81002")), Qt::LeftButton);
    drainEvents();
    auto* chosen = qobject_cast<QAbstractButton*>(find(window.get(), QStringLiteral("candidate-81002")));
    auto* other = qobject_cast<QAbstractButton*>(find(window.get(), QStringLiteral("candidate-81001")));
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(other, nullptr);
    // Choosing one candidate must leave the other unchecked; the pixels below then show that the
    // state is also visible.
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_FALSE(other->isChecked());
    // The highlight fills the row: a point away from the texts differs between the two.
    const QPoint corner(chosen->width() - 4, chosen->height() / 2);
    EXPECT_NE(chosen->grab().toImage().pixelColor(corner), other->grab().toImage().pixelColor(corner));
    grab(QStringLiteral("marketing-add-chosen-light"));
    // Switches the open dialog to the dark appearance, for a second picture with the same row
    // chosen.
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    grab(QStringLiteral("marketing-add-chosen-dark"));
}
