#pragma once

// An asynchronous result that the test settles by hand: a fake loader or
// action co_awaits it, and the test resolves or fails it when it wants the
// answer to arrive, so overlapping work can be ordered at will. Settling
// resumes the waiters at once, inside the call.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace testsupport {

template <typename T = void>
class Deferred {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        std::optional<Stored> value;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
        bool settled() const { return value.has_value() || failure != nullptr; }
    };

public:
    bool settled() const { return state_->settled(); }
    bool awaited() const { return !state_->waiters.empty(); }

    void resolve()
        requires std::is_void_v<T>
    {
        settle([&] { state_->value.emplace(); });
    }
    template <typename U = Stored>
        requires(!std::is_void_v<T>)
    void resolve(U value)
    {
        settle([&] { state_->value.emplace(std::move(value)); });
    }
    template <typename E>
    void fail(E failure)
    {
        settle([&] { state_->failure = std::make_exception_ptr(std::move(failure)); });
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled(); }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        T await_resume()
        {
            if (state->failure) {
                std::rethrow_exception(state->failure);
            }
            if constexpr (!std::is_void_v<T>) {
                return *state->value;
            }
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    template <typename F>
    void settle(F&& store)
    {
        if (state_->settled()) {
            throw std::logic_error("Deferred settled twice");
        }
        store();
        for (auto h : std::exchange(state_->waiters, {})) {
            h.resume();
        }
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace testsupport
