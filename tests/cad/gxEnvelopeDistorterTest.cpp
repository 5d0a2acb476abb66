// Envelope distorters and the content they bend: building from selections and guide curves,
// the node-edit rules that keep four edges, the distorted copies and the stored records.
#include "CadTestSupport.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxEnvelopeDistorter.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdEnvelopeDistorter.h"

namespace gxEnvelopeDistorterTest {

using namespace cadtest;

namespace {
const utJobContext kJob = utJobContext::Millimetres();

// make_unique cannot forward a braced list, so the list is given its vector type here. The vector
// holds raw pointers, so the caller keeps the contour objects alive through its own unique_ptr
// variables.
std::vector<gxCadObject*> Objects(std::initializer_list<gxCadObject*> objects) {
    return std::vector<gxCadObject*>(objects);
}

// A square distorter over the square (0,0)-(10,10).
std::unique_ptr<gxContourEnvelopeDistorter> SquareDistorter(std::unique_ptr<gxCadContour>& source) {
    // The square goes back to the caller through the reference, because the object list below
    // carries just a raw pointer to it and the return value carries just the distorter.
    source = ContourObject(Square(0, 0, 10));
    // The 0 says that no object at the end of the list is a guide curve; the guide curve tests
    // pass 1 or 2 and put that many curves last.
    return std::make_unique<gxContourEnvelopeDistorter>(Objects({source.get()}), 0.01, 0, kJob);
}

// Flattens the copy that an object hands out into one list of points, so that tests can look at
// places without caring how the copy is built. A refused copy is reported by the expectation and
// may leave the list empty, so a test that loops over the points has to guard against that.
std::vector<gePoint2> CopyPoints(gxCadObject& object) {
    zdContourGroup group(true);
    EXPECT_TRUE(object.AddContourCopy(group, 0.01, nullptr));
    std::vector<gePoint2> points;
    for (const zdContour* contour : group.Contours()) {
        // The spans give their end points below, so the start has to be added by itself: a closed
        // contour of 4 spans yields 5 points, the first place appearing twice.
        points.push_back(contour->StartPoint2D());
        contour->ForEachSpan([&points](const zdSpan& span) { points.push_back(span.EndPoint2D()); });
    }
    return points;
}
} // namespace

TEST(gxDistortableContours, ALongLineIsSplitSoItCanBend) {
    auto line = ContourObject(Polyline({{0, 0}, {10, 0}}));
    geBox2 box;
    bool complete = true;
    gxDistortableContours content(Objects({line.get()}), 0.01, &complete, &box);
    ASSERT_EQ(content.Contours().size(), 1u);
    // Count is a number of nodes here, not of spans. The two points of the line have become 12,
    // which leaves 10 between the ends that can move off the straight line.
    EXPECT_EQ(content.Contours()[0]->Count(), 12);
    EXPECT_TRUE(complete);
    // A box of no height keeps the scale 1 across: every v is 0.
    for (const auto& node : content.Contours()[0]->Nodes())
        EXPECT_EQ(node.v, 0.0f);
    EXPECT_FLOAT_EQ(content.Contours()[0]->Nodes().back().u, 1.0f);
}

TEST(gxDistortableContours, ASinglePointGivesNoContent) {
    // A contour with a start point and no span, so there is no length to distribute nodes along.
    auto point = std::make_unique<zdContour>(-1, 0.01);
    point->AppendPoint(3, 3);
    auto object = ContourObject(std::move(point));
    gxEnvelopeDistorter distorter;
    geBox2 box;
    // Content without contours is refused, and the distorter is left with neither content nor
    // mapper rather than with one of the two.
    EXPECT_FALSE(distorter.SetDistortable(
        std::make_unique<gxDistortableContours>(Objects({object.get()}), 0.01, nullptr, &box)));
    EXPECT_EQ(distorter.Distortable(), nullptr);
    EXPECT_EQ(distorter.Mapper(), nullptr);
}

TEST(gxDistortableContours, TransformMovesTheDrawingPlaceAndTheNextMappingRestoresIt) {
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    ASSERT_NE(distorter->Mapper(), nullptr);
    // Works on a clone, so that the distorter's own content and its mapper stay where they are and
    // can serve as the reference further down.
    auto content = distorter->Distortable()->Clone();
    auto* contours = static_cast<gxDistortableContours*>(content.get());
    // Held by value: Transform changes the nodes in place, and a reference would show the moved
    // node on both sides of the comparison.
    const auto before = contours->Contours()[0]->Nodes()[1];
    contours->Transform(TranslationMatrix2D(geVector2(5, 0)));
    const auto moved = contours->Contours()[0]->Nodes()[1];
    // The move may touch the drawing place alone. These two must come through exactly equal,
    // because the next mapping depends on them.
    EXPECT_EQ(moved.u, before.u);
    EXPECT_EQ(moved.v, before.v);
    EXPECT_FLOAT_EQ(moved.x, before.x + 5.0f);
    // The mapper still belongs to the envelope that was not moved. Distort works the drawing place
    // out afresh from it, so the shift of 5 is dropped instead of being added to.
    ASSERT_TRUE(contours->Distort(distorter->Mapper()));
    EXPECT_FLOAT_EQ(contours->Contours()[0]->Nodes()[1].x, before.x);
}

TEST(gxEnvelopeDistorter, AnUndistortedEnvelopeCopiesTheContentUnchanged) {
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    ASSERT_EQ(distorter->GetSpanCount(), 4);
    const std::vector<gePoint2> points = CopyPoints(*distorter);
    // Without this check an empty copy would pass, since the loop below would test nothing.
    ASSERT_FALSE(points.empty());
    for (const gePoint2& p : points) {
        // A point passes if it lies on one of the four lines x = 0, x = 10, y = 0 or y = 10. The
        // leeway of 1e-4 covers the content's nodes being stored as floats.
        const bool onEdge = std::abs(p.x) < 1e-4 || std::abs(p.x - 10) < 1e-4 || std::abs(p.y) < 1e-4 ||
                            std::abs(p.y - 10) < 1e-4;
        EXPECT_TRUE(onEdge) << p.x << ", " << p.y;
    }
}

TEST(gxEnvelopeDistorter, CopiesAreTheDistortedPolylinesNeverTheEnvelope) {
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    // Lift the top edge by 10: the top of the content follows to y = 20.
    auto envelope = std::make_unique<zdContour>(-1, 0.001);
    envelope->AppendPoint(0, 0);
    envelope->LineTo(10, 0);
    envelope->LineTo(10, 20);
    envelope->LineTo(0, 20);
    envelope->LineTo(0, 0);
    // The four numbers are the indices of the spans at which the four edges start. With four spans
    // each edge is a single span.
    ASSERT_TRUE(distorter->SetEnvelope(*envelope, {0, 1, 2, 3}));
    // Starts below the lowest possible point at y = 0, so that an empty copy fails the check
    // instead of passing by accident.
    double top = -1;
    for (const gePoint2& p : CopyPoints(*distorter))
        top = std::max(top, p.y);
    // The content's top edge lay on the old envelope's top at y = 10, and that edge is now at y =
    // 20.
    EXPECT_NEAR(top, 20.0, 1e-3);
    // GetContour still answers with the envelope and its four spans, whereas AddContourCopy gives
    // the bent content. Callers have to pick the one they mean.
    EXPECT_EQ(distorter->GetContour()->Count(), 4);
}

TEST(gxEnvelopeDistorter, NodeEditsKeepFourEdges) {
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    const zdContour* boundary = distorter->GetContour();
    // Any node of a four-span envelope stays.
    EXPECT_FALSE(distorter->CanDeleteNode(boundary->GetSpanByIndex(1), boundary->GetSpanByIndex(2)));
    // A split inside span 2 moves the later corner up.
    EXPECT_TRUE(distorter->CanInsertNode(boundary->GetSpanByIndex(2), 0.5));
    // The question has a side effect: the corners are already renumbered for the split to come,
    // though the contour still has four spans. Span 2 would become spans 2 and 3, so the edge that
    // began at span 3 begins at 4.
    EXPECT_EQ(distorter->Corners(), (gxEnvelopeCorners{0, 1, 2, 4}));
    // A split at a span end splits nothing.
    EXPECT_TRUE(distorter->CanInsertNode(boundary->GetSpanByIndex(2), 1.0));
    EXPECT_EQ(distorter->Corners(), (gxEnvelopeCorners{0, 1, 2, 4}));

    // Five spans: the inserted node (between spans 2 and 3) may go, corner nodes may not.
    auto five = std::make_unique<zdContour>(-1, 0.001);
    five->AppendPoint(0, 0);
    five->LineTo(10, 0);
    five->LineTo(10, 10);
    five->LineTo(5, 10);
    five->LineTo(0, 10);
    five->LineTo(0, 0);
    // The third edge now consists of spans 2 and 3, from (10,10) over (5,10) to (0,10), so the
    // fourth edge starts at span 4.
    ASSERT_TRUE(distorter->SetEnvelope(*five, {0, 1, 2, 4}));
    // Fetched again after SetEnvelope, because the pointer taken before belongs to the earlier
    // envelope.
    boundary = distorter->GetContour();
    EXPECT_FALSE(distorter->CanDeleteNode(boundary->GetSpanByIndex(0), boundary->GetSpanByIndex(1)));
    // The last and the first span meet in the start node, which is a corner too, so the rule has
    // to hold across the closing point.
    EXPECT_FALSE(distorter->CanDeleteNode(boundary->GetSpanByIndex(4), boundary->GetSpanByIndex(0)));
    EXPECT_EQ(distorter->Corners(), (gxEnvelopeCorners{0, 1, 2, 4}));
    EXPECT_TRUE(distorter->CanDeleteNode(boundary->GetSpanByIndex(2), boundary->GetSpanByIndex(3)));
    // A granted deletion renumbers at once as well: with spans 2 and 3 joined, the last edge
    // starts at 3 instead of 4. The two refused ones above left the corners alone.
    EXPECT_EQ(distorter->Corners(), (gxEnvelopeCorners{0, 1, 2, 3}));
    EXPECT_FALSE(distorter->CanDeletePoints());
    EXPECT_FALSE(distorter->CanCutVector());
}

TEST(gxEnvelopeDistorter, MovingTheEnvelopeMovesContentAndMapping) {
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    distorter->Transform(TranslationMatrix2D(geVector2(100, 50)));
    // If the envelope had stayed behind, this mapping would pull the content back to it, so the
    // box below proves that both have moved: 0 to 10 becomes 100 to 110 across and 50 to 60
    // upwards.
    ASSERT_TRUE(distorter->RebuildDistortion());
    geBox2 box;
    ASSERT_TRUE(distorter->Distortable()->GetBounds(box));
    EXPECT_NEAR(box.min.x, 100, 1e-4);
    EXPECT_NEAR(box.max.y, 60, 1e-4);
}

// The name labels a failure; the two points are the second guide curve in the direction in which
// it is drawn.
struct CurveCase {
    const char* name;
    std::vector<gePoint2> second;
};

TEST(gxEnvelopeDistorter, TwoGuideCurvesRunningOneWayReverseTheSecond) {
    const CurveCase cases[] = {
        {"same way", {{0, 20}, {10, 20}}},
        {"opposite ways", {{10, 20}, {0, 20}}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = ContourObject(Square(2, 5, 5));
        auto bottom = ContourObject(Polyline({{0, 0}, {10, 0}}));
        auto top = ContourObject(Polyline({c.second[0], c.second[1]}));
        // The content comes first and the guide curves last, and the 2 tells the constructor where
        // to divide the list.
        gxContourEnvelopeDistorter distorter(Objects({content.get(), bottom.get(), top.get()}), 0.01, 2,
                                             kJob);
        const zdContour* boundary = distorter.GetContour();
        ASSERT_NE(boundary, nullptr);
        // Bottom curve, join, top curve, join: (0,0)-(10,0)-(10,20)-(0,20) and back. Two curves
        // running the same way would give crossing joins unless one is turned round.
        ASSERT_EQ(boundary->Count(), 4);
        EXPECT_EQ(distorter.Corners(), (gxEnvelopeCorners{0, 1, 2, 3}));
        // Edge 2 starts above A's end whichever way B ran.
        const gePoint2 topStart = boundary->GetSpanByIndex(2)->StartPoint2D();
        EXPECT_NEAR(topStart.x, 10, 1e-9);
        EXPECT_NEAR(topStart.y, 20, 1e-9);
        EXPECT_EQ(boundary->GetSpanByIndex(2)->EndPoint2D().x, 0.0);
    }
}

TEST(gxEnvelopeDistorter, OneGuideCurveIsTheBottomAndItsOffsetTheTop) {
    auto content = ContourObject(Square(2, 0, 4));
    auto bottom = ContourObject(Polyline({{0, -1}, {10, -1}}));
    gxContourEnvelopeDistorter distorter(Objects({content.get(), bottom.get()}), 0.01, 1, kJob);
    const zdContour* boundary = distorter.GetContour();
    ASSERT_NE(boundary, nullptr);
    const geBox2 box = boundary->BoundingBox2D();
    EXPECT_NEAR(box.min.y, -1, 1e-6);
    // The top lies 4 above the guide at y = -1, as much as the content is high. It is a computed
    // offset, hence the wider tolerance than for the bottom, which is the guide itself.
    EXPECT_NEAR(box.max.y, 3, 1e-2);
    EXPECT_EQ(distorter.Corners()[0], 0);
    EXPECT_EQ(distorter.Corners()[1], 1);
}

TEST(gxEnvelopeDistorter, GuideCurvesAreNeitherContentNorEnvelopes) {
    auto closed = ContourObject(Square(0, 0, 1));
    auto open = ContourObject(Polyline({{0, 0}, {1, 0}}));
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    EXPECT_TRUE(IsEnvelopeCurve(open.get()));
    EXPECT_FALSE(IsEnvelopeCurve(closed.get()));
    // A distorter has an outline of its own, yet it must not be taken for a guide curve when a new
    // envelope is built.
    EXPECT_FALSE(IsEnvelopeCurve(distorter.get()));
    EXPECT_FALSE(IsComponentPreviewObject(distorter.get()));
    gxComponentEnvelopeDistorter component;
    EXPECT_TRUE(IsComponentPreviewObject(&component));
    EXPECT_TRUE(component.ShowsGrid());
}

// A component distorter hands out the preview picture it bends (the tracing form traces it), also
// from its stored copy; without one, none.
TEST(gxEnvelopeDistorter, AComponentDistorterHandsOutItsPreviewPicture) {
    // Needed before the load below, which has to create the stored content and its picture anew
    // from the archive.
    gxRegisterCadClasses();
    gxComponentEnvelopeDistorter component;
    EXPECT_EQ(component.GetPreviewBitmap(), nullptr);
    auto bitmap = std::make_unique<gxCadBitmap>(gxBitmapImage::Create(4, 2), gePoint2(10, 20), 40, 20, 0.001,
                                                QString());
    // Noted before ownership passes from the bitmap to the preview and on to the distorter. The
    // pointer comparison then shows that the same picture is handed out, not a copy.
    const gxCadBitmap* picture = bitmap.get();
    ASSERT_TRUE(component.SetDistortable(std::make_unique<gxDistortableComponentPreview>(std::move(bitmap))));
    EXPECT_EQ(component.GetPreviewBitmap(), picture);
    // The envelope starts as the picture's box: placed at (10,20), 40 wide and 20 high, so its top
    // is at 20 + 20 = 40.
    const geBox2 envelope = component.GetBoundingBox();
    EXPECT_NEAR(envelope.min.x, 10, 1e-9);
    EXPECT_NEAR(envelope.max.y, 40, 1e-9);
    gxComponentEnvelopeDistorter loaded;
    Load(loaded, Store(component));
    ASSERT_NE(loaded.GetPreviewBitmap(), nullptr);
    EXPECT_EQ(loaded.GetPreviewBitmap()->GetImageWidth(), 4);
}

TEST(gxEnvelopeDistorterArchive, EveryClassReadsBackWhatItWrote) {
    gxRegisterCadClasses();
    std::unique_ptr<gxCadContour> source;
    auto distorter = SquareDistorter(source);
    const QByteArray bytes = Store(*distorter);
    gxContourEnvelopeDistorter loaded;
    Load(loaded, bytes);
    // Storing the loaded object again and comparing bytes catches a lost or altered field without
    // naming the fields one by one.
    EXPECT_EQ(Store(loaded), bytes);
    // The mapper must be ready straight after loading, with no call to SetEnvelope or
    // RebuildDistortion.
    ASSERT_NE(loaded.Mapper(), nullptr);
    EXPECT_EQ(CopyPoints(loaded).size(), CopyPoints(*distorter).size());

    gxComponentEnvelopeDistorter component;
    const QByteArray componentBytes = Store(component);
    gxComponentEnvelopeDistorter componentLoaded;
    Load(componentLoaded, componentBytes);
    EXPECT_TRUE(componentLoaded.ShowsGrid());
    EXPECT_EQ(Store(componentLoaded), componentBytes);

    gxDistortableComponentPreview preview;
    gxDistortableComponentPreview previewLoaded;
    const QByteArray previewBytes = Store(preview);
    Load(previewLoaded, previewBytes);
    EXPECT_EQ(Store(previewLoaded), previewBytes);
    // The mapper is a working one, so the refusal comes from the preview having no picture to
    // bend.
    EXPECT_FALSE(previewLoaded.Distort(distorter->Mapper()));
}

TEST(gxEnvelopeDistorterArchive, ADistortedContourKeepsItsFloats) {
    gxDistortedContour contour;
    contour.Nodes() = {{0.25f, 0.5f, 1.125f, -3.3f}, {1.0f, 0.0f, 7.7f, 1e-7f}};
    const QByteArray bytes = Store(contour);
    // Version, node count, then four floats of 4 bytes for each of the two nodes: 4 + 4 + 32 = 40
    // bytes.
    EXPECT_EQ(bytes.size(), 4 + 4 + 2 * 16);
    gxDistortedContour loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.Count(), 2);
    // Compared exactly on purpose: the floats have to come back bit for bit, without a detour
    // through another precision.
    EXPECT_EQ(loaded.Nodes()[0].y, -3.3f);
    EXPECT_EQ(loaded.Nodes()[1].y, 1e-7f);
}

TEST(gxEnvelopeDistorterArchive, NewerVersionsAreRefused) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::unique_ptr<SerialObject> object;
    };
    // Filled with push_back because an initializer list would have to copy its elements, and a
    // case owning a unique_ptr can only be moved.
    std::vector<Case> cases;
    cases.push_back({"distorted contour", Hex("02000000 00000000"), std::make_unique<gxDistortedContour>()});
    cases.push_back({"distortable", Hex("02000000"), std::make_unique<gxDistortableObject>()});
    // The base class part comes first with version 1, which is accepted, so the refusal here has
    // to come from the version that the derived class reads for itself.
    cases.push_back(
        {"contours", Hex("01000000 02000000 00000000"), std::make_unique<gxDistortableContours>()});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Archive ar(c.bytes, Archive::Mode::Load);
        EXPECT_THROW(c.object->Serialize(ar), std::exception);
    }
}

} // namespace gxEnvelopeDistorterTest
