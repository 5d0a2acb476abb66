/*
 * Carries the box and segment tests over to three axes and derives extents, the XY box and the
 * corner points. Both tests give up at the first axis that separates the two shapes.
 */
#include "geometry/geBox3.h"

#include "geometry/geSlabClip.h"

#include <algorithm>

bool geBox3::Intersects(const geBox3& other, bool touching, double tol) const {
    const double lo[3] = {min.x, min.y, min.z};
    const double hi[3] = {max.x, max.y, max.z};
    const double olo[3] = {other.min.x, other.min.y, other.min.z};
    const double ohi[3] = {other.max.x, other.max.y, other.max.z};
    for (int i = 0; i < 3; ++i) {
        // One axis with a gap is enough to reject; tol widens the other box on both sides before
        // comparing.
        if (touching ? (ohi[i] + tol < lo[i] || olo[i] - tol > hi[i])
                     : (ohi[i] + tol <= lo[i] || olo[i] - tol >= hi[i]))
            return false;
    }
    return true;
}

bool geBox3::Intersects(const gePoint3& p, const geVector3& dir, gePoint3& first, gePoint3& last) const {
    double t0 = 0.0;
    double t1 = 1.0;
    bool clipped = false;
    if (!geClipSlab(p.x, dir.x, min.x, max.x, t0, t1, clipped))
        return false;
    if (!geClipSlab(p.y, dir.y, min.y, max.y, t0, t1, clipped))
        return false;
    if (!geClipSlab(p.z, dir.z, min.z, max.z, t0, t1, clipped))
        return false;
    // Reaching this point unclipped means both ends are inside, which is no crossing of the
    // boundary.
    if (!clipped)
        return false;
    first = p + dir * t0;
    last = p + dir * t1;
    return true;
}

double geBox3::MaxLength() const {
    return std::max({XLength(), YLength(), ZLength()});
}

double geBox3::MinLength() const {
    return std::min({XLength(), YLength(), ZLength()});
}

// Clearing out first means an empty box overwrites whatever the caller had there, rather than
// leaving an old extent.
void geBox3::GetBox2(geBox2& out) const {
    out.SetInvalid();
    if (IsInvalid())
        return;
    out.min.Set(min.x, min.y);
    out.max.Set(max.x, max.y);
}

void geBox3::GetCorners(gePoint3 corners[8]) const {
    const double zs[2] = {min.z, max.z};
    for (int face = 0; face < 2; ++face) {
        // Corner i + 4 lies directly above corner i.
        gePoint3* c = corners + 4 * face;
        c[0] = {min.x, min.y, zs[face]};
        c[1] = {max.x, min.y, zs[face]};
        c[2] = {max.x, max.y, zs[face]};
        c[3] = {min.x, max.y, zs[face]};
    }
}
