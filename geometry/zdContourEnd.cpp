/*
 * Matches and joins the loose ends of contours that sit in a shared store of pieces. CanJoin tests
 * two ends and changes neither; Join does the work: it may reverse one contour, appends one to the
 * other and rewires the ends so that the two outer ones become partners. Ends only borrow their
 * contour, so Join and DetachContour have to keep pointers, slot numbers and store in step.
 */
#include "geometry/zdContourEnd.h"

#include "geometry/zdContour.h"
#include "geometry/zdUuidRecorder.h"
#include "util/utUuid.h"

#include <utility>

const zdSpan* zdContourEnd::EndSpan() const {
    if (!contour)
        return nullptr;
    return which == kZdEndStart ? contour->GetFirstSpan() : contour->GetLastSpan();
}

gePoint3 zdContourEnd::EndPoint() const {
    if (!contour || contour->IsEmpty())
        return {};
    return which == kZdEndStart ? contour->StartPoint3D() : contour->EndPoint3D();
}

bool zdContourEnd::CanJoin(const zdContourEnd& other, double t, bool allowSameEnds, double* distanceSq,
                           bool skipDirectionTest) const {
    if (which == kZdEndUsed || which == kZdEndClosed || !contour || !other.contour)
        return false;
    if (!allowSameEnds && which == other.which)
        return false;
    const zdSpan* mine = EndSpan();
    const zdSpan* theirs = other.EndSpan();
    if (!mine || !theirs)
        return false;
    // Temporary lines pair up, seen from this end only.
    if (mine->Type() == zdSpanType::TempLine3 && theirs->Type() != zdSpanType::TempLine2)
        return false;
    if (mine->Type() == zdSpanType::TempLine2 && theirs->Type() != zdSpanType::TempLine3)
        return false;
    const gePoint3 a = EndPoint();
    const gePoint3 b = other.EndPoint();
    if (!a.IsCoincident(b, t))
        return false;
    // Directions are compared as they would run after the join. End to start, u = (1,0) and v =
    // (-1,0) sum to zero and are refused. For like ends one contour gets reversed, so v is negated
    // first: the same vectors then give (2,0), squared length 4, and pass.
    if (!skipDirectionTest) {
        const geVector2 u = which == kZdEndStart ? mine->StartVector(true) : mine->EndVector(true);
        geVector2 v = other.which == kZdEndStart ? theirs->StartVector(true) : theirs->EndVector(true);
        // A point has no direction to turn back on.
        if (!u.IsInvalid() && !v.IsInvalid()) {
            if (which == other.which)
                v = -v;
            if ((u + v).LengthSq() < kZdReversalLimitSq)
                return false;
        }
    }
    if (distanceSq) {
        const geVector3 d = b - a;
        *distanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
    }
    return true;
}

bool zdContourEnd::Join(zdContourEnd& other, zdUuidRecorder* recorder, zdContourPieces& pieces) {
    // An end's own partner is refused because both lie on one contour, which cannot be appended to
    // itself. Used and closed ends fall to the comparison with kZdEndEnd.
    if (partner == &other || !contour || !other.contour || which > kZdEndEnd || other.which > kZdEndEnd)
        return false;
    // Like ends need one contour reversed. That turns its start into its end, so the kinds of the
    // pair are swapped too; otherwise tail and head would be picked wrongly below.
    if (which == kZdEndStart && other.which == kZdEndStart) {
        if (!contour->Reverse())
            return false;
        std::swap(which, partner->which);
    } else if (which == kZdEndEnd && other.which == kZdEndEnd) {
        if (!other.contour->Reverse())
            return false;
        std::swap(other.which, other.partner->which);
    }
    zdContourEnd& tail = which == kZdEndEnd ? *this : other;
    zdContourEnd& head = which == kZdEndEnd ? other : *this;
    zdContour* merged = tail.contour;
    zdContourEnd* farStart = tail.partner;
    zdContourEnd* farEnd = head.partner;
    // Read before the append, which is handed the head's piece itself.
    const GUID appendedUuid = head.contour->GetUuid();
    if (!merged->AppendContour(std::move(pieces[size_t(head.piece)])))
        return false;
    if (recorder && !utUuidIsNil(&appendedUuid))
        recorder->AddUuid(appendedUuid);
    tail.which = head.which = kZdEndUsed;
    tail.partner = &head;
    head.partner = &tail;
    tail.contour = head.contour = nullptr;
    farStart->partner = farEnd;
    farEnd->partner = farStart;
    // farEnd came from the appended contour, so it must move to the merged one and its slot;
    // farStart already refers to both.
    farEnd->contour = merged;
    farEnd->piece = farStart->piece;
    // Once closed, only farStart keeps the contour, so the pair offers it once.
    if (merged->IsClosed()) {
        farStart->which = kZdEndClosed;
        farEnd->which = kZdEndUsed;
        farEnd->contour = nullptr;
    }
    return true;
}

std::unique_ptr<zdContour> zdContourEnd::DetachContour(zdContourPieces& pieces) {
    if (!contour || piece < 0)
        return nullptr;
    // The emptied slot stays in the vector, so the piece numbers held by other ends remain valid.
    std::unique_ptr<zdContour> out = std::move(pieces[size_t(piece)]);
    contour = nullptr;
    if (partner && partner->piece == piece)
        partner->contour = nullptr;
    return out;
}

void zdContourEnd::DeleteContour(zdContourPieces& pieces) {
    DetachContour(pieces).reset();
}
