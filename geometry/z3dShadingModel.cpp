/*
 * Prepares the constants of the light model once, so that lighting a normal takes no square root:
 * directions are normalised and the colour word is split into channels here, and Shade only hands
 * them to ShadeChannels.
 */
#include "geometry/z3dShadingModel.h"

#include <cmath>
#include <cstring>

namespace {

// Takes a copy because Normalize works in place; returning it lets const members be set in an
// initialiser list.
geVector3 Normalised(geVector3 v) {
    v.Normalize();
    return v;
}

} // namespace

z3dShadingModel::z3dShadingModel(uint32_t colour, const Light& light)
    : z3dShadingModel(colour, light.diffuse, light.specular, light.shininess, light.ambient, light.direction,
                      light.specularIntensity, light.viewDirection) {}

// m_half reads m_light, so m_light must stay declared before it. The view direction is added at
// its given length, so a non-unit one tilts the half vector. The intensity loses its fraction:
// 140.9 lights as 140.
z3dShadingModel::z3dShadingModel(uint32_t colour, double diffuse, double specular, int shininess,
                                 double ambient, const geVector3& lightDirection, double specularIntensity,
                                 const gePoint3& viewDirection)
    : m_view(viewDirection), m_ambient(ambient), m_specularIntensity(specularIntensity),
      m_specularIntensityInt(int(specularIntensity)), m_light(Normalised(lightDirection)),
      m_half(Normalised(m_light + geVector3(viewDirection.x, viewDirection.y, viewDirection.z))),
      m_colour(colour), m_c0(int(colour & 0xFF)), m_c1(int((colour >> 8) & 0xFF)),
      m_c2(int((colour >> 16) & 0xFF)), m_diffuse(diffuse), m_specular(specular), m_shininess(shininess) {}

// Bits 24 to 31 of the colour word are not passed on.
uint32_t z3dShadingModel::Shade(const geVector3& n) const {
    return ShadeChannels(n.x, n.y, n.z, m_c0, m_c1, m_c2);
}
