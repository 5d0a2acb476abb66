// Reading a large ".z3m" of the 3D sibling: a 2000 x 2000 relief (16 MB of heights) and one
// toolpath of 1,000,000 line moves (32 MB), with the boundary, written by the tests' own writer.
//
// BM_ReadLargeZ3m: the whole read (compound file, relief placed, toolpath objects checked).
// Baseline, BM_PlainReadOfTheSameFile: the same file's bytes read into memory in one call.
// Counter: MB_per_s of the file.
#include "tests/import/SiblingFileWriter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kReliefSide = 2000;
// The count takes in the start and end records, so LargeToolpath writes 999,998 feed moves between
// them.
constexpr int kMoves = 1000000;

QByteArray LargeRelief() {
    cmMeshModel model(kReliefSide, kReliefSide, 500.0, 500.0);
    // Heights repeat along the diagonals and run from 0 to 0.96, since the remainder is at most
    // 96.
    for (int j = 0; j < kReliefSide; ++j)
        for (int i = 0; i < kReliefSide; ++i)
            model.At(i, j) = float((i + j) % 97) * 0.01f;
    const QByteArray block = model.GetBlockData();
    QByteArray stream;
    Archive ar(stream, Archive::Mode::Store);
    // The block's byte count goes ahead of its bytes as a 32-bit number, so the block must stay
    // under 2 GB.
    ar << int32_t(block.size());
    ar.Write(block.constData(), size_t(block.size()));
    return stream;
}

QByteArray LargeToolpath() {
    QByteArray moves;
    {
        // The inner scope ends this archive before the finished bytes in moves are handed to
        // MakeSiblingToolpath.
        Archive ar(moves, Archive::Mode::Store);
        const auto line = [&ar](int32_t kind, float x0, float y0, float z0, float x1, float y1, float z1) {
            ar << kind << x0 << y0 << z0 << x1 << y1 << z1 << int32_t(32);
        };
        line(kMoveStart, 0, 0, 5, 0, 0, 5);
        float x = 0, y = 0;
        for (int i = 0; i < kMoves - 2; ++i) {
            // The moves sweep a grid of 1000 points a row, 0.5 apart: i = 1500 gives (250, 0.5).
            // The largest coordinate is 499.5, which stays inside the relief's 500 extent.
            const float nx = float(i % 1000) * 0.5f, ny = float(i / 1000) * 0.5f;
            line(kMoveFeed, x, y, -1, nx, ny, -1);
            // Each move starts where the last one ended, so the path is unbroken, including the
            // long move back to x = 0 at each new row.
            x = nx;
            y = ny;
        }
        line(kMoveEnd, x, y, -1, x, y, -1);
    }
    QByteArray stream;
    Archive ar(stream, Archive::Mode::Store);
    ar << int32_t(1);
    const auto toolpath = siblingfiles::MakeSiblingToolpath(QStringLiteral("Finish"), moves);
    ar.WriteObject(toolpath.get());
    return stream;
}

// The file, written once per run.
const QString& LargeFile() {
    static QTemporaryDir folder;
    // The lambda runs on the first call only, and a failed write is remembered as an empty path
    // and not tried again. The folder is declared first because the lambda uses it, and it stays
    // until the program exits.
    static const QString path = [] {
        siblingfiles::Z3mFixture fixture;
        fixture.toolpaths = false;
        auto streams = siblingfiles::Streams(fixture);
        QByteArray& version = streams[QStringLiteral("Version")];
        // The header's columns and rows (before the units and five floats) and its extent.
        const qsizetype columnsAt = version.size() - 20 - 12;
        const int32_t side = kReliefSide;
        std::memcpy(version.data() + columnsAt, &side, 4);
        std::memcpy(version.data() + columnsAt + 4, &side, 4);
        const float extent = 500.0f;
        std::memcpy(version.data() + columnsAt + 12, &extent, 4);
        std::memcpy(version.data() + columnsAt + 16, &extent, 4);
        // This relief has the same sides and extent as were just patched into the header; change
        // them together.
        streams[QStringLiteral("ViewData")] = LargeRelief();
        streams[QStringLiteral("Toolpath")] = LargeToolpath();
        const QString at = folder.filePath(QStringLiteral("large.z3m"));
        const bool written = siblingfiles::WriteCompound(at, streams,
                                                         {{"PositionData", "Position"},
                                                          {"VersionData", "Version"},
                                                          {"ReliefData", "ViewData"},
                                                          {"VectorData", "Boundary"},
                                                          {"ToolpathData", "Toolpath"}});
        return written ? at : QString();
    }();
    return path;
}

void SetThroughput(benchmark::State& state) {
    const double bytes = double(QFile(LargeFile()).size());
    // The library multiplies this per-pass figure by the number of iterations and divides by the
    // time taken.
    state.counters["MB_per_s"] =
        benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadLargeZ3m(benchmark::State& state) {
    // Asking for the path here also builds the file before the timed loop starts.
    if (LargeFile().isEmpty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    for (auto _ : state) {
        ioZ3mContents read;
        QString reason;
        if (!ioReadZ3mFile(LargeFile(), true, read, &reason) || !read.relief || read.toolpaths.size() != 1) {
            state.SkipWithError(reason.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(read.relief->At(kReliefSide - 1, kReliefSide - 1));
    }
    SetThroughput(state);
}
BENCHMARK(BM_ReadLargeZ3m)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfTheSameFile(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(LargeFile());
        // An empty path from LargeFile cannot be opened either, so a failed write ends here too.
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file could not be opened");
            return;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
    SetThroughput(state);
}
BENCHMARK(BM_PlainReadOfTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace
