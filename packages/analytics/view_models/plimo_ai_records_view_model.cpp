/*
 * Loads either the run history or the input and output of one AI task, and checks that the answer
 * belongs to that task before publishing it. Each refresh takes a new generation number; a later
 * refresh or dispose raises it, which makes older answers stale. Sorting changes only the chosen
 * column and direction, and historyRecords applies them to a copy on request. The free functions
 * at the end do the sorting and tidy AI output for display.
 */
#include "analytics/view_models/plimo_ai_records_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>

#include <algorithm>

namespace analytics {

using foundation::ApiFailure;
using foundation::FormatFailure;

PlimoAiRecordsViewModel::PlimoAiRecordsViewModel(PlimoUsersRepository& repository, DomainId userId, DomainId avatarId,
                                                 PlimoAiTask task, bool canRead, bool historyMode, QObject* parent)
    : DisposeGuard(parent),
      repository_(repository),
      userId_(std::move(userId)),
      avatarId_(std::move(avatarId)),
      task_(std::move(task)),
      canRead_(canRead),
      historyMode_(historyMode)
{
}

QCoro::Task<void> PlimoAiRecordsViewModel::refresh()
{
    if (disposed()) {
        co_return;
    }
    const std::uint64_t g = ++generation_;
    loading_ = true;
    error_.reset();
    notifyListeners();
    QPointer<PlimoAiRecordsViewModel> self(this);
    // What is needed after the await is copied into the coroutine first, since the view model may
    // be gone when it resumes. The repository is only referenced and has to outlive the request.
    PlimoUsersRepository& repository = repository_;
    const DomainId user = userId_;
    const DomainId avatar = avatarId_;
    const PlimoAiTask task = task_;
    const bool historyMode = historyMode_;
    // Relies on short-circuiting: no member is read unless self is still alive.
    auto current = [&] { return self && !self->disposed() && self->generation_ == g; };
    try {
        if (!canRead_) {
            // Thrown inside the try so that a refusal takes the same way as a failed request: it
            // ends up in error_ and loading_ is cleared below.
            throw ApiFailure(QStringLiteral("当前角色没有普丽摩用户查看权限"));
        }
        if (historyMode) {
            PlimoAiTaskHistory history = co_await repository.aiTaskHistory(user, avatar, task.id);
            // A task without a subject id never matches here, even if the record has none either.
            // The content branch differs: there two absent ids count as equal.
            const auto same = [&](const QString& code, const QString& type, const std::optional<DomainId>& subject) {
                return code == task.taskCode && type == task.subjectType && task.subjectId && subject == task.subjectId;
            };
            bool belongs = history.analysisId == avatar && same(history.taskCode, history.subjectType, history.subjectId);
            // One foreign record rejects the whole history; with no records the check of the
            // history's own fields decides alone.
            for (const auto& record : history.records) {
                belongs = belongs && same(record.taskCode, record.subjectType, record.subjectId);
            }
            if (!belongs) {
                throw FormatFailure(QStringLiteral("历史记录与所选任务不一致"));
            }
            if (current()) {
                history_ = std::move(history);
            }
        } else {
            PlimoAiTaskContent content = co_await repository.aiTaskContent(user, avatar, task.id);
            const auto& t = content.task;
            bool matches = t.id == task.id && t.taskCode == task.taskCode && t.subjectType == task.subjectType &&
                           t.subjectId == task.subjectId;
            // A named call must be among the task's calls; content without a call id skips this
            // test.
            if (content.callId) {
                matches = matches && std::any_of(t.calls.begin(), t.calls.end(),
                                                 [&](const PlimoAiCall& call) { return call.id == *content.callId; });
            }
            if (!matches) {
                throw FormatFailure(QStringLiteral("内容记录与所选任务或调用不一致"));
            }
            if (current()) {
                content_ = std::move(content);
            }
        }
    } catch (...) {
        // Only the error is stored, so history or content from an earlier successful load remains
        // available.
        if (current()) {
            error_ = foundation::failureMessage(std::current_exception());
        }
    }
    // A superseded refresh leaves loading_ alone, because the newer one still owns it.
    if (current()) {
        loading_ = false;
        notifyListeners();
    }
}

void PlimoAiRecordsViewModel::sortHistory(int column, std::optional<bool> ascending)
{
    if (disposed() || !historyMode_ || loading_ || (column != 0 && column != 1)) {
        return;
    }
    // No direction means back to the default, which historyRecords reads as column 0 descending:
    // latest created first.
    if (!ascending) {
        sortColumn_.reset();
        sortAscending_ = false;
    } else {
        sortColumn_ = column;
        sortAscending_ = *ascending;
    }
    notifyListeners();
}

std::vector<PlimoAiTask> PlimoAiRecordsViewModel::historyRecords() const
{
    if (!history_) {
        return {};
    }
    return sortedAiRecords(history_->records, sortColumn_.value_or(0), sortAscending_);
}

void PlimoAiRecordsViewModel::dispose()
{
    // Raised so that a pending refresh no longer counts as current and its answer is discarded.
    ++generation_;
    DisposeGuard::dispose();
}

// Works on its own copy of the records. Column 1 sorts by finish time, any other value by creation
// time.
std::vector<PlimoAiTask> sortedAiRecords(std::vector<PlimoAiTask> records, int column, bool ascending)
{
    const auto key = [column](const PlimoAiTask& t) { return column == 1 ? t.finishedAt : t.createdAt; };
    std::stable_sort(records.begin(), records.end(), [&](const PlimoAiTask& a, const PlimoAiTask& b) {
        const auto ka = key(a);
        const auto kb = key(b);
        if (ka.has_value() != kb.has_value()) {
            return ka.has_value();  // records without the time go last either way
        }
        // Ascending order of (time, id), reversed for descending.
        const bool less = ka && *ka != *kb ? *ka < *kb : a.id < b.id;
        // Equal or absent times fall back to the id, so the order is fixed whatever order the
        // records arrive in. Descending swaps the comparison instead of negating it, because a
        // negated one would call equal records less than each other, which std::stable_sort does
        // not allow.
        const bool greater = ka && *ka != *kb ? *kb < *ka : b.id < a.id;
        return ascending ? less : greater;
    });
    return records;
}

QString formatAiOutput(const QString& text)
{
    QString t = text.trimmed();
    const QString fence = QStringLiteral("```");
    // The minimum of 6 keeps the opening and closing fences from sharing characters.
    if (t.startsWith(fence) && t.endsWith(fence) && t.size() >= 6 && t.contains(u'\n')) {
        const auto lineBreak = t.indexOf(u'\n');
        // Drops the whole first line, including a language tag, and the closing fence. For a fence
        // tagged json around {"a":1}, the break is at 7 and the size 19, so 8 characters from
        // position 8 remain, and trimming removes the last line break.
        t = t.mid(lineBreak + 1, t.size() - 3 - (lineBreak + 1)).trimmed();
    }
    try {
        const std::string raw = t.toStdString();
        const foundation::Json value = foundation::Json::parse(raw);
        // A bare number or quoted string is valid JSON too, but is left as the AI wrote it.
        if (value.is_object() || value.is_array()) {
            return QString::fromStdString(value.dump(2));
        }
    } catch (const foundation::Json::exception&) {
    }
    // Returns the untouched input, with its fence and outer spaces, rather than the stripped copy.
    return text;
}

} // namespace analytics
