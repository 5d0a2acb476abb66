/*
 * Computes the lit colour of a surface from its unit normal. The constructor prepares the unit
 * light and half vectors and splits the colour into three channels; both Shade and ShadeColour
 * then run through ShadeChannels, which rounds each channel with ToChannel.
 */
#include "view3d/z3dShadingModel.h"

#include <cmath>
#include <cstring>

namespace {

// Works on a copy, so that a vector can be normalised inside the initialiser list.
geVector3 Normalised(geVector3 v) {
    v.Normalize();
    return v;
}

} // namespace

z3dShadingModel::z3dShadingModel(uint32_t colour, const Light& light)
    : z3dShadingModel(colour, light.diffuse, light.specular, light.shininess, light.ambient, light.direction,
                      light.specularIntensity, light.viewDirection) {}

// m_half is built from m_light, so m_light must stay declared before it. The view direction is
// added at its given length, so a longer one pulls the half vector towards the viewer. The
// specular intensity is cut to an integer: 140.9 lights as 140.
z3dShadingModel::z3dShadingModel(uint32_t colour, double diffuse, double specular, int shininess, double ambient,
                                 const geVector3& lightDirection, double specularIntensity,
                                 const gePoint3& viewDirection)
    : m_view(viewDirection), m_ambient(ambient), m_specularIntensity(specularIntensity),
      m_specularIntensityInt(int(specularIntensity)), m_light(Normalised(lightDirection)),
      m_half(Normalised(m_light + geVector3(viewDirection.x, viewDirection.y, viewDirection.z))),
      m_colour(colour), m_c0(int(colour & 0xFF)), m_c1(int((colour >> 8) & 0xFF)), m_c2(int((colour >> 16) & 0xFF)),
      m_diffuse(diffuse), m_specular(specular), m_shininess(shininess) {}

int z3dShadingModel::ToChannel(double value) {
    // Adding 1.5 * 2^36 leaves 16 fraction bits in the low word of the double's mantissa: the
    // integer part comes out without the slow float-to-int conversion.
    constexpr double kMagic = 1.5 * 68719476736.0;
    // The factor 1.5 keeps the sum between 2^36 and 2^37 for negative values too. 100.5 puts
    // 0x00648000 in the low word, and the shift leaves 0x64 = 100. The value must lie within about
    // +-32768, or the low word wraps.
    const double shifted = value + kMagic;
    uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    const int channel = int(int32_t(uint32_t(bits)) >> 16);
    return channel > kMaxChannel ? kMaxChannel : channel;
}

uint32_t z3dShadingModel::ShadeChannels(double nx, double ny, double nz, int c0, int c1, int c2) const {
    const double d = nx * m_light.x + ny * m_light.y + nz * m_light.z;
    double diffuse = 0.0;
    double specular = 0.0;
    // A surface turned away from the light keeps the ambient part only.
    if (d > 0.0) {
        diffuse = d * m_diffuse;
        const double h = std::fabs(nx * m_half.x + ny * m_half.y + nz * m_half.z);
        // h to the power m_shininess; for h = 0 and a positive shininess the log is minus infinity
        // and the exp gives 0.
        specular = std::exp(m_shininess * std::log(h)) * m_specular * m_specularIntensityInt;
    }
    const double lit = m_ambient + diffuse;
    // The highlight is added equally to all three channels. With the default light and a normal
    // straight at it, a channel of 100 gives 84 + 0.95 * 100 = 179, and one of 200 gives 274,
    // capped at 254.
    const uint32_t r0 = uint32_t(ToChannel(specular + lit * c0));
    const uint32_t r1 = uint32_t(ToChannel(specular + lit * c1));
    const uint32_t r2 = uint32_t(ToChannel(specular + lit * c2));
    return r0 | r1 << 8 | r2 << 16;
}

uint32_t z3dShadingModel::Shade(const geVector3& n) const { return ShadeChannels(n.x, n.y, n.z, m_c0, m_c1, m_c2); }

uint32_t z3dShadingModel::ShadeColour(const geVector3& n, uint32_t colour) const {
    return ShadeChannels(n.x, n.y, n.z, int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}
