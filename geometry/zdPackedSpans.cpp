/*
 * Packs a chain of lines and arcs into one pool block and gives it back bit for bit. Pack checks
 * the chain, fills an editable block and then folds it: SmallestForm picks the form and Refilled
 * writes a new block in it. Refilled reads the old block through Point, KindWord and Bulge, which
 * answer alike for every form, so any form can be turned into another that fits the spans. Folding
 * and unfolding leave the source block alone, and whoever calls them frees it.
 */
#include "geometry/zdPackedSpans.h"

#include "geometry/zdSpanList.h"
#include "geometry/zdSpanPool.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <typeinfo>

namespace {
// Compares representations, not values: +0 and -0 differ here although == calls them equal, and a
// NaN matches itself. Restoring spans to the bit depends on this.
bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameBits(const gePoint3& a, const gePoint3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Whether the kind word names the span's class back on expansion.  The kind is tested first, so
// that the class is compared with the one expected (a matching type_info compares by address).
bool IsPackable(const zdSpan& span) {
    const zdSpanType kind = span.Type();
    if (zdIsArcType(kind))
        return typeid(span) == typeid(zdArcSpan);
    return zdIsLineType(kind) && typeid(span) == typeid(zdLineSpan);
}
} // namespace

zdPackedSpans* zdPackedSpans::Pack(const zdSpanList& spans) {
    // The block's indices are ints, so a longer list cannot be addressed.
    if (spans.empty() || spans.size() > std::numeric_limits<int>::max())
        return nullptr;
    const double z = spans.front()->StartPoint3D().z;
    bool hasArcs = false;
    const zdSpan* previous = nullptr;
    for (const zdSpan* span : spans) {
        // Only end heights are compared: the first start supplies z, and each later start must
        // equal the end before it, which has already been checked.
        if (!IsPackable(*span) || !SameBits(span->EndPoint3D().z, z))
            return nullptr;
        if (previous && !SameBits(previous->EndPoint3D(), span->StartPoint3D()))
            return nullptr;
        hasArcs = hasArcs || span->IsArcType();
        previous = span;
    }
    // Filled in the editable form first, because SetZ and SetPoint2D work on that form only and
    // the smallest form is not known until all spans are in.
    zdPackedSpans* block = Make(uint32_t(spans.size()), kEditable | (hasArcs ? kBulgesStored : 0));
    block->SetZ(z);
    block->SetPoint2D(0, spans.front()->StartPoint3D().XY());
    int i = 0;
    for (const zdSpan* span : spans) {
        block->SetPoint2D(i + 1, span->EndPoint3D().XY());
        block->Kinds()[i] = span->KindWord();
        if (hasArcs)
            block->Bulges()[i] = span->IsArcType() ? static_cast<const zdArcSpan&>(*span).Bulge() : 0.0;
        ++i;
    }
    // Folded returns a block of its own, so the editable one has to go back to the pool here.
    if (zdPackedSpans* smaller = block->Folded()) {
        Free(block);
        return smaller;
    }
    return block;
}

void zdPackedSpans::Free(zdPackedSpans* block) noexcept {
    if (!block)
        return;
    // The size is worked out from the count and form in the header, so it must be read before the
    // destructor ends the block's life.
    const std::size_t bytes = block->Bytes();
    block->~zdPackedSpans();
    zdSpanPool::Free(block, bytes);
}

zdPackedSpans* zdPackedSpans::Make(uint32_t count, uint8_t form) {
    zdPackedSpans* block = new (zdSpanPool::Allocate(BlockBytes(count, form))) zdPackedSpans(count, form);
    if (form & kKindsStored)
        block->Kinds()[block->KindSlots() - 1] = 0; // the padding word, when there is one
    return block;
}

// Must agree with the layout that Coords, Kinds and Bulges walk through. An editable block of 3
// spans with bulges takes 1 slot for z, 8 for four points, 2 for the kinds and 3 for the bulges:
// 14 slots, or 112 bytes after the header.
std::size_t zdPackedSpans::BlockBytes(uint32_t count, uint8_t form) {
    const std::size_t n = count;
    std::size_t slots = form & kZStored ? 1 : 0;
    if (form & kRoundCircle) {
        slots += kRoundCoords;
    } else if (form & kCircle) {
        slots += kCircleCoords;
    } else {
        slots += 2 * (form & kClosedLoop ? n : n + 1);
        if (form & kKindsStored)
            slots += (n + 1) / 2; // two kind words a slot
        if (form & kBulgesStored)
            slots += n;
    }
    return sizeof(zdPackedSpans) + slots * sizeof(double);
}

zdPackedSpans* zdPackedSpans::Copy() const {
    zdPackedSpans* copy = Make(m_count, m_form);
    // Count and form are the same, so both blocks have the same layout and the slots can be copied
    // whole.
    std::memcpy(copy->Slots(), Slots(), Bytes() - sizeof(zdPackedSpans));
    // Without stored kind words the kinds are already plain, so there is nothing to trim.
    if (!(m_form & kKindsStored))
        return copy;
    for (int i = 0; i < Count(); ++i)
        copy->Kinds()[i] = int32_t(zdSpanTypeOf(Kinds()[i]));
    // Plain kind words may now be left out.
    if (zdPackedSpans* smaller = copy->Folded()) {
        Free(copy);
        return smaller;
    }
    return copy;
}

zdPackedSpans* zdPackedSpans::Refilled(uint8_t form) const {
    zdPackedSpans* block = Make(m_count, form);
    if (form & kZStored)
        block->Slots()[0] = Z();
    // Coords starts after the height slot when the form has one, so the indices below are the same
    // with and without a stored z.
    double* c = block->Coords();
    if (form & kRoundCircle) {
        double signedRadius = 0.0;
        [[maybe_unused]] const bool round = FitsRoundCircle(signedRadius);
        assert(round);
        c[kRoundCentreX] = Point(0).x;
        c[kRoundCentreY] = Point(1).y;
        c[kRoundSignedRadius] = signedRadius;
        return block;
    }
    if (form & kCircle) {
        c[kCircleCentreX] = Point(0).x;
        c[kCircleCentreY] = Point(1).y;
        c[kCircleTopY] = Point(0).y;
        c[kCircleFirstX] = Point(1).x;
        c[kCircleBottomY] = Point(2).y;
        c[kCircleThirdX] = Point(3).x;
        c[kCircleBulge] = Bulge(0);
        return block;
    }
    // For a closed loop the new block stores one point fewer; Point(Count()) then reads point 0.
    for (int i = 0; i < block->StoredPoints(); ++i) {
        const gePoint3 p = Point(i);
        c[2 * i] = p.x;
        c[2 * i + 1] = p.y;
    }
    for (int i = 0; i < Count(); ++i) {
        if (form & kKindsStored)
            block->Kinds()[i] = KindWord(i);
        if (form & kBulgesStored)
            block->Bulges()[i] = Bulge(i);
    }
    return block;
}

uint8_t zdPackedSpans::SmallestForm() const {
    // A height of -0 is stored, since leaving it out would bring back +0.
    uint8_t form = SameBits(Z(), 0.0) ? 0 : kZStored;
    if (IsLaidOutAsCircle()) {
        double signedRadius = 0.0;
        return form | (FitsRoundCircle(signedRadius) ? kRoundCircle : kCircle);
    }
    bool arcs = false, plainKinds = true;
    for (int i = 0; i < Count(); ++i) {
        const bool arc = IsArc(i);
        arcs = arcs || arc;
        // With the kind words left out, a span is an arc exactly when its bulge is not zero.
        const int32_t plain = int32_t(arc ? zdSpanType::Arc : zdSpanType::NormalLine);
        // An Arc whose bulge is zero would come back as a line if its kind word were dropped, so
        // one such span makes the whole block keep its kinds. So does a kind word with any bits
        // beyond the plain value.
        if (KindWord(i) != plain || (Bulge(i) != 0.0) != arc)
            plainKinds = false;
    }
    if (arcs)
        form |= kBulgesStored;
    if (!plainKinds)
        form |= kKindsStored;
    const gePoint3 first = Point(0), last = Point(Count());
    if (SameBits(first.x, last.x) && SameBits(first.y, last.y))
        form |= kClosedLoop;
    return form;
}

zdPackedSpans* zdPackedSpans::Folded() const {
    const uint8_t form = SmallestForm();
    // Null means there is nothing to gain, and it spares the caller a block identical to the one
    // it has.
    return form == m_form ? nullptr : Refilled(form);
}

zdPackedSpans* zdPackedSpans::Unfolded() const {
    return IsEditable() ? nullptr : Refilled(kEditable | (HasArcs() ? kBulgesStored : 0));
}

bool zdPackedSpans::IsLaidOutAsCircle() const {
    if (IsCircle())
        return true;
    if (m_count != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        // The whole kind word is compared, because the circle forms have no room for it and give
        // back a plain Arc.
        if (KindWord(i) != int32_t(zdSpanType::Arc) || !SameBits(Bulge(i), Bulge(0)))
            return false;
    }
    // Points 0 and 2 must share x and points 1 and 3 must share y, as the circle form stores each
    // of those once; point 4 must repeat point 0.
    const gePoint3 p[] = {Point(0), Point(1), Point(2), Point(3), Point(4)};
    return SameBits(p[4].x, p[0].x) && SameBits(p[4].y, p[0].y) && SameBits(p[2].x, p[0].x) &&
           SameBits(p[3].y, p[1].y);
}

namespace {
// The bulge of a quarter circle, as zdContour::CreateCircle gives its arcs.
double QuarterBulge() {
    return std::sqrt(2.0) - 1.0;
}
} // namespace

bool zdPackedSpans::FitsRoundCircle(double& signedRadius) const {
    if (m_form & kRoundCircle) {
        signedRadius = Coords()[kRoundSignedRadius];
        return true;
    }
    const double bulge = Bulge(0);
    const bool anticlockwise = SameBits(bulge, QuarterBulge());
    if (!anticlockwise && !SameBits(bulge, -QuarterBulge()))
        return false;
    const double cx = Point(0).x, cy = Point(1).y, top = Point(0).y, bottom = Point(2).y;
    // From the top, an anticlockwise circle reaches its left side first and a clockwise one its
    // right.
    const double left = anticlockwise ? Point(1).x : Point(3).x;
    const double right = anticlockwise ? Point(3).x : Point(1).x;
    // The radius CreateCircle was given is one of these whenever each point is that radius off the
    // centre; whichever gives back all four to the bit will do.
    for (const double r : {top - cy, cy - bottom, right - cx, cx - left}) {
        // Subtraction may round, so each candidate has to rebuild all four points exactly. Centre
        // (10, 20) with radius 5 must give top 25, bottom 15, left 5 and right 15. A radius of
        // zero is refused because its sign could not carry the sense.
        if (r > 0.0 && SameBits(cy + r, top) && SameBits(cy - r, bottom) && SameBits(cx - r, left) &&
            SameBits(cx + r, right)) {
            signedRadius = anticlockwise ? r : -r;
            return true;
        }
    }
    return false;
}

gePoint3 zdPackedSpans::CirclePoint(int i) const {
    const double* c = Coords();
    const double z = Z();
    if (m_form & kRoundCircle) {
        const double cx = c[kRoundCentreX], cy = c[kRoundCentreY], s = c[kRoundSignedRadius];
        const double r = std::fabs(s);
        // The remainder makes point 4 the top again, closing the circle.
        switch (i % 4) {
        case 0:
            return {cx, cy + r, z};
        case 1:
            return {s > 0.0 ? cx - r : cx + r, cy, z};
        case 2:
            return {cx, cy - r, z};
        default:
            return {s > 0.0 ? cx + r : cx - r, cy, z};
        }
    }
    switch (i % 4) {
    case 0:
        return {c[kCircleCentreX], c[kCircleTopY], z};
    case 1:
        return {c[kCircleFirstX], c[kCircleCentreY], z};
    case 2:
        return {c[kCircleCentreX], c[kCircleBottomY], z};
    default:
        return {c[kCircleThirdX], c[kCircleCentreY], z};
    }
}

double zdPackedSpans::CircleBulge() const {
    if (m_form & kRoundCircle)
        return Coords()[kRoundSignedRadius] > 0.0 ? QuarterBulge() : -QuarterBulge();
    return Coords()[kCircleBulge];
}

zdLineSpan zdPackedSpans::MakeLine(int i) const {
    zdLineSpan line(Point(i), Point(i + 1), zdSpanType::NormalLine);
    line.SetKindWord(KindWord(i));
    return line;
}

zdArcSpan zdPackedSpans::MakeArc(int i) const {
    zdArcSpan arc(Point(i), Point(i + 1), 0.0, zdSpanType::Arc);
    arc.SetKindWord(KindWord(i));
    // Kept as packed: an arc of more than half a turn stays so until its contour splits it.
    arc.SetWideBulge(Bulge(i));
    return arc;
}

// Appends in chain order and leaves both the block and any spans already in the list as they are.
void zdPackedSpans::Expand(zdSpanList& into) const {
    for (int i = 0; i < Count(); ++i) {
        if (IsArc(i))
            into.push_back(std::make_unique<zdArcSpan>(MakeArc(i)));
        else
            into.push_back(std::make_unique<zdLineSpan>(MakeLine(i)));
    }
}

void zdPackedSpans::TransformBySimilarity(const geMatrix3& m) {
    assert(IsEditable());
    // Runs to Count() inclusive, since n spans have n + 1 points. Only x and y are mapped; the
    // shared height stays.
    for (int i = 0; i <= Count(); ++i)
        SetPoint2D(i, m * Point(i).XY());
    // A mirror reverses the sense of each arc, and the sign of the bulge holds that sense. A
    // similarity changes no bulge otherwise, so a bulge of 0.5 stays 0.5 under a turn or scaling
    // and becomes -0.5 under a mirror.
    if (m.IsMirroring() && (m_form & kBulgesStored)) {
        for (int i = 0; i < Count(); ++i) {
            if (IsArc(i))
                Bulges()[i] = -Bulges()[i];
        }
    }
}
