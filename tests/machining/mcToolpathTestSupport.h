#pragma once
// Move blocks written field by field, a toolpath over them, an output that records what a
// replay hands over, and a 3D view that records the polylines drawn.
#include "PostTestSupport.h"

#include "app/document/job/AppJob.h"

#include "geometry/z3dGraphicsView.h"

#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutput.h"

#include <algorithm>
#include <memory>
#include <vector>

// A line record field by field.
inline FixtureBytes& MoveLine(FixtureBytes& b, int32_t kind, float x0, float y0, float z0, float x1, float y1,
                              float z1) {
    return b.I32(kind).F32(x0).F32(y0).F32(z0).F32(x1).F32(y1).F32(z1).I32(32);
}

// A rotary record: the line record with A values.
inline FixtureBytes& MoveRotary(FixtureBytes& b, int32_t kind, float x0, float y0, float z0, float x1,
                                float y1, float z1, float a0, float a1) {
    return b.I32(kind).F32(x0).F32(y0).F32(z0).F32(x1).F32(y1).F32(z1).I32(40).F32(a0).F32(a1);
}

// Arc header from (x0, y0) to (x1, y1) at z about (cx, cy); `bulge` negative for clockwise.
inline FixtureBytes& MoveArcHeader(FixtureBytes& b, float x0, float y0, float x1, float y1, float z, float cx,
                                   float cy, float mx, float my, double radius, double bulge, double sweep,
                                   int32_t pieces) {
    b.I32(kMoveArc).F32(x0).F32(y0).F32(z).F32(x1).F32(y1).F32(z).I32(88);
    b.F64(radius).F64(bulge).F32(cx).F32(cy).F32(z).F32(mx).F32(my).F32(z);
    return b.F64(sweep).I32(pieces).I32(0);
}

inline std::vector<uint8_t> ToBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()),
            reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()};
}

// Home (0, 0, 20): rapid to (10, 0, 20), plunge to -3, feed to (10, 10, -3), an anticlockwise half
// arc of two pieces to (10, 30, -3) about (10, 20), feed down to (20, 30, -5), retract to 20,
// end.  Rapid 10, plunge 23, feed 10 + 2 * sqrt(200) + sqrt(104), retract 25, minimum Z -5.
inline QByteArray SampleMoves() {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveRapid, 0, 0, 20, 10, 0, 20);
    MoveLine(b, kMovePlunge, 10, 0, 20, 10, 0, -3);
    MoveLine(b, kMoveFeed, 10, 0, -3, 10, 10, -3);
    MoveArcHeader(b, 10, 10, 10, 30, -3, 10, 20, 20, 20, 10, 1, 180, 2);
    MoveLine(b, kMoveFeed, 10, 10, -3, 20, 20, -3);
    MoveLine(b, kMoveFeed, 20, 20, -3, 10, 30, -3);
    MoveLine(b, kMoveFeed, 10, 30, -3, 20, 30, -5);
    MoveLine(b, kMoveRetract, 20, 30, -5, 20, 30, 20);
    MoveLine(b, kMoveEnd, 20, 30, 20, 20, 30, 20);
    return b.Bytes();
}

inline std::unique_ptr<mcTool> TestEndMill() {
    return std::make_unique<mcEndMillTool>(TestTool());
}

// The manager the test toolpaths belong to: the application's block (the tests' job) places
// their heights.  It owns none of them.
inline mcToolpathManager& TestJobManager() {
    static mcToolpathManager manager(nullptr);
    manager.SetMaterialBlock(&GetAppMaterialBlock());
    return manager;
}

// A toolpath with the test tool, position data and the given moves, in the tests' job.
inline std::unique_ptr<mcToolpath> MakeToolpath(const QByteArray& moves = SampleMoves()) {
    auto toolpath =
        std::make_unique<mcToolpath>(QStringLiteral("Profile 1"), TestEndMill(), TestPosition(), nullptr);
    toolpath->SetManager(&TestJobManager());
    if (!moves.isEmpty()) {
        QString error;
        EXPECT_TRUE(toolpath->SetMoveData(ToBytes(moves), &error)) << error.toStdString();
    }
    return toolpath;
}

// A move of the kind ending at (x, y, z), every other field as default.
inline mcToolpathMove MakeMove(mcMoveKind kind, double x, double y, double z) {
    mcToolpathMove move;
    move.kind = kind;
    move.x = x;
    move.y = y;
    move.z = z;
    return move;
}

// Records the polylines a 3D drawing hands over, with the colour each was drawn in.
class PolylineRecorder : public z3dGraphicsView {
public:
    void SetDrawColour(z3dColour colour) override { m_colour = colour; }
    void DrawPolyline(const gePoint3* points, int count) override {
        lines.push_back({m_colour, std::vector<gePoint3>(points, points + count)});
    }
    struct Line {
        z3dColour colour;
        std::vector<gePoint3> points;
    };
    std::vector<Line> lines;

private:
    z3dColour m_colour = 0;
};

// Records what a replay hands over, answering the capabilities it is given.
class MoveRecorder : public mcToolpathOutput {
public:
    explicit MoveRecorder(std::vector<int32_t> features = {}) : m_features(std::move(features)) {}
    bool SupportsFeature(int32_t feature) const override {
        return std::find(m_features.begin(), m_features.end(), feature) != m_features.end();
    }
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override {
        moves.push_back(*move);
        forced.push_back(forcePosition);
        return int(moves.size()) != failAt;
    }
    bool EndOutput() override { return true; }

    std::vector<mcMoveKind> Kinds() const {
        std::vector<mcMoveKind> kinds;
        for (const mcToolpathMove& m : moves)
            kinds.push_back(m.kind);
        return kinds;
    }

    std::vector<mcToolpathMove> moves;
    std::vector<bool> forced;
    int failAt = -1;

private:
    std::vector<int32_t> m_features;
};
