// The small drawing-object operations the forms, commands and toolpath drivers share: one row
// each, with the behaviour those callers rely on.
#include "CadTestSupport.h"

#include "cad/gxShapeBuilders.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdArcSpan.h"
#include "util/utJobContext.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CadServicesTest {

using namespace cadtest;

namespace {
// Two layers; squares on the first, one square on the second, each with an id.
struct Drawing {
    // Builds the layers before the objects, since each square goes onto a layer as soon as it is
    // made. Nothing is selected here, so every row starts from an empty selection.
    Drawing() {
        first = document.manager.CreateDefaultLayer();
        auto other = std::make_unique<gxCadLayer>(QStringLiteral("Layer 2"));
        // The raw pointer has to be taken before the move below, which leaves `other` empty.
        second = other.get();
        document.manager.AddLayer(std::move(other), -1);
        // The corners are at x = 0 and x = 2 with side 1, so the squares span 0 to 1 and 2 to 3
        // and do not touch.
        for (int i = 0; i < 2; ++i) {
            gxCadContour* object = ContourObject(Square(i * 2.0, 0, 1)).release();
            first->AddObject(object, false);
            onFirst.push_back(object);
        }
        onSecond = ContourObject(Square(10, 0, 1)).release();
        second->AddObject(onSecond, false);
    }
    TestDocument document;
    gxCadLayer* first = nullptr;
    gxCadLayer* second = nullptr;
    std::vector<gxCadContour*> onFirst;
    gxCadContour* onSecond = nullptr;
};

// An open vector of these points on the drawing's first layer, selected alone.
gxCadContour* SelectOpenVector(Drawing& d, std::unique_ptr<zdContour> contour) {
    gxCadContour* object = ContourObject(std::move(contour)).release();
    // The selection is not cleared before the add, so repeated calls accumulate; the two-vector
    // row relies on this.
    d.first->AddObject(object, false);
    d.document.selection.Add(object, true, false);
    return object;
}

struct Row {
    // Becomes the test's name suffix, so it must be unique among the rows and use only characters
    // GoogleTest accepts in a name.
    std::string operation;
    std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace; a
// failing test then shows the operation's name.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operation;
}

// The table is built once, on the first call. The lambdas run only when a test calls check, so
// each row creates its own drawing and shares no state with the others.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"CreateCircleContourOfDiameterZeroIsNull",
         [] {
             const utJobContext mm = utJobContext::Millimetres();
             EXPECT_EQ(CreateCircleContour(gePoint2(5, 5), 0.0, mm), nullptr);
             EXPECT_EQ(CreateCircleContour(gePoint2(5, 5), -2.0, mm), nullptr);
             // The diameter is valid here, so the null result comes from the default-constructed
             // centre.
             EXPECT_EQ(CreateCircleContour(gePoint2(), 2.0, mm), nullptr);
             const std::unique_ptr<zdContour> circle = CreateCircleContour(gePoint2(5, 5), 4.0, mm);
             // ASSERT returns from the lambda on failure, which keeps the lines below from
             // dereferencing null.
             ASSERT_NE(circle, nullptr);
             EXPECT_TRUE(circle->IsClosed());
             EXPECT_TRUE(circle->IsAntiClockwise());
             EXPECT_NEAR(circle->StartPoint2D().x, 5.0, 1e-12);
             // The start is the top of the circle: diameter 4 gives radius 2, and 5 + 2 = 7.
             EXPECT_NEAR(circle->StartPoint2D().y, 7.0, 1e-12);
             // Chords cut inside the true circle, so the area falls a little short of 12.566. A
             // sagitta of 0.001 loses about 0.008, within the 0.02 allowed.
             EXPECT_NEAR(circle->Area(), M_PI * 4.0, 0.02) << "facetted at the tolerance";
             EXPECT_DOUBLE_EQ(circle->Tolerance(), 0.001);
         }},
        {"GetEntityGroupLayerOverTwoLayersIsNullWithFirstOnlyTheFirstLayer",
         [] {
             Drawing d;
             zeEntityGroup group;
             group.AddUuid(d.onFirst[0]->GetId());
             group.AddUuid(d.onSecond->GetId());
             EXPECT_EQ(GetEntityGroupLayer(group, &d.document, zeGroupLayerRule::AllObjects), nullptr);
             // The same mixed group now gives a layer, because the id added first belongs to the
             // first layer.
             EXPECT_EQ(GetEntityGroupLayer(group, &d.document, zeGroupLayerRule::FirstObject), d.first);
             zeEntityGroup oneLayer;
             oneLayer.AddUuid(d.onFirst[0]->GetId());
             oneLayer.AddUuid(d.onFirst[1]->GetId());
             EXPECT_EQ(GetEntityGroupLayer(oneLayer, &d.document, zeGroupLayerRule::AllObjects), d.first);
             EXPECT_EQ(GetEntityGroupLayer(zeEntityGroup(), &d.document, zeGroupLayerRule::FirstObject),
                       nullptr);
             EXPECT_EQ(GetEntityGroupLayer(oneLayer, nullptr, zeGroupLayerRule::FirstObject), nullptr);
         }},
        {"IsSingleOpenCurveSelectionWantsOneOpenVectorMoreThanAStraightSpan",
         [] {
             Drawing d;
             EXPECT_FALSE(IsSingleOpenCurveSelection(d.document.selection));
             gxCadContour* line = SelectOpenVector(d, Polyline({{0, 5}, {4, 5}}));
             EXPECT_FALSE(IsSingleOpenCurveSelection(d.document.selection)) << "one straight span";
             // Without this the line would stay selected and the arc would be a second member.
             d.document.selection.Remove(line, false);
             auto arc = std::make_unique<zdContour>(0.001);
             arc->AddArc(gePoint2(0, 8), gePoint2(4, 8), 0.5);
             SelectOpenVector(d, std::move(arc));
             EXPECT_TRUE(IsSingleOpenCurveSelection(d.document.selection)) << "one arc span";
             d.document.selection.Add(d.onSecond, true, false);
             EXPECT_FALSE(IsSingleOpenCurveSelection(d.document.selection)) << "two members";
         }},
        {"IsTwoOpenContourSelectionWantsTwoOpenVectors",
         [] {
             Drawing d;
             SelectOpenVector(d, Polyline({{0, 5}, {4, 5}}));
             EXPECT_FALSE(IsTwoOpenContourSelection(d.document.selection));
             SelectOpenVector(d, Polyline({{0, 7}, {4, 7}, {4, 9}}));
             EXPECT_TRUE(IsTwoOpenContourSelection(d.document.selection));
             d.document.selection.Clear();
             // One closed and one open member make the count right, so only the closed square can
             // cause the refusal.
             d.document.selection.Add(d.onFirst[0], true, false);
             SelectOpenVector(d, Polyline({{0, 7}, {4, 7}}));
             EXPECT_FALSE(IsTwoOpenContourSelection(d.document.selection)) << "a closed square";
         }},
    };
    return rows;
}

class CadServicesTest : public ::testing::TestWithParam<Row> {};
} // namespace

// The single body for all rows; a failed expectation inside a lambda is reported under that row's
// name.
TEST_P(CadServicesTest, BehavesAsItsCallersRelyOn) {
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Operations, CadServicesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.operation; });

} // namespace CadServicesTest
