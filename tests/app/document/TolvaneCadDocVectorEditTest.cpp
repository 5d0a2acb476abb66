// The commands that replace selected vectors, run by id as the menus and task panel run them:
// join at the nearest ends (ties in a fixed order), close, group and ungroup, weld, subtract,
// overlap, and the question before a Boolean touches text.  Each is one undo step.
#include "DocumentTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectGroup.h"
#include "geometry/zdContour.h"
#include "text/TextTestSupport.h"
#include "text/txtBlock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TolvaneCadDocVectorEditTest {

using namespace doctest;

namespace {
// The Windows virtual-key code for Shift. Putting it into hooks.keysDown makes the commands see
// the key as held.
constexpr int kVkShift = 0x10;

// The helpers put shapes on the active layer without selecting them. Each test selects for itself,
// because the order of selection matters to commands such as Subtract.
class VectorEditing : public DocumentTest {
protected:
    gxCadContour* Line(std::initializer_list<gePoint2> points) {
        return PutContour(ActiveLayer(), cadtest::Polyline(points));
    }
    gxCadContour* Square(double x, double y, double size) {
        return PutContour(ActiveLayer(), cadtest::Square(x, y, size));
    }
    // Takes two opposite corners. The first point is repeated at the end, which is what brings the
    // outline back to its start.
    gxCadContour* Rectangle(double x0, double y0, double x1, double y1) {
        return Line({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
    }
    // The single new vector the command left selected.
    const gxCadContour* Result() {
        // The count check does not stop the test, and the cast gives null when the selected object
        // is no contour. Callers therefore assert on the pointer before using it.
        EXPECT_EQ(document->Selection().GetCount(), 1);
        return dynamic_cast<const gxCadContour*>(document->Selection().GetHead());
    }
    // The sign of an area depends on the direction of the contour, and the selection order on the
    // command. Taking absolute values and sorting leaves numbers that can be compared directly. It
    // suits selections of contours only, since GetContour() is used unchecked.
    std::vector<double> SelectedAreas() {
        std::vector<double> areas;
        for (const gxCadObject* object : document->Selection())
            areas.push_back(std::abs(object->GetContour()->GetSignedArea()));
        std::sort(areas.begin(), areas.end());
        return areas;
    }
    int UndoCount() { return document->GetUndoManager().GetUndoCount(); }
};

void ExpectPoint(const gePoint3& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}
} // namespace

// The ends at x = 10 and x = 11 are 1 apart, while the other pairs are 10, 11 and 20 apart. The
// connecting line goes there, and the result runs from 0 to 20 as one object. A single undo brings
// both originals back.
TEST_F(VectorEditing, JoinMeetsTheNearestEnds) {
    Select(Line({{0, 0}, {10, 0}}));
    Select(Line({{11, 0}, {20, 0}}));
    ASSERT_TRUE(RunCommand(kDocCmdJoinWithLine));
    const gxCadContour* joined = Result();
    ASSERT_NE(joined, nullptr);
    ExpectPoint(joined->GetStartPoint(), 0, 0);
    ExpectPoint(joined->GetEndPoint(), 20, 0);
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
    EXPECT_EQ(UndoCount(), 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 2);
}

TEST_F(VectorEditing, JoinOfEqualDistancesTakesTheStartsOfBoth) {
    // Every pair of ends lies 5 * sqrt(2) apart.
    Select(Line({{0, 0}, {10, 0}}));
    // On a tie the two starts, (0,0) and (5,5), are connected. The first line has to be reversed
    // for that, so the result runs (10,0), (0,0), (5,5), (5,-5). This explains the start and end
    // expected below.
    Select(Line({{5, 5}, {5, -5}}));
    ASSERT_TRUE(RunCommand(kDocCmdJoinWithLine));
    const gxCadContour* joined = Result();
    ASSERT_NE(joined, nullptr);
    ExpectPoint(joined->GetStartPoint(), 10, 0);
    ExpectPoint(joined->GetEndPoint(), 5, -5);
}

// The command accepts one or two open vectors. With one, it adds a line from end to start: the two
// spans of the first vector become three.
TEST_F(VectorEditing, JoinOfOneOpenVectorClosesItAndOfThreeIsGreyed) {
    gxCadContour* a = Line({{0, 0}, {10, 0}, {10, 10}});
    gxCadContour* b = Line({{20, 0}, {30, 0}});
    gxCadContour* c = Line({{40, 0}, {50, 0}});
    Select(a);
    Select(b);
    Select(c);
    EXPECT_FALSE(IsEnabled(kDocCmdJoinWithLine));
    document->ClearSelection();
    Select(a);
    ASSERT_TRUE(RunCommand(kDocCmdJoinWithLine));
    const gxCadContour* closed = Result();
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(closed->IsClosed());
    EXPECT_EQ(closed->GetSpanCount(), 3);
}

// Grouping and ungrouping each leave their result selected, so the commands can follow one another
// without a new selection. The two undos at the end go back separately: first to the single group,
// then to the three squares.
TEST_F(VectorEditing, GroupAndUngroupAreOneStepEach) {
    Select(Square(0, 0, 10));
    EXPECT_FALSE(IsEnabled(kDocCmdGroup)) << "one object";
    Select(Square(20, 0, 10));
    Select(Square(40, 0, 10));
    ASSERT_TRUE(RunCommand(kDocCmdGroup));
    ASSERT_EQ(ActiveLayer().GetCount(), 1);
    const auto* group = dynamic_cast<const gxCadObjectGroup*>(ActiveLayer().Objects().front());
    // Must be fatal, as the cast is null if the remaining object is not a group.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 3);
    EXPECT_TRUE(group->IsSelected());
    ASSERT_TRUE(RunCommand(kDocCmdUngroup));
    EXPECT_EQ(ActiveLayer().GetCount(), 3);
    EXPECT_EQ(document->Selection().GetCount(), 3);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 3);
}

TEST_F(VectorEditing, WeldUnitesOverlappingVectorsInOneStep) {
    Select(Square(0, 0, 10));
    Select(Square(5, 0, 10));
    ASSERT_TRUE(RunCommand(kDocCmdWeld));
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
    // Two areas of 100 share a strip of 5 x 10, so the union is 200 - 50 = 150. The comparison is
    // exact and also requires that just one vector is selected.
    EXPECT_EQ(SelectedAreas(), std::vector<double>{150.0});
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 2);
}

// The vector selected last is the cutter. It covers 5 x 6 = 30 of each square, from x = 5 to 10
// and from 30 to 35, leaving 100 - 30 = 70. With Shift the cutter stays on the layer as a third
// object but is not selected, so there are two areas in both passes.
TEST_F(VectorEditing, SubtractCutsTheLastOutOfEachOtherAndKeepsItWithShift) {
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "no Shift");
        document->ClearSelection();
        ActiveLayer().DeleteAllObjects();
        Select(Square(0, 0, 10));
        Select(Square(30, 0, 10));
        Select(Rectangle(5, 2, 35, 8));
        if (shift)
            hooks.keysDown.insert(kVkShift);
        ASSERT_TRUE(RunCommand(kDocCmdSubtract));
        // Released before the next command, which would otherwise still see Shift held.
        hooks.keysDown.clear();
        const std::vector<double> areas = SelectedAreas();
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_NEAR(areas[0], 70.0, 1e-6);
        EXPECT_NEAR(areas[1], 70.0, 1e-6);
        EXPECT_EQ(ActiveLayer().GetCount(), shift ? 3 : 2);
    }
}

// RunCommand returning true means that the command was handled, not that it changed anything. An
// empty result must leave both squares in place and add no undo step, because there is nothing to
// take back.
TEST_F(VectorEditing, OverlapOfDisjointVectorsSaysTheResultIsEmptyAndDeletesNothing) {
    Select(Square(0, 0, 10));
    Select(Square(30, 0, 10));
    ASSERT_TRUE(RunCommand(kDocCmdOverlap));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Result of operation was empty"));
    EXPECT_EQ(ActiveLayer().GetCount(), 2);
    EXPECT_EQ(UndoCount(), 0);
}

// The command is not ignored when too little is selected: it counts as handled and tells the user
// what is needed.
TEST_F(VectorEditing, ABooleanWithFewerThanTwoVectorsSaysWhy) {
    Select(Square(0, 0, 10));
    ASSERT_TRUE(RunCommand(kDocCmdWeld));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("At least two overlaping vectors")));
}

// Yes turns the text into curves but does not go on to weld. The layer then holds the square and
// two letters, 3 objects, and the selection is empty, so the user has to select again and repeat
// the command. No leaves the text block as it was, 2 objects.
TEST_F(VectorEditing, ABooleanOnTextAsksFirstAndOnlyConverts) {
    texttest::BoxFont font(10.0, 10.0);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        document->ClearSelection();
        ActiveLayer().DeleteAllObjects();
        hooks.boxes.clear();
        Select(Square(0, 0, 10));
        Select(Put(ActiveLayer(), std::make_unique<txtBlock>(QStringLiteral("AB"), font, gePoint2(0, 0),
                                                             geVector2(1, 0), false)));
        hooks.answers.push_back(answer);
        ASSERT_TRUE(RunCommand(kDocCmdWeld));
        ASSERT_EQ(hooks.boxes.size(), 1u);
        EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Unable to perform operation on text")));
        int texts = 0;
        for (const gxCadObject* object : ActiveLayer().Objects())
            texts += dynamic_cast<const txtBlock*>(object) ? 1 : 0;
        EXPECT_EQ(texts, answer == IDYES ? 0 : 1);
        EXPECT_EQ(ActiveLayer().GetCount(), answer == IDYES ? 3 : 2)
            << "a square, and the text or its letters";
        if (answer == IDYES) {
            EXPECT_TRUE(document->Selection().IsEmpty());
        }
    }
}

TEST_F(VectorEditing, TextCommandsBreakBlocksIntoLinesAndConvertThemToCurves) {
    texttest::BoxFont font(10.0, 10.0);
    // Counts afresh on each call, because the commands replace the objects and a pointer to the
    // first block may no longer be valid.
    auto texts = [this] {
        int count = 0;
        for (const gxCadObject* object : ActiveLayer().Objects())
            count += dynamic_cast<const txtBlock*>(object) ? 1 : 0;
        return count;
    };
    Select(Square(0, 0, 10));
    for (int id : {kDocCmdBreakTextIntoLines, kDocCmdConvertToCurves})
        EXPECT_FALSE(IsEnabled(id)) << id << ": no text selected";
    EXPECT_FALSE(IsEnabled(kDocCmdObjectProperties)) << "a vector has no properties to edit";
    document->ClearSelection();
    auto* block = Put(ActiveLayer(), std::make_unique<txtBlock>(QStringLiteral("AB\nCD"), font,
                                                                gePoint2(0, 0), geVector2(1, 0), false));
    // Confirms that the line break gave two lines. Without this the count of 2 after the break
    // would prove nothing.
    ASSERT_EQ(static_cast<txtBlock*>(block)->GetLineCount(), 2);
    Select(block);
    ASSERT_TRUE(IsEnabled(kDocCmdBreakTextIntoLines));
    // The test compares with this value and does not expect a fixed number, so it checks that the
    // break is one step whatever was recorded earlier.
    const int undoBefore = UndoCount();
    ASSERT_TRUE(RunCommand(kDocCmdBreakTextIntoLines));
    EXPECT_EQ(texts(), 2) << "one block a line";
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(texts(), 1);
    ASSERT_EQ(document->Selection().GetCount(), 1) << "the block comes back selected";
    EXPECT_FALSE(IsEnabled(kDocCmdObjectProperties)) << "nor has a text block";

    // No selection is made first: the command works on the block that the undo above restored and
    // selected.
    ASSERT_TRUE(RunCommand(kDocCmdConvertToCurves));
    EXPECT_EQ(texts(), 0);
    EXPECT_GT(ActiveLayer().GetCount(), 2) << "the square and the letters' outlines";
}

} // namespace TolvaneCadDocVectorEditTest
