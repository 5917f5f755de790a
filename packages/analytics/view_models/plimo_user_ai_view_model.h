/*
 * Callers read the state through the getters and change it with refresh, loadHistory, selectAvatar
 * and submit, which report progress through the listeners of the base class. busy() joins both
 * loading flags and a running submit, and it holds back loadHistory and new reruns. The private
 * coroutines pass along a number g and write their results only while isCurrent(g) holds. Accepted
 * reruns are stored apart from the detail, because a detail may not list them yet.
 */
#pragma once

// The state of a Plimo user's AI details dialog: the avatars, the one shown
// with its pictures and tasks, the reruns an administrator submits, and a
// quiet status check that follows accepted reruns until they end.

#include "analytics/data/plimo_users_repository.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/request_cache.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace analytics {

// What has to be remembered to find an accepted rerun again: the avatar whose detail is read, and
// the code and subject that its history record must match. It is stored under the task id the
// server returned.
struct AcceptedRerun {
    QString action;  // "重跑"
    DomainId avatarId;
    QString code;
    // Without a value the history check cannot succeed, so such a rerun can be settled only
    // through a detail that lists it.
    std::optional<DomainId> subjectId;
    QString subjectType;
};

class PlimoUserAiViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using DetailCache = foundation::RequestCache<PlimoAiAvatarDetail, DomainId>;
    using TimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;

    struct Options {
        DetailCache::Clock cacheClock;  // none: the steady clock
        TimerFactory timers;            // none: a Qt timer
    };

    PlimoUserAiViewModel(PlimoUsersRepository& repository, DomainId userId, bool canRead, bool canEdit,
                         Options options = {}, QObject* parent = nullptr);
    ~PlimoUserAiViewModel() override;

    QCoro::Task<void> refresh();
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> selectAvatar(DomainId avatarId);
    bool canRerunTask(const PlimoAiTask& task) const;
    // Whether the server accepted the rerun.
    QCoro::Task<bool> submit(PlimoAiTask task, QString password);

    const std::vector<PlimoAiAvatar>& avatars() const noexcept { return avatars_; }
    const std::optional<PlimoAiAvatarDetail>& detail() const noexcept { return detail_; }
    const std::optional<DomainId>& selectedAvatarId() const noexcept { return selectedAvatarId_; }
    // Set from sending until the detail read that follows has ended, so it outlasts the acceptance
    // itself.
    const std::optional<DomainId>& submittingTaskId() const noexcept { return submittingTaskId_; }
    bool historyMode() const noexcept { return historyMode_; }
    bool loadingHistory() const noexcept { return loadingHistory_; }
    bool loadingDetail() const noexcept { return loadingDetail_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    // Goes up with each permitted choice, even if the same avatar is chosen again or its read
    // fails later.
    int selectionCount() const noexcept { return selectionCount_; }
    bool canRead() const noexcept { return canRead_; }
    bool canEdit() const noexcept { return canEdit_; }
    bool busy() const noexcept { return loadingHistory_ || loadingDetail_ || submittingTaskId_.has_value(); }
    bool hasSubmittedTasks() const noexcept { return !submittedAttemptIds_.empty(); }
    const std::vector<std::pair<DomainId, AcceptedRerun>>& acceptedReruns() const noexcept { return acceptedReruns_; }
    bool statusCheckArmed() const { return statusTimer_->active(); }
    PlimoUsersRepository& repository() const noexcept { return repository_; }
    const DomainId& userId() const noexcept { return userId_; }

    void dispose() override;

private:
    // Turns false on dispose even for the latest number.
    bool isCurrent(std::uint64_t g) const noexcept { return !disposed() && generation_ == g; }
    QCoro::Task<void> load(bool history);
    QCoro::Task<void> refreshDetail(std::uint64_t g);
    QCoro::Task<void> refreshHistory(std::uint64_t g, bool entering);
    QCoro::Task<std::optional<std::vector<PlimoAiAvatar>>> readHistory(std::uint64_t g);
    QCoro::Task<PlimoAiAvatarDetail> fetchDetail(DomainId avatarId);
    bool cacheable(const PlimoAiAvatarDetail& detail) const;
    void commitDetail(std::optional<PlimoAiAvatarDetail> detail);
    void finish(std::uint64_t g);
    void scheduleStatusCheck(bool resetDelay = false);
    QCoro::Task<void> readAcceptedTaskStatus(DomainId avatarId, std::uint64_t g);
    void eraseAccepted(const DomainId& id);

    PlimoUsersRepository& repository_;
    DomainId userId_;
    bool canRead_;
    bool canEdit_;
    DetailCache detailCache_;
    std::vector<PlimoAiAvatar> avatars_;
    std::optional<PlimoAiAvatarDetail> detail_;
    std::optional<DomainId> selectedAvatarId_;
    std::optional<DomainId> submittingTaskId_;
    // Holds attempts, not tasks. Ids are added and never removed, so one attempt can be accepted
    // at most once in the life of this object.
    std::set<DomainId> submittedAttemptIds_;
    std::vector<std::pair<DomainId, AcceptedRerun>> acceptedReruns_;  // in the order accepted
    std::unique_ptr<foundation::OneShotTimer> statusTimer_;
    // In seconds, from 5 to 15.
    int statusDelay_ = 5;
    // Only ever goes up. The latest value marks the action whose results may still be written.
    std::uint64_t generation_ = 0;
    // Also false after a choice came back as not found, although avatars_ may then still hold the
    // list read before.
    bool historyMode_ = false;
    bool loadingHistory_ = false;
    bool loadingDetail_ = false;
    std::optional<QString> error_;
    int selectionCount_ = 0;
};

} // namespace analytics
