/*
 * Drives the invitees dialog against a loopback HTTP server that pages a made-up list. The fixture
 * wires server, client, service and view model together, shows the dialog over a page inside a
 * toast host and finds its widgets by object name. Tests call open(), wait for the table or a
 * toast, read cells or click the pager, and finish with close(), which also runs the dialog's
 * coroutine to its end.
 */
#include "analytics/ui/invitees_dialog.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace analytics;
using namespace std::chrono_literals;
using foundation::Json;
using testsupport::Answer;
using testsupport::waitUntil;

namespace {

const std::string kPath = "/api/data-analysis/plimo/users/101/invitees";

// 45 invitees, paged as asked; the first has no nickname, source or time.
Answer inviteesPage(const testsupport::RecordedRequest& request, int total)
{
    // A request without paging values is answered as page 1 of 20.
    const int page = std::stoi(request.queryValue("page_no").value_or("1"));
    const int size = std::stoi(request.queryValue("page_size").value_or("20"));
    Json data = Json::array();
    // Page 3 of 20 with a total of 45 runs i from 40 to 44, so five rows; a total of 0 gives an
    // empty array.
    for (int i = (page - 1) * size; i < total && i < page * size; ++i) {
        if (i == 0) {
            data.push_back(Json{{"id", "401"}});
            continue;
        }
        // The % 10 keeps the minute at two characters: i = 1 gives 02:01 UTC, and being odd it is
        // a USER_INVITE.
        data.push_back(Json{{"id", std::to_string(401 + i)},
                            {"nickname", "受邀用户" + std::to_string(i)},
                            {"source_type", i % 2 == 0 ? "KOL_INVITE" : "USER_INVITE"},
                            {"bound_at", "2026-03-01T02:0" + std::to_string(i % 10) + ":00Z"}});
    }
    Answer a = Answer::envelope(Json{{"total", total}, {"current", page}, {"page_size", size}, {"data", data}}.dump());
    // The delay leaves the loading state on screen long enough for the paging test to see the
    // table give way.
    a.delay = 30ms;
    return a;
}

class InviteesDialogTest : public ::testing::Test {
protected:
    // Declared before the client, whose initializer already reads the server's origin.
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin()), foundation::ApiTimeouts{3s, 3s, 3s}};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    foundation::AppToastHost toasts;
    QWidget* page = new QWidget;
    // Holds the dialog's task between open() and close(); each open() needs its own close() before
    // the next.
    std::optional<QCoro::Task<void>> shown;
    // Does not own the model: it turns null on deletion, which the paging test checks.
    QPointer<PlimoUserInviteesViewModel> model;

    InviteesDialogTest()
    {
        new QVBoxLayout(page);
        toasts.setChild(page);
        toasts.resize(1200, 760);
        toasts.show();
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&toasts));
    }
    void open(int total, bool canRead = true)
    {
        server.on("GET", kPath, [total](const testsupport::RecordedRequest& r) { return inviteesPage(r, total); });
        auto made = std::make_unique<PlimoUserInviteesViewModel>(users, DomainId(QStringLiteral("101")), canRead);
        // The plain pointer is taken before ownership moves into the dialog call.
        model = made.get();
        shown.emplace(showPlimoUserInvitees(page, std::move(made)));
    }
    InviteesDialog* dialog() const { return toasts.findChild<InviteesDialog*>(QStringLiteral("invitees-dialog")); }
    foundation::ManagementTable* table() const
    {
        return toasts.findChild<foundation::ManagementTable*>(QStringLiteral("invitees-table"));
    }
    // -1 means no visible table, which keeps that state apart from a visible table with 0 rows.
    int rows() const { return table() != nullptr && table()->isVisible() ? table()->params().rowCount : -1; }
    bool settled() const { return model && !model->loading() && rows() >= 0; }
    QString cell(int row, int column) const
    {
        auto* label = qobject_cast<QLabel*>(table()->cellWidget(row, column));
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    void clickNamed(const char* name)
    {
        foundation::AppButton* button = nullptr;
        // Looks through the top-level widgets, so a button in a popup window is found too.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<foundation::AppButton*>(QString::fromLatin1(name)); found && found->isVisible()) {
                button = found;
            }
        }
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void close()
    {
        QTest::keyClick(dialog(), Qt::Key_Escape);
        testsupport::runTask(std::move(*shown));
    }
};

TEST_F(InviteesDialogTest, PagesThroughFortyFiveInviteesAndDisposesItsModelOnClose)
{
    open(45);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->width(), 1100);
    EXPECT_EQ(dialog()->height(), 650);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(rows(), 20);
    EXPECT_EQ(server.requestsTo(kPath)[0].rawQuery, "page_no=1&page_size=20");
    // Row 0 is the invitee with nothing but an id: the nickname stays blank, source and time fall
    // back to a text.
    EXPECT_EQ(cell(0, 0), QString());
    EXPECT_EQ(cell(0, 1), QStringLiteral("暂无记录"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("暂无记录"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("用户邀请"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("KOL邀请"));
    // 02:01 UTC is shown in the UTC+8 zone as 10:01.
    EXPECT_EQ(cell(1, 2), QStringLiteral("2026-03-01 10:01"));

    clickNamed("table-next-page");
    EXPECT_TRUE(waitUntil([&] { return rows() < 0; }, 1s)) << "the old page gives way to the spinner";
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(model->page(), 2);
    clickNamed("table-next-page");
    ASSERT_TRUE(waitUntil([&] { return settled() && model->page() == 3; }));
    // 45 invitees less two pages of 20 leave 5.
    EXPECT_EQ(rows(), 5);

    clickNamed("table-page-size");
    clickNamed("table-page-size-option-50");
    ASSERT_TRUE(waitUntil([&] { return settled() && model->pageSize() == 50; }));
    // A new page size starts over at page 1; page 3 of 50 would lie past the 45 rows.
    EXPECT_EQ(model->page(), 1);
    EXPECT_EQ(rows(), 45);

    close();
    testsupport::drainEvents();
    EXPECT_TRUE(model.isNull()) << "the model is disposed and deleted with the dialog";
}

TEST_F(InviteesDialogTest, InBothLooks)
{
    for (bool light : {true, false}) {
        foundation::WorkspaceAppearance(light).applyTo(&toasts);
        open(45);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        testsupport::drainEvents();
        EXPECT_TRUE(toasts.grab().save(testsupport::picturePath(light ? QStringLiteral("corvane-invitees-light.png")
                                                                   : QStringLiteral("corvane-invitees-dark.png"))));
        close();
        testsupport::drainEvents();
    }
}

TEST_F(InviteesDialogTest, AUserWithoutInviteesShowsTheHeadersAndAnEmptyPager)
{
    open(0);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(table()->params().headers, (QStringList{QStringLiteral("昵称"), QStringLiteral("来源"), QStringLiteral("邀请时间")}));
    close();
}

TEST_F(InviteesDialogTest, WithoutTheReadRightTheSpinnerStaysAndTheErrorIsToasted)
{
    open(45, false);
    ASSERT_TRUE(waitUntil([&] { return toasts.current() != nullptr; }));
    EXPECT_EQ(toasts.current()->message(), QStringLiteral("当前角色没有普丽摩用户查看权限"));
    // The refusal comes before any request, so no table is built and the server is never asked.
    EXPECT_EQ(table(), nullptr);
    EXPECT_EQ(server.requestCount(), 0U);
    close();
}

} // namespace
