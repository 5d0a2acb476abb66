/*
 * Turns drawn vectors into grooves of varying depth and builds a toolpath from them. One depth
 * profile is made from the record and shared by all vectors; each vector is polygonised, sampled
 * by length, given a depth at each sample and merged back into straight 3D moves, then repeated at
 * growing depths for the passes. CalculateFlutingToolpath runs this chain, orders the finished
 * paths, builds the moves, stores the parameters and, if asked, drapes the result over the model.
 * Each failure or cancel on the way returns a message id and no toolpath. The same calculation
 * serves recalculation through the registered driver.
 */
#include "calc/calcFluting.h"

#include "calc/calcCarvePasses.h"

#include "calc/calcProjectToolpath.h"
#include "calc/calcRecalculation.h"
#include "calc/calcRequestBuilder.h"
#include "geometry/mcSequencingData.h"
#include "geometry/utLineMerger.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "machining/mcFlutingParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRampingData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathDepths.h"
#include "util/utDiagnostics.h"
#include "util/utToolpathTolerances.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kFluteProfileTag = -1;
// Paths are merged into straight runs within this share of the tolerance, the vector polygonised
// within the rest: together they keep the tip within the tolerance of the drawn vector.
constexpr double kFluteMergeShare = 0.5;
// Samples closer than this along the vector are one.
constexpr double kSameLength = 1e-12;
// A vector shorter than this many tolerances is a plunge.
constexpr double kFluteShortestTolerances = 50.0;
constexpr int kFewestSamples = 10;
constexpr int kSamplesOfAStraightVector = 50;
constexpr int kSamplesOfACurvedVector = 1000;
constexpr double kProfileWidth = 100.0; // the depth curve's x runs over percent of the ramp

// Samples along a section of `length`: one every ten tolerances, within 10 .. the cap.
int SampleCount(double length, double tol, bool fewSamples) {
    // Compared as a double before the cast, because a huge length over a tiny tolerance could
    // overflow an int. At a tolerance of 0.001 mm the spacing is 0.01 mm: a curved 5 mm section
    // gets 500 samples, one of 10 mm or more gets 1000, and a straight one reaches its cap of 50
    // at 0.5 mm.
    const double perTen = length / (10.0 * tol);
    const int cap = fewSamples ? kSamplesOfAStraightVector : kSamplesOfACurvedVector;
    const int count = perTen >= double(cap) ? cap : int(perTen);
    return std::clamp(count, kFewestSamples, cap);
}

// The depth curve read by the share of its length: the depth at `share` of the ramp.
class RampDepth {
public:
    // Keeps a reference to the profile, so the contour must outlive this object.
    RampDepth(const zdContour& profile, double cutDepth) : m_profile(profile), m_depth(cutDepth) {}
    double At(double share) const {
        // The ends are answered without walking the profile, so the bottom is exactly the cut
        // depth and a share slightly outside 0..1 from rounding does no harm.
        if (share >= 1.0)
            return -m_depth;
        if (share <= 0.0)
            return 0.0;
        zdContourCarriage carriage{0, 0.0};
        // The share is of the profile's own length, not of its x. On a straight profile the two
        // agree: with a depth of 4, a share of 0.25 gives -1. On the smooth curve they differ a
        // little.
        carriage.MoveForward(&m_profile, share * m_profile.Length());
        return carriage.Position(&m_profile).y;
    }

private:
    const zdContour& m_profile;
    double m_depth;
};

// The polygonised vector read by length: its vertices' lengths, and the point at any length.
class VectorByLength {
public:
    explicit VectorByLength(const zdContour& line) {
        line.PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                // Repeated points are dropped, so that neighbouring lengths differ and At has a
                // real segment to interpolate on. Only XY counts; any Z of the drawn vector is
                // ignored.
                if (m_points.empty() || (p.XY() - m_points.back()).Length() > 0.0) {
                    m_lengths.push_back(
                        m_points.empty() ? 0.0 : m_lengths.back() + (p.XY() - m_points.back()).Length());
                    m_points.push_back(p.XY());
                }
                return true;
            },
            false, line.Tolerance());
    }
    const std::vector<double>& Lengths() const { return m_lengths; }
    double Length() const { return m_lengths.empty() ? 0.0 : m_lengths.back(); }
    gePoint2 At(double s) const {
        if (m_points.size() < 2)
            return m_points.empty() ? gePoint2(0.0, 0.0) : m_points.front();
        // Finds the first vertex beyond s and interpolates from the one before it. With vertex
        // lengths 0, 3 and 7, s = 5 gives k = 2 and t = 0.5. The clamp keeps k on a real segment
        // when s is the full length, where no vertex lies beyond.
        const auto found = std::upper_bound(m_lengths.begin(), m_lengths.end(), s) - m_lengths.begin();
        const size_t k = size_t(std::clamp<std::ptrdiff_t>(found, 1, std::ptrdiff_t(m_points.size() - 1)));
        const double span = m_lengths[k] - m_lengths[k - 1];
        const double t = span > 0.0 ? std::clamp((s - m_lengths[k - 1]) / span, 0.0, 1.0) : 0.0;
        const gePoint2 a = m_points[k - 1], b = m_points[k];
        return gePoint2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }

private:
    std::vector<gePoint2> m_points;
    std::vector<double> m_lengths;
};

// The flute through the vector's own vertices (its corners and the facets of its arcs, which a
// straight move between samples would cut across) and the ramps' samples, each at the depth
// `depthAt` gives for its length, merged into straight moves within half the tolerance: with the
// facets' half, the tip keeps within the tolerance of the drawn vector.
std::unique_ptr<zdContour> FlutePathThrough(const VectorByLength& vector, std::vector<double> samples,
                                            const std::function<double(double)>& depthAt, double tol) {
    // Vertices and samples go into one sorted list, so the path passes both in order of length.
    // The vertices include the vector's end, so the path reaches it even if rounding puts the last
    // sample just past the length and the loop drops it.
    const double length = vector.Length();
    samples.insert(samples.end(), vector.Lengths().begin(), vector.Lengths().end());
    std::sort(samples.begin(), samples.end());
    auto path = std::make_unique<zdContour>(kFluteProfileTag, tol);
    utLineMerger runs(kFluteMergeShare * tol);
    gePoint3 start, end;
    bool first = true;
    double last = -1.0;
    for (const double s : samples) {
        // Sections share their borders and samples often fall on vertices; without this test such
        // doubles would add points of no length.
        if (s < 0.0 || s > length || (!first && s - last < kSameLength))
            continue;
        last = s;
        const gePoint3 p(vector.At(s), depthAt(s));
        if (first) {
            path->AppendPoint(p);
            runs.AddPoint(p);
            first = false;
            continue;
        }
        // A refused point means the straight run ends before it. The run is written out and the
        // same point offered again, or it would be missing from the path.
        if (runs.AddPoint(p))
            continue;
        if (!runs.TakeSegment(&start, &end))
            return nullptr;
        path->LineTo(end);
        runs.AddPoint(p);
    }
    // The last run has had no refused point to end it, so it is written here; without this the
    // flute would stop short of the vector's end.
    if (runs.PointCount() > 1) {
        if (!runs.TakeSegment(&start, &end))
            return nullptr;
        path->LineTo(end);
    }
    return path;
}

// `count` evenly spaced lengths after `from` up to `to`.
void AddSamples(std::vector<double>& samples, double from, double to, int count) {
    // Leaves out `from`, which the caller or the previous section has already added. From 0 to 10
    // with a count of 5 gives 2, 4, 6, 8 and 10.
    for (int i = 1; i <= count; ++i)
        samples.push_back(from + (to - from) * i / count);
}

bool IsSingleStraightSpan(const zdContour& vector) {
    return vector.Count() == 1 && vector.GetSpanByIndex(0)->IsStraight();
}

} // namespace

// Both values are about the same real size, as 0.00004 inch is 0.001016 mm. Sample spacing, run
// merging and the shortest vector that gets a ramp all scale with it.
double calcFluteTolerance(const utJobContext& job) {
    return job.InMM() ? 0.001 : 0.00004;
}

std::unique_ptr<zdContour> BuildFluteRampProfile(const mcFlutingParameterData& record, double tol) {
    const double depth = std::fabs(record.CutDepth);
    zdContour curve(kFluteProfileTag, tol);
    curve.AppendPoint(0.0, 0.0);
    const gePoint2 bottom(kProfileWidth, -depth);
    // The second control lies at the bottom's depth, so the smooth curve arrives level and runs
    // into the flat part without a kink. For a cut depth of 4 the controls are (12.5, -1) and (50,
    // -4).
    const bool built = record.RampType == 1
                           ? curve.BezierTo(bottom, gePoint2(12.5, -0.25 * depth), gePoint2(50.0, -depth))
                           : curve.LineTo(bottom);
    return built ? curve.CreatePolygonizedCopy(tol, 0.0) : nullptr;
}

std::unique_ptr<zdContour> BuildFluteRampPath(const zdContour& profile, const zdContour& line,
                                              double rampLength, double length, double cutDepth, double tol,
                                              bool fewSamples) {
    const VectorByLength vector(line);
    // A ramp of 0 is allowed: the depth function then answers full depth from the first sample,
    // and its test for s >= a comes first so that s / a never divides by zero.
    const double a = std::clamp(rampLength, 0.0, length);
    const RampDepth ramp(profile, cutDepth);
    std::vector<double> samples{0.0};
    // The count comes from the whole length, not the ramp's, so a short ramp is sampled more
    // finely than the flat part. With length 100, ramp 20, depth 4 and a straight profile, the
    // depth is -1 at 5 and -4 from 20 on.
    AddSamples(samples, 0.0, a, SampleCount(length, tol, fewSamples));
    if (length > a)
        AddSamples(samples, a, length, SampleCount(length - a, tol, fewSamples));
    return FlutePathThrough(
        vector, std::move(samples), [&](double s) { return s >= a ? -cutDepth : ramp.At(s / a); }, tol);
}

std::unique_ptr<zdContour> BuildFluteRampBothEnds(const zdContour& profile, const zdContour& line,
                                                  double rampLength, double length, double cutDepth,
                                                  double tol, bool fewSamples) {
    const VectorByLength vector(line);
    // Limited to half the length so that the two ramps meet at most and never overlap; when they
    // do meet there is no flat part to sample.
    const double c = std::clamp(rampLength, 0.0, 0.5 * length);
    const RampDepth ramp(profile, cutDepth);
    std::vector<double> samples{0.0};
    const int k = SampleCount(length, tol, fewSamples);
    AddSamples(samples, 0.0, c, k);
    if (length > 2.0 * c)
        AddSamples(samples, c, length - c, SampleCount(length - 2.0 * c, tol, fewSamples));
    // Up again: the profile climbed in reverse.
    AddSamples(samples, length - c, length, k);
    return FlutePathThrough(
        vector, std::move(samples),
        [&](double s) {
            if (s <= c)
                return c > 0.0 ? ramp.At(s / c) : -cutDepth;
            // The distance left to the end is read on the same profile, which mirrors the first
            // ramp. With length 100, ramps of 20, depth 4 and a straight profile, both 10 and 90
            // lie at -2.
            if (s >= length - c)
                return c > 0.0 ? ramp.At((length - s) / c) : -cutDepth;
            return -cutDepth;
        },
        tol);
}

std::unique_ptr<zdContour> BuildFlutePasses(std::unique_ptr<zdContour> path, int passes) {
    if (passes < 2 || !path || path->IsEmpty())
        return path;
    std::vector<std::unique_ptr<zdContour>> list;
    for (int j = 1; j < passes; ++j) {
        std::unique_ptr<zdContour> copy = path->Clone();
        // Scaling Z keeps the ramp's shape in plan and makes it shallower: a 6 deep flute in 3
        // passes runs at 2, 4 and 6.
        if (!copy || !copy->ScaleZ(double(j) / passes))
            return path;
        list.push_back(std::move(copy));
    }
    list.push_back(std::move(path));
    // The full-depth pass keeps the vector's direction; the ones before it alternate.
    for (size_t i = list.size() - 1; i-- > 0;)
        if ((list.size() - 1 - i) % 2 == 1)
            list[i]->Reverse();
    std::unique_ptr<zdContour> joined = std::move(list.front());
    for (size_t i = 1; i < list.size(); ++i) {
        const gePoint3 next = list[i]->StartPoint3D();
        // Passes that meet at a ramp's top both have Z 0 there and need no link. At a full-depth
        // end the next pass starts deeper, for instance at -4 after -2, and a plunge joins them.
        if (!joined->EndPoint3D().IsCoincident(next, joined->Tolerance()))
            joined->LineTo(next, zdSpanType::PlungeLine);
        joined->AppendContour(std::move(list[i]));
    }
    return joined;
}

std::unique_ptr<zdContour> BuildFlutePath(const zdContour& vector, const mcFlutingParameterData& record,
                                          int passes, const zdContour& profile, double tol,
                                          zdContourGroup* previewGroup) {
    if (vector.IsEmpty())
        return nullptr;
    const double depth = std::fabs(record.CutDepth);
    // Below 50 tolerances, 0.05 mm in a metric job, the flute becomes a single point at the
    // vector's start. It returns before the preview copy and the passes, so neither applies to it.
    if (vector.IsSinglePoint() || vector.Length() < kFluteShortestTolerances * tol) {
        auto plunge = std::make_unique<zdContour>(kFluteProfileTag, tol);
        plunge->AppendPoint(gePoint3(vector.StartPoint2D(), -depth));
        return plunge;
    }
    // The other half of the tolerance goes to merging the samples in FlutePathThrough; using all
    // of it here would let the two errors add up to more than the tolerance.
    std::unique_ptr<zdContour> line = vector.CreatePolygonizedCopy((1.0 - kFluteMergeShare) * tol, 0.0);
    if (!line || line->IsEmpty())
        return nullptr;
    const double length = line->Length();
    const bool fewSamples = IsSingleStraightSpan(vector);
    std::unique_ptr<zdContour> path;
    if (record.FluteType == 2) {
        // The ratio is the share of the vector that is ramped in total, so each end gets half. A
        // length of 80 with ratio 0.5 gives 20 at each end here, but one ramp of 40 for flute type
        // 1.
        const double ramp = record.UseRampRatio ? length * record.RampRatio * 0.5 : record.RampLength;
        path = BuildFluteRampBothEnds(profile, *line, std::min(ramp, length), length, depth, tol, fewSamples);
    } else if (record.FluteType == 1) {
        const double ramp = record.UseRampRatio ? length * record.RampRatio : record.RampLength;
        path = BuildFluteRampPath(profile, *line, std::min(ramp, length), length, depth, tol, fewSamples);
    } else {
        path = BuildFluteRampPath(profile, *line, length, length, depth, tol, fewSamples);
    }
    if (!path)
        return nullptr;
    // Copied before the passes are made, so the preview shows one line for each flute.
    if (previewGroup)
        if (std::unique_ptr<zdContour> copy = path->Clone())
            previewGroup->AddTail(std::move(copy));
    return BuildFlutePasses(std::move(path), passes);
}

void StoreFlutingParameters(const QString& typeText, mcToolpath& toolpath,
                            const mcFlutingParameterData& record, const mcSequencingData* sequencing,
                            const utJobContext& job) {
    record.WriteParameters(&toolpath);
    if (sequencing)
        sequencing->WriteParameters(&toolpath, job);
    // This name leads back to the form when the toolpath is edited, and is the name the
    // recalculation driver is registered under; the two must stay the same.
    toolpath.SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kCalcFlutingEditingDialog));
    toolpath.SetString(QStringLiteral("ToolpathType"), typeText);
}

calcFlutingResult CalculateFlutingToolpath(const zdContourGroup& vectors, const calcFlutingRequest& request) {
    calcFlutingResult result;
    if (vectors.IsEmpty() || !request.cutter || !request.record || !request.block) {
        result.messageId = "NoFlutingInput";
        return result;
    }
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcFlutingParameterData& record = *request.record;
    const int passes = calcCarvePassCount(record.CutDepth, request.cutter->Stepdown());
    if (passes == 0) {
        // Forms check the pass depth; recalculation and scripts reach here without.
        utDiagnostic d;
        d.messageId = kCalcNoFluteStepdownId;
        d.text = QString::fromUtf8(kCalcNoFluteStepdownText);
        d.style = MB_USERICON;
        utSinkOrLog(request.diagnostics).Report(d);
        result.messageId = kCalcNoFluteStepdownId;
        return result;
    }
    const double tol = calcFluteTolerance(request.job);
    std::unique_ptr<zdContour> profile = BuildFluteRampProfile(record, tol);
    if (!profile) {
        result.messageId = "FluteProfileFailed";
        return result;
    }
    zdContourGroup paths;
    const double count = vectors.Count();
    int done = 0;
    for (const zdContour* vector : vectors.Contours()) {
        // The flute paths are the first half of the work, the toolpath's moves the rest.
        if (!zdProgress::ReportPercent(static_cast<int>(50.0 * done++ / count))) {
            result.messageId = "FlutingCancelled";
            return result;
        }
        // A vector that yields no path is skipped and the others still go on; only when none is
        // left does the calculation fail.
        if (std::unique_ptr<zdContour> path =
                BuildFlutePath(*vector, record, passes, *profile, tol, request.previewGroup))
            paths.AddTail(std::move(path));
    }
    if (paths.IsEmpty()) {
        result.messageId = "NoFlutePaths";
        return result;
    }
    const mcToolpathPosData& pos = request.posData;
    paths.OrderForMachining(request.sequencing, gePoint3(pos.HomeX, pos.HomeY, pos.HomeZ));
    mcToolpathDepths depths;
    depths.SetStartDepth(record.StartDepth);
    // One level is enough, since the paths already hold the ramps and all passes in their Z.
    depths.AddDepth(0.0);
    std::unique_ptr<mcContourGroupToolpath> toolpath;
    {
        const zdProgress::Stage building("Building the moves", 50, 100);
        if (!building.Cancelled())
            toolpath = std::make_unique<mcContourGroupToolpath>(
                record.Name, calcToolCopy(*request.cutter), depths, false, true, request.posData,
                mcRampingData(request.job), &paths, nullptr, *request.block);
    }
    // Checked again after building, because Cancel may be pressed while the moves are made and a
    // partly built toolpath must not be returned.
    if (!toolpath || zdProgress::CancelPressed()) {
        result.messageId = "FlutingCancelled";
        return result;
    }
    if (toolpath->IsEmpty()) {
        result.messageId = "NoToolpathGenerated";
        return result;
    }
    StoreFlutingParameters(QStringLiteral("Fluting"), *toolpath, record, request.sequencing, request.job);
    // An id in the record is carried over to the new toolpath; an all-zero one leaves the
    // toolpath's own.
    if (record.ToolpathId != GUID{})
        toolpath->SetId(record.ToolpathId);
    // A true answer means the draping was cancelled; the flat toolpath is then dropped instead of
    // being returned undraped.
    if (record.ProjectToolpath &&
        ProjectContourToolpathOntoModel(toolpath, request.model,
                                        request.job.DefaultToolpathTolerance(kTolerance3d), *request.block,
                                        nullptr)) {
        result.messageId = kCalcProjectionCancelledId;
        return result;
    }
    result.toolpath = std::move(toolpath);
    return result;
}

namespace {

calcRecalcResult RecalculateFluting(mcToolpath& stored, const calcRecalcRequest& request) {
    return calcRecalculateRecordedStrategy<mcFlutingParameterData, calcFlutingRequest>(
        stored, request, "RecalcNoFlutingRecord",
        [](const zdContourGroup& vectors, const calcFlutingRequest& fluting) {
            return CalculateFlutingToolpath(vectors, fluting);
        });
}

} // namespace

void calcRegisterFlutingDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QString::fromLatin1(kCalcFlutingEditingDialog), RecalculateFluting);
}
