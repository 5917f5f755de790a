#pragma once

// A lambda coroutine keeps its captures in the closure object, not in its
// frame: when the closure goes while the coroutine waits (a std::function
// reset, the dialog that held it closed), the resumed coroutine reads freed
// captures. keepClosure wraps such a lambda so that every call first copies
// the closure into the frame of a coroutine that awaits it, which lives until
// the call is done.

#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace foundation {

namespace detail {

template <typename F, typename... Args>
auto callInOwnFrame(F closure, Args... args) -> std::invoke_result_t<F&, Args...>
{
    co_return co_await closure(std::move(args)...);
}

} // namespace detail

template <typename F>
auto keepClosure(F closure)
{
    return [closure = std::move(closure)](auto... args) { return detail::callInOwnFrame(closure, std::move(args)...); };
}

} // namespace foundation
