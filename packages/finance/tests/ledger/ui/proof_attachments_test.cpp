/*
 * Runs the proof section of a finance flow against a real editor, a loopback HTTP server and an
 * in-memory draft store. Files enter through a stubbed picker, the editor turns them into entries,
 * and its changed signal makes the section sync its tiles, buttons and previews. A new flow keeps
 * picked files under local keys, while a stored flow shows server assets under their ids. Each
 * test prepares routes, drafts or picked bytes first and then calls open, because opening loads
 * the draft and builds the widgets. Network results are awaited by polling; other changes need
 * only a drain of the event queue.
 */
#include "finance/ui/ledger/proof_attachments.h"

#include "finance/ui/ledger/proof_preview_tile.h"
#include "finance/view_models/ledger/finance_flow_editor.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include "draft_stores.h"
#include "png_bytes.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace finance;
using foundation::DomainId;
using foundation::Json;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::runTask;
using testsupport::waitUntil;
using finance::testing::MemoryDrafts;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// A genuine, decodable picture, since the tests wait for a tile to show an image.
QByteArray png() { return finance::testing::solidPng(QSize(40, 30)); }

// Two payment proofs and no invoices: ids 41 and 42 become the tile names finance-payment-41 and
// finance-payment-42.
const char* kFlow = R"({"id":"9","tenant_id":"2","finance_type":"OUTCOME","category_id":"3","category_code":"TRAVEL",
  "payment_channel":"ALIPAY","paid_at":"2026-01-05T01:07:00.123Z","title":"餐费","amount":100,
  "updated_at":"2026-01-05T02:00:00.456Z","payer_name":"本公司","payee_name":"饭店",
  "invoice_asset_ids":[],"payment_asset_ids":["41","42"],"parent_ids":[],"children":[],
  "created_at":"2026-01-05T02:00:00Z"})";

struct ProofAttachmentsTest : ::testing::Test {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    MemoryDrafts store;
    FinancePickedFiles picked = std::make_shared<QHash<QString, QByteArray>>();
    // The editor reads this through a callable, so a test can change it after open.
    bool writable = true;
    // What the stubbed picker returns the next time the editor asks for files.
    QList<PickedFile> nextPick;
    foundation::AppToastHost window;
    QWidget* page = new QWidget;
    std::unique_ptr<FinanceFlowEditor> editor;
    ProofAttachments* section = nullptr;

    // Without an argument the editor starts a new OUTCOME flow; with one it edits that stored
    // flow.
    void open(std::optional<FinanceFlow> original = std::nullopt)
    {
        FinanceFlowEditor::Services services;
        services.pickAttachments = [this]() -> QCoro::Task<QList<PickedFile>> {
            QList<PickedFile> files = nextPick;
            co_return files;
        };
        editor = std::make_unique<FinanceFlowEditor>(
            repository, []() -> QCoro::Task<void> { co_return; }, [this] { return writable; }, picked, u("u1.t1"),
            store, u("OUTCOME"), std::move(original), std::move(services));
        // The draft must be in the editor before the section is built, so that the first set of
        // tiles already contains the draft's proofs.
        runTask(editor->loadDraft());
        section = new ProofAttachments(*editor, [] { return u("餐费"); }, {}, page);
        // Each change of the editor refreshes the section, with no error for the proofs passed
        // along.
        QObject::connect(editor.get(), &FinanceFlowEditor::changed, section, [this] { section->sync(std::nullopt); });
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(section);
        layout->addStretch();
        window.resize(560, 420);
        window.setChild(page);
        window.show();
        testsupport::drainEvents();
    }

    // Goes straight to the editor instead of clicking, and runs the upload to its end. The drain
    // afterwards lets the section catch up before a test looks at its tiles.
    void pick(const FinanceProofKind& kind, QList<PickedFile> files)
    {
        nextPick = std::move(files);
        runTask(editor->uploadProof(kind));
        testsupport::drainEvents();
    }

    void TearDown() override
    {
        // Null if the test stopped before open created the editor.
        if (editor) {
            editor->dispose();
        }
    }

    static FinanceFlow stored() { return FinanceFlow::fromJson(Json::parse(kFlow)); }

    void servePreviews()
    {
        // Encoded once and captured by value, because the handler runs long after this method has
        // returned.
        const std::string image = png().toBase64().toStdString();
        // The prefix covers every asset of flow 9. Payment thumbnails are fetched below this path
        // too, despite its last segment.
        server.onPrefix("GET", "/api/finance/flows/9/invoices/", [image](const testsupport::RecordedRequest&) {
            return Answer::envelope(R"({"pages":1,"image":")" + image + R"("})");
        });
    }
};

} // namespace

TEST_F(ProofAttachmentsTest, NewFlowShowsPickedFilesByTheirKind)
{
    open();
    EXPECT_FALSE(section->findChild<QLabel*>(u("finance-proof-hint"))->isVisible());
    // One file that gets no thumbnail and one that does; the upper-case extension must still count
    // as a picture.
    pick(FinanceProofKind::payment(), {PickedFile{u("合同.pdf"), "%PDF-1.4"}, PickedFile{u("小票.PNG"), png()}});
    const auto tiles = section->tiles(FinanceProofKind::payment());
    ASSERT_EQ(tiles.size(), 2);
    // Local keys are assigned by the editor, so the expected tile name is read back from it.
    const auto& files = editor->files(FinanceProofKind::payment());
    EXPECT_EQ(tiles[0]->objectName(), u("finance-payment-") + *files[0].localKey);
    // A local PDF cannot be rendered here: a document tile with its name.
    EXPECT_FALSE(tiles[0]->showsPreview());
    EXPECT_EQ(tiles[0]->faceLabel(), u("合同.pdf"));
    EXPECT_EQ(tiles[0]->toolTip(), u("合同.pdf"));
    EXPECT_FALSE(section->previews().items[0].image);
    // A local picture is its own thumbnail.
    ASSERT_TRUE(tiles[1]->showsPreview());
    ASSERT_TRUE(waitUntil([&] { return tiles[1]->preview()->face() == ProofPreviewTile::Face::Image; }));
    EXPECT_EQ(tiles[0]->removeBadge()->accessibleName(), u("移除 合同.pdf"));
    EXPECT_TRUE(tiles[0]->removeBadge()->isVisible());
    // Up to here the picked files have stayed local: showing them takes no request.
    EXPECT_TRUE(server.requests().empty());

    QTest::mouseClick(tiles[0]->removeBadge(), Qt::LeftButton);
    testsupport::drainEvents();
    ASSERT_EQ(section->tiles(FinanceProofKind::payment()).size(), 1);
    EXPECT_EQ(section->tiles(FinanceProofKind::payment())[0], tiles[1]);  // kept, not rebuilt
    // The numbering follows position within the kind, so the second proof becomes number 1 once
    // the first is gone.
    EXPECT_EQ(tiles[1]->preview()->accessibleName(), u("支付凭证 1"));
}

TEST_F(ProofAttachmentsTest, StoredFlowRenumbersAfterARemovalAndPreviewsFromTheServer)
{
    servePreviews();
    open(stored());
    EXPECT_TRUE(section->findChild<QLabel*>(u("finance-proof-hint"))->isVisible());
    auto tiles = section->tiles(FinanceProofKind::payment());
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->objectName(), u("finance-payment-41"));
    ASSERT_TRUE(tiles[1]->showsPreview());  // a stored PDF has a server thumbnail
    // The thumbnail arrives over HTTP, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return tiles[1]->preview()->face() == ProofPreviewTile::Face::Image; }));
    EXPECT_EQ(tiles[1]->removeBadge()->accessibleName(), u("删除支付凭证 2"));

    QTest::mouseClick(tiles[0]->removeBadge(), Qt::LeftButton);
    testsupport::drainEvents();
    tiles = section->tiles(FinanceProofKind::payment());
    ASSERT_EQ(tiles.size(), 1);
    // The object name keeps the asset id 42, while the texts shown to the user are renumbered from
    // 2 to 1.
    EXPECT_EQ(tiles[0]->objectName(), u("finance-payment-42"));
    EXPECT_EQ(tiles[0]->removeBadge()->accessibleName(), u("删除支付凭证 1"));
    ASSERT_EQ(section->previews().items.size(), 1u);
    EXPECT_EQ(section->previews().items[0].title, u("支付凭证 1"));
    EXPECT_EQ(section->previews().items[0].downloadStem, u("支付凭证1"));
    EXPECT_EQ(tiles[0]->preview()->face(), ProofPreviewTile::Face::Image);  // no reload for a renumbering

    writable = false;  // a refused editor offers no removal
    // Changing the flag notifies nobody, so the section has to be synced by hand to ask the editor
    // again.
    section->sync(std::nullopt);
    EXPECT_FALSE(tiles[0]->removeBadge()->isVisible());
}

TEST_F(ProofAttachmentsTest, DraftProofWithoutBytesIsReplacedInPlaceByTheSameName)
{
    // The key is made of the scope u1.t1 and new-OUTCOME, matching what open gives the editor. The
    // draft stores only keys and labels; file bytes live in the picked map.
    store.texts[u("u1.t1.new-OUTCOME")] =
        u(R"({"form":{"paid_at":""},"payments":[{"local_key":"k1","label":"报销单.pdf"},)"
          R"({"local_key":"k2","label":"b.png"}],"invoices":[],"reimbursements":[]})");
    // Only k2 gets its bytes back, which leaves k1 as the proof to be chosen again. This has to
    // happen before open loads the draft.
    picked->insert(u("k2"), png());
    open();
    auto tiles = section->tiles(FinanceProofKind::payment());
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->faceLabel(), u("需重选"));
    EXPECT_EQ(tiles[0]->toolTip(), u("报销单.pdf（需重新选择）"));
    EXPECT_EQ(section->previews().items.size(), 1u);  // never previewed
    EXPECT_EQ(section->previews().items[0].title, u("支付凭证 2"));  // but it counts

    // The name matches the entry without bytes, so the file fills k1: there are still two tiles,
    // and the first swaps its prompt for the file name.
    pick(FinanceProofKind::payment(), {PickedFile{u("报销单.pdf"), "%PDF-1.4"}});
    tiles = section->tiles(FinanceProofKind::payment());
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->objectName(), u("finance-payment-k1"));
    EXPECT_EQ(tiles[0]->faceLabel(), u("报销单.pdf"));
}

TEST_F(ProofAttachmentsTest, OneUploadAtATimeForTheWholeSection)
{
    servePreviews();
    server.on("POST", "/api/finance/flows/9/proofs/payment_cert", [](const testsupport::RecordedRequest&) {
        Answer answer = Answer::envelope(R"("77")");
        // Holds the upload open long enough for the state in between to be observed.
        answer.delay = std::chrono::milliseconds(400);
        return answer;
    });
    open(stored());
    // Set directly because the click starts the upload; the pick helper would return only after it
    // had finished.
    nextPick = {PickedFile{u("新.png"), png()}};
    auto* payment = section->uploadButton(FinanceProofKind::payment());
    EXPECT_EQ(payment->objectName(), u("finance-payment-upload"));
    EXPECT_EQ(payment->toolTip(), u("上传支付凭证"));
    QTest::mouseClick(payment, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return payment->text() == u("处理中"); }));
    EXPECT_EQ(section->uploadButton(FinanceProofKind::invoice())->text(), u("上传"));
    // The busy text appears on the payment button alone, but the buttons of all kinds are
    // disabled.
    for (const FinanceProofKind* kind : FinanceProofKind::all()) {
        EXPECT_FALSE(section->uploadButton(*kind)->isEnabled());
    }
    EXPECT_TRUE(section->tiles(FinanceProofKind::payment())[0]->removeBadge()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return payment->text() == u("上传"); }));
    EXPECT_TRUE(payment->isEnabled());
    ASSERT_EQ(section->tiles(FinanceProofKind::payment()).size(), 3);
    // The id in the server's answer, 77, names the new tile, which is appended after 41 and 42.
    EXPECT_EQ(section->tiles(FinanceProofKind::payment())[2]->objectName(), u("finance-payment-77"));
}

TEST_F(ProofAttachmentsTest, ShowsTheProofsError)
{
    open();
    // The label exists from the start and is merely hidden, so the same pointer stays valid across
    // the sync.
    auto* error = section->findChild<QLabel*>(u("finance-error-proofs"));
    EXPECT_FALSE(error->isVisible());
    section->sync(u("凭证文件不能为空"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), u("凭证文件不能为空"));
}
