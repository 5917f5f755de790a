#pragma once

// The records of one AI task: its run history, or the input and output of
// one run, checked against the task they were asked for.

#include "analytics/data/plimo_users_repository.h"

#include "foundation/core/dispose_guard.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace analytics {

class PlimoAiRecordsViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    PlimoAiRecordsViewModel(PlimoUsersRepository& repository, DomainId userId, DomainId avatarId, PlimoAiTask task,
                            bool canRead, bool historyMode = false, QObject* parent = nullptr);

    QCoro::Task<void> refresh();
    // Column 0 sorts by start time, 1 by finish time; no direction restores the default.
    void sortHistory(int column, std::optional<bool> ascending);
    std::vector<PlimoAiTask> historyRecords() const;

    PlimoUsersRepository& repository() const noexcept { return repository_; }
    const DomainId& userId() const noexcept { return userId_; }
    const DomainId& avatarId() const noexcept { return avatarId_; }
    const PlimoAiTask& task() const noexcept { return task_; }
    bool canRead() const noexcept { return canRead_; }
    bool historyMode() const noexcept { return historyMode_; }
    const std::optional<PlimoAiTaskHistory>& history() const noexcept { return history_; }
    const std::optional<PlimoAiTaskContent>& content() const noexcept { return content_; }
    bool loading() const noexcept { return loading_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    std::optional<int> sortColumn() const noexcept { return sortColumn_; }
    bool sortAscending() const noexcept { return sortAscending_; }

    void dispose() override;

private:
    PlimoUsersRepository& repository_;
    DomainId userId_;
    DomainId avatarId_;
    PlimoAiTask task_;
    bool canRead_;
    bool historyMode_;
    std::optional<PlimoAiTaskHistory> history_;
    std::optional<PlimoAiTaskContent> content_;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::optional<QString> error_;
    std::optional<int> sortColumn_;
    bool sortAscending_ = false;
};

// Records in display order: by start (column 0) or finish time (column 1),
// records without that time last in both directions, ties by id as numbers.
std::vector<PlimoAiTask> sortedAiRecords(std::vector<PlimoAiTask> records, int column, bool ascending);

// A model answer as it is best read: a fenced block loses its fence, JSON
// objects and lists are laid out with an indent of two; anything else stays
// exactly as received.
QString formatAiOutput(const QString& text);

} // namespace analytics
