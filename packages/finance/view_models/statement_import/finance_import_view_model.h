#pragma once

// One statement import from the choice of the files to the end of the
// server's import job: reading on a worker, the duplicate check and the
// overwrite question, opening, uploading, running and following the job,
// stopping it, and its outcome. The import dialog reads only this.

#include "finance/data/statement_import/finance_import_preparation.h"
#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_category.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/core/file_pickers.h"
#include "foundation/core/sse/sse_event.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace finance {

enum class FinanceImportStage { idle, reading, selected, checking, importing, stopping, done };

// "FinanceImportStage." + the member's name.
QString toString(FinanceImportStage stage);

// The collaborators the import may be given instead of its defaults.
struct FinanceImportOptions {
    // The picker and saver come from `pickers` unless given one by one.
    foundation::FilePickers* pickers = nullptr;
    foundation::PickFiles pickFiles;
    foundation::SaveAppFile saveFile;
    std::function<Instant()> clock;                                 // none: the system clock
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;  // none: a Qt timer
};

class FinanceImportViewModel final : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using AfterImport = std::function<QCoro::Task<void>()>;
    using Permission = std::function<bool()>;
    using EventListener = std::function<void(const foundation::SseEvent&)>;
    // Listens until the answered call is made.
    using SubscribeEvents = std::function<std::function<void()>(EventListener)>;
    using CategoryLoader = std::function<QCoro::Task<FinanceCategoryTree>()>;
    using Clock = std::function<Instant()>;
    using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    // Given the sorted entry indices already recorded: true overwrites them.
    using ConfirmOverwrite = std::function<QCoro::Task<std::optional<bool>>(QList<std::int64_t>)>;

    static constexpr std::chrono::milliseconds pollDelay{2000};
    static constexpr std::chrono::milliseconds stopDelay{250};
    static constexpr qsizetype batchSize = 1000;

    using Options = FinanceImportOptions;

    FinanceImportViewModel(RemoteFinanceRepository& repository, AfterImport afterImport, Permission permission,
                           SubscribeEvents events, CategoryLoader categories, Options options = {},
                           QObject* parent = nullptr);
    ~FinanceImportViewModel() override;

    FinanceImportStage stage() const noexcept { return stage_; }
    const QString& fileNames() const noexcept { return fileNames_; }
    const QHash<QString, qsizetype>& filePositions() const noexcept { return filePositions_; }
    const std::optional<FinanceImportPlan>& plan() const noexcept { return plan_; }
    const std::optional<ImportPayload>& payload() const noexcept { return payload_; }
    const std::optional<QString>& message() const noexcept { return message_; }
    int uploadPercent() const noexcept { return uploadPercent_; }
    std::int64_t position() const noexcept { return position_; }
    std::int64_t proofPosition() const noexcept { return proofPosition_; }
    std::int64_t proofTotal() const noexcept { return proofTotal_; }
    std::int64_t created() const noexcept { return created_; }
    std::int64_t replaced() const noexcept { return replaced_; }
    // False when the job finished without a result that fits its rows: the
    // counters and labels then say nothing about what the server holds.
    bool resultKnown() const noexcept { return resultKnown_; }
    const QStringList& skippedLabels() const noexcept { return skippedLabels_; }
    const QStringList& unlinkedLabels() const noexcept { return unlinkedLabels_; }
    const std::optional<DomainId>& jobId() const noexcept { return jobId_; }
    bool uploaded() const noexcept { return uploaded_; }
    std::int64_t generation() const noexcept { return generation_; }
    bool picking() const noexcept { return picking_; }
    // The number of the plan's entries, 0 without a plan.
    std::int64_t entryCount() const noexcept;

    bool allowed() const;
    bool canChoose() const;
    bool canUpload() const;
    bool canDismissBeforeUpload() const;
    bool requiresStopConfirmation() const;

    QCoro::Task<void> choose();
    QCoro::Task<void> upload(ConfirmOverwrite confirmOverwrite);
    // True when no job remains, so the dialog may close.
    QCoro::Task<bool> cancel();
    QCoro::Task<void> downloadTemplate();

    void dispose() override;

private:
    using Matches = std::map<std::int64_t, DomainId>;

    bool _active(std::int64_t g) const;
    QCoro::Task<bool> _readFiles(QList<foundation::PickedFile> files, std::int64_t g);
    QCoro::Task<std::optional<Matches>> _checkDuplicates(std::int64_t g);
    // False when the run went stale on the way.
    QCoro::Task<bool> _importSteps(std::int64_t g, ConfirmOverwrite confirmOverwrite);
    QCoro::Task<void> _run(DomainId id, std::int64_t g, FinanceImportJobStatus status);
    QCoro::Task<void> _handleFailure(std::int64_t g, std::exception_ptr failure);
    // Throws a FormatFailure, before touching anything, for a result that does not fit the plan.
    QCoro::Task<void> _finish(FinanceImportJobStatus status);
    void _advance(std::int64_t p);
    void _advanceProofs(std::int64_t p, std::int64_t total);
    void _advanceSnapshot(const FinanceImportJobStatus& status);
    void _onEvent(const foundation::SseEvent& event);
    QCoro::Task<void> _restorePosition(DomainId id, std::int64_t g);
    void forgetJob();
    QCoro::Task<void> sleep(std::chrono::milliseconds delay) const;

    RemoteFinanceRepository& repository_;
    AfterImport afterImport_;
    Permission permission_;
    CategoryLoader categories_;
    foundation::PickFiles pickFiles_;
    foundation::SaveAppFile saveFile_;
    Clock clock_;
    Sleep sleep_;
    std::function<void()> unsubscribe_;

    FinanceImportStage stage_ = FinanceImportStage::idle;
    QString fileNames_;
    QHash<QString, qsizetype> filePositions_;
    std::optional<FinanceImportPlan> plan_;
    std::optional<ImportPayload> payload_;
    std::optional<QString> message_;
    int uploadPercent_ = 0;
    std::int64_t position_ = 0;
    std::int64_t proofPosition_ = 0;
    std::int64_t proofTotal_ = 0;
    std::int64_t created_ = 0;
    bool resultKnown_ = true;
    std::int64_t replaced_ = 0;
    QStringList skippedLabels_;
    QStringList unlinkedLabels_;
    std::optional<DomainId> jobId_;
    bool uploaded_ = false;
    std::int64_t generation_ = 0;
    bool picking_ = false;
};

} // namespace finance
