// The tool database: loading 1,000 tools in 50 groups (the dialog loads it each time it opens),
// and saving 20,000 tools.  Baseline of the save: a plain write of the same bytes to a file in
// the same folder (BM_PlainWriteOfTheSameBytes); the save adds the archive, the comparison with
// the file on disk and the replace-whole write.
#include "ToolDbBenchEntries.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace tooldb_bench {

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
