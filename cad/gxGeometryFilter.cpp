/*
 * Chooses vectors for a toolpath by rule: open or closed, circles of given diameters, and named
 * layers. The rule is kept as named parameters or in an archive, and lengths are held in the units
 * of the job given at reset. Building a group walks the layers, tests each object of the active
 * sheet through copies of its contours, and collects the ids of those accepted. Matches on hidden
 * layers are counted apart, so that they can be reported instead of silently missed.
 */
#include "cad/gxGeometryFilter.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "util/utDiagnostics.h"
#include "util/utParameterObject.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

GX_IMPLEMENT_SERIAL(gxGeometryFilter, SerialObject, 1)

namespace {

// These names are the stored form of the rule, so a changed one no longer finds values saved
// before. The version key also marks that a holder has filter data at all.
const QString kVersionKey = QStringLiteral("_gxgfVersion");
const QString kInMMKey = QStringLiteral("_gxgfInMM");
const QString kFilterUsedKey = QStringLiteral("_gxgfFilterUsed");
const QString kMixedGroupsOkKey = QStringLiteral("_gxgfMixedGroupsOk");
const QString kAllowOpenKey = QStringLiteral("_gxgfAllowOpen");
const QString kAllowToolDiaKey = QStringLiteral("_gxgfAllowToolDia");
const QString kSelectOpenKey = QStringLiteral("_gxgfSelectOpen");
const QString kSelectClosedKey = QStringLiteral("_gxgfSelectClosed");
const QString kOnlyOnLayersKey = QStringLiteral("_gxgfOnlyOnLayers");
const QString kNumLayersKey = QStringLiteral("_gxgfNumLayers");
const QString kSelectCirclesKey = QStringLiteral("_gxgfSelectCircles");
const QString kCircMatchAllKey = QStringLiteral("_gxgfCircMatchAll");
const QString kMatchToolDiaKey = QStringLiteral("_gxgfMatchToolDia");
const QString kMatchCircleDiaKey = QStringLiteral("_gxgfMatchCircleDia");
const QString kCircDiaKey = QStringLiteral("_gxgfCircDia");
const QString kToolDiaKey = QStringLiteral("_gxgfToolDia");
const QString kCircTolKey = QStringLiteral("_gxgfCircTol");

QString LayerNameKey(int i) {
    return QStringLiteral("_gxgfLayerName%1").arg(i);
}

// Points a contour is measured by: every span end and, for curved spans, points along them.
constexpr int kSamplesPerCurvedSpan = 8;

// A curved span gives its start and seven points at 1/8 to 7/8; its end comes from the next span's
// start. A closed outline of four curves gives 32 points.
std::vector<gePoint2> SamplePoints(const zdContour& contour) {
    std::vector<gePoint2> points;
    contour.ForEachSpan([&points](const zdSpan& span) {
        points.push_back(gePoint2(span.StartPoint().x, span.StartPoint().y));
        if (!span.IsLineType())
            for (int i = 1; i < kSamplesPerCurvedSpan; ++i)
                points.push_back(span.PointAtParameter(double(i) / kSamplesPerCurvedSpan, 0.0));
    });
    return points;
}

} // namespace

gxGeometryFilter::gxGeometryFilter() : gxGeometryFilter(utJobContext::FromApp()) {}

gxGeometryFilter::gxGeometryFilter(const utJobContext& job) {
    Reset(job);
}

gxGeometryFilter::~gxGeometryFilter() = default;

// Restores the state in which nothing is selected. The job is set first because the diameters and
// the tolerance are lengths in its units.
void gxGeometryFilter::Reset(const utJobContext& job) {
    m_job = job;
    FilterUsed = false;
    MixedGroupsOk = true;
    AllowOpen = true;
    AllowToolDia = false;
    SelectOpen = false;
    SelectClosed = false;
    OnlyOnLayers = false;
    LayerNames.clear();
    SelectCircles = false;
    CircMatchAll = true;
    MatchToolDia = false;
    MatchCircleDia = false;
    CircDia = 0.0;
    ToolDia = 0.0;
    CircTol = job.ByUnits(kCircleToleranceMM, kCircleToleranceInch);
}

// A diameter of zero or less, or NaN, switches tool matching off and stores 0.
void gxGeometryFilter::SetToolDiameter(double diameter) {
    AllowToolDia = diameter > 0.0;
    ToolDia = AllowToolDia ? diameter : 0.0;
}

// Tells whether the rule can choose anything. Open or closed must be selected first. After that a
// list of layers is enough, as are open vectors when allowed; closed vectors limited to circles
// also need a usable diameter, unless every circle counts.
bool gxGeometryFilter::IsActive() const {
    if (!SelectOpen && !SelectClosed)
        return false;
    if (OnlyOnLayers && !LayerNames.isEmpty())
        return true;
    if (AllowOpen && SelectOpen)
        return true;
    if (!SelectClosed)
        return false;
    if (!SelectCircles)
        return true;
    return CircMatchAll || (MatchCircleDia && CircDia > 0.0) || (MatchToolDia && ToolDia > 0.0);
}

bool gxGeometryFilter::HasFilterData(const utParameterObject* holder) {
    return holder && holder->ParameterExists(kVersionKey, UTP_INT);
}

// Stores the unit flag beside the lengths so that a reader working in other units can convert
// them.
bool gxGeometryFilter::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    holder->SetInt(kVersionKey, kVersion);
    holder->SetBool(kInMMKey, m_job.InMM());
    holder->SetBool(kFilterUsedKey, FilterUsed);
    holder->SetBool(kMixedGroupsOkKey, MixedGroupsOk);
    holder->SetBool(kAllowOpenKey, AllowOpen);
    holder->SetBool(kAllowToolDiaKey, AllowToolDia);
    holder->SetBool(kSelectOpenKey, SelectOpen);
    holder->SetBool(kSelectClosedKey, SelectClosed);
    holder->SetBool(kOnlyOnLayersKey, OnlyOnLayers);
    holder->SetInt(kNumLayersKey, int(LayerNames.size()));
    for (int i = 0; i < LayerNames.size(); ++i)
        holder->SetString(LayerNameKey(i), LayerNames[i]);
    holder->SetBool(kSelectCirclesKey, SelectCircles);
    holder->SetBool(kCircMatchAllKey, CircMatchAll);
    holder->SetBool(kMatchToolDiaKey, MatchToolDia);
    holder->SetBool(kMatchCircleDiaKey, MatchCircleDia);
    holder->SetDouble(kCircDiaKey, CircDia);
    holder->SetDouble(kToolDiaKey, ToolDia);
    holder->SetDouble(kCircTolKey, CircTol);
    return true;
}

// Each member serves as the default for its own key, so a missing key keeps the present value.
// Without the version key nothing is changed.
bool gxGeometryFilter::ReadParameters(utParameterObject* holder) {
    if (!HasFilterData(holder))
        return false;
    FilterUsed = holder->GetBool(kFilterUsedKey, FilterUsed, true);
    MixedGroupsOk = holder->GetBool(kMixedGroupsOkKey, MixedGroupsOk, true);
    AllowOpen = holder->GetBool(kAllowOpenKey, AllowOpen, true);
    AllowToolDia = holder->GetBool(kAllowToolDiaKey, AllowToolDia, true);
    SelectOpen = holder->GetBool(kSelectOpenKey, SelectOpen, true);
    SelectClosed = holder->GetBool(kSelectClosedKey, SelectClosed, true);
    OnlyOnLayers = holder->GetBool(kOnlyOnLayersKey, OnlyOnLayers, true);
    // The stored count is not trusted: names are read while they are there.
    const int count = holder->GetInt(kNumLayersKey, 0, true);
    LayerNames.clear();
    // Stops at the first missing name: with a count of 5 but only names 0 to 2 present, three are
    // read.
    for (int i = 0; i < count && holder->ParameterExists(LayerNameKey(i), UTP_STRING); ++i) {
        const QString name = holder->GetString(LayerNameKey(i), QString(), false);
        if (!name.isEmpty())
            LayerNames << name;
    }
    SelectCircles = holder->GetBool(kSelectCirclesKey, SelectCircles, true);
    CircMatchAll = holder->GetBool(kCircMatchAllKey, CircMatchAll, true);
    MatchToolDia = holder->GetBool(kMatchToolDiaKey, MatchToolDia, true);
    MatchCircleDia = holder->GetBool(kMatchCircleDiaKey, MatchCircleDia, true);
    CircDia = holder->GetDouble(kCircDiaKey, CircDia, true);
    ToolDia = holder->GetDouble(kToolDiaKey, ToolDia, true);
    CircTol = holder->GetDouble(kCircTolKey, CircTol, true);
    const bool storedInMM = holder->GetBool(kInMMKey, m_job.InMM(), true);
    // Must come after the three lengths are read. A diameter of 25.4 stored in mm becomes 1 for an
    // inch job.
    if (storedInMM != m_job.InMM()) {
        const double factor = storedInMM ? 1.0 / utJobContext::kMMPerInch : utJobContext::kMMPerInch;
        CircDia *= factor;
        ToolDia *= factor;
        CircTol *= factor;
    }
    return true;
}

void gxGeometryFilter::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The order of the fields is the format; the reading half below has to follow it exactly.
        ar << kVersion << FilterUsed << AllowOpen << AllowToolDia << SelectOpen << SelectClosed
           << OnlyOnLayers;
        ar.WriteCount(uint64_t(LayerNames.size()));
        for (const QString& name : LayerNames)
            ar << name;
        ar << SelectCircles << CircMatchAll << MatchToolDia << MatchCircleDia << CircDia << ToolDia
           << CircTol;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version != kVersion)
        throw WrongVersionError("gxGeometryFilter::Serialize - wrong version");
    // Reads into a copy and assigns it at the end, so an exception midway leaves this filter as it
    // was. Members that are not in the archive, such as MixedGroupsOk and the job, keep their
    // values through the copy.
    gxGeometryFilter read(*this);
    ar >> read.FilterUsed >> read.AllowOpen >> read.AllowToolDia >> read.SelectOpen >> read.SelectClosed >>
        read.OnlyOnLayers;
    // Each name takes at least its length byte.
    const uint64_t count = ar.ReadCount(1);
    read.LayerNames.clear();
    for (uint64_t i = 0; i < count; ++i)
        read.LayerNames << ar.ReadString();
    ar >> read.SelectCircles >> read.CircMatchAll >> read.MatchToolDia >> read.MatchCircleDia;
    read.CircDia = ar.ReadFinite("gxGeometryFilter::CircDia");
    read.ToolDia = ar.ReadFinite("gxGeometryFilter::ToolDia");
    read.CircTol = ar.ReadFinite("gxGeometryFilter::CircTol");
    *this = read;
}

// Compares whole names without regard to case. When layers are restricted, an empty list accepts
// no name.
bool gxGeometryFilter::AcceptLayerName(const QString& name) const {
    if (!OnlyOnLayers)
        return true;
    return std::any_of(LayerNames.begin(), LayerNames.end(), [&name](const QString& listed) {
        return listed.compare(name, Qt::CaseInsensitive) == 0;
    });
}

bool gxGeometryFilter::AcceptLayer(const gxCadLayer* layer) const {
    if (!layer || layer->IsSystemLayer() || !layer->IsVisible())
        return false;
    return AcceptLayerName(layer->GetName());
}

// Returns -1 when the outline is not a circle. Arcs are measured by their own radius and centre;
// outlines that fail that test but have no straight spans are judged by sampled points.
double gxGeometryFilter::CircleDiameter(const zdContour& contour) const {
    if (contour.IsEmpty() || !contour.IsClosed())
        return -1.0;
    const double eps = SameLength();
    // Arcs about one centre with one radius: the diameter is exact.
    if (contour.ContainsArcs() && !contour.ContainsBeziers()) {
        bool allArcs = true;
        bool first = true;
        gePoint3 centre0;
        double radius0 = 0.0;
        contour.ForEachSpan([&](const zdSpan& span) {
            const auto* arc = dynamic_cast<const zdArcSpan*>(&span);
            // The visit goes on after a mismatch, but allArcs never turns true again, so later
            // spans can't undo it.
            if (!arc) {
                allArcs = false;
                return;
            }
            gePoint3 centre;
            const double radius = arc->RadiusAndCentre(&centre);
            // The first arc sets the centre and radius that the others must match within eps. Two
            // half circles drawn about one centre pass.
            if (first) {
                centre0 = centre;
                radius0 = radius;
                first = false;
            } else if (std::fabs(radius - radius0) >= eps ||
                       std::hypot(centre.x - centre0.x, centre.y - centre0.y) >= eps) {
                allArcs = false;
            }
        });
        // If the arcs differ, neither return is taken and the sampling below decides.
        if (allArcs && radius0 > 0.0)
            return 2.0 * radius0;
        if (allArcs)
            return -1.0;
    }
    // Curves (Bézier circles of imported drawings): every point at one distance from the box's
    // centre.  Outlines with straight spans are no circles.
    bool hasLines = false;
    contour.ForEachSpan([&hasLines](const zdSpan& span) { hasLines = hasLines || span.IsLineType(); });
    if (hasLines)
        return -1.0;
    const std::vector<gePoint2> points = SamplePoints(contour);
    // Fewer than three points can't tell a circle from other shapes.
    if (points.size() < 3)
        return -1.0;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const gePoint2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Sampled curves carry no centre of their own, so the middle of their bounding box stands for
    // it.
    const double cx = 0.5 * (minX + maxX);
    const double cy = 0.5 * (minY + maxY);
    double rMin = std::numeric_limits<double>::max();
    double rMax = 0.0;
    for (const gePoint2& p : points) {
        const double r = std::hypot(p.x - cx, p.y - cy);
        rMin = std::min(rMin, r);
        rMax = std::max(rMax, r);
    }
    // An ellipse 10 by 8 made of quarter curves gives radii from 4 to 5, a spread of 1, and is
    // refused unless eps is larger than that. The first test catches points that all coincide.
    if (rMax <= 0.0 || rMax - rMin >= eps)
        return -1.0;
    return 2.0 * rMax;
}

// With CircMatchAll any circle passes. Otherwise one match is enough, with the tool's diameter or
// with the given one.
bool gxGeometryFilter::MatchesCircle(const zdContour& contour) const {
    const double d = CircleDiameter(contour);
    if (d < 0.0)
        return false;
    if (CircMatchAll)
        return true;
    const double eps = SameLength();
    // The tool's diameter has to agree within eps alone; CircTol widens only the match with the
    // given diameter.
    if (AllowToolDia && MatchToolDia && ToolDia > 0.0 && std::fabs(d - ToolDia) < eps)
        return true;
    // With CircDia 6 and CircTol 0.1, a circle of 6.05 passes and one of 6.2 does not, as long as
    // eps stays small.
    return MatchCircleDia && CircDia > 0.0 && std::fabs(d - CircDia) < CircTol + eps;
}

// Raises one of the two counters, and only for a contour that is accepted. Empty contours and
// single points never are.
bool gxGeometryFilter::AcceptContour(const zdContour* contour, int& openCount, int& closedCount) const {
    if (!contour || contour->IsEmpty() || contour->IsSinglePoint())
        return false;
    // Open contours are settled here, so the circle rule below applies to closed ones only.
    if (contour->IsOpen()) {
        if (!(AllowOpen && SelectOpen))
            return false;
        ++openCount;
        return true;
    }
    if (!SelectClosed)
        return false;
    if (SelectCircles && !MatchesCircle(*contour))
        return false;
    ++closedCount;
    return true;
}

// The object is taken or refused as a whole, on the evidence of its contours. Take three closed
// contours and one open, with only closed selected: if mixed groups are allowed the object is
// accepted and closedCount rises by 3; if not, the open one refuses it.
bool gxGeometryFilter::AcceptObject(gxCadObject* object, int& openCount, int& closedCount) const {
    if (!object)
        return false;
    zdContourGroup copies(true);
    // The test works on copies made at a tolerance that follows the job's units.
    object->AddContourCopy(copies, m_job.ByUnits(kCopyToleranceMM, kCopyToleranceInch), nullptr);
    if (copies.IsEmpty())
        return false;
    // Counted locally and added at the end, so an object refused halfway leaves the caller's
    // totals alone.
    int open = 0;
    int closed = 0;
    bool any = false;
    for (const zdContour* contour : copies.Contours()) {
        if (AcceptContour(contour, open, closed))
            any = true;
        else if (!MixedGroupsOk)
            return false;
    }
    openCount += open;
    closedCount += closed;
    return any;
}

// The group in the result stays null when there are no layers, the rule is inactive or nothing
// matched, so callers must test it before use.
gxGeometryFilterResult gxGeometryFilter::CreateEntityGroup(gxCadLayerManager* layers) const {
    gxGeometryFilterResult result;
    if (!layers || !IsActive())
        return result;
    auto group = std::make_unique<zeEntityGroup>();
    const int sheet = int(layers->GetActiveSheet());
    for (const std::unique_ptr<gxCadLayer>& owned : layers->Layers()) {
        gxCadLayer* layer = owned.get();
        // AcceptLayer would drop hidden layers at once; here they must get through, so that their
        // matches can be counted.
        if (!layer || layer->IsSystemLayer() || !AcceptLayerName(layer->GetName()))
            continue;
        const bool hidden = !layer->IsVisible();
        int hiddenHere = 0;
        gxCadObjectPosition pos = layer->GetHeadPosition();
        while (pos) {
            gxCadObject* object = layer->GetNext(pos);
            // Only objects of the active sheet take part, in the group and in the hidden count
            // alike.
            if (!object || object->GetSheetIndex() != sheet)
                continue;
            // Objects on hidden layers go through the same test but with throwaway counters, so
            // the result's open and closed counts cover only what is in the group.
            if (hidden) {
                int open = 0;
                int closed = 0;
                if (AcceptObject(object, open, closed))
                    ++hiddenHere;
                continue;
            }
            if (AcceptObject(object, result.openCount, result.closedCount))
                group->AddUuid(object->GetId());
        }
        // A hidden layer is named only if it holds at least one match.
        if (hiddenHere > 0) {
            result.hiddenObjects += hiddenHere;
            result.hiddenLayers << layer->GetName();
        }
    }
    if (group->GetCount() > 0)
        result.group = std::move(group);
    return result;
}

// Says nothing when no match was hidden, so it can be called after every group built.
void gxGeometryFilter::ReportHiddenLayers(const gxGeometryFilterResult& result,
                                          utDiagnosticSink* diagnostics) {
    if (result.hiddenObjects <= 0)
        return;
    utDiagnostic d;
    d.messageId = kGxHiddenLayerVectorsId;
    // The count and the joined layer names are passed as arguments and also set into the text, so
    // the two must keep the same order.
    d.arguments << QString::number(result.hiddenObjects) << result.hiddenLayers.join(QStringLiteral(", "));
    d.text = QStringLiteral("<h2><font color='maroon'>Vectors left out</font></h2><br><hr><br>\n"
                            "%1 vector(s) chosen by the toolpath's selection rule lie on hidden layers "
                            "and were left out:\n\n%2\n\nShow the layers and recalculate to include them.")
                 .arg(d.arguments[0], d.arguments[1]);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrDefault(diagnostics).Report(d);
}
