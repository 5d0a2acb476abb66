#pragma once
// Where a calculation crosses from its request's tools to lengths: each tool is resolved into the
// job's units once, when the calculation starts, and everything below reads the cutter
// (mcCutter), never the tool with a unit.
#include "machining/mcCutter.h"
#include "util/utJobContext.h"

#include <optional>

class mcTool;

// The tool in the job's units; none for a null tool.
inline std::optional<mcCutter> calcResolveCutter(const mcTool* tool, const utJobContext& job) {
    if (!tool)
        return std::nullopt;
    return mcCutter::ForJob(*tool, job);
}

// The cutter's address, or null.
inline const mcCutter* calcCutterOrNull(const std::optional<mcCutter>& cutter) {
    return cutter ? &*cutter : nullptr;
}
