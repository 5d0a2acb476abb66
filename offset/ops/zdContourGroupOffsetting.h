#pragma once
// Offsetting of a contour group through its Voronoi diagram.  A positive distance is outwards (to
// the right of an anticlockwise contour; for open contours, to the right of the direction of
// travel).  Every result is a new group owned by the caller, or null; the source is not changed
// except where a linking operation writes identities onto generated contours.
#include <memory>

class zdContour;
class zdContourGroup;
class zdProgress;
class zdToolProfile;

class zdContourGroupOffsetting {
public:
    // Margin of the frame put round a group for outward offsets, in multiples of the offset reach.
    static constexpr double kFrameMargin = 3.0;
    static constexpr int kFrameTag = -2;
    // Offset tolerance: first contour's tolerance times this, at most the unit cap.
    static constexpr double kToleranceFactor = 100.0;
    static constexpr double kToleranceCapMM = 0.05;
    static constexpr double kToleranceCapInch = 0.001968503937;
    // Containment tolerance of the link between sources and generated contours.
    static constexpr double kLinkToleranceFactor = 10.0;

    explicit zdContourGroupOffsetting(zdContourGroup& group) : m_group(group) {}

    // *warning (when given) is set when the result is incomplete: a source left without a generated
    // contour, or offset passes stopped early because a pass fell apart into too many open pieces.
    std::unique_ptr<zdContourGroup> OffsetWithOptions(double distance, double stepover, int count,
                                                      bool keepArcs, bool linkIdentity, bool* warning,
                                                      bool followAxis, bool bothSides,
                                                      const zdToolProfile* tool, zdProgress* progress);
    std::unique_ptr<zdContourGroup> Offset(double distance, double stepover, int count, bool keepArcs);
    std::unique_ptr<zdContourGroup> OffsetOpenAndClosed(double distance, double stepover, int count,
                                                        bool keepArcs, bool linkIdentity,
                                                        zdProgress* progress);
    std::unique_ptr<zdContourGroup> OffsetOpenAndClosed(double distance, double stepover, int count,
                                                        bool keepArcs);
    // Copies the identity of this group's contours onto the generated ones.
    bool LinkGeneratedContours(zdContourGroup& generated, double distance, bool* missing,
                               zdProgress* progress);

    // Operations on any group.
    // The band round an open source cut to one side of it; false for a missing, empty or closed source.
    static bool TrimOpenOffset(zdContourGroup& band, double distance, bool rightSide,
                               const zdContour* source);
    static void CutAtEndCaps(zdContourGroup& group, const zdContour& source);
    static void KeepOffsetSide(zdContourGroup& group, bool rightSide, double distance,
                               const zdContour& source);
    static void RemoveLargestContour(zdContourGroup& group);

private:
    double OffsetTolerance() const;

    zdContourGroup& m_group;
};
