// The document's geometry services: contour groups into and out of the drawing, the report of
// ignored vectors, toolpath previews and vector tabs carried into toolpath contours.
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace TolvaneCadDocGeometryTest {

using namespace doctest;
using cadtest::Polyline;
using cadtest::Square;

namespace {
// Takes over the contours and appends them in the order given, so a contour's index in the vector
// is also its index in the group. The unmatched list in the vector tab tests depends on that.
std::unique_ptr<zdContourGroup> GroupOf(std::vector<std::unique_ptr<zdContour>> contours) {
    auto group = std::make_unique<zdContourGroup>();
    for (auto& c : contours)
        group->AddTail(std::move(c));
    return group;
}

std::unique_ptr<zdContourGroup> TwoSquares() {
    std::vector<std::unique_ptr<zdContour>> v;
    v.push_back(Square(0, 0, 10));
    v.push_back(Square(20, 0, 10));
    return GroupOf(std::move(v));
}

// A fresh identifier that belongs to no object in the drawing, used for toolpaths that exist by id
// alone and for sources that cannot be found.
UUID NewUuid() {
    UUID id;
    utUuidCreate(&id);
    return id;
}

// Tabs show up in a contour as spans of their own type, so a count above zero means that tabs were
// cut into the path.
int CountTabLines(const zdContour& c) {
    int n = 0;
    c.ForEachSpan([&](const zdSpan& s) { n += s.Type() == zdSpanType::TabLine ? 1 : 0; });
    return n;
}

int CountPreviews(const gxCadLayer& layer, const UUID& toolpathId) {
    int n = 0;
    for (const gxCadObject* object : layer.Objects()) {
        const auto* preview = dynamic_cast<const gxCadToolpathPreview*>(object);
        // The cast gives null for objects of other kinds, and the test for null comes first, so a
        // mixed layer can be counted.
        n += preview && preview->GetToolpathId() == toolpathId ? 1 : 0;
    }
    return n;
}
} // namespace

using AddContourGroup = DocumentTest;

// The two squares become two separate objects on the layer, yet a single undo step covers both.
// The returned pointer is the first of them, and the sink receives both.
TEST_F(AddContourGroup, LooseVectorsGoOnTheActiveLayerAsOneUndoStep) {
    gxCadObjectList sink(false);
    TolvaneAddContourOptions options;
    options.sink = &sink;
    gxCadObject* first = document->AddContourGroup(TwoSquares(), options);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ActiveLayer().GetCount(), 2);
    EXPECT_EQ(ActiveLayer().Objects().front(), first);
    EXPECT_EQ(sink.GetCount(), 2);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Create Vector(s)"));
}

// The undo step must mark the job modified, or closing would lose the new vectors unasked.
TEST_F(AddContourGroup, WithUndoMarksTheJobModified) {
    document->AddContourGroup(TwoSquares(), TolvaneAddContourOptions{});
    EXPECT_TRUE(document->IsModified());
    // Cleared between the two calls so that the grouped path has to set the flag itself and cannot
    // pass on what the loose path did.
    document->SetModifiedFlag(false);
    TolvaneAddContourOptions grouped;
    grouped.asGroup = true;
    document->AddContourGroup(TwoSquares(), grouped);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(AddContourGroup, WithoutUndoPushesNothing) {
    TolvaneAddContourOptions options;
    options.withUndo = false;
    ASSERT_NE(document->AddContourGroup(TwoSquares(), options), nullptr);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0);
}

// Both contours go inside one outline object, so the layer gains one object while the outline
// holds two. The undo text comes from the id in the options instead of the default description.
TEST_F(AddContourGroup, AsToolpathOutlineMakesOneOutlineGroup) {
    TolvaneAddContourOptions options;
    options.asToolpathOutline = true;
    options.undoDescriptionId = kUmNestingId;
    gxCadObject* made = document->AddContourGroup(TwoSquares(), options);
    auto* outline = dynamic_cast<gxCadToolpathOutline*>(made);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetCount(), 2);
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Nesting"));
}

// With two sheets the valid indexes are 0 and 1. Sheet 1 is made active first so that the outcomes
// differ: index 5 falls back to sheet 0, not to the active sheet, while -1 means the active sheet
// and gives 1.
TEST_F(AddContourGroup, SheetPastTheLastIsSheetZero) {
    ASSERT_TRUE(document->GetLayerManager()->SetupSheets(2, document->GetMaterialBox2D(), false));
    ASSERT_TRUE(document->GetLayerManager()->SetActiveSheet(1));
    TolvaneAddContourOptions options;
    options.sheetIndex = 5;
    gxCadObject* made = document->AddContourGroup(TwoSquares(), options);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSheetIndex(), 0);
    options.sheetIndex = -1;
    EXPECT_EQ(document->AddContourGroup(TwoSquares(), options)->GetSheetIndex(), 1);
}

// Adding to a hidden layer turns it visible again, otherwise the new vectors would land where the
// user cannot see them.
TEST_F(AddContourGroup, HiddenActiveLayerIsShown) {
    ActiveLayer().SetVisible(false);
    ASSERT_NE(document->AddContourGroup(TwoSquares(), TolvaneAddContourOptions{}), nullptr);
    EXPECT_TRUE(ActiveLayer().IsVisible());
}

// Neither a null group nor an empty one may touch the document: the result is null and the
// modified flag stays clear.
TEST_F(AddContourGroup, NullOrEmptyMakesNothing) {
    EXPECT_EQ(document->AddContourGroup(nullptr, {}), nullptr);
    EXPECT_EQ(document->AddContourGroup(std::make_unique<zdContourGroup>(), {}), nullptr);
    EXPECT_FALSE(document->IsModified());
}

using SelectionContours = DocumentTest;

TEST_F(SelectionContours, VectorOnALockedLayerIsNotCopied) {
    gxCadContour* free = PutContour(ActiveLayer(), Square(0, 0, 10));
    gxCadLayer* locked = document->GetLayerManager()->GetLayerWithName(QStringLiteral("Locked"));
    ASSERT_NE(locked, nullptr);
    gxCadContour* held = PutContour(*locked, Square(20, 0, 10));
    // Locked after the vector was put on it. The vector is still selected below, so leaving it out
    // is the work of GetSelectionContours.
    locked->SetLocked(true);
    Select(free);
    Select(held);
    bool complete = false;
    std::unique_ptr<zdContourGroup> group = document->GetSelectionContours(&complete, true);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Count(), 1);
    // The copied contour carries the id of the drawing object it came from. That id is what later
    // ties a contour to its vector.
    EXPECT_EQ(group->GetHead()->GetUuid(), free->GetId());
    // Leaving out a vector on a locked layer does not count as an incomplete result, and since one
    // usable vector remains, no message appears even with reporting on.
    EXPECT_TRUE(complete);
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(SelectionContours, OnlyLockedVectorsReportNoVectors) {
    gxCadContour* held = PutContour(ActiveLayer(), Square(20, 0, 10));
    Select(held);
    ActiveLayer().SetLocked(true);
    EXPECT_EQ(document->GetSelectionContours(nullptr, true), nullptr);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, TolvaneDocString(kDocNoVectorsSelectedId));
    // The second argument controls the message alone: the result is null again, but the box count
    // stays at the one shown by the first call.
    EXPECT_EQ(document->GetSelectionContours(nullptr, false), nullptr);
    EXPECT_EQ(hooks.boxes.size(), 1u) << "silent without reporting";
}

// Feeds BuildContourGroup a fixed list of three ids, so the numbers in the expected message follow
// from the drawing: one open vector, one surplus duplicate, one left over.
class BuildContourGroup : public DocumentTest {
protected:
    // One open vector and two identical closed ones.
    void SetUp() override {
        entities.AddUuid(PutContour(ActiveLayer(), Polyline({{0, 0}, {10, 5}, {20, 0}}))->GetId());
        entities.AddUuid(PutContour(ActiveLayer(), Square(0, 10, 10))->GetId());
        entities.AddUuid(PutContour(ActiveLayer(), Square(0, 10, 10))->GetId());
    }
    std::unique_ptr<zdContourGroup> Build() {
        TolvaneContourGroupOptions options;
        options.report = options.removeOpen = options.removeDuplicates = true;
        return document->BuildContourGroup(&entities, nullptr, options);
    }
    zeEntityGroup entities;
};

TEST_F(BuildContourGroup, ReportsOpenAndDuplicateVectorsAndOkKeepsOneClosed) {
    // The answer the message box will give; it has to be set before the call that shows the box.
    hooks.answers = {IDOK};
    std::unique_ptr<zdContourGroup> group = Build();
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // The whole text is compared, with the counts filled in. Of three vectors one is open and one
    // repeats another, which leaves 3 - 1 - 1 = 1.
    EXPECT_EQ(hooks.boxes[0].text,
              QStringLiteral(
                  "<h2><font color='maroon'>Ignoring Unsuitable Open and Duplicate Vectors ...</font></h2>"
                  "<br><hr><br>\n1 open vectors were identified in the selection and are being ignored."
                  "\n\n1 duplicate vectors were identified in the selection and are being ignored.\n\n"
                  "There are 1 remaining vectors"));
    // Masked because the style may also carry icon or default button bits; here just the set of
    // buttons matters.
    EXPECT_EQ(hooks.boxes[0].style & MB_TYPEMASK, unsigned(MB_OKCANCEL));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), 1);
    EXPECT_EQ(group->ClosedCount(), 1);
}

// Cancel discards the whole result, including the closed vector that would have been kept on OK.
TEST_F(BuildContourGroup, CancelGivesNothing) {
    hooks.answers = {IDCANCEL};
    EXPECT_EQ(Build(), nullptr);
    EXPECT_EQ(hooks.boxes.size(), 1u);
}

// Reporting is on, but with neither kind of removal asked for there is nothing to report, so all
// three vectors come back without a question.
TEST_F(BuildContourGroup, KeepingEverythingAsksNothing) {
    std::unique_ptr<zdContourGroup> group =
        document->BuildContourGroup(&entities, nullptr, {true, false, false});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), 3);
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(BuildContourGroup, OpenVectorsInASelectedGroupGetTheGroupedMessage) {
    auto holder = std::make_unique<gxCadObjectGroup>();
    // The end points are 10, 0 then 10, 1 then 10, 2, so the three lines are open but differ from
    // each other and none of them counts as a duplicate.
    for (int i = 0; i < 3; ++i)
        holder->AddObject(cadtest::ContourObject(Polyline({{0, 0}, {10, double(i)}})));
    gxCadObjectGroup* group = Put(ActiveLayer(), std::move(holder));
    Select(group);
    // Lists just the id of the holder, not of its lines. The open vectors are therefore found
    // inside a group, which selects the grouped heading.
    zeEntityGroup grouped;
    grouped.AddUuid(group->GetId());
    hooks.answers = {IDOK};
    // OK was answered, but every vector was open and got removed. A group with nothing left in it
    // is returned as null.
    EXPECT_EQ(document->BuildContourGroup(&grouped, nullptr, {true, true, true}), nullptr);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(
        QStringLiteral("<h2><font color='maroon'>Ignoring Grouped Open Vectors ...</font></h2>")));
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("There are 0 remaining vectors")));
}

// With nothing to work on the call ends quietly: null comes back and no box is shown, although
// reporting is on.
TEST_F(BuildContourGroup, NullOrEmptyEntitiesGiveNothing) {
    zeEntityGroup empty;
    EXPECT_EQ(document->BuildContourGroup(nullptr, nullptr, {true, true, true}), nullptr);
    EXPECT_EQ(document->BuildContourGroup(&empty, nullptr, {true, true, true}), nullptr);
    EXPECT_TRUE(hooks.boxes.empty());
}

// One row of the table: the counts passed to ReportIgnoredVectors and the string whose heading
// must appear.
struct IgnoredCase {
    const char* name;
    int open, duplicates, remaining;
    unsigned expectedId; // 0: nothing shown
};

class ReportIgnoredVectors : public DocumentTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(ReportIgnoredVectors, ChoosesTheMessage) {
    const IgnoredCase& c = GetParam();
    // Cancel is queued for each row. A row that shows a box must then return false, while the row
    // without one must return true, because nobody was asked.
    hooks.answers = {IDCANCEL};
    const bool goOn = document->ReportIgnoredVectors(c.open, c.duplicates, c.remaining);
    if (c.expectedId == 0) {
        EXPECT_TRUE(goOn);
        EXPECT_TRUE(hooks.boxes.empty());
        return;
    }
    EXPECT_FALSE(goOn);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // Takes the string up to its first line break as the heading. The later lines hold the counts,
    // which differ from row to row, so just this part can be compared with the raw string.
    const QString heading = TolvaneDocString(c.expectedId).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(heading)) << hooks.boxes[0].text.toStdString();
}

// The message depends on which counts are above zero: duplicates alone, open vectors alone, or
// both together, with no message when both are zero. The names become part of the test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ReportIgnoredVectors,
                         ::testing::Values(IgnoredCase{"Nothing", 0, 0, 4, 0},
                                           IgnoredCase{"OnlyDuplicates", 0, 2, 3, 815},
                                           IgnoredCase{"OnlyOpen", 2, 0, 3, 818},
                                           IgnoredCase{"OpenAndDuplicates", 1, 1, 1, 819}),
                         [](const auto& info) { return std::string(info.param.name); });

using ToolpathPreviews = DocumentTest;

// Both previews use the same toolpath id. The first has two contours and the second has one, so a
// contour count of 1 at the end shows that the newer one survived and not merely that a single
// preview is left.
TEST_F(ToolpathPreviews, ASecondPreviewReplacesTheFirst) {
    const UUID toolpath = NewUuid();
    document->CreateToolpathPreview(TwoSquares(), toolpath, {});
    std::vector<std::unique_ptr<zdContour>> one;
    one.push_back(Square(0, 0, 5));
    document->CreateToolpathPreview(GroupOf(std::move(one)), toolpath, {});
    gxCadLayer* layer = document->GetLayerManager()->GetToolpathPreviewLayer(false);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(CountPreviews(*layer, toolpath), 1);
    gxCadToolpathPreview* found = document->FindToolpathPreview(toolpath);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetContours()->Count(), 1);
}

TEST_F(ToolpathPreviews, ThePreviewLayerIsMadeWhenMissing) {
    gxCadLayerManager& layers = *document->GetLayerManager();
    // Takes the preview layer out first, so the later steps start without one. Passing false asks
    // for the layer without making it, as the null result on the next line confirms.
    ASSERT_NE(layers.RemoveLayer(layers.GetToolpathPreviewLayer(false)), nullptr);
    ASSERT_EQ(layers.GetToolpathPreviewLayer(false), nullptr);
    const UUID toolpath = NewUuid();
    EXPECT_EQ(document->FindToolpathPreview(toolpath), nullptr) << "finding makes no layer";
    EXPECT_EQ(layers.GetToolpathPreviewLayer(false), nullptr);
    // Creating a preview is the step that brings the layer back, in contrast to the search just
    // before it.
    document->CreateToolpathPreview(TwoSquares(), toolpath, {});
    ASSERT_NE(layers.GetToolpathPreviewLayer(false), nullptr);
    EXPECT_NE(document->FindToolpathPreview(toolpath), nullptr);
}

// Hiding the layer affects searching but not deleting: the search gives null, yet the deletion
// still finds the preview and returns true. The preview must leave the selection too, or the
// selection would point to a deleted object. A second deletion finds nothing and returns false.
TEST_F(ToolpathPreviews, HiddenLayerFindsNothingAndDeletingTakesItOutOfTheSelection) {
    const UUID toolpath = NewUuid();
    document->CreateToolpathPreview(TwoSquares(), toolpath, {});
    gxCadToolpathPreview* preview = document->FindToolpathPreview(toolpath);
    ASSERT_NE(preview, nullptr);
    Select(preview);
    document->GetLayerManager()->GetToolpathPreviewLayer(false)->SetVisible(false);
    EXPECT_EQ(document->FindToolpathPreview(toolpath), nullptr);
    EXPECT_TRUE(document->DeleteToolpathPreviews(toolpath, true));
    EXPECT_TRUE(document->Selection().IsEmpty());
    EXPECT_FALSE(document->DeleteToolpathPreviews(toolpath, true));
}

TEST_F(ToolpathPreviews, GoWithTheirToolpath) {
    auto toolpath = std::make_unique<mcToolpath>();
    // The id is read before the toolpath is moved into the manager, since the local pointer is
    // null afterwards.
    const UUID id = toolpath->GetId();
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(std::move(toolpath)));
    document->CreateToolpathPreview(TwoSquares(), id, {});
    ASSERT_NE(document->FindToolpathPreview(id), nullptr);
    // The toolpath is deleted through the manager and the document is not called directly, so the
    // preview's removal has to follow from the manager's deletion.
    EXPECT_TRUE(GetAppToolpathManager().DeleteToolpath(id));
    EXPECT_EQ(document->FindToolpathPreview(id), nullptr);
}

// An empty group and a null one are both accepted without effect: no preview object for this id
// appears on the layer.
TEST_F(ToolpathPreviews, EmptyOutlineMakesNoPreview) {
    const UUID toolpath = NewUuid();
    document->CreateToolpathPreview(std::make_unique<zdContourGroup>(), toolpath, {});
    document->CreateToolpathPreview(nullptr, toolpath, {});
    EXPECT_EQ(CountPreviews(*document->GetLayerManager()->GetToolpathPreviewLayer(false), toolpath), 0);
}

// Sets up a 10 by 10 square with a tab in the middle of its lower edge. The tests build toolpath
// contours around it and check whether that tab is carried over.
class VectorTabs : public DocumentTest {
protected:
    void SetUp() override {
        vector = PutContour(ActiveLayer(), Square(0, 0, 10));
        ASSERT_NE(vector->AddTabAt({5, 0}), nullptr);
    }
    // The toolpath round the vector, 3 units outside it, made from `source`.
    std::unique_ptr<zdContour> OffsetPath(const UUID& source) {
        // Three units outside on each side: it starts at -3, and its side is 10 + 2 * 3 = 16.
        auto path = Square(-3, -3, 16);
        // The source id is the link that ApplyVectorTabs follows back to the vector and its tabs;
        // position alone is not enough, as the next tests show.
        path->SetUuid(source);
        return path;
    }
    gxCadContour* vector = nullptr;
};

TEST_F(VectorTabs, CarriesTheTabsOntoTheOffsetContour) {
    std::vector<std::unique_ptr<zdContour>> v;
    v.push_back(OffsetPath(vector->GetId()));
    auto paths = GroupOf(std::move(v));
    TolvaneVectorTabsReport report;
    // The 3.0 matches the distance between the path and its vector, which OffsetPath builds in.
    EXPECT_TRUE(document->ApplyVectorTabs(paths.get(), 3.0, 4.0, 2.0, 0, 0.0, &report));
    EXPECT_GT(CountTabLines(*paths->GetHead()), 0);
    EXPECT_EQ(report.contours, 1);
    EXPECT_TRUE(report.unmatched.empty());
}

// A path whose vector is gone would be cut without the tabs holding the part: it must fail and
// name every such contour, not only those that never had a source.
TEST_F(VectorTabs, ReportsEveryContourWithoutItsVector) {
    std::vector<std::unique_ptr<zdContour>> v;
    v.push_back(OffsetPath(vector->GetId()));
    // The group holds three cases by index: 0 has its vector in the drawing, 1 names an id that is
    // not there, and 2 has an all-zero id. All three count as contours, and the unmatched list
    // must be exactly 1 and 2.
    v.push_back(OffsetPath(NewUuid()));
    v.push_back(OffsetPath(UUID{}));
    auto paths = GroupOf(std::move(v));
    TolvaneVectorTabsReport report;
    EXPECT_FALSE(document->ApplyVectorTabs(paths.get(), 3.0, 4.0, 2.0, 0, 0.0, &report));
    EXPECT_EQ(report.contours, 3);
    EXPECT_EQ(report.unmatched, (std::vector<int>{1, 2}));
    EXPECT_GT(CountTabLines(*paths->GetHead()), 0) << "the matched contour still gets its tabs";
}

// A null group, a zero third argument and a negative fourth one are each refused. The contour
// would match its vector, so the missing tabs at the end show that a refusal changes nothing.
TEST_F(VectorTabs, BadArgumentsAreRefused) {
    std::vector<std::unique_ptr<zdContour>> v;
    v.push_back(OffsetPath(vector->GetId()));
    auto paths = GroupOf(std::move(v));
    EXPECT_FALSE(document->ApplyVectorTabs(nullptr, 3.0, 4.0, 2.0, 0, 0.0));
    EXPECT_FALSE(document->ApplyVectorTabs(paths.get(), 3.0, 0.0, 2.0, 0, 0.0));
    EXPECT_FALSE(document->ApplyVectorTabs(paths.get(), 3.0, 4.0, -1.0, 0, 0.0));
    EXPECT_EQ(CountTabLines(*paths->GetHead()), 0);
}

TEST_F(VectorTabs, SelectionHasTabsLooksInsideGroups) {
    // The vector from SetUp already has a tab but is not selected, so this shows that the
    // selection is examined and not the drawing.
    EXPECT_FALSE(document->SelectionHasTabs());
    auto holder = std::make_unique<gxCadObjectGroup>();
    auto tabbed = cadtest::ContourObject(Square(20, 0, 10));
    ASSERT_NE(tabbed->AddTabAt({25, 0}), nullptr);
    // The tabbed vector sits two groups deep, so a search that stopped at the first level would
    // miss it.
    auto inner = std::make_unique<gxCadObjectGroup>();
    inner->AddObject(std::move(tabbed));
    holder->AddObject(std::move(inner));
    gxCadObjectGroup* group = Put(ActiveLayer(), std::move(holder));
    Select(group);
    EXPECT_TRUE(document->SelectionHasTabs());
    // Emptied so that the second check depends on the plain vector and not on the group still
    // being selected.
    document->ClearSelection();
    Select(vector);
    EXPECT_TRUE(document->SelectionHasTabs());
}

using WholeDrawing = DocumentTest;

TEST_F(WholeDrawing, CommonLayerOfTheGroup) {
    gxCadLayer& first = ActiveLayer();
    gxCadLayer* other = document->GetLayerManager()->GetLayerWithName(QStringLiteral("Other"));
    gxCadContour* a = PutContour(first, Square(0, 0, 10));
    gxCadContour* b = PutContour(first, Square(20, 0, 10));
    gxCadContour* c = PutContour(*other, Square(40, 0, 10));
    zeEntityGroup same, mixed;
    same.AddUuid(a->GetId());
    same.AddUuid(b->GetId());
    mixed.AddUuid(a->GetId());
    mixed.AddUuid(c->GetId());
    EXPECT_EQ(document->GetCommonLayer(&same, false), &first);
    EXPECT_EQ(document->GetCommonLayer(&mixed, false), nullptr);
    // With true, a mixed group no longer gives null but the layer of its first entity, here the
    // one holding a.
    EXPECT_EQ(document->GetCommonLayer(&mixed, true), &first);
    EXPECT_EQ(document->GetCommonLayer(nullptr, false), nullptr);
}

TEST_F(WholeDrawing, BoxAndTransformCoverEveryLayer) {
    // An empty drawing gives an invalid box, so callers have to test for that before using its
    // corners.
    EXPECT_TRUE(document->GetAllObjectsBox().IsInvalid());
    gxCadLayer* other = document->GetLayerManager()->GetLayerWithName(QStringLiteral("Other"));
    PutContour(ActiveLayer(), Square(0, 0, 10));
    PutContour(*other, Square(40, 20, 10));
    // The squares cover 0 to 10, and 40 to 50 by 20 to 30, on two layers. The joint box thus
    // starts at x = 0 and ends at y = 30. After the move by 5, -5 those become 5 and 25.
    geBox2 box = document->GetAllObjectsBox();
    EXPECT_DOUBLE_EQ(box.min.x, 0.0);
    EXPECT_DOUBLE_EQ(box.max.y, 30.0);
    document->TransformAllObjects(TranslationMatrix2D(geVector2(5, -5)));
    box = document->GetAllObjectsBox();
    EXPECT_DOUBLE_EQ(box.min.x, 5.0);
    EXPECT_DOUBLE_EQ(box.max.y, 25.0);
    // Moving the whole drawing pushes no undo step of its own.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0);
}

TEST_F(WholeDrawing, DeselectUntransformableTakesOutOnlyTheRefusers) {
    gxCadContour* square = PutContour(ActiveLayer(), Square(0, 0, 10));
    const UUID toolpath = NewUuid();
    document->CreateToolpathPreview(TwoSquares(), toolpath, {});
    gxCadToolpathPreview* preview = document->FindToolpathPreview(toolpath);
    ASSERT_NE(preview, nullptr);
    Select(square);
    Select(preview);
    // The result is the number of objects taken out: the preview goes and the square stays
    // selected. Asking again gives 0, because just objects that accept the transform are left.
    EXPECT_EQ(document->DeselectUntransformable(kGxTransformRotate), 1) << "previews never transform";
    EXPECT_TRUE(square->IsSelected());
    EXPECT_FALSE(preview->IsSelected());
    EXPECT_EQ(document->DeselectUntransformable(kGxTransformRotate), 0);
}

} // namespace TolvaneCadDocGeometryTest
