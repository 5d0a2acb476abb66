#pragma once
// A contour group shown in the 3D view as flat line strips at a chosen height and colour: the
// boundary vectors that the 3D roughing of a component keeps with its machining data.  Owns its
// group.
//
// Archive form (class "zdDrawableContourGroup", schema 1), version 1: int32 version, the group as
// an object reference of class "zdContourGroup", double draw tolerance (mm), double height,
// int32 colour.  The drawable base stores nothing.
#include "geometry/z3dDrawable.h"
#include "util/utJobContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class zdContourGroup;

// Chord tolerance (mm) of a drawable made from a group.
inline constexpr double kZdDefaultDrawTolerance = 0.03;

class zdDrawableContourGroup : public z3dDrawable {
    GX_DECLARE_SERIAL(zdDrawableContourGroup)
public:
    // No group; tolerance, height and colour 0.
    zdDrawableContourGroup();
    // Tolerance 0.03 mm, height and colour 0, drawn in the given job's units.
    zdDrawableContourGroup(std::unique_ptr<zdContourGroup> group, const utJobContext& job);
    ~zdDrawableContourGroup() override;

    void Serialize(Archive& ar) override;
    // Every contour's polygon at the draw tolerance (converted to inches in an inch job) as one
    // line strip at the height; false only for a null view.
    bool Draw(z3dGraphicsView* view, const utJobContext& job);
    // Draw in the job given at construction (a loaded group: the archive's job).
    bool Draw(z3dGraphicsView* view) override;
    const utJobContext& Job() const { return m_job; }
    void SetJob(const utJobContext& job) { m_job = job; }
    // The group's box at height - 0.0001; nothing stored for an empty box.  True.
    bool CalculateBounds() override;

    const zdContourGroup* Group() const { return m_group.get(); }
    double DrawTolerance() const { return m_drawTolerance; }
    void SetDrawTolerance(double mm) { m_drawTolerance = mm; }
    double Height() const { return m_height; }
    void SetHeight(double z) { m_height = z; }
    int Colour() const { return m_colour; }
    void SetColour(int colour) { m_colour = colour; }

private:
    std::unique_ptr<zdContourGroup> m_group;
    utJobContext m_job = utJobContext::Millimetres();
    double m_drawTolerance = 0.0; // mm
    double m_height = 0.0;
    int32_t m_colour = 0;
    std::vector<gePoint2> m_points; // reused between draws
};
