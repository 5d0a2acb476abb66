/*
 * Turns a parsed DXF drawing into circles, arcs, polylines, shells and sampled point runs in job
 * units, handed to a geometry sink. Run first has the block expansion estimated and refuses an
 * oversized drawing before emitting anything, then consumes the entity list front to back.
 * DrawEntity picks the drawing method by kind, and DrawInsert calls back into it with a composed
 * map, layer and depth. Output adds to m_points, and a broken budget sets m_overBudget, which
 * unwinds the walk. The free functions that count points use the same helpers as the drawing
 * methods, so a change to one side must be made in the other.
 */
#include "import/ioDxfVectoriser.h"

#include "import/OdGiConveyorGeometryDumper.h"
#include "import/ioDxfInsertExpansion.h"
#include "import/odaAuditInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Relative tolerance deciding that a map keeps circles round.
constexpr double kSimilarityRelTolerance = 1e-9;
// Sweeps within this of a full turn (radians) are full turns.
constexpr double kFullTurnTolerance = 1e-9;
// Highest spline degree drawn (DXF allows up to 11 in practice).
constexpr int kMaxSplineDegree = 11;
// Bisection depth of one curve segment when sampling adaptively.
constexpr int kMaxSampleDepth = 14;

// A vector without length gives +Z, so an entity with a null normal is treated as lying in the WCS
// x, y plane instead of producing a division by zero.
geVector3 Normalised(const geVector3& v) {
    const double l = v.Length();
    return l > 0.0 ? geVector3(v.x / l, v.y / l, v.z / l) : geVector3(0.0, 0.0, 1.0);
}

// Frame of the plane an entity is drawn in, built from its normal. The order matters: az is needed
// for ax, and both for ay.
struct Ocs {
    geVector3 ax, ay, az;
    explicit Ocs(const geVector3& normal) {
        az = Normalised(normal);
        ax = odaArbitraryXAxis(az);
        ay = Normalised(Cross(az, ax));
    }
    // The axes act as the columns of the matrix. With normal (0,0,-1) and ax = (-1,0,0), ay is
    // (0,1,0), so a point (x,y,z) goes to (-x,y,-z): a flipped normal mirrors the plan view.
    gePoint3 ToWcs(const gePoint3& p) const {
        return {p.x * ax.x + p.y * ay.x + p.z * az.x, p.x * ax.y + p.y * ay.y + p.z * az.y,
                p.x * ax.z + p.y * ay.z + p.z * az.z};
    }
};

// Works in x and y alone, so a height difference never causes a split. A chord without length
// falls back to the distance from a, which lets a closed curve cut as a single chord still be
// refined.
double DistanceToChord(const gePoint3& p, const gePoint3& a, const gePoint3& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0.0)
        return std::hypot(p.x - a.x, p.y - a.y);
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    // Without the clamp, a point on the chord's extension would measure 0 although the curve
    // overshoots the chord's end.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

QString Utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
// Samples f over [t0, t1] into `out` (first point included) within `deviation`: at least
// minSegments chords, each bisected while its midpoint strays, at most kIoMaxPointsPerCurve points.
void SampleCurve(const std::function<gePoint3(double)>& f, double t0, double t1, int minSegments,
                 double deviation, std::vector<gePoint3>& out) {
    const int segments = std::clamp(minSegments, 1, kIoMaxPointsPerCurve);
    // The limit is counted from here, so points the caller already had in `out` do not use up this
    // curve's allowance.
    const size_t startSize = out.size();
    out.push_back(f(t0));
    struct Local {
        static void Refine(const std::function<gePoint3(double)>& f, double ta, const gePoint3& pa, double tb,
                           const gePoint3& pb, double tol, int depth, std::vector<gePoint3>& out,
                           size_t limit) {
            const double tm = 0.5 * (ta + tb);
            const gePoint3 pm = f(tm);
            // The test looks at the midpoint alone: an S shape whose middle lies on its chord
            // passes as straight, which is why callers ask for several first chords on curves that
            // can do this. Fourteen halvings give at most 16384 chords from one first chord. At
            // the limit splitting stops, but chords already pending still add their ends, so the
            // curve reaches t1, only coarser.
            if (depth < kMaxSampleDepth && out.size() < limit && DistanceToChord(pm, pa, pb) > tol) {
                Refine(f, ta, pa, tm, pm, tol, depth + 1, out, limit);
                Refine(f, tm, pm, tb, pb, tol, depth + 1, out, limit);
                return;
            }
            // A leaf adds its far end alone; its near end was added by the piece before, so joints
            // appear once.
            out.push_back(pb);
        }
    };
    const size_t limit = startSize + size_t(kIoMaxPointsPerCurve);
    gePoint3 prev = out.back();
    for (int i = 1; i <= segments; ++i) {
        const double ta = t0 + (t1 - t0) * (i - 1) / segments;
        // The last end is t1 itself rather than a computed value, so rounding cannot leave the
        // curve short of its end or past it.
        const double tb = (i == segments) ? t1 : t0 + (t1 - t0) * i / segments;
        const gePoint3 pb = f(tb);
        Local::Refine(f, ta, prev, tb, pb, deviation, 0, out, limit);
        prev = pb;
    }
}
} // namespace

// ---- Affine ---------------------------------------------------------------------------------

bool ioDxfVectoriser::Affine::IsSimilarity() const {
    // The columns (a,d) and (b,e) are the images of the unit axes; circles stay round when these
    // are equally long and perpendicular. Scaling by 2 and -2 gives 4, 4 and dot 0 and passes, so
    // mirrors count as similarities and callers must look at the sign of Det(). Scaling by 2 and 1
    // gives 4 against 1 and fails. A map that collapses everything has scale 0 and fails too.
    const double c1 = a * a + d * d, c2 = b * b + e * e, dot = a * b + d * e;
    const double scale = std::max(c1, c2);
    return scale > 0.0 && std::fabs(c1 - c2) <= kSimilarityRelTolerance * scale &&
           std::fabs(dot) <= kSimilarityRelTolerance * scale;
}

double ioDxfVectoriser::Affine::MaxStretch() const {
    // Largest singular value of the linear part.
    const double p = a * a + b * b + d * d + e * e;
    // The squared singular values have sum p and product q squared, so the larger is p/2 +
    // sqrt(p*p/4 - q*q). For scales 3 and 2: p = 13, q = 6, the root is 2.5, and 6.5 + 2.5 = 9
    // gives 3. When both values are equal, rounding can push the difference just below 0, hence
    // the max.
    const double q = Det();
    const double disc = std::sqrt(std::max(0.0, p * p / 4.0 - q * q));
    return std::sqrt(std::max(0.0, p / 2.0 + disc));
}

// Applies this map first and o second, so a chain reads left to right. Moving by c = 1 and then
// scaling by o.a = 2 gives c = 2; in the other order it would stay 1.
ioDxfVectoriser::Affine ioDxfVectoriser::Affine::Then(const Affine& o) const {
    Affine r;
    r.a = o.a * a + o.b * d;
    r.b = o.a * b + o.b * e;
    r.c = o.a * c + o.b * f + o.c;
    r.d = o.d * a + o.e * d;
    r.e = o.d * b + o.e * e;
    r.f = o.d * c + o.e * f + o.f;
    return r;
}

// Plan view of the plane at OCS height z: takes OCS x, y to WCS x, y and drops WCS z. The height
// matters only for a tilted normal, where az has an x or y part and z shifts the outline sideways.
// A tilted plane also foreshortens, so the result is then no similarity and circles are sampled as
// ellipses.
ioDxfVectoriser::Affine ioOcsToWcs(const geVector3& normal, double z) {
    const Ocs ocs(normal);
    ioDxfVectoriser::Affine m;
    m.a = ocs.ax.x;
    m.b = ocs.ay.x;
    m.c = z * ocs.az.x;
    m.d = ocs.ax.y;
    m.e = ocs.ay.y;
    m.f = z * ocs.az.y;
    return m;
}

// ---- Vectoriser -----------------------------------------------------------------------------

ioDxfVectoriser::ioDxfVectoriser(ioDxfDrawing& drawing, OdGiConveyorGeometryDumper& sink, odaAuditInfo* audit,
                                 ioVectoriseOptions options)
    : m_drawing(drawing), m_sink(sink), m_audit(audit), m_options(std::move(options)),
      m_deviation(m_options.jobInMM ? kIoCurveDeviationMM : kIoCurveDeviationInch) {
    // The map keeps pointers into m_drawing.layers, so that list must not change while this object
    // is in use. When two layers share a key, the later one wins.
    for (const ioDxfLayer& layer : m_drawing.layers)
        m_layers[ioDxfDrawing::BlockKey(layer.name)] = &layer;
}

void ioDxfVectoriser::Report(const QString& name, const QString& value, const QString& validation,
                             const QString& replacement) {
    if (!m_audit)
        return;
    // The zero characters keep the fields apart: without them "ab" + "c" and "a" + "bc" would
    // count as the same finding. Keeping the findings stops a block inserted thousands of times
    // from filling the audit with one repeated message.
    const QString finding = name + QChar(0) + value + QChar(0) + validation + QChar(0) + replacement;
    if (!m_reported.contains(finding)) {
        m_reported.insert(finding);
        m_audit->ReportError(name, value, validation, replacement);
    }
}

// A layer missing from the table is drawn. Frozen layers are always hidden, layers that are off
// only when skipOffLayers asks for it.
bool ioDxfVectoriser::LayerIsDrawn(std::string_view layer) const {
    const auto it = m_layers.find(ioDxfDrawing::BlockKey(layer));
    return it == m_layers.end() || (!it->second->frozen && !(it->second->off && m_options.skipOffLayers));
}

// Returns false with m_error set when a limit is passed or the progress callback cancels; after
// the estimate has passed, the sink may already hold part of the drawing by then. Entities are
// taken off the list as they are drawn, so a completed run leaves it empty and cannot be repeated.
bool ioDxfVectoriser::Run() {
    if (!ExpansionIsWithinBudget())
        return false;
    Context top;
    top.transform.a = m_options.unitScale;
    top.transform.e = m_options.unitScale;
    ioDxfEntityList& entities = m_drawing.entities;
    // Taken before the loop, because the list shrinks with every round.
    const size_t count = entities.size();
    size_t nextReport = 0;
    // The pop sits in the loop header so that it also runs after `continue`, and only once the
    // round is over: `entity` and the layer name views taken from it refer to the front element
    // until then.
    for (size_t i = 0; i < count; ++i, entities.pop_front()) {
        if (m_options.progress && i >= nextReport) {
            // Reports about once per percent: 1000 entities give a step of 10 and 100 calls. Below
            // 200 entities the step is 1.
            nextReport = i + std::max<size_t>(1, count / 100);
            if (!m_options.progress(int(i * 100 / std::max<size_t>(1, count)))) {
                m_error = QStringLiteral("The import was cancelled.");
                return false;
            }
        }
        const ioDxfEntity& entity = entities.front();
        if (entity.paperSpace)
            continue;
        if (!DrawEntity(entity, top))
            return false;
    }
    // Reached only when the whole list went through; a cancelled or refused run returns before it.
    m_sink.FlushPending();
    return true;
}

// Predicts the cost with the same layer test, unit scale, deviation and limits that the drawing
// uses. The comparison is made in double because nesting multiplies: ten levels of 100 inserts
// each make 1e20 instances, more than a 64-bit integer holds. Instances are tested first, so a
// drawing over both limits is refused for its instances.
bool ioDxfVectoriser::ExpansionIsWithinBudget() {
    ioDxfInsertExpansion expansion(
        m_drawing, [this](std::string_view layer) { return LayerIsDrawn(layer); },
        m_options.limits.maxInsertDepth, m_options.unitScale, m_deviation,
        double(m_options.limits.maxOutputPoints));
    const ioDxfExpansion modelSpace = expansion.OfModelSpace();
    if (modelSpace.instances > double(m_options.limits.maxInsertInstances))
        RefuseInstances();
    else if (modelSpace.points > double(m_options.limits.maxOutputPoints))
        RefusePoints();
    return !m_overBudget;
}

// Called from the estimate before drawing or from DrawInsert's own count during it; the flag makes
// the next DrawEntity return false.
void ioDxfVectoriser::RefuseInstances() {
    m_overBudget = true;
    m_error = QStringLiteral("The drawing holds more than %1 block instances; it is not imported.")
                  .arg(m_options.limits.maxInsertInstances);
}

void ioDxfVectoriser::RefusePoints() {
    m_overBudget = true;
    m_error = QStringLiteral("The drawing would make more than %1 points; it is not imported.")
                  .arg(m_options.limits.maxOutputPoints);
}

// False means that the whole walk must stop. An entity that is hidden or cannot be drawn returns
// true, so its neighbours are still drawn.
bool ioDxfVectoriser::DrawEntity(const ioDxfEntity& entity, const Context& context) {
    if (m_overBudget)
        return false;
    // Inside a block, an entity on layer 0 takes the layer of the insert: a child on "0" in an
    // insert on "CUT" is drawn on "CUT", one on "HOLES" stays there. The insert's layer was
    // resolved the same way, so the rule carries through nested blocks. At the top the context has
    // no layer and "0" stays.
    const bool onLayerZero = entity.layer.empty() || entity.layer == "0";
    const std::string_view layer =
        onLayerZero && !context.layer.empty() ? context.layer : std::string_view(entity.layer);
    // For an insert this hides the whole content, including children on visible layers.
    if (!LayerIsDrawn(layer))
        return true;
    if (entity.kind == ioDxfEntityKind::Insert)
        return DrawInsert(entity, context, layer);
    m_sink.SetCurrentLayer(Utf8(layer.empty() ? std::string_view("0") : layer));
    const Affine& t = context.transform;
    switch (entity.kind) {
    case ioDxfEntityKind::Line: {
        std::vector<gePoint3> pts;
        pts.reserve(entity.points.size());
        // Line points are WCS points, so the entity's normal plays no part here, unlike for
        // circles and arcs.
        for (const gePoint3& p : entity.points) {
            const gePoint2 q = t.Map(p.x, p.y);
            pts.emplace_back(q.x, q.y, p.z);
        }
        EmitPoints(pts);
        break;
    }
    case ioDxfEntityKind::Circle:
    case ioDxfEntityKind::Arc:
        DrawCircleOrArc(entity, t);
        break;
    case ioDxfEntityKind::Ellipse:
        DrawEllipse(entity, t);
        break;
    case ioDxfEntityKind::Polyline:
        DrawPolyline(entity, t);
        break;
    case ioDxfEntityKind::Spline:
        DrawSpline(entity, t);
        break;
    case ioDxfEntityKind::Insert:
        break;
    }
    // The drawing methods return nothing; a budget passed inside them comes back through this
    // flag.
    return !m_overBudget;
}

bool ioDxfVectoriser::DrawInsert(const ioDxfEntity& entity, const Context& context, std::string_view layer) {
    if (!entity.insert)
        return true;
    const ioDxfInsertData& insert = *entity.insert;
    const ioDxfBlock* block = m_drawing.FindBlock(insert.block);
    const QString name = Utf8(insert.block);
    if (!block) {
        Report(QStringLiteral("INSERT"), name, QStringLiteral("the block is defined"),
               QStringLiteral("not drawn"));
        return true;
    }
    const std::string key = ioDxfDrawing::BlockKey(insert.block);
    // m_blockPath holds the blocks open around this insert, so A inside B inside A is caught as
    // well as A inside A. The same block inserted twice side by side is fine, since its key is
    // removed after each insert.
    if (std::find(m_blockPath.begin(), m_blockPath.end(), key) != m_blockPath.end()) {
        Report(QStringLiteral("INSERT"), name, QStringLiteral("a block does not insert itself"),
               QStringLiteral("not drawn"));
        return true;
    }
    // Depth is 0 at the top, so a limit of 1 draws top-level inserts and reports the inserts
    // inside their blocks.
    if (context.depth >= m_options.limits.maxInsertDepth) {
        Report(QStringLiteral("INSERT"), name,
               QStringLiteral("blocks nest at most %1 deep").arg(m_options.limits.maxInsertDepth),
               QStringLiteral("not drawn"));
        return true;
    }
    // A zero factor would flatten the block to a line or a point. Negative factors pass: they
    // mirror, which the drawing methods handle through the sign of the determinant. An insert
    // without an insertion point ends here as well.
    if (insert.scaleX == 0.0 || insert.scaleY == 0.0 || entity.points.empty()) {
        Report(QStringLiteral("INSERT scale"), name, QStringLiteral("scale factors are not 0"),
               QStringLiteral("not drawn"));
        return true;
    }
    // Counts of 0 or less mean a single copy, not none.
    const int columns = std::max(1, insert.columns);
    const int rows = std::max(1, insert.rows);
    const double angle = insert.rotationDegrees * std::numbers::pi / 180.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const gePoint3& ip = entity.points.front();
    const Affine ocs = ioOcsToWcs(entity.normal, ip.z);

    // The key must come off again on every way out, so the loops below end through `ok` rather
    // than by returning.
    m_blockPath.push_back(key);
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
        for (int c = 0; c < columns && ok; ++c) {
            // Counts every cell of an array and every nested insert: a 10 by 10 array is 100
            // instances, and an insert inside its block adds 100 more.
            if (++m_instances > m_options.limits.maxInsertInstances) {
                RefuseInstances();
                ok = false;
                break;
            }
            // Block coordinates: less the base point, scaled, moved by the array offset, rotated,
            // moved to the insertion point (in the insert's OCS), then to WCS and the parent.
            const double ox = c * insert.columnSpacing, oy = r * insert.rowSpacing;
            Affine local;
            local.a = cs * insert.scaleX;
            local.b = -sn * insert.scaleY;
            local.d = sn * insert.scaleX;
            local.e = cs * insert.scaleY;
            // With base (1,0), scale 2, a rotation of 90 degrees, no array offset and insertion at
            // (5,5): bx = -2, by = 0, so c = 5 and f = 3. The base point then maps to x = 5, y = 2
            // * 1 + 3 = 5, the insertion point. The array offset is added after scaling, so
            // columns spaced 10 stay 10 apart at scale 2.
            const double bx = -block->base.x * insert.scaleX + ox, by = -block->base.y * insert.scaleY + oy;
            local.c = cs * bx - sn * by + ip.x;
            local.f = sn * bx + cs * by + ip.y;
            Context inner;
            inner.transform = local.Then(ocs).Then(context.transform);
            // The resolved layer, not the insert's own, so that children on layer 0 inherit
            // through several levels.
            inner.layer = layer;
            inner.depth = context.depth + 1;
            for (const ioDxfEntity& child : block->entities) {
                if (!DrawEntity(child, inner)) {
                    ok = false;
                    break;
                }
            }
        }
    }
    m_blockPath.pop_back();
    return ok;
}

// Gate for outlines made of plain points. Fewer than two points are dropped uncounted, which lets
// callers pass on whatever a degenerate entity left. The count is tested before the sink is
// called, so the outline that breaks the budget is not emitted.
void ioDxfVectoriser::EmitPoints(std::vector<gePoint3>& points) {
    if (points.size() < 2)
        return;
    m_points += (long long)points.size();
    if (m_points > m_options.limits.maxOutputPoints) {
        RefusePoints();
        return;
    }
    m_sink.AddPolylineOutput(int(points.size()), points.data());
}

namespace {
// The angle one chord may span on a circle of radius `stretch` within `deviation`.
double ChordStep(double stretch, double deviation, double sweep) {
    // A chord spanning the angle s on radius R strays by R * (1 - cos(s/2)), solved here for s.
    // With R = 1 and deviation 0.01 the step is 2 * acos(0.99) = 0.283, so a full turn wants 22.2,
    // rounded up to 23 chords. A circle no larger than the deviation takes one chord for the whole
    // sweep; the guard also keeps the acos argument above 0.
    return stretch > deviation ? 2.0 * std::acos(1.0 - deviation / stretch) : sweep;
}
// The chords wanted over `sweep` radians of a circle of radius `stretch`.
double ChordsWanted(double sweep, double stretch, double deviation) {
    // For a huge radius 1 - deviation / stretch rounds to 1, the step becomes 0 and the result
    // infinite. With deviation 0.01 that starts near a radius of 2e14.
    return std::ceil(sweep / ChordStep(stretch, deviation, sweep));
}
// The chords a curve is first cut into when `wanted` (sampling may add more): at least `fewest`
// (also when nothing can be told), at most kIoMaxPointsPerCurve; 0, not drawn, when the step
// rounded to nothing (the curve stretched beyond any coordinate).
int ChordsCut(double wanted, int fewest) {
    if (std::isnan(wanted))
        return fewest;
    if (std::isinf(wanted))
        return 0;
    // The comparison comes before the cast because converting a double beyond the range of int is
    // undefined. NaN and infinity have been dealt with above for the same reason.
    return wanted > kIoMaxPointsPerCurve ? kIoMaxPointsPerCurve : std::max(fewest, int(wanted));
}
} // namespace

// ChordsCut for the drawing methods, with a report when the curve is coarsened or left out. The
// counting functions call ChordsCut directly, so an estimate puts nothing in the audit.
int ioDxfVectoriser::ChordCount(double wanted, int fewest, const char* kind) {
    const int chords = ChordsCut(wanted, fewest);
    if (std::isinf(wanted) || wanted > kIoMaxPointsPerCurve)
        Report(QString::fromLatin1(kind), QString::number(wanted),
               QStringLiteral("at most %1 points a curve").arg(kIoMaxPointsPerCurve),
               chords == 0 ? QStringLiteral("not drawn") : QStringLiteral("drawn coarser"));
    return chords;
}

namespace {
// Where a circle or an arc starts and how far it turns (radians), and whether it is a full turn.
struct ArcTurn {
    double start = 0.0;
    double sweep = 0.0;
    bool full = false;
};
// Brings the sweep into the range above 0 up to a full turn, counterclockwise. An arc from 350 to
// 10 degrees gives -340, plus 360 makes 20. An arc from 0 to 360, or one with equal angles, leaves
// 0 after fmod and becomes a full turn, as a circle does.
ArcTurn TurnOf(const ioDxfEntity& entity) {
    const bool circle = entity.kind == ioDxfEntityKind::Circle;
    ArcTurn turn;
    turn.start = circle ? 0.0 : entity.startAngle * std::numbers::pi / 180.0;
    turn.sweep = circle ? kTwoPi : (entity.endAngle - entity.startAngle) * std::numbers::pi / 180.0;
    turn.sweep = std::fmod(turn.sweep, kTwoPi);
    if (turn.sweep <= kFullTurnTolerance)
        turn.sweep += kTwoPi;
    turn.full = circle || std::fabs(turn.sweep - kTwoPi) <= kFullTurnTolerance;
    return turn;
}
// Chords an unevenly stretched circle or arc is cut into first (sampling may add more).
constexpr int kFewestArcChords = 4;

// An ellipse's centre and axes in WCS x, y and the part of its parameter drawn.
struct EllipseShape {
    gePoint3 centre;
    // Vectors from the centre, not end points; the minor one is at right angles to the major in
    // the ellipse's plane.
    geVector3 major, minor;
    // Radians of the ellipse's parameter, which differs from the angle seen from the centre unless
    // the axes are equally long.
    double t0 = 0.0, sweep = 0.0;
    // The linear part of the map of the unit circle onto the ellipse.
    ioDxfVectoriser::Affine Axes() const {
        // The axes are the columns, so (cos, sin) of the parameter maps to the offset from the
        // centre. The centre itself is left out: a shift does not change how far a map stretches.
        ioDxfVectoriser::Affine axes;
        axes.a = major.x;
        axes.b = minor.x;
        axes.d = major.y;
        axes.e = minor.y;
        return axes;
    }
};
std::optional<EllipseShape> ShapeOf(const ioDxfEntity& entity) {
    if (entity.points.empty())
        return std::nullopt;
    EllipseShape shape;
    shape.centre = entity.points.front();
    shape.major = entity.majorAxis;
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values.
    if (!(shape.major.Length() > 0.0) || !(entity.ratio > 0.0) || !std::isfinite(entity.ratio))
        return std::nullopt;
    // The unit normal is perpendicular to the major axis, so the cross product has the major
    // axis's length and the ratio gives the minor axis. Major (2,0,0), normal +Z and ratio 0.5
    // give (0,2,0) and then (0,1,0). A normal of -Z turns the parameter the other way round.
    const geVector3 cross = Cross(Normalised(entity.normal), shape.major);
    shape.minor = geVector3(cross.x * entity.ratio, cross.y * entity.ratio, cross.z * entity.ratio);
    // Ellipse angles are used as radians, while TurnOf converts those of arcs from degrees.
    shape.t0 = entity.startAngle;
    // From 5 to 1 gives -4, wrapped to about 2.283. From 0 to a full turn leaves 0, which the
    // second test turns back into a full turn.
    shape.sweep = std::fmod(entity.endAngle - entity.startAngle, kTwoPi);
    if (shape.sweep < 0.0)
        shape.sweep += kTwoPi;
    if (shape.sweep <= kFullTurnTolerance)
        shape.sweep = kTwoPi;
    return shape;
}
// The chords wanted for an ellipse drawn under t: it is the image of the unit circle under its
// axes and t, so its chord deviation is at most the largest stretch times the circle's.
double EllipseChordsWanted(const EllipseShape& shape, const ioDxfVectoriser::Affine& t, double deviation) {
    return ChordsWanted(shape.sweep, shape.Axes().Then(t).MaxStretch(), deviation);
}

// The arc of a polyline's bulged span from a to b in its OCS (included angle 4 atan(bulge),
// turning from `start`); none when the span has no length.
struct BulgeArc {
    double theta = 0.0, radius = 0.0, cx = 0.0, cy = 0.0, start = 0.0;
};
// The bulge must not be 0: the sine would be 0 and the radius infinite, so callers treat straight
// spans first. For a = (0,0), b = (2,0) and bulge 1, theta is pi, the radius 1, the centre (1,0)
// and the start angle pi; the arc runs through (1,-1). A positive bulge thus bends to the right of
// the direction of travel.
std::optional<BulgeArc> ArcOfSpan(const gePoint3& a, const gePoint3& b, double bulge) {
    const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
    if (chord <= 0.0)
        return std::nullopt;
    BulgeArc arc;
    arc.theta = 4.0 * std::atan(bulge);
    arc.radius = chord / (2.0 * std::sin(std::fabs(arc.theta) / 2.0));
    // Signed distance from the chord's middle to the centre, positive to the left of the span. A
    // quarter turn over a chord of 2 has radius 1.414 and h = 1, so from (0,0) to (2,0) the centre
    // is (1,1). Beyond a half turn the cosine is negative and the centre changes sides by itself.
    const double h = arc.radius * std::cos(arc.theta / 2.0) * (arc.theta > 0 ? 1.0 : -1.0);
    arc.cx = (a.x + b.x) / 2.0 - h * dy / chord;
    arc.cy = (a.y + b.y) / 2.0 + h * dx / chord;
    arc.start = std::atan2(a.y - arc.cy, a.x - arc.cx);
    return arc;
}
// The chords wanted for a bulged span drawn under the OCS-to-job map m.
double SpanChordsWanted(const BulgeArc& arc, const ioDxfVectoriser::Affine& m, double deviation) {
    return ChordsWanted(std::fabs(arc.theta), m.MaxStretch() * arc.radius, deviation);
}
// The vertex numbers of a polyface mesh's face: those before the first 0.
size_t CornersOf(const std::array<int, 4>& face) {
    // A triangle stored as 1, 2, 3, 0 has three corners. Negative vertex numbers count too, as
    // only 0 ends the face.
    return size_t(std::find(face.begin(), face.end(), 0) - face.begin());
}
// The words of a polyface mesh's face list as handed on: each face's corner count and numbers.
size_t FaceListWords(const ioDxfEntity& entity) {
    // A triangle and a quad make 4 + 5 = 9 words. This equals the size of the list that
    // DrawPolyline builds, so the estimate and the budget charge the same.
    size_t words = 0;
    for (const std::array<int, 4>& face : entity.faces)
        words += 1 + CornersOf(face);
    return words;
}
// Whether a 2D polyline under the OCS-to-job map m is handed on whole, its bulges as arcs, rather
// than sampled.
bool PolylineKeptWhole(const ioDxfVectoriser::Affine& t, const ioDxfVectoriser::Affine& m) {
    // With the identity map the polyline goes out with its own normal, so even a tilted one needs
    // no sampling. Otherwise the vertices are mapped first, and bulges stay circular arcs only
    // under a similarity.
    return t.IsIdentity() || m.IsSimilarity();
}
} // namespace

// Lower bound of what DrawCircleOrArc adds to m_points; the 4 and 2 must match the amounts added
// there. For a sampled curve it is the first cut plus the starting point, since bisection can only
// add more.
double ioDxfFewestArcPoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t, double deviation) {
    if (entity.points.empty() || !(entity.radius > 0.0))
        return 0.0;
    const ArcTurn turn = TurnOf(entity);
    const ioDxfVectoriser::Affine m = ioOcsToWcs(entity.normal, entity.points.front().z).Then(t);
    if (m.IsSimilarity())
        return turn.full ? 4.0 : 2.0; // a circle or an arc, kept whole
    const int chords =
        ChordsCut(ChordsWanted(turn.sweep, m.MaxStretch() * entity.radius, deviation), kFewestArcChords);
    return chords == 0 ? 0.0 : chords + 1.0;
}

double ioDxfFewestEllipsePoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t,
                                double deviation) {
    const std::optional<EllipseShape> shape = ShapeOf(entity);
    if (!shape)
        return 0.0;
    // The same floor of one chord as in DrawEllipse; a larger one here could overstate the points
    // and refuse a drawing that fits.
    const int chords = ChordsCut(EllipseChordsWanted(*shape, t, deviation), 1);
    return chords == 0 ? 0.0 : chords + 1.0;
}

// Takes its cases in the order DrawPolyline does: polyface mesh, polygon mesh, too few points, 3D,
// kept whole, sampled. An entity with several flag bits set would otherwise be counted as one kind
// and drawn as another.
double ioDxfFewestPolylinePoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t,
                                 double deviation) {
    const size_t n = entity.points.size();
    if (entity.flags & 64)
        return double(FaceListWords(entity));
    if ((entity.flags & 16) || n < 2)
        return 0.0;
    const bool closed = (entity.flags & 1) != 0;
    if (entity.flags & 8)
        return double(n + (closed ? 1 : 0));
    const ioDxfVectoriser::Affine m = ioOcsToWcs(entity.normal, entity.elevation).Then(t);
    if (PolylineKeptWhole(t, m))
        return double(n);
    // Sampled: its first point, each straight span's end and each bulged span's chords.
    const size_t spans = closed ? n : n - 1;
    double points = 1.0;
    for (size_t i = 0; i < spans; ++i) {
        const double bulge = i < entity.bulges.size() ? entity.bulges[i] : 0.0;
        if (bulge == 0.0) {
            points += 1.0;
            continue;
        }
        // The remainder makes the closing span of a closed polyline end at vertex 0.
        const std::optional<BulgeArc> arc = ArcOfSpan(entity.points[i], entity.points[(i + 1) % n], bulge);
        if (!arc)
            continue;
        const int chords = ChordsCut(SpanChordsWanted(*arc, m, deviation), 1);
        if (chords == 0)
            return 0.0; // the whole outline is not drawn
        points += chords;
    }
    // Spans without length can leave the first point alone, which EmitPoints would drop.
    return points >= 2.0 ? points : 0.0;
}

void ioDxfVectoriser::DrawCircleOrArc(const ioDxfEntity& entity, const Affine& t) {
    if (entity.points.empty() || !(entity.radius > 0.0))
        return;
    const gePoint3& c = entity.points.front();
    const Ocs ocs(entity.normal);
    // Used for its z alone; x and y come from m, which includes the transform of the surrounding
    // blocks.
    const gePoint3 wcsCentre = ocs.ToWcs(c);
    const Affine m = ioOcsToWcs(entity.normal, c.z).Then(t);
    const bool circle = entity.kind == ioDxfEntityKind::Circle;
    const ArcTurn turn = TurnOf(entity);
    const double a0 = turn.start, sweep = turn.sweep;
    const gePoint2 centre = m.Map(c.x, c.y);
    if (m.IsSimilarity()) {
        // The determinant of a similarity is plus or minus the square of its scale, so the root of
        // its magnitude is the factor for the radius.
        const double scale = std::sqrt(std::fabs(m.Det()));
        if (turn.full) {
            m_points += 4;
            m_sink.AddCircle(gePoint3(centre.x, centre.y, wcsCentre.z), entity.radius * scale,
                             geVector3(0.0, 0.0, 1.0));
            return;
        }
        // The start direction goes through the linear part only, and a mirroring map reverses the
        // turn. An arc from 0 to 90 degrees under x to -x starts at (-1,0) and sweeps -90 degrees
        // to (0,1), the image of its old end.
        const gePoint2 start = m.MapVector(std::cos(a0), std::sin(a0));
        m_points += 2;
        m_sink.AddArc(gePoint3(centre.x, centre.y, wcsCentre.z), entity.radius * scale,
                      geVector3(0.0, 0.0, 1.0), geVector3(start.x, start.y, 0.0),
                      m.Det() < 0.0 ? -sweep : sweep);
        return;
    }
    // Stretched unevenly: an ellipse, sampled.
    const double r = entity.radius;
    // Samples in the OCS and maps each point, so the deviation is measured on the stretched curve
    // in job units. Sampled curves lie at z = 0.
    auto f = [&](double a) {
        const gePoint2 p = m.Map(c.x + r * std::cos(a), c.y + r * std::sin(a));
        return gePoint3(p.x, p.y, 0.0);
    };
    std::vector<gePoint3> pts;
    const int chords = ChordCount(ChordsWanted(sweep, m.MaxStretch() * r, m_deviation), kFewestArcChords,
                                  circle ? "CIRCLE" : "ARC");
    if (chords == 0)
        return;
    SampleCurve(f, a0, a0 + sweep, chords, m_deviation, pts);
    EmitPoints(pts);
}

void ioDxfVectoriser::DrawEllipse(const ioDxfEntity& entity, const Affine& t) {
    const std::optional<EllipseShape> shape = ShapeOf(entity);
    if (!shape)
        return;
    const gePoint3& c = shape->centre;
    const geVector3& major = shape->major;
    const geVector3& minor = shape->minor;
    // Centre and axes are WCS values already, so t applies directly; going through ioOcsToWcs
    // would apply the normal twice.
    auto f = [&](double a) {
        const double ca = std::cos(a), sa = std::sin(a);
        const gePoint2 p = t.Map(c.x + ca * major.x + sa * minor.x, c.y + ca * major.y + sa * minor.y);
        return gePoint3(p.x, p.y, 0.0);
    };
    std::vector<gePoint3> pts;
    const int chords = ChordCount(EllipseChordsWanted(*shape, t, m_deviation), 1, "ELLIPSE");
    if (chords == 0)
        return;
    SampleCurve(f, shape->t0, shape->t0 + shape->sweep, chords, m_deviation, pts);
    EmitPoints(pts);
}

// Reads the flag bits 1 for closed, 8 for 3D, 16 for polygon mesh and 64 for polyface mesh. The
// mesh tests come first because a mesh's points are not the corners of one outline.
void ioDxfVectoriser::DrawPolyline(const ioDxfEntity& entity, const Affine& t) {
    const size_t n = entity.points.size();
    if (entity.flags & 64) {
        // Polyface mesh: WCS vertices, faces of up to four vertex numbers from 1.  Its face list
        // counts against the budget.
        m_points += (long long)FaceListWords(entity);
        // Tested before the vertex and face lists are built, so a refused mesh costs no memory.
        if (m_points > m_options.limits.maxOutputPoints) {
            RefusePoints();
            return;
        }
        std::vector<gePoint3> vertices;
        vertices.reserve(n);
        for (const gePoint3& p : entity.points) {
            const gePoint2 q = t.Map(p.x, p.y);
            vertices.emplace_back(q.x, q.y, p.z);
        }
        // Laid out as a corner count followed by vertex numbers from 0: a face 1, -2, 3, 0 becomes
        // 3, 0, 1, 2. The sign is dropped, because in DXF it only marks an edge as invisible.
        std::vector<int32_t> faces;
        for (const std::array<int, 4>& face : entity.faces) {
            const size_t corners = CornersOf(face);
            faces.push_back(int32_t(corners));
            for (size_t i = 0; i < corners; ++i)
                faces.push_back(std::abs(face[i]) - 1);
        }
        // The third argument is the number of words in the list, not the number of faces.
        m_sink.AddShell(int(vertices.size()), vertices.data(), int(faces.size()), faces.data());
        return;
    }
    if (entity.flags & 16)
        return; // polygon meshes are surfaces, not outlines
    if (n < 2)
        return;
    const bool closed = (entity.flags & 1) != 0;
    if (entity.flags & 8) {
        std::vector<gePoint3> pts;
        for (const gePoint3& p : entity.points) {
            const gePoint2 q = t.Map(p.x, p.y);
            pts.emplace_back(q.x, q.y, p.z);
        }
        // The sink gets bare points here with no closed flag, so the first point is repeated to
        // close the outline.
        if (closed)
            pts.push_back(pts.front());
        EmitPoints(pts);
        return;
    }
    odaLwPolyline polyline;
    polyline.closed = closed;
    polyline.elevation = entity.elevation;
    polyline.bulges.assign(entity.bulges.begin(), entity.bulges.end());
    const Affine m = ioOcsToWcs(entity.normal, entity.elevation).Then(t);
    if (PolylineKeptWhole(t, m)) {
        m_points += (long long)n;
        // Under the identity the vertices stay in the OCS and the normal goes with them. In the
        // other branch m has already applied the normal, so polyline.normal is left alone; setting
        // it there would turn the outline twice.
        if (t.IsIdentity()) {
            polyline.normal = entity.normal;
            for (const gePoint3& p : entity.points)
                polyline.vertices.emplace_back(p.x, p.y);
        } else {
            for (const gePoint3& p : entity.points)
                polyline.vertices.push_back(m.Map(p.x, p.y));
            // A mirror reverses the sense of turning, so a span bending right must now bend left;
            // without the change of sign the arcs would bulge to the wrong side.
            if (m.Det() < 0.0)
                for (double& b : polyline.bulges)
                    b = -b;
        }
        m_sink.AddLightweightPolyline(polyline, nullptr);
        return;
    }
    // Stretched unevenly: arcs become elliptic; sample each bulge span in the OCS.  Only the
    // points emitted count.
    std::vector<gePoint3> pts;
    // Three vertices have three spans when closed and two when open.
    const size_t spans = closed ? n : n - 1;
    const gePoint2 first = m.Map(entity.points[0].x, entity.points[0].y);
    pts.emplace_back(first.x, first.y, 0.0);
    for (size_t i = 0; i < spans; ++i) {
        const gePoint3& b = entity.points[(i + 1) % n];
        const double bulge = i < entity.bulges.size() ? entity.bulges[i] : 0.0;
        if (bulge == 0.0) {
            const gePoint2 q = m.Map(b.x, b.y);
            pts.emplace_back(q.x, q.y, 0.0);
            continue;
        }
        const std::optional<BulgeArc> arc = ArcOfSpan(entity.points[i], b, bulge);
        // Both ends coincide, and that point is already in the list.
        if (!arc)
            continue;
        auto f = [&](double ang) {
            const gePoint2 q =
                m.Map(arc->cx + arc->radius * std::cos(ang), arc->cy + arc->radius * std::sin(ang));
            return gePoint3(q.x, q.y, 0.0);
        };
        const int chords = ChordCount(SpanChordsWanted(*arc, m, m_deviation), 1, "POLYLINE");
        if (chords == 0)
            return; // the whole outline, not a part of it
        std::vector<gePoint3> sampled;
        // theta carries the sign of the bulge, so a negative one samples clockwise from the same
        // start angle and still ends at b.
        SampleCurve(f, arc->start, arc->start + arc->theta, chords, m_deviation, sampled);
        // The first sample repeats the last point already in the list and is left out.
        pts.insert(pts.end(), sampled.begin() + 1, sampled.end());
    }
    EmitPoints(pts);
}

namespace {
// Rational de Boor evaluation at u of a valid spline.
gePoint3 EvaluateSpline(const ioDxfEntity& e, double u) {
    const ioDxfSplineData& s = *e.spline;
    const int p = s.degree;
    const int n = int(e.points.size());
    const ioDxfArray<double>& U = s.knots;
    int k = p;
    // Finds the span holding u, stepping over repeated knots. Stopping at n - 1 lets the end of
    // the range, u = U[n], use the last span instead of running past it.
    while (k < n - 1 && u >= U[size_t(k + 1)])
        ++k;
    double hx[kMaxSplineDegree + 1], hy[kMaxSplineDegree + 1], hz[kMaxSplineDegree + 1],
        hw[kMaxSplineDegree + 1];
    // Only the control points k - p to k influence this span.
    for (int j = 0; j <= p; ++j) {
        const size_t i = size_t(k - p + j);
        const double w = s.weights.empty() ? 1.0 : s.weights[i];
        hx[j] = e.points[i].x * w;
        hy[j] = e.points[i].y * w;
        hz[j] = e.points[i].z * w;
        hw[j] = w;
    }
    for (int r = 1; r <= p; ++r) {
        // Runs downwards because entry j needs entry j - 1 of the previous round; upwards it would
        // read a value already overwritten. For degree 1 with knots 0, 0, 1, 1 and u = 0.25, alpha
        // is 0.25 and the result is 0.75 of the first point plus 0.25 of the second.
        for (int j = p; j >= r; --j) {
            const double left = U[size_t(j + k - p)], right = U[size_t(j + 1 + k - r)];
            const double denom = right - left;
            // Repeated knots can make the interval empty; 0 then keeps the lower point and avoids
            // the division.
            const double alpha = denom > 0.0 ? (u - left) / denom : 0.0;
            hx[j] = (1.0 - alpha) * hx[j - 1] + alpha * hx[j];
            hy[j] = (1.0 - alpha) * hy[j - 1] + alpha * hy[j];
            hz[j] = (1.0 - alpha) * hz[j - 1] + alpha * hz[j];
            hw[j] = (1.0 - alpha) * hw[j - 1] + alpha * hw[j];
        }
    }
    const double w = hw[p] != 0.0 ? hw[p] : 1.0;
    return {hx[p] / w, hy[p] / w, hz[p] / w};
}

// Why a spline's control data cannot be evaluated; empty when it can.
QString SplineDefect(const ioDxfEntity& e) {
    const ioDxfSplineData& s = *e.spline;
    const size_t n = e.points.size();
    if (s.degree < 1 || s.degree > kMaxSplineDegree)
        return QStringLiteral("degree from 1 to %1").arg(kMaxSplineDegree);
    if (n < size_t(s.degree) + 1)
        return QStringLiteral("at least degree + 1 control points");
    if (s.knots.size() != n + size_t(s.degree) + 1)
        return QStringLiteral("control points + degree + 1 knots");
    for (size_t i = 1; i < s.knots.size(); ++i)
        if (!(s.knots[i] >= s.knots[i - 1]))
            return QStringLiteral("knots that never decrease");
    // The curve is drawn from knot[degree] to knot[n]; if these are equal there is nothing to
    // sample.
    if (!(s.knots[size_t(s.degree)] < s.knots[n]))
        return QStringLiteral("a knot range that is not empty");
    for (double w : s.weights)
        if (!(w > 0.0))
            return QStringLiteral("positive weights");
    return {};
}
} // namespace

namespace {
// A spline as drawn: sampled from its control data when they can be evaluated, else through its
// fit points, else as its control polygon.
struct SplineOutline {
    enum class Way { ControlData, FitPoints, ControlPolygon };
    Way way = Way::ControlData;
    QString defect; // why the control data could not be evaluated
    std::vector<gePoint3> points;
};

// The outline of a valid spline entity under the map t, sampled within `deviation`; sampling
// stops once it has made more than `limit` points.
SplineOutline OutlineOf(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t, double deviation,
                        double limit) {
    const ioDxfSplineData& spline = *entity.spline;
    SplineOutline outline;
    std::vector<gePoint3>& pts = outline.points;
    // Past the limit once a piece of it is made: an outline of one point is never drawn.
    const auto over = [&] { return double(pts.size()) > std::max(limit, 1.0); };
    // Points are mapped before the deviation is tested, so the tolerance holds in job units at any
    // block scale.
    auto mapped = [&](const gePoint3& p) {
        const gePoint2 q = t.Map(p.x, p.y);
        return gePoint3(q.x, q.y, 0.0);
    };
    outline.defect = entity.points.empty() ? QStringLiteral("control points") : SplineDefect(entity);
    if (outline.defect.isEmpty()) {
        const int p = spline.degree;
        const size_t n = entity.points.size();
        pts.push_back(mapped(EvaluateSpline(entity, spline.knots[size_t(p)])));
        // Sampled one knot span at a time: the curve is smooth within a span, and any corner lies
        // at a knot, which thus becomes a point of the outline.
        for (size_t k = size_t(p); k < n && !over(); ++k) {
            const double u0 = spline.knots[k], u1 = spline.knots[k + 1];
            if (!(u1 > u0))
                continue;
            std::vector<gePoint3> segment;
            // At least degree + 1 chords per span, so that an inflection does not pass the
            // midpoint test as a straight line.
            SampleCurve([&](double u) { return mapped(EvaluateSpline(entity, std::min(u, u1))); }, u0, u1,
                        p + 1, deviation, segment);
            pts.insert(pts.end(), segment.begin() + 1, segment.end());
        }
        return outline;
    }
    if (spline.fitPoints.size() >= 2) {
        outline.way = SplineOutline::Way::FitPoints;
        // Chord-length cubic through the fit points (Bessel tangents; given end tangents kept).
        std::vector<gePoint3> fit;
        // Neighbours that coincide in plan are merged, since the chord lengths below are divisors.
        for (const gePoint3& q : spline.fitPoints) {
            const gePoint3 m = mapped(q);
            if (fit.empty() || std::hypot(m.x - fit.back().x, m.y - fit.back().y) > 0.0)
                fit.push_back(m);
        }
        const bool closed = (entity.flags & 1) && fit.size() > 2;
        // A closed curve ends with a copy of its first point, unless the data already has one.
        if (closed && std::hypot(fit.front().x - fit.back().x, fit.front().y - fit.back().y) > 0.0)
            fit.push_back(fit.front());
        const size_t m = fit.size();
        if (m < 2)
            return outline;
        std::vector<double> d(m - 1);
        for (size_t i = 0; i + 1 < m; ++i)
            d[i] = std::hypot(fit[i + 1].x - fit[i].x, fit[i + 1].y - fit[i].y);
        std::vector<gePoint2> tan(m);
        auto chordDir = [&](size_t i) {
            return gePoint2((fit[i + 1].x - fit[i].x) / d[i], (fit[i + 1].y - fit[i].y) / d[i]);
        };
        // Each inner tangent blends the two adjoining chord directions, the shorter chord weighing
        // more: with lengths 1 and 3 the first gets 0.75 and the second 0.25.
        for (size_t i = 1; i + 1 < m; ++i) {
            const gePoint2 a = chordDir(i - 1), b = chordDir(i);
            const double wa = d[i] / (d[i - 1] + d[i]), wb = d[i - 1] / (d[i - 1] + d[i]);
            tan[i] = gePoint2(a.x * wa + b.x * wb, a.y * wa + b.y * wb);
        }
        auto given = [&](const geVector3& v) {
            const gePoint2 q = t.MapVector(v.x, v.y);
            const double l = std::hypot(q.x, q.y);
            return gePoint2(q.x / l, q.y / l);
        };
        // The seam of a closed curve is treated like an inner point between the last and first
        // chords, so it joins smoothly; given end tangents are not used here.
        if (closed && m > 2) {
            const gePoint2 a = chordDir(m - 2), b = chordDir(0);
            const double wa = d[0] / (d[m - 2] + d[0]), wb = d[m - 2] / (d[m - 2] + d[0]);
            tan[0] = tan[m - 1] = gePoint2(a.x * wa + b.x * wb, a.y * wa + b.y * wb);
        } else {
            const gePoint2 c0 = chordDir(0), cn = chordDir(m - 2);
            // Without a given tangent the end direction mirrors the neighbour's about the chord,
            // which is why the inner tangents come first. Chord (1,0) and neighbour (0.8,0.6) give
            // (1.2,-0.6). With two points it is the chord itself, a straight line.
            tan[0] = spline.hasStartTangent ? given(spline.startTangent)
                     : m > 2                ? gePoint2(2 * c0.x - tan[1].x, 2 * c0.y - tan[1].y)
                                            : c0;
            tan[m - 1] = spline.hasEndTangent ? given(spline.endTangent)
                         : m > 2              ? gePoint2(2 * cn.x - tan[m - 2].x, 2 * cn.y - tan[m - 2].y)
                                              : cn;
        }
        pts.push_back(fit[0]);
        for (size_t i = 0; i + 1 < m && !over(); ++i) {
            const gePoint3 p0 = fit[i], p3 = fit[i + 1];
            // The cubic in Bezier form: the inner control points lie a third of the chord length
            // along the tangents at either end.
            const gePoint3 p1(p0.x + d[i] * tan[i].x / 3.0, p0.y + d[i] * tan[i].y / 3.0, 0.0);
            const gePoint3 p2(p3.x - d[i] * tan[i + 1].x / 3.0, p3.y - d[i] * tan[i + 1].y / 3.0, 0.0);
            auto bezier = [&](double s) {
                const double r = 1.0 - s;
                const double b0 = r * r * r, b1 = 3 * r * r * s, b2 = 3 * r * s * s, b3 = s * s * s;
                return gePoint3(b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y, 0.0);
            };
            std::vector<gePoint3> segment;
            SampleCurve(bezier, 0.0, 1.0, 2, deviation, segment);
            pts.insert(pts.end(), segment.begin() + 1, segment.end());
        }
        return outline;
    }
    // May hold no point or a single one, which EmitPoints drops.
    outline.way = SplineOutline::Way::ControlPolygon;
    for (const gePoint3& q : entity.points)
        pts.push_back(mapped(q));
    return outline;
}
} // namespace

// Unlike the other counting functions this one really samples, so the count is what DrawSpline
// would emit unless `limit` cuts it short; a result above the limit says only that it is exceeded.
double ioDxfSplinePoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t, double deviation,
                         double limit) {
    if (!entity.spline)
        return 0.0;
    const size_t points = OutlineOf(entity, t, deviation, limit).points.size();
    return points >= 2 ? double(points) : 0.0;
}

void ioDxfVectoriser::DrawSpline(const ioDxfEntity& entity, const Affine& t) {
    if (!entity.spline)
        return;
    // Sampling stops once past what the budget has left: EmitPoints then refuses it.
    SplineOutline outline =
        OutlineOf(entity, t, m_deviation, double(m_options.limits.maxOutputPoints) - double(m_points));
    // A spline that has fit points and no control points is drawn as intended, so it is not
    // reported.
    if (outline.way == SplineOutline::Way::FitPoints && !entity.points.empty())
        Report(QStringLiteral("SPLINE"), QStringLiteral("control data"), outline.defect,
               QStringLiteral("drawn through its fit points"));
    if (outline.way == SplineOutline::Way::ControlPolygon)
        Report(QStringLiteral("SPLINE"), QStringLiteral("control data"), outline.defect,
               entity.points.size() >= 2 ? QStringLiteral("drawn as its control polygon")
                                         : QStringLiteral("not drawn"));
    EmitPoints(outline.points);
}
