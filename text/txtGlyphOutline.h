#pragma once
// Converts a glyph outline in font design units into a contour group of lines and cubic
// Bezier spans.  Input is the sequence a FreeType decomposition gives at a shift of 16 (16.16
// fixed-point design units, so quadratic midpoints are halved on integers): move, line,
// quadratic and cubic segments.  Quadratics become the equivalent cubics; a line back to the
// start of zero length is dropped and an open polygon is closed with one line.  Polygons keep
// the orientation given: the caller reverses PostScript-oriented (CFF) outlines so that every
// face comes out oriented like a TrueType one.
//
// Cost: linear in the number of segments.
#include "geometry/gePoint2.h"

#include <cstdint>
#include <memory>
#include <vector>

class zdContourGroup;
typedef struct FT_Outline_ FT_Outline;

// Tolerance (font units) given to the contours of a glyph.
inline constexpr double kTxtGlyphTolerance = 0.001;
// Controls this close (font units) to the span's ends make the span a straight line.
inline constexpr double kTxtGlyphLineControlTolerance = 1e-5;

class txtGlyphOutlineBuilder {
public:
    explicit txtGlyphOutlineBuilder(double tolerance = kTxtGlyphTolerance);
    ~txtGlyphOutlineBuilder();

    // Points in 16.16 fixed-point design units.
    void MoveTo(int64_t x, int64_t y);
    void LineTo(int64_t x, int64_t y);
    void ConicTo(int64_t cx, int64_t cy, int64_t x, int64_t y);
    void CubicTo(int64_t c1x, int64_t c1y, int64_t c2x, int64_t c2y, int64_t x, int64_t y);

    // The finished group (the last polygon closed), or null when a span was refused.
    std::unique_ptr<zdContourGroup> Finish();

private:
    struct Triple {
        gePoint2 control1, control2, end;
    };
    void FlushPolygon();

    double m_tolerance;
    bool m_failed = false;
    bool m_open = false;
    gePoint2 m_start;
    gePoint2 m_current;
    std::vector<Triple> m_triples;
    std::unique_ptr<zdContourGroup> m_group;
};

// A FreeType outline loaded without scaling (design units); reverse turns every contour round.
// Null when the outline cannot be converted.
std::unique_ptr<zdContourGroup> GlyphOutlineToContourGroup(const FT_Outline& outline, bool reverse,
                                                           double tolerance);
