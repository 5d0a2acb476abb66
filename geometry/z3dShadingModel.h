#pragma once
// The light model of software-shaded surfaces (reliefs and the height-grid drawable): Blinn-Phong
// with ambient, diffuse and specular terms, one fixed light direction and one fixed viewing
// direction.  Set up once per frame, then
// evaluated for millions of normals, from any number of threads (immutable after construction).
//
// Colour words keep their byte order: the three low bytes are lit alike and each goes back to
// the byte it came from, so a 0x00RRGGBB word comes back as one and a 0x00BBGGRR word likewise.
// Channels are capped at 254.  Cost: two dot products and a few multiplications when lit.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

#include <cmath>
#include <cstdint>
#include <cstring>

class z3dShadingModel {
public:
    // The highest channel value a lit colour takes.
    static constexpr int kMaxChannel = 254;

    struct Light {
        double diffuse = 0.55;
        double specular = 0.6;
        int shininess = 7;
        double ambient = 0.4;
        geVector3 direction{0.0, 0.0, 1.0}; // towards the light; normalised here
        double specularIntensity = 140.0;
        gePoint3 viewDirection{0.0, 0.0, 1.0}; // towards the viewer; stored unchanged
    };

    z3dShadingModel(uint32_t colour, const Light& light);
    z3dShadingModel(uint32_t colour, double diffuse, double specular, int shininess, double ambient,
                    const geVector3& lightDirection, double specularIntensity, const gePoint3& viewDirection);

    // The model's colour lit for a unit normal.
    uint32_t Shade(const geVector3& normal) const;
    // `colour` lit for a unit normal (inline: reliefs call it for every pixel).
    uint32_t ShadeColour(const geVector3& normal, uint32_t colour) const {
        return ShadeChannels(normal.x, normal.y, normal.z, int(colour & 0xFF), int((colour >> 8) & 0xFF),
                             int((colour >> 16) & 0xFF));
    }
    uint32_t Shade(double nx, double ny, double nz) const {
        return ShadeChannels(nx, ny, nz, m_c0, m_c1, m_c2);
    }

    // The nearest multiple of 1/65536 of `value`, then its integer part (towards minus
    // infinity), capped at 254: the rounding of every lit channel.
    static int ToChannel(double value);

    const geVector3& GetLightDirection() const { return m_light; }
    const geVector3& GetHalfVector() const { return m_half; }

    // The terms Shade uses, for kernels that light many normals at once and must match it to the
    // byte: the specular term is (h^shininess x specular) x whole intensity, in that order.
    double GetAmbient() const { return m_ambient; }
    double GetDiffuse() const { return m_diffuse; }
    double GetSpecular() const { return m_specular; }
    int GetShininess() const { return m_shininess; }
    int GetWholeSpecularIntensity() const { return m_specularIntensityInt; }
    // Channel k (0..2) of the model's colour: byte k of the colour word.
    int GetChannel(int k) const { return k == 0 ? m_c0 : k == 1 ? m_c1 : m_c2; }

    // `base` raised to `exponent`: by squaring for the usual small whole exponents (a handful of
    // multiplications instead of a logarithm and an exponential; equal to within rounding),
    // through exp and log otherwise.
    static double PowerOf(double base, int exponent);

private:
    uint32_t ShadeChannels(double nx, double ny, double nz, int c0, int c1, int c2) const;

    gePoint3 m_view;
    double m_ambient;
    double m_specularIntensity;
    int m_specularIntensityInt;
    geVector3 m_light;
    geVector3 m_half;
    uint32_t m_colour;
    int m_c0, m_c1, m_c2;
    double m_diffuse;
    double m_specular;
    int m_shininess;
};

inline double z3dShadingModel::PowerOf(double base, int exponent) {
    if (exponent < 0 || exponent > 64)
        return std::exp(exponent * std::log(base));
    double result = 1.0;
    for (int e = exponent; e > 0; e >>= 1) {
        if (e & 1)
            result *= base;
        base *= base;
    }
    return result;
}

inline int z3dShadingModel::ToChannel(double value) {
    // Adding 1.5 * 2^36 leaves 16 fraction bits in the low word of the double's mantissa: the
    // integer part comes out without the slow float-to-int conversion.
    constexpr double kMagic = 1.5 * 68719476736.0;
    const double shifted = value + kMagic;
    uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    const int channel = int(int32_t(uint32_t(bits)) >> 16);
    return channel > kMaxChannel ? kMaxChannel : channel;
}

inline uint32_t z3dShadingModel::ShadeChannels(double nx, double ny, double nz, int c0, int c1,
                                               int c2) const {
    const double d = nx * m_light.x + ny * m_light.y + nz * m_light.z;
    double diffuse = 0.0;
    double specular = 0.0;
    if (d > 0.0) {
        diffuse = d * m_diffuse;
        const double h = std::fabs(nx * m_half.x + ny * m_half.y + nz * m_half.z);
        specular = PowerOf(h, m_shininess) * m_specular * m_specularIntensityInt;
    }
    const double lit = m_ambient + diffuse;
    const uint32_t r0 = uint32_t(ToChannel(specular + lit * c0));
    const uint32_t r1 = uint32_t(ToChannel(specular + lit * c1));
    const uint32_t r2 = uint32_t(ToChannel(specular + lit * c2));
    return r0 | r1 << 8 | r2 << 16;
}
