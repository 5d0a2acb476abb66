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
#include <vector>

namespace {

constexpr int kFluteProfileTag = -1;
// Paths are merged into straight runs within this many tolerances.
constexpr double kFluteMergeTolerances = 50.0;
// A vector shorter than this many tolerances is a plunge.
constexpr double kFluteShortestTolerances = 50.0;
constexpr int kFewestSamples = 10;
constexpr int kSamplesOfAStraightVector = 50;
constexpr int kSamplesOfACurvedVector = 1000;
constexpr double kProfileWidth = 100.0; // the depth curve's x runs over percent of the ramp

// Samples along a section of `length`: one every ten tolerances, within 10 .. the cap.
int SampleCount(double length, double tol, bool fewSamples) {
    const double perTen = length / (10.0 * tol);
    const int cap = fewSamples ? kSamplesOfAStraightVector : kSamplesOfACurvedVector;
    const int count = perTen >= double(cap) ? cap : int(perTen);
    return std::clamp(count, kFewestSamples, cap);
}

struct Walker {
    const zdContour& contour;
    zdContourCarriage carriage{0, 0.0};
    gePoint2 Move(double distance) {
        carriage.MoveForward(&contour, distance);
        return carriage.Position(&contour);
    }
    gePoint2 MoveBack(double distance) {
        carriage.MoveBackward(&contour, distance);
        return carriage.Position(&contour);
    }
};

std::unique_ptr<zdContour> MergedPath(const std::vector<gePoint3>& points, double tol) {
    auto path = std::make_unique<zdContour>(kFluteProfileTag, tol);
    path->AppendPoint(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path->LineTo(points[i]);
    return path->CreateTolerancedCopy(kFluteMergeTolerances * tol);
}

bool IsSingleStraightSpan(const zdContour& vector) {
    return vector.Count() == 1 && vector.GetSpanByIndex(0)->IsStraight();
}

} // namespace

double calcFluteTolerance(const utJobContext& job) {
    return job.InMM() ? 0.001 : 0.00004;
}

std::unique_ptr<zdContour> BuildFluteRampProfile(const mcFlutingParameterData& record, double tol) {
    const double depth = std::fabs(record.CutDepth);
    zdContour curve(kFluteProfileTag, tol);
    curve.AppendPoint(0.0, 0.0);
    const gePoint2 bottom(kProfileWidth, -depth);
    const bool built = record.RampType == 1
                           ? curve.BezierTo(bottom, gePoint2(12.5, -0.25 * depth), gePoint2(50.0, -depth))
                           : curve.LineTo(bottom);
    return built ? curve.CreatePolygonizedCopy(tol, 0.0) : nullptr;
}

std::unique_ptr<zdContour> BuildFluteRampPath(const zdContour& profile, const zdContour& line,
                                              double rampLength, double length, double cutDepth, double tol,
                                              bool fewSamples) {
    const double a = std::clamp(rampLength, 0.0, length);
    std::vector<gePoint3> points{gePoint3(line.StartPoint2D(), 0.0)};
    Walker along{line}, down{profile};
    const int k = SampleCount(length, tol, fewSamples);
    const double stepProfile = profile.Length() / k;
    for (int i = 0; i < k; ++i) {
        const gePoint2 p = along.Move(a / k);
        points.emplace_back(p, down.Move(stepProfile).y);
    }
    if (length > a) {
        const int k2 = SampleCount(length - a, tol, fewSamples);
        for (int i = 0; i < k2; ++i)
            points.emplace_back(along.Move((length - a) / k2), -cutDepth);
    }
    return MergedPath(points, tol);
}

std::unique_ptr<zdContour> BuildFluteRampBothEnds(const zdContour& profile, const zdContour& line,
                                                  double rampLength, double length, double cutDepth,
                                                  double tol, bool fewSamples) {
    const double c = std::clamp(rampLength, 0.0, 0.5 * length);
    std::vector<gePoint3> points{gePoint3(line.StartPoint2D(), 0.0)};
    Walker along{line}, down{profile};
    const int k = SampleCount(length, tol, fewSamples);
    const double stepProfile = profile.Length() / k;
    for (int i = 0; i < k; ++i) {
        const gePoint2 p = along.Move(c / k);
        points.emplace_back(p, down.Move(stepProfile).y);
    }
    if (length > 2.0 * c) {
        const int k2 = SampleCount(length - 2.0 * c, tol, fewSamples);
        for (int i = 0; i < k2; ++i)
            points.emplace_back(along.Move((length - 2.0 * c) / k2), -cutDepth);
    }
    // Up again: the profile climbed in reverse.
    for (int i = 0; i < k; ++i) {
        const gePoint2 p = along.Move(c / k);
        points.emplace_back(p, down.MoveBack(stepProfile).y);
    }
    // Straight runs of the points become the path's lines.
    auto path = std::make_unique<zdContour>(kFluteProfileTag, tol);
    path->AppendPoint(points.front());
    utLineMerger runs(kFluteMergeTolerances * tol);
    gePoint3 start, end;
    for (const gePoint3& p : points) {
        if (runs.AddPoint(p))
            continue;
        if (!runs.TakeSegment(&start, &end))
            return nullptr;
        path->LineTo(end);
        runs.AddPoint(p);
    }
    if (runs.PointCount() > 1) {
        if (!runs.TakeSegment(&start, &end))
            return nullptr;
        path->LineTo(end);
    }
    return path;
}

std::unique_ptr<zdContour> BuildFlutePasses(std::unique_ptr<zdContour> path, int passes) {
    if (passes < 2 || !path || path->IsEmpty())
        return path;
    std::vector<std::unique_ptr<zdContour>> list;
    for (int j = 1; j < passes; ++j) {
        std::unique_ptr<zdContour> copy = path->Clone();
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
    if (vector.IsSinglePoint() || vector.Length() < kFluteShortestTolerances * tol) {
        auto plunge = std::make_unique<zdContour>(kFluteProfileTag, tol);
        plunge->AppendPoint(gePoint3(vector.StartPoint2D(), -depth));
        return plunge;
    }
    std::unique_ptr<zdContour> line = vector.CreatePolygonizedCopy(tol, 0.0);
    if (!line || line->IsEmpty())
        return nullptr;
    const double length = line->Length();
    const bool fewSamples = IsSingleStraightSpan(vector);
    std::unique_ptr<zdContour> path;
    if (record.FluteType == 2) {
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
    depths.AddDepth(0.0);
    auto toolpath = std::make_unique<mcContourGroupToolpath>(
        record.Name, calcToolCopy(*request.cutter), depths, false, true, request.posData,
        mcRampingData(request.job), &paths, nullptr, *request.block);
    if (toolpath->IsEmpty()) {
        result.messageId = "NoToolpathGenerated";
        return result;
    }
    StoreFlutingParameters(QStringLiteral("Fluting"), *toolpath, record, request.sequencing, request.job);
    if (record.ToolpathId != GUID{})
        toolpath->SetId(record.ToolpathId);
    if (record.ProjectToolpath)
        ProjectContourToolpathOntoModel(toolpath, request.model,
                                        request.job.DefaultToolpathTolerance(kTolerance3d), *request.block,
                                        nullptr);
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
