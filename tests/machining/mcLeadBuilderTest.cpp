#include "mcMoveListTestSupport.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcLeadBuilder.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

mcLeadInOutData Leads(mcLeadType type, double length) {
    mcLeadInOutData leads;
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
    EXPECT_NEAR(lead->Length(), 5.0, 1e-6);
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
