// The tools' snapping pipeline: Shift, the tool's own alignment, the snap manager's result and
// the length snapping from the reference point.
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "support/utRecordingHooks.h"

namespace gxCadToolSnapTest {

using namespace cadtest;

// A drawing tool aligning with its own start point, as the polyline tool does.
class AligningTool : public gxCadTool {
public:
    AligningTool(gxCadDocument* document, const gePoint2& start)
        : gxCadTool("gxAligningTool", document), m_start(start) {
        SetSnappingEnabled(true);
    }
    bool SnapAlignHorizontal(gxViewCanvas& view, const gePoint2& p, gePoint2& q) override {
        if (m_start.IsInvalid() || std::abs(p.y - m_start.y) >= view.GetDrawingTolerance())
            return false;
        q = {p.x, m_start.y};
        return true;
    }
    bool SnapAlignVertical(gxViewCanvas& view, const gePoint2& p, gePoint2& q) override {
        if (m_start.IsInvalid() || std::abs(p.x - m_start.x) >= view.GetDrawingTolerance())
            return false;
        q = {m_start.x, p.y};
        return true;
    }

private:
    gePoint2 m_start;
};

class gxCadToolSnapTest : public SnapFixture {
protected:
    void SetUp() override {
        SnapFixture::SetUp();
        ShowMaterial(view); // pick tolerance 0.4
    }
    // Snaps with the tool; the snapped point, or an invalid one when nothing snapped.
    gePoint2 Snap(gxCadTool& tool, const gePoint2& cursor, const gePoint2& reference = gePoint2()) {
        gePoint2 q;
        code = -1;
        if (!tool.SnapPoint(view, cursor, q, code, reference))
            return gePoint2();
        return q;
    }

    utRecordingHooks hooks;
    gxCadView view;
    int code = -1;
};

TEST_F(gxCadToolSnapTest, ShiftOrASwitchedOffToolSnapsNothing) {
    AddGuide(0, 5, 0); // horizontal at y = 5
    AligningTool tool(document.get(), gePoint2());
    EXPECT_EQ(Snap(tool, {10, 5.2}), gePoint2(10, 5));
    EXPECT_EQ(code, kGxSnapHorizontalGuide);

    hooks.keysDown.insert(gxKey::Shift);
    EXPECT_TRUE(Snap(tool, {10, 5.2}).IsInvalid()) << "Shift held";
    hooks.keysDown.clear();
    tool.SetSnappingEnabled(false);
    EXPECT_TRUE(Snap(tool, {10, 5.2}).IsInvalid()) << "snapping off for the tool";
}

TEST_F(gxCadToolSnapTest, AlignmentAloneGivesTheConstraintCursor) {
    AligningTool tool(document.get(), {0, 0});
    EXPECT_EQ(Snap(tool, {10, 0.2}), gePoint2(10, 0));
    EXPECT_EQ(code, kGxSnapHorizontalConstraint);
    EXPECT_EQ(Snap(tool, {0.3, 10}), gePoint2(0, 10));
    EXPECT_EQ(code, kGxSnapVerticalConstraint);
    EXPECT_TRUE(Snap(tool, {10, 10}).IsInvalid()) << "nothing near";
}

TEST_F(gxCadToolSnapTest, AlignmentCombinesWithAGuideAcrossIt) {
    AddGuide(0, 5, 0);  // horizontal at y = 5
    AddGuide(8, 0, 90); // vertical at x = 8
    AligningTool tool(document.get(), {0, 0});
    EXPECT_EQ(Snap(tool, {0.2, 5.1}), gePoint2(0, 5)) << "x from the start point, y from the guide";
    EXPECT_EQ(code, kGxSnapIntersection);
    EXPECT_EQ(Snap(tool, {8.1, 0.3}), gePoint2(8, 0)) << "y from the start point, x from the guide";
    EXPECT_EQ(code, kGxSnapIntersection);
}

TEST_F(gxCadToolSnapTest, LengthsFromTheReferenceSnapToRoundValues) {
    AddGuide(0, 5, 0);
    AligningTool tool(document.get(), gePoint2());
    // 3 pixels at scale 10 are 0.3 units: whole units.
    EXPECT_EQ(Snap(tool, {12.34, 5.1}, {0, 5}), gePoint2(12, 5));
    EXPECT_EQ(code, kGxSnapHorizontalGuide);
    gxSnapManager::Instance().Settings().snapLengths = false;
    EXPECT_EQ(Snap(tool, {12.34, 5.1}, {0, 5}), gePoint2(12.34, 5));
}

TEST_F(gxCadToolSnapTest, AngleSnapsKeepTheirDirectionAndRoundTheirLength) {
    AligningTool tool(document.get(), gePoint2());
    const gePoint2 q = Snap(tool, {7.1, 7.0}, {0, 0}); // near 45 degrees, length about 9.97
    ASSERT_FALSE(q.IsInvalid());
    EXPECT_EQ(code, kGxSnapAngle);
    EXPECT_NEAR(q.x, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(q.y, 10 / std::sqrt(2.0), 1e-9);
}

} // namespace gxCadToolSnapTest
