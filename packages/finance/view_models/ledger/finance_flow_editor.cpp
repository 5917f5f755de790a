/*
 * Holds the editing state of one flow: its parents, its proof files and, for a new flow, a locally
 * stored draft. Whether original_ is set decides the path. A new flow keeps picked files in memory
 * and sends them with the body, while an existing flow uploads each file at once and has no draft.
 * Typing reaches the store through updateDraft(), the debounce timer, saveDraft() and storeStep(),
 * which queues on writes_. Coroutines that go on using members after a wait first check a
 * QPointer, because the editor may be destroyed meanwhile.
 */
#include "finance/view_models/ledger/finance_flow_editor.h"

#include "finance/models/finance_codes.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>
#include <QRandomGenerator>

#include <chrono>

namespace finance {

using foundation::ApiFailure;
using foundation::FieldFailures;
using foundation::FormatFailure;
using foundation::PickedFile;

namespace {

const QString kNoRight = QStringLiteral("当前角色没有经营收支编辑权限");

QString textMember(const Json& object, const char* key)
{
    return foundation::jsonString(object, key);
}

// An entry carries either local_key or id, never both. decode() tells the two apart by whether
// local_key is a string, so the key names have to match there. The file's bytes are not part of
// the draft.
Json proofEntry(const FinanceProofFile& file)
{
    Json entry = Json::object();
    if (file.localKey) {
        entry["local_key"] = file.localKey->toStdString();
    } else {
        entry["id"] = file.id ? file.id->toJson() : Json("");
    }
    entry["label"] = file.label.toStdString();
    return entry;
}

} // namespace

// draftKey_ is built from the member recordType_ because the parameter has been moved from by
// then, and previews_ likewise reads services_. Members are initialised in declaration order, so
// recordType_ and services_ have to be declared before the members that read them. A null
// pickedFiles gets a map of its own, which no other editor shares.
FinanceFlowEditor::FinanceFlowEditor(RemoteFinanceRepository& repository, OnSaved onSaved, CanSave canSave,
                                     FinancePickedFiles pickedFiles, QString scope, FinanceDraftStore& draftStore,
                                     QString recordType, std::optional<FinanceFlow> original, Services services,
                                     QObject* parent)
    : FinanceFormViewModel(repository, std::move(onSaved), std::move(canSave), parent),
      pickedFiles_(pickedFiles ? std::move(pickedFiles) : std::make_shared<QHash<QString, QByteArray>>()),
      draftStore_(&draftStore),
      recordType_(std::move(recordType)),
      original_(std::move(original)),
      draftKey_(scope + QStringLiteral(".new-") + recordType_),
      services_(std::move(services)),
      previews_(repository, services_.previewClock)
{
    if (!services_.debounce) {
        services_.debounce = std::make_unique<foundation::QtOneShotTimer>();
    }
    if (!services_.now) {
        services_.now = [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); };
    }
    // A new flow starts with empty lists, which loadDraft() may fill later. All that follows
    // copies state out of the existing flow.
    if (!original_) {
        return;
    }
    const FinanceFlow& flow = *original_;
    for (qsizetype i = 0; i < flow.parentIds.size(); ++i) {
        const DomainId& id = flow.parentIds[i];
        // The two lists are matched by index, and the numbers may be fewer than the ids. A missing
        // or blank number falls back to the title of the child with the same id, and without such
        // a child the label stays empty.
        QString label = i < flow.parentNumbers.size() ? flow.parentNumbers[i].trimmed() : QString();
        if (label.isEmpty()) {
            for (const FinanceRelatedFlow& related : flow.children) {
                if (related.id == id) {
                    label = related.title;
                    break;
                }
            }
        }
        parents_.append({id, label});
    }
    // The order has to agree with FinanceProofKind::all(), because the same index k picks the
    // stored ids, the kind's label and the slot in files_.
    const std::array<const QList<DomainId>*, 3> stored{&flow.paymentAssetIds, &flow.invoiceAssetIds,
                                                      &flow.reimbursementAssetIds};
    for (int k = 0; k < 3; ++k) {
        int number = 0;
        for (const DomainId& id : *stored[k]) {
            // Stored assets come as bare ids, so they get numbered names. Counting restarts for
            // each kind: two payment assets and one invoice asset are numbered 1, 2 and 1.
            files_[k].append({id, std::nullopt, FinanceProofKind::all()[k]->label + u' ' + QString::number(++number),
                              std::nullopt});
        }
    }
}

FinanceFlowEditor::~FinanceFlowEditor() = default;

// Kinds are compared by value, so a copy passed by a caller finds the same slot in files_. A kind
// outside all() throws instead of returning an index that would read past the array.
int FinanceFlowEditor::kindIndex(const FinanceProofKind& kind) const
{
    for (int k = 0; k < 3; ++k) {
        if (*FinanceProofKind::all()[k] == kind) {
            return k;
        }
    }
    throw std::invalid_argument("unknown proof kind");
}

const QList<FinanceProofFile>& FinanceFlowEditor::files(const FinanceProofKind& kind) const
{
    return files_[kindIndex(kind)];
}

// Cancelling the timer drops a save that is still waiting, and nothing is written here. A caller
// that wants the last input kept has to call saveDraft() itself.
void FinanceFlowEditor::dispose()
{
    services_.debounce->cancel();
    previews_.dispose();
    FinanceFormViewModel::dispose();
}

// Works on local values and throws on malformed content, so that loadDraft() discards such a draft
// as a whole instead of restoring half of it.
FinanceStoredDraft FinanceStoredDraft::decode(const QString& text)
{
    const Json document = foundation::jsonObject(foundation::parseJson(text.toStdString()));
    std::array<QList<FinanceProofFile>, 3> restoredFiles;
    for (int k = 0; k < 3; ++k) {
        const std::string key = FinanceProofKind::all()[k]->draftKey.toStdString();
        const Json& list = foundation::jsonMember(document, key);
        if (list.is_null()) {
            continue;
        }
        for (const Json& entry : foundation::jsonList(list)) {
            const Json& local = foundation::jsonMember(entry, "local_key");
            if (local.is_string()) {
                const QString localKey = QString::fromStdString(local.get<std::string>());
                const QString label = textMember(entry, "label");
                // Restored without bytes; loadDraft() adds them if the picked-files map still has
                // this key.
                restoredFiles[k].append({std::nullopt, localKey, label, std::nullopt});
            } else {
                DomainId id(textMember(entry, "id"));
                restoredFiles[k].append({id, std::nullopt, textMember(entry, "label"), std::nullopt});
            }
        }
    }
    FinanceDraftForm form;
    const Json formJson = foundation::jsonObject(foundation::jsonMember(document, "form"));
    for (const auto& [key, value] : formJson.items()) {
        if (!value.is_string()) {
            throw FormatFailure(QStringLiteral("接口字段 ") + QString::fromStdString(key) + QStringLiteral(" 必须为字符串"));
        }
        QString v = QString::fromStdString(value.get<std::string>());
        if (key == "category_id" && !v.isEmpty()) {
            // Built only so that the constructor can reject a bad id. The object is dropped, and
            // the text itself goes into the form. An empty category means none was chosen and is
            // let through.
            static_cast<void>(DomainId(v));
        }
        if (key == "channel") {
            v = financeChannelCode(v);
        }
        form.emplace_back(QString::fromStdString(key), v);
    }
    // Removes the first entry with this key from the form and returns its value. An entry with an
    // empty value still counts as found; only a missing key gives nullopt.
    const auto take = [&form](const QString& key) -> std::optional<QString> {
        for (auto it = form.begin(); it != form.end(); ++it) {
            if (it->first == key) {
                QString value = it->second;
                form.erase(it);
                return value;
            }
        }
        return std::nullopt;
    };
    QList<FinanceRelatedParent> restoredParents;
    QStringList oldNumbers;
    // The newline-separated key wins whenever it is present, even if empty. The single-field key
    // is looked at only when the first one is missing.
    if (auto lines = take(QStringLiteral("parent_transaction_nos"))) {
        oldNumbers = lines->split(u'\n');
    } else if (auto numbers = take(QStringLiteral("parent_transaction_no"))) {
        oldNumbers = splitFinanceParentNumbers(*numbers);
    }
    // These parents are known by number alone and so have no id. Blank lines are skipped: "A", an
    // empty line and " B" give the parents "A" and "B".
    for (const QString& number : oldNumbers) {
        if (!number.trimmed().isEmpty()) {
            restoredParents.append({std::nullopt, number.trimmed()});
        }
    }
    const Json& parents = foundation::jsonMember(document, "parents");
    if (!parents.is_null()) {
        for (const Json& parent : foundation::jsonList(parents)) {
            const Json& id = foundation::jsonMember(parent, "id");
            std::optional<DomainId> parentId;
            // A parent stored without an id stays without one, matching encodeDraft(), which
            // leaves the member out for such parents.
            if (!id.is_null()) {
                parentId = DomainId::fromJson(id);
            }
            restoredParents.append({parentId, foundation::jsonString(parent, "label")});
        }
    }
    // Called only to drop the two keys; their values are ignored and do not reach the restored
    // form.
    take(QStringLiteral("account_id"));
    take(QStringLiteral("account_version"));
    return {std::move(form), std::move(restoredFiles), std::move(restoredParents)};
}

// ---- drafts ----

QCoro::Task<void> FinanceFlowEditor::loadDraft()
{
    // Only new flows have drafts, so for an existing flow the store is not even asked.
    if (original_) {
        co_return;
    }
    QPointer<FinanceFlowEditor> self(this);
    std::optional<QString> text;
    bool readFailed = false;
    try {
        text = co_await draftStore_->read(draftKey_);
    } catch (...) {
        // Only noted here, because the editor may be gone by now. Members are touched after the
        // check that follows.
        readFailed = true;
    }
    if (!self || disposed()) {
        co_return;
    }
    if (readFailed) {
        // The draft may still be fine; typing must not overwrite what could not be read.
        draftBlocked_ = true;
        setFailure(readFailedText);
        notifyListeners();
        co_return;
    }
    if (!text) {
        co_return;
    }
    try {
        // Decoding comes before any member is assigned, so a throw leaves files_, parents_ and
        // form_ as they were.
        FinanceStoredDraft draft = FinanceStoredDraft::decode(*text);
        for (auto& files : draft.files) {
            for (FinanceProofFile& file : files) {
                // A file whose bytes are no longer in the map stays in the list as a placeholder.
                // uploadProof() fills it when a file of the same name is picked, and submit()
                // refuses to send while it is empty.
                if (file.localKey && pickedFiles_->contains(*file.localKey)) {
                    file.bytes = pickedFiles_->value(*file.localKey);
                }
            }
        }
        FinanceDraftForm form = std::move(draft.form);
        files_ = std::move(draft.files);
        parents_ = std::move(draft.parents);
        QString paidAt;
        for (const auto& [key, value] : form) {
            if (key == QStringLiteral("paid_at")) {
                paidAt = value;
            }
        }
        form_ = std::move(form);
        restored_ = true;
        // A wrongly formatted time does not cost the user the draft: the rest is restored and the
        // field gets an error. A form without paid_at is tested as an empty string.
        if (!financeFormTimeInput().match(paidAt).hasMatch()) {
            auto fields = fieldErrors();
            fields.emplace_back(QStringLiteral("paid_at"),
                                QStringLiteral("草稿中的支付时间格式有误，请参考：2026-01-01 12:30:00的格式"));
            replaceFieldErrors(std::move(fields));
        }
        // The store already holds this text, so saveDraft() skips writing it again until something
        // changes.
        lastWritten_ = *text;
    } catch (const std::exception&) {
        // A draft that was read and proved malformed is of no use to anyone.
        deleteDraft();
    }
    notifyListeners();
}

// The baseline is the form before any input, and saveDraft() compares against it. current_ is
// filled here only once, from the restored form if there is one, so loadDraft() has to finish
// before this call for its form to be used.
void FinanceFlowEditor::setDraftBaseline(FinanceDraftForm form)
{
    baseline_ = std::move(form);
    if (!current_) {
        current_ = form_ ? form_ : baseline_;
    }
}

// Records the form at once but leaves the write to the timer. After an accepted or saved submit
// the input is ignored, as it would otherwise bring back a draft of a flow that already exists.
void FinanceFlowEditor::updateDraft(FinanceDraftForm form)
{
    if (original_ || saved() || accepted_ || disposed()) {
        return;
    }
    current_ = std::move(form);
    QPointer<FinanceFlowEditor> self(this);
    services_.debounce->start(draftDelay, [self] {
        if (self) {
            self->saveDraft();
        }
    });
}

// With withState false, this gives the text of an editor without parents or files: the form plus
// three empty proof lists. saveDraft() compares the two results as text, so both calls must yield
// the same shape. That is why the parents member is left out when there are none, while the proof
// lists are written even when empty.
QString FinanceFlowEditor::encodeDraft(const FinanceDraftForm& form, bool withState) const
{
    Json document = Json::object();
    Json formJson = Json::object();
    for (const auto& [key, value] : form) {
        formJson[key.toStdString()] = value.toStdString();
    }
    document["form"] = std::move(formJson);
    if (withState && !parents_.isEmpty()) {
        Json parents = Json::array();
        for (const FinanceRelatedParent& parent : parents_) {
            Json entry = Json::object();
            if (parent.id) {
                entry["id"] = parent.id->toJson();
            }
            entry["label"] = parent.label.toStdString();
            parents.push_back(std::move(entry));
        }
        document["parents"] = std::move(parents);
    }
    for (int k = 0; k < 3; ++k) {
        Json list = Json::array();
        if (withState) {
            for (const FinanceProofFile& file : files_[k]) {
                list.push_back(proofEntry(file));
            }
        }
        document[FinanceProofKind::all()[k]->draftKey.toStdString()] = std::move(list);
    }
    return QString::fromStdString(document.dump());
}

// Empties only the map entries behind the local files; files_ itself is left alone. It has to run
// while files_ still lists the keys.
void FinanceFlowEditor::forgetBytes()
{
    for (const auto& list : files_) {
        for (const FinanceProofFile& file : list) {
            if (file.localKey) {
                pickedFiles_->remove(*file.localKey);
            }
        }
    }
}

// The order of the tests matters. An accepted flow loses its draft, unchanged text is skipped, a
// form back at its baseline deletes the draft, and only then is anything written.
QCoro::Task<void> FinanceFlowEditor::saveDraft()
{
    if (original_) {
        co_return;
    }
    // This call covers what the waiting timer would have saved, so the timer need not fire as
    // well.
    services_.debounce->cancel();
    if (saved() || accepted_) {
        forgetBytes();
        co_await deleteDraft();
        co_return;
    }
    // Without a baseline it cannot be told whether the user has entered anything, so nothing is
    // stored.
    if (!current_ || !baseline_) {
        co_return;
    }
    const QString text = encodeDraft(*current_, true);
    if (lastWritten_ && text == *lastWritten_) {
        co_return;
    }
    // If the user types an amount and clears it again, the text equals the baseline and the stored
    // draft is removed, so that an empty form is not offered as a draft later.
    if (text == encodeDraft(*baseline_, false)) {
        co_await deleteDraft();
        co_return;
    }
    if (draftBlocked_) {
        co_return;
    }
    // Set before the wait, so a second save of the same text during the write does not queue it
    // twice.
    lastWritten_ = text;
    co_await storeStep(text);
}

QCoro::Task<void> FinanceFlowEditor::deleteDraft()
{
    // After a failed read the stored text is unknown, so it must be neither deleted nor
    // overwritten.
    if (draftBlocked_) {
        co_return;
    }
    // Forgetting the text lets the same input be written again after the delete; otherwise
    // saveDraft() would take it as already stored.
    lastWritten_.reset();
    co_await storeStep(std::nullopt);
}

// One write (text) or delete (none) in the chain; failures never escape.
QCoro::Task<void> FinanceFlowEditor::storeStep(std::optional<QString> text)
{
    // Copied to locals so that the step can finish after the editor is gone. The store is held by
    // a plain pointer and has to outlive any queued step.
    std::shared_ptr<foundation::SlotPool> chain = writes_;
    FinanceDraftStore* store = draftStore_;
    const QString key = draftKey_;
    QPointer<FinanceFlowEditor> self(this);
    // The slot is held until the coroutine ends, so a later step waits for this one. Without that,
    // a delete could be overtaken by an older write and the draft would come back.
    auto slot = co_await chain->acquire();
    bool ok = true;
    try {
        if (text) {
            co_await store->write(key, *text);
        } else {
            co_await store->remove(key);
        }
    } catch (...) {
        ok = false;
    }
    if (!self) {
        co_return;
    }
    ok ? storeSucceeded() : storeFailed();
}

void FinanceFlowEditor::storeSucceeded()
{
    if (!draftFailure_) {
        return;
    }
    draftFailure_.reset();
    // Withdraws only the message that storeFailed() set. Another failure may have replaced it
    // since, and that one has to stay visible.
    if (failure() == saveFailedText) {
        setFailure(std::nullopt);
    }
    notifyListeners();
}

void FinanceFlowEditor::storeFailed()
{
    // The sheet closes without asking because the draft keeps the input; say when it does not.
    draftFailure_ = saveFailedText;
    setFailure(saveFailedText);
    notifyListeners();
}

void FinanceFlowEditor::resetDraft()
{
    if (original_) {
        return;
    }
    services_.debounce->cancel();
    // Has to come before the lists are cleared, since the keys of the bytes to drop are read from
    // them.
    forgetBytes();
    // Lifts the rule in sendNew() that ties a retry to the content sent before.
    lastSubmitted_.reset();
    for (auto& list : files_) {
        list.clear();
    }
    parents_.clear();
    form_.reset();
    restored_ = false;
    current_ = baseline_;
    setMessage(std::nullopt);
    setFailure(std::nullopt);
    replaceFieldErrors({});
    // Not awaited: a QCoro task starts at once and runs on without its handle, and storeStep()
    // reports the result itself.
    deleteDraft();
    notifyListeners();
}

// ---- submitting ----

QCoro::Task<bool> FinanceFlowEditor::submit(FinanceFlowDraft draft)
{
    // Refused during an upload too, because the file lists may still be growing and the body would
    // miss files.
    if (uploading_ || busy() || saved()) {
        co_return false;
    }
    duplicateId_.reset();
    // Checks the local files and builds the body. Files with an id are skipped because the server
    // has them already, so for an existing flow nothing is left to send alongside. A kind without
    // local files is left out of both lists.
    const auto build = [this, draft]() -> Json {
        foundation::FormFiles pending;
        QList<FinanceProofKind> kinds;
        for (int k = 0; k < 3; ++k) {
            QList<PickedFile> list;
            for (const FinanceProofFile& file : files_[k]) {
                if (!file.localKey) {
                    continue;
                }
                // A placeholder from a restored draft: its name is known but its content is not,
                // so the user has to pick or remove it.
                if (!file.bytes) {
                    throw FieldFailures({{QStringLiteral("proofs"), QStringLiteral("请重新选择或移除草稿中缺少原件的凭证")}});
                }
                if (file.bytes->isEmpty()) {
                    throw FieldFailures({{QStringLiteral("proofs"), QStringLiteral("凭证文件不能为空")}});
                }
                list.append(PickedFile{file.label, *file.bytes});
            }
            if (!list.isEmpty()) {
                pending.push_back({FinanceProofKind::all()[k]->apiKey, list});
                kinds.append(*FinanceProofKind::all()[k]);
            }
        }
        FinanceFlowBodyOptions options;
        options.original = original_ ? &*original_ : nullptr;
        options.parents = parents_;
        options.pendingProofs = kinds;
        Json body = financeFlowBody(draft, services_.now(), options);
        // Assigned only after the body was built, so a throw above leaves the previous pending_ in
        // place.
        pending_ = std::move(pending);
        return body;
    };
    const auto request = [this](Json body) -> QCoro::Task<void> {
        if (original_) {
            return sendEdit(std::move(body));
        }
        return sendNew(std::move(body), pending_);
    };
    co_return co_await send(build, request);
}

QCoro::Task<void> FinanceFlowEditor::sendEdit(Json body)
{
    // The update time of the flow as it was loaded, not the current time, so the request names the
    // state that the edit was based on.
    body["expected_updated_at"] = foundation::AppTime::toApi(original_->updatedAt).toStdString();
    co_await repository().updateFlow(original_->id, std::move(body));
}

QCoro::Task<void> FinanceFlowEditor::sendNew(Json body, foundation::FormFiles files)
{
    // While the outcome of an earlier send is unknown, only an identical body may go out, as a
    // changed one could create a second flow. If sending amount 10 ends without an answer, a body
    // with 12 throws here, while the same body with 10 passes.
    if (lastSubmitted_ && lastSubmitted_->dump() != body.dump()) {
        throw ApiFailure(QStringLiteral("上次提交结果未知，请先用原内容重试或刷新列表核对"));
    }
    QPointer<FinanceFlowEditor> self(this);
    // Saved without waiting for the timer, so the input is in the store before a send that may
    // fail.
    co_await saveDraft();
    // The permission may have been withdrawn, or the editor destroyed, during the wait.
    if (!self || !allowed()) {
        throw ApiFailure(kNoRight);
    }
    // Set before the request goes out, so that it also stands when no answer arrives.
    lastSubmitted_ = body;
    // Copies, for an answer that finds the editor gone.
    const std::shared_ptr<foundation::SlotPool> chain = writes_;
    FinanceDraftStore* store = draftStore_;
    const QString key = draftKey_;
    const bool blocked = draftBlocked_;
    try {
        co_await repository().submitFlow(std::move(body), std::move(files));
    } catch (const ApiFailure& failure) {
        const auto status = failure.status();
        // These four statuses count as a refusal, so changed content may be sent next. With any
        // other status, such as 500, or with none, the flow may have been stored and
        // lastSubmitted_ stays.
        if (self && status && (*status == 400 || *status == 409 || *status == 413 || *status == 422)) {
            lastSubmitted_.reset();  // refused: the outcome is known
        }
        throw;
    }
    // The flow is stored: its draft must not offer it again, whether or not
    // the sheet (or the whole page) is still there to close and tidy up.
    if (self) {
        // From here on updateDraft() ignores input and saveDraft() deletes instead of writing.
        accepted_ = true;
        lastWritten_.reset();
    }
    // A draft that could not be read is not removed, even after a successful submit.
    if (!blocked) {
        // Queued behind the draft written before sending, or as the sheet went.
        auto slot = co_await chain->acquire();
        try {
            co_await store->remove(key);
        } catch (...) {
            // The sheet's own delete when it closes reports a failing store.
        }
    }
}

// For a new flow, a 409 with code 10019 and a valid id as its data is kept in duplicateId_, and
// the base handler is not called. Everything else, including failures of an edit, goes to the base
// handler. The exception is rethrown because that is the only way to look at its type.
void FinanceFlowEditor::_handleRequestFailure(std::exception_ptr failure)
{
    if (!original_) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiFailure& api) {
            const auto& data = api.data();
            if (api.status() == 409 && api.code() == 10019 && data && data->is_string() &&
                DomainId::isValid(QString::fromStdString(data->get<std::string>()))) {
                duplicateId_ = DomainId(QString::fromStdString(data->get<std::string>()));
                lastSubmitted_.reset();
                return;
            }
        } catch (...) {
        }
    }
    FinanceFormViewModel::_handleRequestFailure(failure);
}

// ---- proofs ----

QString FinanceFlowEditor::newLocalKey() const
{
    // Sixteen random bytes become a key of 32 hex characters. Keys must not repeat, as the map may
    // be shared and an insert under a used key would replace another file's bytes.
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

// For a new flow the picked files are only put into files_ and the shared map. For an existing
// flow they are uploaded one after another, and if one fails, those before it stay in the list.
QCoro::Task<void> FinanceFlowEditor::uploadProof(FinanceProofKind kind)
{
    if (uploading_ || busy() || saved() || !allowed() || !services_.pickAttachments) {
        co_return;
    }
    const int k = kindIndex(kind);
    uploading_ = true;
    uploadingKind_ = kind;
    setFailure(std::nullopt);
    clearField(QStringLiteral("proofs"));
    notifyListeners();
    QPointer<FinanceFlowEditor> self(this);
    try {
        const QList<PickedFile> picked = co_await services_.pickAttachments();
        for (const PickedFile& file : picked) {
            // Leaves the loop instead of returning, so that the uploading state is still reset
            // below.
            if (!self || !allowed()) {
                break;
            }
            if (!original_) {
                auto& list = files_[k];
                qsizetype placeholder = -1;
                for (qsizetype i = 0; i < list.size(); ++i) {
                    // A restored file without bytes is filled by the first picked file with the
                    // same name. It keeps its place and its key instead of appearing twice.
                    if (list[i].localKey && !list[i].bytes && list[i].label == file.name) {
                        placeholder = i;
                        break;
                    }
                }
                const QString key = placeholder >= 0 ? *list[placeholder].localKey : newLocalKey();
                pickedFiles_->insert(key, file.bytes);
                FinanceProofFile added{std::nullopt, key, file.name, file.bytes};
                if (placeholder >= 0) {
                    list[placeholder] = added;
                } else {
                    list.append(added);
                }
            } else {
                const DomainId id = co_await repository().uploadProof(original_->id, kind.apiKey, file);
                if (!self || !allowed()) {
                    break;
                }
                files_[k].append({id, std::nullopt, file.name, file.bytes});
                notifyListeners();
            }
            // The new file may have settled an error on the matching status field, so that error
            // is cleared.
            if (kind == FinanceProofKind::invoice()) {
                clearField(QStringLiteral("invoice_status"));
            } else if (kind == FinanceProofKind::reimbursement()) {
                clearField(QStringLiteral("reimbursement_status"));
            }
        }
    } catch (...) {
        if (self) {
            setFailure(foundation::failureMessage(std::current_exception()));
        }
    }
    if (!self) {
        co_return;
    }
    // Reached after success, failure and lost permission alike; if uploading_ stayed set, submit()
    // would refuse from then on.
    uploading_ = false;
    uploadingKind_.reset();
    notifyListeners();
}

bool FinanceFlowEditor::canRemoveProof() const
{
    return allowed() && !busy() && !saved();
}

void FinanceFlowEditor::removeFile(const FinanceProofKind& kind, const FinanceProofFile& file)
{
    if (!canRemoveProof()) {
        return;
    }
    auto& list = files_[kindIndex(kind)];
    const auto index = list.indexOf(file);
    if (index < 0) {
        return;
    }
    // Only the local list changes here; no request is sent, even for a file that the server
    // already has.
    list.removeAt(index);
    if (file.localKey) {
        pickedFiles_->remove(*file.localKey);
    }
    notifyListeners();
}

// Local files have no id yet and are skipped: ids 7 and 9 with a local file between them give
// "7,9".
QString FinanceFlowEditor::proofIds(const FinanceProofKind& kind) const
{
    QStringList ids;
    for (const FinanceProofFile& file : files(kind)) {
        if (file.id) {
            ids.append(file.id->value());
        }
    }
    return ids.join(u',');
}

QCoro::Task<FinanceProofPreview> FinanceFlowEditor::proofPreview(FinanceProofFile file, int page, bool thumbnail,
                                                                 bool refresh)
{
    // An image is shown from its own bytes as a single page, whatever page was asked for. This
    // relies on isImage() being true only for files that have bytes.
    if (file.isImage()) {
        co_return FinanceProofPreview{1, std::nullopt, *file.bytes};
    }
    if (!file.id) {
        throw ApiFailure(QStringLiteral("该文档尚未上传"));
    }
    // A file uploaded in this editor still has its bytes and is requested without a flow id. One
    // that came with original_ has none and is requested under that flow.
    const std::optional<DomainId> flowId = !file.bytes && original_ ? std::optional<DomainId>(original_->id) : std::nullopt;
    co_return co_await previews_.loadProof(flowId, *file.id, page, thumbnail, refresh);
}

QCoro::Task<PickedFile> FinanceFlowEditor::proofOriginal(FinanceProofFile file)
{
    // Bytes in memory save the download. A file with neither bytes nor id is a placeholder from a
    // draft and has to be picked again.
    if (file.bytes) {
        co_return PickedFile{file.label, *file.bytes};
    }
    if (!file.id) {
        throw ApiFailure(QStringLiteral("请重新选择凭证"));
    }
    co_return co_await previews_.loadOriginal(original_ ? std::optional<DomainId>(original_->id) : std::nullopt,
                                              *file.id);
}

// ---- related parents ----

void FinanceFlowEditor::addParent(QString label, std::optional<DomainId> id)
{
    label = label.trimmed();
    if (label.isEmpty() || !allowed() || busy()) {
        return;
    }
    // With an id, the id alone decides: adding id 5 again under another label changes nothing. The
    // flow being edited cannot become its own parent.
    if (id) {
        if (original_ && original_->id == *id) {
            return;
        }
        for (const FinanceRelatedParent& parent : parents_) {
            if (parent.id == id) {
                return;
            }
        }
    }
    const FinanceRelatedParent parent{id, label};
    // Catches the same number entered twice without an id.
    if (parents_.contains(parent)) {
        return;
    }
    parents_.append(parent);
    setMessage(std::nullopt);
    clearField(QStringLiteral("parent_transaction_no"));
    notifyListeners();
}

void FinanceFlowEditor::removeParent(const FinanceRelatedParent& parent)
{
    if (!allowed() || busy()) {
        return;
    }
    parents_.removeOne(parent);
    setMessage(std::nullopt);
    // The error may have been about the parent just removed, so it is cleared with it.
    clearField(QStringLiteral("parent_transaction_no"));
    notifyListeners();
}

QCoro::Task<QList<FinanceRelatedFlowOption>> FinanceFlowEditor::relatedFlowOptions(QString keyword)
{
    keyword = keyword.trimmed();
    // A blank keyword, or one of more than 128 UTF-16 units, gives an empty result without a
    // request.
    if (!allowed() || keyword.isEmpty() || keyword.size() > 128) {
        co_return {};
    }
    QPointer<FinanceFlowEditor> self(this);
    const auto exclude = original_ ? std::optional<DomainId>(original_->id) : std::nullopt;
    const QList<FinanceRelatedFlowOption> options = co_await repository().relatedFlowOptions(keyword, exclude);
    if (!self || !allowed()) {
        co_return {};
    }
    QList<FinanceRelatedFlowOption> offered;
    for (const FinanceRelatedFlowOption& option : options) {
        // parents_ is read after the wait, so a parent added in the meantime is left out too.
        // Parents without an id never match here, because an empty optional is not equal to any
        // id.
        bool taken = original_ && original_->id == option.id;
        for (const FinanceRelatedParent& parent : parents_) {
            taken = taken || parent.id == option.id;
        }
        if (!taken) {
            offered.append(option);
        }
    }
    co_return offered;
}

} // namespace finance
