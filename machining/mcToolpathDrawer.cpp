/*
 * Draws a stream of moves as single coloured lines by remembering where the last one ended.
 * BeginOutput sets that point to the home position, or forgets it when there is no information, so
 * a start point must be set after it. EndOutput drops the view, after which moves are refused, but
 * the last point can still be read.
 */
#include "machining/mcToolpathDrawer.h"

#include "geometry/z3dGraphicsView.h"
#include "machining/mcMovePoint.h"
#include "machining/mcToolpathOutputInfo.h"

GX_IMPLEMENT_SERIAL(mcToolpathDrawer, mcToolpathOutput, 1)

mcToolpathDrawer::mcToolpathDrawer(z3dGraphicsView* view) : m_view(view) {}

bool mcToolpathDrawer::SupportsFeature(int32_t) const {
    return false;
}

bool mcToolpathDrawer::BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource*, utParameterList*) {
    m_hasPrevious = info != nullptr;
    if (info)
        m_previous = gePoint3(info->position.HomeX, info->position.HomeY, info->position.HomeZ);
    return true;
}

bool mcToolpathDrawer::BeginToolpath(mcToolpathOutputInfo* info) {
    // Without information the point reached so far stays, and the next move continues from it.
    if (info) {
        m_previous = gePoint3(info->position.HomeX, info->position.HomeY, info->position.HomeZ);
        m_hasPrevious = true;
    }
    return false;
}

void mcToolpathDrawer::SetStartPoint(const gePoint3& point) {
    if (point.x == mcMovePoint::kNone || point.y == mcMovePoint::kNone || point.z == mcMovePoint::kNone)
        return;
    m_previous = point;
    m_hasPrevious = true;
}

bool mcToolpathDrawer::OutputMove(const mcToolpathMove* move, bool) {
    if (!move || !m_view)
        return false;
    uint32_t colour = 0;
    switch (move->kind) {
    case mcMoveKind::rapid:
        colour = kRapidColour;
        break;
    case mcMoveKind::feed:
        colour = kFeedColour;
        break;
    case mcMoveKind::plunge:
        colour = kPlungeColour;
        break;
    case mcMoveKind::retract:
        colour = kRetractColour;
        break;
    default:
        // Refused before the remembered point changes, so the chords that replace an arc still
        // begin where the arc does.
        return false;
    }
    const gePoint3 end(move->x, move->y, move->z);
    // With no known start the first move draws nothing and only supplies the start of the next.
    if (m_hasPrevious) {
        const gePoint3 line[2] = {m_previous, end};
        m_view->SetDrawColour(colour);
        m_view->DrawPolyline(line, 2);
    }
    m_previous = end;
    m_hasPrevious = true;
    return true;
}

bool mcToolpathDrawer::EndOutput() {
    m_view = nullptr;
    return true;
}
