#pragma once
// The light model of software-shaded surfaces: Blinn-Phong with ambient, diffuse and specular
// terms, one fixed light direction and one fixed viewing direction.  Set up once per frame, then
// evaluated for millions of normals, from any number of threads (immutable after construction).
//
// Colour words keep their byte order: the three low bytes are lit alike and each goes back to
// the byte it came from, so a 0x00RRGGBB word comes back as one and a 0x00BBGGRR word likewise.
// Channels are capped at 254.  Cost: one dot product, and a log and an exp when lit.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

#include <cstdint>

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
    // `colour` lit for a unit normal.
    uint32_t ShadeColour(const geVector3& normal, uint32_t colour) const;
    uint32_t Shade(double nx, double ny, double nz) const { return ShadeChannels(nx, ny, nz, m_c0, m_c1, m_c2); }

    // The nearest multiple of 1/65536 of `value`, then its integer part (towards minus
    // infinity), capped at 254: the rounding of every lit channel.
    static int ToChannel(double value);

    const geVector3& GetLightDirection() const { return m_light; }
    const geVector3& GetHalfVector() const { return m_half; }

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
