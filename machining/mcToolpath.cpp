#include "machining/mcToolpath.h"

#include "cad/zeEntityGroup.h"
#include "geometry/geMatrix3.h"
#include "geometry/z3dGraphicsView.h"
#include "geometry/zdArcSpan.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathDrawer.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutput.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathOutputState.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utUuid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

GX_IMPLEMENT_SERIAL(mcToolpath, z3dDrawable, 1)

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

constexpr double kMoveToleranceMM = 0.001;
constexpr double kMoveToleranceInch = 0.000039370078740000005;
// An arc span flatter than this bulge, or closer to its chord than the tolerance, is one feed.
constexpr double kStraightBulge = 1e-6;
// Rotary moves are measured in steps of at most half a degree.
constexpr double kRotaryStepsPerDegree = 2.0;
// Under rotary wrapping the bounds sample moves longer than this share of a turn, in at least
// this many pieces.
constexpr double kWrappedBoundsStepOfTurn = 0.05;
constexpr int kWrappedBoundsMinPieces = 3;
// OffsetZ: a height this close to safe Z counts as at safe Z (toolpath units).
constexpr double kAtSafeZ = 0.00001;
// OffsetZ: position data this close count as the same (job units, millimetres or inches).
constexpr double kSamePosDataMM = 0.001;
constexpr double kSamePosDataInch = 0.000004;

// Colours of the drawn moves (COLORREF).
constexpr z3dColour kRapidColour = 0x0000F0;
constexpr z3dColour kFeedColour = 0xF00000;
constexpr z3dColour kPlungeColour = 0xF0F000;
constexpr z3dColour kRetractColour = 0x33C800;

const QString kNotesKey = QStringLiteral("ToolpathNotes");
const QString kRotaryKey = QStringLiteral("IsRotaryToolpath");

mcToolpath::TimeEstimator& Estimator() {
    static mcToolpath::TimeEstimator estimator;
    return estimator;
}

bool IsRapidKind(int32_t kind) {
    return kind == kMoveRapid || kind == kMoveRotaryRapid;
}

double Distance(const gePoint3& a, const gePoint3& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double DistanceSquared(const mcMovePoint& a, const mcMovePoint& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    return dx * dx + dy * dy + dz * dz;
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
    const int steps = int(std::fabs(double(endA) - startA) * kRotaryStepsPerDegree + 0.5) + 1;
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

mcToolpath::~mcToolpath() {
    m_tool.reset();
    m_moves.Clear();
    m_entityGroup.reset();
}

bool mcToolpath::HasGroupId() const {
    return !utUuidIsNil(&m_groupId);
}

bool mcToolpath::IsInGroup(const GUID& id) const {
    return !utUuidIsNil(&id) && utUuidEqual(&id, &m_groupId);
}

void mcToolpath::SetName(const QString& name) {
    if (!name.isEmpty())
        m_name = name;
}

bool mcToolpath::SetTool(const mcTool* tool) {
    if (!tool)
        return false;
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
    if (options.entityGroup)
        m_entityGroup = other->m_entityGroup ? other->m_entityGroup->Clone() : nullptr;
    if (options.parameters) {
        if (options.mergeParameters)
            MergeParameters(other, true, true);
        else
            CopyParameters(other);
    }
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
    m_colourWord = (m_colourWord & ~kColourMask) | (rgb & kColourMask);
}

void mcToolpath::SetPreviewSlot(int slot) {
    m_colourWord = (m_colourWord & kColourMask) | (uint32_t(slot & 0xFF) << kSlotShift);
}

const mcToolpathStatistics& mcToolpath::GetStatistics() {
    if (m_statistics.valid == 0) {
        m_statistics = {};
        m_statistics.minZ = kNoMinZ;
        CalcStatistics(m_statistics);
        if (m_statistics.minZ == kNoMinZ)
            m_statistics.minZ = 0.0;
    }
    return m_statistics;
}

int mcToolpath::GetEstimatedTime(bool recompute) {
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
    MovesChanged();
    if (version > 1)
        ar >> m_sourceComplete;
    if (version > 2) {
        m_parameters.DeleteAll();
        m_parameters.Serialize(ar);
        ar >> m_groupId;
    }
    if (version > 3)
        SetVisible(ar.Read<bool>(), false);
    if (version > 4)
        ar >> m_previewColourSet >> m_colourWord;
}

// ---- Moves --------------------------------------------------------------------------------------

bool mcToolpath::SetMoveData(std::vector<uint8_t> bytes, QString* error) {
    QString problem;
    if (!m_moves.Assign(std::move(bytes), &problem)) {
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
    m_posData.HomeX = float(point.x);
    m_posData.HomeY = float(point.y);
    m_posData.HomeZ = float(point.z);
    if (m_moves.IsEmpty())
        return true;
    uint8_t* data = m_moves.MutableData();
    mcMoveWalker walk(data, size_t(m_moves.ByteCount()));
    if (walk.AtEnd() || ReadRecordKind(walk.Current()) != kMoveStart)
        return false;
    SetRecordStart(data, point);
    SetRecordEnd(data, point);
    MovesChanged();
    if (!walk.Next() || ReadRecordKind(walk.Current()) != kMoveRapid)
        return false;
    SetRecordStart(data + walk.Offset(), point);
    return true;
}

mcMovePoint mcToolpath::GetEndPoint() const {
    const uint8_t* last = nullptr;
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next())
        last = walk.Current();
    if (!last)
        return mcMovePoint::None();
    return mcMovePoint::From(ReadRecordEnd(last), ReadRecordEndA(last));
}

mcMovePoint mcToolpath::GetFirstCutPoint() const {
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        if (kind == kMoveFeed || kind == kMovePlunge || kind == kMoveRotaryFeed || kind == kMoveRotaryPlunge)
            return mcMovePoint::From(ReadRecordStart(walk.Current()));
    }
    return mcMovePoint::None();
}

bool mcToolpath::MergeSegments() {
    if (m_moves.IsEmpty())
        return false;
    uint8_t* data = m_moves.MutableData();
    const size_t size = size_t(m_moves.ByteCount());
    bool changed = false;
    int32_t previous = -1;
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        if (kind == kMoveRapid && previous == kMoveSegmentEnd) {
            SetRecordKind(data + walk.Offset(), kMoveFeed);
            changed = true;
        }
        previous = kind;
    }
    if (changed)
        MovesChanged();

    size_t firstStart = 0, lastEnd = 0;
    bool hasStart = false, hasEnd = false;
    size_t kept = 0;
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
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
    merged.reserve(kept + 3 * size_t(kLineRecordSize));
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        const bool marker = kind == kMoveSegmentStart || kind == kMoveSegmentEnd;
        if (marker && walk.Offset() != firstStart && walk.Offset() != lastEnd)
            continue;
        const uint8_t* record = walk.Current();
        merged.insert(merged.end(), record, record + ReadRecordLength(record));
    }
    const gePoint3 home(m_posData.HomeX, m_posData.HomeY, m_posData.HomeZ);
    merged.resize(merged.size() + size_t(kLineRecordSize));
    WritePointRecord(kMoveEnd, home, merged.data(), merged.size() - size_t(kLineRecordSize));
    if (!m_moves.Assign(std::move(merged)))
        return false;
    MovesChanged();
    return true;
}

// ---- Replay -------------------------------------------------------------------------------------

bool mcToolpath::OutputMoves(mcToolpathOutput* output, mcToolpathOutputState* state) {
    std::optional<mcToolpathOutputState> ownState;
    if (!state) {
        ownState.emplace(this, output);
        state = &*ownState;
    }
    mcToolpathOutputState& s = *state;
    if (s.HasFailed())
        return false;
    if (!output)
        output = s.output;

    // The heights above the block of the run's record: the job's it was filled for.
    const float startZ = float(m_posData.GetStartZ(0.0, s.info.material));
    const float safeZ = float(m_posData.GetSafeZ(s.info.material));
    mcToolpathMove& move = s.move;
    bool refused = false;
    while (s.walk && !s.walk->AtEnd()) {
        const uint8_t* record = s.walk->Current();
        const int32_t kind = ReadRecordKind(record);
        const gePoint3 start = ReadRecordStart(record);
        const gePoint3 end = ReadRecordEnd(record);
        const float startA = ReadRecordStartA(record);
        const float endA = ReadRecordEndA(record);
        ++s.visitedRecords;
        move.x = float(end.x);
        move.y = float(end.y);
        move.z = float(end.z);
        move.a = s.rotaryRun ? endA : 0.0f;

        bool handled = true; // sent, or updates the last position
        bool accepted = true;
        switch (kind) {
        case kMoveSegmentStart:
        case kMoveSegmentEnd:
        case kMoveEnd:
        case kMoveRotarySegmentStart:
        case kMoveRotarySegmentEnd:
        case kMoveRotaryEnd:
            handled = false;
            break;
        case kMoveRapid:
        case kMoveRotaryRapid:
            move.kind = mcMoveKind::rapid;
            accepted = output->OutputMove(&move, s.firstRapid);
            s.firstRapid = false;
            break;
        case kMoveFeed:
        case kMoveRotaryFeed:
            move.kind = mcMoveKind::feed;
            accepted = output->OutputMove(&move, false);
            break;
        case kMoveArc: {
            const gePoint3 mid = ReadArcMidPoint(record);
            const gePoint3 centre = ReadArcCentre(record);
            move.kind = ReadArcBulge(record) < 0.0 ? mcMoveKind::cwArc : mcMoveKind::ccwArc;
            move.arcStartX = float(start.x);
            move.arcStartY = float(start.y);
            move.arcMidX = float(mid.x);
            move.arcMidY = float(mid.y);
            move.arcCentreX = float(centre.x);
            move.arcCentreY = float(centre.y);
            move.arcRadius = ReadArcRadius(record);
            move.arcSweep = ReadArcSweepDegrees(record);
            accepted = output->OutputMove(&move, false);
            break;
        }
        case kMovePlunge:
        case kMoveRotaryPlunge: {
            const bool vertical = std::fabs(double(endA) - startA) <= kSameAngle &&
                                  std::hypot(end.x - start.x, end.y - start.y) < kVerticalXY;
            if (safeZ > startZ && s.rapidPlungeToStartZ && vertical && startZ < float(start.z)) {
                // In the air down to the start height: that part goes at rapid speed.  A plunge
                // that ends above the start height is in the air all the way; its rapid stops
                // at its end, never below it.
                move.kind = mcMoveKind::rapid;
                move.z = std::max(startZ, float(end.z));
                accepted = output->OutputMove(&move, s.firstRapid);
                s.firstRapid = false;
                if (accepted && startZ > float(end.z)) {
                    move.kind = mcMoveKind::plunge;
                    move.z = float(end.z);
                    accepted = output->OutputMove(&move, false);
                }
            } else {
                move.kind = mcMoveKind::plunge;
                accepted = output->OutputMove(&move, false);
            }
            break;
        }
        case kMoveRetract:
        case kMoveRotaryRetract:
            move.kind = mcMoveKind::retract;
            accepted = output->OutputMove(&move, false);
            break;
        default: // start markers, and kind-5 records when shown
            break;
        }
        if (!accepted) {
            refused = true;
            break;
        }

        s.lastRecord = record;
        s.walk->Next();
        const int32_t arcPieces = s.walk->EnteredArcPieces();
        if (s.runMode == mcToolpathOutputState::kRunStepBudget && arcPieces > 0)
            s.stepBudget = arcPieces;

        if (handled) {
            s.lastPosition = mcMovePoint::From(end, endA);
            if (s.runMode == mcToolpathOutputState::kRunStepBudget) {
                const bool stop = arcPieces > 0 || s.stepBudget <= 0;
                --s.stepBudget;
                if (stop)
                    break;
            }
        }
        if (s.runMode == mcToolpathOutputState::kRunOneCut && !s.walk->AtEnd() &&
            IsRapidKind(ReadRecordKind(s.walk->Current())) && !IsRapidKind(kind) && kind != kMoveStart &&
            kind != kMoveRotaryStart)
            break;
    }
    if (refused)
        s.status = mcToolpathOutputState::kRefused;
    else if (s.walk && !s.walk->AtEnd())
        s.status = mcToolpathOutputState::kPaused;
    else
        s.status = mcToolpathOutputState::kFinished;
    return !refused;
}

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
            WrapPointTo3D(&p);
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
    ForEachArcHeader(m_moves, [](uint8_t* r) {
        const gePoint3 centre = ReadArcCentre(r), mid = ReadArcMidPoint(r);
        SetArcRadius(r, std::hypot(mid.x - centre.x, mid.y - centre.y));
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
    const double oldSafeZ = m_posData.GetSafeZ();
    const double samePosData = m_posData.InMM ? kSamePosDataMM : kSamePosDataInch;
    const bool newPosData = !posData.IsEqual(m_posData, samePosData);
    if (dz == 0.0 && !newPosData)
        return;
    const double newSafeZ = newPosData ? posData.GetSafeZ() : oldSafeZ;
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

// ---- Drawing ------------------------------------------------------------------------------------

bool mcToolpath::Draw(z3dGraphicsView* view) {
    if (!view)
        return false;
    const gePoint3 noStart(mcMovePoint::kNone, mcMovePoint::kNone, mcMovePoint::kNone);
    if (m_drawMoves && !DrawMoves(view, noStart))
        return false;
    if (m_drawCutPolylines && !DrawCutPolylines(view))
        return false;
    return true;
}

namespace {
// Rotary moves are drawn in pieces of at most half a degree; a polyline this long is drawn and
// restarted from its last point.
constexpr size_t kMaxRotaryPolylinePoints = 1000;

// A point of a rotary move on its cylinder: wrap mode X turns about the Y axis, otherwise the
// cylinder lies along X.  `radius` is measured from the axis.
gePoint3 RotaryDrawPoint(int wrapMode, double axial, double radius, double angleDegrees) {
    if (wrapMode == kRotaryWrapX)
        return RotaryToCartesian(axial, radius, angleDegrees);
    const double a = angleDegrees * kMcRadiansPerDegree;
    return gePoint3(axial, -radius * std::cos(a), radius * std::sin(a));
}

// The points of a rotary move from `start` to `end` (A and radius advance linearly with the
// axial coordinate) appended to the polyline; an empty polyline starts at the move's start.
void AppendRotaryPoints(const mcMovePoint& start, const mcMovePoint& end, std::vector<gePoint3>& polyline,
                        z3dGraphicsView* view, z3dColour colour) {
    const int mode = GetRotaryWrapping().mode;
    const bool axialIsY = mode == kRotaryWrapX;
    const double axial0 = axialIsY ? start.y : start.x;
    const double axial1 = axialIsY ? end.y : end.x;
    const int steps = int(std::fabs(double(end.a) - start.a) * kRotaryStepsPerDegree + 0.5) + 1;
    if (polyline.empty())
        polyline.push_back(RotaryDrawPoint(mode, axial0, start.z, start.a));
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        polyline.push_back(RotaryDrawPoint(mode, axial0 + (axial1 - axial0) * t,
                                           start.z + (double(end.z) - start.z) * t,
                                           start.a + (double(end.a) - start.a) * t));
        if (view && polyline.size() > kMaxRotaryPolylinePoints) {
            view->SetDrawColour(colour);
            view->DrawPolyline(polyline.data(), int(polyline.size()));
            polyline.erase(polyline.begin(), polyline.end() - 1);
        }
    }
}

// Under wrapping linear moves are drawn as their rotary counterparts.
int32_t WrappedKind(int32_t kind) {
    switch (kind) {
    case kMoveRapid:
        return kMoveRotaryRapid;
    case kMoveFeed:
        return kMoveRotaryFeed;
    case kMovePlunge:
        return kMoveRotaryPlunge;
    case kMoveRetract:
        return kMoveRotaryRetract;
    default:
        return kind;
    }
}

bool IsStartPointGiven(const gePoint3& p) {
    return p.x != mcMovePoint::kNone && p.y != mcMovePoint::kNone && p.z != mcMovePoint::kNone;
}
} // namespace

bool mcToolpath::DrawTiledMoves(z3dGraphicsView* view, const gePoint3& start, bool& drawn, gePoint3* end) {
    drawn = false;
    mcDicedPanelManager* tiling = GetAppToolpathManager().GetDicedPanelManager(false);
    if (!tiling || !tiling->IsTileToolpaths())
        return true;
    mcDicedPanel* tile = tiling->GetActivePanel();
    if (!tile)
        return true; // no tile object: drawn whole
    mcToolpathDrawer drawer(view);
    mcToolpathOutputInfo info;
    // The tiles are laid over the job's block: it gives the units and heights.
    const mcMaterialBlock& material = tiling->GetMaterial();
    info.SetFromToolpath(*this, utJobContext::InUnits(material.IsInMM()), material);
    if (IsStartPointGiven(start)) {
        info.position.HomeX = float(start.x);
        info.position.HomeY = float(start.y);
        info.position.HomeZ = float(start.z);
    }
    const int purpose =
        tiling->IsDrawInOriginalPosition() ? mcDicedPanel::kDrawInPlace : mcDicedPanel::kDrawAtOrigin;
    tile->SetOutput(purpose, &drawer);
    const bool ok = tile->BeginOutput(&info, this, nullptr) && OutputMoves(tile, nullptr);
    tile->EndOutput();
    tile->SetOutput(mcDicedPanel::kDetach, nullptr);
    drawn = true;
    gePoint3 last;
    if (end && drawer.GetLastPoint(last))
        *end = last;
    return ok;
}

bool mcToolpath::DrawMoves(z3dGraphicsView* view, const gePoint3& start) {
    return DrawMoves(view, start, nullptr);
}

bool mcToolpath::DrawMoves(z3dGraphicsView* view, const gePoint3& givenStart, gePoint3* end) {
    const gePoint3 start = givenStart; // `end` may be the caller's start
    if (end)
        *end = gePoint3(mcMovePoint::kNone, mcMovePoint::kNone, mcMovePoint::kNone);
    if (!view)
        return false;
    bool drawnThroughTile = false;
    const bool tiledOk = DrawTiledMoves(view, start, drawnThroughTile, end);
    if (drawnThroughTile)
        return tiledOk;
    view->SetDepthTest(false);
    const bool wrapped = IsWrappedDrawingOn();
    const float startZ = float(m_posData.GetStartZ(0.0));
    const float safeZ = float(m_posData.GetSafeZ());
    std::vector<gePoint3>& polyline = m_pointScratch;
    polyline.clear();
    std::vector<gePoint3> path;
    auto flush = [&]() {
        if (polyline.size() >= 2) {
            view->SetDrawColour(kFeedColour);
            view->DrawPolyline(polyline.data(), int(polyline.size()));
        }
        polyline.clear();
    };
    auto line = [&](z3dColour colour, const gePoint3& a, const gePoint3& b) {
        const gePoint3 points[2] = {a, b};
        view->SetDrawColour(colour);
        view->DrawPolyline(points, 2);
    };
    auto drawPath = [&](z3dColour colour, const mcMovePoint& from, const mcMovePoint& to) {
        path.clear();
        AppendRotaryPoints(from, to, path, view, colour);
        view->SetDrawColour(colour);
        view->DrawPolyline(path.data(), int(path.size()));
    };
    mcMovePoint previous = mcMovePoint::None();
    int32_t previousKind = -1;
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        int32_t kind = ReadRecordKind(r);
        const mcMovePoint from = mcMovePoint::From(ReadRecordStart(r), ReadRecordStartA(r));
        mcMovePoint to = mcMovePoint::From(ReadRecordEnd(r), ReadRecordEndA(r));
        if (wrapped)
            kind = WrappedKind(kind);
        switch (kind) {
        case kMoveSegmentStart:
        case kMoveSegmentEnd:
        case kMoveRotarySegmentStart:
        case kMoveRotarySegmentEnd:
            flush();
            previousKind = kind;
            continue; // markers leave the previous point
        case kMoveRapid:
            if (previousKind == kMoveFeed || previousKind == kMoveRotaryFeed)
                flush();
            if (view->ShowRapidMoves())
                line(kRapidColour, previous.Point(), to.Point());
            break;
        case kMoveFeed:
            if (polyline.empty())
                polyline.push_back(previous.Point());
            polyline.push_back(to.Point());
            break;
        case kMovePlunge: {
            flush();
            gePoint3 plungeFrom = previous.Point();
            const bool vertical = std::hypot(double(to.x) - from.x, double(to.y) - from.y) < kVerticalXY &&
                                  std::fabs(double(to.a) - from.a) <= kSameAngle;
            if (safeZ > startZ && vertical && startZ < from.z) {
                const gePoint3 atStartZ(to.x, to.y, std::max(startZ, to.z));
                if (view->ShowRapidMoves())
                    line(kRapidColour, previous.Point(), atStartZ);
                plungeFrom = atStartZ;
            }
            if (view->ShowPlungeMoves())
                line(kPlungeColour, plungeFrom, to.Point());
            break;
        }
        case kMoveRetract:
            flush();
            if (view->ShowRetractMoves())
                line(kRetractColour, previous.Point(), to.Point());
            break;
        case kMoveStart:
        case kMoveRotaryStart:
            if (IsStartPointGiven(start))
                to = mcMovePoint::From(start, 0.0f);
            if (wrapped)
                WrapPoint(&to);
            break;
        case kMoveRotaryRapid:
        case kMoveRotaryFeed:
        case kMoveRotaryPlunge:
        case kMoveRotaryRetract:
            if (wrapped && !IsRotaryMoveKind(ReadRecordKind(r)))
                WrapPoint(&to);
            if (previous.IsNone())
                break;
            if (kind == kMoveRotaryFeed) {
                AppendRotaryPoints(previous, to, polyline, view, kFeedColour);
                break;
            }
            if (kind == kMoveRotaryRapid && previousKind == kMoveRotaryFeed)
                flush();
            if (kind != kMoveRotaryRapid)
                flush();
            if (kind == kMoveRotaryRapid && view->ShowRapidMoves())
                drawPath(kRapidColour, previous, to);
            else if (kind == kMoveRotaryPlunge && view->ShowPlungeMoves())
                drawPath(kPlungeColour, previous, to);
            else if (kind == kMoveRotaryRetract && view->ShowRetractMoves())
                drawPath(kRetractColour, previous, to);
            break;
        default:
            break;
        }
        previous = to;
        previousKind = kind;
    }
    if ((previousKind == kMoveFeed || previousKind == kMoveRotaryFeed) && polyline.size() > 1)
        flush();
    polyline.clear();
    if (end && !previous.IsNone())
        *end = previous.Point();
    return true;
}

bool mcToolpath::DrawCutPolylines(z3dGraphicsView* view) {
    if (!view)
        return false;
    std::vector<gePoint3>& polyline = m_pointScratch;
    polyline.clear();
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        const int32_t kind = ReadRecordKind(r) & ~kMoveRotaryBit;
        if (kind == kMoveFeed) {
            if (polyline.empty())
                polyline.push_back(ReadRecordStart(r));
            polyline.push_back(ReadRecordEnd(r));
        } else if (kind == kMovePlunge || kind == kMoveRetract) {
            if (polyline.size() > 1) {
                view->SetDrawColour(kFeedColour);
                view->DrawPolyline(polyline.data(), int(polyline.size()));
            }
            polyline.clear();
        }
    }
    polyline.clear();
    return true;
}

// ---- Move builders ------------------------------------------------------------------------------

void mcToolpath::AppendRetract(mcMovePoint& current, mcMoveWriter& writer,
                               const mcMaterialBlock& block) const {
    const mcMovePoint target{current.x, current.y, float(m_posData.GetSafeZ(block)), current.a};
    if (DistanceSquared(current, target) > kNegligibleMoveSquared) {
        writer.WriteLine(kMoveRetract, current.Point(), target.Point());
        current = target;
    }
}

void mcToolpath::AppendLink(mcMovePoint& current, const mcMovePoint& target, mcMoveWriter& writer,
                            const mcMaterialBlock& block) const {
    const double safeZ = m_posData.GetSafeZ(block);
    const double tolerance = MoveTolerance(utJobContext::InUnits(m_posData.InMM));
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
    const mcMovePoint above{target.x, target.y, float(safeZ), m_posData.HomeA};
    if (DistanceSquared(current, above) > kNegligibleMoveSquared) {
        writer.WriteLine(kMoveRapid, current.Point(), above.Point());
        current = above;
    }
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
    if (std::hypot(arcMid.x - chordMidX, arcMid.y - chordMidY) < tolerance)
        return singleFeed();
    pointScratch.clear();
    const bool walked = arcSpan.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            pointScratch.push_back(p);
            return true;
        },
        false, tolerance);
    if (!walked)
        return 0;
    if (pointScratch.size() < 3)
        return singleFeed();
    double radius = 0.0;
    gePoint3 centre;
    const double sweep = arcSpan.CalculateArcAngleInRadians(&radius, &centre);
    const int32_t pieces = int32_t(pointScratch.size() - 1);
    writer.WriteArc(start, end, radius, arcSpan.Bulge(), gePoint3(centre.x, centre.y, start.z),
                    gePoint3(arcMid.x, arcMid.y, start.z), sweep * kMcDegreesPerRadian, pieces);
    for (int32_t i = 0; i < pieces; ++i) {
        const gePoint3& a = pointScratch[size_t(i)];
        const gePoint3& b = pointScratch[size_t(i) + 1];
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

gePoint3 RotaryToCartesian(double axial, double radius, double angleDegrees) {
    const double a = angleDegrees * kMcRadiansPerDegree;
    return gePoint3(-std::cos(a + std::numbers::pi / 2.0) * radius, axial,
                    std::sin(a + std::numbers::pi / 2.0) * radius);
}
