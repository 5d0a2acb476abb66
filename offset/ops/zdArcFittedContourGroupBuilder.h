#pragma once
// Turns the curves reported by the approximation library into contours of lines, arcs and Beziers.
// Elliptic arcs are not kept: the program fits only with segments, biarcs and cubics.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/apx/OutputHandler.h"

#include <memory>

class zdArcFittedContourGroupBuilder : public apx::OutputHandler {
public:
    explicit zdArcFittedContourGroupBuilder(double tolerance);

    void BeginCurve(int elementCount, double x, double y) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void CircularArc(double x1, double y1, double x2, double y2, double cx, double cy,
                     int orientation) override;
    void Cubic(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2,
               double y2) override;
    bool EndCurve() override;

    const zdContourGroup* Result() const { return m_result.get(); }
    // Hands the collected contours to the caller; the builder keeps none afterwards.
    std::unique_ptr<zdContourGroup> TakeResult() { return std::move(m_result); }

private:
    void StartAt(double x, double y);

    std::unique_ptr<zdContour> m_current;
    std::unique_ptr<zdContourGroup> m_result;
    double m_tolerance;
};
