/*
 * Turns a list of hole points into drilling moves, once, at construction. The constructor checks
 * the heights and counts, then has BuildMoveBlock run BuildMoves, which hands each hole to a
 * single plunge or to PeckCycle. Move data is set only when that succeeds; a refusal leaves a
 * message id and a text instead. Serialize restores the three heights after the base toolpath's
 * data and builds nothing.
 */
#include "machining/mcDrillingToolpath.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcMoveBuilder.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpathBuild.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_SERIAL(mcDrillingToolpath, mcToolpath, 1)

mcDrillingToolpath::mcDrillingToolpath() = default;

mcDrillingToolpath::mcDrillingToolpath(const QString& name, std::unique_ptr<mcTool> tool,
                                       const std::vector<gePoint3>& holes, const mcToolpathPosData& posData,
                                       const mcDrillingHeights& heights,
                                       std::unique_ptr<zeEntityGroup> entityGroup,
                                       const mcMaterialBlock& material)
    : mcToolpath(name, std::move(tool), posData, std::move(entityGroup)), m_topZ(heights.topZ),
      m_peckDepth(heights.peckDepth), m_retractZ(heights.retractZ) {
    // Rounded to float because the moves hold float heights. The negated test below also refuses a
    // NaN.
    const double safeZ = float(GetPosData().GetSafeZ(material));
    if (!(safeZ > m_topZ)) {
        Refuse(kSafeZNotAboveTopId, QStringLiteral("The safe Z must lie above the top of the holes"));
        return;
    }
    if (holes.size() > kMaxHoles) {
        Refuse(kTooManyHolesId, QStringLiteral("Too many holes for one toolpath"));
        return;
    }
    // A retract below the top would rapid into uncut material; one above the safe Z is pointless.
    m_retractZ = std::clamp(m_retractZ, m_topZ, safeZ);
    // Checked for the whole list before any move is built: PeckCycle divides by the count, so 0
    // must not reach it. One failing hole refuses the entire toolpath.
    if (m_peckDepth > 0.0) {
        for (const gePoint3& hole : holes) {
            if (float(hole.z) != float(safeZ) && PeckCount(m_topZ - hole.z, m_peckDepth) == 0) {
                Refuse(kTooManyPecksId, QStringLiteral("The peck depth is too small for the hole depth"));
                return;
            }
        }
    }
    mcMoveBlock block;
    if (BuildMoveBlock(
            *this, material, [&](mcMoveBuilder& out) { return BuildMoves(out, holes); }, block, m_buildError))
        SetMoveData(std::move(block));
}

mcDrillingToolpath::~mcDrillingToolpath() = default;

void mcDrillingToolpath::Refuse(const char* messageId, const QString& text) {
    m_buildMessageId = messageId;
    m_buildError = text;
}

// Depth 10 with peck 3: nearest is 3.83, so n = 3; the rest of 1 exceeds 0.03 and n becomes 4.
// Depth 10.02 with peck 5 stays at 2, as the rest of 0.02 is within 0.05. A negative depth gives
// 1.
int mcDrillingToolpath::PeckCount(double depth, double peckDepth) {
    if (!(peckDepth > 0.0) || !std::isfinite(depth))
        return 0;
    const double nearest = depth / peckDepth + 0.5;
    // Tested before the cast, since a quotient beyond int's range has no defined conversion.
    if (nearest > double(kMaxPecks))
        return 0;
    int n = std::max(1, int(nearest));
    if (depth - n * peckDepth > kPeckRestShare * peckDepth)
        ++n;
    return n > kMaxPecks ? 0 : n;
}

bool mcDrillingToolpath::BuildMoves(mcMoveBuilder& out, const std::vector<gePoint3>& holes) const {
    const float safeZ = out.Frame().safeZ;
    out.SetCurrent(out.Frame().home);
    out.Marker(kMoveStart);
    for (const gePoint3& hole : holes) {
        out.AppendLink({float(hole.x), float(hole.y), safeZ, 0.0f});
        out.Marker(kMoveSegmentStart);
        // A hole whose bottom equals the safe Z gets its link and markers but no plunge.
        if (float(hole.z) != safeZ) {
            if (m_peckDepth > 0.0) {
                PeckCycle(out, hole);
            } else {
                out.AppendLink(mcMovePoint::From(hole));
                out.AppendRetract();
            }
        }
        out.Marker(kMoveSegmentEnd);
    }
    out.SetCurrent(out.Frame().home);
    out.Marker(kMoveEnd);
    return !out.Failed();
}

bool mcDrillingToolpath::PeckCycle(mcMoveBuilder& out, const gePoint3& hole) const {
    const double depth = m_topZ - hole.z;
    const int pecks = PeckCount(depth, m_peckDepth);
    const double step = depth / pecks;
    const float x = float(hole.x), y = float(hole.y);
    for (int k = 1; k <= pecks; ++k) {
        // From top 0 to -10 in 4 pecks the bottoms are -2.5, -5, -7.5 and -10. The last takes
        // hole.z itself, so rounding in k * step cannot shift the final depth.
        const double bottom = k == pecks ? hole.z : m_topZ - k * step;
        out.Line(kMovePlunge, {x, y, float(bottom), 0.0f});
        if (k != pecks)
            out.Line(kMoveRetract, {x, y, float(m_retractZ), 0.0f});
    }
    return out.AppendRetract();
}

void mcDrillingToolpath::Serialize(Archive& ar) {
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << m_topZ << m_peckDepth << m_retractZ;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcDrillingToolpath::Serialize");
    // The retract starts from the current value because version 1 archives carry none.
    double topZ = 0.0, peckDepth = 0.0, retractZ = m_retractZ;
    ar >> topZ >> peckDepth;
    if (version >= 2)
        ar >> retractZ;
    m_topZ = topZ;
    m_peckDepth = peckDepth;
    m_retractZ = retractZ;
}
