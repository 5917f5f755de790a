/*
 * Hands out a fixed number of turns by counting the free ones; after construction the count rises
 * only when a release finds the queue empty, so a free turn means that no one is waiting.
 */
#include "foundation/core/serial_turn.h"

#include <stdexcept>

namespace foundation {

SerialTurn::SerialTurn(QObject* context, int holders) : state_(std::make_shared<State>())
{
    state_->context = detail::requireContext(context);
    if (holders < 1) {
        throw std::invalid_argument("a turn needs at least one holder");
    }
    state_->free = holders;
}

bool SerialTurn::Awaiter::await_ready() noexcept
{
    if (state->free == 0) {
        return false;
    }
    --state->free;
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
    // Emptied first, so a second release, or the destructor after an explicit one, does nothing.
    const auto state = std::exchange(state_, nullptr);
    if (!state) {
        return;
    }
    if (state->waiting.empty()) {
        ++state->free;
        return;
    }
    // Still taken: it belongs to the next in line from here on.
    const std::coroutine_handle<> next = state->waiting.front();
    // With free at 0 it stays 0, so a newcomer can't overtake the queue.
    state->waiting.pop_front();
    detail::resumeQueued(state->context, next);
}

} // namespace foundation
