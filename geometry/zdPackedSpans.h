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
// as the centre line's x and y and the four outer coordinates, with the one bulge.  No arithmetic
// is done on them, so the points come back as they were.  A drawing's circles and every bolt hole
// of a block are such chains.
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdLineSpan.h"

#include <cstddef>
#include <cstdint>

class zdSpanList;

class zdPackedSpans {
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

    // The same spans as a chain of points, in a block of its own (the caller still owns this one),
    // for edits that move the points one by one; null when this block is a chain already.
    zdPackedSpans* Unfolded() const;
    // The same spans in the circle's form, in a block of its own; null unless this block is a
    // chain laid out as a circle.
    zdPackedSpans* Folded() const;

    int Count() const { return int(m_count); }
    bool HasArcs() const { return m_hasArcs; }
    bool IsCircle() const { return m_circle; }
    double Z() const { return m_z; }
    // Point i is the start of span i and the end of span i - 1 (0 <= i <= Count()).
    gePoint3 Point(int i) const {
        if (m_circle)
            return CirclePoint(i);
        return {Coords()[2 * i], Coords()[2 * i + 1], m_z};
    }
    int32_t KindWord(int i) const { return m_circle ? kCircleKindWord : Kinds()[i]; }
    bool IsArc(int i) const { return m_circle || zdIsArcType(zdSpanTypeOf(Kinds()[i])); }
    // 0 for a line.
    double Bulge(int i) const {
        if (m_circle)
            return Coords()[kCircleBulge];
        return m_hasArcs ? Bulges()[i] : 0.0;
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

    void SetZ(double z) { m_z = z; }
    // Chains only (see Unfolded).
    void SetPoint2D(int i, const gePoint2& p) {
        Coords()[2 * i] = p.x;
        Coords()[2 * i + 1] = p.y;
    }
    // Maps every point by a similarity; a mirror negates the bulges, as the span objects are
    // flipped before they are mapped.  Chains only (see Unfolded).
    void TransformBySimilarity(const geMatrix3& m);

private:
    // The circle's coordinates, in place of the chain's arrays: the top's and the bottom's x, the
    // sides' y, the top's y, the first side's x, the bottom's y, the other side's x, the bulge.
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
    static constexpr int32_t kCircleKindWord = int32_t(zdSpanType::Arc);

    zdPackedSpans(uint32_t count, bool hasArcs, bool circle, double z)
        : m_count(count), m_hasArcs(hasArcs), m_circle(circle), m_z(z) {}
    static constexpr std::size_t BlockBytes(uint32_t count, bool hasArcs, bool circle) {
        const std::size_t n = count;
        if (circle)
            return sizeof(zdPackedSpans) + kCircleCoords * sizeof(double);
        return sizeof(zdPackedSpans) + 2 * (n + 1) * sizeof(double) + (n + 1) / 2 * 2 * sizeof(int32_t) +
               (hasArcs ? n * sizeof(double) : 0);
    }
    std::size_t Bytes() const { return BlockBytes(m_count, m_hasArcs, m_circle); }
    gePoint3 CirclePoint(int i) const;
    bool IsLaidOutAsCircle() const;
    zdLineSpan MakeLine(int i) const;
    zdArcSpan MakeArc(int i) const;

    // The arrays follow the header: 2 (n + 1) coordinates, n kind words (padded to 8 bytes), then
    // n bulges when some span is an arc; a circle's kCircleCoords coordinates instead.
    double* Coords() { return reinterpret_cast<double*>(this + 1); }
    const double* Coords() const { return reinterpret_cast<const double*>(this + 1); }
    int32_t* Kinds() { return reinterpret_cast<int32_t*>(Coords() + 2 * (m_count + 1)); }
    const int32_t* Kinds() const { return reinterpret_cast<const int32_t*>(Coords() + 2 * (m_count + 1)); }
    double* Bulges() { return reinterpret_cast<double*>(Kinds() + (m_count + 1) / 2 * 2); }
    const double* Bulges() const { return reinterpret_cast<const double*>(Kinds() + (m_count + 1) / 2 * 2); }

    uint32_t m_count;
    bool m_hasArcs;
    bool m_circle;
    double m_z;
};
