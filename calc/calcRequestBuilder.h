#pragma once
// The one place a recalculation turns its request into a per-kind calculation request: the job,
// its material block, the default position data, the rotary flag, the progress and the
// diagnostics sink are copied here, so that a new shared field is added once for every driver.
// The driver then fills what is its own (tools, records, order settings).
#include "calc/calcRecalculation.h"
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
