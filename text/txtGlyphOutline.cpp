/*
 * Turns a FreeType outline into contours. The four callbacks pass each segment to a
 * txtGlyphOutlineBuilder, which converts the points and collects one polygon at a time as control
 * triples; the next MoveTo(), or Finish(), flushes that polygon into the group. A refused span
 * only sets a flag, so the decomposition runs on and Finish() reports the failure as null.
 * Finish() gives the group away, so it must be the last call on a builder.
 */
#include "text/txtGlyphOutline.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {
// Must equal 2 to the power kDecomposeShift: a raw 98304 is then 98304 / 65536 = 1.5 design units.
constexpr double kFixedOne = 65536.0;
// FreeType's shift that gives 16.16 fixed-point coordinates of design units.
constexpr int kDecomposeShift = 16;

gePoint2 FromFixed(int64_t x, int64_t y) {
    return {double(x) / kFixedOne, double(y) / kFixedOne};
}

txtGlyphOutlineBuilder& Builder(void* user) {
    return *static_cast<txtGlyphOutlineBuilder*>(user);
}

// Zero tells FT_Outline_Decompose() to go on; a nonzero value would stop it and become its result.
int MoveToCallback(const FT_Vector* to, void* user) {
    Builder(user).MoveTo(to->x, to->y);
    return 0;
}
int LineToCallback(const FT_Vector* to, void* user) {
    Builder(user).LineTo(to->x, to->y);
    return 0;
}
int ConicToCallback(const FT_Vector* c, const FT_Vector* to, void* user) {
    Builder(user).ConicTo(c->x, c->y, to->x, to->y);
    return 0;
}
int CubicToCallback(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Builder(user).CubicTo(c1->x, c1->y, c2->x, c2->y, to->x, to->y);
    return 0;
}
} // namespace

txtGlyphOutlineBuilder::txtGlyphOutlineBuilder(double tolerance)
    : m_tolerance(tolerance), m_group(std::make_unique<zdContourGroup>(true)) {}

txtGlyphOutlineBuilder::~txtGlyphOutlineBuilder() = default;

void txtGlyphOutlineBuilder::MoveTo(int64_t x, int64_t y) {
    FlushPolygon();
    m_start = m_current = FromFixed(x, y);
    m_open = true;
}

void txtGlyphOutlineBuilder::LineTo(int64_t x, int64_t y) {
    const gePoint2 p = FromFixed(x, y);
    if (p == m_current)
        return; // the zero-length closing line of a polygon already back at its start
    // The controls are stored crossed, the first at the end and the second at the start;
    // FlushPolygon() recognises a line by this.
    m_triples.push_back({p, m_current, p});
    m_current = p;
}

void txtGlyphOutlineBuilder::ConicTo(int64_t cx, int64_t cy, int64_t x, int64_t y) {
    const gePoint2 s = m_current, c = FromFixed(cx, cy), e = FromFixed(x, y);
    // Each cubic control lies two thirds of the way from an end point to the quadratic control.
    // From (0,0) over (3,6) to (6,0) the controls become (2,4) and (4,4).
    m_triples.push_back({s + (2.0 / 3.0) * (c - s), c + (1.0 / 3.0) * (e - c), e});
    m_current = e;
}

void txtGlyphOutlineBuilder::CubicTo(int64_t c1x, int64_t c1y, int64_t c2x, int64_t c2y, int64_t x,
                                     int64_t y) {
    const gePoint2 e = FromFixed(x, y);
    m_triples.push_back({FromFixed(c1x, c1y), FromFixed(c2x, c2y), e});
    m_current = e;
}

void txtGlyphOutlineBuilder::FlushPolygon() {
    if (!m_open)
        return;
    m_open = false;
    // A move with no segments after it leaves no contour.
    if (m_triples.empty())
        return;
    // The closing line uses the same crossed controls as LineTo(), so it also becomes a straight
    // span.
    if (!(m_triples.back().end == m_start))
        m_triples.push_back({m_start, m_triples.back().end, m_start});
    auto contour = std::make_unique<zdContour>(m_tolerance);
    contour->AppendPoint(m_start);
    gePoint2 previous = m_start;
    for (const Triple& t : m_triples) {
        const bool straight = t.control1.IsCoincident(t.end, kTxtGlyphLineControlTolerance) &&
                              t.control2.IsCoincident(previous, kTxtGlyphLineControlTolerance);
        const bool ok = straight ? contour->LineTo(t.end) : contour->BezierTo(t.end, t.control1, t.control2);
        if (!ok)
            m_failed = true;
        previous = t.end;
    }
    m_triples.clear();
    m_group->AddTail(std::move(contour));
}

std::unique_ptr<zdContourGroup> txtGlyphOutlineBuilder::Finish() {
    FlushPolygon();
    if (m_failed)
        return nullptr;
    return std::move(m_group);
}

std::unique_ptr<zdContourGroup> GlyphOutlineToContourGroup(const FT_Outline& outline, bool reverse,
                                                           double tolerance) {
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveToCallback;
    funcs.line_to = LineToCallback;
    funcs.conic_to = ConicToCallback;
    funcs.cubic_to = CubicToCallback;
    funcs.shift = kDecomposeShift;
    funcs.delta = 0;
    txtGlyphOutlineBuilder builder(tolerance);
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &builder) != 0)
        return nullptr;
    std::unique_ptr<zdContourGroup> group = builder.Finish();
    // Each contour changes direction, but the order of the contours in the group stays.
    if (group && reverse)
        for (zdContour* c : group->Contours())
            c->Reverse();
    return group;
}
