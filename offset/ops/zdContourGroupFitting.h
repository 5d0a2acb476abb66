#pragma once
// Curve fitting of a contour group: every contour's points go through the approximation library and
// come back as contours of lines, arcs or Beziers within the tolerance band.  Each fitting object
// owns its own library state, so fits never share curves.
#include "offset/apx/ApxLibrary.h"

#include <memory>

class zdContour;
class zdContourGroup;

class zdContourGroupFitting {
public:
    // Kinds of FitCurves.
    static constexpr int kFitBeziers = 1;
    static constexpr int kFitLines = 2;
    static constexpr int kFitArcs = 3;
    // Text shown when the library fails with an exception.
    static constexpr const char* kInternalError = "Internal Error - 0x39DF";

    explicit zdContourGroupFitting(zdContourGroup& group) : m_group(group) {}

    // A new group, or null for an empty group.  kind 1 Beziers, 2 segments, anything else biarcs.
    std::unique_ptr<zdContourGroup> FitCurves(int kind, double tolLeft, double tolRight, bool transitions,
                                              bool voronoiBand, bool skipOrient, bool perContour,
                                              double cornerAngle, double cornerMinLength);
    // One contour with the parameters already set; a clone of the input when the fit fails.
    std::unique_ptr<zdContour> FitContour(const zdContour* contour, double pointTolerance);
    // Runs between corners fitted one by one, single straight spans kept; null for a null contour or
    // an angle of 0 or less, a clone of the input when a run cannot be fitted.
    std::unique_ptr<zdContour> FitContourSplitAtCorners(const zdContour* contour, double pointTolerance,
                                                        double cornerAngle, double cornerMinLength);

    // Fits that failed and fell back to the input (or, for a whole-group fit, to nothing).
    int FailedFits() const { return m_failedFits; }
    apx::ApxLibrary& Library() { return m_library; }

private:
    void FeedPoints(const zdContour& contour, double pointTolerance);
    double BuilderTolerance() const;

    zdContourGroup& m_group;
    apx::ApxLibrary m_library;
    int m_failedFits = 0;
};
