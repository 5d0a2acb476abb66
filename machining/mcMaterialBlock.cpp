/*
 * Keeps the block of material as a box with a unit flag and two modes telling where X, Y and Z
 * zero lie on it. The box is the only record of size and position; the origin point and the
 * surface height are worked out from it and the modes. Setup lays out a whole block, and changes
 * of XY origin or converted units go back through it, while thickness and Z origin redo the Z
 * range alone. Settings and archives hold the box corners, which are put back without Setup after
 * checks of their own. Each change of unit goes through StoreInMM, which informs the owner's
 * callback.
 */
#include "machining/mcMaterialBlock.h"

#include "machining/mcUnits.h"
#include "platform/Archive.h"
#include "util/utJobContext.h"
#include "util/utParameterList.h"
#include "util/utSettingsParameters.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

GX_IMPLEMENT_SERIAL(mcMaterialBlock, SerialObject, 1)

mcMaterialBlock::mcMaterialBlock() = default;

// The unit is taken over from the job, so the callback is not called here.
mcMaterialBlock::mcMaterialBlock(const utJobContext& job, std::function<void(bool inMM)> unitsChanged)
    : m_inMM(job.InMM()), m_unitsChanged(std::move(unitsChanged)) {}

// The callback is not copied: changing the unit of a copy must not tell the original's owner.
mcMaterialBlock::mcMaterialBlock(const mcMaterialBlock& other)
    : SerialObject(other), m_inMM(other.m_inMM), m_box(other.m_box), m_xyOrigin(other.m_xyOrigin),
      m_zOrigin(other.m_zOrigin) {}

mcMaterialBlock& mcMaterialBlock::operator=(const mcMaterialBlock& other) {
    // The target keeps its own callback, which runs here with the new unit while the box is still
    // the old one.
    StoreInMM(other.m_inMM);
    m_box = other.m_box;
    m_xyOrigin = other.m_xyOrigin;
    m_zOrigin = other.m_zOrigin;
    return *this;
}

mcMaterialBlock::~mcMaterialBlock() = default;

// The flag is set first, so a callback that asks the block finds the new unit. It is called even
// when the unit stays the same.
void mcMaterialBlock::StoreInMM(bool inMM) {
    m_inMM = inMM;
    if (m_unitsChanged)
        m_unitsChanged(inMM);
}

// ---- Sizes and heights --------------------------------------------------------------------------

double mcMaterialBlock::GetWidth() const {
    return m_box.XLength();
}
double mcMaterialBlock::GetHeight() const {
    return m_box.YLength();
}
double mcMaterialBlock::GetThickness() const {
    return m_box.ZLength();
}

// Must agree with the upper limit given by ZRange: a block 20 thick has its surface at 0, 10 or 20
// for top, centre and bottom.
double mcMaterialBlock::GetMaterialSurfaceZ() const {
    switch (m_zOrigin) {
    case Z_CENTRE:
        return GetThickness() / 2.0;
    case Z_BOTTOM:
        return GetThickness();
    default:
        return 0.0;
    }
}

// Takes a height relative to the surface, negative below it: -5 in a block 20 thick with a centre
// origin is -5 + 10 = 5.
double mcMaterialBlock::CalcAbsoluteZ(double z) const {
    if (!IsValidZOrigin(m_zOrigin))
        return 0.0;
    return z + GetMaterialSurfaceZ();
}

// A thickness of 20 gives -20 to 0, -10 to 10 or 0 to 20. An unknown mode gives a range of no
// height.
void mcMaterialBlock::ZRange(int zOrigin, double t, double& minZ, double& maxZ) {
    switch (zOrigin) {
    case Z_TOP:
        minZ = -t;
        maxZ = 0.0;
        break;
    case Z_CENTRE:
        minZ = -t / 2.0;
        maxZ = t / 2.0;
        break;
    case Z_BOTTOM:
        minZ = 0.0;
        maxZ = t;
        break;
    default:
        minZ = maxZ = 0.0;
        break;
    }
}

// ---- XY origin ----------------------------------------------------------------------------------

gePoint2 mcMaterialBlock::BlcFromOrigin(double width, double height, const gePoint2& origin) const {
    switch (m_xyOrigin) {
    case BRC:
        return {origin.x - width, origin.y};
    case TRC:
        return {origin.x - width, origin.y - height};
    case TLC:
        return {origin.x, origin.y - height};
    case CENTRE:
        return {origin.x - width / 2.0, origin.y - height / 2.0};
    default:
        return origin;
    }
}

// The exact inverse of BlcFromOrigin; a mode added to one needs its counterpart in the other, or
// SetInMM would move the block.
gePoint2 mcMaterialBlock::OriginFromBlc(double width, double height, const gePoint2& corner) const {
    switch (m_xyOrigin) {
    case BRC:
        return {corner.x + width, corner.y};
    case TRC:
        return {corner.x + width, corner.y + height};
    case TLC:
        return {corner.x, corner.y + height};
    case CENTRE:
        return {corner.x + width / 2.0, corner.y + height / 2.0};
    default:
        return corner;
    }
}

gePoint2 mcMaterialBlock::GetActualXYOrigin() const {
    if (IsEmpty())
        return gePoint2();
    return OriginFromBlc(GetWidth(), GetHeight(), m_box.min.XY());
}

// ---- Laying out ---------------------------------------------------------------------------------

bool mcMaterialBlock::Setup(bool inMM, double width, double height, double thickness, int xyOrigin,
                            const gePoint2& originPoint, int zOrigin) {
    // All checks come before the first change, so a refused call leaves the block as it was and
    // the callback uncalled. The negated comparisons also refuse values that are no number.
    if (!(width > 0.0) || !(height > 0.0) || !(thickness > 0.0) || !IsValidXYOrigin(xyOrigin) ||
        !IsValidZOrigin(zOrigin))
        return false;
    StoreInMM(inMM);
    // Has to be stored before BlcFromOrigin is called, which reads the mode from the member.
    m_xyOrigin = xyOrigin;
    m_zOrigin = zOrigin;
    const gePoint2 corner = BlcFromOrigin(width, height, originPoint);
    double minZ = 0.0, maxZ = 0.0;
    ZRange(zOrigin, thickness, minZ, maxZ);
    m_box = geBox3(gePoint3(corner.x, corner.y, minZ), gePoint3(corner.x + width, corner.y + height, maxZ));
    return true;
}

bool mcMaterialBlock::SetThickness(double t) {
    if (!(t > 0.0) || IsEmpty())
        return false;
    // Writes straight into the box, leaving X and Y alone. Z zero stays on the same face: with a
    // top origin, going from 20 to 30 changes -20..0 into -30..0.
    ZRange(m_zOrigin, t, m_box.min.z, m_box.max.z);
    return true;
}

bool mcMaterialBlock::SetZOrigin(int mode) {
    if (!IsValidZOrigin(mode))
        return false;
    if (mode == m_zOrigin)
        return true;
    m_zOrigin = mode;
    // The thickness still comes from the old box, which is then laid out anew for the new mode:
    // -20..0 becomes 0..20 from top to bottom. An empty block only remembers the mode.
    SetThickness(GetThickness());
    return true;
}

bool mcMaterialBlock::SetXYOrigin(int mode, const gePoint2& originPoint) {
    if (IsEmpty() || !IsValidXYOrigin(mode))
        return false;
    // The size is kept and the block moves, so that the point named by the new mode lies on
    // originPoint.
    return Setup(m_inMM, GetWidth(), GetHeight(), GetThickness(), mode, originPoint, m_zOrigin);
}

void mcMaterialBlock::SetInMM(bool inMM, bool convert) {
    if (inMM == m_inMM)
        return;
    // Without conversion the numbers stay and only their unit changes: 100 mm becomes 100 inches.
    if (!convert || IsEmpty()) {
        StoreInMM(inMM);
        return;
    }
    // Reads m_inMM at each call, so everything must be scaled before Setup stores the new unit;
    // after that, old and new unit would be equal. Z positions need no scaling, as Setup derives
    // them from the thickness.
    auto scaled = [&](double value) { return mcConvertLength(value, m_inMM, inMM); };
    const gePoint2 corner(scaled(m_box.min.x), scaled(m_box.min.y));
    const double width = scaled(GetWidth());
    const double height = scaled(GetHeight());
    const double thickness = scaled(GetThickness());
    // Setup expects an origin point, so the scaled corner is turned into one and Setup turns it
    // back. If Setup refuses, the unit still changes and the box keeps its numbers.
    if (!Setup(inMM, width, height, thickness, m_xyOrigin, OriginFromBlc(width, height, corner), m_zOrigin))
        StoreInMM(inMM);
}

// ---- Settings -----------------------------------------------------------------------------------

void mcMaterialBlock::WriteParameters(utParameterList& list) const {
    if (IsEmpty())
        return;
    list.SetBool(QStringLiteral("InMM"), m_inMM);
    list.SetInt(QStringLiteral("ZOrigin"), m_zOrigin);
    list.SetInt(QStringLiteral("XYOrigin"), m_xyOrigin);
    list.SetDouble(QStringLiteral("MinX"), m_box.min.x);
    list.SetDouble(QStringLiteral("MinY"), m_box.min.y);
    list.SetDouble(QStringLiteral("MinZ"), m_box.min.z);
    list.SetDouble(QStringLiteral("MaxX"), m_box.max.x);
    list.SetDouble(QStringLiteral("MaxY"), m_box.max.y);
    list.SetDouble(QStringLiteral("MaxZ"), m_box.max.z);
}

namespace {
// ZOriginOnSurface and XYOriginInBlc are only read, as substitutes for the integer modes;
// WriteParameters does not write them. A new setting has to be added here as well as in the two
// parameter methods.
const utSettingsKey kMaterialBlockKeys[] = {
    {"InMM", UTP_BOOL},          {"ZOrigin", UTP_INT}, {"XYOrigin", UTP_INT}, {"ZOriginOnSurface", UTP_BOOL},
    {"XYOriginInBlc", UTP_BOOL}, {"MinX", UTP_DOUBLE}, {"MinY", UTP_DOUBLE},  {"MinZ", UTP_DOUBLE},
    {"MaxX", UTP_DOUBLE},        {"MaxY", UTP_DOUBLE}, {"MaxZ", UTP_DOUBLE},
};
} // namespace

void mcMaterialBlock::LoadFromRegistry(const QString& section) {
    utParameterList list;
    utReadSettingsSection(section, kMaterialBlockKeys, list);
    ReadParameters(list);
}

void mcMaterialBlock::SaveToRegistry(const QString& section) const {
    utParameterList list;
    WriteParameters(list);
    utWriteSettingsSection(section, list);
}

// Unit and origin modes stay, ready for the next block.
void mcMaterialBlock::SetEmpty() {
    m_box = geBox3();
}

void mcMaterialBlock::ReadParameters(utParameterList& list) {
    // Comes first because the default sizes below depend on the unit.
    const bool inMM = list.GetBool(QStringLiteral("InMM"), m_inMM, false);

    // The integer mode wins. The flag counts only in its absence, and can tell top from bottom but
    // not express the centre.
    int zOrigin = m_zOrigin;
    if (list.ParameterExists(QStringLiteral("ZOrigin"), UTP_INT))
        zOrigin = list.GetInt(QStringLiteral("ZOrigin"), m_zOrigin, false);
    else if (list.ParameterExists(QStringLiteral("ZOriginOnSurface"), UTP_BOOL))
        zOrigin =
            list.GetBool(QStringLiteral("ZOriginOnSurface"), m_zOrigin == Z_TOP, false) ? Z_TOP : Z_BOTTOM;
    int xyOrigin = m_xyOrigin;
    if (list.ParameterExists(QStringLiteral("XYOrigin"), UTP_INT))
        xyOrigin = list.GetInt(QStringLiteral("XYOrigin"), m_xyOrigin, false);
    else if (list.ParameterExists(QStringLiteral("XYOriginInBlc"), UTP_BOOL))
        xyOrigin = list.GetBool(QStringLiteral("XYOriginInBlc"), m_xyOrigin == BLC, false) ? BLC : CENTRE;
    // A stored mode out of range is not ours to guess at: the block keeps its own.
    if (IsValidZOrigin(zOrigin))
        m_zOrigin = zOrigin;
    if (IsValidXYOrigin(xyOrigin))
        m_xyOrigin = xyOrigin;

    const double size = inMM ? kDefaultSizeMM : kDefaultSizeInch;
    const double thickness = inMM ? kDefaultThicknessMM : kDefaultThicknessInch;
    // Without stored heights the default thickness lies where the Z origin puts it, so that
    // the surface of the new block is where its depths are measured from.
    double defaultMinZ = 0.0, defaultMaxZ = 0.0;
    // Uses the mode settled just above, so it must not move ahead of it.
    ZRange(m_zOrigin, thickness, defaultMinZ, defaultMaxZ);
    const gePoint3 min(list.GetDouble(QStringLiteral("MinX"), 0.0, false),
                       list.GetDouble(QStringLiteral("MinY"), 0.0, false),
                       list.GetDouble(QStringLiteral("MinZ"), defaultMinZ, false));
    // Each missing value gets its own default: a list with only MaxX = 300 gives 0 to 300 in X and
    // the default size in Y.
    const gePoint3 max(list.GetDouble(QStringLiteral("MaxX"), size, false),
                       list.GetDouble(QStringLiteral("MaxY"), size, false),
                       list.GetDouble(QStringLiteral("MaxZ"), defaultMaxZ, false));
    StoreInMM(inMM);
    // Stored corners that make no block (a maximum not above its minimum, a value that is no
    // number) would start every new job with a negative or empty block: the defaults stand.
    const bool usable = std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(min.z) &&
                        std::isfinite(max.x) && std::isfinite(max.y) && std::isfinite(max.z) &&
                        max.x > min.x && max.y > min.y && max.z > min.z;
    // One bad value discards all six, since mixing stored and default corners could again give no
    // block. The unit and modes read above are kept.
    m_box = usable ? geBox3(min, max)
                   : geBox3(gePoint3(0.0, 0.0, defaultMinZ), gePoint3(size, size, defaultMaxZ));
}

// ---- Archive ------------------------------------------------------------------------------------

void mcMaterialBlock::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The flag after the unit repeats part of the Z origin written in full at the end. It has
        // to keep its place, as loading reads it for every version.
        ar << kVersion << m_inMM << (m_zOrigin == Z_TOP) << m_box.min.x << m_box.min.y << m_box.min.z
           << m_box.max.x << m_box.max.y << m_box.max.z << m_xyOrigin << m_zOrigin;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcMaterialBlock::Serialize");
    if (version < 1)
        ThrowWrongVersion("mcMaterialBlock::Serialize");
    const bool inMM = ar.Read<bool>();
    int32_t zOrigin = ar.Read<bool>() ? Z_TOP : Z_BOTTOM;
    gePoint3 min, max;
    for (double* value : {&min.x, &min.y, &min.z, &max.x, &max.y, &max.z})
        *value = ar.ReadFinite("mcMaterialBlock corner");
    // Version 1 holds no XY origin, so the block's present mode stands; versions 2 and 3 hold a
    // flag, later ones the mode itself.
    int32_t xyOrigin = m_xyOrigin;
    if (version == 2 || version == 3)
        xyOrigin = ar.Read<bool>() ? BLC : CENTRE;
    if (version >= 4) {
        xyOrigin = ar.Read<int32_t>();
        if (!IsValidXYOrigin(xyOrigin))
            throw ArchiveError("mcMaterialBlock::Serialize - XY origin " + std::to_string(xyOrigin) +
                               " out of range");
    }
    if (version >= 5) {
        // Replaces the value taken from the flag, which cannot express a centre origin.
        zOrigin = ar.Read<int32_t>();
        if (!IsValidZOrigin(zOrigin))
            throw ArchiveError("mcMaterialBlock::Serialize - Z origin " + std::to_string(zOrigin) +
                               " out of range");
    }
    // Members change only from here on, after everything has been read and checked, so an archive
    // error leaves the block and its owner untouched.
    StoreInMM(inMM);
    m_zOrigin = zOrigin;
    m_xyOrigin = xyOrigin;
    // The old box must be cleared, or merging would stretch it to the new corners instead of
    // replacing it.
    m_box.SetInvalid();
    m_box.Merge(min);
    m_box.Merge(max);
}
