#pragma once
// Short, randomly varied strokes along parallel lines covering a box: the raw material of
// vector-texture toolpaths, which clip them to their boundary afterwards (zrGpcRegion::ClipLine).
// Lines are laid as for the raster fill, at the nominal stepover and angle; along each line (its
// direction alternating from line to line) strokes of random length follow one another with a
// random overlap, each end pushed sideways by a random stepover to a random side.  Random values
// come from utRand(): seed it (utSRand) for a repeatable texture.
#include "geometry/geBox2.h"
#include "geometry/zrRasterLineData.h"
#include "util/utJobContext.h"
#include "util/utRandomValue.h"

#include <list>
#include <memory>

class zdContourGroup;

class zrRasterTexture {
public:
    // Builds the strokes when the box is not empty and the nominal length, stepover and overlap
    // are all positive; otherwise there is no result.  Lengths in the job's units, which also
    // pick the strokes' tolerance.
    zrRasterTexture(const utJobContext& job, const geBox2& box, const utRandomValue& strokeLength,
                    const utRandomValue& stepover, const utRandomValue& overlap,
                    const utRandomValue& angleDegrees);
    ~zrRasterTexture();
    zrRasterTexture(const zrRasterTexture&) = delete;
    zrRasterTexture& operator=(const zrRasterTexture&) = delete;

    // An owning group of one-line contours, or null; the texture forgets it.
    std::unique_ptr<zdContourGroup> DetachContourGroup();
    const zdContourGroup* Result() const { return m_result.get(); }
    const std::list<std::unique_ptr<zrRasterLineData>>& Lines() const { return m_lines; }

private:
    bool AddStrokes(const gePoint2& a, const gePoint2& b);

    std::unique_ptr<zdContourGroup> m_result;
    std::list<std::unique_ptr<zrRasterLineData>> m_lines;
    utJobContext m_job;
    geBox2 m_box;
    utRandomValue m_strokeLength;
    utRandomValue m_stepover;
    utRandomValue m_overlap;
    utRandomValue m_angle;
    long m_strokes = 0;
};
