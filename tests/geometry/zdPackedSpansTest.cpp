// A compacted contour answers as its span objects do, to the bit, and gives them back unchanged.
#include "ContourTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"
#include "geometry/zdTabLineSpan.h"
#include "platform/Archive.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <typeinfo>
#include <vector>

namespace zdPackedSpansTest {

namespace {
using Builder = std::function<std::unique_ptr<zdContour>()>;

// Holds a builder and not a finished contour because the checks need several equal contours, and
// both compacting one and asking for its spans change its state.
struct Case {
    const char* name;
    Builder build;
};

// Compares the stored bits because == would take -0.0 for 0.0, and telling those two apart is part
// of what packing has to get right.
bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameBits(const gePoint3& a, const gePoint3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

bool SameBits(const gePoint2& a, const gePoint2& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y);
}

bool SameBits(const geBox2& a, const geBox2& b) {
    return SameBits(a.min, b.min) && SameBits(a.max, b.max);
}

// Each entry pairs a point with the bulge of the span that leaves it, and zero means a line. The
// last entry only ends the chain, so its bulge is never read, and n entries make n - 1 calls to
// AddLine or AddArc.
std::unique_ptr<zdContour> Chain(std::initializer_list<std::pair<gePoint3, double>> points,
                                 zdSpanType arcKind = zdSpanType::Arc) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    // Points into the initializer list, whose elements stay alive for the whole call.
    const std::pair<gePoint3, double>* previous = nullptr;
    for (const auto& point : points) {
        if (previous) {
            const bool arc = previous->second != 0.0;
            EXPECT_TRUE(arc ? c->AddArc(previous->first, point.first, previous->second, arcKind)
                            : c->AddLine(previous->first, point.first, zdSpanType::NormalLine));
        }
        previous = &point;
    }
    return c;
}

// Contours whose spans pack: lines, arcs of both senses, half circles, a wide arc split in two,
// circles, kind words with flags and toolpath kinds, a height off zero.
std::vector<Case> PackableCases() {
    return {
        {"OpenLines",
         [] {
             return MakePolyline({{0, 0}, {10, 0}, {10, 5}, {3.3, 7.1}});
         }},
        {"ClosedSquare", [] { return MakeSquare(10.0, 0.001, 1.5, -2.25); }},
        {"ArcsBothSenses",
         [] {
             return Chain({{{0, 0, 0}, 0.5}, {{10, 0, 0}, -0.3}, {{20, 3, 0}, 0.0}, {{25, 3, 0}, 0.0}});
         }},
        {"HalfCircles",
         [] {
             // A bulge is the tangent of a quarter of the swept angle, so 1 and -1 are half
             // circles of opposite sense.
             return Chain({{{0, 0, 0}, 1.0}, {{10, 0, 0}, -1.0}, {{20, 0, 0}, 0.0}});
         }},
        {"WideArcSplit",
         [] {
             // A bulge of 3 sweeps 4 * atan(3), about 286 degrees. That is more than half a
             // circle, which is why AddArc stores more than one span here.
             return Chain({{{0, 0, 0}, 3.0}, {{4, 0, 0}, 0.0}});
         }},
        {"ClosedMixed",
         [] {
             return Chain(
                 {{{0, 0, 0}, 0.0}, {{8, 0, 0}, 0.7}, {{8, 6, 0}, 0.0}, {{0, 6, 0}, -0.2}, {{0, 0, 0}, 0.0}});
         }},
        {"CircleAnticlockwise", [] { return zdContour::CreateCircle(3.0, -4.0, 2.5, 0.01, 0.0); }},
        {"CircleClockwise", [] { return zdContour::CreateCircle(-1.0, 2.0, -7.0, 0.01, 0.0); }},
        {"ToolpathKindsAndCornerFlag",
         [] {
             auto c = std::make_unique<zdContour>(0, 0.01);
             EXPECT_TRUE(c->AddLine(gePoint3(0, 0, 0), gePoint3(5, 0, 0), zdSpanType::LeadInLine));
             EXPECT_TRUE(c->AddArc(gePoint3(5, 0, 0), gePoint3(8, 3, 0), 0.4, zdSpanType::Arc));
             EXPECT_TRUE(c->AddArc(gePoint3(8, 3, 0), gePoint3(9, 7, 0), -0.2, zdSpanType::OvercutArc));
             EXPECT_TRUE(c->AddLine(gePoint3(9, 7, 0), gePoint3(2, 9, 0), zdSpanType::TempLine2));
             // The flag goes on one arc kind and one line kind, so the packed kind words have to
             // carry more than the type for both classes.
             c->EditSpans([](zdSpan& span) {
                 if (span.Type() == zdSpanType::Arc || span.Type() == zdSpanType::TempLine2)
                     span.SetCornerFlag(true);
             });
             return c;
         }},
        {"ScriptWideBulgeKept",
         [] {
             auto c = Chain({{{0, 0, 0}, 0.5}, {{6, 1, 0}, 0.0}});
             // Sets the bulge on the finished span, so the arc stays whole where AddArc would have
             // split it. The cast is valid because this chain has one span and it is an arc.
             c->EditSpans([](zdSpan& span) { static_cast<zdArcSpan&>(span).SetWideBulge(2.5); });
             return c;
         }},
        {"RaisedClosed",
         [] {
             return Chain({{{0, 0, 2.5}, 0.3}, {{5, 0, 2.5}, 0.0}, {{5, 5, 2.5}, 0.0}, {{0, 0, 2.5}, 0.0}});
         }},
        // Closed within the closure tolerance only: a z edit moves both ends to their mid point.
        {"ClosedWithinTolerance",
         [] {
             return Chain({{{0, 0, 1}, 0.0}, {{10, 0, 1}, 0.5}, {{10, 10, 1}, 0.0}, {{3e-9, -2e-9, 1}, 0.0}});
         }},
        {"NegativeZeroHeight",
         [] {
             // Negative zero equals zero but has other bits, so a block that simply dropped a zero
             // height would give back the wrong sign.
             return Chain({{{0, 0, -0.0}, 0.0}, {{5, 1, -0.0}, 0.0}});
         }},
    };
}

// Contours that keep their span objects.
std::vector<Case> UnpackableCases() {
    // Each case breaks one condition of packing: there must be spans, they must be plain lines or
    // arcs whose class agrees with their kind, neighbours must meet to the bit, and one height
    // must serve the whole chain.
    return {
        {"Empty", [] { return std::make_unique<zdContour>(0.01); }},
        {"PointSpan",
         [] {
             auto c = std::make_unique<zdContour>(0.01);
             EXPECT_TRUE(c->AppendPoint(1.0, 2.0));
             return c;
         }},
        {"Bezier",
         [] {
             auto c = MakePolyline({{0, 0}, {4, 0}});
             EXPECT_TRUE(c->BezierTo(gePoint2(8, 4), gePoint2(5, 0), gePoint2(8, 2)));
             return c;
         }},
        {"TabSpan",
         [] {
             auto c = MakePolyline({{0, 0}, {4, 0}});
             c->InsertAfter(c->GetTailPosition(),
                            std::make_unique<zdTabLineSpan>(gePoint3(4, 0, 0), gePoint3(9, 0, 0), 1.0));
             return c;
         }},
        {"EndsMeetOnlyWithinTolerance",
         [] {
             // The first line ends at (4, 0) and the next starts at (4, 1e-12). A block has a
             // single point for each joint, so it could not give back both.
             auto c = MakePolyline({{0, 0}, {4, 0}});
             c->InsertAfter(c->GetTailPosition(),
                            std::make_unique<zdLineSpan>(gePoint3(4, 1e-12, 0), gePoint3(9, 0, 0)));
             return c;
         }},
        {"HeightVaries",
         [] {
             return Chain({{{0, 0, 0}, 0.0}, {{5, 0, 1}, 0.0}});
         }},
        {"LineClassWithArcKind",
         [] {
             // The object is a line while its kind word says arc, so a block could not tell from
             // the kind which class to make again.
             auto c = MakePolyline({{0, 0}, {4, 0}});
             c->EditSpans([](zdSpan& span) { span.SetKindWord(int32_t(zdSpanType::Arc)); });
             return c;
         }},
    };
}

// The span objects of both contours, class by class and field by field, to the bit.
void ExpectSameSpans(const zdContour& expected, const zdContour& actual) {
    // Stops this function before the loop can ask for an index that the shorter contour does not
    // have.
    ASSERT_EQ(expected.Count(), actual.Count());
    for (int i = 0; i < expected.Count(); ++i) {
        // Asking for a span makes the span objects of a compacted contour again. Any check that
        // the contour is still compact has to come before this function is called.
        const zdSpan& e = *expected.GetSpanByIndex(i);
        const zdSpan& a = *actual.GetSpanByIndex(i);
        SCOPED_TRACE(i);
        // typeid on the references compares the real classes. Comparing kind words alone would
        // miss a line object that carries an arc kind.
        EXPECT_EQ(typeid(e), typeid(a));
        EXPECT_EQ(e.KindWord(), a.KindWord());
        EXPECT_TRUE(SameBits(e.StartPoint3D(), a.StartPoint3D()));
        EXPECT_TRUE(SameBits(e.EndPoint3D(), a.EndPoint3D()));
        if (const auto* arc = dynamic_cast<const zdArcSpan*>(&e)) {
            EXPECT_TRUE(SameBits(arc->Bulge(), static_cast<const zdArcSpan&>(a).Bulge()));
        }
        if (const auto* bezier = dynamic_cast<const zdBezierSpan*>(&e)) {
            EXPECT_TRUE(SameBits(bezier->Control1(), static_cast<const zdBezierSpan&>(a).Control1()));
            EXPECT_TRUE(SameBits(bezier->Control2(), static_cast<const zdBezierSpan&>(a).Control2()));
        }
    }
}

// The stored bytes show that compacting leaves no trace in what is written out.
QByteArray Stored(zdContour& c) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    c.Serialize(ar);
    return bytes;
}

std::vector<gePoint2> Polygon(const zdContour& c, double tol) {
    std::vector<gePoint2> points;
    // GetPolygon runs before resize does, and its count then trims the vector, so comparing sizes
    // and bytes covers only the points it made.
    points.resize(size_t(c.GetPolygon(points, tol)));
    return points;
}

// What the drawing asks of its contours, each asked of a fresh pair.
void ExpectSameMeasures(const Builder& build) {
    // Both contours come from the same builder, but only one is compacted. Every question below
    // goes to both, and the one with span objects gives the expected answer.
    auto list = build();
    auto packed = build();
    ASSERT_TRUE(packed->Compact());
    EXPECT_EQ(packed->Count(), list->Count());
    EXPECT_FALSE(packed->IsEmpty());
    EXPECT_TRUE(SameBits(packed->StartPoint3D(), list->StartPoint3D()));
    EXPECT_TRUE(SameBits(packed->EndPoint3D(), list->EndPoint3D()));
    EXPECT_EQ(packed->IsClosed(), list->IsClosed());
    EXPECT_EQ(packed->IsSinglePoint(), list->IsSinglePoint());
    EXPECT_EQ(packed->ContainsArcs(), list->ContainsArcs());
    EXPECT_EQ(packed->ContainsBeziers(), list->ContainsBeziers());
    double packedMin = 0, packedMax = 0, listMin = 0, listMax = 0;
    EXPECT_EQ(packed->GetZRange(packedMin, packedMax), list->GetZRange(listMin, listMax));
    EXPECT_TRUE(SameBits(packedMin, listMin) && SameBits(packedMax, listMax));
    EXPECT_TRUE(SameBits(packed->BoundingBox2D(), list->BoundingBox2D()));
    const geBox3 packedBox = packed->BoundingBox3D(), listBox = list->BoundingBox3D();
    EXPECT_TRUE(SameBits(packedBox.min, listBox.min) && SameBits(packedBox.max, listBox.max));
    EXPECT_TRUE(SameBits(packed->GetSignedArea(), list->GetSignedArea()));
    EXPECT_TRUE(SameBits(packed->Length(), list->Length()));
    for (const double tol : {0.001, 0.1}) {
        const std::vector<gePoint2> packedPoints = Polygon(*packed, tol), listPoints = Polygon(*list, tol);
        ASSERT_EQ(packedPoints.size(), listPoints.size());
        // The size check above must stop on failure, as it keeps memcmp from reading past the
        // shorter array.
        EXPECT_EQ(std::memcmp(packedPoints.data(), listPoints.data(), listPoints.size() * sizeof(gePoint2)),
                  0);
    }
    // Hex text keeps a mismatch readable in the test output.
    EXPECT_EQ(Stored(*packed).toHex(), Stored(*list).toHex());
    // The snap point nearest each probe, of each kind the view snaps to.
    zdSnapFilter onlyCentre;
    // With the other kinds switched off this leaves the centre of gravity, and noCentre below is
    // the reverse. The two filters keep the nearest point of one kind from hiding a wrong point of
    // another.
    onlyCentre.nodes = onlyCentre.midPoints = onlyCentre.centres = false;
    zdSnapFilter noCentre;
    noCentre.centreOfGravity = false;
    const geBox2 box = list->BoundingBox2D();
    for (const gePoint2& probe :
         {list->StartPoint2D(), box.min, box.max, gePoint2((box.min.x + box.max.x) / 2, box.max.y)}) {
        for (const zdSnapFilter& filter : {zdSnapFilter(), onlyCentre, noCentre}) {
            // The reach of 1e6 is far larger than these shapes, so distance does not rule out a
            // snap point and only the filter decides what can be found.
            const zdSnapPoint* packedSnap = packed->GetSnapPointCache().FindSnapPoint(probe, 1e6, filter);
            const zdSnapPoint* listSnap = list->GetSnapPointCache().FindSnapPoint(probe, 1e6, filter);
            // Must stop on a mismatch, because the lines below dereference both pointers once the
            // first contour has found something.
            ASSERT_EQ(packedSnap != nullptr, listSnap != nullptr);
            if (listSnap) {
                EXPECT_EQ(packedSnap->kind, listSnap->kind);
                EXPECT_TRUE(SameBits(packedSnap->position, listSnap->position));
            }
        }
    }
    // None of these made span objects.
    EXPECT_TRUE(packed->IsCompact());
    // Has to stay last. It turns the packed contour back into span objects, and if it came earlier
    // the checks above would compare objects with objects and prove nothing about the block.
    ExpectSameSpans(*list, *packed);
    EXPECT_FALSE(packed->IsCompact());
}

// Applies each edit to a compacted clone and to a clone made of span objects, then compares the
// results. staysPacked says whether the edit is carried out on the block itself or sends the
// contour back to span objects.
void ExpectSameEdits(const Builder& build) {
    struct Edit {
        const char* name;
        std::function<bool(zdContour&)> apply;
        bool staysPacked;
    } edits[] = {
        {"Clone", [](zdContour&) { return true; }, true},
        {"Rotation", [](zdContour& c) { return c.Transform(RotationMatrix2D(gePoint2(1.25, -3.5), 37.0)); },
         true},
        {"Mirror",
         [](zdContour& c) { return c.Transform(ScalingMatrix2D(gePoint2(2.0, 0.5), geVector2(-1.0, 1.0))); },
         true},
        {"Shear",
         [](zdContour& c) {
             // A shear turns circles into ellipses, which a bulge cannot describe. The contour is
             // expected to leave its packed form even when it consists of lines alone.
             return c.Transform(
                 geMatrix3(geVector3(1.0, 0.4, 0.0), geVector3(0.0, 1.0, 0.0), geVector3(0, 0, 1)));
         },
         false},
        {"ScaleAndMove",
         [](zdContour& c) {
             // Equal factors in x and y keep arcs circular, so the bulges stay valid and the block
             // can be scaled as it is.
             return c.Transform(ScalingMatrix2D(gePoint2(-3.0, 7.5), geVector2(25.4, 25.4)));
         },
         true},
        {"OffsetInZ", [](zdContour& c) { return c.OffsetInZ(1.75); }, true},
        {"SetZHeight", [](zdContour& c) { return c.SetZHeight(-4.5); }, true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        auto source = build();
        // Cloned before Compact(), so this copy is made from span objects while the one below is
        // made from the block. Swapping the two steps would leave nothing to compare against.
        auto list = source->Clone();
        ASSERT_TRUE(source->Compact());
        auto packed = source->Clone();
        ASSERT_TRUE(packed && list);
        EXPECT_TRUE(packed->IsCompact());
        EXPECT_EQ(edit.apply(*packed), edit.apply(*list));
        // Read straight after the edit, because ExpectSameSpans at the end of the loop makes span
        // objects in any case.
        EXPECT_EQ(packed->IsCompact(), edit.staysPacked);
        EXPECT_TRUE(SameBits(packed->BoundingBox2D(), list->BoundingBox2D()));
        EXPECT_EQ(packed->IsClosed(), list->IsClosed());
        EXPECT_EQ(Stored(*packed).toHex(), Stored(*list).toHex());
        ExpectSameSpans(*list, *packed);
    }
}
} // namespace

TEST(zdPackedSpans, CompactedContourAnswersAsItsSpansToTheBit) {
    for (const Case& k : PackableCases()) {
        SCOPED_TRACE(k.name);
        ExpectSameMeasures(k.build);
    }
}

TEST(zdPackedSpans, EditsOfACompactedContourMatchThoseOfItsSpans) {
    for (const Case& k : PackableCases()) {
        SCOPED_TRACE(k.name);
        ExpectSameEdits(k.build);
    }
}

// Four quarter arcs laid out as a circle keep only their coordinates; a chain that differs from
// that layout anywhere keeps its points.  Either way each span comes back as it went in.
TEST(zdPackedSpans, CirclesKeepOnlyTheirCoordinates) {
    // Clones let the spans be altered freely and outlive the walk, without touching the circle
    // they came from.
    auto spansOf = [](const zdContour& c) {
        std::vector<std::unique_ptr<zdSpan>> spans;
        c.ForEachSpan([&](const zdSpan& span) { spans.push_back(span.Clone()); });
        return spans;
    };
    // change alters the four cloned arcs before packing, and circle says whether the block should
    // still recognise the short circle layout.
    struct Row {
        const char* name;
        std::function<void(std::vector<std::unique_ptr<zdSpan>>&)> change;
        bool circle;
    } rows[] = {
        {"AsMade", [](auto&) {}, true},
        {"OneOvercutArc", [](auto& s) { s[2]->SetKindWord(int32_t(zdSpanType::OvercutArc)); }, false},
        {"CornerFlag", [](auto& s) { s[1]->SetCornerFlag(true); }, false},
        {"OneBulgeOff", [](auto& s) { static_cast<zdArcSpan&>(*s[3]).SetBulge(0.4); }, false},
        {"BottomOffCentre",
         [](auto& s) {
             // Moves the joint by the same 1e-12 in both arcs that share it. Moving one alone
             // would open the chain, and Pack would refuse it instead of falling back to stored
             // points.
             gePoint3 p = s[1]->EndPoint3D();
             p.x += 1e-12;
             s[1]->SetEndPoint3D(p);
             s[2]->SetStartPoint3D(p);
         },
         false},
    };
    // The sign of the radius gives the direction, so both senses go through every row.
    for (const double radius : {2.5, -7.0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (radius > 0 ? " anticlockwise" : " clockwise"));
            auto circle = zdContour::CreateCircle(3.0, -4.0, radius, 0.01, 1.5);
            ASSERT_TRUE(circle);
            std::vector<std::unique_ptr<zdSpan>> spans = spansOf(*circle);
            row.change(spans);
            zdSpanList list;
            // Copies, not clones: a clone drops the flags of the kind word.
            for (const auto& span : spans)
                list.push_back(std::make_unique<zdArcSpan>(static_cast<const zdArcSpan&>(*span)));
            // Pack returns a block of its own that the caller must hand to zdPackedSpans::Free.
            // The same goes for the blocks that Unfolded and Folded return below.
            zdPackedSpans* packed = zdPackedSpans::Pack(list);
            ASSERT_NE(packed, nullptr);
            EXPECT_EQ(packed->IsCircle(), row.circle);
            ASSERT_EQ(packed->Count(), 4);
            // Four arcs have five points, numbered 0 to 4, where point 4 closes the circle on
            // point 0. Point i + 1 therefore exists for the last arc too.
            for (int i = 0; i < 4; ++i) {
                const zdSpan& span = *spans[size_t(i)];
                EXPECT_TRUE(SameBits(packed->Point(i), span.StartPoint3D())) << i;
                EXPECT_TRUE(SameBits(packed->Point(i + 1), span.EndPoint3D())) << i;
                EXPECT_TRUE(packed->IsArc(i));
                EXPECT_TRUE(SameBits(packed->Bulge(i), static_cast<const zdArcSpan&>(span).Bulge())) << i;
            }
            zdSpanList expanded;
            // Expand makes new spans from the block alone. Comparing whole kind words shows that
            // the corner flag survives, which it would not through Clone().
            packed->Expand(expanded);
            auto it = expanded.begin();
            for (const auto& span : spans) {
                EXPECT_EQ((*it)->KindWord(), span->KindWord());
                ++it;
            }
            // Every point stored for an edit, and back to the same form after it.
            zdPackedSpans* unfolded = packed->Unfolded();
            // Unfolding gives a separate editable block that is no longer a circle, and leaves the
            // packed one as it was. A second unfolding returns null, as there is nothing left to
            // unfold.
            ASSERT_NE(unfolded, nullptr);
            EXPECT_TRUE(unfolded->IsEditable());
            EXPECT_FALSE(unfolded->IsCircle());
            EXPECT_EQ(unfolded->Unfolded(), nullptr);
            for (int i = 0; i <= 4; ++i)
                EXPECT_TRUE(SameBits(unfolded->Point(i), packed->Point(i))) << i;
            // Folding must recognise the circle again from its plain points and arrive at the same
            // size, or a contour would grow with each edit. Folding what is already folded returns
            // null.
            zdPackedSpans* refolded = unfolded->Folded();
            ASSERT_NE(refolded, nullptr);
            EXPECT_EQ(refolded->IsCircle(), row.circle);
            EXPECT_EQ(refolded->Bytes(), packed->Bytes());
            EXPECT_EQ(refolded->Folded(), nullptr);
            zdPackedSpans::Free(refolded);
            zdPackedSpans::Free(unfolded);
            zdPackedSpans::Free(packed);
        }
    }
}

// A block keeps only what it cannot tell back: a height of zero, a closed chain's last point,
// plain kind words and a circle's outer coordinates are left out when they can be made again to
// the bit, and kept when they cannot.
TEST(zdPackedSpans, BlocksLeaveOutWhatTheyCanTellBack) {
    // Sizes are counted as a header of 8 bytes plus slots of 8 bytes. A slot holds one coordinate,
    // one bulge, the height, or two 32-bit kind words.
    constexpr std::size_t kHeader = 8, kSlot = 8;
    // slots is the expected count worked out by hand. The raised closed chain, for example, needs
    // 1 for the height, 6 for its three distinct points and 3 for the bulges, while its last point
    // is left out because it repeats the first.
    const struct Row {
        const char* name;
        Builder build;
        std::size_t slots;
    } rows[] = {
        {"OpenLineAtZero",
         [] {
             return MakePolyline({{0, 0}, {10, 3}});
         },
         4},
        {"ClosedSquareAtZero", [] { return MakeSquare(10.0, 0.001, 1.5, -2.25); }, 8},
        {"ClosedMixedRaised",
         [] {
             return Chain({{{0, 0, 2.5}, 0.0}, {{8, 0, 2.5}, 0.7}, {{8, 6, 2.5}, 0.0}, {{0, 0, 2.5}, 0.0}});
         },
         1 + 6 + 3},
        {"ArcOfZeroBulgeKeepsKinds",
         [] {
             // With a bulge of zero this arc looks like a line, so the kinds can no longer be told
             // from the bulges. They take one more slot, beside 6 for the points and 2 for the
             // bulges.
             auto c = Chain({{{0, 0, 0}, 0.5}, {{4, 0, 0}, 0.0}, {{6, 1, 0}, 0.0}});
             c->EditSpans([](zdSpan& span) {
                 if (span.IsArcType())
                     static_cast<zdArcSpan&>(span).SetWideBulge(0.0);
             });
             return c;
         },
         6 + 1 + 2},
        {"NegativeZeroHeightKept",
         [] {
             return Chain({{{0, 0, -0.0}, 0.0}, {{5, 1, -0.0}, 0.0}});
         },
         1 + 4},
        {"ToolpathKindsKept",
         [] {
             // A lead-in line is not the plain kind for a line, so the kind words must be kept.
             // The two of them share one slot.
             auto c = std::make_unique<zdContour>(0, 0.01);
             EXPECT_TRUE(c->AddLine(gePoint3(0, 0, 0), gePoint3(5, 0, 0), zdSpanType::LeadInLine));
             EXPECT_TRUE(c->AddArc(gePoint3(5, 0, 0), gePoint3(8, 3, 0), 0.4, zdSpanType::Arc));
             return c;
         },
         6 + 1 + 2},
        {"RoundCircleAtZero", [] { return zdContour::CreateCircle(3.0, -4.0, 2.5, 0.01, 0.0); }, 3},
        {"RoundCircleRaisedClockwise", [] { return zdContour::CreateCircle(-1.0, 2.0, -7.0, 0.01, 1.5); },
         1 + 3},
        // The centre plus or minus the radius cannot give back every point to the bit.
        {"CircleOffItsRadius",
         [] {
             auto c = zdContour::CreateCircle(3.0, -4.0, 2.5, 0.01, 0.0);
             c->EditSpans([](zdSpan& span) {
                 // The rightmost point, (5.5, -4), moves to the next double above it, so centre
                 // plus radius no longer gives it back. The arc ending there and the arc starting
                 // there both change, which keeps the chain joined. The block then needs 7 slots
                 // instead of 3, still fewer than the 12 for four points and four bulges.
                 if (gePoint3 end = span.EndPoint3D(); end.y == -4.0 && end.x > 3.0) {
                     end.x = std::nextafter(end.x, 9.0);
                     span.SetEndPoint3D(end);
                 } else if (gePoint3 start = span.StartPoint3D(); start.y == -4.0 && start.x > 3.0) {
                     start.x = std::nextafter(start.x, 9.0);
                     span.SetStartPoint3D(start);
                 }
             });
             return c;
         },
         7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto contour = row.build();
        zdSpanList list;
        // Clones will do here, as the kind words below are compared with this same list and not
        // with the contour.
        contour->ForEachSpan([&](const zdSpan& span) { list.push_back(span.Clone()); });
        zdPackedSpans* packed = zdPackedSpans::Pack(list);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed->Bytes(), kHeader + row.slots * kSlot);
        // Pack already gives the smallest form, so there is nothing left to fold.
        EXPECT_EQ(packed->Folded(), nullptr);
        auto it = list.begin();
        for (int i = 0; i < packed->Count(); ++i, ++it) {
            EXPECT_TRUE(SameBits(packed->Point(i), (*it)->StartPoint3D())) << i;
            EXPECT_TRUE(SameBits(packed->Point(i + 1), (*it)->EndPoint3D())) << i;
            EXPECT_EQ(packed->KindWord(i), (*it)->KindWord()) << i;
        }
        zdPackedSpans::Free(packed);
    }
}

TEST(zdPackedSpans, ContoursThatCannotPackKeepTheirSpans) {
    for (const Case& k : UnpackableCases()) {
        SCOPED_TRACE(k.name);
        auto expected = k.build();
        auto contour = k.build();
        std::vector<const zdSpan*> before;
        // Remembers the addresses. A refused Compact() must leave the very same objects in place,
        // not equal ones made afresh, since callers may still hold pointers to them.
        contour->ForEachSpan([&](const zdSpan& span) { before.push_back(&span); });
        const uint64_t stamp = contour->GetListStamp();
        EXPECT_FALSE(contour->Compact());
        EXPECT_FALSE(contour->IsCompact());
        // An unchanged stamp means that positions taken before the attempt stay valid.
        EXPECT_EQ(contour->GetListStamp(), stamp);
        std::vector<const zdSpan*> after;
        contour->ForEachSpan([&](const zdSpan& span) { after.push_back(&span); });
        EXPECT_EQ(after, before);
        ExpectSameSpans(*expected, *contour);
    }
}

TEST(zdPackedSpans, CompactingEndsPositionsAsAClearDoes) {
    auto contour = MakeSquare();
    const uint64_t stamp = contour->GetListStamp();
    ASSERT_TRUE(contour->Compact());
    // Compacting gives up the span objects that earlier positions refer to, and the changed stamp
    // is how a holder of such a position can tell.
    EXPECT_NE(contour->GetListStamp(), stamp);
    // Making span objects again hands out new ones without ending anything further.
    const uint64_t packedStamp = contour->GetListStamp();
    ASSERT_TRUE(contour->GetFirstSpan());
    EXPECT_EQ(contour->GetListStamp(), packedStamp);
    // A contour whose spans were made again can be compacted once more.
    EXPECT_TRUE(contour->Compact());
}

// Reading a compacted contour makes its span objects on demand, even through a const reference.
// Several threads asking at once must all end up with the one set.
TEST(zdPackedSpans, ThreadsReadingACompactedContourShareOneSetOfSpans) {
    auto contour = Chain({{{0, 0, 0}, 0.5}, {{10, 0, 0}, 0.0}, {{10, 10, 0}, -0.25}, {{0, 0, 0}, 0.0}});
    ASSERT_TRUE(contour->Compact());
    const zdContour& shared = *contour;
    constexpr int kThreads = 6;
    // A simple starting gate: each thread counts itself in and then spins until all six have
    // arrived. Without it the first thread could finish making the spans before the others had
    // begun, and the race would go untested.
    std::atomic<int> waiting{kThreads};
    // Sized before the threads start, so each thread writes only to its own element and no vector
    // of results is reallocated while the others use it.
    std::vector<std::vector<const zdSpan*>> seen(kThreads);
    std::vector<int> counts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            // May run while another thread is still making the spans, so the count has to be right
            // from either form.
            counts[size_t(t)] = shared.Count();
            for (zdSpanPosition at = shared.GetHeadPosition(); at;)
                seen[size_t(t)].push_back(shared.GetNext(at));
        });
    }
    // All threads are joined before any check that can leave the test early, because destroying a
    // thread that is still joinable ends the program. Joining also makes their results visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(seen[0].size(), 3u);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(counts[size_t(t)], 3);
        // Compares addresses, so a second set of equal spans made by another thread would fail.
        EXPECT_EQ(seen[size_t(t)], seen[0]);
    }
    EXPECT_FALSE(contour->IsCompact());
}

} // namespace zdPackedSpansTest
