#pragma once
// The job's material block as outputs see it: its box and its origins.  A plain copy taken
// when an output run starts.  Lengths are in the job's units.
#include <array>
#include <cstdint>
#include <limits>

struct mcOutputPoint2 {
    double x = 0.0;
    double y = 0.0;
};

class mcOutputMaterial {
public:
    enum XYOrigin : int32_t { BOTTOM_LEFT = 0, BOTTOM_RIGHT = 1, TOP_RIGHT = 2, TOP_LEFT = 3, CENTRE = 4 };
    enum ZOrigin : int32_t { Z_TOP = 0, Z_CENTRE = 1, Z_BOTTOM = 2 };
    using Corner = std::array<double, 3>;

    // An empty block (every box value at the largest double): the job has no material.
    mcOutputMaterial() = default;
    mcOutputMaterial(bool inMM, const Corner& minimum, const Corner& maximum, int32_t xyOrigin,
                     int32_t zOrigin)
        : m_inMM(inMM), m_min(minimum), m_max(maximum), m_xyOrigin(xyOrigin), m_zOrigin(zOrigin) {}

    bool IsInMM() const { return m_inMM; }
    bool HasBox() const;
    const Corner& GetMin() const { return m_min; }
    const Corner& GetMax() const { return m_max; }
    int32_t GetXYOrigin() const { return m_xyOrigin; }
    int32_t GetZOrigin() const { return m_zOrigin; }

    // Z extent of the box; 0 for an empty box.
    double GetThickness() const;
    // Z of the material top by the Z origin: 0, thickness / 2 or thickness.
    double GetMaterialSurfaceZ() const;
    // The corner (or the centre) of the box the XY origin names; (0, 0) for an empty box.
    mcOutputPoint2 GetActualXYOrigin() const;

private:
    static constexpr double kEmpty = std::numeric_limits<double>::max();

    bool m_inMM = true;
    Corner m_min{kEmpty, kEmpty, kEmpty};
    Corner m_max{kEmpty, kEmpty, kEmpty};
    int32_t m_xyOrigin = BOTTOM_LEFT;
    int32_t m_zOrigin = Z_TOP;
};
