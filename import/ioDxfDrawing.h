#pragma once
// What the DXF reader keeps of a drawing for the vectoriser: the layer table, the blocks by
// name and the model-space entities, each with its layer name and extrusion (OCS normal) as
// the file gives them.  Names are UTF-8; block names are looked up ignoring case, as DXF
// compares them.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"
#include "geometry/zdSpanPool.h"
#include "import/ioDxfScanner.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum class ioDxfEntityKind { Line, Circle, Arc, Ellipse, Polyline, Spline, Insert };

struct ioDxfSplineData {
    int degree = 3;
    std::vector<double> knots;
    std::vector<double> weights; // empty when not rational
    std::vector<gePoint3> fitPoints;
    geVector3 startTangent, endTangent;
    bool hasStartTangent = false, hasEndTangent = false;
};

struct ioDxfInsertData {
    std::string block;
    double scaleX = 1.0, scaleY = 1.0;
    double rotationDegrees = 0.0;
    int columns = 1, rows = 1;
    double columnSpacing = 0.0, rowSpacing = 0.0;
};

struct ioDxfEntity {
    ioDxfEntityKind kind = ioDxfEntityKind::Line;
    std::string layer;
    geVector3 normal{0.0, 0.0, 1.0};
    bool paperSpace = false;

    // Line: the two ends.  Circle, arc, ellipse: points[0] is the centre (OCS for circles and
    // arcs, WCS for ellipses).  Polyline: the vertices (OCS for 2D polylines).  Spline: the
    // control points (WCS).  Insert: points[0] is the insertion point (OCS).
    std::vector<gePoint3> points;

    double radius = 0.0;     // circle, arc
    double startAngle = 0.0; // arc: degrees; ellipse: parameter in radians
    double endAngle = 0.0;   // arc: degrees; ellipse: parameter in radians
    geVector3 majorAxis;     // ellipse: from the centre to the end of the major axis (WCS)
    double ratio = 1.0;      // ellipse: minor / major

    int flags = 0;              // polyline: 1 closed, 8 3D, 16 mesh, 64 polyface; spline: 1 closed
    double elevation = 0.0;     // 2D polyline
    std::vector<double> bulges; // polyline: one per vertex
    // Polyface faces: vertex numbers from 1 (0 ends a face; negative marks an invisible edge).
    std::vector<std::array<int, 4>> faces;

    // Kind-specific data, kept apart so that the common entity stays small (a big drawing holds
    // millions of lines).
    std::unique_ptr<ioDxfSplineData> spline; // splines
    std::unique_ptr<ioDxfInsertData> insert; // inserts
};

// A deque: entities never move once read (a big drawing holds millions).  Its blocks come from
// the span pool: the vectoriser frees them as it draws, and the drawing's objects and spans take
// the same memory instead of fresh pages.
using ioDxfEntityList = std::deque<ioDxfEntity, zdSpanPoolAllocator<ioDxfEntity>>;

struct ioDxfLayer {
    std::string name;
    int colourIndex = 7; // ACI; negative in the file means off
    bool frozen = false;
    bool off = false;
};

struct ioDxfBlock {
    std::string name;
    gePoint3 base{0.0, 0.0, 0.0};
    ioDxfEntityList entities;
};

struct ioDxfDrawing {
    ioDxfHeader header;
    std::vector<ioDxfLayer> layers;
    std::unordered_map<std::string, ioDxfBlock> blocks; // key: upper-case name
    ioDxfEntityList entities;                           // model space and paper space

    static std::string BlockKey(const std::string& name);
    const ioDxfBlock* FindBlock(const std::string& name) const;
};
