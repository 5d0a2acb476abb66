#pragma once
// Turns a toolpath's moves into the outline the document shows for a toolpath taken over from
// another program's file: the rectangle bounding the end points of its feeds, plunges and
// retracts.  Arcs are refused (they arrive as their chords).
#include "geometry/geBox2.h"
#include "machining/mcToolpathOutput.h"

#include <memory>

class mcToolpath;
class zdContourGroup;

class mcGravixToContours : public mcToolpathOutput {
public:
    // tolerance: of the contour made (job units).
    explicit mcGravixToContours(double tolerance);
    ~mcGravixToContours() override;
    // The output for the outline of `toolpath`: the diamond-drag option set when its tool is a
    // diamond-drag tool.
    static std::unique_ptr<mcGravixToContours> ForToolpath(const mcToolpath& toolpath, double tolerance);

    // The option for a toolpath dragged by a diamond point rather than cut; the rectangle does
    // not depend on it.  Off at construction.
    void SetDiamondDrag(bool diamondDrag) { m_diamondDrag = diamondDrag; }
    bool IsDiamondDrag() const { return m_diamondDrag; }

    bool SupportsFeature(int32_t feature) const override;
    // False when a group was already made.
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override;
    bool BeginToolpath(mcToolpathOutputInfo* info) override;
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override;
    // Adds the closed rectangle when any cutting move was seen.
    bool EndOutput() override;
    // Null before BeginOutput or once taken.
    std::unique_ptr<zdContourGroup> TakeContours();
    int GetMoveCount() const { return m_moves; }

private:
    double m_tolerance;
    std::unique_ptr<zdContourGroup> m_contours;
    geBox2 m_bounds;
    int m_moves = 0;
    bool m_begun = false;
    bool m_diamondDrag = false;
};
