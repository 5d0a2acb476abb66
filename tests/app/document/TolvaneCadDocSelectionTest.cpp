// The commands that choose, place and delete the selection, run by id as the menus run them:
// Select All and its variants, the align commands with and without Shift, centring in the
// material, Delete, and the in-memory duplicate service.
#include "DocumentTestSupport.h"

#include "app/document/TolvaneDocClipboard.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectList.h"
#include "geometry/zdContour.h"

#include <gtest/gtest.h>

namespace TolvaneCadDocSelectionTest {

using namespace doctest;

namespace {
// The virtual key code that the commands ask for; placing it in hooks.keysDown makes Shift appear
// held.
constexpr int kVkShift = 0x10;

struct Rect {
    double x0, y0, x1, y1;
};

// Gives the tests short ways to draw on the active layer and read the counts. PutContour records
// no undo step, so UndoCount shows just what the commands under test have recorded.
class SelectionCommands : public DocumentTest {
protected:
    // The first corner is repeated as the fifth point, which closes the outline; without it the
    // open-vector tests would count the box as open.
    gxCadContour* Box(const Rect& r) {
        return PutContour(
            ActiveLayer(),
            cadtest::Polyline({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}}));
    }
    // Equal arguments give equal contours, which is how the duplicate tests make their copies.
    gxCadContour* Circle(double cx, double cy, double radius) {
        return PutContour(ActiveLayer(), zdContour::CreateCircle(cx, cy, radius, 0.001, 0.0));
    }
    int SelectedCount() { return document->Selection().GetCount(); }
    int UndoCount() { return document->GetUndoManager().GetUndoCount(); }
};

void ExpectBox(const gxCadObject* object, const Rect& r) {
    const geBox2& box = object->GetBoundingBox();
    EXPECT_NEAR(box.min.x, r.x0, 1e-9);
    EXPECT_NEAR(box.min.y, r.y0, 1e-9);
    EXPECT_NEAR(box.max.x, r.x1, 1e-9);
    EXPECT_NEAR(box.max.y, r.y1, 1e-9);
}

// a and b are the boxes expected after the command, not the starting ones. The start is the same
// for each row and is drawn in the test body.
struct AlignCase {
    const char* name;
    int command;
    bool shift;
    Rect a, b;
};

// A = [0,10]^2 and B = [20,30] x [5,25] onto the reference C = [100,140] x [50,60].
const AlignCase kAlignCases[] = {
    {"Left", kDocCmdAlignLeft, false, {100, 0, 110, 10}, {100, 5, 110, 25}},
    {"Centre", kDocCmdAlignCentre, false, {115, 50, 125, 60}, {115, 45, 125, 65}},
    {"BlockLeft", kDocCmdAlignLeft, true, {100, 0, 110, 10}, {120, 5, 130, 25}},
    {"Right", kDocCmdAlignRight, false, {130, 0, 140, 10}, {130, 5, 140, 25}},
    {"Top", kDocCmdAlignTop, false, {0, 50, 10, 60}, {20, 40, 30, 60}},
    {"Bottom", kDocCmdAlignBottom, false, {0, 50, 10, 60}, {20, 50, 30, 70}},
    {"CentreHorizontally", kDocCmdAlignCentreHorizontally, false, {115, 0, 125, 10}, {115, 5, 125, 25}},
    {"CentreVertically", kDocCmdAlignCentreVertically, false, {0, 50, 10, 60}, {20, 45, 30, 65}},
    {"BlockCentre", kDocCmdAlignCentre, true, {105, 42.5, 115, 52.5}, {125, 47.5, 135, 67.5}},
};

class AlignCommands : public SelectionCommands, public ::testing::WithParamInterface<AlignCase> {};
} // namespace

// Without Shift each object is aligned by its own box: for Left, A and B both start at x = 100.
// With Shift they move as one block. Their joint box is [0,30] x [0,25] with its centre at (15,
// 12.5); the reference's centre is (120, 55), so BlockCentre shifts both by (105, 42.5) and their
// spacing survives.
TEST_P(AlignCommands, MoveTheOthersOntoTheLastSelectedAsOneUndoStep) {
    const AlignCase& c = GetParam();
    gxCadContour* a = Box({0, 0, 10, 10});
    gxCadContour* b = Box({20, 5, 30, 25});
    gxCadContour* reference = Box({100, 50, 140, 60});
    Select(a);
    Select(b);
    // Selected last on purpose: the commands take the tail of the selection as the reference, so
    // the order of these three calls decides which object stays put.
    Select(reference);
    if (c.shift)
        hooks.keysDown.insert(kVkShift);
    ASSERT_TRUE(RunCommand(c.command));
    ExpectBox(a, c.a);
    ExpectBox(b, c.b);
    ExpectBox(reference, {100, 50, 140, 60});
    EXPECT_EQ(document->Selection().GetTail(), reference) << "the reference stays the last selected";
    EXPECT_EQ(UndoCount(), 1);
    // Shift is let go before the undo, so that the undo runs as a plain command.
    hooks.keysDown.clear();
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    // Reads the objects from the layer by position instead of through a and b, which also shows
    // that the undo kept their order.
    const gxCadLayer& layer = ActiveLayer();
    ASSERT_EQ(layer.GetCount(), 3);
    ExpectBox(layer.Objects().GetHead(), {0, 0, 10, 10});
    ExpectBox(*std::next(layer.Objects().begin()), {20, 5, 30, 25});
}

// The names become part of the test names. GoogleTest wants them unique and free of blanks, which
// the name column of the table has to respect.
INSTANTIATE_TEST_SUITE_P(Table, AlignCommands, ::testing::ValuesIn(kAlignCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lone object would be its own reference, so there is nothing to move and no step may be
// recorded.
TEST_F(SelectionCommands, AlignNeedsTwoObjects) {
    gxCadContour* a = Box({0, 0, 10, 10});
    Select(a);
    RunCommand(kDocCmdAlignLeft);
    ExpectBox(a, {0, 0, 10, 10});
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SelectionCommands, SelectAllTakesOnlyOpenLayersOfTheActiveSheet) {
    gxCadContour* shown = Box({0, 0, 10, 10});
    auto hidden = std::make_unique<gxCadLayer>(QStringLiteral("Hidden"));
    // The plain pointer is taken before the move, since the unique_ptr is empty once the layer
    // manager owns the layer.
    gxCadLayer* hiddenLayer = hidden.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(hidden), -1));
    PutContour(*hiddenLayer, cadtest::Square(50, 50, 5));
    hiddenLayer->SetVisible(false);
    auto locked = std::make_unique<gxCadLayer>(QStringLiteral("Locked"));
    gxCadLayer* lockedLayer = locked.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(locked), -1));
    PutContour(*lockedLayer, cadtest::Square(60, 60, 5));
    lockedLayer->SetLocked(true);
    gxCadContour* otherSheet = Box({70, 70, 80, 80});
    // The active sheet is not sheet 1, so this box is passed over. The other two that must be left
    // out are on a hidden and on a locked layer, and shown alone qualifies.
    otherSheet->SetSheetIndex(1);

    ASSERT_TRUE(RunCommand(kDocCmdSelectAllVectors));
    ASSERT_EQ(SelectedCount(), 1);
    EXPECT_EQ(document->Selection().GetHead(), shown);
    EXPECT_GT(host.selectionStatusUpdates, 0);

    ASSERT_TRUE(RunCommand(kDocCmdUnselectAll));
    EXPECT_EQ(SelectedCount(), 0);
    // The selection is kept twice, as a list and as a flag on each object, and clearing it has to
    // reset both.
    EXPECT_FALSE(shown->IsSelected());
}

// Of three equal circles two are selected, so deleting the selection would leave one of them. The
// circle at x = 150 has no twin and is not selected.
TEST_F(SelectionCommands, SelectAllDuplicateVectorsLeavesOneOfEachSetUnselected) {
    Circle(50, 50, 10);
    Circle(50, 50, 10);
    Circle(50, 50, 10);
    Circle(150, 50, 10);
    ASSERT_TRUE(RunCommand(kDocCmdSelectDuplicateVectors));
    EXPECT_EQ(SelectedCount(), 2);
    EXPECT_TRUE(hooks.boxes.empty());
    int selectedFlags = 0;
    for (const gxCadObject* object : ActiveLayer().Objects())
        selectedFlags += object->IsSelected() ? 1 : 0;
    EXPECT_EQ(selectedFlags, 2) << "flags agree with the list";
}

TEST_F(SelectionCommands, NoDuplicatesSaysSoAndSelectsNothing) {
    Circle(50, 50, 10);
    Circle(150, 50, 10);
    // Finding nothing still counts as having run the command; the message box is what tells the
    // user.
    ASSERT_TRUE(RunCommand(kDocCmdSelectDuplicateVectors));
    EXPECT_EQ(SelectedCount(), 0);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("No duplicate vectors in design"));
}

TEST_F(SelectionCommands, SelectOpenVectorsCountsALineDrawnForthAndBack) {
    Box({0, 0, 10, 10});
    gxCadContour* open = PutContour(ActiveLayer(), cadtest::Polyline({{0, 20}, {10, 20}, {10, 30}}));
    // It ends where it starts, at (0, 40), so IsClosed reports true although it encloses nothing.
    // The command must therefore look at more than that flag, while the box, which is closed too,
    // stays out.
    gxCadContour* forthAndBack = PutContour(ActiveLayer(), cadtest::Polyline({{0, 40}, {10, 40}, {0, 40}}));
    ASSERT_TRUE(forthAndBack->IsClosed());
    ASSERT_TRUE(RunCommand(kDocCmdSelectOpenVectors));
    ASSERT_EQ(SelectedCount(), 2);
    EXPECT_TRUE(open->IsSelected());
    EXPECT_TRUE(forthAndBack->IsSelected());
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(SelectionCommands, SelectOpenVectorsWithoutAnySaysSo) {
    Box({0, 0, 10, 10});
    ASSERT_TRUE(RunCommand(kDocCmdSelectOpenVectors));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("No open vectors in design"));
}

TEST_F(SelectionCommands, SelectLayerVectorsKeepsTheSelectionWithShift) {
    auto other = std::make_unique<gxCadLayer>(QStringLiteral("Other"));
    gxCadLayer* otherLayer = other.get();
    gxCadLayer& first = ActiveLayer();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(other), -1));
    // Makes the first layer the active one whatever adding a layer did, as the command selects
    // from the active layer and the two boxes below are drawn there.
    ASSERT_TRUE(document->GetLayerManager()->SetActiveLayer(&first));
    gxCadContour* elsewhere = PutContour(*otherLayer, cadtest::Square(50, 50, 5));
    Box({0, 0, 10, 10});
    Box({20, 0, 30, 10});
    Select(elsewhere);
    hooks.keysDown.insert(kVkShift);
    ASSERT_TRUE(RunCommand(kDocCmdSelectLayerVectors));
    // With Shift the two boxes join the vector already selected on the other layer, giving 3.
    // Without Shift the selection is replaced and just the two remain.
    EXPECT_EQ(SelectedCount(), 3);
    hooks.keysDown.clear();
    ASSERT_TRUE(RunCommand(kDocCmdSelectLayerVectors));
    EXPECT_EQ(SelectedCount(), 2);
    EXPECT_FALSE(elsewhere->IsSelected());
}

TEST_F(SelectionCommands, CentreInMaterialMovesTheSelectionOnceAndNothingWithoutOne) {
    ASSERT_TRUE(RunCommand(kDocCmdCentreInMaterial));
    EXPECT_EQ(UndoCount(), 0) << "an empty selection pushes nothing";
    gxCadContour* a = Box({0, 0, 10, 10});
    Select(a);
    ASSERT_TRUE(RunCommand(kDocCmdCentreHorizontallyInMaterial));
    // Centred across the width, the 10 wide box starts at (400 - 10) / 2 = 195 and keeps its y.
    // The second command gives y = (300 - 10) / 2 = 145.
    ExpectBox(a, {195, 0, 205, 10}); // the material is 400 x 300
    ASSERT_TRUE(RunCommand(kDocCmdCentreInMaterial));
    ExpectBox(a, {195, 145, 205, 155});
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(SelectionCommands, DeleteOfFiveObjectsIsUndoneByOneUndo) {
    EXPECT_FALSE(IsEnabled(kDocCmdEditDelete)) << "nothing selected";
    for (int i = 0; i < 5; ++i)
        Select(Box({i * 20.0, 0, i * 20.0 + 10, 10}));
    ASSERT_TRUE(RunCommand(kDocCmdEditDelete));
    EXPECT_EQ(ActiveLayer().GetCount(), 0);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(UndoCount(), 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 5);
    // The undo has put the deleted objects back into the selection, so Delete would be available
    // again; it is the working state that disables it here.
    SetAppWorking(true);
    EXPECT_FALSE(IsEnabled(kDocCmdEditDelete)) << "refused while working";
    // The working state is set through a free function and not on the document, so it is put back
    // for the tests that follow.
    SetAppWorking(false);
}

TEST_F(SelectionCommands, DeleteUndoAndRedoKeepOrderLayersAndSelection) {
    // Two layers of three; the middle of the first and the last of the second are deleted.
    std::vector<gxCadObject*> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(Box({i * 20.0, 0, i * 20.0 + 10, 10}));
    gxCadLayer& firstLayer = ActiveLayer();
    auto other = std::make_unique<gxCadLayer>(QStringLiteral("Other"));
    gxCadLayer* second = other.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(other), -1));
    std::vector<gxCadObject*> more;
    for (int i = 0; i < 3; ++i)
        more.push_back(PutContour(*second, cadtest::Polyline({{0, 50.0 + i * 20}, {10, 50.0 + i * 20}})));
    // Objects are compared by id and in layer order, so the check does not rely on pointers to
    // deleted objects and notices one that comes back in the wrong place.
    auto ids = [](const gxCadLayer& layer) {
        std::vector<UUID> list;
        for (const gxCadObject* object : layer.Objects())
            list.push_back(object->GetId());
        return list;
    };
    const std::vector<UUID> firstIds = ids(firstLayer), secondIds = ids(*second);
    // Selected against the layer order, second layer first, so a restore that simply followed the
    // selection would not pass by luck.
    Select(more[2]);
    Select(first[1]);
    ASSERT_TRUE(RunCommand(kDocCmdEditDelete));
    EXPECT_EQ(ids(firstLayer), (std::vector<UUID>{firstIds[0], firstIds[2]}));
    EXPECT_EQ(ids(*second), (std::vector<UUID>{secondIds[0], secondIds[1]}));
    EXPECT_EQ(SelectedCount(), 0);

    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ids(firstLayer), firstIds);
    EXPECT_EQ(ids(*second), secondIds);
    ASSERT_EQ(SelectedCount(), 2) << "what was deleted is selected again";
    // The two are identified by where they lie: the middle box reaches down to y = 0 and the last
    // line of the second layer is at y = 90, so the joint box must span both.
    EXPECT_TRUE(document->Selection().GetBoundingBox().min.y < 1 &&
                document->Selection().GetBoundingBox().max.y > 80);

    ASSERT_TRUE(RunCommand(kDocCmdEditRedo));
    EXPECT_EQ(ids(firstLayer), (std::vector<UUID>{firstIds[0], firstIds[2]}));
    EXPECT_EQ(ids(*second), (std::vector<UUID>{secondIds[0], secondIds[1]}));
    EXPECT_EQ(SelectedCount(), 0);
    // A second undo after the redo shows that the step can be run back and forth, not just once.
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ids(firstLayer), firstIds);
    EXPECT_EQ(ids(*second), secondIds);
}

TEST_F(SelectionCommands, DuplicatesAreMadeInMemoryAsOneStepAndLeaveTheClipboardAlone) {
    Box({0, 0, 10, 10});
    Box({20, 0, 30, 10});
    auto target = std::make_unique<gxCadLayer>(QStringLiteral("Copies"));
    gxCadLayer* targetLayer = target.get();
    gxCadLayer& first = ActiveLayer();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(target), -1));
    // The first layer is made active again, so the copies can reach "Copies" just through
    // options.layer.
    ASSERT_TRUE(document->GetLayerManager()->SetActiveLayer(&first));
    auto& clipboard = static_cast<TolvaneMemoryClipboard&>(document->Clipboard());
    // A known text is put on the clipboard first; had the duplicates gone through it, the text
    // would be gone afterwards.
    clipboard.SetText(QStringLiteral("the user's own text"));
    gxCadObjectList sources(false);
    for (gxCadObject* object : ActiveLayer().Objects())
        sources.AddTail(object);
    TolvaneDuplicateOptions options;
    options.layer = targetLayer;
    // Each placement is applied to each source, so two boxes and two placements make 4 copies. The
    // first is the first box moved up by 50, from y = 0 to 10 to y = 50 to 60.
    const std::vector<geMatrix3> placements = {TranslationMatrix2D({0, 50}), TranslationMatrix2D({0, 100})};
    EXPECT_EQ(document->DuplicateObjects(sources, placements, options), 4);
    EXPECT_EQ(targetLayer->GetCount(), 4);
    EXPECT_EQ(SelectedCount(), 4);
    ExpectBox(targetLayer->Objects().front(), {0, 50, 10, 60});
    EXPECT_EQ(clipboard.Text(), QStringLiteral("the user's own text"));
    EXPECT_EQ(UndoCount(), 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    // Undo removes the copies but not their layer, which was added before the duplication.
    EXPECT_EQ(targetLayer->GetCount(), 0);
}

} // namespace TolvaneCadDocSelectionTest
