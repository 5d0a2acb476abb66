#include "machining/mcDicedPanel.h"

#include "geometry/utSerializeGeometry.h"
#include "platform/Archive.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(mcDicedPanel, mcToolpathOutput, 1)

namespace {
// A first point on the clip box's boundary counts as inside within this (job units).
constexpr double kClipStartTolerance = 1e-8;
// Segments shorter than this are points: no clipping parameter can be taken along them.
constexpr double kClipDegenerateLength = 1e-10;
// A clipped end this far along (or short of) the segment means it entered (or leaves) the box.
constexpr double kClipParameterTolerance = 1e-7;
// Heights this close below safe Z count as at safe Z.
constexpr double kTileSafeZTolerance = 1e-7;
constexpr double kTileReentrySafeZTolerance = 1e-6;
// XY this close count as the same place (no travel needed).
constexpr double kTileSameXY = 1e-7;

gePoint2 MoveXY(const mcToolpathMove& move) {
    return gePoint2(move.x, move.y);
}

mcToolpathMove MoveAt(mcToolpathMove move, mcMoveKind kind, double x, double y, double z) {
    move.kind = kind;
    move.x = x;
    move.y = y;
    move.z = z;
    return move;
}
} // namespace

mcDicedPanel::mcDicedPanel() {
    m_tileBox.SetInvalid();
    m_clipBox.SetInvalid();
}

mcDicedPanel::mcDicedPanel(const QString& name, const geBox2& tileBox, const mcDicedBorders& borders)
    : m_name(name), m_tileBox(tileBox), m_borders(borders), m_shift(-tileBox.min.x, -tileBox.min.y) {
    UpdateClipBox();
}

void mcDicedPanel::UpdateClipBox() {
    m_clipBox = m_tileBox;
    if (m_tileBox.IsInvalid())
        return;
    m_clipBox.min.x -= m_borders.Left();
    m_clipBox.max.x += m_borders.Right();
    m_clipBox.max.y += m_borders.Top();
    m_clipBox.min.y -= m_borders.Bottom();
}

void mcDicedPanel::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << m_name;
    } else {
        ar.ReadVersion(kVersion, "mcDicedPanel::Serialize");
        ar >> m_name;
    }
    utSerializeBox2(m_tileBox, ar);
    m_borders.Serialize(ar);
    utSerializePoint2(m_shift, ar);
    utSerializeBox2(m_clipBox, ar);
}

// ---- Attaching ----------------------------------------------------------------------------------

void mcDicedPanel::SetOutput(int purpose, mcToolpathOutput* output) {
    m_purpose = purpose;
    m_output = output;
    switch (purpose) {
    case kDrawInPlace:
    case kSimulateInPlace:
        m_shiftOn = false;
        break;
    case kDetach:
    case kDrawAtOrigin:
    case kSimulateAtOrigin:
    case kSave:
        m_shiftOn = true;
        break;
    default:
        break;
    }
}

void mcDicedPanel::SetTarget(mcToolpathOutput* target) {
    SetOutput(target ? kSave : kDetach, target);
}

void mcDicedPanel::SetCountOnly(bool countOnly) {
    m_countOnly = countOnly;
    m_feeds = m_plunges = m_retracts = m_rapids = 0;
}

// ---- Move receiver ------------------------------------------------------------------------------

bool mcDicedPanel::SupportsFeature(int32_t feature) const {
    return feature != kFeatureArcs && m_output && m_output->SupportsFeature(feature);
}

void mcDicedPanel::StartRun(const mcToolpathOutputInfo* info) {
    if (info)
        m_info.CopyFrom(*info);
    m_phase = kNothingSent;
    // The tool starts at the home point, not at a cleared (0, 0, 0).
    m_previousInput = HomeMove();
    m_lastOutput = m_previousInput;
}

bool mcDicedPanel::BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                               utParameterList* parameters) {
    if (!m_output)
        return false;
    StartRun(info);
    m_movesSent = 0;
    return m_countOnly || m_output->BeginOutput(info, toolpath, parameters);
}

bool mcDicedPanel::BeginToolpath(mcToolpathOutputInfo* info) {
    if (!m_output)
        return false;
    StartRun(info);
    return m_countOnly || m_output->BeginToolpath(info);
}

bool mcDicedPanel::OutputMove(const mcToolpathMove* move, bool) {
    if (!move)
        return false;
    const bool ok = ProcessMove(*move);
    m_previousInput = *move;
    return ok;
}

bool mcDicedPanel::EndOutput() {
    if (!m_output)
        return false;
    return m_countOnly || m_output->EndOutput();
}

// ---- Clipping -----------------------------------------------------------------------------------

double mcDicedPanel::SafeZ() const {
    return m_info.position.GetSafeZ(m_info.material);
}

mcToolpathMove mcDicedPanel::HomeMove() const {
    mcToolpathMove home;
    home.kind = mcMoveKind::rapid;
    home.x = m_info.position.HomeX;
    home.y = m_info.position.HomeY;
    home.z = m_info.position.HomeZ;
    return home;
}

bool mcDicedPanel::EndInClipBox(const mcToolpathMove& move) const {
    return m_clipBox.IsInsideOrOn(MoveXY(move), 0.0);
}

bool mcDicedPanel::ProcessMove(const mcToolpathMove& move) {
    if (!m_output)
        return false;
    if (m_phase == kNothingSent)
        return FirstMove(move);
    if (m_phase == kInside && EndInClipBox(move))
        return PassInside(move);
    const Clip clip = ClipSegment(m_previousInput, move);
    if (clip.touches)
        return EmitClipped(move, clip);
    if (m_phase == kInside && !RetractToSafeZ(m_lastOutput))
        return false;
    m_phase = kOutside;
    return true;
}

bool mcDicedPanel::FirstMove(const mcToolpathMove& move) {
    switch (move.kind) {
    case mcMoveKind::rapid:
    case mcMoveKind::retract:
        return true;
    case mcMoveKind::feed:
    case mcMoveKind::plunge: {
        // A plunge is clipped as a feed: a ramp's legs are plunges that slope across the tile.
        Clip clip = ClipSegment(m_previousInput, move);
        if (!clip.touches)
            return true;
        if (!RetractToSafeZ(HomeMove()))
            return false;
        // Reach the cut at its (clipped) start, then send it whole from there.
        clip.entered = true;
        return EmitClipped(move, clip);
    }
    default:
        return false;
    }
}

bool mcDicedPanel::PassInside(const mcToolpathMove& move) {
    // Where the toolpath's own retract left the tool (between pecks, below safe Z) it goes on as
    // untiled; only a tool the tile put elsewhere comes back through safe Z.
    const bool toolAtInput =
        gePoint3(m_lastOutput.x, m_lastOutput.y, m_lastOutput.z)
            .IsCoincident(gePoint3(m_previousInput.x, m_previousInput.y, m_previousInput.z), kTileSameXY);
    if (m_lastOutput.kind == mcMoveKind::retract && !toolAtInput) {
        if (move.kind == mcMoveKind::rapid)
            return MoveToAtSafeZ(gePoint3(move.x, move.y, move.z));
        // Back down at the move's start, so that a feed or a ramp keeps its slope.
        if (!MoveToAtSafeZ(gePoint3(m_previousInput.x, m_previousInput.y, m_previousInput.z)))
            return false;
    }
    return Send(move);
}

mcDicedPanel::Clip mcDicedPanel::ClipSegment(const mcToolpathMove& from, const mcToolpathMove& to) const {
    Clip clip;
    const gePoint2 p = MoveXY(from), q = MoveXY(to);
    gePoint2 a, b;
    if (m_clipBox.IsInsideOrOn(p, kClipStartTolerance) && m_clipBox.IsInsideOrOn(q, 0.0)) {
        a = p;
        b = q;
    } else if (!m_clipBox.Intersects(p, q, a, b) || p.IsCoincident(q, kClipDegenerateLength)) {
        return clip;
    }
    clip.touches = true;
    clip.a = gePoint3(a.x, a.y, from.z);
    clip.b = gePoint3(b.x, b.y, to.z);
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    if (length > kClipDegenerateLength) {
        const double tA = std::hypot(a.x - p.x, a.y - p.y) / length;
        const double tB = std::hypot(b.x - p.x, b.y - p.y) / length;
        clip.a.z = from.z + tA * (to.z - from.z);
        clip.b.z = from.z + tB * (to.z - from.z);
        clip.entered = tA > kClipParameterTolerance;
        clip.exits = tB < 1.0 - kClipParameterTolerance;
    }
    return clip;
}

bool mcDicedPanel::EmitClipped(const mcToolpathMove& move, Clip clip) {
    if (!clip.entered && !clip.exits) {
        // In the box up to the clipping's tolerance (an end off its edge by a rounding): inside,
        // the move goes on whole; from outside, the tool reaches its start first.
        if (m_phase == kInside)
            return PassInside(move);
        clip.entered = true;
    }
    const double safeZ = SafeZ();
    if (clip.entered) {
        if (safeZ - kTileSafeZTolerance > m_lastOutput.z && !RetractToSafeZ(m_lastOutput))
            return false;
        if (move.kind != mcMoveKind::rapid && !MoveToAtSafeZ(clip.a))
            return false;
    }
    mcToolpathMove sent = move;
    if (clip.exits) {
        if (clip.b.z >= safeZ - kTileSafeZTolerance)
            return true;
        sent = MoveAt(move, move.kind, clip.b.x, clip.b.y, clip.b.z);
    }
    if (!Send(sent))
        return false;
    return clip.exits ? RetractToSafeZ(sent) : true;
}

bool mcDicedPanel::RetractToSafeZ(const mcToolpathMove& from) {
    if (!m_output)
        return false;
    const double safeZ = SafeZ();
    if (safeZ <= from.z) {
        m_lastOutput = from;
        return true;
    }
    const mcToolpathMove retract = MoveAt(from, mcMoveKind::retract, from.x, from.y, safeZ);
    if (!Forward(retract))
        return false;
    m_lastOutput = retract;
    ++m_movesSent;
    m_phase = kRetracted;
    return true;
}

bool mcDicedPanel::MoveToAtSafeZ(const gePoint3& target) {
    if (!m_output)
        return false;
    const double safeZ = SafeZ();
    if (safeZ - kTileReentrySafeZTolerance > m_lastOutput.z && !RetractToSafeZ(m_lastOutput))
        return false;
    if (!MoveXY(m_lastOutput).IsCoincident(gePoint2(target.x, target.y), kTileSameXY)) {
        if (!Send(MoveAt(m_lastOutput, mcMoveKind::rapid, target.x, target.y, safeZ)))
            return false;
    }
    if (safeZ > target.z) {
        if (!Send(MoveAt(m_lastOutput, mcMoveKind::plunge, target.x, target.y, target.z)))
            return false;
    }
    m_phase = kInside;
    return true;
}

bool mcDicedPanel::Send(const mcToolpathMove& move) {
    if (!Forward(move))
        return false;
    m_lastOutput = move;
    ++m_movesSent;
    m_phase = kInside;
    return true;
}

bool mcDicedPanel::Forward(const mcToolpathMove& move) {
    if (m_countOnly) {
        switch (move.kind) {
        case mcMoveKind::rapid:
            ++m_rapids;
            break;
        case mcMoveKind::feed:
            ++m_feeds;
            break;
        case mcMoveKind::plunge:
            ++m_plunges;
            break;
        case mcMoveKind::retract:
            ++m_retracts;
            break;
        default:
            break;
        }
        return true;
    }
    if (!m_shiftOn)
        return m_output->OutputMove(&move, true);
    mcToolpathMove shifted = move;
    shifted.x += m_shift.x;
    shifted.y += m_shift.y;
    return m_output->OutputMove(&shifted, true);
}
