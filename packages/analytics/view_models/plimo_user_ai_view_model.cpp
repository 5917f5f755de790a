/*
 * Each load, avatar switch or rerun that starts takes a new number from generation_ and compares
 * it through isCurrent after a wait; an answer whose number has been overtaken is dropped. Details
 * are read through detailCache_ and reach detail_ through commitDetail, while finish lowers the
 * loading flags and tells the listeners. An accepted rerun that has not ended is kept in
 * acceptedReruns_, and as long as the selected avatar has such an entry a one-shot timer can read
 * its status again. The coroutines hold a QPointer to the view model and test it before they touch
 * members, since the object may be destroyed while they wait.
 */
#include "analytics/view_models/plimo_user_ai_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/detached_task.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>

#include <algorithm>

namespace analytics {

using foundation::ApiFailure;
using foundation::FormatFailure;

namespace {

// Wraps a detail already in hand as a finished task, so that refreshDetail can pass it through the
// cache without a second request.
QCoro::Task<PlimoAiAvatarDetail> ready(PlimoAiAvatarDetail detail)
{
    co_return detail;
}

QCoro::Task<PlimoAiAvatarDetail> readDetail(PlimoUsersRepository& repository, DomainId userId, DomainId avatarId)
{
    PlimoAiAvatarDetail detail = co_await repository.aiAvatarDetail(userId, avatarId);
    // A detail of another avatar counts as a failed read, so it never reaches the caller under the
    // wrong id.
    if (detail.avatar.id != avatarId) {
        throw FormatFailure(QStringLiteral("头像明细与所选头像不一致"));
    }
    co_return detail;
}

// Needs a pointer that holds an exception, since rethrowing a null one is undefined. An ApiFailure
// with another status gives false, as does any other type of exception.
bool isNotFound(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
        return api.status() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

// Keeps repository as a reference, so it must outlive this object. Nothing is loaded here; the
// state stays empty until refresh is called.
PlimoUserAiViewModel::PlimoUserAiViewModel(PlimoUsersRepository& repository, DomainId userId, bool canRead,
                                           bool canEdit, Options options, QObject* parent)
    : DisposeGuard(parent),
      repository_(repository),
      userId_(std::move(userId)),
      canRead_(canRead),
      canEdit_(canEdit),
      detailCache_(DetailCache::Options{std::chrono::seconds(60), 8, std::move(options.cacheClock)}),
      statusTimer_(options.timers ? options.timers() : std::make_unique<foundation::QtOneShotTimer>())
{
}

PlimoUserAiViewModel::~PlimoUserAiViewModel() = default;

QCoro::Task<void> PlimoUserAiViewModel::refresh()
{
    co_await load(false);
}

QCoro::Task<void> PlimoUserAiViewModel::loadHistory()
{
    // Opening the history needs a shown detail and no other work in progress. Once history mode is
    // on, the list is already there and a further call does nothing.
    if (historyMode_ || busy() || !detail_) {
        co_return;
    }
    co_await load(true);
}

// Shared path of refresh and loadHistory. A refresh in history mode reads the list again too,
// because historyMode_ also raises loadingHistory_, but it passes history as false, so the shown
// detail is not reused.
QCoro::Task<void> PlimoUserAiViewModel::load(bool history)
{
    // A running submit must keep its number. If it were raised here, submit would take its own
    // answer as stale and leave submittingTaskId_ set, and busy() would never turn false again.
    if (!canRead_ || disposed() || submittingTaskId_) {
        co_return;
    }
    // An explicit refresh has to reach the server, so the cached details go first.
    if (!history) {
        detailCache_.clear();
    }
    statusTimer_->cancel();
    // Raised before the first wait, so that requests already under way find themselves overtaken.
    const std::uint64_t g = ++generation_;
    loadingHistory_ = history || historyMode_;
    loadingDetail_ = !loadingHistory_;
    error_.reset();
    notifyListeners();
    QPointer<PlimoUserAiViewModel> self(this);
    try {
        if (loadingHistory_) {
            co_await refreshHistory(g, history);
        } else {
            co_await refreshDetail(g);
        }
    } catch (...) {
        // The failure of an overtaken load is dropped, because error_ then belongs to the newer
        // action.
        if (self && isCurrent(g)) {
            error_ = foundation::failureMessage(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    finish(g);
    // Listeners called by finish may have started another action, so the number is tested again
    // before the timer is armed.
    if (isCurrent(g)) {
        scheduleStatusCheck(true);
    }
}

// Tries the selected avatar first. Any failure other than a 404 goes on to load, which puts it
// into error_ and leaves the detail shown before in place.
QCoro::Task<void> PlimoUserAiViewModel::refreshDetail(std::uint64_t g)
{
    QPointer<PlimoUserAiViewModel> self(this);
    if (selectedAvatarId_) {
        // co_await is not allowed inside a catch block, so the exception is stored and the
        // fallback request runs after the block.
        std::exception_ptr failure;
        try {
            auto shown = co_await fetchDetail(*selectedAvatarId_);
            if (!self || !isCurrent(g)) {
                co_return;
            }
            commitDetail(std::move(shown));
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // A selected avatar that is gone gives way to the latest one.
        if (!self || !isCurrent(g) || !isNotFound(failure)) {
            std::rethrow_exception(failure);
        }
    }
    auto latest = co_await repository_.latestAiAvatar(userId_);
    if (!self || !isCurrent(g)) {
        co_return;
    }
    if (latest) {
        const PlimoAiAvatarDetail offered = *latest;
        // Runs the detail just received through the cache under its own avatar id, with cacheable
        // as the test, so a later selectAvatar can find it there.
        co_await detailCache_.read([offered] { return ready(offered); }, offered.avatar.id,
                                   [self](const PlimoAiAvatarDetail& d) { return self && self->cacheable(d); });
        if (!self || !isCurrent(g)) {
            co_return;
        }
    }
    // On this fallback the list holds the latest avatar alone. If the user has none, list,
    // selection and detail are emptied together.
    avatars_.clear();
    if (latest) {
        avatars_.push_back(latest->avatar);
        selectedAvatarId_ = latest->avatar.id;
    } else {
        selectedAvatarId_.reset();
    }
    commitDetail(std::move(latest));
}

// Reads the list, keeps the selected avatar if it is still listed or else takes the first one, and
// commits list, selection and detail together at the end. A failed detail read therefore leaves
// the former state in place.
QCoro::Task<void> PlimoUserAiViewModel::refreshHistory(std::uint64_t g, bool entering)
{
    QPointer<PlimoUserAiViewModel> self(this);
    auto all = co_await readHistory(g);
    if (!all || !self || !isCurrent(g)) {
        co_return;
    }
    std::optional<DomainId> chosen;
    // Points into *all, so the list must not be changed or moved away before the last use of this
    // pointer.
    const PlimoAiAvatar* chosenAvatar = nullptr;
    for (const auto& a : *all) {
        if (selectedAvatarId_ && a.id == *selectedAvatarId_) {
            chosenAvatar = &a;
        }
    }
    if (chosenAvatar == nullptr && !all->empty()) {
        chosenAvatar = &all->front();
    }
    std::optional<PlimoAiAvatarDetail> shown;
    if (chosenAvatar != nullptr) {
        chosen = chosenAvatar->id;
        // When the selector is opened, the shown detail can serve again if the list agrees with it
        // on the id and on hasMissingAiContent. A difference in that flag shows that the two are
        // out of step, and the detail is read anew.
        if (entering && detail_ && detail_->avatar.id == *chosen &&
            detail_->avatar.hasMissingAiContent == chosenAvatar->hasMissingAiContent) {
            shown = detail_;
        } else {
            // The list is in hand and only the detail is still awaited, so the flags change places
            // and busy() stays true throughout.
            loadingHistory_ = false;
            loadingDetail_ = true;
            notifyListeners();
            // Without this, the read below could be answered with the very detail that is to be
            // replaced.
            detailCache_.invalidate(*chosen);
            shown = co_await fetchDetail(*chosen);
            if (!self || !isCurrent(g)) {
                co_return;
            }
        }
    }
    // An empty list turns history mode off; chosen and shown are then empty too, so the selection
    // and the detail are cleared.
    historyMode_ = !all->empty();
    // Goes in before commitDetail, which overwrites the matching row of avatars_ with the avatar
    // of the detail.
    avatars_ = std::move(*all);
    selectedAvatarId_ = chosen;
    commitDetail(std::move(shown));
}

// Reads page after page from 1 and returns the list whole or not at all: nullopt if the load was
// overtaken, a FormatFailure if the pages do not add up.
QCoro::Task<std::optional<std::vector<PlimoAiAvatar>>> PlimoUserAiViewModel::readHistory(std::uint64_t g)
{
    QPointer<PlimoUserAiViewModel> self(this);
    PlimoUsersRepository& repository = repository_;
    const DomainId user = userId_;
    std::vector<PlimoAiAvatar> read;
    std::set<DomainId> ids;
    for (std::int64_t n = 1;; ++n) {
        PlimoAiAvatarsPage page = co_await repository.aiAvatars(user, n);
        if (!self || !isCurrent(g)) {
            co_return std::nullopt;
        }
        // The end test below multiplies by pageSize, so a page with a wrong number or an
        // impossible size is refused before it is used.
        if (page.current != n || page.pageSize < 1 || page.pageSize > 100 || page.total < 0 ||
            static_cast<std::int64_t>(page.data.size()) > page.pageSize) {
            throw FormatFailure(QStringLiteral("头像列表分页响应无效"));
        }
        for (auto& avatar : page.data) {
            // An avatar that slips to a later page between two requests arrives twice; the first
            // copy is kept.
            if (ids.insert(avatar.id).second) {
                read.push_back(std::move(avatar));
            }
        }
        // With a total of 45 and pages of 20, page 3 gives 60 >= 45 and ends the loop. If only 44
        // different avatars were read by then, the list shifted between the requests, and the call
        // fails instead of leaving a gap.
        if (n * page.pageSize >= page.total) {
            if (static_cast<std::int64_t>(read.size()) != page.total) {
                throw FormatFailure(QStringLiteral("头像列表已变化，请重试"));
            }
            co_return read;
        }
        // An empty page before the end would let the loop go on asking without getting further.
        if (page.data.empty()) {
            throw FormatFailure(QStringLiteral("头像列表尚未读取完整，请刷新后重试"));
        }
    }
}

// The loader captures the repository pointer and the ids by value, and the test captures a
// QPointer, so neither relies on this object being alive when it runs.
QCoro::Task<PlimoAiAvatarDetail> PlimoUserAiViewModel::fetchDetail(DomainId avatarId)
{
    QPointer<PlimoUserAiViewModel> self(this);
    PlimoUsersRepository* repository = &repository_;
    const DomainId user = userId_;
    co_return co_await detailCache_.read([repository, user, avatarId] { return readDetail(*repository, user, avatarId); },
                                         avatarId,
                                         [self](const PlimoAiAvatarDetail& d) { return self && self->cacheable(d); });
}

// A detail may be kept only if it is not expected to change: its attempts have all ended and no
// accepted rerun of its avatar is open. An empty task list is refused first, because the loop
// alone would let it pass.
bool PlimoUserAiViewModel::cacheable(const PlimoAiAvatarDetail& detail) const
{
    if (detail.tasks.empty()) {
        return false;
    }
    for (const auto& task : detail.tasks) {
        if (!isTerminalAiStatus(task.attemptStatus)) {
            return false;
        }
    }
    return std::none_of(acceptedReruns_.begin(), acceptedReruns_.end(),
                        [&](const auto& entry) { return entry.second.avatarId == detail.avatar.id; });
}

void PlimoUserAiViewModel::eraseAccepted(const DomainId& id)
{
    std::erase_if(acceptedReruns_, [&](const auto& entry) { return entry.first == id; });
}

// Makes a detail the shown one and brings the avatar list and the accepted reruns into line with
// it. With nullopt only detail_ is cleared.
void PlimoUserAiViewModel::commitDetail(std::optional<PlimoAiAvatarDetail> detail)
{
    detail_ = std::move(detail);
    if (!detail_) {
        return;
    }
    for (auto& avatar : avatars_) {
        if (avatar.id == detail_->avatar.id) {
            avatar = detail_->avatar;
        }
    }
    // An accepted rerun may appear under the id of the task or of its attempt, so both are tested,
    // each with its own status. Once its entry is erased, a rerun no longer keeps the status timer
    // going.
    for (const auto& task : detail_->tasks) {
        if (isTerminalAiStatus(task.status)) {
            eraseAccepted(task.id);
        }
        if (isTerminalAiStatus(task.attemptStatus)) {
            eraseAccepted(task.attemptId);
        }
    }
}

void PlimoUserAiViewModel::finish(std::uint64_t g)
{
    // The flags of an overtaken action already belong to the newer one.
    if (!isCurrent(g)) {
        return;
    }
    loadingHistory_ = false;
    loadingDetail_ = false;
    notifyListeners();
}

// The selection changes only after the detail has arrived, so a failed read leaves the former
// avatar and its detail shown, with error_ set.
QCoro::Task<void> PlimoUserAiViewModel::selectAvatar(DomainId avatarId)
{
    if (!canRead_ || disposed() || submittingTaskId_ ||
        std::none_of(avatars_.begin(), avatars_.end(), [&](const PlimoAiAvatar& a) { return a.id == avatarId; })) {
        co_return;
    }
    ++selectionCount_;
    statusTimer_->cancel();
    // Choosing the avatar already shown while something loads calls that load off: the new number
    // makes its answer stale, and finish lowers the flags without a request.
    if (selectedAvatarId_ == avatarId && detail_ && (loadingHistory_ || loadingDetail_)) {
        const std::uint64_t g = ++generation_;
        error_.reset();
        finish(g);
        scheduleStatusCheck(true);
        co_return;
    }
    const std::uint64_t g = ++generation_;
    loadingHistory_ = false;
    loadingDetail_ = true;
    error_.reset();
    notifyListeners();
    QPointer<PlimoUserAiViewModel> self(this);
    bool ok = false;
    try {
        auto shown = co_await fetchDetail(avatarId);
        if (self && isCurrent(g)) {
            selectedAvatarId_ = avatarId;
            commitDetail(std::move(shown));
            ok = true;
        }
    } catch (...) {
        if (self && isCurrent(g)) {
            if (isNotFound(std::current_exception())) {
                historyMode_ = false;  // the next opening of the selector reads the list again
            }
            error_ = foundation::failureMessage(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    finish(g);
    // After a failed read the timer stays off until a later action arms it.
    if (ok && isCurrent(g)) {
        scheduleStatusCheck(true);
    }
}

bool PlimoUserAiViewModel::canRerunTask(const PlimoAiTask& task) const
{
    // submittedAttemptIds_ stops a second rerun of the same attempt even while the shown detail
    // still says canRerun. An attempt with another id is not held back by it.
    if (!canRead_ || disposed() || !canEdit_ || busy() || submittedAttemptIds_.contains(task.attemptId) || !detail_) {
        return false;
    }
    // The row of the shown detail decides, not the row passed in.
    return std::any_of(detail_->tasks.begin(), detail_->tasks.end(), [&](const PlimoAiTask& row) {
        return row.id == task.id && row.attemptId == task.attemptId && row.canRerun;
    });
}

// Sends the rerun and then reads the detail again. If only that second read fails, the result is
// still true and error_ says so; a caller that took error_ for a refusal would send the rerun
// twice.
QCoro::Task<bool> PlimoUserAiViewModel::submit(PlimoAiTask task, QString password)
{
    if (!selectedAvatarId_ || !canRerunTask(task)) {
        co_return false;
    }
    statusTimer_->cancel();
    const std::uint64_t g = ++generation_;
    const DomainId avatar = *selectedAvatarId_;
    // The cached detail dates from before the rerun, so it has to go before the detail is read
    // again.
    detailCache_.invalidate(avatar);
    submittingTaskId_ = task.id;
    error_.reset();
    notifyListeners();
    QPointer<PlimoUserAiViewModel> self(this);
    PlimoUsersRepository& repository = repository_;
    const DomainId user = userId_;
    bool accepted = false;
    try {
        const PlimoAiRerunResult result = co_await repository.rerunAiTask(user, task.attemptId, password);
        password.fill(QLatin1Char('0'));
        password.clear();
        // accepted is set only after this test, so an answer for another attempt ends as a failed
        // submit.
        if (result.parentId != task.attemptId) {
            throw FormatFailure(QStringLiteral("重跑任务与提交任务不一致"));
        }
        accepted = true;
        // Loads and avatar switches are shut out while submittingTaskId_ is set, so a changed
        // number here comes from dispose. The acceptance is reported all the same.
        if (!self || !isCurrent(g)) {
            co_return true;
        }
        submittedAttemptIds_.insert(task.attemptId);
        // A rerun that has already ended needs no watching. Erasing first keeps one entry per task
        // id and puts the new one at the end.
        if (!isTerminalAiStatus(result.status)) {
            eraseAccepted(result.taskId);
            acceptedReruns_.emplace_back(result.taskId, AcceptedRerun{QStringLiteral("重跑"), avatar, task.taskCode,
                                                                       task.subjectId, task.subjectType});
        }
        loadingDetail_ = true;
        notifyListeners();
        auto shown = co_await fetchDetail(avatar);
        if (self && isCurrent(g)) {
            commitDetail(std::move(shown));
        }
    } catch (...) {
        if (self && isCurrent(g)) {
            const QString reason = foundation::failureMessage(std::current_exception());
            error_ = accepted ? QStringLiteral("重跑已提交，但任务明细刷新失败：") + reason : reason;
            submittingTaskId_.reset();
            finish(g);
            if (!accepted) {
                scheduleStatusCheck(true);
            }
        }
        co_return accepted;
    }
    if (self && isCurrent(g)) {
        submittingTaskId_.reset();
        finish(g);
        scheduleStatusCheck(true);
    }
    co_return true;
}

// Arms one status read if the selected avatar has an open rerun. resetDelay goes back to a wait of
// 5 seconds; without it the delay reached by earlier checks stays.
void PlimoUserAiViewModel::scheduleStatusCheck(bool resetDelay)
{
    if (!canRead_ || disposed() || busy() || !selectedAvatarId_) {
        return;
    }
    const DomainId avatar = *selectedAvatarId_;
    if (std::none_of(acceptedReruns_.begin(), acceptedReruns_.end(),
                     [&](const auto& entry) { return entry.second.avatarId == avatar; })) {
        return;
    }
    if (resetDelay) {
        statusDelay_ = 5;
    }
    // The check takes the current number instead of a new one: a later action makes it stale, but
    // the check itself never overtakes an action.
    const std::uint64_t g = generation_;
    QPointer<PlimoUserAiViewModel> self(this);
    statusTimer_->start(std::chrono::seconds(statusDelay_), [self, avatar, g] {
        if (self) {
            foundation::startDetached(self->readAcceptedTaskStatus(avatar, g), self.data());
        }
    });
}

// Raises no loading flag. A rerun missing from the detail is looked up in its own task history,
// and nothing is committed until these lookups have succeeded. A failure sets error_ and arms no
// further check.
QCoro::Task<void> PlimoUserAiViewModel::readAcceptedTaskStatus(DomainId avatarId, std::uint64_t g)
{
    QPointer<PlimoUserAiViewModel> self(this);
    PlimoUsersRepository& repository = repository_;
    const DomainId user = userId_;
    auto stillShown = [&] { return self && isCurrent(g) && selectedAvatarId_ == avatarId; };
    try {
        auto shown = co_await fetchDetail(avatarId);
        if (!stillShown()) {
            co_return;
        }
        std::set<DomainId> finished;
        // A copy is walked, because acceptedReruns_ may change while a history request is awaited.
        const auto accepted = acceptedReruns_;
        for (const auto& [key, rerun] : accepted) {
            if (rerun.avatarId != avatarId) {
                continue;
            }
            if (std::any_of(shown.tasks.begin(), shown.tasks.end(),
                            [&](const PlimoAiTask& t) { return t.id == key || t.attemptId == key; })) {
                continue;  // the detail settles runs it lists
            }
            const PlimoAiTaskHistory history = co_await repository.aiTaskHistory(user, avatarId, key);
            if (!stillShown()) {
                co_return;
            }
            const auto record = std::find_if(history.records.begin(), history.records.end(),
                                             [&](const PlimoAiTask& t) { return t.id == key; });
            // A history without the record is an error; it does not mean that the rerun has ended.
            if (record == history.records.end()) {
                throw ApiFailure(QStringLiteral("已受理任务的历史状态不可读取"));
            }
            // The history and the record must both agree with what was submitted, so that the
            // status of another task is never taken for this one.
            const bool belongs = history.analysisId == avatarId && history.taskCode == rerun.code &&
                                 history.subjectType == rerun.subjectType && rerun.subjectId &&
                                 history.subjectId == *rerun.subjectId && record->taskCode == history.taskCode &&
                                 record->subjectType == history.subjectType && record->subjectId == history.subjectId;
            if (!belongs) {
                throw ApiFailure(QStringLiteral("已受理任务的历史记录归属不一致，状态不可读取"));
            }
            if (isTerminalAiStatus(record->status)) {
                finished.insert(key);
            }
        }
        commitDetail(std::move(shown));
        for (const auto& key : finished) {
            eraseAccepted(key);
        }
        notifyListeners();
        // Successive waits are 5, 10 and 15 seconds and then stay at 15.
        statusDelay_ = std::clamp(statusDelay_ + 5, 5, 15);
        scheduleStatusCheck();
    } catch (...) {
        if (!stillShown()) {
            co_return;
        }
        const auto first = std::find_if(acceptedReruns_.begin(), acceptedReruns_.end(),
                                        [&](const auto& entry) { return entry.second.avatarId == avatarId; });
        const QString action = first != acceptedReruns_.end() ? first->second.action : QStringLiteral("重跑");
        const bool notFound = isNotFound(std::current_exception());
        error_ = action + QStringLiteral("已提交，但") +
                 (notFound ? QStringLiteral("任务状态不可读取") : QStringLiteral("任务状态读取失败")) +
                 QStringLiteral("：") + foundation::failureMessage(std::current_exception());
        notifyListeners();
    }
}

void PlimoUserAiViewModel::dispose()
{
    detailCache_.clear();
    statusTimer_->cancel();
    // Requests still waiting find their number overtaken and leave the state alone.
    ++generation_;
    DisposeGuard::dispose();
}

} // namespace analytics
