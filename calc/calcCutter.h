#pragma once
// Where a calculation crosses from tools to lengths: whoever builds a calculation request (a form,
// a recalculation driver, a test) resolves each tool into the job's units once, here, and the
// request carries the cutter (mcCutter).  Everything below reads the cutter, never the tool with
// a unit.
#include "machining/mcCutter.h"
#include "machining/mcTool.h"
#include "util/utJobContext.h"

#include <memory>
#include <optional>

// The tool in the job's units; none for a null tool.
inline std::optional<mcCutter> calcResolveCutter(const mcTool* tool, const utJobContext& job) {
    if (!tool)
        return std::nullopt;
    return mcCutter::ForJob(*tool, job);
}

// Why a calculation made nothing: a cutter of its request answers in other units than the
// request's job (it was resolved for another job).
inline constexpr const char* kCalcCutterUnitsId = "CutterNotInJobUnits";

// Whether the cutter, when there is one, answers in the job's units.
inline bool calcInJobUnits(const std::optional<mcCutter>& cutter, const utJobContext& job) {
    return !cutter || cutter->JobInMM() == job.InMM();
}

// The cutter's address, or null.
inline const mcCutter* calcCutterOrNull(const std::optional<mcCutter>& cutter) {
    return cutter ? &*cutter : nullptr;
}

// The copy of the cutter's tool a toolpath keeps: in the tool's own units, as stored.
inline std::unique_ptr<mcTool> calcToolCopy(const mcCutter& cutter) {
    return cutter.Tool().Clone(cutter.Tool().InMM());
}
