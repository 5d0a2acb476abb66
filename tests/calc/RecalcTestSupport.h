#pragma once
// Drilling toolpaths made the way the drilling form makes them, for the editing, recalculation
// and cut-depth tests.
#include "CalcJobSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcDrilling.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcToolpath.h"

#include <memory>

// Holes at the centres of the rectangles, cutDepth below the top, through the drilling
// calculation (cut-through answered OK).
inline std::unique_ptr<mcToolpath> DrilledToolpath(const QString& name, double cutDepth,
                                                   const std::vector<std::array<double, 4>>& boxes) {
    mcDrillParameterData record(utJobContext::Millimetres());
    record.Name = name;
    record.CutDepth = cutDepth;
    auto drill = CalcEndMill(6.0, 3.0);
    RecordingSink sink(IDOK);
    calcDrillingRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(drill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    calcDrillingResult result = CalculateDrillingToolpath(*Rectangles(boxes), request);
    EXPECT_TRUE(result.toolpath) << result.messageId;
    if (result.toolpath)
        result.toolpath->SetName(name);
    return std::move(result.toolpath);
}
