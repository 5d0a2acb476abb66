/*
 * Exercises an arena allocator whose static calls act on the gpcHeap object alive at the time, so
 * a test gets memory by building an arena on the stack. HeapAllocationCount shows whether a
 * request reached the heap or was met from the block pool. Polygons allocate through the same
 * calls and must cope with outliving their arena.
 */
#include "geometry/gpcHeap.h"
#include "geometry/gpcBlockPool.h"
#include "geometry/gpcPolygon.h"

#include <gtest/gtest.h>

#include <string>

namespace gpcHeapTest {

namespace {
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const gpcError& e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(gpcHeap, OnlyOneArenaIsActiveAtATime) {
    EXPECT_EQ(gpcHeap::Active(), nullptr);
    {
        gpcHeap arena(1000000, 0, 40, 1000);
        EXPECT_EQ(gpcHeap::Active(), &arena);
        EXPECT_TRUE(arena.HasBlockPool());
        EXPECT_THROW(gpcHeap(1000000, 0, 40, 1000), gpcError);
        EXPECT_EQ(gpcHeap::Active(), &arena);
    }
    EXPECT_EQ(gpcHeap::Active(), nullptr);
}

TEST(gpcHeap, EveryAllocationOutsideAnArenaFails) {
    EXPECT_EQ(MessageOf([] { gpcHeap::Malloc(10); }), "gpcHeap::Malloc - no heap");
    int dummy = 0;
    EXPECT_EQ(MessageOf([&] { gpcHeap::Free(&dummy); }), "gpcHeap::Free - no heap");
    EXPECT_EQ(MessageOf([] { gpcHeap::MallocFromHeap(10); }), "gpcHeap::MallocFromHeap - no heap");
    // FreeToHeap reports its failure under the name gpcHeap::Free, whereas MallocFromHeap uses its
    // own name.
    EXPECT_EQ(MessageOf([&] { gpcHeap::FreeToHeap(&dummy); }), "gpcHeap::Free - no heap");
    // Freeing null and asking for 0 bytes need no arena: neither raises an error.
    EXPECT_EQ(MessageOf([] { gpcHeap::Free(nullptr); }), "no error");
    EXPECT_EQ(gpcHeap::Malloc(0), nullptr);
    gpc_polygon polygon;
    const gpc_vertex v[3] = {{0, 0}, {1, 0}, {0, 1}};
    const gpc_vertex_list list{3, const_cast<gpc_vertex*>(v)};
    EXPECT_EQ(MessageOf([&] { gpc_add_contour(&polygon, &list, 0); }), "gpcHeap::Malloc - no heap");
}

TEST(gpcHeap, FreedBlockIsHandedOutAgain) {
    gpcHeap arena(1000000, 0, 40, 1000);
    void* a = gpcHeap::Malloc(40);
    // One heap allocation now backs the pool; the two later 40-byte requests must leave this count
    // at 1.
    const size_t chunks = arena.HeapAllocationCount();
    EXPECT_EQ(chunks, 1u);
    gpcHeap::Free(a);
    EXPECT_EQ(gpcHeap::Malloc(40), a);
    void* b = gpcHeap::Malloc(40);
    EXPECT_NE(b, a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(double), 0u);
    EXPECT_EQ(arena.HeapAllocationCount(), chunks);
}

TEST(gpcHeap, OtherSizesComeFromTheHeap) {
    gpcHeap arena(1000000, 0, 40, 1000);
    const size_t before = arena.HeapAllocationCount();
    void* big = gpcHeap::Malloc(100);
    EXPECT_EQ(arena.HeapAllocationCount(), before + 1);
    gpcHeap::Free(big);
    EXPECT_EQ(arena.HeapAllocationCount(), before);
}

TEST(gpcHeap, ArenaWithoutPoolUsesTheHeapAlone) {
    gpcHeap arena(0, 0, 0, 0);
    EXPECT_FALSE(arena.HasBlockPool());
    void* p = gpcHeap::Malloc(40);
    EXPECT_EQ(arena.HeapAllocationCount(), 1u);
    gpcHeap::Free(p);
    EXPECT_EQ(arena.HeapAllocationCount(), 0u);
}

TEST(gpcHeap, LimitedHeapReportsExhaustion) {
    gpcHeap arena(0, 1000, 40, 1000);
    // 40 is the block size, so this fails in the pool's path; 2000 fails in the heap's own, with
    // another message. The 500 bytes below still fit after both failures.
    EXPECT_EQ(MessageOf([] { gpcHeap::Malloc(40); }), "Heap::MallocFast - failed");
    EXPECT_EQ(MessageOf([] { gpcHeap::Malloc(2000); }), "Heap::MallocFromHeap - HeapAlloc failed");
    gpcHeap::Free(gpcHeap::Malloc(500));
}

TEST(gpcHeap, EndingTheArenaReleasesWhatWasLeft) {
    // Run under the sanitizers this shows no leak: the arena frees its heap as a whole.
    gpcHeap arena(1000000, 0, 40, 1000);
    // Half the requests, 2500, ask for 24 bytes and reach the heap one by one; the pool's memory
    // for the 40-byte ones takes the count above 2500.
    for (int i = 0; i < 5000; ++i)
        gpcHeap::Malloc(i % 2 ? 40 : 24);
    EXPECT_GT(arena.HeapAllocationCount(), 2500u);
}

TEST(gpcPolygon, PolygonsOfAnEndedArenaAreNotFreedInTheNext) {
    // Declared before both arenas, so that it outlives the first and can be reset while the second
    // is active.
    gpcPolygonPtr stale(new gpc_polygon);
    {
        gpcHeap first(1000000, 0, 40, 1000);
        const gpc_vertex v[3] = {{0, 0}, {1, 0}, {0, 1}};
        const gpc_vertex_list list{3, const_cast<gpc_vertex*>(v)};
        gpc_add_contour(stale.get(), &list, 0);
        EXPECT_EQ(stale->num_contours, 1);
    }
    gpcHeap second(1000000, 0, 40, 1000);
    const gpc_vertex v[3] = {{0, 0}, {1, 0}, {0, 1}};
    const gpc_vertex_list list{3, const_cast<gpc_vertex*>(v)};
    EXPECT_THROW(gpc_add_contour(stale.get(), &list, 0), gpcError);
    stale.reset(); // must not hand the first arena's memory to the second
    EXPECT_EQ(second.HeapAllocationCount(), 0u);
}

TEST(gpcPolygon, ClipRejectsNonFiniteVertices) {
    gpcHeap arena(1000000, 0, 40, 1000);
    // Declared after the arena, so they are destroyed before it and release their contours while
    // it is active.
    gpcPolygonPtr a(new gpc_polygon), b(new gpc_polygon), result(new gpc_polygon);
    const gpc_vertex v[3] = {{0, 0}, {std::nan(""), 0}, {0, 1}};
    const gpc_vertex_list list{3, const_cast<gpc_vertex*>(v)};
    // Adding the contour accepts the NaN; it is the clip that refuses it.
    gpc_add_contour(a.get(), &list, 0);
    EXPECT_THROW(gpc_polygon_clip(GPC_UNION, a.get(), b.get(), result.get()), gpcError);
}

} // namespace gpcHeapTest
