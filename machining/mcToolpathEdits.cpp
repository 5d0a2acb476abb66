// Reads and edits of a toolpath's whole move buffer: statistics, bounds, transforms, scaling and
// the Z edits.
#include "machining/mcToolpath.h"

#include "geometry/geMatrix3.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcUnits.h"

#include <algorithm>
#include <cmath>

namespace {

// Visits every arc header of the block: the records an output that takes arcs whole reads.
template <class Change> void ForEachArcHeader(mcMoveBlock& moves, Change change) {
    uint8_t* data = moves.MutableData();
    for (mcMoveWalker walk(data, size_t(moves.ByteCount()), {.arcsWhole = true}); !walk.AtEnd();
         walk.Next()) {
        uint8_t* r = data + walk.Offset();
        if (ReadRecordKind(r) == kMoveArc)
            change(r);
    }
}

// Maps the start and end of every visited record, and the start, end, centre and mid point of
// every arc header: an arc sent whole goes out with its header's points, which must follow its
// pieces.
template <class Map> void MapMovePoints(mcMoveBlock& moves, Map map) {
    uint8_t* data = moves.MutableData();
    for (mcMoveWalker walk(data, size_t(moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        uint8_t* r = data + walk.Offset();
        SetRecordStart(r, map(ReadRecordStart(r)));
        SetRecordEnd(r, map(ReadRecordEnd(r)));
    }
    ForEachArcHeader(moves, [&](uint8_t* r) {
        SetRecordStart(r, map(ReadRecordStart(r)));
        SetRecordEnd(r, map(ReadRecordEnd(r)));
        SetArcCentre(r, map(ReadArcCentre(r)));
        SetArcMidPoint(r, map(ReadArcMidPoint(r)));
    });
}

// Under rotary wrapping the bounds sample moves longer than this share of a turn, in at least
// this many pieces.
constexpr double kWrappedBoundsStepOfTurn = 0.05;
constexpr int kWrappedBoundsMinPieces = 3;
// OffsetZ: a height this close to safe Z counts as at safe Z (toolpath units).
constexpr double kAtSafeZ = 0.00001;
// OffsetZ: position data this close count as the same (job units, millimetres or inches).
constexpr double kSamePosDataMM = 0.001;
constexpr double kSamePosDataInch = 0.000004;

const QString kRotaryKey = QStringLiteral("IsRotaryToolpath");

double Distance(const gePoint3& a, const gePoint3& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A point of a move about the X axis at angle A (degrees) and radius r from the axis.
gePoint3 AboutXAxis(double x, double radius, double angleDegrees) {
    const double a = angleDegrees * kMcRadiansPerDegree;
    return gePoint3(x, -radius * std::sin(a), radius * std::cos(a));
}

// Length of a move that turns about the X axis from A0 to A1, as the chords of its half-degree
// steps.
double RotaryMoveLength(const gePoint3& start, float startA, const gePoint3& end, float endA) {
    if (startA == 0.0f && endA == 0.0f)
        return Distance(start, end);
    const double r0 = std::hypot(start.y, start.z);
    const double r1 = std::hypot(end.y, end.z);
    const int steps = int(std::fabs(double(endA) - startA) * kMcRotaryStepsPerDegree + 0.5) + 1;
    gePoint3 previous = AboutXAxis(start.x, r0, startA);
    double length = 0.0;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const gePoint3 next = AboutXAxis(start.x + (end.x - start.x) * t, r0 + (r1 - r0) * t,
                                         startA + (double(endA) - startA) * t);
        length += Distance(previous, next);
        previous = next;
    }
    return length;
}

float SinglePrecisionLength(const gePoint3& a, const gePoint3& b) {
    const float dx = float(b.x) - float(a.x), dy = float(b.y) - float(a.y), dz = float(b.z) - float(a.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// ---- Whole-buffer reads and edits -----------------------------------------------------------------

void mcToolpath::CalcStatistics(mcToolpathStatistics& record) {
    const bool rotary = GetBool(kRotaryKey, false, false);
    double smallestZ = kStatisticsStartZ;
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        const int32_t kind = ReadRecordKind(r);
        const gePoint3 start = ReadRecordStart(r);
        const gePoint3 end = ReadRecordEnd(r);
        const double length = rotary ? RotaryMoveLength(start, ReadRecordStartA(r), end, ReadRecordEndA(r))
                                     : double(SinglePrecisionLength(start, end));
        switch (kind) {
        case kMoveRapid:
        case kMoveRotaryRapid:
            record.rapidLength += length;
            break;
        case kMoveFeed:
        case kMoveRotaryFeed:
            record.feedLength += length;
            break;
        case kMovePlunge:
        case kMoveRotaryPlunge:
            record.plungeLength += length;
            break;
        case kMoveRetract:
        case kMoveRotaryRetract:
            record.retractLength += length;
            break;
        default:
            break;
        }
        smallestZ = std::min({smallestZ, start.z, end.z});
    }
    record.valid = 1;
    if (smallestZ < record.minZ)
        record.minZ = smallestZ;
}

bool mcToolpath::CalculateBounds() {
    geBox3 box;
    box.SetInvalid();
    const bool wrapped = IsWrappedDrawingOn();
    // Under wrapping a move longer than this adds inner points (a twentieth of a turn).
    const double step = wrapped ? kWrappedBoundsStepOfTurn * GetRotaryWrapping().circumference : 0.0;
    auto add = [&box, wrapped](mcMovePoint p) {
        if (wrapped)
            WrapPoint(&p);
        box.Merge(p.x, p.y, p.z);
    };
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        const mcMovePoint start = mcMovePoint::From(ReadRecordStart(r), ReadRecordStartA(r));
        const mcMovePoint end = mcMovePoint::From(ReadRecordEnd(r), ReadRecordEndA(r));
        if (wrapped) {
            const double length = Distance(start.Point(), end.Point());
            if (length > step) {
                const int pieces = std::max(kWrappedBoundsMinPieces, int(length / step));
                for (int i = 1; i < pieces; ++i) {
                    const double t = double(i) / pieces;
                    add(mcMovePoint{float(start.x + (double(end.x) - start.x) * t),
                                    float(start.y + (double(end.y) - start.y) * t),
                                    float(start.z + (double(end.z) - start.z) * t),
                                    float(start.a + (double(end.a) - start.a) * t)});
                }
            }
        }
        add(start);
        add(end);
    }
    m_bounds = box;
    return true;
}

geBox2 mcToolpath::GetXYBounds() const {
    geBox2 box;
    box.SetInvalid();
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        if (kind != kMoveFeed && kind != kMovePlunge && kind != kMoveRotaryFeed && kind != kMoveRotaryPlunge)
            continue;
        const gePoint3 start = ReadRecordStart(walk.Current());
        const gePoint3 end = ReadRecordEnd(walk.Current());
        box.Merge(start.x, start.y);
        box.Merge(end.x, end.y);
    }
    return box;
}

bool mcToolpath::Edit(gxCadDocument* /*document*/) {
    return false;
}

void mcToolpath::Transform(const geMatrix3& matrix) {
    if (m_moves.IsEmpty())
        return;
    MapMovePoints(m_moves, [&](const gePoint3& p) {
        const gePoint2 q = matrix * gePoint2(p.x, p.y);
        return gePoint3(q.x, q.y, p.z);
    });
    // A mirror turns every arc the other way: the bulge's sign gives the direction an output
    // writes (G2 or G3), so it turns with it.  The sweep is an unsigned angle and stays.
    const bool mirrors = matrix[0][0] * matrix[1][1] - matrix[0][1] * matrix[1][0] < 0.0;
    ForEachArcHeader(m_moves, [mirrors](uint8_t* r) {
        const gePoint3 centre = ReadArcCentre(r), mid = ReadArcMidPoint(r);
        SetArcRadius(r, std::hypot(mid.x - centre.x, mid.y - centre.y));
        if (mirrors)
            SetArcBulge(r, -ReadArcBulge(r));
    });
    MovesChanged();
}

void mcToolpath::Scale(double factor) {
    if (!(factor > 0.0) || m_moves.IsEmpty())
        return;
    MapMovePoints(m_moves,
                  [factor](const gePoint3& p) { return gePoint3(p.x * factor, p.y * factor, p.z * factor); });
    ForEachArcHeader(m_moves, [factor](uint8_t* r) { SetArcRadius(r, ReadArcRadius(r) * factor); });
    MovesChanged();
}

void mcToolpath::ClampMinZ(double z) {
    if (m_moves.IsEmpty())
        return;
    MapMovePoints(m_moves, [z](gePoint3 p) {
        p.z = std::max(p.z, z);
        return p;
    });
    MovesChanged();
}

void mcToolpath::OffsetZ(const mcToolpathPosData& posData, double dz) {
    const mcMaterialBlock* block = GetJobBlock();
    if (!block)
        return;
    const double oldSafeZ = m_posData.GetSafeZ(*block);
    const double samePosData = m_posData.InMM ? kSamePosDataMM : kSamePosDataInch;
    const bool newPosData = !posData.IsEqual(m_posData, samePosData);
    if (dz == 0.0 && !newPosData)
        return;
    const double newSafeZ = newPosData ? posData.GetSafeZ(*block) : oldSafeZ;
    uint8_t* data = m_moves.MutableData();
    if (data) {
        // The visited records (arcs as their pieces) with their kinds: the rules look at the
        // neighbours.
        std::vector<size_t> offsets;
        std::vector<int32_t> kinds;
        for (mcMoveWalker walk(data, size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
            offsets.push_back(walk.Offset());
            kinds.push_back(ReadRecordKind(walk.Current()));
        }
        auto atSafeZ = [oldSafeZ](double z) { return std::fabs(z - oldSafeZ) < kAtSafeZ; };
        const size_t n = offsets.size();
        // Old start Z of every visited record, to carry arc headers along with their pieces.
        std::vector<double> oldStartZ(n);
        for (size_t i = 0; i < n; ++i) {
            uint8_t* r = data + offsets[i];
            const int32_t kind = kinds[i];
            const bool previousIsFeed = i > 0 && kinds[i - 1] == kMoveFeed;
            const bool nextIsFeed = i + 1 < n && kinds[i + 1] == kMoveFeed;
            gePoint3 start = ReadRecordStart(r), end = ReadRecordEnd(r);
            oldStartZ[i] = start.z;
            const bool startAtSafe = atSafeZ(start.z), endAtSafe = atSafeZ(end.z);
            bool moveStart = false, moveEnd = false;
            switch (kind) {
            case kMoveSegmentStart:
            case kMoveSegmentEnd:
                moveStart = !startAtSafe;
                moveEnd = !endAtSafe;
                break;
            case kMoveFeed:
                moveStart = !startAtSafe || previousIsFeed;
                moveEnd = !endAtSafe || nextIsFeed;
                break;
            case kMovePlunge:
                moveStart = !startAtSafe;
                moveEnd = true;
                break;
            case kMoveRetract:
                moveStart = true;
                moveEnd = !endAtSafe;
                break;
            default:
                break;
            }
            if (moveStart)
                start.z += dz;
            if (moveEnd)
                end.z += dz;
            if (newPosData) {
                // Heights left at the old safe Z go to the new one.
                const bool previousExistsNotFeed = i > 0 && kinds[i - 1] != kMoveFeed;
                const bool nextExistsNotFeed = i + 1 < n && kinds[i + 1] != kMoveFeed;
                bool liftStart = false, liftEnd = false;
                switch (kind) {
                case kMoveSegmentStart:
                case kMoveSegmentEnd:
                case kMoveRapid:
                    liftStart = liftEnd = true;
                    break;
                case kMoveFeed:
                    liftStart = previousExistsNotFeed;
                    liftEnd = nextExistsNotFeed;
                    break;
                case kMovePlunge:
                    liftStart = true;
                    break;
                case kMoveRetract:
                    liftEnd = true;
                    break;
                default:
                    break;
                }
                if (liftStart && atSafeZ(start.z))
                    start.z = newSafeZ;
                if (liftEnd && atSafeZ(end.z))
                    end.z = newSafeZ;
            }
            SetRecordStart(r, start);
            SetRecordEnd(r, end);
        }
        // An arc header follows the Z change of its first piece (the next visited record).
        ForEachArcHeader(m_moves, [&](uint8_t* header) {
            const size_t headerOffset = size_t(header - data);
            const auto piece = std::upper_bound(offsets.begin(), offsets.end(), headerOffset);
            if (piece == offsets.end())
                return;
            const size_t i = size_t(piece - offsets.begin());
            const double shift = ReadRecordStart(data + offsets[i]).z - oldStartZ[i];
            auto shifted = [shift](gePoint3 p) {
                p.z += shift;
                return p;
            };
            SetRecordStart(header, shifted(ReadRecordStart(header)));
            SetRecordEnd(header, shifted(ReadRecordEnd(header)));
            SetArcCentre(header, shifted(ReadArcCentre(header)));
            SetArcMidPoint(header, shifted(ReadArcMidPoint(header)));
        });
    }
    if (newPosData) {
        SetStartPoint(gePoint3(posData.HomeX, posData.HomeY, posData.HomeZ));
        m_posData = posData;
    }
    MovesChanged();
}
