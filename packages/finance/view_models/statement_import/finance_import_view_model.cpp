/*
 * Takes statement files from the picker to the server's result as a state machine whose stage
 * decides which actions are open. choose() reads the files on a worker thread and leaves a plan
 * and a payload; upload() asks for rows already recorded, opens a job, sends the payload and polls
 * until the job ends. New runs, stops and disposal raise generation_, and coroutines compare their
 * own number with it after waiting, so a late answer is dropped. jobId_ marks a job held at the
 * server: it can outlive a failed upload, and the next upload() then resumes it. Server events
 * move only the progress counters; the outcome comes from job statuses.
 */
#include "finance/view_models/statement_import/finance_import_view_model.h"

#include "finance/data/statement_import/finance_import_template.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/detached_task.h"
#include "foundation/core/validation.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

namespace finance {

namespace {

using foundation::ApiFailure;
using foundation::PickedFile;

// Job states are compared as text. A state that _run does not act on is simply polled again, while
// cancel() treats one it does not expect as an unconfirmed stop.
const QString kUploading = QStringLiteral("UPLOADING");
const QString kReady = QStringLiteral("READY");
const QString kRunning = QStringLiteral("RUNNING");
const QString kStopping = QStringLiteral("STOPPING");
const QString kDone = QStringLiteral("DONE");
const QString kFailed = QStringLiteral("FAILED");
const QString kCancelled = QStringLiteral("CANCELLED");
const QString kUnknown = QStringLiteral("UNKNOWN");

// Exactly one member is set. The exception travels as a value because QtConcurrent would otherwise
// hand a foreign exception on in its own wrapper, and the handlers here look for ApiFailure.
struct WorkerOutcome {
    std::optional<ImportPreparation> preparation;
    std::exception_ptr failure;
};

// The worker gets copies and hands back a value: nothing is shared with the UI thread.
QCoro::Task<ImportPreparation> prepareOnWorker(QList<PickedFile> files, Instant now, QSet<QString> codes,
                                               std::optional<AlipayAccounts> accounts)
{
    QFuture<WorkerOutcome> future = QtConcurrent::run([files, now, codes, accounts]() {
        WorkerOutcome outcome;
        try {
            outcome.preparation = _prepareImport(files, now, codes, accounts);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    WorkerOutcome outcome = co_await future;
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
    co_return std::move(*outcome.preparation);
}

// Tells whether _run should keep polling after a failure. A failure without a status counts as 0,
// so 503 is waited out and 404 is passed on. 507 is waited out here as well; its special message
// arises only from calls made before _run.
bool reconnectable(const ApiFailure& failure)
{
    return failure.connectionFailed() || failure.status().value_or(0) >= 500;
}

// Holds the id by value and no pointer to the model, so it can finish after the model is
// destroyed. The repository must live until then.
QCoro::Task<void> stopQuietly(RemoteFinanceRepository& repository, DomainId id)
{
    try {
        co_await repository.cancelImport(std::move(id));
    } catch (...) {
        // Nobody is left to tell: the model is gone.
    }
}

} // namespace

QString toString(FinanceImportStage stage)
{
    // There is no default case, so a compiler can warn when a new stage lacks its text.
    switch (stage) {
    case FinanceImportStage::idle: return QStringLiteral("FinanceImportStage.idle");
    case FinanceImportStage::reading: return QStringLiteral("FinanceImportStage.reading");
    case FinanceImportStage::selected: return QStringLiteral("FinanceImportStage.selected");
    case FinanceImportStage::checking: return QStringLiteral("FinanceImportStage.checking");
    case FinanceImportStage::importing: return QStringLiteral("FinanceImportStage.importing");
    case FinanceImportStage::stopping: return QStringLiteral("FinanceImportStage.stopping");
    case FinanceImportStage::done: return QStringLiteral("FinanceImportStage.done");
    }
    return {};
}

FinanceImportViewModel::FinanceImportViewModel(RemoteFinanceRepository& repository, AfterImport afterImport,
                                               Permission permission, SubscribeEvents events,
                                               CategoryLoader categories, Options options, QObject* parent)
    : DisposeGuard(parent),
      repository_(repository),
      afterImport_(std::move(afterImport)),
      permission_(std::move(permission)),
      categories_(std::move(categories)),
      pickFiles_(std::move(options.pickFiles)),
      saveFile_(std::move(options.saveFile)),
      clock_(std::move(options.clock)),
      sleep_(std::move(options.sleep))
{
    // A function given in the options wins over the pickers. The lambdas keep the raw pointer, so
    // the pickers must outlive this model.
    if (options.pickers != nullptr) {
        foundation::FilePickers* pickers = options.pickers;
        if (!pickFiles_) {
            pickFiles_ = [pickers]() { return pickers->pickFinanceImportFiles(); };
        }
        if (!saveFile_) {
            saveFile_ = [pickers](QString name, QByteArray bytes) {
                return pickers->saveAppFile(std::move(name), std::move(bytes));
            };
        }
    }
    // These three are called later without a check. Permission, events, sleep and afterImport may
    // stay empty and are tested where they are used.
    if (!pickFiles_ || !saveFile_ || !categories_) {
        throw std::invalid_argument("the import needs a file picker, a file saver and a category loader");
    }
    if (!clock_) {
        clock_ = [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); };
    }
    // Subscribing comes after the check that may throw: a throwing constructor runs no destructor,
    // and the callback would be left with a dangling this.
    if (events) {
        unsubscribe_ = events([this](const foundation::SseEvent& event) { _onEvent(event); });
    }
}

FinanceImportViewModel::~FinanceImportViewModel()
{
    dispose();
}

// Gives 0 without a plan, which also makes _advance refuse every position.
std::int64_t FinanceImportViewModel::entryCount() const noexcept
{
    return plan_ ? std::int64_t(plan_->entries.size()) : 0;
}

// Asked afresh each time, and no permission callback means permitted. If permission is withdrawn
// during a run, _active turns false and the coroutines end at their next check.
bool FinanceImportViewModel::allowed() const
{
    return !disposed() && (!permission_ || permission_());
}

// A held job blocks a new choice, because upload() would resume that job with the payload of other
// files.
bool FinanceImportViewModel::canChoose() const
{
    return allowed() && (stage_ == FinanceImportStage::idle || stage_ == FinanceImportStage::selected) && !picking_ &&
           !jobId_;
}

bool FinanceImportViewModel::canUpload() const
{
    return allowed() && !picking_ && stage_ == FinanceImportStage::selected && payload_.has_value();
}

// True only while no job is held, so closing leaves nothing to stop at the server. Once the stage
// is importing it is false, even before the new job id has arrived.
bool FinanceImportViewModel::canDismissBeforeUpload() const
{
    return !jobId_ && (stage_ == FinanceImportStage::idle || stage_ == FinanceImportStage::reading ||
                       stage_ == FinanceImportStage::checking || stage_ == FinanceImportStage::selected);
}

// A selected stage with a held job, as after a lost connection, still asks, because closing would
// stop that job.
bool FinanceImportViewModel::requiresStopConfirmation() const
{
    return !canDismissBeforeUpload() && stage_ != FinanceImportStage::stopping && stage_ != FinanceImportStage::done;
}

// Reads members, so after a co_await the QPointer has to be tested first.
bool FinanceImportViewModel::_active(std::int64_t g) const
{
    return allowed() && g == generation_;
}

QCoro::Task<void> FinanceImportViewModel::sleep(std::chrono::milliseconds delay) const
{
    if (sleep_) {
        co_await sleep_(delay);
    } else {
        co_await QCoro::sleepFor(delay);
    }
}

// Both go together: cancel() reads uploaded_ to judge what a job the server no longer knows may
// have done, and a stale value would describe the wrong job.
void FinanceImportViewModel::forgetJob()
{
    jobId_.reset();
    uploaded_ = false;
}

// --- choosing and reading ---------------------------------------------------

QCoro::Task<void> FinanceImportViewModel::choose()
{
    if (!canChoose()) {
        co_return;
    }
    // Turns null when the model is destroyed during a wait, which a bare this cannot show.
    QPointer<FinanceImportViewModel> self(this);
    const std::int64_t g = ++generation_;
    // Set before the first wait, so a second call is turned away by canChoose().
    picking_ = true;
    notifyListeners();

    QList<PickedFile> files;
    std::exception_ptr pickFailure;
    try {
        files = co_await pickFiles_();
    } catch (...) {
        pickFailure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Cleared before the failure and generation checks, so no early return leaves the picker
    // marked as open.
    picking_ = false;
    if (pickFailure) {
        message_ = foundation::failureMessage(pickFailure);
        notifyListeners();
        co_return;
    }
    notifyListeners();
    // A picker closed without files leaves the earlier selection, its plan and its payload as they
    // were.
    if (files.isEmpty() || !_active(g)) {
        co_return;
    }

    payload_.reset();
    stage_ = FinanceImportStage::reading;
    QStringList names;
    filePositions_.clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        names.append(files[i].name);
        // Remembers the picking order by name, which _importSteps uses to sort the matched rows.
        // For a repeated name the last position stays.
        filePositions_.insert(files[i].name, i);
    }
    fileNames_ = names.join(QStringLiteral("、"));
    plan_.reset();
    message_.reset();
    position_ = 0;
    created_ = 0;
    replaced_ = 0;
    skippedLabels_.clear();
    unlinkedLabels_.clear();
    notifyListeners();

    std::exception_ptr failure;
    bool read = false;
    try {
        read = co_await _readFiles(std::move(files), g);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !_active(g)) {
        co_return;
    }
    if (failure) {
        stage_ = FinanceImportStage::idle;
        message_ = foundation::failureMessage(failure);
        notifyListeners();
    } else if (read) {
        stage_ = FinanceImportStage::selected;
        notifyListeners();
    }
}

// Prepares the files up to twice. The first run has no accounts and reports the logins it met; if
// there are any, their accounts are fetched and the same files are prepared again with them.
// Returns false when the read was superseded, and then plan_ and payload_ are untouched.
QCoro::Task<bool> FinanceImportViewModel::_readFiles(QList<PickedFile> files, std::int64_t g)
{
    QPointer<FinanceImportViewModel> self(this);
    const FinanceCategoryTree tree = co_await categories_();
    if (!self || !_active(g)) {
        co_return false;
    }
    QSet<QString> codes;
    for (const FinanceCategory& category : tree.categoriesByCode()) {
        codes.insert(category.code);
    }
    // One instant for both runs, so a row cannot pass the first and fail the second.
    const Instant now = clock_();

    ImportPreparation preparation = co_await prepareOnWorker(files, now, codes, std::nullopt);
    if (!self || !_active(g)) {
        co_return false;
    }
    if (!preparation.logins.isEmpty()) {
        AlipayAccounts accounts;
        QSet<QString> ambiguous;
        for (qsizetype start = 0; start < preparation.logins.size(); start += batchSize) {
            const QStringList batch = preparation.logins.mid(start, batchSize);
            const QSet<QString> asked(batch.begin(), batch.end());
            const QList<AlipayImportAccount> answer = co_await repository_.alipayImportAccounts(batch);
            if (!self || !_active(g)) {
                co_return false;
            }
            for (const AlipayImportAccount& account : answer) {
                // The set of ambiguous logins is needed beyond the removal below: with three
                // accounts for one login, the second removes the first, and without the set the
                // third would be inserted as if it were the only one.
                if (!asked.contains(account.loginAccount) || account.accountNo.isEmpty() ||
                    ambiguous.contains(account.loginAccount)) {
                    continue;
                }
                // Two usable accounts for one login: neither may be guessed.
                if (accounts.contains(account.loginAccount)) {
                    accounts.remove(account.loginAccount);
                    ambiguous.insert(account.loginAccount);
                } else {
                    accounts.insert(account.loginAccount, account);
                }
            }
        }
        preparation = co_await prepareOnWorker(files, now, codes, accounts);
        if (!self || !_active(g)) {
            co_return false;
        }
    }
    // Both are set after the last check with no wait between them, so the plan shown and the bytes
    // sent come from the same reading.
    plan_ = std::move(preparation.plan);
    payload_ = std::move(preparation.payload);
    co_return true;
}

// --- importing ----------------------------------------------------------------

QCoro::Task<void> FinanceImportViewModel::upload(ConfirmOverwrite confirmOverwrite)
{
    if (!canUpload()) {
        co_return;
    }
    QPointer<FinanceImportViewModel> self(this);
    // A job still held from a failed run is resumed: the duplicate check and the confirmation are
    // skipped, and the counters keep their values because the server may already be partway
    // through.
    const bool held = jobId_.has_value();
    if (!held) {
        proofPosition_ = 0;
        position_ = 0;
        proofTotal_ = payload_->proofCount;
    }
    uploadPercent_ = 0;
    const std::int64_t g = ++generation_;
    stage_ = held ? FinanceImportStage::importing : FinanceImportStage::checking;
    message_.reset();
    notifyListeners();

    std::exception_ptr failure;
    try {
        co_await _importSteps(g, std::move(confirmOverwrite));
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a catch block, and _handleFailure
        // may have to wait for a stop.
        failure = std::current_exception();
    }
    if (failure && self) {
        co_await _handleFailure(g, failure);
    }
}

// Maps the plan index of an entry to the flow the server already holds for it. When superseded it
// returns what it has so far, and the caller's own check discards that.
QCoro::Task<std::optional<FinanceImportViewModel::Matches>> FinanceImportViewModel::_checkDuplicates(std::int64_t g)
{
    QPointer<FinanceImportViewModel> self(this);
    Matches found;
    // A copy, so the loop's references stay valid if the model is destroyed while a batch is
    // awaited.
    const FinanceImportPlan plan = *plan_;
    const auto total = std::int64_t(plan.entries.size());
    for (std::int64_t start = 0; start < total; start += batchSize) {
        if (!self || !_active(g)) {
            co_return found;
        }
        foundation::Json rows = foundation::Json::array();
        std::vector<std::int64_t> indices;
        for (std::int64_t i = start; i < std::min<std::int64_t>(total, start + batchSize); ++i) {
            const ImportEntry& entry = plan.entries[std::size_t(i)];
            // Such entries are not asked about, so request slots and plan indices drift apart and
            // indices keeps the way back. If entry 1 of entries 0 to 3 is left out, indices is 0,
            // 2, 3 and answer slot 1 belongs to entry 2.
            if (entry.statementRows || !entry.dedupeKey) {
                continue;
            }
            rows.push_back(foundation::Json{{"dedupe_key", entry.dedupeKey->toStdString()}});
            indices.push_back(i);
        }
        if (indices.empty()) {
            continue;
        }
        const auto answer = co_await repository_.importMatches(std::move(rows));
        if (!self) {
            co_return found;
        }
        for (std::size_t k = 0; k < indices.size(); ++k) {
            // Slot k answers row k, so the answer must hold one slot for each row sent, in the
            // same order.
            if (answer[qsizetype(k)]) {
                found.insert_or_assign(indices[k], *answer[qsizetype(k)]);
            }
        }
    }
    co_return found;
}

QCoro::Task<bool> FinanceImportViewModel::_importSteps(std::int64_t g, ConfirmOverwrite confirmOverwrite)
{
    QPointer<FinanceImportViewModel> self(this);
    const bool held = jobId_.has_value();
    Matches matches;
    if (!held) {
        // The optional is never empty here, as each return of _checkDuplicates gives a map.
        matches = *co_await _checkDuplicates(g);
        if (!self || !_active(g)) {
            co_return false;
        }
        if (!matches.empty()) {
            QList<std::int64_t> indices;
            for (const auto& [index, flowId] : matches) {
                indices.append(index);
            }
            const FinanceImportPlan& plan = *plan_;
            const auto key = [&](std::int64_t index) {
                const qsizetype file = index < plan.entryFiles.size()
                                           ? filePositions_.value(plan.entryFiles.at(index), 0)
                                           : 0;
                return std::make_tuple(file, plan.entries[std::size_t(index)].row);
            };
            // Shows the rows in the order the user picked the files, then by row: file 1 row 3,
            // file 0 row 9 and file 0 row 2 become file 0 row 2, file 0 row 9, file 1 row 3.
            std::stable_sort(indices.begin(), indices.end(),
                             [&](std::int64_t a, std::int64_t b) { return key(a) < key(b); });
            const std::optional<bool> answer = confirmOverwrite ? co_await confirmOverwrite(indices) : std::nullopt;
            if (!self || !_active(g)) {
                co_return false;
            }
            // Only a plain yes goes on; no answer, or no callback to ask with, counts as no. No
            // job is open yet, so the selection stays ready for another try.
            if (answer != true) {
                stage_ = FinanceImportStage::selected;
                notifyListeners();
                co_return false;
            }
        }
        stage_ = FinanceImportStage::importing;
        notifyListeners();
    }

    const DomainId id = held ? *jobId_ : co_await repository_.newId();
    if (!self || !_active(g)) {
        co_return false;
    }
    // Stored before the job is opened: if the answer to openImport is lost, the next upload() asks
    // about this same id instead of opening a second job, and cancel() has something to stop.
    jobId_ = id;

    FinanceImportJobStatus status =
        held ? co_await repository_.importStatus(id)
             : co_await repository_.openImport(id, entryCount(), matches, plan_->templateV2);
    if (!self || !_active(g)) {
        co_return false;
    }

    // A resumed job that is past this state already has its payload, so nothing is sent again.
    if (status.state == kUploading) {
        // The payload of this reading, sent unchanged however often the job is resumed.
        const QByteArray bytes = payload_->bytes;
        const qint64 size = bytes.size();
        std::exception_ptr uploadFailure;
        bool connectionLost = false;
        try {
            co_await repository_.uploadImport(id, bytes, [self, g, size](qint64 sent) {
                // The callback may fire after the model is gone or the run was stopped. The size
                // test also keeps an empty payload from dividing by zero.
                if (!self || self->stage_ != FinanceImportStage::importing || !self->_active(g) || size <= 0) {
                    return;
                }
                // 512 of 2048 bytes gives 25, and a count above the size is held at 100. Since
                // only a higher percent is reported, listeners are told at most 100 times per run.
                const int percent = int(std::clamp<qint64>(sent, 0, size) * 100 / size);
                if (percent > self->uploadPercent_) {
                    self->uploadPercent_ = percent;
                    self->notifyListeners();
                }
            });
        } catch (const ApiFailure& failure) {
            connectionLost = failure.connectionFailed();
            uploadFailure = std::current_exception();
        } catch (...) {
            uploadFailure = std::current_exception();
        }
        if (uploadFailure) {
            // Only a lost connection leaves the arrival in doubt; any other failure is final for
            // this attempt.
            if (!self || !_active(g) || !connectionLost) {
                std::rethrow_exception(uploadFailure);
            }
            // The payload may have arrived before the connection broke.
            std::optional<FinanceImportJobStatus> read;
            try {
                read = co_await repository_.importStatus(id);
            } catch (const ApiFailure&) {
            }
            if (!self || !_active(g)) {
                co_return false;
            }
            // The server still waits for the payload, or could not be asked, so the first failure
            // is the one to report. The job id is kept for a resume.
            if (!read || read->state == kUploading) {
                std::rethrow_exception(uploadFailure);
            }
            status = *read;
        }
        if (!self || !_active(g)) {
            co_return false;
        }
    }

    // After a successful send, status still holds the UPLOADING read before it, so that state
    // counts as fully sent here too. _run then starts the job from it.
    if (status.state == kUploading || status.state == kReady || status.state == kRunning) {
        uploadPercent_ = 100;
    }
    // From here on the server may write rows, which changes how cancel() reads an unknown job.
    uploaded_ = true;
    notifyListeners();
    co_await _run(id, g, std::move(status));
    co_return true;
}

QCoro::Task<void> FinanceImportViewModel::_handleFailure(std::int64_t g, std::exception_ptr failure)
{
    QPointer<FinanceImportViewModel> self(this);
    // A stop or a newer run has its own stage and message, and a finished import must not fall
    // back to selected.
    if (!_active(g) || stage_ == FinanceImportStage::done) {
        co_return;
    }
    std::optional<int> status;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& apiFailure) {
        status = apiFailure.status();
    } catch (...) {
    }
    // The job is gone or cannot be stored, so it is forgotten and the next upload() starts afresh
    // with a new duplicate check.
    if (status == 404 || status == 507) {
        forgetJob();
    }
    // After these refusals the job is stopped at the server before the user may try again.
    // cancel() raises generation_, so g is stale afterwards and only its result counts; on false
    // it has already set the stage or message that applies.
    if ((status == 400 || status == 409 || status == 413 || status == 422) && jobId_) {
        const bool stopped = co_await cancel();
        if (!self || !stopped) {
            co_return;
        }
    }
    stage_ = FinanceImportStage::selected;
    // Set after cancel(), which clears the message.
    message_ = status == 507 ? QStringLiteral("服务器导入暂存空间不足") : foundation::failureMessage(failure);
    notifyListeners();
}

// Each turn acts on one status: DONE finishes, FAILED and CANCELLED throw, UPLOADING and READY
// start the job, and other states wait and poll. Exceptions end up in upload(), which hands them
// to _handleFailure.
QCoro::Task<void> FinanceImportViewModel::_run(DomainId id, std::int64_t g, FinanceImportJobStatus status)
{
    QPointer<FinanceImportViewModel> self(this);
    while (true) {
        if (!self || !_active(g)) {
            co_return;
        }
        if (status.state == kDone) {
            co_await _finish(std::move(status));
            co_return;
        }
        if (status.state == kFailed || status.state == kCancelled) {
            // The job is forgotten before the throw, so _handleFailure finds nothing to stop and
            // the next upload() opens a new job from position 0.
            position_ = 0;
            forgetJob();
            throw ApiFailure(status.message.value_or(QStringLiteral("导入已终止")));
        }
        _advanceSnapshot(status);

        if (status.state == kUploading || status.state == kReady) {
            bool poll = false;
            try {
                status = co_await repository_.runImport(id);
            } catch (const ApiFailure& failure) {
                if (!reconnectable(failure)) {
                    throw;
                }
                // The start may have reached the server although its answer was lost, so the
                // status is read at once. If the job is still READY, the outer loop asks for the
                // start again.
                poll = true;
            }
            if (!poll) {
                // The answer to the start is itself the next status and needs no poll.
                continue;
            }
        } else {
            co_await sleep(pollDelay);
        }

        // Polls until the server answers; while it cannot, the user is told so.
        while (true) {
            if (!self || !_active(g)) {
                co_return;
            }
            bool lost = false;
            try {
                status = co_await repository_.importStatus(id);
            } catch (const ApiFailure& failure) {
                if (!reconnectable(failure)) {
                    throw;
                }
                lost = true;
            }
            if (!self || !_active(g)) {
                co_return;
            }
            if (!lost) {
                // Takes away the reconnecting notice once the server answers again.
                if (message_) {
                    message_.reset();
                    notifyListeners();
                }
                break;
            }
            message_ = QStringLiteral("正在重新连接，恢复后将更新导入进度");
            notifyListeners();
            co_await sleep(pollDelay);
        }
    }
}

QCoro::Task<void> FinanceImportViewModel::_finish(FinanceImportJobStatus status)
{
    // A finished job must account for the rows it was given; anything else
    // must not reach the counters or the labels.
    const std::int64_t entries = entryCount();
    // The indices are used to look up rows of the plan, so each must lie from 0 to entries - 1;
    // with 10 entries, 10 is already refused.
    const auto within = [entries](const QList<std::int64_t>& indices) {
        return std::all_of(indices.begin(), indices.end(),
                           [entries](std::int64_t index) { return index >= 0 && index < entries; });
    };
    if (!status.result || !plan_ || !within(status.result->duplicates) || !within(status.result->replaced) ||
        !within(status.result->unlinked)) {
        // The job is over at the server all the same: resuming or stopping it
        // cannot change what it wrote, and a second upload could record rows
        // twice. So it ends here, as finished with an unknown outcome, and the
        // ledger reloads to show what the server now holds.
        resultKnown_ = false;
        forgetJob();
        message_.reset();
        payload_.reset();
        stage_ = FinanceImportStage::done;
        notifyListeners();
        // Reloads without looking at counts, since none can be relied on here.
        if (afterImport_) {
            try {
                co_await afterImport_();
            } catch (...) {
            }
        }
        co_return;
    }
    const FinanceImportResult& result = *status.result;
    created_ = result.created;
    replaced_ = result.replaced.size();
    // Set to the full count directly, because the last progress report may never have arrived.
    position_ = entries;
    for (std::int64_t index : result.duplicates) {
        skippedLabels_.append(plan_->entryRow(qsizetype(index)));
    }
    for (std::int64_t index : result.unlinked) {
        unlinkedLabels_.append(plan_->entryRow(qsizetype(index)));
    }
    // The final state is complete before the ledger reload is awaited, and no member is read after
    // that wait, so the model may be destroyed during it.
    forgetJob();
    message_.reset();
    payload_.reset();
    stage_ = FinanceImportStage::done;
    notifyListeners();
    // If all rows were skipped as duplicates, nothing changed and no reload is needed.
    if (created_ + replaced_ > 0 && afterImport_) {
        try {
            co_await afterImport_();
        } catch (...) {
            // The ledger reports its own refresh failures; the import is done either way.
        }
    }
}

// --- progress -------------------------------------------------------------------

void FinanceImportViewModel::_advance(std::int64_t p)
{
    // Polls and events can arrive out of order, so the position only grows. At 40 of 100 entries,
    // a late 35 and an impossible 120 are both ignored.
    if (p > position_ && p <= entryCount()) {
        position_ = p;
        notifyListeners();
    }
}

void FinanceImportViewModel::_advanceProofs(std::int64_t p, std::int64_t total)
{
    if (total <= 0 || p < proofPosition_ || p > total) {
        return;
    }
    // The first positive total is taken over when none is known; after that a different total is
    // ignored. With 5 of 12 held, 6 of 12 is accepted and 6 of 10 is not.
    if (proofTotal_ == 0 || (total == proofTotal_ && p != proofPosition_)) {
        proofPosition_ = p;
        proofTotal_ = total;
        notifyListeners();
    }
}

void FinanceImportViewModel::_advanceSnapshot(const FinanceImportJobStatus& status)
{
    _advance(status.position);
    _advanceProofs(status.proofPosition, status.proofTotal);
}

void FinanceImportViewModel::_onEvent(const foundation::SseEvent& event)
{
    if (!allowed() || !jobId_ || stage_ != FinanceImportStage::importing) {
        return;
    }
    // This event is not read for progress, so the position is fetched from the server, tied to the
    // current generation.
    if (event.name == QStringLiteral("ready")) {
        foundation::startDetached(_restorePosition(*jobId_, generation_), this);
        return;
    }
    const auto progress = FinanceImportProgressEvent::fromEvent(event);
    if (!progress || progress->jobId != jobId_->value()) {
        return;
    }
    // Proofs and entries are counted apart. An entry count must have the plan's own total, or its
    // position would not fit the progress shown.
    if (progress->proofs) {
        _advanceProofs(progress->position, progress->total);
    } else if (progress->total == entryCount()) {
        _advance(progress->position);
    }
}

QCoro::Task<void> FinanceImportViewModel::_restorePosition(DomainId id, std::int64_t g)
{
    QPointer<FinanceImportViewModel> self(this);
    std::optional<FinanceImportJobStatus> status;
    try {
        status = co_await repository_.importStatus(std::move(id));
    } catch (...) {
        // The next poll or event brings the position anyway.
        co_return;
    }
    // The import may have ended or been stopped while the status was read, and its counters must
    // then stay as they are.
    if (self && generation_ == g && stage_ == FinanceImportStage::importing) {
        _advanceSnapshot(*status);
    }
}

// --- stopping, template, disposal ---------------------------------------------------

QCoro::Task<bool> FinanceImportViewModel::cancel()
{
    QPointer<FinanceImportViewModel> self(this);
    // Raised even without a job, so a pending read or duplicate check is dropped and a running
    // upload() ends at its next check. The result is true only when no job is left to stop; false
    // covers a job that finished after all, a superseded stop and one that could not be confirmed.
    const std::int64_t g = ++generation_;
    if (!jobId_) {
        co_return true;
    }
    stage_ = FinanceImportStage::stopping;
    message_.reset();
    notifyListeners();
    const DomainId id = *jobId_;

    std::exception_ptr failure;
    try {
        FinanceImportJobStatus status = co_await repository_.cancelImport(id);
        while (status.state == kStopping && self && _active(g)) {
            co_await sleep(stopDelay);
            if (!self || !_active(g)) {
                co_return false;
            }
            status = co_await repository_.importStatus(id);
        }
        if (!self || !_active(g)) {
            co_return false;
        }
        // The job finished before the stop reached it, so its result is taken like that of a
        // normal run.
        if (status.state == kDone) {
            co_await _finish(std::move(status));
            co_return false;
        }
        if (status.state == kUnknown) {
            // Read before forgetJob() clears it. If the upload was never confirmed, an unknown job
            // counts as stopped; otherwise rows may have been written and the user is told to
            // compare the ledger first.
            const bool wasUploaded = uploaded_;
            forgetJob();
            if (!wasUploaded) {
                co_return true;
            }
            stage_ = FinanceImportStage::selected;
            message_ = status.message.value_or(QStringLiteral("导入会话已失效，请核对流水后再决定是否重新导入"));
            notifyListeners();
            co_return false;
        }
        if (status.state == kCancelled || status.state == kFailed) {
            forgetJob();
            co_return true;
        }
        // Caught just below. The stage stays at stopping and the job id is kept, so cancel() can
        // be called again.
        throw ApiFailure(QStringLiteral("正在确认终止结果，请重试"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && _active(g)) {
        message_ = foundation::failureMessage(failure);
        notifyListeners();
    }
    co_return false;
}

QCoro::Task<void> FinanceImportViewModel::downloadTemplate()
{
    // Leaves out the stages in which a run is under way, because the result below overwrites
    // message_.
    if (!allowed() || !(stage_ == FinanceImportStage::idle || stage_ == FinanceImportStage::selected ||
                        stage_ == FinanceImportStage::done)) {
        co_return;
    }
    QPointer<FinanceImportViewModel> self(this);
    std::exception_ptr failure;
    try {
        const FinanceCategoryTree tree = co_await categories_();
        if (!self || !allowed()) {
            co_return;
        }
        QStringList codes;
        for (const FinanceCategory& category : tree.categoriesByCode()) {
            codes.append(category.code);
        }
        co_await saveFile_(QStringLiteral("收支导入模板.xlsx"), financeImportTemplate(codes));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Success clears an earlier message too.
    message_ = failure ? std::optional<QString>(foundation::failureMessage(failure)) : std::nullopt;
    notifyListeners();
}

void FinanceImportViewModel::dispose()
{
    if (disposed()) {
        return;
    }
    // Raised first, so a coroutine that resumes from now on finds its generation outdated.
    ++generation_;
    // The exchange empties the member before the call, so the subscription is ended once even if
    // the call leads back here.
    if (auto unsubscribe = std::exchange(unsubscribe_, nullptr)) {
        unsubscribe();
    }
    if (jobId_) {
        // Fire and forget: the dialog is closing and waits for nobody.
        QCoro::Task<void> stop = stopQuietly(repository_, *jobId_);
        // A QCoro task starts at once and runs on after its handle is dropped, so the stop request
        // still goes out.
        static_cast<void>(stop);
    }
    DisposeGuard::dispose();
}

} // namespace finance
