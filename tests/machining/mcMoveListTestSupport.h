#pragma once
// Reads a packed move buffer back into a list of moves for assertions, and builds buffers with
// the two runs of a move builder.
#include "app/document/job/AppJob.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcMoveBuilder.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct DecodedMove {
    int32_t kind = -1;
    gePoint3 start;
    gePoint3 end;
    double radius = 0.0;
    double bulge = 0.0;
    gePoint3 centre;
    int32_t pieces = 0;
};

// Every visited record, then the end marker.  With arcsWhole the arcs come as headers (their
// pieces jumped), otherwise as their feed pieces.
inline std::vector<DecodedMove> DecodeMoves(const uint8_t* data, size_t size, bool arcsWhole) {
    std::vector<DecodedMove> moves;
    if (!data || size == 0)
        return moves;
    mcMoveWalkOptions options;
    options.arcsWhole = arcsWhole;
    for (mcMoveWalker walk(data, size, options); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        DecodedMove m;
        m.kind = ReadRecordKind(r);
        m.start = ReadRecordStart(r);
        m.end = ReadRecordEnd(r);
        if (m.kind == kMoveArc) {
            m.radius = ReadArcRadius(r);
            m.bulge = ReadArcBulge(r);
            m.centre = ReadArcCentre(r);
            m.pieces = ReadArcPieceCount(r);
        }
        moves.push_back(m);
    }
    if (size >= size_t(kLineRecordSize)) {
        const uint8_t* last = data + size - kLineRecordSize;
        if (ReadRecordKind(last) == kMoveEnd) {
            DecodedMove end;
            end.kind = kMoveEnd;
            end.start = ReadRecordStart(last);
            end.end = ReadRecordEnd(last);
            moves.push_back(end);
        }
    }
    return moves;
}

// A toolpath whose position data the builders read: home (0, 0, 20), safe Z 5 above the
// surface of the job's block (Z zero on the surface).
inline std::unique_ptr<mcToolpath> MakeFrameToolpath() {
    auto toolpath = std::make_unique<mcToolpath>();
    mcToolpathPosData pos = toolpath->GetPosData();
    pos.HomeX = 0.0f;
    pos.HomeY = 0.0f;
    pos.HomeZ = 20.0f;
    pos.HomeA = 0.0f;
    pos.SafeZGap = 5.0;
    toolpath->SetPosData(pos);
    return toolpath;
}

// Sizing run, then a writing run into exactly that many bytes.  `build` runs a builder.
inline std::vector<uint8_t> BuildTwice(const mcToolpath& toolpath,
                                       const std::function<bool(mcMoveBuilder&)>& build,
                                       QString* error = nullptr) {
    mcMoveBlock block;
    QString problem;
    if (!BuildMoveBlock(toolpath, GetAppMaterialBlock(), build, block, problem)) {
        if (error)
            *error = problem;
        return {};
    }
    return std::vector<uint8_t>(block.Data(), block.Data() + block.ByteCount());
}

inline double DistXY(const gePoint3& a, const gePoint3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The closed rectangle from (x0, y0) to (x1, y1), anticlockwise from its lower-left corner, at z 0.
inline std::unique_ptr<zdContour> MakeRectangle(double x0, double y0, double x1, double y1,
                                                double tol = 0.001) {
    auto c = std::make_unique<zdContour>(0, tol);
    const gePoint3 p[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int i = 0; i < 4; ++i)
        c->AppendSpan(std::make_unique<zdLineSpan>(p[i], p[(i + 1) % 4]));
    return c;
}

// The outside offset of that rectangle at distance r: its sides moved out by r, joined by
// anticlockwise corner arcs of radius r; starts at (x0, y0 - r) and runs anticlockwise.
inline std::unique_ptr<zdContour> MakeRoundedOffset(double x0, double y0, double x1, double y1, double r,
                                                    double tol = 0.001) {
    auto c = std::make_unique<zdContour>(0, tol);
    const double b = kZdQuarterCircleBulge;
    auto line = [&](gePoint3 a, gePoint3 e) { c->AppendSpan(std::make_unique<zdLineSpan>(a, e)); };
    auto arc = [&](gePoint3 a, gePoint3 e) { c->AppendSpan(std::make_unique<zdArcSpan>(a, e, b)); };
    line({x0, y0 - r, 0}, {x1, y0 - r, 0});
    arc({x1, y0 - r, 0}, {x1 + r, y0, 0});
    line({x1 + r, y0, 0}, {x1 + r, y1, 0});
    arc({x1 + r, y1, 0}, {x1, y1 + r, 0});
    line({x1, y1 + r, 0}, {x0, y1 + r, 0});
    arc({x0, y1 + r, 0}, {x0 - r, y1, 0});
    line({x0 - r, y1, 0}, {x0 - r, y0, 0});
    arc({x0 - r, y0, 0}, {x0, y0 - r, 0});
    return c;
}
