/*
 * Runs the flow editor through the life of a sheet, from restoring a draft through edits, proofs
 * and related flows to submission, against a loopback server and a draft store in memory. The
 * fixture builds each editor with a fixed clock, a scripted file picker and a timer that the test
 * fires by hand. Form edits reach the store under one key per kind of new flow, while picked bytes
 * stay in a map shared by all editors of a test, so a second editor can find them again. Most
 * draft tests load the draft first, then set the baseline, then edit, because a draft is judged
 * against that untouched form. The store logs its steps, and tests compare that log to show what
 * was not read or written.
 */
#include "finance/view_models/ledger/finance_flow_editor.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/detached_task.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

#include <map>

using namespace finance;
using foundation::ApiFailure;
using foundation::DomainId;
using foundation::Json;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// The literals hold Chinese text in UTF-8, so the encoding is named explicitly.
QString u(const char* text) { return QString::fromUtf8(text); }
DomainId id(const char* text) { return DomainId(u(text)); }

// Serves both as a stored flow and as the server's answer. Its three parents get their labels in
// different ways: 7 from the number " T7 " once trimmed, 8 from the child with the same id because
// its number is empty, and 6 from neither, so its label stays empty. The milliseconds in the times
// matter to the patch test.
const char* kFlow = R"({"id":"9","tenant_id":"2","finance_type":"OUTCOME","category_id":"3","category_code":"TRAVEL",
  "payment_channel":"ALIPAY","paid_at":"2026-01-05T01:07:00.123Z","title":"餐费","amount":100,
  "updated_at":"2026-01-05T02:00:00.456Z","payer_name":"本公司","payer_id":"M1","payee_name":"饭店",
  "invoice_asset_ids":[],"payment_asset_ids":["41","42"],"parent_ids":["7","8","6"],
  "parent_transaction_nos":[" T7 ",""],"children":[{"id":"8","title":"父流水","finance_type":"INCOME","amount":1,
  "paid_at":"2026-01-01T00:00:00Z"}],"created_at":"2026-01-05T02:00:00Z"})";

// A draft store in memory whose steps can be made to fail.
struct MemoryStore : FinanceDraftStore {
    std::map<QString, QString> texts;
    bool failRead = false;
    bool failWrite = false;
    bool failRemove = false;
    // Each step is logged before its failure switch is looked at, so a failed attempt counts too.
    std::vector<std::string> steps;

    // The key is taken by value because a coroutine may outlive the caller's argument; its own
    // copy lives in the coroutine frame.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        steps.push_back("read");
        if (failRead) {
            throw std::runtime_error("keyring locked");
        }
        const auto it = texts.find(key);
        co_return it == texts.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<void> write(QString key, QString text) override
    {
        steps.push_back("write");
        if (failWrite) {
            throw std::runtime_error("disk full");
        }
        texts[key] = text;
        // Makes the body a coroutine, so the exception above reaches whoever awaits the task
        // instead of leaving the call itself.
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        steps.push_back("remove");
        if (failRemove) {
            throw std::runtime_error("disk full");
        }
        texts.erase(key);
        co_return;
    }
};

// The form as an untouched sheet shows it. The order of the pairs counts, since it is also the
// order of the keys in the stored draft text.
FinanceDraftForm baseForm()
{
    return {{u("title"), u("")}, {u("amount"), u("")}, {u("paid_at"), u("2026-01-05 09:07:00")},
            {u("record_type"), u("OUTCOME")}, {u("category_id"), u("")}, {u("channel"), u("ALIPAY")}};
}

// Works on its own copy. A known key keeps its place and an unknown one goes to the end, so
// changing a title does not reorder the draft.
FinanceDraftForm with(FinanceDraftForm form, const char* key, const char* value)
{
    for (auto& [k, v] : form) {
        if (k == u(key)) {
            v = u(value);
            return form;
        }
    }
    form.emplace_back(u(key), u(value));
    return form;
}

// Matches the flow in kFlow where the two overlap: 1.00 here is the 100 cents there.
FinanceFlowDraft outcomeDraft()
{
    FinanceFlowDraft d;
    d.recordType = u("OUTCOME");
    d.categoryCode = u("TRAVEL");
    d.channel = u("ALIPAY");
    d.title = u("餐费");
    d.amount = u("1.00");
    d.paidAt = u("2026-01-05 09:07:00");
    d.payerId = u("M1");
    d.payeeName = u("饭店");
    return d;
}

// The repository, store and picked map are declared here and the editors are locals of the tests,
// so an editor is gone before the things it was given.
struct FinanceFlowEditorTest : ::testing::Test {
    testsupport::LoopbackServer server;
    // Short limits let a request that hangs fail quickly. They still exceed the 300 ms for which
    // one test holds back its answer.
    foundation::ApiClient api{QString::fromStdString(server.origin()),
                              foundation::ApiTimeouts{std::chrono::seconds(2), std::chrono::milliseconds(400),
                                                      std::chrono::milliseconds(400)}};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    MemoryStore store;
    // Shared ownership keeps the bytes alive when the editor that picked them is destroyed.
    FinancePickedFiles picked = std::make_shared<QHash<QString, QByteArray>>();
    bool writable = true;
    int refreshes = 0;
    QList<PickedFile> nextPick;
    testsupport::VirtualTimers timers;  // the debounce fires only when the test says so
    // Points into the editor made last, which owns the timer. Another call of editor() redirects
    // it, and it must not be used once that editor is gone.
    testsupport::VirtualTimers::Timer* timer = nullptr;

    std::unique_ptr<FinanceFlowEditor> editor(std::optional<FinanceFlow> original = std::nullopt)
    {
        auto manual = timers.make();
        // The raw pointer has to be taken before the timer is moved into the services.
        timer = manual.get();
        FinanceFlowEditor::Services services;
        // The picker hands out a copy, so a test sets nextPick before uploading and the same files
        // come back until it is set again.
        services.pickAttachments = [this]() -> QCoro::Task<QList<PickedFile>> {
            QList<PickedFile> files = nextPick;
            co_return files;
        };
        services.debounce = std::move(manual);
        services.now = [] { return foundation::AppTime::parseInstant(u("2026-06-01T00:00:00Z")); };
        // Read into a variable of its own because original is moved away in the call below.
        const QString type = original ? original->recordType : u("OUTCOME");
        return std::make_unique<FinanceFlowEditor>(
            repository, [this]() -> QCoro::Task<void> { ++refreshes; co_return; }, [this] { return writable; }, picked,
            u("u1.t1"), store, type, std::move(original), std::move(services));
    }

    static FinanceFlow storedFlow() { return FinanceFlow::fromJson(Json::parse(kFlow)); }
    // The scope passed to the editor, then "new-" and the record type. It has to match the key the
    // editor builds, or the checks on the store would look in the wrong place.
    const QString key = u("u1.t1.new-OUTCOME");
};

} // namespace

TEST_F(FinanceFlowEditorTest, StoredFlowParentsAndProofs)
{
    auto e = editor(storedFlow());
    const auto parents = e->parents();
    ASSERT_EQ(parents.size(), 3);
    EXPECT_EQ(parents[0], (FinanceRelatedParent{id("7"), u("T7")}));
    EXPECT_EQ(parents[1], (FinanceRelatedParent{id("8"), u("父流水")}));
    EXPECT_EQ(parents[2], (FinanceRelatedParent{id("6"), u("")}));
    const auto& payments = e->files(FinanceProofKind::payment());
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0].label, u("支付凭证 1"));
    EXPECT_EQ(payments[1].label, u("支付凭证 2"));
    EXPECT_EQ(e->proofIds(FinanceProofKind::payment()), u("41,42"));
    // A stored flow has no draft.
    store.texts[key] = u("{}");
    runTask(e->loadDraft());
    e->setDraftBaseline(baseForm());
    e->updateDraft(with(baseForm(), "title", "x"));
    runTask(e->saveDraft());
    EXPECT_TRUE(store.steps.empty());
}

TEST_F(FinanceFlowEditorTest, DraftDocumentByteForByte)
{
    auto e = editor();
    runTask(e->loadDraft());
    e->setDraftBaseline(baseForm());
    // The picker returns whatever nextPick holds at the time, so it has to be filled before the
    // upload starts.
    nextPick = {PickedFile{u("发票.pdf"), "PDF"}};
    runTask(e->uploadProof(FinanceProofKind::invoice()));
    // A number typed by hand has no id. It is trimmed and stored with its label alone, while the
    // next parent is stored with both.
    e->addParent(u(" T1:R1 "));
    e->addParent(u("父流水"), id("7"));
    e->updateDraft(with(baseForm(), "title", "餐费"));
    EXPECT_EQ(timer->pendingDelay(), std::chrono::milliseconds(600));
    EXPECT_TRUE(store.texts.empty());  // nothing before the debounce fires
    timer->fire();
    // The timer only starts the write; the event loop has to run before the text is in the store.
    testsupport::drainEvents();
    const QString localKey = *e->files(FinanceProofKind::invoice()).front().localKey;
    EXPECT_EQ(localKey.size(), 32);
    EXPECT_EQ(picked->value(localKey), QByteArray("PDF"));
    // Whole strings are compared, so the order of keys and the empty lists count as well. The
    // local key differs on each run and is spliced in from the editor.
    EXPECT_EQ(store.texts.at(key),
              u(R"({"form":{"title":"餐费","amount":"","paid_at":"2026-01-05 09:07:00","record_type":"OUTCOME",)"
                R"("category_id":"","channel":"ALIPAY"},"parents":[{"label":"T1:R1"},{"id":"7","label":"父流水"}],)"
                R"("payments":[],"invoices":[{"local_key":")") +
                  localKey + u(R"(","label":"发票.pdf"}],"reimbursements":[]})"));

    // Restored in a new editor with the bytes still in memory, and not written again when untouched.
    store.steps.clear();
    auto again = editor();
    runTask(again->loadDraft());
    EXPECT_TRUE(again->restored());
    EXPECT_EQ(again->files(FinanceProofKind::invoice()).front().bytes, QByteArray("PDF"));
    EXPECT_EQ(again->parents().size(), 2);
    // Setting the baseline after a restore must not count as an edit. The restored title differs
    // from the empty one here, yet the save below neither writes nor removes anything.
    again->setDraftBaseline(baseForm());
    runTask(again->saveDraft());
    EXPECT_EQ(store.steps, (std::vector<std::string>{"read"}));
}

TEST_F(FinanceFlowEditorTest, UntouchedSheetLeavesNoDraftAndClosingWritesAtOnce)
{
    auto e = editor();
    runTask(e->loadDraft());
    e->setDraftBaseline(baseForm());
    runTask(e->saveDraft());
    EXPECT_TRUE(store.texts.empty());
    e->updateDraft(with(baseForm(), "amount", "12"));
    runTask(e->saveDraft());  // the sheet closes before the debounce fires
    // Saving also stops the waiting timer, so the same edit is not written a second time later.
    EXPECT_FALSE(timer->active());
    EXPECT_TRUE(store.texts.count(key));
    // A form equal to the baseline has nothing worth keeping, so the save removes the draft stored
    // a moment ago.
    e->updateDraft(baseForm());  // typed back to the untouched form
    runTask(e->saveDraft());
    EXPECT_FALSE(store.texts.count(key));
    e->updateDraft(with(baseForm(), "amount", "12"));
    runTask(e->saveDraft());
    e->resetDraft();
    // resetDraft is not awaited here, so its removal needs a turn of the event loop.
    testsupport::drainEvents();
    EXPECT_FALSE(store.texts.count(key));
}

TEST_F(FinanceFlowEditorTest, RestoresOldDraftsAndPlaceholders)
{
    // An older layout: WECHAT becomes WXPAY, account_id is dropped, and the single number field is
    // split at both the Chinese and the Latin comma. "A1，B2,A1" gives A1 and B2, with the repeat
    // left out. The missing list of reimbursements is accepted.
    store.texts[key] = u(R"({"form":{"title":"旧","paid_at":"2026/01/05","channel":"WECHAT","account_id":"5",)"
                         R"("parent_transaction_no":"A1，B2,A1"},"payments":[{"local_key":"abc","label":"收据.png"}],)"
                         R"("invoices":[{"id":"41","label":"发票凭证 1"}]})");
    auto e = editor();
    runTask(e->loadDraft());
    ASSERT_TRUE(e->restored());
    const FinanceDraftForm form = *e->form();
    EXPECT_EQ(form, (FinanceDraftForm{{u("title"), u("旧")}, {u("paid_at"), u("2026/01/05")}, {u("channel"), u("WXPAY")}}));
    EXPECT_EQ(e->parents(), (QList<FinanceRelatedParent>{{std::nullopt, u("A1")}, {std::nullopt, u("B2")}}));
    // The unreadable time stays in the form as typed and gets an error, so the user can correct
    // it.
    EXPECT_EQ(e->fieldError(u("paid_at")), u("草稿中的支付时间格式有误，请参考：2026-01-01 12:30:00的格式"));
    const auto placeholder = e->files(FinanceProofKind::payment()).front();
    // The draft stores a proof's key and label but not its content. No bytes are held under "abc",
    // so the entry is a placeholder; the invoice has a server id and needs none.
    EXPECT_FALSE(placeholder.bytes.has_value());
    EXPECT_EQ(e->proofIds(FinanceProofKind::invoice()), u("41"));

    // Submitting with the placeholder left sends nothing.
    EXPECT_FALSE(runTask(e->submit(outcomeDraft())));
    EXPECT_EQ(e->fieldError(u("proofs")), u("请重新选择或移除草稿中缺少原件的凭证"));
    EXPECT_EQ(server.requestCount(), 0u);
    // Picking a file of the same name fills the placeholder under its key.
    nextPick = {PickedFile{u("收据.png"), "PNG"}};
    runTask(e->uploadProof(FinanceProofKind::payment()));
    // The file takes over the placeholder with the same label instead of becoming a second entry,
    // and its bytes go under the old key.
    ASSERT_EQ(e->files(FinanceProofKind::payment()).size(), 1);
    EXPECT_EQ(e->files(FinanceProofKind::payment()).front().localKey, u("abc"));
    EXPECT_EQ(picked->value(u("abc")), QByteArray("PNG"));
    EXPECT_FALSE(e->fieldError(u("proofs")).has_value());
    // An image picked here previews from memory, without a request.
    EXPECT_EQ(runTask(e->proofPreview(e->files(FinanceProofKind::payment()).front(), 1, true)).image, QByteArray("PNG"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FinanceFlowEditorTest, MalformedDraftsAreDeleted)
{
    // One bad part spoils the whole draft: a category id that is no id, a proof without a label, a
    // title that is a number, text that is not JSON, and a parent id given as a number.
    for (const char* text : {R"({"form":{"category_id":"abc"},"payments":[]})",
                             R"({"form":{},"payments":[{"local_key":"k"}]})", R"({"form":{"title":1}})", "not json",
                             R"({"form":{},"parents":[{"id":7,"label":"x"}]})"}) {
        SCOPED_TRACE(text);
        store.texts[key] = u(text);
        auto e = editor();
        runTask(e->loadDraft());
        testsupport::drainEvents();
        EXPECT_FALSE(e->restored());
        EXPECT_FALSE(store.texts.count(key));
        EXPECT_TRUE(e->parents().isEmpty());
        EXPECT_TRUE(e->files(FinanceProofKind::payment()).isEmpty());
    }
}

TEST_F(FinanceFlowEditorTest, AnUnreadableStoreKeepsTheDraft)
{
    store.texts[key] = u(R"({"form":{"title":"昨天的"},"payments":[],"invoices":[],"reimbursements":[]})");
    store.failRead = true;
    auto e = editor();
    runTask(e->loadDraft());
    EXPECT_EQ(e->failure(), FinanceFlowEditor::readFailedText);
    // The store works again, but this editor never learned what it holds. The timer, the save and
    // the reset below must all leave yesterday's draft alone, so the log ends at the one read.
    store.failRead = false;
    e->setDraftBaseline(baseForm());
    e->updateDraft(with(baseForm(), "title", "今天的"));
    timer->fire();
    runTask(e->saveDraft());
    e->resetDraft();
    testsupport::drainEvents();
    EXPECT_EQ(store.texts.at(key), u(R"({"form":{"title":"昨天的"},"payments":[],"invoices":[],"reimbursements":[]})"));
    EXPECT_EQ(store.steps, (std::vector<std::string>{"read"}));
}

TEST_F(FinanceFlowEditorTest, AFailedWriteIsShownUntilAStoreStepSucceeds)
{
    auto e = editor();
    runTask(e->loadDraft());
    e->setDraftBaseline(baseForm());
    store.failWrite = true;
    e->updateDraft(with(baseForm(), "title", "一"));
    // The failed write does not fail the save itself; it shows up as a warning in both
    // draftFailure and failure.
    runTask(e->saveDraft());
    EXPECT_EQ(e->draftFailure(), FinanceFlowEditor::saveFailedText);
    EXPECT_EQ(e->failure(), FinanceFlowEditor::saveFailedText);
    // The chain goes on: the next write is tried and, once it succeeds, the warning goes.
    store.failWrite = false;
    e->updateDraft(with(baseForm(), "title", "二"));
    runTask(e->saveDraft());
    EXPECT_FALSE(e->draftFailure().has_value());
    EXPECT_FALSE(e->failure().has_value());
    EXPECT_TRUE(store.texts.at(key).contains(u("二")));
    EXPECT_EQ(store.steps, (std::vector<std::string>{"read", "write", "write"}));
}

TEST_F(FinanceFlowEditorTest, SubmitsJsonAndMultipart)
{
    server.on("PUT", "/api/finance/flows/submissions", Answer::envelope(kFlow));
    auto plain = editor();
    EXPECT_TRUE(runTask(plain->submit(outcomeDraft())));
    EXPECT_EQ(refreshes, 1);
    auto first = server.requestsTo("/api/finance/flows/submissions").back();
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    // Without files to send, the flow goes as a plain JSON body; the proof picked below turns the
    // request into multipart.
    EXPECT_TRUE(first.parts.empty());

    auto withProof = editor();
    withProof->setDraftBaseline(baseForm());
    withProof->updateDraft(with(baseForm(), "title", "餐费"));
    nextPick = {PickedFile{u("小票.png"), "PNGBYTES"}};
    runTask(withProof->uploadProof(FinanceProofKind::payment()));
    // Marks where the submission starts in the log, so earlier steps do not affect the comparison.
    const std::size_t before = store.steps.size();
    EXPECT_TRUE(runTask(withProof->submit(outcomeDraft())));
    // Stored before sending, in case the outcome stays unknown; gone once the server took it.
    EXPECT_EQ(std::vector<std::string>(store.steps.begin() + std::ptrdiff_t(before), store.steps.end()),
              (std::vector<std::string>{"write", "remove"}));
    EXPECT_FALSE(store.texts.count(key));
    const auto sent = server.requestsTo("/api/finance/flows/submissions").back();
    ASSERT_EQ(sent.parts.size(), 2u);
    EXPECT_EQ(sent.parts[0].name, "flow");
    // The new file has no id yet, so the list of ids is empty and the content travels in a part
    // named after the kind of proof.
    EXPECT_EQ(Json::parse(sent.parts[0].content)["payment_asset_ids"], Json::array());
    EXPECT_EQ(sent.parts[1].name, "payment_cert");
    EXPECT_EQ(sent.parts[1].filename, "小票.png");
    EXPECT_EQ(sent.parts[1].content, "PNGBYTES");
    // After the sheet closes, the final save deletes the draft and forgets the bytes.
    runTask(withProof->saveDraft());
    EXPECT_FALSE(store.texts.count(key));
    EXPECT_TRUE(picked->isEmpty());
}

// The sheet and its editor go while the server still holds the new flow:
// once it answers, the draft written before sending is gone and the owner
// hears of the stored flow all the same.
TEST_F(FinanceFlowEditorTest, AnAcceptedFlowClearsItsDraftAfterTheEditorWent)
{
    Answer held = Answer::envelope(kFlow);
    // Long enough to destroy the editor while the request is open, yet below the client's 400 ms
    // limits.
    held.delay = std::chrono::milliseconds(300);
    server.on("PUT", "/api/finance/flows/submissions", held);
    auto e = editor();
    e->setDraftBaseline(baseForm());
    e->updateDraft(with(baseForm(), "title", "餐费"));
    QObject context;
    foundation::startDetached(e->submit(outcomeDraft()), &context);
    // The editor may go only after the request has arrived; otherwise the test would cover a
    // submission that was never sent.
    ASSERT_TRUE(
        testsupport::waitUntil([this] { return !server.requestsTo("/api/finance/flows/submissions").empty(); }));
    ASSERT_TRUE(store.texts.count(key));
    // From here the submission has to finish without its editor. The repository, the store and the
    // refresh callback belong to the fixture and remain available to it.
    e->dispose();
    e.reset();
    ASSERT_TRUE(testsupport::waitUntil([this] { return refreshes == 1; }));
    testsupport::drainEvents();
    EXPECT_FALSE(store.texts.count(key));
    EXPECT_EQ(store.steps.back(), "remove");
}

TEST_F(FinanceFlowEditorTest, EditsArePatchedWithTheVersion)
{
    server.on("PATCH", "/api/finance/flows/9", Answer::envelope(kFlow));
    auto e = editor(storedFlow());
    FinanceFlowDraft draft = outcomeDraft();
    // The form shows whole seconds, so the .123 expected below has to come from the original flow,
    // whose time was not changed.
    draft.paidAt = financeFormTime(storedFlow().paidAt);
    draft.paymentProofIds = e->proofIds(FinanceProofKind::payment());
    EXPECT_TRUE(runTask(e->submit(draft)));
    const Json body = Json::parse(server.requestsTo("/api/finance/flows/9").back().body);
    // The time of the last change as the editor loaded it, down to the millisecond, is the version
    // sent along with the edit.
    EXPECT_EQ(body["expected_updated_at"], "2026-01-05T02:00:00.456Z");
    EXPECT_EQ(body["paid_at"], "2026-01-05T01:07:00.123Z");
    EXPECT_EQ(body["payment_asset_ids"], Json::parse(R"(["41","42"])"));
}

TEST_F(FinanceFlowEditorTest, UnknownOutcomeAllowsOnlyTheSameContent)
{
    // The first request gets no answer and runs into the time limit; the second is accepted.
    server.onSequence("PUT", "/api/finance/flows/submissions", {Answer::hang(), Answer::envelope(kFlow)});
    auto e = editor();
    EXPECT_FALSE(runTask(e->submit(outcomeDraft())));
    EXPECT_TRUE(e->lastSubmitted().has_value());
    EXPECT_TRUE(e->failure().has_value());
    FinanceFlowDraft changed = outcomeDraft();
    changed.title = u("改过的标题");
    // Refused before anything is sent, as the count of requests shows. The first flow may have
    // been stored, and changed content could create a second one.
    EXPECT_FALSE(runTask(e->submit(changed)));
    EXPECT_EQ(e->failure(), u("上次提交结果未知，请先用原内容重试或刷新列表核对"));
    EXPECT_EQ(server.requestsTo("/api/finance/flows/submissions").size(), 1u);
    EXPECT_TRUE(runTask(e->submit(outcomeDraft())));
    EXPECT_EQ(server.requestsTo("/api/finance/flows/submissions").size(), 2u);
    // Lets go of the request that the server has been holding since the first attempt.
    server.releaseHeld();
}

TEST_F(FinanceFlowEditorTest, DuplicatesAndRefusals)
{
    struct Case {
        const char* name;
        Answer answer;
        std::optional<DomainId> duplicate;
        std::optional<QString> failure;
        bool keepsLastSubmitted;
    };
    // What matters is whether the server's decision is known. Both 409 answers and the 422 are
    // clear refusals, so nothing is kept for a retry; an unreadable success or a 500 leaves the
    // outcome open, so the submitted content is kept. A duplicate id replaces the failure text
    // only if it is usable: "12" is, while "x" falls back to the message.
    const std::vector<Case> cases{
        {"duplicate", Answer::json(409, R"({"code":10019,"message":"订单号重复","data":"12"})"), id("12"), std::nullopt,
         false},
        {"duplicate with a bad id", Answer::json(409, R"({"code":10019,"message":"订单号重复","data":"x"})"),
         std::nullopt, u("订单号重复"), false},
        {"validation", Answer::json(422, R"({"code":422,"message":"金额无效","data":null})"), std::nullopt,
         u("金额无效"), false},
        {"malformed answer", Answer::envelope(R"({"id":9})"), std::nullopt, u("请联系管理员"), true},
        {"server error", Answer::json(500, R"({"code":500,"message":"服务异常","data":null})"), std::nullopt,
         u("服务异常"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("PUT", "/api/finance/flows/submissions", c.answer);
        // A fresh editor for each case, since content kept from an unknown outcome would restrict
        // the next submission.
        auto e = editor();
        EXPECT_FALSE(runTask(e->submit(outcomeDraft())));
        EXPECT_EQ(e->duplicateId(), c.duplicate);
        EXPECT_EQ(e->failure(), c.failure);
        EXPECT_EQ(e->lastSubmitted().has_value(), c.keepsLastSubmitted);
        EXPECT_FALSE(e->busy());
    }
}

TEST_F(FinanceFlowEditorTest, UploadsOfAStoredFlowGoAtOnce)
{
    // A stored flow already has an id, so its proof is uploaded right away. The answer is the bare
    // id of the new file as a string.
    server.on("POST", "/api/finance/flows/9/proofs/payment_cert", Answer::envelope(R"("43")"));
    auto e = editor(storedFlow());
    nextPick = {PickedFile{u("第三张.jpg"), "JPG"}};
    runTask(e->uploadProof(FinanceProofKind::payment()));
    const auto& payments = e->files(FinanceProofKind::payment());
    ASSERT_EQ(payments.size(), 3);
    EXPECT_EQ(payments[2].label, u("第三张.jpg"));
    EXPECT_EQ(payments[2].id, id("43"));
    EXPECT_EQ(server.requestsTo("/api/finance/flows/9/proofs/payment_cert").front().parts.front().filename, "第三张.jpg");
    EXPECT_FALSE(e->uploading());
    // An object in place of the bare id is not accepted, even though it contains one: the upload
    // fails and the list stays empty.
    server.on("POST", "/api/finance/flows/9/proofs/invoice_cert", Answer::envelope(R"({"id":"44"})"));
    runTask(e->uploadProof(FinanceProofKind::invoice()));
    EXPECT_EQ(e->failure(), u("请联系管理员"));
    EXPECT_TRUE(e->files(FinanceProofKind::invoice()).isEmpty());
}

TEST_F(FinanceFlowEditorTest, RelatedFlowOptions)
{
    // The answer includes the flow itself (9) and a parent already chosen (7). The editor has to
    // drop both, which leaves 5.
    server.on("GET", "/api/finance/flows/related-options",
              Answer::envelope(R"([{"id":"9","title":"自己","finance_type":"OUTCOME","amount":1},
                {"id":"7","title":"已选","finance_type":"INCOME","amount":1},
                {"id":"5","title":"可选","finance_type":"INCOME","amount":1,"channel_trans_no":"T5"}])"));
    auto e = editor(storedFlow());
    // A keyword of 129 characters is too long and a blank one says nothing, so both give an empty
    // list without a request.
    EXPECT_TRUE(runTask(e->relatedFlowOptions(QString(129, u'1'))).isEmpty());
    EXPECT_TRUE(runTask(e->relatedFlowOptions(u("  "))).isEmpty());
    EXPECT_EQ(server.requestCount(), 0u);
    const auto options = runTask(e->relatedFlowOptions(u(" T ")));
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options.front().key, u("T5"));
    // The keyword is trimmed before sending, and the flow's own id is passed so that the server
    // can leave it out as well.
    EXPECT_EQ(server.requests().back().rawQuery, "keyword=T&exclude_id=9");
    // A flow cannot be its own parent, nor be added twice, so the three stored parents remain.
    e->addParent(u("自己"), id("9"));
    e->addParent(u("已选"), id("7"));
    EXPECT_EQ(e->parents().size(), 3);
}
