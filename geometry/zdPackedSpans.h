#pragma once
// A contour's spans packed into one block of the span pool: the n + 1 points of the chain (x, y)
// with one shared z, the n kind words and, when some span is an arc, the n bulges.  A drawing
// holds one contour per vector and never edits most of them, and a span object costs several
// times its points (class pointer, list hook, both ends stored apart).
//
// Only chains of plain lines and arcs pack: every span exactly a zdLineSpan of a line kind or a
// zdArcSpan of an arc kind (so the kind word names the class back), every end equal to the next
// start bit for bit, and every end at the same z bit for bit.  Anything else (tab spans, Beziers,
// point spans, a chain that varies in z or whose ends do not meet exactly) is refused, and the
// caller keeps its span objects.  Expanding gives back spans equal to the packed ones to the bit.
//
// A chain laid out as a circle of four quarter arcs (top, side, bottom, other side, top again, as
// zdContour::CreateCircle makes one, in either sense) shares its coordinates: its points are kept
// as the centre line's x and y and the four outer coordinates, with the one bulge; and when the
// four are the centre plus and minus one radius, to the bit, and the bulge is the quarter arc's,
// as the centre and the radius alone.  A drawing's circles and every bolt hole of a block are
// such chains.
//
// Other chains leave out what they can tell back exactly: the last point when it is the first,
// the height when it is zero, and the kind words when every line is a plain NormalLine and every
// arc a plain Arc with a bulge other than zero (a line is then a span of zero bulge).  A drawing's
// vectors are mostly such chains.  No arithmetic is done on what is kept, beyond the circle's
// centre plus or minus its radius, which is checked to give back each point before that form is
// chosen; so the points come back as they were.
//
// Edits that move points work on the editable form (every point, the height and the kind words
// stored), which Unfolded gives; Folded gives the smallest form afterwards.
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdLineSpan.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

class zdSpanList;

class alignas(8) zdPackedSpans {
public:
    // Null when the spans cannot be packed (see above), or there are none.
    static zdPackedSpans* Pack(const zdSpanList& spans);
    // Gives the block back to the span pool; null is ignored.
    static void Free(zdPackedSpans* block) noexcept;

    zdPackedSpans(const zdPackedSpans&) = delete;
    zdPackedSpans& operator=(const zdPackedSpans&) = delete;

    // As the spans' own Clone copies them: the kind words keep their low 8 bits only.
    zdPackedSpans* Copy() const;
    // Appends span objects equal to the packed ones.
    void Expand(zdSpanList& into) const;
    // The same spans in the editable form, in a block of its own (the caller still owns this
    // one), for edits that move the points one by one; null when this block is in that form.
    zdPackedSpans* Unfolded() const;
    // The same spans in the smallest form, in a block of its own; null when this block is in it.
    zdPackedSpans* Folded() const;

    int Count() const { return int(m_count); }
    // The block's size in the pool.
    std::size_t Bytes() const { return BlockBytes(m_count, m_form); }
    bool HasArcs() const { return (m_form & (kBulgesStored | kCircle | kRoundCircle)) != 0; }
    bool IsCircle() const { return (m_form & (kCircle | kRoundCircle)) != 0; }
    bool IsEditable() const {
        return (m_form & kEditable) == kEditable && !(m_form & (kClosedLoop | kCircle | kRoundCircle));
    }
    double Z() const { return m_form & kZStored ? Slots()[0] : 0.0; }
    // Point i is the start of span i and the end of span i - 1 (0 <= i <= Count()).
    gePoint3 Point(int i) const {
        if (IsCircle())
            return CirclePoint(i);
        if (i == Count() && (m_form & kClosedLoop))
            i = 0;
        return {Coords()[2 * i], Coords()[2 * i + 1], Z()};
    }
    int32_t KindWord(int i) const {
        if (m_form & kKindsStored)
            return Kinds()[i];
        return int32_t(IsArc(i) ? zdSpanType::Arc : zdSpanType::NormalLine);
    }
    bool IsArc(int i) const {
        if (IsCircle())
            return true;
        if (m_form & kKindsStored)
            return zdIsArcType(zdSpanTypeOf(Kinds()[i]));
        return (m_form & kBulgesStored) && Bulges()[i] != 0.0;
    }
    // 0 for a line.
    double Bulge(int i) const {
        if (IsCircle())
            return CircleBulge();
        return m_form & kBulgesStored ? Bulges()[i] : 0.0;
    }
    // Calls f(const zdSpan&) for each span in order, until f returns false; gives whether none
    // did.  Each span is a temporary on the stack: f must not keep its address.
    template <class F> bool ForEachSpan(F&& f) const {
        for (int i = 0; i < Count(); ++i) {
            if (IsArc(i)) {
                if (!f(static_cast<const zdSpan&>(MakeArc(i))))
                    return false;
            } else if (!f(static_cast<const zdSpan&>(MakeLine(i)))) {
                return false;
            }
        }
        return true;
    }

    // Edits, on the editable form only (see Unfolded).
    void SetZ(double z) {
        assert(IsEditable());
        Slots()[0] = z;
    }
    void SetPoint2D(int i, const gePoint2& p) {
        assert(IsEditable());
        Coords()[2 * i] = p.x;
        Coords()[2 * i + 1] = p.y;
    }
    // Maps every point by a similarity; a mirror negates the bulges, as the span objects are
    // flipped before they are mapped.
    void TransformBySimilarity(const geMatrix3& m);

private:
    // What the block keeps, in this order after the header: the height, the coordinates (a
    // chain's points, or a circle's), the kind words (padded to 8 bytes), the bulges.
    enum Form : uint8_t {
        kZStored = 1,      // else the height is +0
        kKindsStored = 2,  // else implied by the bulges (see above)
        kBulgesStored = 4, // some span is an arc
        kClosedLoop = 8,   // the last point is the first and is not stored
        kCircle = 16,      // kCircleCoords coordinates in place of the points
        kRoundCircle = 32, // kRoundCoords coordinates in place of the points
        kEditable = kZStored | kKindsStored,
    };
    // The circle's coordinates: the top's and the bottom's x, the sides' y, the top's y, the
    // first side's x, the bottom's y, the other side's x, the bulge.
    enum CircleCoord {
        kCircleCentreX,
        kCircleCentreY,
        kCircleTopY,
        kCircleFirstX,
        kCircleBottomY,
        kCircleThirdX,
        kCircleBulge,
        kCircleCoords
    };
    // A round circle's: the centre, and the radius, negative for a clockwise circle.
    enum RoundCoord { kRoundCentreX, kRoundCentreY, kRoundSignedRadius, kRoundCoords };

    zdPackedSpans(uint32_t count, uint8_t form) : m_count(count), m_form(form) {}
    // A new block of the form, its arrays not yet filled.
    static zdPackedSpans* Make(uint32_t count, uint8_t form);
    static std::size_t BlockBytes(uint32_t count, uint8_t form);
    // The block that holds these spans in `form`, or null when they cannot take it.
    zdPackedSpans* Refilled(uint8_t form) const;
    // The smallest form these spans can take.
    uint8_t SmallestForm() const;
    bool IsLaidOutAsCircle() const;
    bool FitsRoundCircle(double& signedRadius) const;
    gePoint3 CirclePoint(int i) const;
    double CircleBulge() const;
    zdLineSpan MakeLine(int i) const;
    zdArcSpan MakeArc(int i) const;

    int StoredPoints() const { return Count() + (m_form & kClosedLoop ? 0 : 1); }
    double* Slots() { return reinterpret_cast<double*>(this + 1); }
    const double* Slots() const { return reinterpret_cast<const double*>(this + 1); }
    double* Coords() { return Slots() + (m_form & kZStored ? 1 : 0); }
    const double* Coords() const { return Slots() + (m_form & kZStored ? 1 : 0); }
    int32_t* Kinds() { return reinterpret_cast<int32_t*>(Coords() + 2 * StoredPoints()); }
    const int32_t* Kinds() const { return reinterpret_cast<const int32_t*>(Coords() + 2 * StoredPoints()); }
    int KindSlots() const { return m_form & kKindsStored ? (Count() + 1) / 2 * 2 : 0; }
    double* Bulges() { return reinterpret_cast<double*>(Kinds() + KindSlots()); }
    const double* Bulges() const { return reinterpret_cast<const double*>(Kinds() + KindSlots()); }

    uint32_t m_count;
    uint8_t m_form;
};
