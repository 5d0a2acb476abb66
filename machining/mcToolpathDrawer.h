#pragma once
// A move receiver that draws every move it is given as a line in the 3D view, in the colour of
// its kind: the tiled drawing of a toolpath streams the moves through the active tile into it.
// Arcs are refused (they arrive as their chords).  Each move is drawn from where the previous
// one ended: at first the home point of the run's information, or a start point set after
// BeginOutput (to chain toolpaths).
#include "geometry/gePoint3.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathOutput.h"

class z3dGraphicsView;

class mcToolpathDrawer : public mcToolpathOutput {
    GX_DECLARE_SERIAL(mcToolpathDrawer)
public:
    // Colours of the lines (COLORREF words).
    static constexpr uint32_t kRapidColour = 0x0000F0;
    static constexpr uint32_t kFeedColour = 0xF00000;
    static constexpr uint32_t kPlungeColour = 0xF0F000;
    static constexpr uint32_t kRetractColour = 0x33C800;

    explicit mcToolpathDrawer(z3dGraphicsView* view = nullptr);

    bool SupportsFeature(int32_t feature) const override;
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override;
    // Takes nothing further: false.
    bool BeginToolpath(mcToolpathOutputInfo* info) override;
    // False for arcs and a missing move or view.
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override;
    // Forgets the view.
    bool EndOutput() override;

    // Ignored when a coordinate is mcMovePoint::kNone (no point).
    void SetStartPoint(const gePoint3& point);
    // Where the last move drawn ended (before any, the start point); false when there is none.
    bool GetLastPoint(gePoint3& point) const {
        if (m_hasPrevious)
            point = m_previous;
        return m_hasPrevious;
    }

private:
    z3dGraphicsView* m_view;
    gePoint3 m_previous;
    bool m_hasPrevious = false;
};
