#pragma once

// What the two halves of the session view model share: how a failure of the
// server is read, and a way to await a step whose failure is already shown.

#include "app/session/session_view_model.h"

#include "authorization/workspace_modules.h"
#include "foundation/core/api_failure.h"

#include <array>
#include <chrono>
#include <exception>
#include <optional>

namespace app::session_detail {

using authorization::AccessSnapshot;
using foundation::ApiFailure;

inline constexpr std::array<std::chrono::seconds, SessionViewModel::restoreRetryLimit> kRestoreRetryDelays{
    std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10)};
inline constexpr int kSignedInElsewhere = 20015;
inline constexpr int kPasswordRejected = 20003;
inline constexpr int kNoReadableModule = 30002;

inline std::optional<ApiFailure> apiFailureOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
        return api;
    } catch (...) {
        return std::nullopt;
    }
}

// The server could not be reached at all (no status came back).
inline bool unreachable(const std::optional<ApiFailure>& api)
{
    return api && api->connectionFailed() && !api->status();
}

inline bool serverFailed(const std::optional<ApiFailure>& api)
{
    return api && api->status() && *api->status() >= 500 && *api->status() < 600;
}

inline bool credentialRejected(const std::optional<ApiFailure>& api)
{
    if (!api || api->connectionFailed()) {
        return false;
    }
    if (api->code() == kPasswordRejected) {
        return true;
    }
    return (api->status() == 400 || api->status() == 401) && api->message().contains(QStringLiteral("密码错误"));
}

inline bool hasReadableModule(const AccessSnapshot& snapshot)
{
    return !authorization::readableWorkspaceModules(snapshot).isEmpty();
}

inline QCoro::Task<void> quietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace app::session_detail
