#pragma once
// Collects loose contour pieces (from the offset builder, the join form, the trim tool) and
// joins open pieces end to end within a tolerance, closing what comes back to its start.
//
// Rejoin sorts the 2n ends of n open pieces by their distance from a point beyond the pieces'
// box, so each end is compared only with the ends whose distance lies within 2 tolerances of
// its own; up to 100 passes are made while joins happen.  Nothing is lost: every span of the
// pieces ends in one of the result's contours (a lone point that lies on another piece's end
// is the only thing dropped).
#include "geometry/zdContourEnd.h"

#include <memory>
#include <vector>

class zdContour;
class zdContourGroup;
class zdUuidRecorder;

inline constexpr int kZdRejoinMaxPasses = 100;

class zdContourRejoiner {
public:
    zdContourRejoiner();
    ~zdContourRejoiner();
    zdContourRejoiner(const zdContourRejoiner&) = delete;
    zdContourRejoiner& operator=(const zdContourRejoiner&) = delete;

    // An open or single-point contour goes to the open group, a closed one to the closed group
    // (an empty one is deleted).  False, contour left with the caller, for null or while a
    // failed rejoin still holds its ends.
    bool AddContour(std::unique_ptr<zdContour>&& contour);
    int GetOpenCount() const;
    int GetClosedCount() const;
    int GetPointCount() const;
    const zdContourGroup& OpenGroup() const { return *m_open; }
    const zdContourGroup& ClosedGroup() const { return *m_closed; }

    // Joins the open pieces whose ends lie less than t apart (3D).  allowSameEnds lets two
    // starts or two ends meet (one piece is reversed); the UUIDs of pieces appended to others go
    // to the recorder (may be null); skipDirectionTest allows joins that turn straight back.
    // Pieces closing within t move to the closed group, lone points to the point group.  False
    // when the pieces' box is empty or a join failed (the pieces then stay with their ends until
    // DetachResult or destruction).
    bool Rejoin(double t, bool allowSameEnds, zdUuidRecorder* recorder, bool skipDirectionTest);
    // The closed contours followed by the open ones; both groups start again empty.
    std::unique_ptr<zdContourGroup> DetachResult();
    // Null when there is no point.
    std::unique_ptr<zdContourGroup> DetachPoints();

private:
    void DropStrayPoints();
    bool MakeEnds();
    bool JoinPass(double t, bool allowSameEnds, zdUuidRecorder* recorder, bool skipDirectionTest,
                  bool& joined);
    void CollectEnds();
    // Deletes the ends and any piece they still hold.
    void DeleteEnds();

    std::unique_ptr<zdContourGroup> m_open;
    std::unique_ptr<zdContourGroup> m_closed;
    std::unique_ptr<zdContourGroup> m_points;
    // Fixed once made: ends point at their partners.
    std::vector<zdContourEnd> m_endStore;
    // The ends in ascending distance.
    std::vector<zdContourEnd*> m_ends;
    zdContourPieces m_pieces;
};
