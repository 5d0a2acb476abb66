// A form reads both the toolpath's stored data and its operation record: the two headers share
// one definition of the side and direction enums, with the values files store.
#include "machining/mcProfileToolpathData.h"
#include "machining/mcToolpathParameterData.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace mcProfileEnumsTest {

static_assert(std::is_same_v<std::underlying_type_t<mcProfileSide>, int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<mcCutDirection>, int32_t>);

TEST(mcProfileEnums, BothRecordsIncludeTogetherWithStoredValues) {
    EXPECT_EQ(int32_t(PROFILE_OUTSIDE), 0);
    EXPECT_EQ(int32_t(PROFILE_INSIDE), 1);
    EXPECT_EQ(int32_t(PROFILE_ON), 2);
    EXPECT_EQ(int32_t(CLIMB_DIRECTION), 0);
    EXPECT_EQ(int32_t(CONVENTIONAL_DIRECTION), 1);
    const mcProfileToolpathData data;
    EXPECT_EQ(data.Side, int32_t(PROFILE_OUTSIDE));
    EXPECT_EQ(data.Direction, int32_t(CLIMB_DIRECTION));
}

} // namespace mcProfileEnumsTest
