#pragma once

#include "finance/models/finance_flow_body.h"
#include "finance/view_models/ledger/finance_draft_store.h"
#include "finance/view_models/ledger/finance_form_view_model.h"
#include "finance/view_models/ledger/finance_proof_previews.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/picked_file.h"
#include "foundation/core/slot_pool.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace finance {

// The sheet's form texts by field key, in the sheet's order.
using FinanceDraftForm = std::vector<std::pair<QString, QString>>;
// The page's bytes of picked proofs by local key, shared by its editors.
using FinancePickedFiles = std::shared_ptr<QHash<QString, QByteArray>>;

// A stored draft of a new flow as read back from its text: the form texts
// (the account keys dropped, old parent numbers moved to `parents`), the
// proofs of each kind (picked ones without their bytes) and the parents.
// Text that is not such a draft throws a FormatFailure.
struct FinanceStoredDraft {
    FinanceDraftForm form;
    std::array<QList<FinanceProofFile>, 3> files;
    QList<FinanceRelatedParent> parents;

    static FinanceStoredDraft decode(const QString& text);
};

// The model behind the flow entry sheet for one new or one stored flow: its
// proofs, parents, uploads and submission, and for a new flow a local draft.
class FinanceFlowEditor : public FinanceFormViewModel {
    Q_OBJECT
public:
    using PickAttachments = std::function<QCoro::Task<QList<foundation::PickedFile>>()>;
    using Now = std::function<Instant()>;

    struct Services {
        PickAttachments pickAttachments;
        std::unique_ptr<foundation::OneShotTimer> debounce;  // none: a Qt timer
        Now now;                                              // none: the system clock
        FinanceProofPreviews::Cache::Clock previewClock;
    };

    static constexpr std::chrono::milliseconds draftDelay{600};
    static inline const QString readFailedText = QStringLiteral("草稿读取失败，本次录入不会保存为草稿");
    static inline const QString saveFailedText = QStringLiteral("草稿保存失败，关闭后未提交的内容不会保留");

    FinanceFlowEditor(RemoteFinanceRepository& repository, OnSaved onSaved, CanSave canSave,
                      FinancePickedFiles pickedFiles, QString scope, FinanceDraftStore& draftStore, QString recordType,
                      std::optional<FinanceFlow> original, Services services = {}, QObject* parent = nullptr);
    ~FinanceFlowEditor() override;

    const QString& recordType() const { return recordType_; }
    const std::optional<FinanceFlow>& original() const { return original_; }
    const QString& draftKey() const { return draftKey_; }
    const QList<FinanceProofFile>& files(const FinanceProofKind& kind) const;
    QList<FinanceRelatedParent> parents() const { return parents_; }
    bool uploading() const { return uploading_; }
    const std::optional<FinanceProofKind>& uploadingKind() const { return uploadingKind_; }
    const std::optional<DomainId>& duplicateId() const { return duplicateId_; }
    const std::optional<Json>& lastSubmitted() const { return lastSubmitted_; }
    bool restored() const { return restored_; }
    const std::optional<FinanceDraftForm>& form() const { return form_; }
    // A draft store step failed and no later one has succeeded yet.
    const std::optional<QString>& draftFailure() const { return draftFailure_; }

    QCoro::Task<void> loadDraft();
    void setDraftBaseline(FinanceDraftForm form);
    void updateDraft(FinanceDraftForm form);
    // Completes once the store has taken this step and every earlier one.
    QCoro::Task<void> saveDraft();
    void resetDraft();

    QCoro::Task<bool> submit(FinanceFlowDraft draft);

    QCoro::Task<void> uploadProof(FinanceProofKind kind);
    bool canRemoveProof() const;
    void removeFile(const FinanceProofKind& kind, const FinanceProofFile& file);
    QString proofIds(const FinanceProofKind& kind) const;
    QCoro::Task<FinanceProofPreview> proofPreview(FinanceProofFile file, int page, bool thumbnail, bool refresh = false);
    QCoro::Task<foundation::PickedFile> proofOriginal(FinanceProofFile file);

    void addParent(QString label, std::optional<DomainId> id = std::nullopt);
    void removeParent(const FinanceRelatedParent& parent);
    QCoro::Task<QList<FinanceRelatedFlowOption>> relatedFlowOptions(QString keyword);

    FinanceProofPreviews& previews() { return previews_; }
    void dispose() override;

protected:
    void _handleRequestFailure(std::exception_ptr failure) override;

private:
    int kindIndex(const FinanceProofKind& kind) const;
    QString encodeDraft(const FinanceDraftForm& form, bool withState) const;
    void forgetBytes();
    QCoro::Task<void> deleteDraft();
    QCoro::Task<void> storeStep(std::optional<QString> text);
    void storeSucceeded();
    void storeFailed();
    QCoro::Task<void> sendNew(Json body, foundation::FormFiles files);
    QCoro::Task<void> sendEdit(Json body);
    QString newLocalKey() const;

    FinancePickedFiles pickedFiles_;
    FinanceDraftStore* draftStore_;
    QString recordType_;
    std::optional<FinanceFlow> original_;
    QString draftKey_;
    Services services_;
    FinanceProofPreviews previews_;
    std::array<QList<FinanceProofFile>, 3> files_;
    QList<FinanceRelatedParent> parents_;
    bool uploading_ = false;
    std::optional<FinanceProofKind> uploadingKind_;
    std::optional<DomainId> duplicateId_;
    std::optional<Json> lastSubmitted_;
    bool restored_ = false;
    std::optional<FinanceDraftForm> form_;
    std::optional<FinanceDraftForm> baseline_;
    std::optional<FinanceDraftForm> current_;
    std::optional<QString> lastWritten_;
    // The server took the new flow; saved() follows once the page heard of it.
    bool accepted_ = false;
    // The draft could not be read: nothing may be written or deleted under its key.
    bool draftBlocked_ = false;
    std::optional<QString> draftFailure_;
    foundation::FormFiles pending_;
    // One store step at a time, in the order they were asked for.
    std::shared_ptr<foundation::SlotPool> writes_ = std::make_shared<foundation::SlotPool>(1);
};

} // namespace finance
