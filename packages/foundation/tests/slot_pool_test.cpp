/*
 * Checks a pool that gives out a fixed number of slots, queues further callers in asking order,
 * and takes a slot back when its handle is destroyed.
 */
#include "foundation/core/slot_pool.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <vector>

using foundation::SlotPool;

namespace {

// Holds a slot until its gate opens, noting when it got the slot.
QCoro::Task<void> hold(SlotPool& pool, int id, std::vector<int>& started, const bool& open)
{
    auto slot = co_await pool.acquire();
    started.push_back(id);
    // open is a reference to the test's own flag, read again about every millisecond. The slot is
    // given back when the loop ends and the coroutine frame lets go of it.
    while (!open) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(SlotPool, AtMostSizeHoldersInAskingOrder)
{
    SlotPool pool(2);
    std::vector<int> started;
    bool open = false;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(hold(pool, i, started, open));
    }
    testsupport::drainEvents();
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
    // Five callers for two slots: 0 and 1 hold them, while 2, 3 and 4 wait.
    EXPECT_EQ(pool.waiting(), 3u);
    open = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return started.size() == 5; }));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4}));
    // Waits until the last holders are done too, since they still use started and open by
    // reference after all five have started.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pool.freeSlots() == 2; }));
    EXPECT_EQ(pool.waiting(), 0u);
}

TEST(SlotPool, ReleasedSlotGoesBack)
{
    SlotPool pool(1);
    {
        // The pool comes as a parameter, which the coroutine frame keeps, and not as a capture,
        // which would live in the temporary lambda object.
        auto slot = testsupport::runTask([](SlotPool& p) -> QCoro::Task<SlotPool::Slot> { co_return co_await p.acquire(); }(pool));
        EXPECT_EQ(pool.freeSlots(), 0);
        SlotPool::Slot moved = std::move(slot);
        // A moved-from handle owns no slot, so releasing it must not raise the free count; the
        // slot returns when moved leaves the scope, and just once.
        slot.release();
        EXPECT_EQ(pool.freeSlots(), 0);
    }
    EXPECT_EQ(pool.freeSlots(), 1);
    EXPECT_THROW(SlotPool(0), std::invalid_argument);
}
