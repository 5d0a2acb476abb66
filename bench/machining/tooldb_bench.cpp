// The tool database: loading 1,000 tools in 50 groups (the dialog loads it each time it opens),
// and saving 20,000 tools.  Baseline of the save: a plain write of the same bytes to a file in
// the same folder (BM_PlainWriteOfTheSameBytes); the save adds the archive, the comparison with
// the file on disk and the replace-whole write.
#include "machining/mcEndMillTool.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace tooldb_bench {

mcToolEntries Tools(int groups, int toolsPerGroup) {
    mcToolEntries entries;
    for (int g = 0; g < groups; ++g) {
        auto start = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
        start->SetName(QStringLiteral("Group %1").arg(g));
        entries.push_back(std::move(start));
        for (int t = 0; t < toolsPerGroup; ++t) {
            mcToolData data;
            data.InMM = true;
            data.ToolDia = 1.0 + t % 20;
            data.Stepdown = 0.5 + (t % 20) / 4.0;
            data.Stepover = 0.4 * data.ToolDia;
            data.FeedRate = 900;
            data.PlungeRate = 300;
            data.RateUnits = MM_MIN;
            data.SpindleSpeed = 18000;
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

void BM_LoadThousandTools(benchmark::State& state) {
    const QByteArray bytes = mcToolDatabaseFile::ToBytes(Tools(50, 20));
    for (auto _ : state) {
        mcToolEntries read;
        const mcToolDbLoadReport report = mcToolDatabaseFile::FromBytes(bytes, read);
        if (!report.Complete() || read.size() != 1100)
            state.SkipWithError("the database did not load whole");
        benchmark::DoNotOptimize(read.data());
    }
}
BENCHMARK(BM_LoadThousandTools)->Unit(benchmark::kMillisecond);

constexpr int kSaveGroups = 100;
constexpr int kSaveToolsPerGroup = 200; // 20,000 tools

// Saves 20,000 tools, alternating two databases so that every save writes.
void BM_SaveTwentyThousandTools(benchmark::State& state) {
    const mcToolEntries entries = Tools(int(state.range(0)), 20000 / int(state.range(0)));
    mcToolEntries other = Tools(int(state.range(0)), 20000 / int(state.range(0)));
    other.pop_back();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tools.tool_db"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const mcToolDbSaveReport report = mcToolDatabaseFile::Save(flip ? entries : other, path, nullptr);
        if (report.status != mcToolDbStatus::Ok || !report.written)
            state.SkipWithError("the database was not written");
    }
}
// Argument: the number of groups the tools are in.
BENCHMARK(BM_SaveTwentyThousandTools)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
    const QByteArray bytes = mcToolDatabaseFile::ToBytes(Tools(kSaveGroups, kSaveToolsPerGroup));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tools.tool_db"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            state.SkipWithError("the bytes were not written");
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace tooldb_bench
