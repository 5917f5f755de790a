#pragma once

namespace foundation {

// glibc gives threads that allocate at once arenas of their own (up to eight
// per core) and keeps what is freed in each for that arena's reuse. The
// network's, the thread pool's and the event stream's threads each filled one,
// so the resident set rose page after page while the heap in use stayed flat.
// Two arenas keep the main thread's allocations apart from the workers'. Call
// first thing in main, before any thread starts; elsewhere it does nothing.
void limitAllocatorArenas();

} // namespace foundation
