/*
 * Joins open contours end to end within a tolerance, either just to count the outcome or to
 * deliver the result with the ids of the pieces it replaces. Both ways move the open contours out
 * of the caller's group into a rejoiner and leave the closed ones behind. The preview uses up its
 * group as well, so a caller that still needs the open contours must pass a copy.
 */
#include "calc/calcJoinVectors.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourRejoiner.h"
#include "geometry/zdUuidRecorder.h"
#include "util/utUuid.h"

namespace {
class JoinedPieces : public zdUuidRecorder {
public:
    explicit JoinedPieces(std::vector<UUID>& ids) : m_ids(ids) {}
    void AddUuid(const UUID& uuid) override { m_ids.push_back(uuid); }

private:
    std::vector<UUID>& m_ids;
};

// Moves the open contours of the group into the rejoiner; the number moved.
int MoveOpenContours(zdContourGroup& vectors, zdContourRejoiner& rejoiner) {
    int moved = 0;
    for (zdContourPosition pos = vectors.GetHeadPosition(); pos;) {
        // GetNext advances pos, so the contour's own position is kept for TakeOwned, and the walk
        // is already past it when it leaves the group.
        const zdContourPosition at = pos;
        const zdContour* contour = vectors.GetNext(pos);
        if (contour->IsClosed())
            continue;
        if (rejoiner.AddContour(vectors.TakeOwned(at)))
            ++moved;
    }
    return moved;
}
} // namespace

calcJoinCounts calcJoinPreview(zdContourGroup& vectors, double toleranceJobUnits) {
    calcJoinCounts counts;
    counts.closedBefore = vectors.ClosedCount();
    counts.openBefore = vectors.Count() - counts.closedBefore;
    counts.closedAfter = counts.closedBefore;
    counts.openAfter = counts.openBefore;
    if (counts.openBefore == 0 || toleranceJobUnits <= 0.0)
        return counts;
    zdContourRejoiner rejoiner;
    MoveOpenContours(vectors, rejoiner);
    rejoiner.Rejoin(toleranceJobUnits, true, nullptr, false);
    // The rejoiner never saw the contours that were closed already, so they are added here: from 2
    // closed and 3 open, closing one and leaving one open gives 3 and 1.
    counts.closedAfter = counts.closedBefore + rejoiner.GetClosedCount();
    counts.openAfter = rejoiner.GetOpenCount();
    counts.canJoin = rejoiner.GetClosedCount() > 0 || counts.openAfter < counts.openBefore;
    return counts;
}

calcJoinResult calcJoinOpenVectors(zdContourGroup& vectors, double toleranceJobUnits) {
    calcJoinResult result;
    if (toleranceJobUnits <= 0.0)
        return result;
    zdContourRejoiner rejoiner;
    if (MoveOpenContours(vectors, rejoiner) == 0)
        return result;
    // The pieces appended to others are recorded by the join; the rest still carry their ids.
    JoinedPieces appended(result.replaced);
    rejoiner.Rejoin(toleranceJobUnits, true, &appended, false);
    result.joined = rejoiner.DetachResult();
    if (!result.joined)
        return result;
    // If B was appended to A and C joined nothing, the recorder holds B and this loop adds A and
    // C.
    for (zdContour* contour : result.joined->Contours()) {
        const UUID id = contour->GetUuid();
        if (!utUuidIsNil(&id))
            result.replaced.push_back(id);
    }
    return result;
}
