// The hot span queries run in the inner loops of contour and toolpath code: they must not touch
// the heap.  The test program counts every allocation (tests/support/AllocationCounter).
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace zdSpanAllocationTest {

TEST(zdSpanAllocation, HotQueriesDoNotAllocate) {
    const zdLineSpan line({0, 0, 0}, {10, 3, 0});
    const zdArcSpan arc({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge);
    const zdBezierSpan bezier({0, 0, 0}, {10, 0, 0}, {3, 6}, {7, -6});
    const zdSpan* spans[] = {&line, &arc, &bezier};
    double sum = 0.0;
    int points = 0;
    const long before = AllocationCount();
    for (const zdSpan* s : spans) {
        sum += s->GetLength(0.001);
        double t;
        gePoint2 q;
        sum += s->ClosestDistSq({4, 5}, &t, &q, 0.001);
        sum += s->PointAtParameter(0.3, 0.001).x;
        s->PolygonizeWith(
            [&points](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) {
                ++points;
                return true;
            },
            false, 0.001);
        zdSnapPoint snap;
        s->GetSnapPoint(0, 0.001, snap);
        sum += s->StartVector(true).x;
    }
    EXPECT_EQ(AllocationCount(), before);
    // The counter does see allocations (spans and contours come from the span pool).
    const std::vector<gePoint2> heapPoints(4);
    EXPECT_GT(AllocationCount(), before);
    EXPECT_GT(points, 6);
    EXPECT_GT(sum, 0.0);
}

// A drawing holds a contour per vector: the caches few of them are asked for (centre of gravity,
// snap points) cost nothing until they are, and then work as before.
TEST(zdSpanAllocation, AContourCarriesItsSeldomCachesOnlyOnceAsked) {
    // A contour freed first leaves its slot in this thread's pool list (under AddressSanitizer
    // the heap serves contours and the bytes are the contour's own).
    std::make_unique<zdContour>(0, 0.01).reset();
    const long long before = AllocatedBytes();
    auto square = std::make_unique<zdContour>(0, 0.01);
    EXPECT_LE(AllocatedBytes() - before, 136);
    ASSERT_TRUE(square->AddLine(gePoint2(0, 0), gePoint2(4, 0)));
    ASSERT_TRUE(square->LineTo(4.0, 2.0) && square->LineTo(0.0, 2.0) && square->LineTo(0.0, 0.0));
    EXPECT_EQ(square->CentreOfGravity(), gePoint2(2, 1));
    ASSERT_TRUE(square->GetSnapPointCache().Build());
    EXPECT_EQ(square->Clone()->CentreOfGravity(), gePoint2(2, 1));
    ASSERT_TRUE(square->Transform(TranslationMatrix2D(geVector2(1, 1))));
    EXPECT_FALSE(square->GetSnapPointCache().IsValid());
    EXPECT_EQ(square->CentreOfGravity(), gePoint2(3, 2));
}

// Blocks of every size the pool serves, made, moved and freed on several threads, some of which end
// while others still hold their blocks: a live block never shares its slot with another, and
// each keeps what was written into it.
TEST(zdSpanPool, LiveBlocksNeverShareASlotAcrossThreads) {
    struct Block {
        unsigned char* memory;
        std::size_t bytes;
        unsigned char mark;
    };
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    auto make = [](int seed) {
        std::vector<Block> blocks;
        for (int i = 0; i < kPerThread; ++i) {
            const std::size_t bytes =
                std::size_t(1 + (i * 7 + seed) % int(zdSpanPool::kLargestSlotBytes + 40));
            auto* memory = static_cast<unsigned char*>(zdSpanPool::Allocate(bytes));
            const auto mark = static_cast<unsigned char>(i + seed);
            std::memset(memory, mark, bytes);
            blocks.push_back({memory, bytes, mark});
        }
        return blocks;
    };
    auto freeEveryOther = [](std::vector<Block>& blocks) {
        std::vector<Block> kept;
        for (size_t i = 0; i < blocks.size(); ++i)
            (i % 2 ? kept.push_back(blocks[i]) : zdSpanPool::Free(blocks[i].memory, blocks[i].bytes));
        blocks.swap(kept);
    };
    std::vector<std::vector<Block>> made(kThreads);
    for (int round = 0; round < 2; ++round) {
        // Each thread frees half of what another thread made last round, then makes more; the
        // new blocks join their maker's list once every thread is done, so no list is shared.
        std::vector<std::vector<Block>> fresh(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                freeEveryOther(made[size_t((t + 1) % kThreads)]);
                fresh[size_t(t)] = make(t * 31 + round);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            made[size_t(t)].insert(made[size_t(t)].end(), fresh[size_t(t)].begin(), fresh[size_t(t)].end());
    }
    std::set<const unsigned char*> slots;
    size_t live = 0;
    for (const auto& blocks : made) {
        for (const Block& b : blocks) {
            ++live;
            EXPECT_TRUE(slots.insert(b.memory).second);
            EXPECT_EQ(std::count(b.memory, b.memory + b.bytes, b.mark), std::ptrdiff_t(b.bytes));
        }
    }
    EXPECT_EQ(slots.size(), live);
    for (auto& blocks : made)
        for (const Block& b : blocks)
            zdSpanPool::Free(b.memory, b.bytes);
}

// A block held without a heap control block of its own (the test counts heap blocks).
using Held = std::unique_ptr<void, void (*)(void*)>;
template <class T, class... Args> Held MakeHeld(Args... args) {
    return Held(new T(args...), [](void* block) { delete static_cast<T*>(block); });
}

// Spans, their list nodes and contours take slots of their own size: a freed one's slot is the
// next one given to a block of that size on the same thread.  Under AddressSanitizer the
// general heap serves them instead.
TEST(zdSpanPool, AFreedSlotGoesToTheNextBlockOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves spans under AddressSanitizer";
#else
    struct Case {
        const char* what;
        Held (*make)();  // a block of the size under test
        Held (*other)(); // a block of another size
    };
    const Case cases[] = {
        {"line span",
         [] {
             return MakeHeld<zdLineSpan>(gePoint3{0, 0, 0}, gePoint3{1, 0, 0});
         },
         [] {
             return MakeHeld<zdArcSpan>(gePoint3{1, 0, 0}, gePoint3{0, 1, 0}, 0.5);
         }},
        {"contour", [] { return MakeHeld<zdContour>(0, 0.01); },
         [] {
             return MakeHeld<zdLineSpan>(gePoint3{0, 0, 0}, gePoint3{1, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Held first = c.make();
        const void* slot = first.get();
        first.reset();
        const Held other = c.other();
        const long before = AllocationCount();
        const Held again = c.make();
        EXPECT_EQ(again.get(), slot);
        EXPECT_NE(other.get(), slot);
        // The slot came from the thread's own list, not from the heap.
        EXPECT_EQ(AllocationCount(), before);
    }
#endif
}

// Blocks made on a worker and freed as each case says: once all the blocks of a slab are back,
// the slab goes back to its chunk, so a closed drawing's memory serves what comes next; a slab
// with a live block stays, and the block keeps its contents.  A thread that frees what others
// made keeps only a few slots, so their slabs go back as well.
TEST(zdSpanPool, ASlabGoesBackOnceAllItsBlocksAreFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves spans under AddressSanitizer";
#else
    enum class FreedBy { Maker, AnotherThread, ThisThread };
    struct Case {
        const char* what;
        FreedBy freedBy;
        int liveEvery; // every n-th block stays live until the end (0: none)
    };
    const Case cases[] = {
        {"freed by the thread that made them", FreedBy::Maker, 0},
        {"freed on another thread, which ends", FreedBy::AnotherThread, 0},
        {"freed on this thread, which goes on", FreedBy::ThisThread, 0},
        {"one in a hundred live, the rest freed on another thread", FreedBy::AnotherThread, 100},
        {"one in a hundred live, the rest freed by their maker", FreedBy::Maker, 100},
    };
    constexpr std::size_t kBytes = 104; // a size no span has, so no other test holds such slots
    constexpr int kBlocks = 20000;      // 2 MB: about 30 slabs
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = zdSpanPool::HeldSlabs();
        std::vector<unsigned char*> blocks, live;
        std::size_t made = 0; // slabs held once all the blocks are made
        auto freeAllButLive = [&] {
            for (int i = 0; i < kBlocks; ++i)
                (c.liveEvery && i % c.liveEvery == 0) ? live.push_back(blocks[size_t(i)])
                                                      : zdSpanPool::Free(blocks[size_t(i)], kBytes);
        };
        std::thread([&] {
            for (int i = 0; i < kBlocks; ++i) {
                blocks.push_back(static_cast<unsigned char*>(zdSpanPool::Allocate(kBytes)));
                std::memset(blocks.back(), i % 251, kBytes);
            }
            made = zdSpanPool::HeldSlabs();
            if (c.freedBy == FreedBy::Maker)
                freeAllButLive();
        }).join();
        if (c.freedBy == FreedBy::AnotherThread)
            std::thread(freeAllButLive).join();
        else if (c.freedBy == FreedBy::ThisThread)
            freeAllButLive();
        const std::size_t held = zdSpanPool::HeldSlabs();
        if (c.liveEvery == 0) {
            EXPECT_LE(held, before + (c.freedBy == FreedBy::ThisThread ? 3 : 1));
            continue;
        }
        // Every new slab holds a live block; only the one kept empty may have been taken.
        EXPECT_GE(made, before + 25);
        EXPECT_GE(held + 1, made);
        for (size_t k = 0; k < live.size(); ++k)
            EXPECT_EQ(std::count(live[k], live[k] + kBytes, k * c.liveEvery % 251), std::ptrdiff_t(kBytes));
        std::thread([&] {
            for (unsigned char* b : live)
                zdSpanPool::Free(b, kBytes);
        }).join();
        EXPECT_LE(zdSpanPool::HeldSlabs(), before + 1);
    }
#endif
}

// The kernel's flags for the mapping that holds `address` (the VmFlags line of /proc/self/smaps);
// empty when no mapping holds it.
std::string MappingFlags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + ' ';
    }
    return {};
}

bool IsMapped(const void* address) {
    unsigned char resident = 0;
    void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(4095));
    return ::mincore(page, 1, &resident) == 0 || errno != ENOMEM;
}

bool KernelHasHugePages() {
    return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage");
}

// A big drawing's worth of blocks: the pool maps its memory itself in aligned chunks (no heap
// block), asks the kernel for huge pages for all but its first chunk, and gives every chunk back
// to the system once all its blocks are freed (one empty chunk may stay).  The blocks are aligned
// and keep what was written into them.
TEST(zdSpanPool, ABigDrawingsChunksComeInHugePagesAndGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves spans under AddressSanitizer";
#else
    constexpr std::size_t kBytes = 200; // a size no span has, so no other test holds such slots
    constexpr std::size_t kBlocks = 5 * zdSpanPool::kChunkBytes / kBytes;
    const std::size_t chunksBefore = zdSpanPool::HeldChunks();
    std::vector<unsigned char*> blocks;
    blocks.reserve(kBlocks);
    long heapBlocks = -1;
    std::size_t chunksMade = 0;
    std::string lastFlags;
    std::thread([&] {
        const long before = AllocationCount();
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<unsigned char*>(zdSpanPool::Allocate(kBytes)));
            std::memset(blocks.back(), int(i % 251), kBytes);
        }
        heapBlocks = AllocationCount() - before;
        chunksMade = zdSpanPool::HeldChunks();
        lastFlags = MappingFlags(blocks.back());
    }).join();
    EXPECT_EQ(heapBlocks, 0);
    if (KernelHasHugePages()) {
        EXPECT_NE(lastFlags.find(" hg "), std::string::npos) << lastFlags;
    }
    std::set<const unsigned char*> chunks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        const unsigned char* b = blocks[i];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % zdSpanPool::kSlotAlignment, 0u);
        EXPECT_EQ(std::count(b, b + kBytes, i % 251), std::ptrdiff_t(kBytes));
        chunks.insert(reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(b) &
                                                             ~std::uintptr_t(zdSpanPool::kChunkBytes - 1)));
    }
    // Five chunks' worth of blocks lie in at least four chunks, all held by the pool; an empty
    // chunk an earlier test left held may be among them, so they are not all new.
    EXPECT_GE(chunks.size(), 4u);
    EXPECT_GE(chunksMade, chunks.size());
    std::thread([&] {
        for (unsigned char* b : blocks)
            zdSpanPool::Free(b, kBytes);
    }).join();
    EXPECT_LE(zdSpanPool::HeldChunks(), chunksBefore + 1);
    // Of the chunks the blocks took, those mapped before (older blocks may hold them) and one kept
    // empty may stay; the others are gone from the address space.
    EXPECT_LE(std::size_t(std::count_if(chunks.begin(), chunks.end(), IsMapped)), chunksBefore + 1);
#endif
}

// Where a block comes from, by its size: small arrays (a deque's node of two records) take slots
// like single records; blocks of a chunk or more are mapped on their own, aligned, in huge pages,
// and go back to the system when freed; the sizes between come from the heap.
TEST(zdSpanPool, ABlockComesFromASlotTheHeapOrAMappingOfItsOwnBySize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves spans under AddressSanitizer";
#else
    enum class Source { Slot, Heap, Mapping };
    struct Case {
        const char* what;
        std::size_t bytes;
        Source source;
    };
    const Case cases[] = {
        {"two records of 232 bytes", 2 * 232, Source::Slot},
        {"the largest slot", zdSpanPool::kLargestSlotBytes, Source::Slot},
        {"a byte more than the largest slot", zdSpanPool::kLargestSlotBytes + 1, Source::Heap},
        {"a byte less than a chunk", zdSpanPool::kChunkBytes - 1, Source::Heap},
        {"a chunk", zdSpanPool::kChunkBytes, Source::Mapping},
        {"two chunks and a byte", 2 * zdSpanPool::kChunkBytes + 1, Source::Mapping},
    };
    zdSpanPoolAllocator<char> allocator;
    zdSpanPool::HeldChunks(); // the pool's shared stock comes from the heap on first use
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long before = AllocationCount();
        char* block = allocator.allocate(c.bytes);
        const long heapBlocks = AllocationCount() - before;
        std::memset(block, 7, c.bytes);
        EXPECT_EQ(heapBlocks, c.source == Source::Heap ? 1 : 0);
        if (c.source == Source::Mapping) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % zdSpanPool::kChunkBytes, 0u);
            if (KernelHasHugePages()) {
                EXPECT_NE(MappingFlags(block).find(" hg "), std::string::npos);
            }
        }
        allocator.deallocate(block, c.bytes);
        if (c.source == Source::Mapping) {
            EXPECT_FALSE(IsMapped(block));
        }
    }
#endif
}

// A reader walking a big block once gives back the whole chunks it has read: they read as zeros
// afterwards, while the partial chunks at either end of the range keep their bytes, as does the
// rest of the block.
TEST(zdSpanPool, DiscardingGivesBackOnlyTheWholeChunksOfTheRange) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves spans under AddressSanitizer";
#else
    constexpr std::size_t kChunk = zdSpanPool::kChunkBytes;
    const std::size_t bytes = 4 * kChunk;
    auto* block = static_cast<unsigned char*>(zdSpanPool::Allocate(bytes));
    std::memset(block, 9, bytes);
    // From inside the first chunk to inside the third: only the second is whole.
    zdSpanPool::DiscardChunks(block + kChunk / 2, block + 2 * kChunk + kChunk / 2);
    auto countOf = [&](std::size_t from, std::size_t to, unsigned char value) {
        return std::count(block + from, block + to, value);
    };
    EXPECT_EQ(countOf(0, kChunk, 9), std::ptrdiff_t(kChunk));
    EXPECT_EQ(countOf(kChunk, 2 * kChunk, 0), std::ptrdiff_t(kChunk));
    EXPECT_EQ(countOf(2 * kChunk, bytes, 9), std::ptrdiff_t(2 * kChunk));
    // An empty or backward range, and one within a chunk, give back nothing.
    zdSpanPool::DiscardChunks(block + 3 * kChunk, block + 3 * kChunk);
    zdSpanPool::DiscardChunks(block + 3 * kChunk + 10, block + 3 * kChunk + kChunk - 10);
    zdSpanPool::DiscardChunks(block + bytes, block);
    EXPECT_EQ(countOf(2 * kChunk, bytes, 9), std::ptrdiff_t(2 * kChunk));
    // The block is still whole and can be written and freed.
    std::memset(block, 3, bytes);
    EXPECT_EQ(countOf(0, bytes, 3), std::ptrdiff_t(bytes));
    zdSpanPool::Free(block, bytes);
    EXPECT_FALSE(IsMapped(block));
#endif
}

} // namespace zdSpanAllocationTest
