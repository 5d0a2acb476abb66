/*
 * Checks which vectors a geometry filter picks from the layers, and how the filter's settings are
 * stored. The selection tests fill a layer manager, set the filter's switches, run
 * CreateEntityGroup and compare the ids in the resulting group with those noted when the vectors
 * were added. The storage tests write a sample filter to a parameter list or an archive and read
 * it into a fresh one, including unit conversion and damaged input. Lengths are in the units of
 * the job given to the filter.
 */
#include "CadTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxGeometryFilter.h"
#include "cad/zeEntityGroup.h"
#include "util/utDiagnostics.h"
#include "util/utParameterObject.h"

#include <cmath>

namespace gxGeometryFilterTest {

using namespace cadtest;

// A circle of four quarter arcs about (cx, cy), starting 10 degrees past the X axis so that no
// arc end lies on the circle's box: the box of a flattened copy is smaller than the circle.
std::unique_ptr<zdContour> Circle(double cx, double cy, double diameter) {
    const double r = 0.5 * diameter;
    // A bulge is the tangent of a quarter of the arc's angle, so 90 degrees gives tan(22.5
    // degrees), which is pi / 8 in radians.
    const double quarterBulge = std::tan(M_PI / 8.0);
    auto c = std::make_unique<zdContour>(-1, 0.001);
    std::vector<gePoint2> p;
    for (int i = 0; i <= 4; ++i) {
        // The remainder makes the fifth point use the same angle as the first. With 370 degrees
        // instead of 10, rounding could leave the circle open by a tiny gap.
        const double a = (10.0 + 90.0 * (i % 4)) * M_PI / 180.0;
        p.push_back(gePoint2(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(c->AddArc(p[size_t(i)], p[size_t(i) + 1], quarterBulge));
    return c;
}

// Closed circles only, matched to a tool of the given diameter.
gxGeometryFilter ToolCircleFilter(const utJobContext& job, double toolDiameter) {
    gxGeometryFilter filter(job);
    filter.SelectClosed = true;
    filter.SelectCircles = true;
    // Has to be off for the diameter to decide; the tool's diameter is then the one measure that a
    // circle is held against.
    filter.CircMatchAll = false;
    filter.MatchToolDia = true;
    filter.SetToolDiameter(toolDiameter);
    return filter;
}

class FilterOnLayers : public ::testing::Test {
protected:
    // The manager owns the layer; the returned pointer is for filling or hiding it within the
    // test.
    gxCadLayer* AddLayer(const char* name) {
        auto layer = std::make_unique<gxCadLayer>(QString::fromLatin1(name));
        gxCadLayer* raw = layer.get();
        EXPECT_TRUE(layers.AddLayer(std::move(layer), -1));
        return raw;
    }
    // The id is read before the object is released to the layer, and it is what tests compare
    // afterwards.
    UUID Add(gxCadLayer* layer, std::unique_ptr<zdContour> contour) {
        auto object = ContourObject(std::move(contour));
        const UUID id = object->GetId();
        EXPECT_TRUE(layer->AddObject(object.release(), true));
        return id;
    }
    static std::vector<UUID> Ids(const gxGeometryFilterResult& result) {
        std::vector<UUID> ids;
        // A filter that matches nothing gives no group at all rather than an empty one, so the
        // pointer is tested before its entries are read.
        if (result.group)
            for (int i = 0; i < result.group->GetCount(); ++i)
                ids.push_back(result.group->GetUuid(i));
        return ids;
    }

    gxCadLayerManager layers;
};

// A 6 mm circle measures 6 (twice its radius), not the width of its flattened copy.
TEST_F(FilterOnLayers, CircleMeasuresTwiceItsRadius) {
    gxCadLayer* layer = AddLayer("Holes");
    const UUID six = Add(layer, Circle(20, 20, 6.0));
    // Off by 0.01 and refused, although the CircDia test below takes a circle that is off by
    // 0.0105: matching to a tool is stricter than matching to a typed diameter.
    Add(layer, Circle(40, 20, 6.01));
    const gxGeometryFilter filter = ToolCircleFilter(utJobContext::Millimetres(), 6.0);
    const gxGeometryFilterResult result = filter.CreateEntityGroup(&layers);
    EXPECT_EQ(Ids(result), std::vector<UUID>{six});
    // Two closed vectors were looked at, but the count covers just the one that was taken.
    EXPECT_EQ(result.closedCount, 1);
}

// A quarter-inch drill filter in an inch job: a 6.35 mm circle is a quarter inch, 6.5 mm is not.
TEST_F(FilterOnLayers, QuarterInchDrillTakesOnlyQuarterInchCircles) {
    gxCadLayer* layer = AddLayer("Holes");
    const UUID quarter = Add(layer, Circle(1, 1, 6.35 / 25.4));
    // 6.5 / 25.4 is 0.2559, almost 0.006 above the quarter inch. The contour is drawn in inches,
    // as the job is, so nothing needs converting in the filter.
    Add(layer, Circle(2, 1, 6.5 / 25.4));
    const gxGeometryFilter filter = ToolCircleFilter(utJobContext::Inches(), 0.25);
    EXPECT_EQ(Ids(filter.CreateEntityGroup(&layers)), std::vector<UUID>{quarter});
}

TEST_F(FilterOnLayers, CircleDiameterWithinItsTolerance) {
    gxCadLayer* layer = AddLayer("Holes");
    // The pair brackets the tolerance for a wanted diameter of 10: a difference of 0.0105 is still
    // taken, one of 0.02 is not.
    const UUID close = Add(layer, Circle(20, 20, 10.0105));
    Add(layer, Circle(40, 20, 10.02));
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.SelectClosed = true;
    filter.SelectCircles = true;
    filter.CircMatchAll = false;
    filter.MatchCircleDia = true;
    filter.CircDia = 10.0;
    EXPECT_EQ(Ids(filter.CreateEntityGroup(&layers)), std::vector<UUID>{close});
}

TEST_F(FilterOnLayers, SquareIsNoCircleAndOpenVectorsNeedAllowOpen) {
    gxCadLayer* layer = AddLayer("Layer 1");
    const UUID square = Add(layer, Square(0, 0, 10));
    const UUID line = Add(layer, Polyline({{0, 20}, {10, 20}}));
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.SelectClosed = true;
    EXPECT_EQ(Ids(filter.CreateEntityGroup(&layers)), std::vector<UUID>{square});
    // Asking for circles narrows the choice of closed vectors rather than adding to it, so the
    // square drops out and no group is made.
    filter.SelectCircles = true;
    EXPECT_FALSE(filter.CreateEntityGroup(&layers).group);
    // Switched off again before open vectors are tried, since a straight line would fail the
    // circle test as the square did.
    filter.SelectCircles = false;
    filter.SelectClosed = false;
    filter.SelectOpen = true;
    EXPECT_EQ(Ids(filter.CreateEntityGroup(&layers)), std::vector<UUID>{line});
    // Overrules SelectOpen, which is still set. As nothing else is selected, the whole filter then
    // counts as inactive.
    filter.AllowOpen = false;
    EXPECT_FALSE(filter.IsActive());
}

TEST_F(FilterOnLayers, LayerNamesMatchWithoutCase) {
    const UUID onA = Add(AddLayer("Cut Here"), Square(0, 0, 10));
    Add(AddLayer("Other"), Square(20, 0, 10));
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.SelectClosed = true;
    filter.OnlyOnLayers = true;
    filter.LayerNames << QStringLiteral("CUT HERE");
    EXPECT_EQ(Ids(filter.CreateEntityGroup(&layers)), std::vector<UUID>{onA});
}

// Keeps the message id and its arguments, so that the test does not depend on the wording of the
// text.
class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override {
        ids.push_back(d.messageId);
        arguments.push_back(d.arguments);
    }
    std::vector<std::string> ids;
    std::vector<QStringList> arguments;
};

// Hiding a listed layer leaves its vectors out, and says so.
TEST_F(FilterOnLayers, VectorsOnHiddenLayersAreReported) {
    const UUID shown = Add(AddLayer("A"), Square(0, 0, 10));
    gxCadLayer* hidden = AddLayer("B");
    Add(hidden, Square(20, 0, 10));
    Add(hidden, Square(40, 0, 10));
    // Hidden after the squares were added, so the layer does hold vectors that would otherwise
    // have matched.
    hidden->SetVisible(false);
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.SelectClosed = true;
    filter.OnlyOnLayers = true;
    filter.LayerNames << QStringLiteral("A") << QStringLiteral("B");
    const gxGeometryFilterResult result = filter.CreateEntityGroup(&layers);
    EXPECT_EQ(Ids(result), std::vector<UUID>{shown});
    EXPECT_EQ(result.hiddenObjects, 2);
    // The layer is named once, although two of its vectors were left out.
    EXPECT_EQ(result.hiddenLayers, QStringList{QStringLiteral("B")});
    RecordingSink sink;
    // Reporting works from the result alone, so selecting stays silent and the caller decides
    // whether to pass the message on.
    gxGeometryFilter::ReportHiddenLayers(result, &sink);
    EXPECT_EQ(sink.ids, std::vector<std::string>{kGxHiddenLayerVectorsId});
    // The count comes first and the layer name second, in the order in which the message expects
    // them.
    EXPECT_EQ(sink.arguments[0], (QStringList{QStringLiteral("2"), QStringLiteral("B")}));
}

TEST(gxGeometryFilter, DefaultIsNotActive) {
    EXPECT_FALSE(gxGeometryFilter(utJobContext::Millimetres()).IsActive());
    EXPECT_DOUBLE_EQ(gxGeometryFilter(utJobContext::Inches()).CircTol, 0.004);
}

// Sets many switches and gives the three lengths different values, so that a lost, swapped or
// unconverted field shows up after reading.
gxGeometryFilter Sample(const utJobContext& job) {
    gxGeometryFilter filter(job);
    filter.FilterUsed = true;
    filter.MixedGroupsOk = false;
    filter.SelectClosed = true;
    filter.OnlyOnLayers = true;
    filter.LayerNames << QStringLiteral("Holes") << QStringLiteral("Cut");
    filter.SelectCircles = true;
    filter.CircMatchAll = false;
    filter.MatchCircleDia = true;
    filter.CircDia = 0.5;
    filter.SetToolDiameter(0.25);
    filter.CircTol = 0.004;
    return filter;
}

// The factor takes lengths from the units of a to those of b; with 25.4, a diameter of 0.5 inch
// has to be read as 12.7 mm. MixedGroupsOk is not compared here, so a test that cares about it has
// to check it separately.
void ExpectSameRule(const gxGeometryFilter& a, const gxGeometryFilter& b, double lengthFactor) {
    EXPECT_EQ(a.FilterUsed, b.FilterUsed);
    EXPECT_EQ(a.AllowOpen, b.AllowOpen);
    EXPECT_EQ(a.AllowToolDia, b.AllowToolDia);
    EXPECT_EQ(a.SelectOpen, b.SelectOpen);
    EXPECT_EQ(a.SelectClosed, b.SelectClosed);
    EXPECT_EQ(a.OnlyOnLayers, b.OnlyOnLayers);
    EXPECT_EQ(a.LayerNames, b.LayerNames);
    EXPECT_EQ(a.SelectCircles, b.SelectCircles);
    EXPECT_EQ(a.CircMatchAll, b.CircMatchAll);
    EXPECT_EQ(a.MatchToolDia, b.MatchToolDia);
    EXPECT_EQ(a.MatchCircleDia, b.MatchCircleDia);
    EXPECT_NEAR(a.CircDia * lengthFactor, b.CircDia, 1e-12);
    EXPECT_NEAR(a.ToolDia * lengthFactor, b.ToolDia, 1e-12);
    EXPECT_NEAR(a.CircTol * lengthFactor, b.CircTol, 1e-12);
}

TEST(gxGeometryFilter, KeysRoundTrip) {
    const gxGeometryFilter stored = Sample(utJobContext::Inches());
    utParameterObject holder;
    ASSERT_TRUE(stored.WriteParameters(&holder));
    // The names are stored as a count and one numbered key each, starting at 0, so LayerName1
    // holds the second name.
    EXPECT_EQ(holder.GetInt(QStringLiteral("_gxgfNumLayers"), -1, false), 2);
    EXPECT_EQ(holder.GetString(QStringLiteral("_gxgfLayerName1"), {}, false), QStringLiteral("Cut"));
    // A fresh filter, so that values equal to the stored ones can only have come from the list.
    gxGeometryFilter read(utJobContext::Inches());
    ASSERT_TRUE(read.ReadParameters(&holder));
    ExpectSameRule(stored, read, 1.0);
    EXPECT_FALSE(read.MixedGroupsOk);
}

// Stored in an inch job, read in a millimetre job: the lengths are multiplied by 25.4.
TEST(gxGeometryFilter, KeysAreConvertedToTheJobsUnits) {
    const gxGeometryFilter stored = Sample(utJobContext::Inches());
    utParameterObject holder;
    stored.WriteParameters(&holder);
    gxGeometryFilter read(utJobContext::Millimetres());
    ASSERT_TRUE(read.ReadParameters(&holder));
    ExpectSameRule(stored, read, 25.4);
}

TEST(gxGeometryFilter, ListWithoutFilterKeysLeavesTheFilter) {
    utParameterObject holder;
    gxGeometryFilter filter = Sample(utJobContext::Millimetres());
    // False tells the caller that the list held no filter. The settings must not fall back to
    // defaults in that case.
    EXPECT_FALSE(filter.ReadParameters(&holder));
    ExpectSameRule(Sample(utJobContext::Millimetres()), filter, 1.0);
}

// A huge stored layer count reads only the names there are.
TEST(gxGeometryFilter, StoredLayerCountIsBounded) {
    utParameterObject holder;
    Sample(utJobContext::Millimetres()).WriteParameters(&holder);
    // Overwrites the honest count of 2. Reading has to stop at the first missing name, or it would
    // loop two billion times and fill the list with empty names.
    holder.SetInt(QStringLiteral("_gxgfNumLayers"), 2000000000);
    gxGeometryFilter read(utJobContext::Millimetres());
    ASSERT_TRUE(read.ReadParameters(&holder));
    EXPECT_EQ(read.LayerNames, (QStringList{QStringLiteral("Holes"), QStringLiteral("Cut")}));
}

TEST(gxGeometryFilter, ArchiveBytes) {
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.SelectClosed = true;
    filter.LayerNames << QStringLiteral("A");
    filter.CircDia = 0.5;
    // The record is spelled out by hand, so a change in field order or width fails here. Storing
    // and loading alone would not notice it, as both sides would change together.
    const QByteArray expected = Hex("01000000") + Bytes({0, 1, 0, 0, 1, 0}) + Hex("0100 FFFEFF 01 4100") +
                                Bytes({0, 1, 0, 0}) + Hex("000000000000E03F") + Hex("0000000000000000") +
                                Hex("7B14AE47E17A843F");
    EXPECT_EQ(Store(filter), expected);
    gxGeometryFilter read(utJobContext::Millimetres());
    Load(read, expected);
    ExpectSameRule(filter, read, 1.0);
}

TEST(gxGeometryFilter, ArchiveFaultsLeaveTheFilter) {
    const gxGeometryFilter original = Sample(utJobContext::Millimetres());
    // Store needs a filter that is not const, because one Serialize method serves both writing and
    // reading; storing is expected to leave the filter as it was.
    const QByteArray good = Store(const_cast<gxGeometryFilter&>(original));
    // Cuts the record at each length from 0 to one byte short, so the end of the data falls once
    // inside or before each field.
    for (int n = 0; n < good.size(); ++n) {
        gxGeometryFilter target(utJobContext::Millimetres());
        const QByteArray cut = good.left(n);
        Archive ar(cut, Archive::Mode::Load);
        EXPECT_THROW(target.Serialize(ar), std::exception) << n;
        // The target must still equal a newly made filter, even if the cut came in the last
        // length. Fields may therefore be assigned only after the whole record has been read.
        ExpectSameRule(gxGeometryFilter(utJobContext::Millimetres()), target, 1.0);
    }
    QByteArray wrong = good;
    // The first byte is the low byte of the version number, so this turns version 1 into version 2
    // and leaves the rest valid.
    wrong[0] = 2;
    gxGeometryFilter target(utJobContext::Millimetres());
    Archive ar(wrong, Archive::Mode::Load);
    EXPECT_THROW(target.Serialize(ar), WrongVersionError);
    // A name count far beyond the bytes left.
    QByteArray huge = good.left(10) + Hex("FFFF FFFFFFFF");
    // The 10 bytes kept are the version and the first six switches, so reading gets as far as the
    // name count. It has to compare that count with the bytes left before making room for the
    // names.
    Archive big(huge, Archive::Mode::Load);
    EXPECT_THROW(target.Serialize(big), ArchiveError);
}

} // namespace gxGeometryFilterTest
