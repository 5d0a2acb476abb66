#include "model/rlfDrawableRelief.h"

#include "model/cmLzmaMeshBlockCodec.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL_VERSIONABLE(rlfDrawableRelief, z3dDrawable, 1)

namespace {
// The drawn box reaches this far (job units) above and below the heights.
constexpr double kBoundsMargin = 0.00001;
} // namespace

bool rlfDrawableRelief::GetHeightRange(float& low, float& high) {
    if (!cmMeshModel::GetHeightRange(low, high))
        return false;
    if (m_clipDepth > 0.0f) {
        if (m_clipTopLevel > high)
            high = m_clipTopLevel;
        if (high - m_clipDepth < low)
            low = high - m_clipDepth;
    }
    return true;
}

void rlfDrawableRelief::InvalidateHeightRange() {
    cmMeshModel::InvalidateHeightRange();
    InvalidateBounds();
}

void rlfDrawableRelief::SetLevels(float topLevel, float depth) {
    m_clipTopLevel = topLevel;
    m_clipDepth = depth;
    InvalidateHeightRange();
    HeightsChanged(false);
}

void rlfDrawableRelief::HeightsChanged(bool sizeChanged) {
    InvalidateBounds();
    if (sizeChanged && m_texture)
        m_texture->SetGridSize(GetNX(), GetNY());
}

void rlfDrawableRelief::SetTexture(z3dTextureImage* texture) {
    m_textureFile.clear();
    m_texture = texture;
    if (m_texture)
        m_texture->SetGridSize(GetNX(), GetNY());
}

bool rlfDrawableRelief::CalculateBounds() {
    float low = 0.0f, high = 0.0f;
    if (!GetHeightRange(low, high))
        low = high = 0.0f;
    m_bounds.SetInvalid();
    if (!IsAllocated())
        return true;
    const double z = GetOriginZ();
    m_bounds.Merge(gePoint3(GetOriginX(), GetOriginY(), low - kBoundsMargin + z));
    m_bounds.Merge(gePoint3(GetOriginX() + GetWidth(), GetOriginY() + GetHeight(), high + kBoundsMargin + z));
    return true;
}

void rlfDrawableRelief::Serialize(Archive& ar) {
    const cmLzmaMeshBlockCodec codec;
    if (ar.IsStoring()) {
        ar << kVersion << m_solidColour << m_textureFile << m_clipDepth << m_clipTopLevel;
        WriteToArchive(ar, &codec);
        ar << uint8_t(m_lighting ? 1 : 0) << m_planeAmount << m_planeColour;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcToolpath::rlfDrawableRelief");
    ar >> m_solidColour >> m_textureFile >> m_clipDepth >> m_clipTopLevel;
    ReadFromArchive(ar, &codec);
    if (version >= 2) {
        m_lighting = ar.Read<uint8_t>() != 0;
        ar >> m_planeAmount >> m_planeColour;
    } else if (version == 1) {
        m_lighting = false;
        m_planeAmount = kVersion1PlaneAmount;
    }
    HeightsChanged(true);
}
