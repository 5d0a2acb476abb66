#pragma once
// Curve fitting of a contour group: every contour's points go through the approximation library and
// come back as contours of lines, arcs or Beziers within the tolerance band.  Each fitting object
// owns its own library state, so fits never share curves.
#include "offset/apx/ApxLibrary.h"

#include <memory>

class utDiagnosticSink;
class zdContour;
class zdContourGroup;

class zdContourGroupFitting {
public:
    // Kinds of fit.
    static constexpr int kFitBeziers = 1;
    static constexpr int kFitLines = 2;
    static constexpr int kFitArcs = 3;
    // Text reported when the library fails with an exception.
    static constexpr const char* kInternalError = "Internal Error - 0x39DF";

    // diagnostics: where failures are reported; null: utDefaultDiagnosticSink().  Not owned.
    explicit zdContourGroupFitting(zdContourGroup& group, utDiagnosticSink* diagnostics = nullptr)
        : m_group(group), m_diagnostics(diagnostics) {}

    struct FitOptions {
        // kFitBeziers, kFitLines, anything else biarcs.
        int kind = kFitArcs;
        // Band left and right of the points, in the group's units; both 0 or less: the first
        // contour's tolerance on both sides.
        double toleranceLeft = 0.0;
        double toleranceRight = 0.0;
        bool transitions = false;
        // Closed groups of two or more contours: keep the fit inside the Voronoi band.
        bool voronoiBand = false;
        // Leave the contours' directions as they are.
        bool skipOrient = false;
        // Fit each contour on its own (else the whole group in one run).
        bool perContour = false;
        // With perContour: split at corners sharper than this (degrees; 0: never) whose spans are
        // at least cornerMinLength long.
        double cornerAngleDegrees = 0.0;
        double cornerMinLength = 0.0;
    };
    struct FitResult {
        // Null for an empty group.
        std::unique_ptr<zdContourGroup> group;
        // Fits that failed and fell back to the input (or, for a whole-group fit, to nothing).
        int failedFits = 0;
    };
    FitResult Fit(const FitOptions& options);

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
    utDiagnosticSink* m_diagnostics = nullptr;
    apx::ApxLibrary m_library;
    int m_failedFits = 0;
};
