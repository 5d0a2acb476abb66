// Replaying a toolpath runs once per move for every output, simulation step and drawing: it must
// not touch the heap per move.  The test program counts every allocation
// (tests/support/AllocationCounter).
#include "app/document/job/AppJob.h"
#include "mcToolpathTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include "machining/mcMoveWriter.h"
#include "machining/mcToolpathOutputState.h"

namespace mcToolpathAllocationTest {

namespace {

// Swallows every move.
class NullOutput : public mcToolpathOutput {
public:
    bool SupportsFeature(int32_t feature) const override { return feature == kFeatureRapidPlungeToStartZ; }
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    bool OutputMove(const mcToolpathMove* move, bool) override {
        ++count;
        sum += move->x;
        return true;
    }
    bool EndOutput() override { return true; }
    long count = 0;
    double sum = 0.0;
};
} // namespace

TEST(mcToolpathAllocation, ReplayDoesNotAllocatePerMove) {
    AppJobGuard guard;
    SetTestMaterial(true);
    constexpr int kCuts = 2000;
    auto toolpath = MakeToolpath(QByteArray());
    mcMoveBlock block;
    ASSERT_TRUE(mcMoveWriter::Build(
        [&](mcMoveWriter& writer) {
            mcMovePoint current{0, 0, 20, 0};
            writer.WritePoint(kMoveStart, current.Point());
            for (int i = 0; i < kCuts; ++i) {
                toolpath->AppendLink(current, {float(i % 50), float(i / 50), -1, 0}, writer,
                                     GetAppMaterialBlock());
                const mcMovePoint next{current.x + 0.5f, current.y, -1, 0};
                writer.WriteLine(kMoveFeed, current.Point(), next.Point());
                current = next;
            }
            toolpath->AppendRetract(current, writer, GetAppMaterialBlock());
            writer.WritePoint(kMoveEnd, current.Point());
        },
        block, nullptr));
    ASSERT_TRUE(toolpath->SetMoveData(std::move(block)));

    NullOutput output;
    mcToolpathOutputState state(toolpath.get(), &output);
    const long before = AllocationCount();
    ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_GT(output.count, 4 * kCuts);

    // A replay that makes its own state allocates for that state only, whatever the move count.
    const long ownStateBefore = AllocationCount();
    ASSERT_TRUE(toolpath->OutputMoves(&output, nullptr));
    EXPECT_LT(AllocationCount() - ownStateBefore, 20);
}

} // namespace mcToolpathAllocationTest
