#pragma once
// The cutting moves of a calculated toolpath (members of composites included), read straight from
// the packed move records, for assertions on where the tool cuts.
#include "geometry/gePoint3.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcToolpath.h"

#include "Rs274Runner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// End points of the feed, plunge and arc-piece moves, in cutting order.
inline void AppendCutPoints(const mcToolpath& toolpath, std::vector<gePoint3>& points) {
    if (const auto* composite = dynamic_cast<const mcCompositeToolpath*>(&toolpath)) {
        for (int i = 0; i < composite->GetMemberCount(); ++i)
            AppendCutPoints(*composite->GetMember(i), points);
        return;
    }
    const uint8_t* data = toolpath.GetMoveData();
    const int size = toolpath.GetMoveByteCount();
    if (!data || size <= 0)
        return;
    mcMoveWalkOptions options;
    options.arcsWhole = false;
    for (mcMoveWalker walk(data, size_t(size), options); !walk.AtEnd(); walk.Next()) {
        const int kind = ReadRecordKind(walk.Current());
        if (kind == kMoveFeed || kind == kMovePlunge || kind == kMoveArc)
            points.push_back(ReadRecordEnd(walk.Current()));
    }
}

inline std::vector<gePoint3> CutPoints(const mcToolpath& toolpath) {
    std::vector<gePoint3> points;
    AppendCutPoints(toolpath, points);
    return points;
}

struct CutExtent {
    double minX = std::numeric_limits<double>::max(), minY = minX, minZ = minX;
    double maxX = -std::numeric_limits<double>::max(), maxY = maxX, maxZ = maxX;
    int count = 0;
};

// The box of the cutting moves at or below `belowZ` (absolute Z).
inline CutExtent CutBox(const mcToolpath& toolpath, double belowZ = 0.0) {
    CutExtent e;
    for (const gePoint3& p : CutPoints(toolpath)) {
        if (p.z > belowZ)
            continue;
        e.minX = std::min(e.minX, p.x), e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y), e.maxY = std::max(e.maxY, p.y);
        e.minZ = std::min(e.minZ, p.z), e.maxZ = std::max(e.maxZ, p.z);
        ++e.count;
    }
    return e;
}

// Every move of a calculated toolpath (members in order) as the motions an interpreter would read
// from a program of it, arcs whole (or as the lines a post-processor without arcs writes): what
// the gouge checker replays without a post-processor.
inline void AppendMotions(const mcToolpath& toolpath, std::vector<Rs274Motion>& motions,
                          bool arcsAsLines = false) {
    if (const auto* composite = dynamic_cast<const mcCompositeToolpath*>(&toolpath)) {
        for (int i = 0; i < composite->GetMemberCount(); ++i)
            AppendMotions(*composite->GetMember(i), motions, arcsAsLines);
        return;
    }
    const uint8_t* data = toolpath.GetMoveData();
    const int size = toolpath.GetMoveByteCount();
    if (!data || size <= 0)
        return;
    mcMoveWalkOptions options;
    options.arcsWhole = !arcsAsLines;
    for (mcMoveWalker walk(data, size_t(size), options); !walk.AtEnd(); walk.Next()) {
        const uint8_t* record = walk.Current();
        const int kind = ReadRecordKind(record);
        if (kind != kMoveRapid && kind != kMoveFeed && kind != kMovePlunge && kind != kMoveRetract &&
            kind != kMoveArc)
            continue;
        const gePoint3 start = ReadRecordStart(record), end = ReadRecordEnd(record);
        // The replay starts each move where the last ended: a jump between records is a rapid.
        if (motions.empty() || std::hypot(motions.back().x - start.x, motions.back().y - start.y) > 1e-9 ||
            std::fabs(motions.back().z - start.z) > 1e-9)
            motions.push_back({Rs274Motion::traverse, start.x, start.y, start.z});
        Rs274Motion m{kind == kMoveRapid ? Rs274Motion::traverse : Rs274Motion::feed, end.x, end.y, end.z};
        if (kind == kMoveArc) {
            const gePoint3 c = ReadArcCentre(record), mid = ReadArcMidPoint(record);
            const double cross = (start.x - c.x) * (mid.y - c.y) - (start.y - c.y) * (mid.x - c.x);
            const bool anticlockwise = std::fabs(cross) > 1e-12 ? cross > 0 : ReadArcSweepDegrees(record) > 0;
            m.kind = Rs274Motion::arc;
            m.cx = c.x, m.cy = c.y;
            m.rotation = anticlockwise ? 1 : -1;
        }
        motions.push_back(m);
    }
}

inline std::vector<Rs274Motion> ToolpathMotions(const mcToolpath& toolpath, bool arcsAsLines = false) {
    std::vector<Rs274Motion> motions;
    AppendMotions(toolpath, motions, arcsAsLines);
    return motions;
}
