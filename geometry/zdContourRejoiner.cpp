/*
 * Open contours become pieces with two end records each, sorted by distance, and repeated passes
 * join ends until a pass joins nothing. AddContour fills the open and closed groups; Rejoin moves
 * the open group into m_pieces through MakeEnds, runs JoinPass, then hands the survivors back
 * through CollectEnds. The end records, the sorted pointers to them and the pieces live and die
 * together, and a non-empty m_endStore marks a join that stopped half way. DetachResult and
 * DetachPoints hand the groups over and put fresh empty ones in their place.
 */
#include "geometry/zdContourRejoiner.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <algorithm>
#include <cmath>
#include <new>

zdContourRejoiner::zdContourRejoiner()
    : m_open(std::make_unique<zdContourGroup>(true)), m_closed(std::make_unique<zdContourGroup>(true)),
      m_points(std::make_unique<zdContourGroup>(true)) {}

zdContourRejoiner::~zdContourRejoiner() {
    DeleteEnds();
}

bool zdContourRejoiner::AddContour(std::unique_ptr<zdContour>&& contour) {
    if (!contour || !m_endStore.empty())
        return false;
    // A single point goes to the open group whatever IsClosed says, since only that group is
    // searched for points later.
    zdContourGroup& target = contour->IsSinglePoint() || !contour->IsClosed() ? *m_open : *m_closed;
    target.AddTail(std::move(contour));
    return true;
}

int zdContourRejoiner::GetOpenCount() const {
    return m_open->Count();
}

int zdContourRejoiner::GetClosedCount() const {
    return m_closed->Count();
}

int zdContourRejoiner::GetPointCount() const {
    return m_points->Count();
}

// Of two points lying on each other only the first goes: the group is searched afresh for each
// point, so the second no longer finds a match.
void zdContourRejoiner::DropStrayPoints() {
    for (zdContourPosition pos = m_open->GetHeadPosition(); pos;) {
        const zdContourPosition here = pos;
        // GetNext moves pos on before the contour at here may be removed, so the walk survives the
        // removal.
        const zdContour* point = m_open->GetNext(pos);
        if (!point->IsSinglePoint())
            continue;
        const gePoint3 p = point->StartPoint3D();
        const double tol = point->Tolerance();
        const bool onAnEnd =
            std::any_of(m_open->Contours().begin(), m_open->Contours().end(), [&](const zdContour* c) {
                return c != point &&
                       (p.IsCoincident(c->StartPoint3D(), tol) || p.IsCoincident(c->EndPoint3D(), tol));
            });
        if (onAnEnd)
            m_open->TakeOwned(here).reset();
    }
}

bool zdContourRejoiner::MakeEnds() {
    const geBox2 box = m_open->BoundingBox2D();
    if (box.IsInvalid())
        return false;
    // The box's maximum corner pushed out by the box's own size: x from 0 to 10 and y from 0 to 4
    // give (20, 8).
    const gePoint3 reference(2.0 * box.max.x - box.min.x, 2.0 * box.max.y - box.min.y, 0.0);
    const size_t count = size_t(m_open->Count());
    try {
        // All storage is obtained before any contour leaves m_open, so running out of memory loses
        // no piece. m_endStore must not be resized afterwards, as m_ends and the partners point
        // into it.
        m_endStore.resize(2 * count);
        m_ends.reserve(2 * count);
        m_pieces.reserve(count);
    } catch (const std::bad_alloc&) {
        DeleteEnds();
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        m_pieces.push_back(m_open->TakeHead());
        zdContour* contour = m_pieces.back().get();
        zdContourEnd& start = m_endStore[2 * i];
        zdContourEnd& end = m_endStore[2 * i + 1];
        for (zdContourEnd* e : {&start, &end}) {
            e->contour = contour;
            e->piece = int(i);
            e->identity = contour->GetUuid();
        }
        start.which = kZdEndStart;
        end.which = kZdEndEnd;
        start.partner = &end;
        end.partner = &start;
        start.distance = (contour->StartPoint3D() - reference).Length();
        end.distance = (contour->EndPoint3D() - reference).Length();
        m_ends.push_back(&start);
        m_ends.push_back(&end);
    }
    // Ends at equal distance keep the order of their pieces, which makes the joins repeatable.
    std::stable_sort(m_ends.begin(), m_ends.end(),
                     [](const zdContourEnd* a, const zdContourEnd* b) { return a->distance < b->distance; });
    return true;
}

bool zdContourRejoiner::JoinPass(double t, bool allowSameEnds, zdUuidRecorder* recorder,
                                 bool skipDirectionTest, bool& joined) {
    joined = false;
    for (size_t i = 0; i < m_ends.size(); ++i) {
        zdContourEnd* a = m_ends[i];
        if (a->which != kZdEndStart && a->which != kZdEndEnd)
            continue;
        // Points within t of each other differ by at most t in their distance from the reference,
        // so no candidate lies beyond this reach. With a distance of 12 and t of 0.05 the scan
        // stops after 12.1.
        const double reach = a->distance + 2.0 * t;
        for (size_t j = i + 1; j < m_ends.size() && m_ends[j]->distance <= reach; ++j) {
            zdContourEnd* b = m_ends[j];
            // A piece's own other end is passed over here; Rejoin closes a piece on itself with
            // CloseEnds after the passes.
            if (b->which == kZdEndUsed || b->which == kZdEndClosed || b == a->partner)
                continue;
            double distanceSq = 0.0;
            if (!a->CanJoin(*b, t, allowSameEnds, &distanceSq, skipDirectionTest))
                continue;
            if (!a->Join(*b, recorder, m_pieces))
                return false;
            joined = true;
            break;
        }
    }
    return true;
}

void zdContourRejoiner::CollectEnds() {
    // An open piece is collected at its start end only, as detaching it at both ends would take it
    // twice.
    for (zdContourEnd* e : m_ends) {
        if (e->which == kZdEndClosed)
            m_closed->AddTail(e->DetachContour(m_pieces));
        else if (e->which == kZdEndStart)
            m_open->AddTail(e->DetachContour(m_pieces));
    }
}

void zdContourRejoiner::DeleteEnds() {
    m_ends.clear();
    m_endStore.clear();
    m_pieces.clear();
}

bool zdContourRejoiner::Rejoin(double t, bool allowSameEnds, zdUuidRecorder* recorder,
                               bool skipDirectionTest) {
    if (m_open->Count() > 1) {
        DropStrayPoints();
        if (!MakeEnds())
            return false;
        for (int pass = 0; pass < kZdRejoinMaxPasses && m_ends.size() >= 2; ++pass) {
            bool joined = false;
            // The ends are kept on failure: DeleteEnds would destroy the pieces they still hold,
            // which DetachResult can yet recover.
            if (!JoinPass(t, allowSameEnds, recorder, skipDirectionTest, joined))
                return false;
            if (!joined)
                break;
        }
        CollectEnds();
        for (zdContourPosition pos = m_open->GetHeadPosition(); pos;) {
            const zdContourPosition here = pos;
            zdContour* contour = m_open->GetNext(pos);
            if (contour->CloseEnds(t))
                m_closed->AddTail(m_open->TakeOwned(here));
        }
        // This must follow CollectEnds, because it destroys whatever is left in m_pieces. It also
        // lets AddContour accept contours again.
        DeleteEnds();
        for (zdContourPosition pos = m_open->GetHeadPosition(); pos;) {
            const zdContourPosition here = pos;
            if (m_open->GetNext(pos)->IsSinglePoint())
                m_points->AddTail(m_open->TakeOwned(here));
        }
    } else if (m_open->Count() == 1) {
        zdContour* contour = m_open->GetHead();
        if (contour->CloseEnds(t))
            m_closed->AddTail(m_open->TakeHead());
        else if (contour->IsSinglePoint())
            m_points->AddTail(m_open->TakeHead());
    }
    return true;
}

std::unique_ptr<zdContourGroup> zdContourRejoiner::DetachResult() {
    std::unique_ptr<zdContourGroup> result = std::move(m_closed);
    result->AppendGroup(std::move(m_open));
    // A failed rejoin's pieces are still with their ends: they belong to the result too.
    for (auto& piece : m_pieces) {
        // Entries whose contour has been moved out are null and are skipped.
        if (piece)
            result->AddTail(std::move(piece));
    }
    DeleteEnds();
    m_open = std::make_unique<zdContourGroup>(true);
    m_closed = std::make_unique<zdContourGroup>(true);
    return result;
}

std::unique_ptr<zdContourGroup> zdContourRejoiner::DetachPoints() {
    if (m_points->IsEmpty())
        return nullptr;
    std::unique_ptr<zdContourGroup> points = std::move(m_points);
    m_points = std::make_unique<zdContourGroup>(true);
    return points;
}
