/*
 * Turns a replayed toolpath into draped contours: plunges and feeds collect as points, each with
 * its line kind, and the retract that closes the chain hands both arrays to the projector.
 * BeginOutput has to come before the first OutputMove, since moves are refused while there is no
 * contour group. EndOutput drops an empty group, and TakeContours gives the group away, after
 * which moves are refused again.
 */
#include "machining/mcToolpathProjectorPostProcessor.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"

mcToolpathProjectorPostProcessor::mcToolpathProjectorPostProcessor(const mcToolpath& toolpath,
                                                                   mcToolpathProjector* projector,
                                                                   const Options& options,
                                                                   const mcMaterialBlock& material)
    : m_projector(projector), m_options(options), m_material(material) {
    m_drape.useToolShape = options.useToolShape;
    m_drape.tolerance = options.tolerance;
    m_drape.liftZ = toolpath.GetPosData().GetSafeZ(material);
    // An empty block has no bottom to stop at, so the floor goes far below any real height.
    m_drape.floorZ = material.IsEmpty() ? -1e30 : material.GetBox().min.z;
    m_drape.plungeStraightDown = true;
}

mcToolpathProjectorPostProcessor::~mcToolpathProjectorPostProcessor() = default;

bool mcToolpathProjectorPostProcessor::SupportsFeature(int32_t) const {
    return false;
}

bool mcToolpathProjectorPostProcessor::BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*,
                                                   utParameterList*) {
    if (!m_projector)
        return false;
    m_contours = std::make_unique<zdContourGroup>(true);
    m_points.clear();
    m_spans.clear();
    return true;
}

bool mcToolpathProjectorPostProcessor::BeginToolpath(mcToolpathOutputInfo*) {
    return false;
}

bool mcToolpathProjectorPostProcessor::OutputMove(const mcToolpathMove* move, bool) {
    if (!move || !m_contours)
        return false;
    // The sign turns here: a move 3 below the material top has depth 3 and goes in as z -3, as
    // ProjectPoints expects.
    const gePoint3 point(move->x, move->y, -m_material.CalcDepthFromAbsoluteZ(move->z));
    switch (move->kind) {
    case mcMoveKind::plunge:
        // Only surface mode starts afresh here; with depths kept, a second plunge before the
        // retract extends the same chain.
        if (m_options.atSurface) {
            m_points.clear();
            m_spans.clear();
        }
        [[fallthrough]];
    case mcMoveKind::feed:
        m_points.emplace_back(point.x, point.y, m_options.atSurface ? 0.0 : point.z);
        m_spans.push_back(move->kind == mcMoveKind::plunge ? zdSpanType::PlungeLine : zdSpanType::NormalLine);
        return true;
    case mcMoveKind::retract:
        if (!m_points.empty()) {
            // A lone point is dropped in surface mode, but with depths it still goes to the
            // projector.
            std::unique_ptr<zdContour> contour =
                m_points.size() > 1 || !m_options.atSurface
                    ? m_projector->ProjectPoints(m_points.data(), int(m_points.size()), m_drape,
                                                 m_spans.data())
                    : nullptr;
            m_points.clear();
            m_spans.clear();
            // A null contour alone is no failure, as the chain may lie off the model; only a
            // cancel stops the replay.
            if (contour)
                m_contours->AddTail(std::move(contour));
            else if (m_projector->WasCancelled())
                return false;
        }
        return true;
    case mcMoveKind::rapid:
        return true;
    default:
        return false;
    }
}

bool mcToolpathProjectorPostProcessor::EndOutput() {
    if (m_contours && m_contours->IsEmpty())
        m_contours.reset();
    return m_contours != nullptr;
}

std::unique_ptr<zdContourGroup> mcToolpathProjectorPostProcessor::TakeContours() {
    return std::move(m_contours);
}
