#pragma once
// A millimetre job with a 200 x 100 x 10 block for the calculation tests, a sink that records what
// the calculations report and answers their questions, small shapes, and the cut-through cases.
#include "app/document/job/AppJob.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolData.h"
#include "machining/mcToolpathPosData.h"
#include "model/cmMeshModel.h"
#include "support/PropertySeed.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

// Tool data for a random job in millimetre figures, in the job's units: any job with `inMM` and
// `U(mm)` (millimetres in the job's units).
template <class RandomJob>
mcToolData RandomJobToolData(const RandomJob& job, double diameterMM, double stepdownMM,
                             double stepoverShare) {
    mcToolData data;
    data.InMM = job.inMM;
    data.ToolDia = job.U(diameterMM);
    data.Stepdown = job.U(stepdownMM);
    data.Stepover = stepoverShare * data.ToolDia;
    data.FeedRate = job.U(1000.0);
    data.PlungeRate = job.U(500.0);
    data.ToolNumber = 1;
    return data;
}

class CalcJob {
public:
    explicit CalcJob(int zOrigin = Z_TOP) : m_savedInMM(InMM()), m_savedBlock(GetAppMaterialBlock()) {
        GetAppMaterialBlock().Setup(true, 200, 100, 10, BLC, gePoint2(0, 0), zOrigin);
        SetAppInMM(true);
    }
    ~CalcJob() {
        GetAppMaterialBlock() = m_savedBlock;
        SetAppInMM(m_savedInMM);
    }
    CalcJob(const CalcJob&) = delete;
    CalcJob& operator=(const CalcJob&) = delete;

    const mcMaterialBlock& Block() const { return GetAppMaterialBlock(); }

    // Safe Z 6 above the surface, home 20 above it at the origin.
    static mcToolpathPosData Position() {
        mcToolpathPosData pos{utJobContext::FromApp()};
        pos.InMM = true;
        pos.SafeZGap = 6.0;
        pos.StartZGap = 2.0;
        pos.HomeX = pos.HomeY = pos.HomeA = 0.0f;
        pos.HomeZ = 20.0f;
        return pos;
    }

private:
    bool m_savedInMM;
    mcMaterialBlock m_savedBlock;
};

// A model over CalcJob's 200 x 100 block on 0.5 mm cells, standing on the block's bottom (-10):
// its surface rises from `heightAtX0` by `slope` per mm of X (heights above the bottom, mm).
inline cmMeshModel CalcSlopedModel(double heightAtX0, double slope) {
    cmMeshModel model(400, 200, 200.0, 100.0);
    model.SetOrigin(0, 0, -10);
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 400; ++i)
            model.SetHeight(i, j, float(heightAtX0 + slope * i * 0.5));
    return model;
}

class RecordingSink : public utDiagnosticSink {
public:
    explicit RecordingSink(int answer = IDCANCEL) : m_answer(answer) {}
    void Report(const utDiagnostic& d) override {
        reported.push_back(d.messageId);
        reportedTexts.push_back(d.text);
    }
    int Ask(const utDiagnostic& d) override {
        asked.push_back(d.messageId);
        askedArguments.push_back(d.arguments);
        return m_answer;
    }
    std::vector<std::string> reported;
    std::vector<QString> reportedTexts;
    std::vector<std::string> asked;
    std::vector<QStringList> askedArguments;

private:
    int m_answer;
};

// The random source of one job of a property test, seeded by its stream (the kind of job) and
// index, with the other seed given (0: none).
inline std::mt19937 PropertyJobRandom(unsigned stream, int index, unsigned extra) {
    const unsigned seed = stream * 100000u + unsigned(index);
    if (extra == 0)
        return std::mt19937(seed);
    std::seed_seq mixed{seed, extra};
    return std::mt19937(mixed);
}
inline std::mt19937 PropertyJobRandom(unsigned stream, int index) {
    return PropertyJobRandom(stream, index, PropertySeed());
}

inline std::unique_ptr<mcEndMillTool> CalcEndMill(double diameter, double stepDown) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepDown;
    data.Stepover = 0.4 * diameter;
    return std::make_unique<mcEndMillTool>(data);
}

// Closed axis-aligned rectangles.
inline std::unique_ptr<zdContourGroup> Rectangles(const std::vector<std::array<double, 4>>& boxes) {
    auto group = std::make_unique<zdContourGroup>(true);
    for (const auto& b : boxes) {
        auto c = std::make_unique<zdContour>(0.001);
        c->AppendPoint(b[0], b[1]);
        c->LineTo(gePoint3(b[2], b[1], 0));
        c->LineTo(gePoint3(b[2], b[3], 0));
        c->LineTo(gePoint3(b[0], b[3], 0));
        c->LineTo(gePoint3(b[0], b[1], 0));
        group->AddTail(c.release());
    }
    return group;
}

// An anticlockwise rectangle with corner arcs of radius rr (0: sharp).
inline std::unique_ptr<zdContour> RoundedRectangle(double x0, double y0, double x1, double y1, double rr,
                                                   double tolerance = 0.001) {
    auto c = std::make_unique<zdContour>(tolerance);
    const double b = std::tan(std::numbers::pi / 8.0); // a quarter circle's bulge
    c->AppendPoint(x0 + rr, y0);
    c->LineTo(gePoint3(x1 - rr, y0, 0));
    if (rr > 0)
        c->ArcTo(gePoint2(x1, y0 + rr), b);
    c->LineTo(gePoint3(x1, y1 - rr, 0));
    if (rr > 0)
        c->ArcTo(gePoint2(x1 - rr, y1), b);
    c->LineTo(gePoint3(x0 + rr, y1, 0));
    if (rr > 0)
        c->ArcTo(gePoint2(x0, y1 - rr), b);
    c->LineTo(gePoint3(x0, y0 + rr, 0));
    if (rr > 0)
        c->ArcTo(gePoint2(x0 + rr, y0), b);
    return c;
}

// A "D": a straight back from (x, y) up h, the bowl a half circle of radius h / 2 after a straight
// of length a; its tolerance 0.001.
inline std::unique_ptr<zdContour> DOutline(double x, double y, double a, double h) {
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(x, y);
    c->LineTo(gePoint3(x + a, y, 0));
    c->ArcTo(gePoint2(x + a, y + h), 1.0);
    c->LineTo(gePoint3(x, y + h, 0));
    c->LineTo(gePoint3(x, y, 0));
    return c;
}

// A cut depth against the 10 mm block at one Z origin, and whether the calculation must ask
// before cutting through.  Nine millimetres never asks, whatever the Z origin (the table rule
// asked with Z zero at the centre); twelve always does.
struct CutThroughCase {
    const char* name;
    int zOrigin;
    double cutDepth;
    bool asks;
};

inline const CutThroughCase kCutThroughCases[] = {
    {"TopNine", Z_TOP, 9.0, false},         {"CentreNine", Z_CENTRE, 9.0, false},
    {"TableNine", Z_BOTTOM, 9.0, false},    {"TopTwelve", Z_TOP, 12.0, true},
    {"CentreTwelve", Z_CENTRE, 12.0, true}, {"TableTwelve", Z_BOTTOM, 12.0, true},
};

inline std::string CutThroughCaseName(const ::testing::TestParamInfo<CutThroughCase>& info) {
    return info.param.name;
}
