/*
 * Builds the view's compound figures (box, arrows with letters, origin axes) from the primitive
 * virtual calls, so an implementation that supplies colour, polylines and faces gets them without
 * further code. Arrow and letter shapes are lists of relative steps that Walk turns into points,
 * and DrawArrow serves both directions. The two clamping methods at the end fit pixel ranges to
 * the window size the view reports, and differ in what they make of a range outside it.
 */
#include "geometry/z3dGraphicsView.h"

#include <algorithm>

#include <array>
#include <utility>

namespace {

// Points reached from `start` by the steps, in the plane z = start.z.
template <size_t N>
std::array<gePoint3, N + 1> Walk(const gePoint3& start, const std::array<gePoint2, N>& steps) {
    // N steps give N + 1 points, each the running sum of the steps before it; steps that add up to
    // zero therefore close the outline on its start.
    std::array<gePoint3, N + 1> points;
    points[0] = start;
    for (size_t i = 0; i < N; ++i)
        points[i + 1] = points[i] + geVector3(steps[i].x, steps[i].y, 0.0);
    return points;
}

// The arrow's outline along +X from its tail's middle; the +Y arrow is its mirror in the diagonal.
std::array<gePoint2, 8> ArrowSteps(const z3dArrowStyle& style, bool alongY) {
    const double L = style.length;
    const double q = L * style.shaftWidth;
    const double w = L * style.headWidth;
    const double k = L * style.headLength;
    // With length 10, shaftWidth 0.1, headWidth 0.2 and headLength 0.1, the points relative to the
    // tail are (0, 0), (0, 0.5), (9, 0.5), (9, 1), (10, 0), (9, -1), (9, -0.5), (0, -0.5) and (0,
    // 0). DrawArrow picks shaft and head by these positions, so the order of the steps must not
    // change.
    std::array<gePoint2, 8> steps = {gePoint2(0, q / 2),  gePoint2(L - k, 0),   gePoint2(0, w / 2 - q / 2),
                                     gePoint2(k, -w / 2), gePoint2(-k, -w / 2), gePoint2(0, w / 2 - q / 2),
                                     gePoint2(k - L, 0),  gePoint2(0, q / 2)};
    if (alongY)
        for (gePoint2& step : steps)
            std::swap(step.x, step.y);
    return steps;
}

void DrawArrow(z3dGraphicsView& view, const gePoint3& tail, const z3dArrowStyle& style, bool alongY) {
    const auto outline = Walk(tail, ArrowSteps(style, alongY));
    if (style.filled) {
        // Indices 1, 2, 6 and 7 are the shaft's corners; 3, 4 and 5 are the head's two barbs and
        // its tip. The arrow is split because a quad and a triangle are separate face kinds.
        const gePoint3 shaft[4] = {outline[7], outline[6], outline[2], outline[1]};
        const gePoint3 head[3] = {outline[5], outline[4], outline[3]};
        const geVector3 up(0.0, 0.0, 1.0);
        z3dFaces faces;
        faces.normals = &up;
        faces.faceCount = 1;
        faces.colour = style.colour;
        faces.lit = false;
        faces.kind = z3dFaces::Kind::Quads;
        faces.vertices = shaft;
        view.DrawFaces(faces);
        faces.kind = z3dFaces::Kind::Triangles;
        faces.vertices = head;
        view.DrawFaces(faces);
    } else {
        view.SetDrawColour(style.colour);
        view.DrawPolyline(outline.data(), int(outline.size()));
    }

    const double L = style.length;
    const double e = style.letterGap;
    const double f = style.letterWidth;
    const double g = style.letterHeight;
    const double t = f * style.letterStroke;
    // Needed for the filled arrow, whose colour went into the faces and not into the line colour.
    view.SetDrawColour(style.colour);
    if (!alongY) {
        // A closed X outline, starting at its lower left corner and centred on the arrow's axis.
        // With width and height 10 and t = 1, it climbs through (4.5, 5) to (0, 10), crosses to
        // (1, 10), dips to (5, 5.5), rises to (9, 10) and returns along the lower half.
        const auto letter =
            Walk(tail + geVector3(L + e, -g / 2, 0.0),
                 std::array<gePoint2, 12>{gePoint2(f / 2 - t / 2, g / 2), gePoint2(t / 2 - f / 2, g / 2),
                                          gePoint2(t, 0), gePoint2(f / 2 - t, t / 2 - g / 2),
                                          gePoint2(f / 2 - t, g / 2 - t / 2), gePoint2(t, 0),
                                          gePoint2(t / 2 - f / 2, -g / 2), gePoint2(f / 2 - t / 2, -g / 2),
                                          gePoint2(-t, 0), gePoint2(t - f / 2, g / 2 - t / 2),
                                          gePoint2(t - f / 2, t / 2 - g / 2), gePoint2(-t, 0)});
        view.DrawPolyline(letter.data(), int(letter.size()));
    } else {
        // A closed Y outline whose long stroke runs from the upper right to the lower left: with
        // width and height 10 and t = 1, from (10, 10) straight to (1, 0).
        const auto letter =
            Walk(tail + geVector3(-f / 2, L + e, 0.0),
                 std::array<gePoint2, 8>{gePoint2(f / 2 - t / 2, g / 2), gePoint2(t / 2 - f / 2, g / 2),
                                         gePoint2(t, 0), gePoint2(f / 2 - t, t / 2 - g / 2),
                                         gePoint2(f / 2 - t, g / 2 - t / 2), gePoint2(t, 0),
                                         gePoint2(t - f, -g), gePoint2(-t, 0)});
        view.DrawPolyline(letter.data(), int(letter.size()));
    }
}

} // namespace

void z3dGraphicsView::DrawBox(const geBox3& box) {
    if (box.IsInvalid())
        return;
    const double n[3] = {box.min.x, box.min.y, box.min.z};
    const double x[3] = {box.max.x, box.max.y, box.max.z};
    // Each row names the min (n) or max (x) array for the three coordinates, and the loop takes x,
    // y and z from them in turn. Sixteen corners make 15 segments: the 12 edges plus three
    // verticals retraced to keep the strip unbroken.
    const double* order[16][3] = {{n, n, n}, {x, n, n}, {x, x, n}, {n, x, n}, {n, n, n}, {n, n, x},
                                  {x, n, x}, {x, n, n}, {x, n, x}, {x, x, x}, {x, x, n}, {x, x, x},
                                  {n, x, x}, {n, x, n}, {n, x, x}, {n, n, x}};
    gePoint3 corners[16];
    for (int i = 0; i < 16; ++i)
        corners[i] = gePoint3(order[i][0][0], order[i][1][1], order[i][2][2]);
    DrawPolyline(corners, 16);
}

void z3dGraphicsView::DrawArrowX(const gePoint3& tail, const z3dArrowStyle& style) {
    DrawArrow(*this, tail, style, false);
}

void z3dGraphicsView::DrawArrowY(const gePoint3& tail, const z3dArrowStyle& style) {
    DrawArrow(*this, tail, style, true);
}

void z3dGraphicsView::DrawHalfArrow(const geVector3& A, const geVector3& B, double a, double b, double c,
                                    double d) {
    const gePoint3 o(0.0, 0.0, 0.0);
    // With a = 1, b = 10, c = 1 and d = 3 the points are (0, 0), (14, 0), (11, 2), (11, 1) and (1,
    // 1) in A and B. The strip stays open at (a, a), where the half arrow with the two axes
    // exchanged ends too, so neighbouring arrows meet.
    const gePoint3 points[5] = {o, o + A * (a + b + d), o + A * (a + b) + B * (a + c),
                                o + A * (a + b) + B * a, o + A * a + B * a};
    DrawPolyline(points, 5);
}

void z3dGraphicsView::DrawOriginAxes(double a, double b, double c, double d) {
    const geVector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    struct Axis {
        geVector3 axis;
        z3dColour colour;
        geVector3 first, second;
    };
    // Red is the lowest byte of the colour, so shifts by 8 and 16 give green and blue.
    const Axis axes[3] = {{x, 200u, z, y}, {y, 200u << 8, x, z}, {z, 200u << 16, x, y}};
    for (const Axis& axis : axes) {
        SetDrawColour(axis.colour);
        DrawHalfArrow(axis.axis, axis.first, a, b, c, d);
        DrawHalfArrow(axis.axis, axis.second, a, b, c, d);
    }
}

void z3dGraphicsView::ClampRect(z3dPixelRect& rect) const {
    const int lastColumn = GetPixelWidth() - 1, lastRow = GetPixelHeight() - 1;
    // The inner max keeps the upper limit at 0 or more for a view of zero size; std::clamp
    // requires limits in order.
    rect.left = std::clamp(rect.left, 0, std::max(lastColumn, 0));
    rect.right = std::clamp(rect.right, 0, std::max(lastColumn, 0));
    rect.top = std::clamp(rect.top, 0, std::max(lastRow, 0));
    rect.bottom = std::clamp(rect.bottom, 0, std::max(lastRow, 0));
    // A rectangle wholly outside shrinks to the window's edge and never becomes empty: with 100
    // columns, 150..200 turns into 99..99.
    rect.left = std::min(rect.left, rect.right);
    rect.top = std::min(rect.top, rect.bottom);
}

// Unlike ClampRect, this can leave an empty span: with 100 columns, 150..200 becomes 150..99, and
// a zero-sized window gives x1 = -1. Callers must test for that.
void z3dGraphicsView::ClampSpan(int& x0, int& y0, int& x1, int& y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, GetPixelWidth() - 1);
    y1 = std::min(y1, GetPixelHeight() - 1);
}
