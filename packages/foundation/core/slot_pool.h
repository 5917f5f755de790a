#pragma once

#include "foundation/core/serial_turn.h"

#include <QObject>

#include <cstddef>
#include <memory>

namespace foundation {

// At most `size` holders at a time; the others wait in the order they asked.
// A freed slot passes straight to the first waiter, resumed on the next
// event-loop turn so that a release never runs foreign code inline; waiters
// of a pool that is gone stay suspended. UI thread only.
class SlotPool {
public:
    // Throws std::invalid_argument for fewer than one slot.
    explicit SlotPool(int size) : context_(std::make_unique<QObject>()), turns_(context_.get(), size) {}

    // Held while the work runs; the slot frees when it goes.
    using Slot = SerialTurn::Hold;

    // co_await pool.acquire() gives a Slot.
    SerialTurn::Awaiter acquire() const { return turns_.acquire(); }

    int freeSlots() const { return turns_.freeTurns(); }
    std::size_t waiting() const { return turns_.waiting(); }

private:
    std::unique_ptr<QObject> context_;  // held apart, so that the pool may move
    SerialTurn turns_;
};

} // namespace foundation
