// The recalculation's shared fields reach every per-kind request through the one builder.
#include "calc/calcRequestBuilder.h"
#include "calc/calcDrilling.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "machining/mcMaterialBlock.h"
#include "util/utDiagnostics.h"
#include "util/utUuid.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

namespace calcRequestBuilderTest {

// Drops what is reported; only its address matters here, to see that the request carries it on.
class NullSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};

// Owns the objects that the requests point to, so it must outlive them. The values differ from
// what a fresh request would be expected to hold, so a field that was not copied shows up.
struct Shared {
    mcMaterialBlock block;
    NullSink sink;
    zdProgress progressObject{QStringLiteral("Recalculating")};
    zdProgress* progress = &progressObject;
    calcRecalcRequest Recalc() {
        calcRecalcRequest recalc;
        recalc.job = utJobContext::Inches();
        recalc.block = &block;
        recalc.posData.SafeZGap = 0.75;
        recalc.wrappedDrawing = true;
        recalc.progress = progress;
        recalc.diagnostics = &sink;
        return recalc;
    }
};

// Checks the fields common to the four kinds. Progress is not among them: the callers compare it
// for profile, carving and pocket, and the drilling request is checked without it.
template <class Request> void ExpectShared(const Request& made, Shared& shared) {
    EXPECT_FALSE(made.job.InMM());
    EXPECT_EQ(made.block, &shared.block);
    EXPECT_EQ(made.posData.SafeZGap, 0.75);
    EXPECT_TRUE(made.wrappedDrawing);
    EXPECT_EQ(made.diagnostics, &shared.sink);
}

TEST(calcRequestBuilder, EveryKindGetsTheSharedFields) {
    Shared shared;
    const calcRecalcRequest recalc = shared.Recalc();
    const auto profile = calcRequestFromRecalc<calcProfileRequest>(recalc);
    ExpectShared(profile, shared);
    EXPECT_EQ(profile.progress, shared.progress);
    const auto carving = calcRequestFromRecalc<calcGravixRequest>(recalc);
    ExpectShared(carving, shared);
    EXPECT_EQ(carving.progress, shared.progress);
    const auto pocket = calcRequestFromRecalc<calcPocketRequest>(recalc);
    ExpectShared(pocket, shared);
    EXPECT_EQ(pocket.progress, shared.progress);
    ExpectShared(calcRequestFromRecalc<calcDrillingRequest>(recalc), shared);
}

TEST(calcRequestBuilder, LeavesTheKindsOwnFieldsUnset) {
    Shared shared;
    const auto profile = calcRequestFromRecalc<calcProfileRequest>(shared.Recalc());
    // The shared request has no tool or record to give; these stay empty until the code for that
    // kind fills them in.
    EXPECT_FALSE(profile.cutter);
    EXPECT_EQ(profile.record, nullptr);
    EXPECT_FALSE(profile.interactive);
    const auto carving = calcRequestFromRecalc<calcGravixRequest>(shared.Recalc());
    EXPECT_FALSE(carving.carveCutter);
    EXPECT_FALSE(carving.flatCutter);
}

TEST(calcRequestBuilder, AMadeToolpathTakesTheStoredIdsAndNoneTakesTheReason) {
    GUID id, groupId;
    utUuidCreate(&id);
    utUuidCreate(&groupId);
    calcRecalcResult result;
    // With no toolpath the reason goes into the result and nothing is added, so the ids are not
    // used.
    EXPECT_FALSE(calcPlaceRecalcToolpath(nullptr, "NoneMade", id, groupId, result));
    EXPECT_STREQ(result.messageId, "NoneMade");
    EXPECT_TRUE(result.toolpaths.empty());

    auto made = std::make_unique<mcToolpath>();
    const mcToolpath* raw = made.get();
    ASSERT_TRUE(calcPlaceRecalcToolpath(std::move(made), "unused", id, groupId, result));
    ASSERT_EQ(result.toolpaths.size(), 1u);
    // The same object is expected: the toolpath is moved into the result, which keeps `raw` valid
    // for the checks of its id and group.
    EXPECT_EQ(result.toolpaths[0].get(), raw);
    EXPECT_TRUE(utUuidEqual(&raw->GetId(), &id));
    EXPECT_TRUE(raw->IsInGroup(groupId));
}

} // namespace calcRequestBuilderTest
