// Saving and opening a large job: square contours with an arc on two layers, and toolpaths of real
// packed moves (cuts of 97 feeds with their plunge, retract and link).
//
// Baseline of BM_SaveAgainstPlainWrite: the same file bytes written with write(), fsync() and
// rename() over the target, timed in the same iterations, interleaved with the save (the order
// swapping from one iteration to the next); the counters give the medians of the save's time and
// the plain write's, the ratio of those medians (save_per_plain; one pair's ratio scatters with
// the disk's other traffic), and fastest against fastest (save_per_plain_min).  Arguments:
// vectors (10,000, 30,000 and 100,000 for the linearity check), with 20 toolpaths of 50,000 moves
// each; and whether the save is given the sizes its previous save wrote, as the document gives
// them (0: a first save).
#include "app/document/ProjectFile.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "util/utParameterObject.h"
#include "util/utUiHooks.h"

#include "bench/BenchSamples.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {
constexpr int kFeedsPerCut = 97;

struct JobShape {
    int vectors = 0;
    int toolpaths = 0;
    int movesPerToolpath = 0;
};

struct LargeJob {
    mcMaterialBlock block;
    utParameterObject parameters;
    gxCadLayerManager layers;
    mcToolpathManager toolpaths;
    mcToolpathPosData position{utJobContext::FromApp()};
    SimulationDisplaySettings shading;
    ProjectSaveSizes saveSizes; // kept between saves, as the document keeps it

    explicit LargeJob(const JobShape& shape) {
        block.Setup(true, 2400, 1200, 18, BLC, gePoint2(), Z_TOP);
        gxCadLayer* layers2[] = {layers.GetLayerWithName(QStringLiteral("Parts")),
                                 layers.GetLayerWithName(QStringLiteral("Holes"))};
        for (int i = 0; i < shape.vectors; ++i) {
            const double x = (i % 400) * 6.0, y = (i / 400) * 4.8;
            auto square = std::make_unique<zdContour>(-1, 0.001);
            square->AddLine(gePoint2(x, y), gePoint2(x + 4, y));
            square->AddLine(gePoint2(x + 4, y), gePoint2(x + 4, y + 3));
            square->AddArc(gePoint2(x + 4, y + 3), gePoint2(x, y + 3), 0.4);
            square->AddLine(gePoint2(x, y + 3), gePoint2(x, y));
            layers2[i % 2]->AddObject(new gxCadContour(std::move(square)), false);
        }
        for (int i = 0; i < shape.toolpaths; ++i) {
            mcToolData data;
            data.InMM = true;
            data.ToolDia = 6.0;
            auto toolpath =
                std::make_unique<mcToolpath>(QStringLiteral("Profile %1").arg(i + 1),
                                             std::make_unique<mcEndMillTool>(data), position, nullptr);
            if (shape.movesPerToolpath > 0)
                AddMoves(*toolpath, i, shape.movesPerToolpath);
            toolpaths.AddToolpath(std::move(toolpath));
        }
    }

    // Cuts across the sheet at a depth that changes from cut to cut, so no two are alike.
    void AddMoves(mcToolpath& toolpath, int index, int moves) const {
        const int cuts = moves / (kFeedsPerCut + 3); // link rapid, plunge, feeds, retract
        mcMoveBlock moveBlock;
        QString error;
        const bool built = mcMoveWriter::Build(
            [&](mcMoveWriter& writer) {
                mcMovePoint current{0, 0, 20, 0};
                writer.WritePoint(kMoveStart, current.Point());
                for (int cut = 0; cut < cuts; ++cut) {
                    const float y = float(cut % 1000) * 1.13f + float(index);
                    toolpath.AppendLink(current, {0, y, -1.0f - 0.001f * float((cut + index) % 500), 0},
                                        writer, block);
                    for (int i = 1; i <= kFeedsPerCut; ++i) {
                        const mcMovePoint next{float(i) * 2.37f, y + 0.01f * float(i % 7), current.z, 0};
                        writer.WriteLine(kMoveFeed, current.Point(), next.Point());
                        current = next;
                    }
                    toolpath.AppendRetract(current, writer, block);
                }
                writer.WritePoint(kMoveEnd, current.Point());
            },
            moveBlock, &error);
        if (built)
            toolpath.SetMoveData(std::move(moveBlock));
    }

    ProjectJob View() {
        ProjectJob job;
        job.block = &block;
        job.documentParameters = &parameters;
        job.layers = &layers;
        job.toolpaths = &toolpaths;
        job.positionData = &position;
        job.shading = &shading;
        job.saveSizes = &saveSizes;
        return job;
    }
};

// The plain writer: a temporary beside the target, the bytes, fsync and rename.
bool PlainWrite(const QString& target, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(target), temporary = path + ".plain";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok && std::rename(temporary.constData(), path.constData()) == 0;
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

struct Spent {
    double seconds = 0; // wall clock
    double cpuSeconds = 0;
};

Spent SpentOn(const std::function<void()>& work) {
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ThreadCpuSeconds() - cpu};
}

void BM_SaveAgainstPlainWrite(benchmark::State& state) {
    QTemporaryDir folder;
    LargeJob job({int(state.range(0)), 20, 50000});
    ProjectJob view = job.View();
    if (state.range(1) == 0)
        view.saveSizes = nullptr;
    const QString path = folder.filePath(QStringLiteral("large.gvx")),
                  plain = folder.filePath(QStringLiteral("plain.gvx"));
    if (!ProjectFile::Write(path, view).ok) {
        state.SkipWithError("save failed");
        return;
    }
    QByteArray bytes;
    {
        QFile saved(path);
        saved.open(QIODevice::ReadOnly);
        bytes = saved.readAll();
    }
    BenchSamples save, saveCpu, raw, rawCpu;
    bool saveFirst = true;
    for (auto _ : state) {
        bool ok = true;
        Spent saving, writing;
        auto timeSave = [&] { saving = SpentOn([&] { ok = ProjectFile::Write(path, view).ok && ok; }); };
        auto timeWrite = [&] { writing = SpentOn([&] { ok = PlainWrite(plain, bytes) && ok; }); };
        if (saveFirst) {
            timeSave();
            timeWrite();
        } else {
            timeWrite();
            timeSave();
        }
        saveFirst = !saveFirst;
        if (!ok)
            state.SkipWithError("a write failed");
        state.SetIterationTime(saving.seconds);
        save.Add(saving.seconds);
        saveCpu.Add(saving.cpuSeconds);
        raw.Add(writing.seconds);
        rawCpu.Add(writing.cpuSeconds);
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["save_ms"] = 1e3 * save.Median();
    state.counters["plain_ms"] = 1e3 * raw.Median();
    state.counters["save_cpu_ms"] = 1e3 * saveCpu.Median();
    state.counters["plain_cpu_ms"] = 1e3 * rawCpu.Median();
    state.counters["save_per_plain"] = BenchMedianRatio(save, raw);
    state.counters["save_per_plain_min"] = BenchMinRatio(save, raw);
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
}
BENCHMARK(BM_SaveAgainstPlainWrite)
    ->ArgsProduct({{10000, 30000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_OpenLargeJob(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.gvx"));
    {
        LargeJob source({int(state.range(0)), 20, 50000});
        ProjectJob view = source.View();
        ProjectFile::Write(path, view);
    }
    for (auto _ : state) {
        auto target = std::make_unique<LargeJob>(JobShape{});
        ProjectJob view = target->View();
        view.shading = nullptr; // keep the user's settings out of the measurement
        benchmark::DoNotOptimize(ProjectFile::Read(path, view).ok);
        state.PauseTiming(); // the job's own destruction is not the file's
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargeJob)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
