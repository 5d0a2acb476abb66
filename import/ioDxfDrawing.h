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
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One byte: it shares a word with the record's other small fields.
enum class ioDxfEntityKind : uint8_t { Line, Circle, Arc, Ellipse, Polyline, Spline, Insert };

// The records' own arrays, names and kind-specific data come from the span pool as well: the
// vectoriser frees them as it draws, and the drawing's objects and spans take their slots.  From
// the general heap they would stay behind as heap memory the drawing never reuses (about a tenth
// of a big drawing's size), and their fresh heap pages would cost a fault each on a first import.
template <class T> using ioDxfArray = std::vector<T, zdSpanPoolAllocator<T>>;

struct ioDxfSplineData {
    int degree = 3;
    ioDxfArray<double> knots;
    ioDxfArray<double> weights; // empty when not rational
    ioDxfArray<gePoint3> fitPoints;
    geVector3 startTangent, endTangent;
    bool hasStartTangent = false, hasEndTangent = false;

    static void* operator new(std::size_t bytes) { return zdSpanPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { zdSpanPool::Free(block, bytes); }
};

struct ioDxfInsertData {
    ioDxfText block;
    double scaleX = 1.0, scaleY = 1.0;
    double rotationDegrees = 0.0;
    int columns = 1, rows = 1;
    double columnSpacing = 0.0, rowSpacing = 0.0;

    static void* operator new(std::size_t bytes) { return zdSpanPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { zdSpanPool::Free(block, bytes); }
};

// A big drawing holds millions of these at once while it is read: the small fields share a word.
struct ioDxfEntity {
    ioDxfEntityKind kind = ioDxfEntityKind::Line;
    bool paperSpace = false;
    int flags = 0; // polyline: 1 closed, 8 3D, 16 mesh, 64 polyface; spline: 1 closed
    ioDxfText layer;
    geVector3 normal{0.0, 0.0, 1.0};

    // Line: the two ends.  Circle, arc, ellipse: points[0] is the centre (OCS for circles and
    // arcs, WCS for ellipses).  Polyline: the vertices (OCS for 2D polylines).  Spline: the
    // control points (WCS).  Insert: points[0] is the insertion point (OCS).
    ioDxfArray<gePoint3> points;

    double radius = 0.0;     // circle, arc
    double startAngle = 0.0; // arc: degrees; ellipse: parameter in radians
    double endAngle = 0.0;   // arc: degrees; ellipse: parameter in radians
    geVector3 majorAxis;     // ellipse: from the centre to the end of the major axis (WCS)
    double ratio = 1.0;      // ellipse: minor / major

    double elevation = 0.0;    // 2D polyline
    ioDxfArray<double> bulges; // polyline: one per vertex
    // Polyface faces: vertex numbers from 1 (0 ends a face; negative marks an invisible edge).
    ioDxfArray<std::array<int, 4>> faces;

    // Kind-specific data, kept apart so that the common entity stays small (a big drawing holds
    // millions of lines).
    std::unique_ptr<ioDxfSplineData> spline; // splines
    std::unique_ptr<ioDxfInsertData> insert; // inserts
};

// A list: entities never move once read (a big drawing holds millions), and it grows without an
// index of its nodes (a deque's doubles through the heap, faulting in fresh pages each time).
// Its nodes come from the span pool, like the records' arrays.
using ioDxfEntityList = std::list<ioDxfEntity, zdSpanPoolAllocator<ioDxfEntity>>;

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

    static std::string BlockKey(std::string_view name);
    const ioDxfBlock* FindBlock(std::string_view name) const;
};
