/*
 * Defines plain value records that are filled by their static fromJson and compared member by
 * member. Records that can't exist without an id or a nested record hide their constructor, so
 * outside code gets them from fromJson or by copying. The others are simple structs with defaults.
 * The members stay public and mutable, so the checks made while reading are not repeated if a
 * caller changes a field later. An empty optional means the server sent null or nothing, which is
 * different from zero or false.
 */
#pragma once

// What the server reports about the AI work done for one Plimo user: the
// avatars (analyses), their pictures and tasks, task histories, the content
// of one run and the answer to a rerun. Keys the client does not keep are
// still checked, so a malformed answer never passes half-read.

#include "analytics/models/plimo_json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace analytics {

class PlimoAiAvatar {
public:
    static PlimoAiAvatar fromJson(const Json& json);

    DomainId id;
    std::optional<QString> avatarName;
    std::optional<QString> avatarUrl;
    std::optional<QString> thumbnailUrl;
    // Taken from the server's flag, or derived from the status when the flag is missing.
    bool hasMissingAiContent = false;
    std::optional<Instant> createdAt;

    // Compares all members, so two readings of the same avatar differ as soon as one URL changes.
    // Compare ids to test for identity.
    friend bool operator==(const PlimoAiAvatar&, const PlimoAiAvatar&) = default;

private:
    // In `id(std::move(id))` the outer name is the member and the inner one the parameter. The
    // other private constructors here use the same form.
    explicit PlimoAiAvatar(DomainId id) : id(std::move(id)) {}
};

// One page of avatars; total is the server's figure and can be larger than data.size().
struct PlimoAiAvatarsPage {
    std::int64_t total = 0;
    std::int64_t current = 0;
    std::int64_t pageSize = 0;
    std::vector<PlimoAiAvatar> data;

    static PlimoAiAvatarsPage fromJson(const Json& json);
    friend bool operator==(const PlimoAiAvatarsPage&, const PlimoAiAvatarsPage&) = default;
};

struct PlimoAiImage {
    QString label;
    QString kind;  // as sent, else from the label: ORIGINAL, FOUR_SYMBOLS_MARKED, NINE_PALACES_MARKED, UNKNOWN
    std::optional<QString> url;
    std::optional<QString> thumbnailUrl;

    static PlimoAiImage fromJson(const Json& json);
    friend bool operator==(const PlimoAiImage&, const PlimoAiImage&) = default;
};

struct PlimoAiModel {
    QString provider;
    QString modelId;

    static PlimoAiModel fromJson(const Json& json);
    friend bool operator==(const PlimoAiModel&, const PlimoAiModel&) = default;
};

class PlimoAiCall {
public:
    static PlimoAiCall fromJson(const Json& json);

    DomainId id;
    QString provider;
    QString modelId;
    // None means no count was reported; treating it as 0 would understate usage.
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;

    friend bool operator==(const PlimoAiCall&, const PlimoAiCall&) = default;

private:
    explicit PlimoAiCall(DomainId id) : id(std::move(id)) {}
};

class PlimoAiTask {
public:
    // `latest_attempt`, when present and not null, must be an object; it is
    // checked before any other key and gives the attempt's fields.
    static PlimoAiTask fromJson(const Json& json);

    // PENDING, RUNNING or RESULT_PENDING.
    bool isExecuting() const;

    DomainId id;
    // Equals id when the answer has no latest attempt.
    DomainId attemptId;
    QString attemptStatus;
    QString taskCode;
    QString taskName;
    // Stays 1 when the server reports no count.
    std::int64_t historyCount = 1;
    QString subjectType;
    std::optional<DomainId> subjectId;
    QString status;
    std::optional<Instant> createdAt;
    std::optional<Instant> finishedAt;
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;
    // Costs are doubles, so fractions of a cent survive, and none is kept apart from a cost of 0.
    std::optional<double> inputCostCent;
    std::optional<double> outputCostCent;
    std::optional<double> costCent;
    std::int64_t unpricedCalls = 0;
    bool inputMissing = false;
    bool outputMissing = false;
    // Belongs to the attempt named by attemptId, as does rerunUnavailableReason.
    bool canRerun = false;
    std::optional<QString> rerunUnavailableReason;
    std::vector<PlimoAiModel> models;
    std::vector<PlimoAiCall> calls;

    friend bool operator==(const PlimoAiTask&, const PlimoAiTask&) = default;

private:
    PlimoAiTask(DomainId id, DomainId attemptId) : id(std::move(id)), attemptId(std::move(attemptId)) {}
};

// True for SUCCEEDED and DEAD.
bool isTerminalAiStatus(const QString& status);

class PlimoAiAvatarDetail {
public:
    static PlimoAiAvatarDetail fromJson(const Json& json);

    // Read before the lists, since the private constructor requires it.
    PlimoAiAvatar avatar;
    std::vector<PlimoAiImage> images;
    std::vector<PlimoAiTask> tasks;

    friend bool operator==(const PlimoAiAvatarDetail&, const PlimoAiAvatarDetail&) = default;

private:
    explicit PlimoAiAvatarDetail(PlimoAiAvatar avatar) : avatar(std::move(avatar)) {}
};

class PlimoAiTaskHistory {
public:
    static PlimoAiTaskHistory fromJson(const Json& json);

    // Both ids are required, so the constructor takes them together; the two texts are filled in
    // afterwards.
    DomainId analysisId;
    QString taskCode;
    QString subjectType;
    DomainId subjectId;
    std::vector<PlimoAiTask> records;

    friend bool operator==(const PlimoAiTaskHistory&, const PlimoAiTaskHistory&) = default;

private:
    PlimoAiTaskHistory(DomainId analysisId, DomainId subjectId)
        : analysisId(std::move(analysisId)), subjectId(std::move(subjectId))
    {
    }
};

class PlimoAiTaskContent {
public:
    static PlimoAiTaskContent fromJson(const Json& json);

    // A complete task record, so the content can be shown with its status and costs without
    // another lookup.
    PlimoAiTask task;
    std::optional<DomainId> callId;
    std::optional<QString> prompt;
    std::optional<QString> promptIssue;
    std::optional<QString> output;
    std::optional<QString> outputIssue;
    std::vector<PlimoAiImage> inputImages;
    std::optional<QString> imageIssue;

    friend bool operator==(const PlimoAiTaskContent&, const PlimoAiTaskContent&) = default;

private:
    explicit PlimoAiTaskContent(PlimoAiTask task) : task(std::move(task)) {}
};

class PlimoAiRerunResult {
public:
    static PlimoAiRerunResult fromJson(const Json& json);

    DomainId taskId;
    // Required like taskId; an answer without it is refused.
    DomainId parentId;
    QString status;

    friend bool operator==(const PlimoAiRerunResult&, const PlimoAiRerunResult&) = default;

private:
    PlimoAiRerunResult(DomainId taskId, DomainId parentId) : taskId(std::move(taskId)), parentId(std::move(parentId)) {}
};

} // namespace analytics
