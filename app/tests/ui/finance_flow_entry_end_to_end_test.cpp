// The whole client against the development backend: the demo account opens
// 收支流水 from the sidebar, records a new expense on the entry sheet by
// keyboard and mouse with a picture and a PDF as payment proofs, and the
// server receives it as one multipart request.

#include "dev_backend_app.h"

#include "finance/ui/catalogues/cascade_picker.h"
#include "finance/ui/ledger/finance_view.h"
#include "finance/ui/ledger/flow_autocomplete.h"
#include "finance/ui/ledger/flow_dialog.h"

#include "foundation/core/file_pickers.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/menu/app_menu.h"

#include "support/dev_backend_finance_flows.h"

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <thread>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// The open dialog answers the files the test wrote.
class ProofDialogs : public foundation::FileDialogs {
public:
    // Filled by the fixture before the client starts; the fixture keeps its own pointer to this
    // object, so a test could change the answer between two uploads.
    QStringList paths;
    // Ignores the asked file type and whether several files may be chosen, and finishes without
    // suspending: one click on the upload control yields both files at once.
    QCoro::Task<QStringList> openFiles(foundation::FileTypeGroup, bool) override { co_return paths; }
    QCoro::Task<std::optional<QString>> saveFile(QString, foundation::FileTypeGroup) override { co_return std::nullopt; }
};

// The helpers look widgets up by object name on every call instead of keeping pointers, since the
// page and the sheet are destroyed and built again within a test. A null result from page(),
// sheet(), input() or picker() means that nothing fitting is shown at that moment.
class FinanceFlowEntryEndToEnd : public testsupport::DevBackendApp {
protected:
    // A failed assertion in here keeps the test body from running, so the tests may take both
    // proof files for granted.
    void SetUp() override
    {
        DevBackendApp::SetUp();
        ASSERT_TRUE(folder.isValid());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(0x2f, 0x80, 0xed));
        const QString png = folder.filePath(QStringLiteral("小票.png"));
        // QImage::save picks the format from the file's suffix, so this writes a real PNG that an
        // image reader can decode.
        ASSERT_TRUE(picture.save(png));
        const QString pdf = folder.filePath(QStringLiteral("发票.pdf"));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only a PDF header and a word, not a whole document. The first test compares these very
        // bytes with the part the server receives, so the two literals must change together.
        file.write("%PDF-1.4 demo");
        // Closing flushes the buffered bytes to disk before the client reads the file by its path.
        file.close();
        // The order matters: the first test expects the picture as the second part of the request
        // and the PDF as the third.
        dialogs->paths = {png, pdf};
        fileDialogs = dialogs;
    }

    static finance::FinanceView* page()
    {
        return qobject_cast<finance::FinanceView*>(shownWidget(QStringLiteral("finance-view")));
    }
    static finance::FlowDialog* sheet()
    {
        return qobject_cast<finance::FlowDialog*>(shownWidget(QStringLiteral("finance-flow-dialog")));
    }
    // Dereferences the widget to find its centre, so a caller must know that it is not null.
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Key by key with their text, so that Chinese goes in as a keyboard would send it.
    static void type(QWidget* input, const QString& text)
    {
        // A fatal assertion ends this helper only. The calling test records the failure and runs
        // on unless it wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(input, nullptr) << text.toStdString();
        input->setFocus();
        for (const QChar c : text) {
            // A digit gets its key code, for example '3' becomes Qt::Key_0 + 3, which is
            // Qt::Key_3. Other characters, such as '.' or a Chinese one, go with key 0 and are
            // carried by the event's text alone. The loop goes by UTF-16 unit, so a character
            // outside the basic plane would arrive as two halves.
            const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            // sendEvent delivers before it returns, which is why the event may live on the stack.
            QApplication::sendEvent(input, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(input, &release);
        }
    }
    static QWidget* input(const QString& name)
    {
        // The name may belong to a plain text field or to an autocomplete cell that wraps one;
        // both lead to the same inner input. With neither shown the result is null, which type()
        // reports.
        auto* field = qobject_cast<foundation::AppTextField*>(shownWidget(name));
        if (field == nullptr) {
            if (auto* cell = qobject_cast<finance::FlowAutocompleteCore*>(shownWidget(name))) {
                field = cell->field();
            }
        }
        return field != nullptr ? field->input() : nullptr;
    }
    static finance::CascadePicker* picker(const QString& key)
    {
        // The key names a widget that may lie inside the picker, so the search climbs the parents
        // until it meets the picker itself.
        for (QWidget* w = shownWidget(key); w != nullptr; w = w->parentWidget()) {
            if (auto* found = qobject_cast<finance::CascadePicker*>(w)) {
                return found;
            }
        }
        return nullptr;
    }
    // Opens a picker and chooses a top-level entry.
    static void choose(const QString& key, const QString& item)
    {
        finance::CascadePicker* p = picker(key);
        ASSERT_NE(p, nullptr) << key.toStdString();
        click(p->field());
        // The entries are looked for only once the menu is open, and the wait at the end makes
        // sure it is closed again before the test touches the next field. An entry that merely
        // opened a further level would fail that last wait.
        ASSERT_TRUE(waitUntil([p] { return p->isMenuOpen(); }));
        QWidget* entry = p->menus()[0]->findChild<QWidget*>(QStringLiteral("cascade-item-") + item);
        ASSERT_NE(entry, nullptr) << item.toStdString();
        click(entry);
        ASSERT_TRUE(waitUntil([p] { return !p->isMenuOpen(); }));
    }

    QTemporaryDir folder;
    // Shared with the client through the fixture's fileDialogs, so both see the same paths.
    std::shared_ptr<ProofDialogs> dialogs = std::make_shared<ProofDialogs>();
};

TEST_F(FinanceFlowEntryEndToEnd, TheDemoAccountRecordsAnExpenseWithAPictureAndAPdfProof)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));

    // The coroutine's end is of no interest here; the test goes by the sheet appearing.
    QCoro::connect(page()->_create(QStringLiteral("OUTCOME")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return sheet() != nullptr; })) << toast().toStdString();
    // The categories arrive after the sheet does. Without this wait the lookup by code below could
    // find nothing.
    ASSERT_TRUE(waitUntil([] { return !sheet()->state().categoryTree().categoriesById().isEmpty(); }));

    type(input(QStringLiteral("标题")), QStringLiteral("办公室绿植租摆"));
    type(input(QStringLiteral("金额（元）")), QStringLiteral("388.80"));
    // Bare digits without separators, standing for 2026-01-05 09:30:00.
    type(input(QStringLiteral("支付时间")), QStringLiteral("20260105093000"));
    choose(QStringLiteral("finance-channel-picker"), QStringLiteral("BANK"));
    // Category entries are named by id while channel entries are named by code, so the id has to
    // be looked up first.
    const auto office = sheet()->state().categoryTree().byCode(QStringLiteral("OFFICE"));
    ASSERT_TRUE(office);
    choose(QStringLiteral("finance-category-picker"), office->id.value());
    type(input(QStringLiteral("finance-flow-account-payer_name")), QStringLiteral("苏州栎川信息科技有限公司"));
    type(input(QStringLiteral("finance-flow-account-payer_account")), QStringLiteral("6222021234567890123"));
    type(input(QStringLiteral("finance-flow-account-payee_name")), QStringLiteral("苏州青禾园艺有限公司"));
    type(input(QStringLiteral("finance-flow-account-payee_account")), QStringLiteral("6217000011112222"));
    ASSERT_NE(shownWidget(QStringLiteral("finance-payment-upload")), nullptr);
    click(shownWidget(QStringLiteral("finance-payment-upload")));
    // Each proof shows as a widget named with 32 hex digits. The anchored pattern leaves out the
    // upload control, whose name starts the same way.
    ASSERT_TRUE(waitUntil([] {
        return shownWidget(QStringLiteral("finance-payment-upload")) != nullptr &&
               sheet()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^finance-payment-[0-9a-f]{32}$"))).size() == 2;
    })) << toast().toStdString();
    grab(QStringLiteral("finance-entry-sheet"));

    click(shownWidget(QStringLiteral("finance-form-save")));
    // The new counterparties may be offered as frequent accounts; not now.
    ASSERT_TRUE(waitUntil([] {
        return sheet() == nullptr || shownWidget(QStringLiteral("finance-flow-account-offer")) != nullptr;
    })) << toast().toStdString();
    // The offer is absent when the sheet has already closed by itself; both ways end in the wait
    // below.
    if (QWidget* skip = shownWidget(QStringLiteral("finance-flow-account-offer-skip"))) {
        click(skip);
    }
    ASSERT_TRUE(waitUntil([] { return sheet() == nullptr; })) << toast().toStdString();

    const auto sent = server.requestsTo("/api/finance/flows/submissions");
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = sent.front();
    EXPECT_EQ(request.method, "PUT");
    ASSERT_EQ(request.parts.size(), 3u);
    EXPECT_EQ(request.parts[0].name, "flow");
    const auto body = nlohmann::ordered_json::parse(request.parts[0].content);
    EXPECT_EQ(body["title"], "办公室绿植租摆");
    // The typed 388.80 yuan travels as a whole number of hundredths: 388.80 × 100 = 38880.
    EXPECT_EQ(body["amount"], 38880);
    EXPECT_EQ(body["payment_channel"], "BANK");
    EXPECT_EQ(body["category_id"], office->id.value().toStdString());
    EXPECT_EQ(request.parts[1].name, "payment_cert");
    EXPECT_EQ(request.parts[1].filename, "小票.png");
    EXPECT_EQ(request.parts[2].name, "payment_cert");
    EXPECT_EQ(request.parts[2].filename, "发票.pdf");
    EXPECT_EQ(request.parts[2].content, "%PDF-1.4 demo");
    bool stored = false;
    // Asks the backend's ledger as well as the request: the flow must be kept there with both
    // proofs attached to it.
    for (const auto& flow : testsupport::devLedger(backend).flows()) {
        stored = stored || (flow["title"] == "办公室绿植租摆" && flow["payment_asset_ids"].size() == 2);
    }
    EXPECT_TRUE(stored);
}

} // namespace

// Signing out with an unsent new flow on the sheet: the page goes first, the
// sheet's layer after it, and the draft is still written where the next
// sign-in finds it.
TEST_F(FinanceFlowEntryEndToEnd, AnOpenSheetKeepsItsDraftWhenTheWorkspaceCloses)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:财务收支")) != nullptr; }));
    click(shownWidget(QStringLiteral("menu-MENU:财务收支")));
    ASSERT_TRUE(waitUntil([] { return page() != nullptr; })) << toast().toStdString();
    QCoro::connect(page()->_create(QStringLiteral("OUTCOME")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return sheet() != nullptr; })) << toast().toStdString();
    type(input(QStringLiteral("标题")), QStringLiteral("未发出的绿植租摆"));

    QCoro::connect(session().logout(), root, [] {});
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("login-view")) != nullptr || page() == nullptr; }));
    // Searches every stored value for the title, so the test does not depend on the key or the
    // layout under which a draft is kept.
    const auto written = [this] {
        for (auto it = preferences->values.cbegin(); it != preferences->values.cend(); ++it) {
            if (it.value().toString().contains(QStringLiteral("未发出的绿植租摆"))) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(written));
    testsupport::drainEvents(std::chrono::milliseconds(200));
}

// A new flow in flight while the user leaves the ledger for another module:
// the page and the sheet's editor go before the server answers. The stored
// flow must not come back as a draft (saving that again would record it
// twice), and the pending count learns of it.
TEST_F(FinanceFlowEntryEndToEnd, AFlowAcceptedAfterThePageWentLeavesNoDraft)
{
    // The backend's own handler is taken before it is replaced, so that the wrapper can still let
    // it do the real work.
    const testsupport::Responder submissions = server.route("PUT", "/api/finance/flows/submissions");
    ASSERT_TRUE(submissions);
    // Atomic because the handler waits on it while the test's thread goes on and sets it; shared
    // so that it lives as long as the handler does, even if the test returns early.
    auto release = std::make_shared<std::atomic<bool>>(false);
    server.on("PUT", "/api/finance/flows/submissions", [submissions, release](const testsupport::RecordedRequest& r) {
        // Waits at most 1000 × 10 ms, about ten seconds, so a test that fails before the release
        // does not block the server for good.
        for (int i = 0; i < 1000 && !*release; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The flow is stored only from here on, so nothing is in the ledger while the answer is
        // held.
        return submissions(r);
    });
    const QString title = QStringLiteral("离开页面时提交的绿植租摆");
    const auto drafted = [this, title] {
        for (auto it = preferences->values.cbegin(); it != preferences->values.cend(); ++it) {
            if (it.value().toString().contains(title)) {
                return true;
            }
        }
        return false;
    };
    // Counts instead of answering yes or no: a flow recorded twice gives 2 and fails the checks
    // for 1.
    const auto stored = [this, title] {
        int count = 0;
        for (const auto& flow : testsupport::devLedger(backend).flows()) {
            count += flow["title"] == title.toStdString();
        }
        return count;
    };

    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
    QCoro::connect(page()->_create(QStringLiteral("OUTCOME")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return sheet() != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([] { return !sheet()->state().categoryTree().categoriesById().isEmpty(); }));
    type(input(QStringLiteral("标题")), title);
    type(input(QStringLiteral("金额（元）")), QStringLiteral("120.00"));
    type(input(QStringLiteral("支付时间")), QStringLiteral("20260105093000"));
    choose(QStringLiteral("finance-channel-picker"), QStringLiteral("BANK"));
    const auto office = sheet()->state().categoryTree().byCode(QStringLiteral("OFFICE"));
    ASSERT_TRUE(office);
    choose(QStringLiteral("finance-category-picker"), office->id.value());
    type(input(QStringLiteral("finance-flow-account-payer_account")), QStringLiteral("6222021234567890123"));
    type(input(QStringLiteral("finance-flow-account-payee_name")), QStringLiteral("苏州青禾园艺有限公司"));
    click(shownWidget(QStringLiteral("finance-form-save")));
    ASSERT_TRUE(waitUntil([this] { return server.requestsTo("/api/finance/flows/submissions").size() == 1; }))
        << toast().toStdString();
    ASSERT_TRUE(waitUntil(drafted));  // written before sending, in case the outcome stays unknown

    // Away to another module while the answer is held.
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:系统管理"));
    ASSERT_NE(menu, nullptr);
    click(menu);
    chooseModule(QStringLiteral("部门职位"));
    // allWidgets also lists hidden widgets, so this waits until the page and the sheet are
    // destroyed, not merely out of sight.
    ASSERT_TRUE(waitUntil([] {
        const QWidgetList all = QApplication::allWidgets();
        return std::none_of(all.begin(), all.end(), [](QWidget* w) {
            return qobject_cast<finance::FinanceView*>(w) != nullptr ||
                   qobject_cast<finance::FlowDialog*>(w) != nullptr;
        });
    }));
    // Taken before the release, so that a higher count later can only come from a request made
    // after the answer was let go.
    const std::size_t counted = server.requestsTo("/api/finance/flows/pending-summary").size();
    *release = true;

    // The draft was seen to exist above, so its absence here means that it was removed, not that
    // it was never written.
    ASSERT_TRUE(waitUntil([&] { return stored() == 1 && !drafted(); })) << stored() << drafted();
    EXPECT_TRUE(waitUntil([&] { return server.requestsTo("/api/finance/flows/pending-summary").size() > counted; }));

    // The next sheet starts empty.
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
    QCoro::connect(page()->_create(QStringLiteral("OUTCOME")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return sheet() != nullptr; })) << toast().toStdString();
    // An absence cannot be waited for, so a restored draft is given 100 ms to show itself before
    // the check.
    testsupport::drainEvents(std::chrono::milliseconds(100));
    EXPECT_EQ(shownWidget(QStringLiteral("finance-draft-restored")), nullptr);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(server.requestsTo("/api/finance/flows/submissions").size(), 1u);
}

// The catalogue pages are not in the sidebar: a user reaches them from the
// sheet's pickers, through the ledger opened from the sidebar.
class FinanceCatalogueFromSheetEndToEnd : public FinanceFlowEntryEndToEnd {
protected:
    // Goes the whole way by clicks: sidebar, new expense, picker, the action in the picker's menu,
    // then back. Both keys are object names, of the picker and of the page its action should open.
    void openThroughPicker(const QString& pickerKey, const QString& pageKey)
    {
        start();
        signIn(testsupport::DevBackend::kDemoAccount);
        ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
        ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-expense-add")) != nullptr; }));
        click(shownWidget(QStringLiteral("finance-expense-add")));
        ASSERT_TRUE(waitUntil([] { return sheet() != nullptr; })) << toast().toStdString();
        finance::CascadePicker* p = picker(pickerKey);
        ASSERT_NE(p, nullptr);
        // The field may still be disabled when the sheet appears, and a click on it then would
        // open no menu.
        ASSERT_TRUE(waitUntil([p] { return p->field()->isEnabled(); }));
        click(p->field());
        ASSERT_TRUE(waitUntil([p] { return p->isMenuOpen(); }));
        QWidget* action = p->menus()[0]->findChild<QWidget*>(QStringLiteral("cascade-action"));
        ASSERT_NE(action, nullptr);
        click(action);
        ASSERT_TRUE(waitUntil([pageKey] { return shownWidget(pageKey) != nullptr; })) << toast().toStdString();
        // The sheet belongs to the ledger: it waits behind the pushed page and
        // is there again, as it was left, once the user goes back.
        EXPECT_EQ(sheet(), nullptr);
        grab(pageKey + QStringLiteral("-from-sheet"));
        click(shownWidget(QStringLiteral("workspace-pushed-back")));
        ASSERT_TRUE(waitUntil([] { return sheet() != nullptr; }));
        EXPECT_EQ(shownWidget(pageKey), nullptr);
    }
};

TEST_F(FinanceCatalogueFromSheetEndToEnd, TheCategoryPickersActionOpensTheCategoryPage)
{
    // Nothing follows the helper, so a fatal failure inside it needs no passing on; the same holds
    // for the test below.
    openThroughPicker(QStringLiteral("finance-category-picker"), QStringLiteral("finance-categories-view"));
}

TEST_F(FinanceCatalogueFromSheetEndToEnd, TheChannelPickersActionOpensTheChannelAccountPage)
{
    openThroughPicker(QStringLiteral("finance-channel-picker"), QStringLiteral("finance-channel-accounts-view"));
}
