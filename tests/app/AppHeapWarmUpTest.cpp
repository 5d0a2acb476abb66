#include "app/AppHeapWarmUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace AppHeapWarmUpTest {

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && defined(MADV_POPULATE_WRITE)
// Pages of [first, first + length) in memory.
size_t ResidentPages(std::uintptr_t first, size_t length) {
    const auto page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((length + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(first), length, resident.data()) != 0)
        return 0;
    size_t count = 0;
    for (unsigned char flags : resident)
        count += flags & 1;
    return count;
}

// The heap's top is grown to the size asked and all of its pages are in memory once the thread is
// done; blocks up to the threshold then come from the heap, not from mappings of their own.
// Returns what went wrong, a line each; empty when nothing did.
std::string GrowsTheHeapTopAndFaultsItInAndKeepsLargeBlocksInTheHeap() {
    std::string faults;
    const auto check = [&faults](bool holds, const char* what) {
        if (!holds)
            faults += std::string(what) + '\n';
        return holds;
    };
    constexpr qsizetype kBytes = qsizetype(3) << 20;
    AppHeapWarmUp warmUp;
    const qsizetype started = warmUp.Start(kBytes);
    warmUp.Finish();
    if (!check(started > 0, "nothing started"))
        return faults;
    // Before anything else is allocated: it would come from the top.
    check(::mallinfo2().keepcost >= size_t(started), "the top was not kept");
    const auto page = size_t(::sysconf(_SC_PAGESIZE));
    check(size_t(started) + page >= size_t(kBytes), "the top is smaller than asked");
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t first = end - std::uintptr_t(started);
    check(first % page == 0u, "the top's pages do not start on a page");
    check(ResidentPages(first, size_t(started)) == size_t(started) / page, "pages of the top not in memory");

    // A picture's worth, which glibc's first threshold (128 kB) would map on its own.
    const size_t mappedBefore = ::mallinfo2().hblks;
    std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(size_t(1) << 20)),
                                                      &std::free);
    if (!check(block != nullptr, "no block"))
        return faults;
    check(::mallinfo2().hblks == mappedBefore, "the block was mapped on its own");
    check(reinterpret_cast<std::uintptr_t>(block.get()) < end, "the block lies beyond the heap");
    return faults;
}

// Run in a fresh start of the test program, as the program makes the warm-up first thing in main:
// the free blocks earlier tests leave in the heap would serve its growth, and the top not grow.
TEST(AppHeapWarmUp, GrowsTheHeapTopAndFaultsItInAndKeepsLargeBlocksInTheHeap) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child runs from the program's start
    EXPECT_EXIT(
        {
            const std::string faults = GrowsTheHeapTopAndFaultsItInAndKeepsLargeBlocksInTheHeap();
            std::fputs(faults.c_str(), stderr);
            std::_Exit(faults.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Faulting the pages in writes nothing: what the heap held stays, and memory fresh from the top
// still reads as zeros (calloc counts on that for the heap's new pages).
TEST(AppHeapWarmUp, LeavesTheHeapsContentsAsTheyWere) {
    constexpr size_t kKept = 200000;
    std::vector<std::unique_ptr<unsigned char[]>> kept;
    for (int i = 0; i < 8; ++i) {
        kept.emplace_back(new unsigned char[kKept]);
        std::memset(kept.back().get(), 0x5a + i, kKept);
    }
    for (int round = 0; round < 2; ++round) {
        AppHeapWarmUp warmUp;
        warmUp.Start();
        for (int i = 0; i < 8; ++i) {
            std::unique_ptr<void, decltype(&std::free)> zeros(std::calloc(1, kKept), &std::free);
            ASSERT_NE(zeros, nullptr);
            const auto* bytes = static_cast<const unsigned char*>(zeros.get());
            EXPECT_EQ(std::count(bytes, bytes + kKept, 0), std::ptrdiff_t(kKept));
        }
        warmUp.Finish();
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::count(kept[i].get(), kept[i].get() + kKept, 0x5a + i), std::ptrdiff_t(kKept)) << i;
}
#endif

// Finished twice, or never started, the warm-up ends cleanly; asked for nothing it does nothing.
TEST(AppHeapWarmUp, FinishesWhetherStartedOrNot) {
    {
        AppHeapWarmUp warmUp;
        warmUp.Finish();
        warmUp.Finish();
    }
    AppHeapWarmUp warmUp;
    EXPECT_EQ(warmUp.Start(0), 0);
    warmUp.Finish();
}

} // namespace AppHeapWarmUpTest
