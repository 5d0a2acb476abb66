#pragma once
// Gathers a 2D toolpath's cutting moves into chains (plunge to retract) and has each chain draped
// by a toolpath projector; the contours made are the projected toolpath's.  A plunge (a ramp's
// sloping legs too) drapes to plunge lines, and so does every straight descent (back onto the
// model from a lift); feeds drape to cuts.  Arcs are refused (they arrive as their chords).
// Points gathered after the last retract are not projected.
#include "geometry/gePoint3.h"
#include "machining/mcToolpathOutput.h"
#include "machining/mcToolpathProjector.h"

#include <memory>
#include <vector>

class mcMaterialBlock;
class mcToolpath;
class mcToolpathProjector;
class zdContourGroup;

class mcToolpathProjectorPostProcessor : public mcToolpathOutput {
public:
    struct Options {
        bool useToolShape = false;
        // Every point at the surface: the moves' depths are ignored and a plunge starts a chain.
        bool atSurface = false;
        double tolerance = 0.01; // job units
    };
    mcToolpathProjectorPostProcessor(const mcToolpath& toolpath, mcToolpathProjector* projector,
                                     const Options& options, const mcMaterialBlock& material);
    ~mcToolpathProjectorPostProcessor() override;

    bool SupportsFeature(int32_t feature) const override;
    // False without a projector.
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override;
    bool BeginToolpath(mcToolpathOutputInfo* info) override;
    // False for arcs and when a projection was cancelled.
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override;
    // False when no contour was made (the group is then gone).
    bool EndOutput() override;
    std::unique_ptr<zdContourGroup> TakeContours();

private:
    mcToolpathProjector* m_projector;
    Options m_options;
    const mcMaterialBlock& m_material;
    mcDrapeOptions m_drape;
    std::unique_ptr<zdContourGroup> m_contours;
    std::vector<gePoint3> m_points;
    std::vector<zdSpanType> m_spans; // per point: the kind of line the move into it drapes to
    gePoint2 m_previous;
};
