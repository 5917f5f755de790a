/*
 * Builds the AI records from JSON by walking the answer from the outside in: an avatar detail
 * reads its images and tasks, and a task reads its models and calls. Keys are read one by one
 * through shared helpers that throw on a bad value, so one malformed call deep inside fails the
 * whole answer. Reads whose result is dropped are there for that check alone. The same task reader
 * serves avatar details, task histories and run contents, so a change to it affects all three. Two
 * small status tests at task level tell running work from finished work.
 */
#include "analytics/models/plimo_ai_records.h"

#include <QStringList>

namespace analytics {

using foundation::jsonBool;
using foundation::jsonInt;
using foundation::jsonMember;
using foundation::jsonObject;
using foundation::jsonOptionalString;
using foundation::jsonString;

PlimoAiAvatar PlimoAiAvatar::fromJson(const Json& json)
{
    // The id comes first because the only constructor besides copy and move needs one.
    PlimoAiAvatar avatar(readId(json, "id"));
    avatar.avatarName = jsonOptionalString(json, "avatar_name");
    avatar.avatarUrl = jsonOptionalString(json, "avatar_url");
    avatar.thumbnailUrl = jsonOptionalString(json, "thumbnail_url");
    // Read even when the flag below makes it unnecessary, so a bad status still fails; the text
    // itself is not stored.
    const QString status = jsonString(json, "status");
    const auto missing = readOptionalBool(json, "has_missing_ai_content");
    // An explicit flag wins over the status. With the flag false and status FAILED the result is
    // false; with the flag null or absent and status FAILED it is true.
    avatar.hasMissingAiContent = missing ? *missing : status == QLatin1String("FAILED");
    avatar.createdAt = readTime(json, "created_at");
    return avatar;
}

PlimoAiAvatarsPage PlimoAiAvatarsPage::fromJson(const Json& json)
{
    PlimoAiAvatarsPage page;
    // The paging figures are kept as reported; they are not compared with the number of rows in
    // data.
    page.total = jsonInt(json, "total");
    page.current = jsonInt(json, "current");
    page.pageSize = jsonInt(json, "page_size");
    page.data = readObjects(json, "data", [](const Json& e) { return PlimoAiAvatar::fromJson(e); });
    return page;
}

PlimoAiImage PlimoAiImage::fromJson(const Json& json)
{
    PlimoAiImage image;
    image.label = jsonString(json, "label");
    // A kind that was sent is taken as it is, even one outside the names used below. The label
    // decides only when kind is null or absent.
    if (const auto kind = jsonOptionalString(json, "kind")) {
        image.kind = *kind;
    } else if (QStringList{QStringLiteral("原头像"), QStringLiteral("原始头像"), QStringLiteral("原图")}.contains(image.label)) {
        // Labels are compared exactly, so "原图" gives ORIGINAL but the same text with a trailing
        // space does not.
        image.kind = QStringLiteral("ORIGINAL");
    } else if (image.label == QLatin1String("四象图") || image.label == QStringLiteral("四象标记图")) {
        image.kind = QStringLiteral("FOUR_SYMBOLS_MARKED");
    } else if (image.label == QStringLiteral("九宫图") || image.label == QStringLiteral("九宫标记图")) {
        image.kind = QStringLiteral("NINE_PALACES_MARKED");
    } else {
        // An unfamiliar label is not an error; the picture is kept and marked UNKNOWN.
        image.kind = QStringLiteral("UNKNOWN");
    }
    image.url = jsonOptionalString(json, "url");
    image.thumbnailUrl = jsonOptionalString(json, "thumbnail_url");
    return image;
}

PlimoAiModel PlimoAiModel::fromJson(const Json& json)
{
    QString provider = jsonString(json, "provider");
    return PlimoAiModel{std::move(provider), jsonString(json, "model_id")};
}

PlimoAiCall PlimoAiCall::fromJson(const Json& json)
{
    PlimoAiCall call(readId(json, "id"));
    call.provider = jsonString(json, "provider");
    call.modelId = jsonString(json, "model_id");
    // Must be present as text, but is not kept. Deleting such a line would let a malformed answer
    // through.
    jsonString(json, "call_status");
    call.inputTokens = readOptionalInt(json, "input_tokens");
    call.outputTokens = readOptionalInt(json, "output_tokens");
    // The three costs may be null or absent; a text such as "12" throws.
    optionalNumber(json, "input_cost_cent");
    optionalNumber(json, "output_cost_cent");
    optionalNumber(json, "cost_cent");
    readTime(json, "created_at");
    readTime(json, "finished_at");
    return call;
}

PlimoAiTask PlimoAiTask::fromJson(const Json& json)
{
    const Json& latest = jsonMember(json, "latest_attempt");
    // Without a latest attempt the task stands in as its own attempt. Example: id "7" with
    // latest_attempt id "9" gives id 7 and attemptId 9; with latest_attempt null both are 7.
    const Json attempt = latest.is_null() ? jsonObject(json) : jsonObject(latest);
    DomainId id = readId(json, "id");
    DomainId attemptId = readId(attempt, "id");
    PlimoAiTask task(std::move(id), std::move(attemptId));
    // Two statuses are kept: this one from the attempt, and `status` further down from the task
    // itself. They may differ.
    task.attemptStatus = jsonString(attempt, "status");
    task.taskCode = jsonString(json, "task_code");
    task.taskName = jsonString(json, "task_name");
    readOptionalId(json, "parent_id");
    // A task with no reported history counts as 1, itself, and not as 0.
    task.historyCount = readOptionalInt(json, "history_count").value_or(1);
    task.subjectType = jsonString(json, "subject_type");
    task.subjectId = readOptionalId(json, "subject_id");
    jsonOptionalString(json, "avatar_url");
    task.status = jsonString(json, "status");
    task.createdAt = readTime(json, "created_at");
    task.finishedAt = readTime(json, "finished_at");
    task.inputTokens = readOptionalInt(json, "input_tokens");
    task.outputTokens = readOptionalInt(json, "output_tokens");
    task.inputCostCent = optionalNumber(json, "input_cost_cent");
    task.outputCostCent = optionalNumber(json, "output_cost_cent");
    task.costCent = optionalNumber(json, "cost_cent");
    jsonInt(json, "call_count");
    task.unpricedCalls = jsonInt(json, "unpriced_calls");
    // readFlag is lenient: null, absent or a non-boolean value all give false here instead of an
    // exception.
    task.inputMissing = readFlag(json, "input_missing");
    task.outputMissing = readFlag(json, "output_missing");
    // Whether a rerun is allowed, and the reason if not, come from the attempt and not from the
    // outer task.
    task.canRerun = jsonBool(attempt, "can_rerun");
    jsonMember(attempt, "can_recover_missing_recheck");
    task.rerunUnavailableReason = jsonOptionalString(attempt, "rerun_unavailable_reason");
    task.models = readObjects(json, "models", [](const Json& e) { return PlimoAiModel::fromJson(e); });
    task.calls = readObjects(json, "calls", [](const Json& e) { return PlimoAiCall::fromJson(e); });
    return task;
}

bool PlimoAiTask::isExecuting() const
{
    // Looks at the task's own status, not attemptStatus. The comparison is exact and
    // case-sensitive.
    return status == QLatin1String("PENDING") || status == QLatin1String("RUNNING") ||
           status == QLatin1String("RESULT_PENDING");
}

bool isTerminalAiStatus(const QString& status)
{
    // Not the opposite of isExecuting: a status such as FAILED is neither executing nor terminal,
    // so test for the one you mean.
    return status == QLatin1String("SUCCEEDED") || status == QLatin1String("DEAD");
}

PlimoAiAvatarDetail PlimoAiAvatarDetail::fromJson(const Json& json)
{
    // The avatar must be a non-null object, because the detail can't be built without one.
    PlimoAiAvatarDetail detail(PlimoAiAvatar::fromJson(jsonObject(jsonMember(json, "avatar"))));
    detail.images = readObjects(json, "images", [](const Json& e) { return PlimoAiImage::fromJson(e); });
    detail.tasks = readObjects(json, "tasks", [](const Json& e) { return PlimoAiTask::fromJson(e); });
    // The totals are checked and dropped; the costs that are kept sit on the single tasks.
    optionalNumber(json, "cost_cent");
    jsonInt(json, "call_count");
    jsonInt(json, "unpriced_calls");
    return detail;
}

PlimoAiTaskHistory PlimoAiTaskHistory::fromJson(const Json& json)
{
    DomainId analysis = readId(json, "analysis_id");
    QString taskCode = jsonString(json, "task_code");
    QString subjectType = jsonString(json, "subject_type");
    // subject_id is required here, while a task's own subjectId may be none.
    PlimoAiTaskHistory history(std::move(analysis), readId(json, "subject_id"));
    history.taskCode = std::move(taskCode);
    history.subjectType = std::move(subjectType);
    // Each record is a full task, read by the same rules as in an avatar detail.
    history.records = readObjects(json, "records", [](const Json& e) { return PlimoAiTask::fromJson(e); });
    return history;
}

PlimoAiTaskContent PlimoAiTaskContent::fromJson(const Json& json)
{
    PlimoAiTaskContent content(PlimoAiTask::fromJson(jsonObject(jsonMember(json, "task"))));
    // May be none, so content can exist without a call to point to.
    content.callId = readOptionalId(json, "call_id");
    content.prompt = jsonOptionalString(json, "prompt");
    // A text and its issue are read independently. Nothing here requires exactly one of them, so
    // both can be present or both none.
    content.promptIssue = jsonOptionalString(json, "prompt_issue");
    content.output = jsonOptionalString(json, "output");
    // Checked as optional text, then dropped; only `output` is kept.
    jsonOptionalString(json, "raw_response");
    content.outputIssue = jsonOptionalString(json, "output_issue");
    content.inputImages = readObjects(json, "input_images", [](const Json& e) { return PlimoAiImage::fromJson(e); });
    content.imageIssue = jsonOptionalString(json, "image_issue");
    return content;
}

PlimoAiRerunResult PlimoAiRerunResult::fromJson(const Json& json)
{
    DomainId task = readId(json, "task_id");
    // Both ids are required: a rerun answer without a parent_id is refused.
    PlimoAiRerunResult result(std::move(task), readId(json, "parent_id"));
    result.status = jsonString(json, "status");
    return result;
}

} // namespace analytics
