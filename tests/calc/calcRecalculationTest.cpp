/*
 * Recalculates stored toolpaths through a registry of drivers and checks what the toolpath manager
 * holds afterwards. The tests store toolpaths, set the boxes that serve as the drawing's present
 * vectors, and run one toolpath or all of them with a request that reads those boxes. The
 * editing-dialog key on a toolpath decides which driver runs. After a success the rebuilt
 * toolpaths stand in the manager under the old ids, so they are fetched again; after a failure the
 * stored object itself is still there. Messages to the user collect in a sink that the tests
 * compare as a whole.
 */
#include "RecalcTestSupport.h"
#include "app/document/job/AppJob.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxGeometryFilter.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcEditingForms.h"
#include "calc/calcPocket.h"
#include "calc/calcRecalculation.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathManager.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace calcRecalculationTest {

using Box = std::array<double, 4>;

// Holds the manager, drivers and message sink of one test. Its requests capture the fixture by
// pointer and are meant to be used within the test that made them.
class Recalculation : public ::testing::Test {
protected:
    void SetUp() override {
        calcRegisterPocketDriver(drivers);
        calcRegisterDrillingDriver(drivers);
    }
    // The vectors the toolpaths are recalculated for: `boxes`, or none.
    calcRecalcRequest Request() {
        calcRecalcRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        // Reads `boxes` when it is called, not when the request is built, and ignores which
        // toolpath is asking: in a run over several toolpaths they all get the same vectors. Null
        // means that the vectors are gone.
        request.vectors = [this](const mcToolpath&) {
            return boxes.empty() ? std::unique_ptr<zdContourGroup>() : Rectangles(boxes);
        };
        request.diagnostics = &sink;
        return request;
    }
    // A pocket with an area-clearance toolpath: two toolpaths of one group.
    void AddPocketGroup(const QString& name, const std::vector<Box>& shape) {
        mcPocketParameterData record(utJobContext::Millimetres());
        record.Name = name;
        record.CutDepth = 3.0;
        record.Tolerance = 0.01;
        record.UseAreaClearTool = true;
        // One new id for both toolpaths makes them a group, and each call of this helper makes a
        // group of its own.
        utUuidCreate(&record.GroupId);
        // The 3 mm tool cuts the pocket and the 12 mm tool clears the area; the diameters later
        // show which toolpath kept which tool.
        auto small = CalcEndMill(3.0, 3.0);
        auto large = CalcEndMill(12.0, 3.0);
        calcPocketRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(small.get(), request.job);
        request.clearanceCutter = calcResolveCutter(large.get(), request.job);
        request.record = &record;
        request.diagnostics = &sink;
        calcPocketResult made = CalculatePocketToolpath(*Rectangles(shape), request);
        // A failed assertion leaves only this helper, not the calling test, which then goes on
        // without the two toolpaths.
        ASSERT_TRUE(made.toolpath && made.clearanceToolpath) << made.messageId;
        made.toolpath->SetName(name);
        // The pocket goes in before its clearance toolpath; a test below relies on finding them at
        // 0 and 1 in an otherwise empty manager.
        manager.AddToolpath(std::move(made.toolpath));
        manager.AddToolpath(std::move(made.clearanceToolpath));
    }

    CalcJob job;
    mcToolpathManager manager;
    calcRecalcDriverRegistry drivers;
    RecordingSink sink{IDOK};
    std::vector<Box> boxes;
};

TEST_F(Recalculation, DrillingDriverRebuildsInPlaceForTheVectorsNow) {
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}}));
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Other"), 3.0, {{50, 50, 60, 60}}));
    mcToolpath* stored = manager.GetToolpath(0);
    const GUID id = stored->GetId();
    // Holes are drilled at the centre of a box. This one spans 30 to 40 in x, so the hole is
    // expected at 35 instead of the stored 15.
    boxes = {{30, 10, 40, 20}};
    ASSERT_TRUE(RecalculateToolpath(manager, stored, drivers, Request()));
    ASSERT_EQ(manager.GetCount(), 2);
    mcToolpath* rebuilt = manager.GetToolpath(0);
    EXPECT_EQ(rebuilt->GetId(), id);
    EXPECT_EQ(rebuilt->GetName(), QStringLiteral("Holes"));
    EXPECT_FLOAT_EQ(float(rebuilt->GetXYBounds().min.x), 35.0f) << "the hole moved to the new centre";
}

// A second recalculation, an edit or a template looks for the same drawing objects.
TEST_F(Recalculation, RebuiltToolpathKeepsTheObjectsItWasMadeFrom) {
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}}));
    auto objects = std::make_unique<zeEntityGroup>();
    GUID object{};
    utUuidCreate(&object);
    objects->AddUuid(object);
    // The request carries no object ids, so the rebuilt toolpath can only have them if they are
    // taken over from the stored one.
    manager.GetToolpath(0)->SetEntityGroup(std::move(objects));
    boxes = {{30, 10, 40, 20}};
    ASSERT_TRUE(RecalculateToolpath(manager, manager.GetToolpath(0), drivers, Request()));
    const zeEntityGroup* kept = manager.GetToolpath(0)->GetEntityGroup();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->GetCount(), 1);
    EXPECT_EQ(kept->GetUuid(0), object);
}

// The stored toolpath stays when its vectors are gone (or the driver fails otherwise).
TEST_F(Recalculation, FailedDriverKeepsTheStoredToolpath) {
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}}));
    mcToolpath* stored = manager.GetToolpath(0);
    const int32_t bytes = stored->GetMoveByteCount();
    // With no boxes the request's callback returns null, which is how the driver learns that the
    // vectors are gone.
    boxes.clear();
    EXPECT_FALSE(RecalculateToolpath(manager, stored, drivers, Request()));
    ASSERT_EQ(manager.GetCount(), 1);
    // Compares the pointers: the very same object must remain, not an equal copy, and its
    // unchanged byte count shows that its moves were left alone.
    EXPECT_EQ(manager.GetToolpath(0), stored);
    EXPECT_EQ(stored->GetMoveByteCount(), bytes);
}

// One kind of toolpath that cannot be recalculated, and the message expected for it. `name`
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct UnsupportedCase {
    const char* name;
    const char* editingDialog;
    const char* messageId;
};

class UnsupportedKind : public Recalculation, public ::testing::WithParamInterface<UnsupportedCase> {};

TEST_P(UnsupportedKind, IsReportedAndKept) {
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}}));
    mcToolpath* stored = manager.GetToolpath(0);
    // Overwrites the key that would lead to the drilling driver, so an otherwise good toolpath
    // becomes one of the unsupported kind.
    stored->SetString(QString::fromLatin1(kCalcEditingDialogKey),
                      QString::fromLatin1(GetParam().editingDialog));
    // Vectors are supplied, so that the refusal can only come from the kind and not from a missing
    // shape.
    boxes = {{30, 10, 40, 20}};
    EXPECT_FALSE(RecalculateToolpath(manager, stored, drivers, Request()));
    EXPECT_EQ(sink.reported, (std::vector<std::string>{GetParam().messageId}));
    EXPECT_EQ(manager.GetToolpath(0), stored);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnsupportedKind,
                         ::testing::Values(UnsupportedCase{"Unknown", "uiNoSuchForm", kCalcUnknownRecalcId},
                                           UnsupportedCase{"Imported", kCalcImportedToolpathForm,
                                                           kCalcImportedRecalcId}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recalculation, RegisteredDriverRuns) {
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}}));
    mcToolpath* stored = manager.GetToolpath(0);
    stored->SetString(QString::fromLatin1(kCalcEditingDialogKey), QStringLiteral("uiTestForm"));
    int runs = 0;
    drivers.Register(QStringLiteral("uiTestForm"),
                     [&runs](mcToolpath& old, const calcRecalcRequest& request) {
                         ++runs;
                         // The driver is given the members of the group; a toolpath that belongs
                         // to none arrives as a group of just itself.
                         EXPECT_EQ(request.group, (std::vector<const mcToolpath*>{&old}));
                         // A result without toolpaths counts as a failure, which is why the call
                         // below returns false although the driver ran.
                         return calcRecalcResult{};
                     });
    EXPECT_FALSE(RecalculateToolpath(manager, stored, drivers, Request()));
    EXPECT_EQ(runs, 1);
}

// A recalculation replaces the whole group: the same two toolpaths, ids and group id.
TEST_F(Recalculation, PocketGroupIsReplacedAsAWhole) {
    AddPocketGroup(QStringLiteral("Pocket 1"), {{0, 0, 60, 40}});
    ASSERT_EQ(manager.GetCount(), 2);
    // Ids and group id are copied before the recalculation, because the toolpaths they are read
    // from are replaced by it.
    std::vector<GUID> ids{manager.GetToolpath(0)->GetId(), manager.GetToolpath(1)->GetId()};
    const GUID group = manager.GetToolpath(0)->GetGroupId();
    // Picks the pocket by its type, so the test does not depend on the order of the two members.
    mcToolpath* pocket = manager.FindToolpath(ids[0])->GetString(QStringLiteral("ToolpathType"), {}, false) ==
                                 QStringLiteral("Pocket")
                             ? manager.FindToolpath(ids[0])
                             : manager.FindToolpath(ids[1]);
    const double oldWidth = pocket->GetXYBounds().XLength();
    boxes = {{0, 0, 80, 40}};
    ASSERT_TRUE(RecalculateToolpath(manager, pocket, drivers, Request()));
    ASSERT_EQ(manager.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(manager.GetToolpath(i)->GetGroupId(), group);
        EXPECT_NE(std::find(ids.begin(), ids.end(), manager.GetToolpath(i)->GetId()), ids.end());
        // Both members must have grown, not only the one asked for. The box is 20 mm wider. Tool
        // centres stay a radius inside the walls, so the pocket spans about 60 - 3 = 57 before,
        // and the 12 mm tool about 80 - 12 = 68 after, just over the limit of 67; a larger margin
        // would fail.
        EXPECT_GT(manager.GetToolpath(i)->GetXYBounds().XLength(), oldWidth + 10.0);
    }
}

TEST_F(Recalculation, AllRecalculatesEachGroupOnceByItsFirstMember) {
    AddPocketGroup(QStringLiteral("Pocket 1"), {{0, 0, 60, 40}});
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}}));
    boxes = {{0, 0, 60, 40}};
    const QString first = manager.GetToolpath(0)->GetName();
    const calcRecalcAllResult all = RecalculateAllToolpaths(manager, drivers, Request());
    EXPECT_TRUE(all.allSucceeded);
    // Three toolpaths but two names: the group is listed once, under its first member, and each
    // name ends with a line break.
    EXPECT_EQ(all.okNames, first + QStringLiteral("\nHoles\n"));
    EXPECT_TRUE(all.failedNames.isEmpty());
    EXPECT_EQ(manager.GetCount(), 3);
}

TEST_F(Recalculation, CancelledProgressFailsEveryRemainingToolpath) {
    manager.AddToolpath(DrilledToolpath(QStringLiteral("A"), 3.0, {{10, 10, 20, 20}}));
    manager.AddToolpath(DrilledToolpath(QStringLiteral("B"), 3.0, {{30, 10, 40, 20}}));
    manager.AddToolpath(DrilledToolpath(QStringLiteral("C"), 3.0, {{50, 10, 60, 20}}));
    boxes = {{10, 10, 20, 20}};
    int asked = 0;
    const calcRecalcAllResult all =
        RecalculateAllToolpaths(manager, drivers, Request(), [&asked] { return ++asked > 1; });
    EXPECT_FALSE(all.allSucceeded);
    EXPECT_TRUE(all.cancelled);
    EXPECT_EQ(all.okNames, QStringLiteral("A\n"));
    EXPECT_EQ(all.failedNames, QStringLiteral("B\nC\n"));
}

// Asked through its area-clearance member, the pocket is still cut with the small tool.
TEST_F(Recalculation, PocketGroupThroughItsClearanceMemberKeepsEachTool) {
    AddPocketGroup(QStringLiteral("Pocket 1"), {{0, 0, 60, 40}});
    mcToolpath* clear = manager.GetToolpath(1);
    ASSERT_EQ(clear->GetString(QStringLiteral("ToolpathType"), {}, false),
              QStringLiteral("AreaClearToolpath"));
    const GUID pocketId = manager.GetToolpath(0)->GetId();
    const GUID clearId = clear->GetId();
    boxes = {{0, 0, 80, 40}};
    // The request comes in through the 12 mm toolpath, so a driver that took its cutter from the
    // toolpath asked for would cut the pocket with the wrong tool.
    ASSERT_TRUE(RecalculateToolpath(manager, clear, drivers, Request()));
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_DOUBLE_EQ(manager.FindToolpath(pocketId)->GetTool()->GetData().ToolDia, 3.0);
    EXPECT_DOUBLE_EQ(manager.FindToolpath(clearId)->GetTool()->GetData().ToolDia, 12.0);
}

// A drawing of two layers with a square on each.
class FilteredRecalculation : public Recalculation {
protected:
    // Adds a layer holding one closed square. The raw pointer is kept because the manager takes
    // over the layer before the object is added to it.
    void AddSquare(const char* layerName, const Box& box) {
        auto layer = std::make_unique<gxCadLayer>(QString::fromLatin1(layerName));
        gxCadLayer* raw = layer.get();
        ASSERT_TRUE(drawing.AddLayer(std::move(layer), -1));
        std::unique_ptr<zdContourGroup> shape = Rectangles({box});
        // Cloned because the contour belongs to `shape`, which is destroyed when the helper
        // returns.
        auto object = std::make_unique<gxCadContour>((*shape->Contours().begin())->Clone());
        ASSERT_TRUE(raw->AddObject(object.release(), true));
    }
    gxCadLayerManager drawing;
};

// Hiding a layer the stored filter names: its parts are left out, and the user is told.
TEST_F(FilteredRecalculation, HiddenLayerPartsAreReported) {
    AddSquare("A", {10, 10, 20, 20});
    AddSquare("B", {30, 10, 40, 20});
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Holes"), 3.0, {{10, 10, 20, 20}, {30, 10, 40, 20}}));
    mcToolpath* stored = manager.GetToolpath(0);
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.FilterUsed = true;
    filter.SelectClosed = true;
    filter.OnlyOnLayers = true;
    filter.LayerNames << QStringLiteral("A") << QStringLiteral("B");
    // Stores the filter on the toolpath, from where the recalculation reads which layers to
    // search.
    filter.WriteParameters(stored);
    drawing.GetLayerWithName(QStringLiteral("B"))->SetVisible(false);

    calcRecalcRequest request = Request();
    // `boxes` stays empty in this test, so the callback would return nothing; the parts have to be
    // found in this drawing through the stored filter.
    request.layers = &drawing;
    ASSERT_TRUE(RecalculateToolpath(manager, stored, drivers, request));
    const geBox2 holes = manager.GetToolpath(0)->GetXYBounds();
    // Equal minimum and maximum mean a single hole, at the centre of A's square. Had the square on
    // B been included, the maximum would be 35.
    EXPECT_FLOAT_EQ(float(holes.min.x), 15.0f);
    EXPECT_FLOAT_EQ(float(holes.max.x), 15.0f) << "only the hole on the shown layer";
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kGxHiddenLayerVectorsId}));
}

// Recalculation takes the material setup's default position data, not the toolpath's own.
TEST_F(Recalculation, RequestTakesTheValidatedDefaultPositionData) {
    mcToolpathPosData defaults = CalcJob::Position();
    defaults.SafeZGap = 8.0;
    // Below the safe height of 8 on purpose, so that validation has to raise it and report that it
    // did.
    defaults.HomeZ = 3.0f;
    SetDefaultToolpathPosData(defaults);
    const calcRecalcRequest request = calcMakeRecalcRequest(utJobContext::Millimetres(), job.Block(), &sink);
    EXPECT_DOUBLE_EQ(request.posData.SafeZGap, 8.0);
    EXPECT_FLOAT_EQ(request.posData.HomeZ, 8.0f) << "home raised to the safe height";
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcHomeBelowSafeZId});
    // The defaults are shared beyond this test and would reach later ones if they were not
    // released. The checks above do not stop the test on failure, so this line is still reached.
    ReleaseDefaultToolpathPosData();
}

} // namespace calcRecalculationTest
