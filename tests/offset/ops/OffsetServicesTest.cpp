// The offset operations the forms and importers share: one row each, with the behaviour those
// callers rely on.
#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OffsetServicesTest {

namespace {
// Used both as the tolerance given to the operation and as the margin of the checks.
constexpr double kTol = 0.01; // mm

std::unique_ptr<zdContour> Line(const gePoint2& from, const gePoint2& to) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AppendPoint(gePoint3(from, 0.0));
    c->LineTo(to);
    return c;
}

std::unique_ptr<zdContour> Square(double x, double y, double side) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AppendPoint(gePoint3(x, y, 0.0));
    c->LineTo(gePoint2(x + side, y));
    c->LineTo(gePoint2(x + side, y + side));
    c->LineTo(gePoint2(x, y + side));
    // Back to the first point, so that the contour counts as closed.
    c->LineTo(gePoint2(x, y));
    return c;
}

struct Row {
    // Becomes the test's name, so it must be unique and hold only letters, digits and underscores,
    // as GoogleTest demands.
    std::string operation;
    std::function<void()> check;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the row.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operation;
}

const std::vector<Row>& Rows() {
    // Built once, on the first call, when the suite is instantiated.
    static const std::vector<Row> rows = {
        {"OffsetOpenAndClosedKeepsAnOpenLinesDirectionAndOffsetsAClosedSquareOutwards",
         [] {
             zdContourGroup group(true);
             // release() hands the contour over to the group.
             group.AddTail(Line(gePoint2(0, 50), gePoint2(20, 50)).release());
             group.AddTail(Square(0, 0, 10).release());
             zdGroupOffsetOptions options;
             options.distance = 1.0;
             options.tolerance = kTol;
             const zdGroupOffsetResult result = zdContourGroupOffsetting(group).OffsetOpenAndClosed(options);
             ASSERT_NE(result.contours, nullptr) << result.Reason();
             int open = 0, closed = 0;
             for (const zdContour* c : result.contours->Contours()) {
                 const geBox2 box = c->BoundingBox2D();
                 if (c->IsClosed()) {
                     ++closed;
                     // The square from 0 to 10 grows by 1 on each side, to -1 and 11.
                     EXPECT_NEAR(box.min.x, -1.0, kTol);
                     EXPECT_NEAR(box.max.x, 11.0, kTol);
                     EXPECT_NEAR(box.min.y, -1.0, kTol);
                     EXPECT_NEAR(box.max.y, 11.0, kTol);
                 } else {
                     ++open;
                     EXPECT_LT(c->StartPoint2D().x, c->EndPoint2D().x) << "the line's direction";
                     // The line runs towards +x at y = 50, so its right side is at 50 - 1 = 49.
                     EXPECT_NEAR(c->StartPoint2D().y, 49.0, kTol) << "right of the line";
                 }
             }
             // The loop accepts any number of contours; these counts catch one that was dropped or
             // doubled.
             EXPECT_EQ(open, 1);
             EXPECT_EQ(closed, 1);
         }},
    };
    return rows;
}

class OffsetServicesTest : public ::testing::TestWithParam<Row> {};
} // namespace

TEST_P(OffsetServicesTest, BehavesAsItsCallersRelyOn) {
    // A failed ASSERT inside the check only leaves the lambda, but it still fails the test.
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Operations, OffsetServicesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.operation; });

} // namespace OffsetServicesTest
