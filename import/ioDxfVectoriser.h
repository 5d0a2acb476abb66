#pragma once
// Turns a read DXF drawing into the primitives of the geometry sink, in drawing order, with a
// layer switch before each entity:
//  - OCS to WCS for circles, arcs, 2D polylines and inserts (DXF's arbitrary-axis rule);
//  - INSERTs expanded with nesting, scale (a negative one mirrors, which negates bulges and
//    sweeps), rotation and column/row arrays; entities of layer "0" in a block take the layer
//    of the insert that draws them; a depth limit and a cycle check stop self-inserting blocks;
//  - ellipses, splines (rational ones too) and fit-point-only splines (interpolated by our own
//    chord-length cubic) sampled within the deviation of the job's units; circles and arcs that
//    an insert scales unevenly become sampled ellipses;
//  - polyface meshes handed on as shells; entities of frozen or switched-off layers and of paper
//    space skipped.
// Coordinates are scaled by the options' drawing-to-job unit factor (1: one drawing unit is one
// job unit).
//
// Budget: at most kIoMaxOutputPoints points and kIoMaxInsertInstances block instances per
// drawing; a drawing beyond either is refused with a message rather than filling the memory.
// How far the inserts expand is reckoned before anything is drawn (ioDxfInsertExpansion), so
// that a drawing whose blocks alone pass a budget is refused at once.
#include "import/ioDxfDrawing.h"

#include <QSet>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class OdGiConveyorGeometryDumper;
class odaAuditInfo;

// Deviation allowed when curves are sampled, by the job's units.
inline constexpr double kIoCurveDeviationMM = 0.001;
inline constexpr double kIoCurveDeviationInch = 0.00004;
// Nesting depth of inserts drawn.
inline constexpr int kIoMaxInsertDepth = 32;
inline constexpr long long kIoMaxOutputPoints = 5'000'000;
inline constexpr long long kIoMaxInsertInstances = 500'000;
// Points of one sampled curve at most (a curve needing more is drawn coarser and reported).
inline constexpr int kIoMaxPointsPerCurve = 100'000;

// What drawing one file may cost.  An import takes these; the fuzz targets run the same checks
// under smaller ones.
struct ioVectoriseLimits {
    int maxInsertDepth = kIoMaxInsertDepth;
    long long maxOutputPoints = kIoMaxOutputPoints;
    long long maxInsertInstances = kIoMaxInsertInstances;
};

struct ioVectoriseOptions {
    bool jobInMM = true;
    // Job units per drawing unit (25.4 for an inch drawing in a millimetre job).
    double unitScale = 1.0;
    ioVectoriseLimits limits;
    // Skip entities of switched-off layers (negative layer colour).  LibreDWG's DXF writes
    // negative colours for layers that are on, so DWG conversions keep them drawn.
    bool skipOffLayers = true;
    // Told the share of top-level entities done (0..100); false cancels.
    std::function<bool(int)> progress;
};

class ioDxfVectoriser {
public:
    // audit may be null.
    ioDxfVectoriser(ioDxfDrawing& drawing, OdGiConveyorGeometryDumper& sink, odaAuditInfo* audit,
                    ioVectoriseOptions options);

    // False when a budget was exceeded or the caller cancelled; ErrorText() says which.  The
    // drawing's top-level entities are released as they are drawn (whether or not the run
    // ends early), so that a big drawing is never held twice, read and drawn; its layers and
    // blocks stay.
    bool Run();
    const QString& ErrorText() const { return m_error; }
    long long OutputPoints() const { return m_points; }

    // A 2D affine map: x' = a x + b y + c, y' = d x + e y + f.
    struct Affine {
        double a = 1.0, b = 0.0, c = 0.0, d = 0.0, e = 1.0, f = 0.0;
        gePoint2 Map(double x, double y) const { return {a * x + b * y + c, d * x + e * y + f}; }
        gePoint2 MapVector(double x, double y) const { return {a * x + b * y, d * x + e * y}; }
        double Det() const { return a * e - b * d; }
        bool IsIdentity() const {
            return a == 1.0 && b == 0.0 && c == 0.0 && d == 0.0 && e == 1.0 && f == 0.0;
        }
        // Uniform scale (possibly mirrored): the columns are orthogonal and of equal length.
        bool IsSimilarity() const;
        double MaxStretch() const;
        Affine Then(const Affine& outer) const; // outer after this
    };

private:
    struct Context {
        Affine transform;
        // The layer that layer "0" entities take ("" at the top): the name in an insert's record,
        // which lives while its block is drawn.
        std::string_view layer;
        int depth = 0;
    };

    // False (and refused) when the block insertions alone would pass a budget.
    bool ExpansionIsWithinBudget();
    void RefuseInstances();
    void RefusePoints();
    bool DrawEntity(const ioDxfEntity& entity, const Context& context);
    bool DrawInsert(const ioDxfEntity& entity, const Context& context, std::string_view layer);
    void DrawCircleOrArc(const ioDxfEntity& entity, const Affine& m);
    void DrawEllipse(const ioDxfEntity& entity, const Affine& t);
    void DrawPolyline(const ioDxfEntity& entity, const Affine& t);
    void DrawSpline(const ioDxfEntity& entity, const Affine& t);
    void EmitPoints(std::vector<gePoint3>& points);
    // The chords a curve is first cut into when `wanted` are asked for: at least `fewest`, at most
    // kIoMaxPointsPerCurve (more is reported as drawn coarser, under the entity's `kind`); 0 (and
    // reported as not drawn) when infinitely many are, the curve stretched beyond range.
    int ChordCount(double wanted, int fewest, const char* kind);
    bool LayerIsDrawn(std::string_view layer) const;
    // Each finding once: a block drawn by an array of thousands repeats its findings at every
    // instance, and the audit would list each of them as often.
    void Report(const QString& name, const QString& value, const QString& validation,
                const QString& replacement);

    ioDxfDrawing& m_drawing;
    OdGiConveyorGeometryDumper& m_sink;
    odaAuditInfo* m_audit;
    ioVectoriseOptions m_options;
    double m_deviation;
    std::unordered_map<std::string, const ioDxfLayer*> m_layers; // by upper-case name
    std::vector<std::string> m_blockPath;                        // block keys being drawn
    QSet<QString> m_reported;                                    // findings, their texts joined
    long long m_points = 0;
    long long m_instances = 0;
    bool m_overBudget = false;
    QString m_error;
};

// The OCS of a normal (arbitrary-axis rule) as a map of OCS x, y at height z to WCS x, y.
ioDxfVectoriser::Affine ioOcsToWcs(const geVector3& normal, double z);

// The fewest points the vectoriser makes of one curve drawn under the map t within `deviation`,
// by the rules it draws them with; 0 when it is not drawn.
//  - a circle or an arc: kept whole under a uniform scale, else the first point and the end of
//    each chord it is first cut into (sampling may add more);
//  - an ellipse: the first point and the end of each chord it is first cut into;
//  - a 2D polyline: its vertices when kept whole (its bulges as arcs), else, stretched unevenly,
//    its first point, each straight span's end and each bulged span's first chords (a 3D polyline
//    its vertices, a polyface mesh the words of its face list);
//  - a spline: what sampling makes, counted by sampling it, at most a little past `limit`.
double ioDxfFewestArcPoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t, double deviation);
double ioDxfFewestEllipsePoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t,
                                double deviation);
double ioDxfFewestPolylinePoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t,
                                 double deviation);
double ioDxfSplinePoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t, double deviation,
                         double limit);
