#pragma once
// The one place a recalculation turns its request into a per-kind calculation request: the job,
// its material block, the default position data, the rotary flag, the progress and the
// diagnostics sink are copied here, so that a new shared field is added once for every driver.
// The driver then fills what is its own (tools, records, order settings).
#include "calc/calcCutter.h"
#include "calc/calcRecalculation.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcToolpath.h"

#include <memory>

template <class Request> Request calcRequestFromRecalc(const calcRecalcRequest& recalc) {
    Request request;
    request.job = recalc.job;
    request.block = recalc.block;
    request.posData = recalc.posData;
    request.wrappedDrawing = recalc.wrappedDrawing;
    request.diagnostics = recalc.diagnostics;
    // Calculations that report no progress have no field for it.
    if constexpr (requires { request.progress; })
        request.progress = recalc.progress;
    if constexpr (requires { request.model; })
        request.model = recalc.model;
    return request;
}

// A driver's made toolpath into the result, under `id` and the stored toolpath's `groupId`;
// without one the result takes the calculation's reason.  False when nothing was made.
inline bool calcPlaceRecalcToolpath(std::unique_ptr<mcToolpath> made, const char* messageId, const GUID& id,
                                    const GUID& groupId, calcRecalcResult& result) {
    if (!made) {
        result.messageId = messageId;
        return false;
    }
    made->SetId(id);
    made->SetGroupId(groupId);
    result.toolpaths.push_back(std::move(made));
    return true;
}

// The recalculation of a strategy that keeps one stored record and its order settings: the record
// read back from the stored toolpath (under its name and id), the vectors, the strategy's request
// filled from the recalculation's with the stored tool, the record and the order settings, the
// calculation, and the result placed under the stored id and group.  `calculate(vectors, request)`
// answers a result with `toolpath` and `messageId`; `noRecordId` says why when the toolpath holds
// no record or no tool.
template <class Record, class Request, class Calculate>
calcRecalcResult calcRecalculateRecordedStrategy(mcToolpath& stored, const calcRecalcRequest& recalc,
                                                 const char* noRecordId, Calculate calculate) {
    calcRecalcResult result;
    Record record(recalc.job);
    if (!record.ReadParameters(&stored) || !stored.GetTool()) {
        result.messageId = noRecordId;
        return result;
    }
    record.Name = stored.GetName();
    record.ToolpathId = stored.GetId();
    mcSequencingData sequencing;
    const bool hasSequencing = sequencing.ReadParameters(&stored, recalc.job);
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, recalc);
    if (!vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    Request request = calcRequestFromRecalc<Request>(recalc);
    request.cutter = calcResolveCutter(stored.GetTool(), recalc.job);
    request.record = &record;
    request.sequencing = hasSequencing ? &sequencing : nullptr;
    auto made = calculate(*vectors, request);
    calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, stored.GetId(), stored.GetGroupId(),
                            result);
    return result;
}
