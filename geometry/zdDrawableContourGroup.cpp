/*
 * Draws a contour group as flat polylines, bounds it and stores it. Drawing polygonizes each
 * contour into one shared point buffer, at a tolerance kept in millimetres and converted to the
 * job's units, and stops once a total point count is passed. The job itself is not archived, so
 * loading takes the units from the archive.
 */
#include "geometry/zdDrawableContourGroup.h"

#include "geometry/z3dGraphicsView.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdDrawableContourGroup, z3dDrawable, 1)

namespace {
constexpr int32_t kDrawableVersion = 1;
constexpr double kInchesPerMM = 0.03937007874;
// The box sits this far below the lines, so that they draw over whatever it bounds.
constexpr double kBoundsDrop = 0.0001;
} // namespace

zdDrawableContourGroup::zdDrawableContourGroup() = default;

zdDrawableContourGroup::zdDrawableContourGroup(std::unique_ptr<zdContourGroup> group, const utJobContext& job)
    : m_group(std::move(group)), m_job(job), m_drawTolerance(kZdDefaultDrawTolerance) {}

zdDrawableContourGroup::~zdDrawableContourGroup() = default;

bool zdDrawableContourGroup::Draw(z3dGraphicsView* view) {
    return Draw(view, m_job);
}

bool zdDrawableContourGroup::Draw(z3dGraphicsView* view, const utJobContext& job) {
    if (!view)
        return false;
    // In an inch job the default 0.03 mm becomes 0.03 * 0.03937007874, about 0.00118 inch.
    const double tol = job.InMM() ? m_drawTolerance : m_drawTolerance * kInchesPerMM;
    view->SetDrawColour(m_colour);
    if (!m_group)
        return true;
    long groupPoints = 0;
    for (const zdContour* contour : m_group->Contours()) {
        const int count = contour->GetPolygon(m_points, tol);
        // Counted before the test, so the contour that passes the limit is itself not drawn.
        groupPoints += count;
        if (groupPoints > kZdContourGroupMaxWalkPoints)
            break; // more lines could not be seen, only waited for
        if (count > 0)
            view->DrawPolyline2D(m_points, m_height, count);
    }
    return true;
}

bool zdDrawableContourGroup::CalculateBounds() {
    const geBox2 box = m_group ? m_group->BoundingBox2D() : geBox2();
    // Without a group or with an empty box m_bounds keeps its former value, and the call still
    // succeeds.
    if (box.IsInvalid())
        return true;
    const double z = m_height - kBoundsDrop;
    m_bounds = geBox3(gePoint3(box.min, z), gePoint3(box.max, z));
    return true;
}

void zdDrawableContourGroup::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kDrawableVersion;
        WriteContourGroup(ar, m_group.get());
        ar << m_drawTolerance << m_height << m_colour;
        return;
    }
    // The reads below must follow the order of the writes above.
    ar.ReadVersion(kDrawableVersion, "zdDrawableContourGroup::Serialize");
    m_group = ReadContourGroup(ar);
    m_job = utJobContext::InUnits(ar.JobInMM());
    ar >> m_drawTolerance >> m_height >> m_colour;
    // Bounds worked out from the former group and height no longer apply.
    InvalidateBounds();
}
