#pragma once
// A random drilling job for the random-job tests: a 118-degree drill of a given diameter with a
// step-down of 1-4 mm, holes 3-12 mm deep, pecked or not, and the request that drills them.
#include "CalcJobSupport.h"
#include "calc/calcCutter.h"
#include "calc/calcDrilling.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcDrillTool.h"

#include <random>

struct CalcRandomDrilling {
    static constexpr double kPointAngle = 118.0;

    // Draws the tool's step-down, the depth and the pecking from `random`, in that order.  `job`: a
    // random job with `inMM`, `U(mm)`, `Context()`, `Position()` and `block`.
    template <class RandomJob>
    CalcRandomDrilling(std::mt19937& random, const RandomJob& job, double diameterMM)
        : data(RandomJobToolData(job, diameterMM, Uniform(random, 1, 4), 0.4)),
          drill(data, kPointAngle), record{job.Context()} {
        record.Name = QStringLiteral("Drill");
        record.CutDepth = job.U(Uniform(random, 3, 12));
        record.DoPeckDrill = random() % 2 == 0;
        record.PeckRetractGap = job.U(1.0);
        request.job = job.Context();
        request.block = &job.block;
        request.posData = job.Position();
        request.cutter = calcResolveCutter(&drill, request.job);
        request.record = &record;
        request.diagnostics = &sink;
    }
    // The request points at the parts beside it.
    CalcRandomDrilling(const CalcRandomDrilling&) = delete;
    CalcRandomDrilling& operator=(const CalcRandomDrilling&) = delete;

    const mcToolData data;
    const mcDrillTool drill;
    mcDrillParameterData record;
    RecordingSink sink;
    calcDrillingRequest request;
};
