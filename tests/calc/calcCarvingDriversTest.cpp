// Stored profile and V-carve toolpaths rebuilt from their parameters by the recalculation.
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "app/document/job/AppJob.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxGeometryFilter.h"
#include "calc/calcCarvingDrivers.h"
#include "calc/calcGravix.h"
#include "calc/calcProfile.h"
#include "calc/calcRecalculation.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcVBitTool.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace calcCarvingDriversTest {

using Box = std::array<double, 4>;

// Calculates toolpaths straight from parameter records, stores them in a manager, then has
// RecalculateToolpath rebuild them from what they carry and compares the two. Both drivers are
// registered for each test. The registry, manager, sink and source boxes are shared between the
// test body and the requests built here.
class CarvingRecalc : public ::testing::Test {
protected:
    void SetUp() override {
        calcRegisterProfileDriver(drivers);
        calcRegisterGravixDriver(drivers);
    }
    // Builds a fresh request that borrows the fixture's sink and boxes, so it must not outlive the
    // test. Neither `layers` nor `tabs` is set here; a test that needs one adds it to the returned
    // copy.
    calcRecalcRequest Request() {
        calcRecalcRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        // The callback captures `this` and reads `boxes` when it is called, not when the request
        // is built. Changing `boxes` before a recalculation therefore changes the vectors it is
        // given.
        request.vectors = [this](const mcToolpath&) { return Rectangles(boxes); };
        request.diagnostics = &sink;
        return request;
    }
    // Compares coordinates with plain ==, without a tolerance: the same parameters and vectors
    // have to give bit-for-bit equal positions, in the same order.
    static void ExpectSameCuts(const std::vector<gePoint3>& a, const std::vector<gePoint3>& b) {
        // Guards the indexing of `b` below. A failed ASSERT leaves only this helper, so the
        // calling test goes on.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z) << i;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    CalcJob job;
    mcToolpathManager manager;
    calcRecalcDriverRegistry drivers;
    RecordingSink sink{IDOK};
    // The one rectangle that toolpaths are first calculated from. RecalculatedBounds later swaps
    // the list to make the stored vectors differ.
    std::vector<Box> boxes{{50, 30, 90, 50}};
};

// The rebuilt profile has to take the old one's place: still one toolpath in the manager, with the
// same id and the same cuts.
TEST_F(CarvingRecalc, ProfileIsRebuiltWithTheSameMoves) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile 1");
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    // Set away from zero so that a rebuild which lost the allowance would not reproduce the cuts.
    record.Allowance = 0.5;
    calcProfileRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    calcProfileResult made = CalculateProfileToolpath(*Rectangles(boxes), request);
    ASSERT_TRUE(made.toolpath) << made.messageId;
    // The cuts and the id are read before AddToolpath, because std::move gives the toolpath away
    // and `made.toolpath` cannot be used after it.
    const std::vector<gePoint3> before = CutPoints(*made.toolpath);
    const GUID id = made.toolpath->GetId();
    manager.AddToolpath(std::move(made.toolpath));
    ASSERT_TRUE(RecalculateToolpath(manager, manager.GetToolpath(0), drivers, Request()));
    ASSERT_EQ(manager.GetCount(), 1);
    // The toolpath is looked up again by index, since a pointer taken before the recalculation may
    // no longer be the stored object.
    EXPECT_EQ(manager.GetToolpath(0)->GetId(), id);
    ExpectSameCuts(CutPoints(*manager.GetToolpath(0)), before);
}

// A recalculation cannot ask: a profile whose tabs are missing is not rebuilt without them.
TEST_F(CarvingRecalc, ProfileWithTabsThatCannotBeLaidIsKept) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile 1");
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    calcProfileRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    calcProfileResult made = CalculateProfileToolpath(*Rectangles(boxes), request);
    ASSERT_TRUE(made.toolpath);
    // The profile was calculated without tabs; only its stored parameter now asks for them.
    // Request() supplies no `tabs` callback, so the recalculation has nothing to lay them from and
    // must refuse.
    made.toolpath->SetBool(QStringLiteral("_ppdUseTabs"), true);
    mcToolpath* stored = made.toolpath.get();
    manager.AddToolpath(std::move(made.toolpath));
    EXPECT_FALSE(RecalculateToolpath(manager, stored, drivers, Request()));
    // Compares the pointer, not the id: a rebuilt profile keeps its id, so only the address shows
    // that the original object was left in place.
    EXPECT_EQ(manager.GetToolpath(0), stored);
}

// The drawing's tabs: one 8 mm tab half way along each path's longest straight span.
class MidSpanTabs : public calcTabTransfer {
public:
    static constexpr double kTabLength = 8.0; // mm
    bool SourceHasTabs() const override { return true; }
    bool TransferTabs(zdContourGroup& paths, double, double searchWidth, double thickness, bool,
                      double) const override {
        // Counted on entry, so a call that fails to lay a tab counts too.
        ++transfers;
        bool all = true;
        for (zdContour* c : paths.Contours()) {
            const zdSpan* longest = nullptr;
            for (zdSpanPosition pos = c->GetHeadPosition(); pos;) {
                const zdSpan* span = c->GetNext(pos);
                // Arcs are skipped, and the strict comparison keeps the first of equally long
                // spans. The choice is therefore the same on each run, which the exact comparison
                // of cuts depends on.
                if (!span->IsArcType() && (!longest || span->ChordLength() > longest->ChordLength()))
                    longest = span;
            }
            // A contour made only of arcs leaves `longest` null. The default points merely keep
            // these lines valid, as the null test below stops before they are used.
            const gePoint2 a = longest ? longest->StartPoint().XY() : gePoint2();
            const gePoint2 b = longest ? longest->EndPoint().XY() : gePoint2();
            // The tab goes at the chord's midpoint: a span from (50, 30) to (90, 30) gets it at
            // (70, 30). `all` stands last so that each contour is still tried after an earlier one
            // failed, while one failure keeps the result false. The tab has to exist before its Z
            // moves are added.
            all = longest &&
                  c->CreateTab(gePoint2((a.x + b.x) / 2, (a.y + b.y) / 2), kTabLength, thickness,
                               searchWidth) &&
                  c->AddZMovesToTabs(false) && all;
        }
        // True only if each contour received its tab; a group without contours also gives true.
        return all;
    }
    // Mutable because TransferTabs is const. The test reads it to see whether a recalculation
    // asked for tabs again.
    mutable int transfers = 0;
};

// A tabbed profile is rebuilt with its tabs when the request carries the drawing's tabs: the same
// cuts as the calculation that made it, rising to the tab height over each tab.
TEST_F(CarvingRecalc, TabbedProfileIsRebuiltWithItsTabs) {
    constexpr double kCutDepth = 6.0;     // mm
    constexpr double kTabThickness = 2.0; // mm
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile 1");
    record.CutDepth = kCutDepth;
    record.Tolerance = 0.01;
    record.UseTabs = true;
    record.TabThickness = kTabThickness;
    const MidSpanTabs tabs;
    calcProfileRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.tabTransfer = &tabs;
    request.diagnostics = &sink;
    calcProfileResult made = CalculateProfileToolpath(*Rectangles(boxes), request);
    ASSERT_TRUE(made.toolpath) << made.messageId;
    const std::vector<gePoint3> before = CutPoints(*made.toolpath);
    // Looks for a cut at the top of a tab: -6.0 + 2.0 gives Z -4.0. Without this check the later
    // comparison would also pass if neither calculation had made tabs.
    const bool risesOverTabs = std::any_of(before.begin(), before.end(), [&](const gePoint3& p) {
        return std::fabs(p.z - (-kCutDepth + kTabThickness)) < 1e-9;
    });
    ASSERT_TRUE(risesOverTabs) << "the made profile has its tabs";
    const GUID id = made.toolpath->GetId();
    manager.AddToolpath(std::move(made.toolpath));

    calcRecalcRequest again = Request();
    // Hands over the same `tabs` object the first calculation used, by reference, so it has to
    // live until the recalculation is done.
    again.tabs = [&tabs](const mcToolpath&) -> const calcTabTransfer* { return &tabs; };
    const int transfersBefore = tabs.transfers;
    ASSERT_TRUE(RecalculateToolpath(manager, manager.GetToolpath(0), drivers, again))
        << (sink.reported.empty() ? "" : sink.reported.back());
    // Shows that the tabs were laid anew during the recalculation and not just carried over with
    // the old moves.
    EXPECT_GT(tabs.transfers, transfersBefore);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0)->GetId(), id);
    ExpectSameCuts(CutPoints(*manager.GetToolpath(0)), before);
}

// Only the carving is passed to the recalculation, yet both toolpaths must come back with
// unchanged cuts and in their old places.
TEST_F(CarvingRecalc, VCarveAndItsFlatAreaAreRebuiltAsAGroup) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 20.0;
    data.Stepdown = 50.0;
    data.Stepover = 2.0;
    const mcVBitTool vbit(90.0, data);
    auto mill = CalcEndMill(6.0, 1.5);
    mcGravixParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    record.DoFlatBottom = true;
    record.FlatDepth = 3.0;
    // A fresh id goes into the record before the calculation, so that the carving and its flat
    // area are made as a group.
    utUuidCreate(&record.GroupId);
    mcPocketParameterData flatArea(utJobContext::Millimetres());
    flatArea.Tolerance = 0.01;
    calcGravixRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.flatCutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.flatArea = &flatArea;
    request.diagnostics = &sink;
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    // Filled with push_back because a vector of unique_ptr cannot be copied from an initializer
    // list. It is moved into the calculation below and holds nothing to reuse afterwards.
    regions.push_back(Rectangles(boxes));
    calcGravixResult made = CalculateGravixToolpath(std::move(regions), request);
    ASSERT_TRUE(made.carving && made.flatArea) << made.messageId;
    const std::vector<gePoint3> carved = CutPoints(*made.carving), flat = CutPoints(*made.flatArea);
    // The order matters: the flat area becomes index 0 and the carving index 1, and the lines
    // below rely on it.
    manager.AddToolpath(std::move(made.flatArea));
    manager.AddToolpath(std::move(made.carving));
    const GUID carvingId = manager.GetToolpath(1)->GetId();
    ASSERT_TRUE(RecalculateToolpath(manager, manager.GetToolpath(1), drivers, Request()));
    // Still two: a rebuild that added its results beside the old pair would give four, or three if
    // only one were added.
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetToolpath(1)->GetId(), carvingId);
    // The type is checked as well as the cuts, so a swap of the two positions shows up by name.
    EXPECT_EQ(manager.GetToolpath(0)->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("AreaClearToolpath"));
    ExpectSameCuts(CutPoints(*manager.GetToolpath(0)), flat);
    ExpectSameCuts(CutPoints(*manager.GetToolpath(1)), carved);
}

// A drawing of two layers with a square on each; the toolpath's stored filter picks layer "A",
// the square the toolpath was first calculated for.  The stored vectors answer the other square,
// so a recalculation shows which of the two it took.
class FilteredCarvingRecalc : public CarvingRecalc {
protected:
    void SetUp() override {
        CarvingRecalc::SetUp();
        // `boxes` still holds the default rectangle here, so layer "A" gets the one the tests
        // calculate from.
        AddSquare("A", boxes.front());
        AddSquare("B", kOtherSquare);
    }
    void AddSquare(const char* layerName, const Box& box) {
        auto layer = std::make_unique<gxCadLayer>(QString::fromLatin1(layerName));
        // Kept because the layer is moved into the drawing on the next line but still needs its
        // object added.
        gxCadLayer* raw = layer.get();
        ASSERT_TRUE(drawing.AddLayer(std::move(layer), -1));
        std::unique_ptr<zdContourGroup> shape = Rectangles({box});
        // `shape` owns its contour and is destroyed at the end of this method, so the drawing's
        // object gets a clone.
        auto object = std::make_unique<gxCadContour>((*shape->Contours().begin())->Clone());
        ASSERT_TRUE(raw->AddObject(object.release(), true));
    }
    // Writes the filter into the toolpath's own parameters, where the recalculation can find it.
    // Call it before the toolpath is moved into the manager.
    static void StoreFilterOfLayerA(mcToolpath& toolpath) {
        gxGeometryFilter filter(utJobContext::Millimetres());
        filter.FilterUsed = true;
        filter.SelectClosed = true;
        filter.OnlyOnLayers = true;
        filter.LayerNames << QStringLiteral("A");
        filter.WriteParameters(&toolpath);
    }
    // Recalculates `stored` with the drawing given and the other square as its stored vectors;
    // the bounds of the toolpath then at `index`.
    geBox2 RecalculatedBounds(mcToolpath* stored, int index) {
        // From here on the vectors callback answers the other square, for the rest of the test.
        // The expected bounds must therefore come from a calculation made earlier.
        boxes = {kOtherSquare};
        calcRecalcRequest request = Request();
        request.layers = &drawing;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // box.
        EXPECT_TRUE(RecalculateToolpath(manager, stored, drivers, request))
            << (sink.reported.empty() ? "" : sink.reported.back());
        return manager.GetToolpath(index)->GetXYBounds();
    }
    static void ExpectSameBounds(const geBox2& got, const geBox2& expected) {
        EXPECT_DOUBLE_EQ(got.min.x, expected.min.x);
        EXPECT_DOUBLE_EQ(got.min.y, expected.min.y);
        EXPECT_DOUBLE_EQ(got.max.x, expected.max.x);
        EXPECT_DOUBLE_EQ(got.max.y, expected.max.y);
    }

    // Differs from the default {50, 30, 90, 50} in all four numbers, so a toolpath cut from the
    // wrong square cannot match the expected bounds.
    static constexpr Box kOtherSquare{10, 10, 30, 20};
    gxCadLayerManager drawing;
};

// The drawing and the stored vectors disagree on purpose: equal bounds mean that the filter's
// layer won over the vectors callback.
TEST_F(FilteredCarvingRecalc, ProfileTakesTheStoredFiltersVectors) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile 1");
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    calcProfileRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    calcProfileResult made = CalculateProfileToolpath(*Rectangles(boxes), request);
    ASSERT_TRUE(made.toolpath) << made.messageId;
    StoreFilterOfLayerA(*made.toolpath);
    const geBox2 first = made.toolpath->GetXYBounds();
    manager.AddToolpath(std::move(made.toolpath));
    ExpectSameBounds(RecalculatedBounds(manager.GetToolpath(0), 0), first);
}

// The same conflict for the V-carve driver. No flat bottom or flat cutter is set, so the carving
// is the only toolpath stored and sits at index 0.
TEST_F(FilteredCarvingRecalc, VCarveTakesTheStoredFiltersVectors) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 20.0;
    data.Stepdown = 50.0;
    data.Stepover = 2.0;
    const mcVBitTool vbit(90.0, data);
    mcGravixParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    calcGravixRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    regions.push_back(Rectangles(boxes));
    calcGravixResult made = CalculateGravixToolpath(std::move(regions), request);
    ASSERT_TRUE(made.carving) << made.messageId;
    StoreFilterOfLayerA(*made.carving);
    const geBox2 first = made.carving->GetXYBounds();
    manager.AddToolpath(std::move(made.carving));
    ExpectSameBounds(RecalculatedBounds(manager.GetToolpath(0), 0), first);
}

} // namespace calcCarvingDriversTest
