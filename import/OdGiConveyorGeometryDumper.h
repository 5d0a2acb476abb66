#pragma once
// The geometry sink of a drawing import: receives the primitives of the vectorised drawing in
// drawing order (lightweight polylines with bulges, point polylines, shells, circles and arcs)
// plus a layer switch before each entity, and chains them into zdContour objects wrapped in
// gxCadContour drawing objects on the target's layers.
//
// Chaining: a primitive that starts within kOdChainGap of the pending chain's end continues it;
// anything else, a layer switch, a closed polyline or the sink's end flushes the chain.  A
// flushed chain whose ends meet is closed and flattened to z 0; every object made carries its
// chain's height in the attribute "DXF_Z" (0 where the chain's heights differ).
//
// Units: coordinates are taken over unchanged (one drawing unit is one job unit); only the
// contours' tolerance follows the job's units.  Layer names of a drawing ignore letter case, so
// the sink finds an entity's layer ignoring case and makes the layer on first use.
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class gxCadLayer;
class gxCadLayerManager;
class odaAuditInfo;
class zdContour;

// Attribute holding an imported object's height in the drawing.
inline constexpr const char* kOdHeightAttribute = "DXF_Z";
// Layer made when the target has none (a drawing with an empty layer table).
inline constexpr const char* kOdDefaultLayerName = "DXF Data";
// Gap (job units, whatever they are) within which a primitive continues the pending chain.
inline constexpr double kOdChainGap = 0.001;
// Tolerance of the contours made, by the job's units.
inline constexpr double kOdContourToleranceMM = 0.001;
inline constexpr double kOdContourToleranceInch = 0.00004;
// A closed polyline whose last vertex lies within this distance of its first needs no
// closing span.
inline constexpr double kOdRepeatedVertexTolerance = 1e-5;
// Below both, a normal counts as pointing along Z for the arbitrary-axis rule (DXF's 1/64).
inline constexpr double kOdArbitraryAxisLimit = 1.0 / 64.0;
// X axis components below this mark a normal pointing down (the OCS mirrors x).
inline constexpr double kOdMirroredAxisX = -0.999;
// Coordinate differences below this make two arc points one (drawing units).
inline constexpr double kOdSamePointEpsilon = 1e-6;
// A sweep below this (radians) is a full turn.
inline constexpr double kOdZeroSweep = 1e-12;

// A lightweight polyline as the vectoriser passes it: vertices in the entity's OCS plane
// (x, y), one bulge per vertex (the span leaving it), closed flag, normal and elevation.
struct odaLwPolyline {
    std::vector<gePoint2> vertices;
    std::vector<double> bulges;
    bool closed = false;
    geVector3 normal{0.0, 0.0, 1.0};
    double elevation = 0.0;
};

// The entity's X axis by DXF's arbitrary-axis rule, normalised.
geVector3 odaArbitraryXAxis(const geVector3& normal);

class OdGiConveyorGeometryDumper {
public:
    // target (not owned) receives the objects; an empty target first gets the layer "DXF Data".
    // audit (may be null) hears of rejected shell faces.
    OdGiConveyorGeometryDumper(gxCadLayerManager* target, bool jobInMM, odaAuditInfo* audit = nullptr);
    // Flushes the pending chain.
    ~OdGiConveyorGeometryDumper();
    OdGiConveyorGeometryDumper(const OdGiConveyorGeometryDumper&) = delete;
    OdGiConveyorGeometryDumper& operator=(const OdGiConveyorGeometryDumper&) = delete;

    // The entity's layer, found ignoring case and made when missing; switching flushes.
    void SetCurrentLayer(const QString& name);

    // transform (may be null) maps each vertex before the OCS mirror.
    void AddLightweightPolyline(const odaLwPolyline& polyline, const geMatrix3* transform);
    // Line chain through the points (their z dropped; the chain keeps its current z).
    void AddPolylineOutput(int count, const gePoint3* points);
    // Face list: runs of a count c (|c| used; negative marks a hole) and |c| vertex indices.
    // A face of three or more vertices is closed; a face with an index outside the vertex list,
    // or a run longer than the list, is dropped and reported.
    void AddShell(int vertexCount, const gePoint3* vertices, int faceListSize, const int32_t* faceList);
    void AddCircle(const gePoint3& centre, double radius, const geVector3& normal);
    void AddCircleThroughPoints(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3);
    // start, middle and end point of the arc.
    void AddArcThroughPoints(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3);
    // sweep in radians, anticlockwise about the normal; startVector from the centre (WCS).
    void AddArc(const gePoint3& centre, double radius, const geVector3& normal, const geVector3& startVector,
                double sweepRadians);

    void FlushPending();
    // Faces dropped by AddShell so far.
    int RejectedFaces() const { return m_rejectedFaces; }

    // The bulge of the arc from p1 to p3 through p2 (exact when p2 is the arc's middle).
    static double BulgeFromMidPoint(const gePoint2& p1, const gePoint2& p3, const gePoint2& p2);

private:
    zdContour& BeginOrContinue(const gePoint2& point);
    void AddToActiveLayer(std::unique_ptr<zdContour> contour, double heightZ);
    gxCadLayer* FindLayerIgnoringCase(const QString& name) const;

    gxCadLayerManager* m_target;
    odaAuditInfo* m_audit;
    double m_tolerance;
    // Every object's height attribute shares this name's characters (a big drawing makes
    // hundreds of thousands of objects).
    QString m_heightName;
    std::unique_ptr<zdContour> m_pending;
    int m_rejectedFaces = 0;
};
