#pragma once
// Rounds a sharp corner between two straight spans of a vector where the user clicks (normal,
// dog-bone or T-bone fillet, radius and type from the open fillet form), and gives a fillet arc
// between two lines its sharp corner back.  Each click is one undo step "Fillet", pushed only when
// the vector changed.  Vectors on hidden or locked layers, hidden or locked vectors and vectors
// inside groups are left alone.
#include "cad/gxCadTool.h"

#include <memory>

class gxCadContour;
class zdContour;
class zdSpan;

inline constexpr int kGxUndoFillet = 880;
// Corner search: hit-test modes.
inline constexpr double kGxFilletMinTangent = 1e-7;

struct gxFilletCorner {
    gxCadContour* object = nullptr;
    zdSpan* first = nullptr;  // ends at the corner
    zdSpan* second = nullptr; // starts there
    int side = 0;             // T-bone: 0 the longer span, 1 the first, 2 the second
};

struct gxFilletArc {
    gxCadContour* object = nullptr;
    zdSpan* arc = nullptr;
    zdSpan* before = nullptr;
    zdSpan* after = nullptr;
    gePoint2 corner; // where the lines through the neighbours meet
};

class gxFilletTool : public gxCadTool {
public:
    explicit gxFilletTool(gxCadDocument* document);

    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;

    bool FindCorner(gxViewCanvas& view, const gePoint2& point, int type, gxFilletCorner& corner);
    // The replacement of the corner's two spans (line, arc, line; a line consumed whole is left
    // out), or null when the fillet does not fit.  allowance: how far a span may fall short.
    static std::unique_ptr<zdContour> BuildFillet(double radius, const zdSpan& first, const zdSpan& second,
                                                  int type, int side, double allowance, double tolerance);
    bool FindFilletArc(gxViewCanvas& view, const gePoint2& point, gxFilletArc& found);

private:
    // Replaces the spans first..last of the object, one undo step when it worked.
    bool Replace(gxViewCanvas& view, gxCadContour* object, zdSpan* first, zdSpan* last,
                 std::unique_ptr<zdContour> replacement);
    double Allowance() const;
};
