// Toolpath previews: direction arrows, start marks, tab symbols and cut widths drawn through the
// canvas; previews of hidden or missing toolpaths; hits; the stored form.
#include "CadTestSupport.h"

#include "cad/gxCadToolpathPreview.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "util/utUuid.h"

namespace gxCadToolpathPreviewTest {

using namespace cadtest;

namespace {
// A colour used for the cut width alone, so that its polygons can be told from the other filled
// shapes.
constexpr COLORREF kCutColour = gxRGB(1, 2, 3);

// Wraps one contour in a group. release() gives up ownership here, so that the contour is not also
// deleted when the parameter goes out of scope.
std::unique_ptr<zdContourGroup> Group(std::unique_ptr<zdContour> contour) {
    auto group = std::make_unique<zdContourGroup>(true);
    group->AddTail(contour.release());
    return group;
}

// An open path along X from 0 to 200 at y 0 whose middle part (80 to 120) is a tab.
std::unique_ptr<zdContour> PathWithTab() {
    // Three spans in a row, each starting where the last one ended. Only the middle one is of the
    // tab type, so the path enters the tab at x 80 and leaves it at x 120.
    auto c = std::make_unique<zdContour>(-1, 0.001);
    EXPECT_TRUE(c->AddLine(gePoint3(0, 0, 0), gePoint3(80, 0, 0)));
    EXPECT_TRUE(c->AddLine(gePoint3(80, 0, 0), gePoint3(120, 0, 0), zdSpanType::TabLine));
    EXPECT_TRUE(c->AddLine(gePoint3(120, 0, 0), gePoint3(200, 0, 0)));
    return c;
}

class PreviewTest : public ::testing::Test {
protected:
    // The lookup reads the member shown at each call, so a test can hide the toolpath after
    // building the preview. It knows a single id and reports any other as missing.
    void SetUp() override {
        utUuidCreate(&toolpathId);
        gxCadToolpathPreview::SetToolpathLookup(
            [this](const UUID& id) { return id == toolpathId ? shown : gxToolpathShown::Missing; });
        gxCadToolpathPreview::SetJobInMM(true);
        view.SetCanvas(&canvas);
        view.SetMapping({-50, -50}, 1, 400); // one pixel per unit
    }
    // Lookup and cut width are static and would outlive the fixture, and the lookup also holds its
    // this pointer. The job unit needs no reset because SetUp sets it for each test.
    void TearDown() override {
        gxCadToolpathPreview::SetToolpathLookup({});
        gxCadToolpathPreview::SetShowCutWidth(false, 0);
    }
    // The polylines drawn while the pen had that colour.
    std::vector<std::vector<QPointF>> PolylinesIn(COLORREF colour) const {
        std::vector<std::vector<QPointF>> lines;
        COLORREF pen = 0;
        // Replays the recorded calls and remembers the last pen colour, because a polyline takes
        // its colour from the pen that was set before it.
        for (const CanvasCall& c : canvas.calls) {
            if (c.what == "pen")
                pen = c.colour;
            else if (c.what == "polyline" && pen == colour)
                lines.push_back(c.points);
        }
        return lines;
    }

    UUID toolpathId{};
    gxToolpathShown shown = gxToolpathShown::Visible;
    RecordingCanvas canvas;
    gxViewCanvas view;
};
} // namespace

TEST_F(PreviewTest, ArrowsEverySixtyPixelsAndAStartMark) {
    // After the kind come the tool width, whether that width is in millimetres, and whether the
    // start is marked.
    gxCadToolpathPreview preview(toolpathId, Group(Square(0, 0, 100)), gxCadToolpathPreview::kConstantWidth,
                                 6, true, true);
    EXPECT_FALSE(preview.HasTabs());
    preview.Draw(view, nullptr, nullptr);
    const auto arrows = PolylinesIn(gxCadToolpathPreview::kArrowColour);
    // One arrow per full 60 pixels along the square's outline: 60, 120 and so on up to 360. The
    // remaining 40 pixels are too short for a seventh.
    ASSERT_EQ(arrows.size(), 6u) << "400 pixels of path";
    for (const auto& arrow : arrows)
        ASSERT_EQ(arrow.size(), 3u);
    // The first arrow points along +X at 60 units: its tip is the middle point.
    EXPECT_EQ(arrows[0][1], view.WorldToScreen({60, 0}));
    // The barb lies 6 units behind the tip and 3.6 to the side.
    EXPECT_EQ(arrows[0][0], view.WorldToScreen({54, -3.6}));
    EXPECT_GE(canvas.Count("rect") + canvas.Count("polygon"), 1) << "the start mark";
    EXPECT_EQ(PolylinesIn(gxCadToolpathPreview::kPreviewColour).size(), 1u) << "the centre line";
}

TEST_F(PreviewTest, HolesAndNoWidthPreviewsDrawNoArrows) {
    // Each kind is checked with the same square that does get arrows at constant width, so the
    // kind alone makes the difference.
    for (int kind : {gxCadToolpathPreview::kHoles, gxCadToolpathPreview::kNoWidth}) {
        canvas.calls.clear();
        gxCadToolpathPreview preview(toolpathId, Group(Square(0, 0, 100)), kind, 6, true, true);
        preview.Draw(view, nullptr, nullptr);
        EXPECT_TRUE(PolylinesIn(gxCadToolpathPreview::kArrowColour).empty()) << kind;
    }
}

TEST_F(PreviewTest, TabsGetHalfCirclesWhereThePathEntersAndLeavesThem) {
    gxCadToolpathPreview preview(toolpathId, Group(PathWithTab()), gxCadToolpathPreview::kConstantWidth, 10,
                                 true, false);
    ASSERT_TRUE(preview.HasTabs());
    preview.Draw(view, nullptr, nullptr);
    const auto tabs = PolylinesIn(gxCadToolpathPreview::kTabColour);
    // One symbol for each end of the tab.
    ASSERT_EQ(tabs.size(), 2u);
    // Seven points divide the half circle into six steps of 30 degrees, so index 3 is the middle
    // of the bulge, the point furthest into the tab.
    ASSERT_EQ(tabs[0].size(), 7u);
    // Entering at x 80, bulging into the tab (radius 5): from (80, 5) over (85, 0) to (80, -5).
    EXPECT_EQ(tabs[0][3], view.WorldToScreen({85, 0}));
    EXPECT_EQ(tabs[1][3], view.WorldToScreen({115, 0})) << "leaving at 120, bulging back into the tab";
    // An inch tool on a millimetre job is converted.
    gxCadToolpathPreview inches(toolpathId, Group(PathWithTab()), gxCadToolpathPreview::kConstantWidth, 0.5,
                                false, false);
    canvas.calls.clear();
    inches.Draw(view, nullptr, nullptr);
    // 0.5 inch is 12.7 mm, so the radius is 6.35.
    EXPECT_EQ(PolylinesIn(gxCadToolpathPreview::kTabColour)[0][3], view.WorldToScreen({80 + 6.35, 0}));
}

TEST_F(PreviewTest, CutWidthReplacesTheCentreLines) {
    gxCadToolpathPreview::SetShowCutWidth(true, kCutColour);
    gxCadToolpathPreview preview(toolpathId, Group(PathWithTab()), gxCadToolpathPreview::kConstantWidth, 10,
                                 true, true);
    preview.Draw(view, nullptr, nullptr);
    int filled = 0;
    for (const CanvasCall& c : canvas.calls)
        filled += c.what == "polygon" && c.colour == kCutColour ? 1 : 0;
    EXPECT_EQ(filled, 4 + 3) << "a disc at each of the four points and a band along each of the three spans";
    // Arrows and tab symbols are polylines too, so a count of zero shows that they are left out
    // together with the centre line.
    EXPECT_EQ(canvas.Count("polyline"), 0);
    // The band along the first span is 2 * (5 - 1 pixel) wide.
    for (const CanvasCall& c : canvas.calls) {
        // A band is the polygon with four corners, and corners 0 and 3 face each other across the
        // path. At one pixel per unit the expected width is 2 * (5 - 1) = 8, and checking the
        // first band is enough.
        if (c.what == "polygon" && c.points.size() == 4) {
            EXPECT_DOUBLE_EQ(std::abs(c.points[0].y() - c.points[3].y()), 8.0);
            break;
        }
    }
    // Without a constant width the centre lines come back.
    canvas.calls.clear();
    // The setting is still on and a tool width is given, but this kind has no cut width to fill,
    // so the path would vanish without the centre line.
    gxCadToolpathPreview noWidth(toolpathId, Group(PathWithTab()), gxCadToolpathPreview::kNoWidth, 10, true,
                                 true);
    noWidth.Draw(view, nullptr, nullptr);
    EXPECT_GT(canvas.Count("polyline"), 0);
}

TEST_F(PreviewTest, VBitCutsAreCapsulesFromRadiusToRadius) {
    gxCadToolpathPreview::SetShowCutWidth(true, kCutColour);
    auto c = std::make_unique<zdContour>(-1, 0.001);
    ASSERT_TRUE(c->AddLine(gePoint3(0, 0, 2), gePoint3(100, 0, 4))); // radius 2 growing to 4
    gxCadToolpathPreview preview(toolpathId, Group(std::move(c)), gxCadToolpathPreview::kVariableWidth, 0,
                                 true, true);
    // Pixels are whole: at 1e5 pixels per unit half a pixel is 5e-6 units.
    constexpr double kScale = 1e5;
    // The canvas receives whole pixels, and at one pixel per unit the rounding would hide the
    // small tangent offsets. At this scale the allowed error of 1 / kScale is one pixel, or
    // 0.00001 units.
    view.SetMapping({-50, -50}, kScale, 1e7);
    preview.Draw(view, nullptr, nullptr);
    const CanvasCall* hexagon = nullptr;
    for (const CanvasCall& call : canvas.calls) {
        // Six corners mark the capsule's band: the two tangent points at each end and the axis
        // ends between them.
        if (call.what == "polygon" && call.points.size() == 6)
            hexagon = &call;
    }
    ASSERT_NE(hexagon, nullptr);
    // The band touches both discs: its far corners lie 4 (less the tangent offset) from the axis.
    const double f = 2.0 * 2.0 / 100.0, g = 4.0 * 2.0 / 100.0;
    // The radius grows by 2 over a length of 100, so the tangent points shift along the axis by 2
    // * 0.02 = 0.04 and 4 * 0.02 = 0.08. Their heights are then sqrt(4 - 0.0016), about 1.9996,
    // and sqrt(16 - 0.0064), about 3.9992.
    EXPECT_NEAR(std::abs(hexagon->points[1].y() - view.WorldToScreen({0, 0}).y()) / kScale,
                std::sqrt(4 - f * f), 1 / kScale);
    EXPECT_NEAR(std::abs(hexagon->points[2].y() - view.WorldToScreen({0, 0}).y()) / kScale,
                std::sqrt(16 - g * g), 1 / kScale);
    EXPECT_EQ(canvas.Count("polyline"), 0);
}

TEST_F(PreviewTest, HiddenOrMissingToolpathsAreNeitherDrawnNorHit) {
    gxCadToolpathPreview preview(toolpathId, Group(Square(0, 0, 100)), gxCadToolpathPreview::kConstantWidth,
                                 6, true, true);
    // The point lies 0.1 above the bottom edge, well within the tolerance of 1, so the later
    // misses come from the flag or the toolpath's state and not from distance.
    gxHitTestRequest onLine(gePoint2(50, 0.1), 1, kGxHitToolpathPreviews);
    EXPECT_TRUE(preview.HitTest(onLine));
    gxHitTestRequest withoutFlag(gePoint2(50, 0.1), 1, kGxHitSpans);
    EXPECT_FALSE(preview.HitTest(withoutFlag));
    for (gxToolpathShown state : {gxToolpathShown::Hidden, gxToolpathShown::Missing}) {
        shown = state;
        canvas.calls.clear();
        preview.Draw(view, nullptr, nullptr);
        EXPECT_TRUE(canvas.calls.empty());
        // A new request each time, so that nothing recorded by an earlier hit can affect the
        // answer.
        gxHitTestRequest again(gePoint2(50, 0.1), 1, kGxHitToolpathPreviews);
        EXPECT_FALSE(preview.HitTest(again));
    }
    // Even a plain move is refused.
    EXPECT_FALSE(preview.CanTransform(kGxTransformMove));
}

TEST_F(PreviewTest, StoredFormRoundTripsAndVersionOneLoadsWithDefaults) {
    // Kind, width and start mark all differ from what a version 1 record falls back to, so the
    // checks below can tell a default from a stored value.
    gxCadToolpathPreview preview(toolpathId, Group(PathWithTab()), gxCadToolpathPreview::kHoles, 3.5, false,
                                 false);
    const QByteArray bytes = Store(preview);
    gxCadToolpathPreview loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.GetToolpathId(), toolpathId);
    EXPECT_EQ(loaded.GetKind(), gxCadToolpathPreview::kHoles);
    EXPECT_DOUBLE_EQ(loaded.GetToolWidth(), 3.5);
    EXPECT_TRUE(loaded.HasTabs());
    ASSERT_NE(loaded.GetContours(), nullptr);
    EXPECT_EQ(loaded.GetContours()->Count(), 1);
    EXPECT_EQ(Store(loaded), bytes);
    // Version 1: the same without the fields after the contours.
    QByteArray version1 = bytes.left(bytes.size() - (8 + 3 + 4));
    // Version 4 followed by the toolpath id is the search key for the preview's own version field.
    // Looking for the 4 alone could stop at some other number earlier in the record.
    QByteArray versionField(4, '\0');
    versionField[0] = 4;
    QByteArray idBytes(reinterpret_cast<const char*>(&toolpathId), 16);
    const qsizetype at = version1.indexOf(versionField + idBytes);
    ASSERT_GE(at, 0);
    version1[at] = 1;
    gxCadToolpathPreview old;
    Load(old, version1);
    EXPECT_DOUBLE_EQ(old.GetToolWidth(), 0.0);
    EXPECT_TRUE(old.GetShowStart());
    // The contours still contain a tab span, yet the answer is no: it comes from the stored flag,
    // which version 1 lacks, and is not worked out from the contours on loading.
    EXPECT_FALSE(old.HasTabs());
    EXPECT_EQ(old.GetKind(), gxCadToolpathPreview::kConstantWidth);
    QByteArray badKind = bytes;
    // The kind is the last field, four bytes with the low byte first, so this makes it 9, which is
    // no known kind and must be refused.
    badKind[badKind.size() - 4] = 9;
    EXPECT_NE(LoadError<gxCadToolpathPreview>(badKind), "");
    QByteArray newer = bytes;
    // The position was found in the shortened copy but holds here as well, because only bytes at
    // the end were cut off.
    newer[at] = 5;
    EXPECT_EQ(LoadError<gxCadToolpathPreview>(newer), "gxCadToolpathPreview::Serialize - wrong version");
}

} // namespace gxCadToolpathPreviewTest
