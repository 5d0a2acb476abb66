/*
 * Builds one flat list in which a start and an end marker enclose each group's tools, so
 * membership follows from position alone; end mills and V-bits alternate inside a group.
 */
#pragma once
// The tool databases the tool-database benchmarks work on: groups of end mills and V-bits with
// metric cutting data and numbers 1, 2, ...
#include "machining/mcEndMillTool.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

namespace tooldb_bench {

inline mcToolEntries Tools(int groups, int toolsPerGroup) {
    mcToolEntries entries;
    for (int g = 0; g < groups; ++g) {
        auto start = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
        start->SetName(QStringLiteral("Group %1").arg(g));
        entries.push_back(std::move(start));
        for (int t = 0; t < toolsPerGroup; ++t) {
            mcToolData data;
            data.InMM = true;
            // Sizes repeat every 20 tools: diameters run from 1 to 20 mm and stepdowns from 0.5 to
            // 5.25 mm.
            data.ToolDia = 1.0 + t % 20;
            data.Stepdown = 0.5 + (t % 20) / 4.0;
            data.Stepover = 0.4 * data.ToolDia;
            data.FeedRate = 900;
            data.PlungeRate = 300;
            data.RateUnits = MM_MIN;
            data.SpindleSpeed = 18000;
            // Numbers run on across groups without repeats: with 50 tools a group, t = 3 in group
            // 2 gets 2 * 50 + 3 + 1 = 104.
            data.ToolNumber = g * toolsPerGroup + t + 1;
            if (t % 2)
                entries.push_back(std::make_unique<mcVBitTool>(60.0 + t % 20, data));
            else
                entries.push_back(std::make_unique<mcEndMillTool>(data));
        }
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    }
    return entries;
}

} // namespace tooldb_bench
