#include "foundation/core/serial_turn.h"

namespace foundation {

SerialTurn::SerialTurn(QObject* context) : state_(std::make_shared<State>())
{
    state_->context = detail::requireContext(context);
}

bool SerialTurn::Awaiter::await_ready() noexcept
{
    if (state->held) {
        return false;
    }
    state->held = true;
    return true;
}

SerialTurn::Hold& SerialTurn::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
}

void SerialTurn::Hold::release()
{
    const auto state = std::exchange(state_, nullptr);
    if (!state) {
        return;
    }
    if (state->waiting.empty()) {
        state->held = false;
        return;
    }
    // Still held: it belongs to the next in line from here on.
    const std::coroutine_handle<> next = state->waiting.front();
    state->waiting.pop_front();
    detail::resumeQueued(state->context, next);
}

} // namespace foundation
