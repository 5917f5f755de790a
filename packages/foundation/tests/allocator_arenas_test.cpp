/*
 * Checks that eight threads allocating at once leave glibc with no more than two arenas after
 * limitAllocatorArenas().
 */
#include "foundation/core/allocator_arenas.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// The arenas glibc made so far, as its own report counts them.
int arenas()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    // Closing flushes the stream and settles text and size, so they are read only afterwards; the
    // buffer is then ours to free.
    std::fclose(out);
    const std::string report(text, size);
    std::free(text);
    int count = 0;
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(AllocatorArenas, ThreadsAllocatingAtOnceShareTwoArenas)
{
    foundation::limitAllocatorArenas();
    std::vector<std::thread> threads;
    // Eight threads contend for the heap, which is what makes an unlimited glibc create further
    // arenas.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] {
            std::vector<void*> blocks;
            for (int j = 0; j < 2000; ++j) {
                blocks.push_back(std::malloc(64 + j % 512));
            }
            for (void* block : blocks) {
                std::free(block);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(arenas(), 2);
}
#endif
