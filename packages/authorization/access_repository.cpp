/*
 * Fetches the two parts of the access data concurrently and builds one AccessSnapshot from them.
 * Each request is wrapped by settle, which records a value or an exception with a finishing number
 * instead of throwing; read awaits both, then either rethrows one exception or checks the shapes
 * and hands the pair to load for parsing.
 */
#include "authorization/access_repository.h"

#include <exception>

namespace authorization {

using foundation::Json;

namespace {

struct Settled {
    Json value;
    std::exception_ptr failure;
    int order = 0;
};

// Holds references into the frame of read(), so read() must await both wrappers before it returns
// or throws.
QCoro::Task<void> settle(QCoro::Task<Json> task, Settled& outcome, int& finished)
{
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // The counter is shared by both wrappers: the first to finish gets 1, the second 2.
    outcome.order = ++finished;
}

} // namespace

QCoro::Task<std::pair<Json, Json>> AccessApiService::read()
{
    int finished = 0;
    Settled context;
    Settled modules;
    // Tasks start eagerly, so both requests are on the wire before the first await.
    auto contextTask = settle(api_.request(QStringLiteral("GET"), QStringLiteral("/me/context")), context, finished);
    auto modulesTask = settle(api_.request(QStringLiteral("GET"), QStringLiteral("/me/modules")), modules, finished);
    co_await std::move(contextTask);
    co_await std::move(modulesTask);
    if (context.failure && (!modules.failure || context.order < modules.order)) {
        std::rethrow_exception(context.failure);
    }
    if (modules.failure) {
        std::rethrow_exception(modules.failure);
    }
    co_return std::pair{foundation::jsonObject(context.value), foundation::jsonList(modules.value)};
}

QCoro::Task<AccessSnapshot> RemoteAccessRepository::load()
{
    const auto [context, modules] = co_await service_.read();
    co_return AccessSnapshot::fromJson(context, modules);
}

} // namespace authorization
