/*
 * Checks that a captured list of monitor rectangles survives both of its stored forms, a text
 * profile string and a binary archive record. The text form carries the union of the monitors and
 * gives it back, while the archive form leaves it out.
 */
#include "view3d/z3dScreenLayout.h"

#include "platform/Archive.h"

#include <gtest/gtest.h>

namespace z3dScreenLayoutTest {

namespace {
const std::vector<z3dScreenRect> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1200}};
} // namespace

TEST(z3dScreenLayout, TwoMonitorsAreWrittenWithTheirUnionFirst) {
    z3dScreenLayout layout;
    layout.Capture(kTwoMonitors);
    EXPECT_EQ(layout.ToProfileString(), QStringLiteral("1|2|0 0 3840 1200|0 0 1920 1080|1920 0 3840 1200|"));
    z3dScreenLayout read;
    ASSERT_TRUE(read.FromProfileString(layout.ToProfileString()));
    EXPECT_TRUE(read.IsSameLayout(layout));
    EXPECT_EQ(read.VirtualScreen(), (z3dScreenRect{0, 0, 3840, 1200}));
}

TEST(z3dScreenLayout, MalformedStringsAreRefused) {
    // After the first field come the monitor count, the union and one rectangle per monitor, so
    // "1|2|" with two rectangles is one short.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"1|0|0 0 1 1|", false},        {"1|100|0 0 1 1|", false},       {"2|1|0 0 1 1|0 0 1 1|", false},
        {"0|1|0 0 1 1|0 0 1 1|", true}, {"1|2|0 0 1 1|0 0 1 1|", false}, {"1|1|0 0 1|0 0 1 1|", false},
        {"|1|0 0 1 1|0 0 1 1|", false}, {"1|1|0 0 1 1|0 0 x 1|", false},
    };
    for (const auto& c : cases) {
        z3dScreenLayout layout;
        EXPECT_EQ(layout.FromProfileString(QString::fromLatin1(c.text)), c.accepted) << c.text;
    }
}

TEST(z3dScreenLayout, ARecordReadFromAnArchiveIsTheSameLayoutWithoutItsUnion) {
    z3dScreenLayout layout;
    layout.Capture(kTwoMonitors);
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        layout.Serialize(out);
    }
    // Two 4-byte values and 16 bytes for each of two monitors: 40 bytes, with no room for the
    // union.
    EXPECT_EQ(bytes.size(), 4 + 4 + 2 * 16);
    z3dScreenLayout read;
    Archive in(bytes, Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_TRUE(read.IsSameLayout(layout));
    EXPECT_EQ(read.VirtualScreen(), z3dScreenRect{});
}

} // namespace z3dScreenLayoutTest
