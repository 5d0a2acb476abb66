#pragma once
// The job's stock: its units, its box in drawing coordinates, where X = Y = 0 lies on it and
// where Z = 0 lies.  The block turns depths below the material surface into absolute Z and
// back, which every toolpath and post-processor relies on.  The empty box means that no
// material is set up yet; every derived size of an empty block is 0.
//
// The application's block passes every change of its units on to the application (its
// unitsChanged hook), so that the application's unit flag follows the job's.
//
// Archive form (version 5): int32 version, byte InMM, byte "Z origin on the surface", doubles
// min X, Y, Z, max X, Y, Z, int32 XY origin, int32 Z origin.
#include "geometry/geBox3.h"
#include "geometry/gePoint2.h"
#include "platform/SerialObject.h"

#include <QString>

#include <functional>

class utJobContext;
class utParameterList;

enum mcMBXYOrigin : int32_t {
    BLC = 0,    // bottom-left corner
    BRC = 1,    // bottom-right corner
    TRC = 2,    // top-right corner
    TLC = 3,    // top-left corner
    CENTRE = 4, // centre of the block
};

enum mcMBZOrigin : int32_t {
    Z_TOP = 0,    // Z zero on the material surface
    Z_CENTRE = 1, // half way through
    Z_BOTTOM = 2, // on the machine table
};

class mcMaterialBlock : public SerialObject {
    GX_DECLARE_SERIAL(mcMaterialBlock)
public:
    static constexpr int32_t kVersion = 5;
    // The block of a new job when nothing is stored, by units.
    static constexpr double kDefaultSizeMM = 250.0;
    static constexpr double kDefaultThicknessMM = 10.0;
    static constexpr double kDefaultSizeInch = 10.0;
    static constexpr double kDefaultThicknessInch = 0.5;

    // Inches, the empty box, BLC, Z_TOP.
    mcMaterialBlock();
    // The empty block in `job`'s units whose every later change of units is passed to
    // `unitsChanged` (the application's block).
    mcMaterialBlock(const utJobContext& job, std::function<void(bool inMM)> unitsChanged);
    // Copies the four fields; a copy of the application's block is an ordinary block.
    mcMaterialBlock(const mcMaterialBlock& other);
    mcMaterialBlock& operator=(const mcMaterialBlock& other);
    ~mcMaterialBlock() override;

    static bool IsValidXYOrigin(int mode) { return mode >= BLC && mode <= CENTRE; }
    static bool IsValidZOrigin(int mode) { return mode >= Z_TOP && mode <= Z_BOTTOM; }

    bool IsInMM() const { return m_inMM; }
    bool IsEmpty() const { return m_box.IsInvalid(); }
    const geBox3& GetBox() const { return m_box; }
    int GetXYOrigin() const { return m_xyOrigin; }
    int GetZOrigin() const { return m_zOrigin; }

    double GetWidth() const;
    double GetHeight() const;
    double GetThickness() const;
    // Z of the material surface: 0 (Z_TOP), t / 2 (Z_CENTRE), t (Z_BOTTOM).
    double GetMaterialSurfaceZ() const;

    // `z` relative to the material surface made absolute.
    double CalcAbsoluteZ(double z) const;
    // The absolute Z of a depth below the surface.
    double CalcAbsoluteZFromDepth(double depth) const { return CalcAbsoluteZ(-depth); }
    // The depth below the surface of an absolute Z.
    double CalcDepthFromAbsoluteZ(double z) const { return GetMaterialSurfaceZ() - z; }

    // The bottom-left corner of a width x height block whose XY origin (this block's mode) lies
    // at `origin`, and the inverse.
    gePoint2 BlcFromOrigin(double width, double height, const gePoint2& origin) const;
    gePoint2 OriginFromBlc(double width, double height, const gePoint2& corner) const;
    // Where X = Y = 0 lies, in drawing coordinates; unset for an empty block.
    gePoint2 GetActualXYOrigin() const;

    // Lays the block out afresh; false (and nothing changed) for a size not above 0 or an
    // origin mode out of range.
    bool Setup(bool inMM, double width, double height, double thickness, int xyOrigin,
               const gePoint2& originPoint, int zOrigin);
    // The Z range of the current Z origin for thickness `t`; false for t <= 0 or an empty block.
    bool SetThickness(double t);
    // False for a mode out of range; an empty block only takes the mode.
    bool SetZOrigin(int mode);
    // False for a mode out of range or an empty block.
    bool SetXYOrigin(int mode, const gePoint2& originPoint);
    // With `convert`, a set-up block is scaled into the new units about the drawing origin.
    void SetInMM(bool inMM, bool convert);

    // "InMM", "ZOrigin", "XYOrigin", "MinX" ... "MaxZ"; nothing for an empty block.
    void WriteParameters(utParameterList& list) const;
    // The block from those keys (older "ZOriginOnSurface" and "XYOriginInBlc" understood);
    // missing sizes give the new-job block of the units read, laid out for the Z origin, and so
    // do stored corners that make no block (a maximum not above its minimum, not a number).
    void ReadParameters(utParameterList& list);
    // The same keys in a settings section ("NewFileMaterialBlock" holds a new job's block).
    void LoadFromRegistry(const QString& section);
    void SaveToRegistry(const QString& section) const;
    // Back to the empty box (no material set up); units and origin modes stay.
    void SetEmpty();

    void Serialize(Archive& ar) override;

private:
    // The Z range of a block of thickness t under a Z origin.
    static void ZRange(int zOrigin, double t, double& minZ, double& maxZ);
    // Every change of the units flag passes here, so that the units-changed hook hears of it.
    void StoreInMM(bool inMM);

    bool m_inMM = false;
    geBox3 m_box;
    int32_t m_xyOrigin = BLC;
    int32_t m_zOrigin = Z_TOP;
    std::function<void(bool inMM)> m_unitsChanged; // not copied
};
