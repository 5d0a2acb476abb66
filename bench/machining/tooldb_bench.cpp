// Loading a tool database of 1,000 tools in 50 groups (the dialog loads it each time it opens).
#include "machining/mcEndMillTool.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

#include <benchmark/benchmark.h>

namespace tooldb_bench {

QByteArray ThousandTools() {
    constexpr int kGroups = 50;
    constexpr int kToolsPerGroup = 20;
    mcToolEntries entries;
    for (int g = 0; g < kGroups; ++g) {
        auto start = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
        start->SetName(QStringLiteral("Group %1").arg(g));
        entries.push_back(std::move(start));
        for (int t = 0; t < kToolsPerGroup; ++t) {
            mcToolData data;
            data.InMM = true;
            data.ToolDia = 1.0 + t;
            data.Stepdown = 0.5 + t / 4.0;
            data.Stepover = 0.4 * data.ToolDia;
            data.FeedRate = 900;
            data.PlungeRate = 300;
            data.RateUnits = MM_MIN;
            data.SpindleSpeed = 18000;
            data.ToolNumber = g * kToolsPerGroup + t + 1;
            if (t % 2)
                entries.push_back(std::make_unique<mcVBitTool>(60.0 + t, data));
            else
                entries.push_back(std::make_unique<mcEndMillTool>(data));
        }
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    }
    return mcToolDatabaseFile::ToBytes(entries);
}

void BM_LoadThousandTools(benchmark::State& state) {
    const QByteArray bytes = ThousandTools();
    for (auto _ : state) {
        mcToolEntries read;
        const mcToolDbLoadReport report = mcToolDatabaseFile::FromBytes(bytes, read);
        if (!report.Complete() || read.size() != 1100)
            state.SkipWithError("the database did not load whole");
        benchmark::DoNotOptimize(read.data());
    }
}
BENCHMARK(BM_LoadThousandTools)->Unit(benchmark::kMillisecond);

} // namespace tooldb_bench
