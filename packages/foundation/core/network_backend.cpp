#include "foundation/core/network_backend.h"

#include <utility>

namespace foundation {

namespace {

// Requests are made on the thread of the application object only.
std::function<void()> waitingWork;
bool prepared = false;

} // namespace

void setBeforeFirstRequest(std::function<void()> work)
{
    if (prepared) {
        if (work) {
            work();
        }
        return;
    }
    waitingWork = std::move(work);
}

void detail::runBeforeFirstRequest()
{
    if (prepared) {
        return;
    }
    prepared = true;
    if (auto work = std::exchange(waitingWork, nullptr)) {
        work();
    }
}

} // namespace foundation
