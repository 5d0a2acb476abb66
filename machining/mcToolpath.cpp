/*
 * Builds, queries, edits and archives the moves of one operation, held as a packed run of records
 * of varying length. Queries step through the block with mcMoveWalker; SetStartPoint and
 * MergeSegments write into the same bytes and call MovesChanged, which drops the cached box and
 * statistics. AppendRetract, AppendLink and AppendArcSpan leave the stored moves alone: they add
 * records to a writer, and the first two also advance the caller's current point, so that each
 * call starts where the last one stopped.
 */
#include "machining/mcToolpath.h"

#include "cad/zeEntityGroup.h"
#include "geometry/zdArcSpan.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utUuid.h"

#include <cmath>
#include <numbers>

GX_IMPLEMENT_SERIAL(mcToolpath, z3dDrawable, 1)

namespace {

constexpr double kMoveToleranceMM = 0.001;
constexpr double kMoveToleranceInch = 0.000039370078740000005;
// An arc span flatter than this bulge, or closer to its chord than the tolerance, is one feed.
constexpr double kStraightBulge = 1e-6;

const QString kNotesKey = QStringLiteral("ToolpathNotes");

// A function-local static is constructed on first use, so an estimator can be installed even while
// other static objects are still being initialised.
mcToolpath::TimeEstimator& Estimator() {
    static mcToolpath::TimeEstimator estimator;
    return estimator;
}

// Coordinates are widened to double before subtracting. The square is compared directly with
// kNegligibleMoveSquared, whose 1e-11 stands for a length of about 0.0000032; the rotary angle
// does not count.
double DistanceSquared(const mcMovePoint& a, const mcMovePoint& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// ---- Construction -------------------------------------------------------------------------------

mcToolpath::mcToolpath() {
    utUuidCreate(&m_id);
    utUuidCreateNil(&m_groupId);
}

mcToolpath::mcToolpath(const QString& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
                       std::unique_ptr<zeEntityGroup> entityGroup)
    : mcToolpath() {
    m_tool = std::move(tool);
    m_entityGroup = std::move(entityGroup);
    m_name = name;
    m_posData = posData;
}

const mcMaterialBlock* mcToolpath::GetJobBlock() const {
    return m_manager ? m_manager->GetMaterialBlock() : nullptr;
}

mcToolpath::~mcToolpath() {
    m_tool.reset();
    m_moves.Clear();
    m_entityGroup.reset();
}

bool mcToolpath::HasGroupId() const {
    return !utUuidIsNil(&m_groupId);
}

bool mcToolpath::IsInGroup(const GUID& id) const {
    // The nil test matters because a toolpath without a group holds a nil group id: without it,
    // asking for nil would match every ungrouped toolpath.
    return !utUuidIsNil(&id) && utUuidEqual(&id, &m_groupId);
}

void mcToolpath::SetName(const QString& name) {
    if (!name.isEmpty())
        m_name = name;
}

bool mcToolpath::SetTool(const mcTool* tool) {
    if (!tool)
        return false;
    // Cloned before m_tool is touched, so a failed clone keeps the old tool, and passing the
    // toolpath's own tool works.
    std::unique_ptr<mcTool> copy = tool->Clone(tool->InMM());
    if (!copy)
        return false;
    m_tool = std::move(copy);
    return true;
}

void mcToolpath::SetEntityGroup(std::unique_ptr<zeEntityGroup> group) {
    m_entityGroup = std::move(group);
}

bool mcToolpath::CopyFrom(const mcToolpath* other, bool copyEntityGroup, bool copyParameters,
                          bool mergeParameters, bool copyIds) {
    return CopyFrom(other, {.entityGroup = copyEntityGroup,
                            .parameters = copyParameters,
                            .mergeParameters = mergeParameters,
                            .ids = copyIds});
}

bool mcToolpath::CopyFrom(const mcToolpath* other, const CopyOptions& options) {
    if (!other)
        return false;
    if (!options.entityGroup && !options.parameters && !options.ids)
        return false;
    // The group is cloned, never shared, as each toolpath owns its own; a source without a group
    // removes the one held here.
    if (options.entityGroup)
        m_entityGroup = other->m_entityGroup ? other->m_entityGroup->Clone() : nullptr;
    if (options.parameters) {
        if (options.mergeParameters)
            MergeParameters(other, true, true);
        else
            CopyParameters(other);
    }
    // After this both toolpaths answer to the same id, so a lookup by id can no longer tell them
    // apart.
    if (options.ids) {
        m_id = other->m_id;
        m_groupId = other->m_groupId;
    }
    return true;
}

const mcToolData* mcToolpath::GetToolData() const {
    return m_tool ? &m_tool->GetData() : nullptr;
}

// ---- Notes, colours, caches ---------------------------------------------------------------------

void mcToolpath::SetToolpathNotes(const QString& notes) {
    SetString(kNotesKey, notes.isNull() ? QString(QLatin1String("")) : notes);
}

QString mcToolpath::GetToolpathNotes() const {
    const utParameter* notes = m_parameters.FindParameter(kNotesKey, UTP_STRING);
    return notes ? notes->GetString() : QString(QLatin1String(""));
}

void mcToolpath::SetPreviewColour(uint32_t rgb) {
    // Only the low 24 bits change: 0x05020100 given the colour 0x0000FF becomes 0x050000FF, still
    // slot 5.
    m_colourWord = (m_colourWord & ~kColourMask) | (rgb & kColourMask);
}

void mcToolpath::SetPreviewSlot(int slot) {
    // The slot is cut to eight bits before the shift, so it cannot spill into the colour: 5 gives
    // a high byte of 0x05, while 256 wraps to 0.
    m_colourWord = (m_colourWord & kColourMask) | (uint32_t(slot & 0xFF) << kSlotShift);
}

const mcToolpathStatistics& mcToolpath::GetStatistics() {
    if (m_statistics.valid == 0) {
        // CalcStatistics adds to the record it is given, so the lengths must start at zero. The
        // minimum starts at the high kNoMinZ so that a move can lower it; if none did, the marker
        // value is replaced by 0 below.
        m_statistics = {};
        m_statistics.minZ = kNoMinZ;
        CalcStatistics(m_statistics);
        if (m_statistics.minZ == kNoMinZ)
            m_statistics.minZ = 0.0;
    }
    return m_statistics;
}

int mcToolpath::GetEstimatedTime(bool recompute) {
    // -1 means both "not cached" and "no estimator", so without an estimator each call looks for
    // one again. MovesChanged does not reset this value: pass `recompute` to get the time of
    // edited moves.
    if (recompute || m_estimatedTime == -1)
        m_estimatedTime = Estimator() ? Estimator()(*this) : -1;
    return m_estimatedTime;
}

void mcToolpath::SetTimeEstimator(TimeEstimator estimator) {
    Estimator() = std::move(estimator);
}

void mcToolpath::MovesChanged() {
    InvalidateBounds();
    m_statistics = {};
}

// ---- Archive ------------------------------------------------------------------------------------

void mcToolpath::Serialize(Archive& ar) {
    static constexpr const char* kWhere = "mcToolpath::Serialize";
    if (ar.IsStoring()) {
        // The order of these writes is the file format and must match the reads below. A new item
        // goes at the end, with a higher kVersion and its own version test on reading.
        ar << kVersion << m_id << m_name;
        ar.WriteObject(m_tool.get());
        m_posData.Serialize(ar);
        ar << bool(m_entityGroup != nullptr);
        if (m_entityGroup)
            ar.WriteObject(m_entityGroup.get());
        m_moves.Store(ar);
        ar << m_sourceComplete;
        m_parameters.Serialize(ar);
        ar << m_groupId;
        ar << IsVisibleFlagSet();
        ar << m_previewColourSet << m_colourWord;
        return;
    }

    const int32_t version = ar.ReadVersion(kVersion, kWhere);
    ar >> m_id >> m_name;
    ar >> m_tool;
    m_posData.Serialize(ar);
    if (ar.Read<bool>())
        m_entityGroup.reset(ar.ReadObject<zeEntityGroup>());
    else
        m_entityGroup.reset();
    m_moves.Load(ar, kWhere);
    // The box and statistics cached for the previous moves no longer apply to the loaded ones.
    MovesChanged();
    if (version > 1)
        ar >> m_sourceComplete;
    // Each test admits the items added after that version. Version 3 data, for example, ends with
    // the group id, so visibility and colour keep the values the object already has.
    if (version > 2) {
        m_parameters.DeleteAll();
        m_parameters.Serialize(ar);
        ar >> m_groupId;
    }
    if (version > 3)
        SetVisible(ar.Read<bool>(), false);
    // The colour word carries the preview slot in its high byte, so the slot is restored along
    // with the colour.
    if (version > 4)
        ar >> m_previewColourSet >> m_colourWord;
}

// ---- Moves --------------------------------------------------------------------------------------

bool mcToolpath::SetMoveData(std::vector<uint8_t> bytes, QString* error) {
    QString problem;
    if (!m_moves.Assign(std::move(bytes), &problem)) {
        // Clearing makes a refused block leave no moves at all, rather than the previous ones.
        m_moves.Clear();
        if (error)
            *error = problem;
        return false;
    }
    if (error)
        error->clear();
    return true;
}

bool mcToolpath::SetMoveData(mcMoveBlock block) {
    m_moves = std::move(block);
    return true;
}

bool mcToolpath::SetStartPoint(const gePoint3& point) {
    // Home is kept in single precision, while the records below are given the point in double.
    m_posData.HomeX = float(point.x);
    m_posData.HomeY = float(point.y);
    m_posData.HomeZ = float(point.z);
    if (m_moves.IsEmpty())
        return true;
    uint8_t* data = m_moves.MutableData();
    mcMoveWalker walk(data, size_t(m_moves.ByteCount()));
    if (walk.AtEnd() || ReadRecordKind(walk.Current()) != kMoveStart)
        return false;
    // A start marker is a position rather than a movement, so its start and end are set to the
    // same point.
    SetRecordStart(data, point);
    SetRecordEnd(data, point);
    // Comes before the test for the rapid because the marker has already changed, even when that
    // test answers false.
    MovesChanged();
    if (!walk.Next() || ReadRecordKind(walk.Current()) != kMoveRapid)
        return false;
    SetRecordStart(data + walk.Offset(), point);
    return true;
}

mcMovePoint mcToolpath::GetEndPoint() const {
    const uint8_t* last = nullptr;
    // Record lengths differ, so the last record can only be found by walking from the front; the
    // cost grows with the number of moves.
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next())
        last = walk.Current();
    if (!last)
        return mcMovePoint::None();
    return mcMovePoint::From(ReadRecordEnd(last), ReadRecordEndA(last));
}

mcMovePoint mcToolpath::GetFirstCutPoint() const {
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        // Arc headers are not looked for: AppendArcSpan follows each header with its feed pieces,
        // so an arc is found through its first piece.
        if (kind == kMoveFeed || kind == kMovePlunge || kind == kMoveRotaryFeed || kind == kMoveRotaryPlunge)
            return mcMovePoint::From(ReadRecordStart(walk.Current()));
    }
    return mcMovePoint::None();
}

// Works in three passes: turn the joining rapids into feeds, locate the outer markers, then copy
// all but the inner markers. For example, start, feed, end, rapid, start, feed, end becomes start,
// feed, feed, feed, end, followed by an end-of-moves record at home.
bool mcToolpath::MergeSegments() {
    if (m_moves.IsEmpty())
        return false;
    uint8_t* data = m_moves.MutableData();
    const size_t size = size_t(m_moves.ByteCount());
    bool changed = false;
    int32_t previous = -1;
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        // Only a rapid directly after a segment end joins two segments; other rapids stay as they
        // are.
        if (kind == kMoveRapid && previous == kMoveSegmentEnd) {
            SetRecordKind(data + walk.Offset(), kMoveFeed);
            changed = true;
        }
        previous = kind;
    }
    // Needed here as well as at the end, since the kinds were edited in place and the function may
    // still answer false below.
    if (changed)
        MovesChanged();

    size_t firstStart = 0, lastEnd = 0;
    bool hasStart = false, hasEnd = false;
    size_t kept = 0;
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        // Keeps the first start but lets each later end overwrite the last, which leaves the
        // outermost pair.
        if (kind == kMoveSegmentStart && !hasStart) {
            firstStart = walk.Offset();
            hasStart = true;
        } else if (kind == kMoveSegmentEnd) {
            lastEnd = walk.Offset();
            hasEnd = true;
        }
        if (kind != kMoveSegmentStart && kind != kMoveSegmentEnd)
            kept += size_t(ReadRecordLength(walk.Current()));
    }
    if (!hasStart || !hasEnd)
        return false;

    std::vector<uint8_t> merged;
    // Room for the copied moves, the two outer markers and the closing record, so the buffer need
    // not grow while copying.
    merged.reserve(kept + 3 * size_t(kLineRecordSize));
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        const bool marker = kind == kMoveSegmentStart || kind == kMoveSegmentEnd;
        // Markers are told apart by byte offset, which holds because changing a record's kind
        // moved nothing and m_moves is not replaced until the copy is finished.
        if (marker && walk.Offset() != firstStart && walk.Offset() != lastEnd)
            continue;
        const uint8_t* record = walk.Current();
        merged.insert(merged.end(), record, record + ReadRecordLength(record));
    }
    const gePoint3 home(m_posData.HomeX, m_posData.HomeY, m_posData.HomeZ);
    merged.resize(merged.size() + size_t(kLineRecordSize));
    // The buffer has already grown, so one record length back from its new size is the offset of
    // the empty slot.
    WritePointRecord(kMoveEnd, home, merged.data(), merged.size() - size_t(kLineRecordSize));
    if (!m_moves.Assign(std::move(merged)))
        return false;
    MovesChanged();
    return true;
}

// ---- Move builders ------------------------------------------------------------------------------

void mcToolpath::AppendRetract(mcMovePoint& current, mcMoveWriter& writer,
                               const mcMaterialBlock& block) const {
    // X, Y and A are taken from the current point, so the retract is purely vertical.
    const mcMovePoint target{current.x, current.y, float(m_posData.GetSafeZ(block)), current.a};
    if (DistanceSquared(current, target) > kNegligibleMoveSquared) {
        writer.WriteLine(kMoveRetract, current.Point(), target.Point());
        current = target;
    }
}

// With safe Z 5, going from (0, 0, -2) to (10, 0, -3) writes a retract to (0, 0, 5), a rapid to
// (10, 0, 5) and a plunge to (10, 0, -3). If only Z differed, from -2 to -3, a single plunge would
// do.
void mcToolpath::AppendLink(mcMovePoint& current, const mcMovePoint& target, mcMoveWriter& writer,
                            const mcMaterialBlock& block) const {
    const double safeZ = m_posData.GetSafeZ(block);
    const double tolerance = MoveTolerance(utJobContext::InUnits(m_posData.InMM));
    // At or above safe Z there is nothing to retract from, so the link goes straight on to the
    // rapid.
    if (safeZ > current.z) {
        const bool sameA = std::fabs(double(current.a) - target.a) <= kSameAngle;
        const bool sameXY =
            std::hypot(double(target.x) - current.x, double(target.y) - current.y) < tolerance;
        if (sameA && sameXY) {
            if (std::fabs(double(current.z) - target.z) > tolerance) {
                writer.WriteLine(kMovePlunge, current.Point(), target.Point());
                current = target;
            }
            return;
        }
        AppendRetract(current, writer, block);
    }
    // The rapid's end point takes the home angle; `current` gets the target's angle only once the
    // plunge is written.
    const mcMovePoint above{target.x, target.y, float(safeZ), m_posData.HomeA};
    if (DistanceSquared(current, above) > kNegligibleMoveSquared) {
        writer.WriteLine(kMoveRapid, current.Point(), above.Point());
        current = above;
    }
    // Compared with the Z reached so far, so a target already at safe Z gets no plunge.
    if (std::fabs(double(current.z) - target.z) > kLinkPlungeZ) {
        writer.WriteLine(kMovePlunge, current.Point(), target.Point());
        current = target;
    }
}

int32_t AppendArcSpan(const zdArcSpan& arcSpan, const gePoint3& start, const gePoint3& end,
                      mcMoveWriter& writer, double tolerance, std::vector<gePoint3>& pointScratch) {
    const size_t before = writer.Offset();
    auto singleFeed = [&]() { return writer.WriteLine(kMoveFeed, start, end); };
    if (std::fabs(arcSpan.Bulge()) < kStraightBulge)
        return singleFeed();
    const gePoint3 arcMid = arcSpan.ArcMidPoint();
    const double chordMidX = (start.x + end.x) / 2.0, chordMidY = (start.y + end.y) / 2.0;
    // Measures how far the arc bows from its chord. From (0, 0) to (10, 0) with the arc's middle
    // at (5, 0.0005) and a tolerance of 0.001, one feed is enough.
    if (std::hypot(arcMid.x - chordMidX, arcMid.y - chordMidY) < tolerance)
        return singleFeed();
    // The caller's vector is reused from span to span, so points left by the previous arc must go
    // first.
    pointScratch.clear();
    const bool walked = arcSpan.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            pointScratch.push_back(p);
            return true;
        },
        false, tolerance);
    // Nothing has been written yet, so the caller can give up without removing a partial arc.
    if (!walked)
        return 0;
    if (pointScratch.size() < 3)
        return singleFeed();
    double radius = 0.0;
    gePoint3 centre;
    const double sweep = arcSpan.CalculateArcAngleInRadians(&radius, &centre);
    // Nine points make eight pieces. The header records this number, so it must equal the count of
    // feeds the loop writes after it.
    const int32_t pieces = int32_t(pointScratch.size() - 1);
    writer.WriteArc(start, end, radius, arcSpan.Bulge(), gePoint3(centre.x, centre.y, start.z),
                    gePoint3(arcMid.x, arcMid.y, start.z), sweep * kMcDegreesPerRadian, pieces);
    for (int32_t i = 0; i < pieces; ++i) {
        const gePoint3& a = pointScratch[size_t(i)];
        const gePoint3& b = pointScratch[size_t(i) + 1];
        // The pieces take their Z from the start point, which keeps the whole arc level even if
        // the polygonised points carry another height.
        writer.WriteLine(kMoveFeed, gePoint3(a.x, a.y, start.z), gePoint3(b.x, b.y, start.z));
    }
    return int32_t(writer.Offset() - before);
}

// ---- Free functions -----------------------------------------------------------------------------

double MoveTolerance(const utJobContext& job) {
    return job.ByUnits(kMoveToleranceMM, kMoveToleranceInch);
}

float DepthToZ(double depth, const mcMaterialBlock& block) {
    return float(block.CalcAbsoluteZFromDepth(depth));
}

// The quarter turn makes angle 0 point along +Z. With radius 10, angle 0 gives x 0 and z 10, and
// angle 90 gives x 10 and z 0.
gePoint3 RotaryToCartesian(double axial, double radius, double angleDegrees) {
    const double a = angleDegrees * kMcRadiansPerDegree;
    return gePoint3(-std::cos(a + std::numbers::pi / 2.0) * radius, axial,
                    std::sin(a + std::numbers::pi / 2.0) * radius);
}

Archive& operator>>(Archive& ar, std::unique_ptr<mcToolpath>& toolpath) {
    // The read finishes before reset releases the old object, so an exception while reading leaves
    // `toolpath` as it was.
    toolpath.reset(ar.ReadObject<mcToolpath>());
    return ar;
}
