#include "cad/zeEntityGroup.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourRejoiner.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <set>

namespace zeEntityGroupRejoinTest {

// The rejoiner records, in the drawing's entity group, the vectors it used up by joining them
// into others; the one left standing is the one the joined contour keeps.
TEST(zeEntityGroup, RecordsTheVectorsARejoinUsedUp) {
    const double pts[][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
    std::set<QString> ids;
    zdContourRejoiner rejoiner;
    for (const auto& p : pts) {
        auto side = std::make_unique<zdContour>(0.001);
        side->AddLine(gePoint2(p[0], p[1]), gePoint2(p[2], p[3]));
        GUID id;
        utUuidCreate(&id);
        side->SetUuid(id);
        ids.insert(utUuidToString(id));
        ASSERT_TRUE(rejoiner.AddContour(std::move(side)));
    }
    zeEntityGroup usedUp;
    ASSERT_TRUE(rejoiner.Rejoin(0.01, true, &usedUp, false));
    ASSERT_EQ(rejoiner.GetClosedCount(), 1);
    EXPECT_FALSE(usedUp.IsIdForm());
    ASSERT_EQ(usedUp.GetCount(), 3);
    for (int i = 0; i < usedUp.GetCount(); ++i)
        EXPECT_EQ(ids.erase(utUuidToString(usedUp.GetUuid(i))), 1u);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(utUuidToString(rejoiner.ClosedGroup().GetHead()->GetUuid()), *ids.begin());
}

} // namespace zeEntityGroupRejoinTest
