// The ledger's shared pieces offscreen: the finance dialog that neither the
// barrier nor Esc closes, the card surface, and the flow icon of a row.

#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/dialog/popconfirm.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include "draft_stores.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace finance;
using testsupport::runTask;
using finance::testing::NoDrafts;

namespace {

// Gives each test a window that is shown and active. The dialog test sends keys to
// QApplication::focusWidget(), which is null while no window of the application is active.
struct FinanceDialogTest : ::testing::Test {
    FinanceDialogTest()
    {
        window.resize(900, 640);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A sheet with a field, a button that asks a pop-up confirmation and one that closes it with 3.
    QWidget* sheet()
    {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("sheet"));
        box->setMinimumSize(320, 200);
        auto* layout = new QVBoxLayout(box);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("sheet-field"));
        layout->addWidget(field);
        auto* ask = new QPushButton(QStringLiteral("删除"));
        ask->setObjectName(QStringLiteral("sheet-ask"));
        // The answer to the confirmation comes later, so its task is kept in confirm for the test
        // to await. With box as the context object, the connection ends when the sheet is
        // destroyed.
        QObject::connect(ask, &QPushButton::clicked, box, [this, ask] {
            confirm.emplace(foundation::showPopconfirm(ask, QStringLiteral("确定删除吗？"), QStringLiteral("删除")));
        });
        layout->addWidget(ask);
        auto* done = new QPushButton(QStringLiteral("完成"));
        done->setObjectName(QStringLiteral("sheet-done"));
        QObject::connect(done, &QPushButton::clicked, box, [box] { foundation::closeAppDialog(box, 3); });
        layout->addWidget(done);
        return box;
    }
    foundation::AppOverlayHost* host() { return foundation::AppOverlayHost::of(&window); }
    // Searches the whole widget tree under the window, so a null result for "sheet" means the
    // dialog's content is gone. The dialog test takes that as its sign of closing.
    QWidget* find(const char* name) { return window.findChild<QWidget*>(QString::fromLatin1(name)); }

    QWidget window;
    std::optional<QCoro::Task<bool>> confirm;
};

} // namespace

TEST_F(FinanceDialogTest, NeitherTheBarrierNorEscCloseItButEscClosesAPopupOverIt)
{
    // The dialog stays open while the test goes on. Its task is held here and awaited at the end,
    // where the int result is read.
    auto shown = showFinanceDialog<int>(&window, [this] { return sheet(); });
    ASSERT_NE(find("sheet"), nullptr);
    foundation::OverlayLayer* layer = host()->top();
    ASSERT_NE(layer, nullptr);

    // The point (4, 4) is in the layer's corner, to hit the barrier rather than the sheet.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    testsupport::drainEvents();
    ASSERT_NE(find("sheet"), nullptr);
    EXPECT_EQ(host()->top(), layer);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == layer || layer->isAncestorOf(focus)) << "the keys stay with the dialog";

    // A pop-up confirmation over the sheet: Esc ends it, and only it.
    QTest::mouseClick(find("sheet-ask"), Qt::LeftButton);
    ASSERT_TRUE(confirm.has_value());
    // The confirmation has to be the top layer by now, or the Esc below would be tried on the
    // dialog itself.
    ASSERT_NE(host()->top(), layer);
    // Saves a picture when the variable is set; without it the step is skipped. The 300 ms give
    // the pop-up time to settle first.
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window.grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/finance-dialog-popconfirm.png");
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc answers the confirmation with false, and awaiting the task proves that it has ended.
    // Comparing the layer pointer then shows that the same dialog is on top again.
    EXPECT_FALSE(runTask(std::move(*confirm)));
    testsupport::drainEvents();
    EXPECT_EQ(host()->top(), layer);
    ASSERT_NE(find("sheet"), nullptr);

    // Its own controls close it with their result.
    QTest::mouseClick(find("sheet-done"), Qt::LeftButton);
    // The 3 that the sheet's button passes to closeAppDialog arrives as the task's result. Events
    // are drained before the lookup so that a pending deletion can run.
    EXPECT_EQ(runTask(std::move(shown)), 3);
    testsupport::drainEvents();
    EXPECT_EQ(find("sheet"), nullptr);
}

TEST_F(FinanceDialogTest, TheCardSurfaceFollowsTheWorkspaceAppearance)
{
    auto* card = new CardSurface(new QLabel(QStringLiteral("本月收入")), QMargins(16, 12, 16, 12), true, &window);
    card->resize(240, 120);
    card->show();
    foundation::WorkspaceAppearance(true).applyTo(&window);
    EXPECT_EQ(card->surfaceColor(), QColor(Qt::white));
    const QImage light = card->grab().toImage();
    // (120, 60) is the middle of the 240 by 120 card, so the sample reads the painted surface and
    // not an edge.
    EXPECT_EQ(light.pixelColor(120, 60), QColor(Qt::white));
    foundation::WorkspaceAppearance(false).applyTo(&window);
    EXPECT_EQ(card->surfaceColor(), QColor::fromRgba(0xFF2E2E2E));
    EXPECT_EQ(card->child()->geometry().topLeft(), QPoint(16, 12));
}

TEST(FlowIconRecord, PrefersTheCataloguePictureOfTheIconIdAndFallsBackToTheSummarysOwn)
{
    testsupport::LoopbackServer server;
    server.on("GET", "/api/finance/icons", testsupport::Answer::envelope(
                                               R"([{"id":"9101","url":"http://icons.example/9101.png"}])"));
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    // The catalogue is filled before the first icon is made, so a lookup of 9101 finds its picture
    // and 9999 finds none.
    runTask(catalog.load());
    NoDrafts drafts;
    FinanceViewModel model(repository, false, false, true, QString(), drafts, nullptr, &catalog, {});

    struct Case {
        const char* name;
        std::optional<const char*> iconId;
        const char* ownUrl;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {"an icon of the catalogue", "9101", "http://own.example/a.png", "http://icons.example/9101.png"},
             {"an icon the catalogue lacks", "9999", "http://own.example/a.png", "http://own.example/a.png"},
             {"no icon id", std::nullopt, "http://own.example/b.png", "http://own.example/b.png"},
             {"neither", std::nullopt, "", ""},
         }) {
        SCOPED_TRACE(c.name);
        FinanceFlowSummary summary;
        if (c.iconId) {
            summary.iconAssetId = DomainId(QString::fromLatin1(*c.iconId));
        }
        summary.iconUrl = QString::fromLatin1(c.ownUrl);
        // The unique_ptr owns the icon and deletes it at the end of each round, before the model
        // it was given is disposed.
        std::unique_ptr<FlowIcon> icon(FlowIcon::record(summary, &model, 28));
        EXPECT_EQ(icon->url(), QString::fromLatin1(c.shown));
        EXPECT_EQ(icon->iconSize(), 28);
        if (std::string(c.shown).empty()) {
            EXPECT_TRUE(icon->showsFallback());
        }
    }
    // The model holds a pointer to the catalogue, so it is disposed first.
    model.dispose();
    catalog.dispose();
}
