#include "mcMoveListTestSupport.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcLeadBuilder.h"

#include <gtest/gtest.h>

#include <numbers>

namespace mcLeadBuilderTest {

namespace {

mcLeadInOutData Leads(mcLeadType type, double length) {
    mcLeadInOutData leads{utJobContext::FromApp()};
    leads.DoLeadIn = true;
    leads.LeadType = type;
    leads.LeadLength = length;
    leads.LinearLeadAngle = 90.0;
    leads.CircularLeadRadius = 10.0;
    leads.OvercutDistance = 0.0;
    return leads;
}

std::vector<zdSpanType> Types(const zdContour& c) {
    std::vector<zdSpanType> types;
    c.ForEachSpan([&](const zdSpan& s) { types.push_back(s.Type()); });
    return types;
}

void ExpectPoint(const gePoint3& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
}

// The 30 x 20 rectangle from the origin, anticlockwise: its start runs along +x.
struct LeadFixture : ::testing::Test {
    LeadFixture() { group.AddTail(MakeRectangle(0, 0, 30, 20).release()); }
    const zdContour& Part() const { return *group.GetHead(); }
    zdContourGroup group;
    bool changed = false;
};

} // namespace

TEST_F(LeadFixture, OpenVectorsGetNoLeadsOrOvercut) {
    auto open = std::make_unique<zdContour>(0, 0.001);
    open->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(0, 40, 0), gePoint3(30, 40, 0)));
    mcLeadInOutData leads = Leads(LINEAR_LEAD, 5.0);
    leads.DoLeadOut = true;
    leads.OvercutDistance = 5.0;
    auto result = mcLeadBuilder(leads).AddLeadsToContour(*open, group, false, changed);
    ASSERT_TRUE(result);
    EXPECT_EQ(Types(*result), std::vector<zdSpanType>{zdSpanType::NormalLine});
}

TEST_F(LeadFixture, LeadOutAndOvercutNeedALeadIn) {
    mcLeadInOutData leads = Leads(LINEAR_LEAD, 5.0);
    leads.DoLeadIn = false;
    leads.DoLeadOut = true;
    leads.OvercutDistance = 5.0;
    auto result = mcLeadBuilder(leads).AddLeads(group, false, changed);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetHead()->Count(), 4);
}

TEST_F(LeadFixture, LinearLeadAngles) {
    struct Case {
        const char* name;
        double angle;
        bool side;
        double x, y; // the lead's free end
    };
    const Case cases[] = {
        {"perpendicular, right of travel", 90.0, false, 0.0, -5.0},
        {"tangential continues the start backwards", 0.0, false, -5.0, 0.0},
        {"tangential on the left side too", 0.0, true, -5.0, 0.0},
        {"45 degrees between", 45.0, false, -5.0 * std::sqrt(0.5), -5.0 * std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcLeadInOutData leads = Leads(LINEAR_LEAD, 5.0);
        leads.LinearLeadAngle = c.angle;
        auto lead = mcLeadBuilder(leads).MakeLinearLeadIn(Part(), c.side);
        ASSERT_TRUE(lead);
        ExpectPoint(lead->StartPoint3D(), 0.0, 0.0);
        ExpectPoint(lead->EndPoint3D(), c.x, c.y);
        EXPECT_EQ(lead->GetFirstSpan()->Type(), zdSpanType::LeadInLine);
    }
    // A lead-out turns toward the forward tangent instead: the last span runs down the y axis.
    mcLeadInOutData leads = Leads(LINEAR_LEAD, 5.0);
    leads.LinearLeadAngle = 0.0;
    auto out = mcLeadBuilder(leads).MakeLinearLeadOut(Part(), false);
    ASSERT_TRUE(out);
    ExpectPoint(out->EndPoint3D(), 0.0, -5.0);
    EXPECT_EQ(out->GetFirstSpan()->Type(), zdSpanType::LeadOutLine);
}

TEST_F(LeadFixture, CircularLeadNeverSweepsMoreThanAQuarter) {
    auto lead = mcLeadBuilder(Leads(CIRCULAR_LEAD, 100.0)).MakeCircularLeadIn(Part(), false);
    ASSERT_TRUE(lead);
    EXPECT_NEAR(lead->GetFirstSpan()->GetLength(1e-4), 15.708, 1e-3);
    ExpectPoint(lead->EndPoint3D(), -10.0, -10.0);
    EXPECT_EQ(lead->GetFirstSpan()->Type(), zdSpanType::LeadInArc);
    // A short one sweeps its own length.
    auto shorter = mcLeadBuilder(Leads(CIRCULAR_LEAD, 5.0)).MakeCircularLeadIn(Part(), false);
    ASSERT_TRUE(shorter);
    EXPECT_NEAR(shorter->GetFirstSpan()->GetLength(1e-5), 5.0, 1e-3);
}

TEST_F(LeadFixture, LeadCrossingANeighbourIsCutBackBeforeTheCrossing) {
    group.AddTail(MakeRectangle(-5, -15, 5, -8).release());
    auto lead = mcLeadBuilder(Leads(LINEAR_LEAD, 25.0)).MakeLeadIn(Part(), group, false, changed);
    ASSERT_TRUE(lead);
    EXPECT_TRUE(changed);
    // Reversed: from its free end, short of the neighbour, into the contour's start.
    ExpectPoint(lead->EndPoint3D(), 0.0, 0.0);
    EXPECT_GT(lead->StartPoint3D().y, -8.0);
    // Cut back the contour's tolerance before the exact crossing (not at a sample before it).
    EXPECT_NEAR(lead->Length(), 8.0 - Part().Tolerance(), 1e-6);
}

TEST_F(LeadFixture, LeadOnTheRefusedSideIsDropped) {
    auto kept = mcLeadBuilder(Leads(LINEAR_LEAD, 10.0)).MakeLeadIn(Part(), group, false, changed);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(changed);
    auto dropped = mcLeadBuilder(Leads(LINEAR_LEAD, 10.0)).MakeLeadIn(Part(), group, true, changed);
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(changed);
}

TEST_F(LeadFixture, LeadInOvercutAndLeadOutMakeOneContinuousPath) {
    mcLeadInOutData leads = Leads(CIRCULAR_LEAD, 100.0);
    leads.DoLeadOut = true;
    leads.OvercutDistance = 10.0;
    auto result = mcLeadBuilder(leads).AddLeads(group, false, changed);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Count(), 1);
    const zdContour& c = *result->GetHead();
    EXPECT_EQ(Types(c),
              (std::vector<zdSpanType>{zdSpanType::LeadInArc, zdSpanType::NormalLine, zdSpanType::NormalLine,
                                       zdSpanType::NormalLine, zdSpanType::NormalLine, zdSpanType::NormalLine,
                                       zdSpanType::LeadOutArc}));
    EXPECT_FALSE(changed);
    ExpectPoint(c.StartPoint3D(), -10.0, -10.0);
    ExpectPoint(c.GetSpanByIndex(5)->EndPoint3D(), 10.0, 0.0); // the overcut runs 10 past the start
    EXPECT_NEAR(c.GetLeadInLength(1e-5), 15.708, 1e-3);
    // The lead-out curls forward and away on the same side.
    EXPECT_NEAR(c.EndPoint3D().x, 20.0, 1e-6);
    EXPECT_NEAR(c.EndPoint3D().y, -10.0, 1e-6);
}

TEST_F(LeadFixture, OvercutLongerThanTheContourRepeatsItOnce) {
    mcLeadInOutData leads = Leads(LINEAR_LEAD, 5.0);
    leads.OvercutDistance = 500.0;
    auto result = mcLeadBuilder(leads).AddLeads(group, false, changed);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetHead()->Count(), 1 + 4 + 4);
    EXPECT_NEAR(result->GetHead()->Length(), 5.0 + 200.0, 1e-6);
}

namespace {
// An anticlockwise outline whose corner at (10, 10) is concave, its next side leaning right: a
// lead at that corner, square to the side before it, points into the region the contour bounds.
std::unique_ptr<zdContour> KinkedOutline() {
    auto c = std::make_unique<zdContour>(0, 0.001);
    const gePoint3 p[] = {{0, 0, 0}, {30, 0, 0}, {30, 10, 0}, {10, 10, 0}, {15, 30, 0}, {0, 30, 0}};
    for (int i = 0; i < 6; ++i)
        c->AppendSpan(std::make_unique<zdLineSpan>(p[i], p[(i + 1) % 6]));
    return c;
}

// Whether any span of the lead crosses the contour's spans other than at the lead's ends (by
// dense sampling of the sides of the contour it falls on: a test of the result, not the method).
bool RunsInside(const zdContour& lead, const zdContour& region, bool expectInside) {
    bool wrong = false;
    lead.ForEachSpan([&](const zdSpan& span) {
        for (int i = 1; i < 200; ++i) {
            const gePoint2 q = span.PointAtParameter(i / 200.0, 1e-6);
            gePoint2 nearest;
            region.FindClosestPoint(nearest, q, nullptr, nullptr, 1e-6);
            if ((q - nearest).Length() > 1e-6 && region.IsPointInside(q) != expectInside)
                wrong = true;
        }
    });
    return wrong;
}
} // namespace

// Ten samples per lead missed a thin stretch of the region between two of them: the lead ran
// across it.  Crossings are now found exactly, for lines and arcs alike.
TEST_F(LeadFixture, LeadIsCutBackBeforeAThinNeighbourBetweenSamples) {
    struct Case {
        const char* name;
        mcLeadType type;
        double length;
        double y0, y1; // the thin neighbour's band below the start, x from -10 to 5
    };
    const Case cases[] = {
        {"line across a band 0.2 wide", LINEAR_LEAD, 25.0, -3.0, -2.8},
        {"line across a band 0.05 wide", LINEAR_LEAD, 25.0, -8.40, -8.35},
        {"line ending just past a band", LINEAR_LEAD, 5.4, -5.3, -5.2},
        {"arc across a band", CIRCULAR_LEAD, 15.0, -4.05, -4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zdContourGroup withBand;
        withBand.AddTail(MakeRectangle(0, 0, 30, 20).release());
        withBand.AddTail(MakeRectangle(-10, c.y0, 5, c.y1).release());
        const zdContour& band = *withBand.GetTail();
        bool shortened = false;
        auto lead = mcLeadBuilder(Leads(c.type, c.length))
                        .MakeLeadIn(*withBand.GetHead(), withBand, false, shortened);
        ASSERT_TRUE(lead);
        EXPECT_TRUE(shortened);
        ExpectPoint(lead->EndPoint3D(), 0.0, 0.0);
        EXPECT_GT(lead->StartPoint3D().y, c.y1);
        EXPECT_FALSE(RunsInside(*lead, band, false));
    }
}

// An overcut ending at a concave corner gave a lead-out square to the side before it, pointing
// between the offset contour and the part; it was cut back at the far side and kept.  It is
// dropped; ending short of the corner, it is cut back where it meets the next side.
TEST_F(LeadFixture, LeadOutFromAConcaveCornerIsDroppedOrCutBack) {
    struct Case {
        const char* name;
        double overcut;
        bool kept;
    };
    const Case cases[] = {
        {"overcut ending at the corner", 60.0, false},
        {"overcut ending before the corner", 59.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zdContourGroup kinked;
        kinked.AddTail(KinkedOutline().release());
        mcLeadInOutData leads = Leads(LINEAR_LEAD, 25.0);
        leads.DoLeadOut = true;
        leads.OvercutDistance = c.overcut;
        bool shortened = false;
        auto result = mcLeadBuilder(leads).AddLeads(kinked, false, shortened);
        ASSERT_TRUE(result);
        EXPECT_TRUE(shortened);
        const zdContour& cut = *result->GetHead();
        EXPECT_EQ(cut.GetLastSpan()->Type() == zdSpanType::LeadOutLine, c.kept);
        if (c.kept) {
            EXPECT_LT(cut.GetLastSpan()->GetLength(1e-6), 4.0);
            auto leadOut = std::make_unique<zdContour>(0, 0.001);
            leadOut->AppendSpan(cut.GetLastSpan()->Clone());
            EXPECT_FALSE(RunsInside(*leadOut, *kinked.GetHead(), false));
        }
    }
}

// On a letter an offset vanished to a closed contour of no length; it got a lead in an arbitrary
// direction, and the lead alone was cut.  Such a contour gets no lead and is left out.
TEST_F(LeadFixture, ContourOfNoLengthGetsNoLead) {
    auto point = std::make_unique<zdContour>(0, 0.001);
    point->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(50, 50, 0), gePoint3(50, 50 + 1e-9, 0)));
    point->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(50, 50 + 1e-9, 0), gePoint3(50, 50, 0)));
    group.AddTail(point.release());
    mcLeadInOutData leads = Leads(LINEAR_LEAD, 5.0);
    leads.DoLeadOut = true;
    auto result = mcLeadBuilder(leads).AddLeads(group, false, changed);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Count(), 1);
    EXPECT_NEAR(result->GetHead()->StartPoint3D().y, -5.0, 1e-9); // the rectangle's lead
}

} // namespace mcLeadBuilderTest
