// Import of a generated DXF drawing (lines, arcs, circles, bulged polylines and block inserts
// on a handful of layers), with progress reported as it goes.  Every import reads the drawing
// from its file on disk, as a user imports it: what the reading holds of the file counts.
//
// BM_ImportGenerated50MBDxf: repeated imports of a 50 MB drawing in this process.
// BM_DxfFirstAgainstRepeat: a drawing of a given number of entities (the second argument: 0 as
// written here, 1 the same drawing written by ezdxf, an independent writer, whose entities section
// is about twice the bytes), imported in a fresh process (a forked child, so nothing the importer sets up
// or allocates is there yet) first, then again in the same child.  Baseline: the repeat, the same
// work from the same file in a process that has imported once.
// Each iteration forks a new child, so first and repeat alternate kForks times in one benchmark
// run.  Counters: first_ms and repeat_ms (wall, medians over the children), first_per_repeat (the
// ratio of those medians; a single child's ratio scatters by a third on a shared machine),
// first_per_repeat_min (fastest first against fastest repeat), their CPU times (medians) and minor
// page faults (means), and peak_bytes_per_entity, the largest peak resident memory of a child
// during its first import above what it held before, per entity.  held_bytes_per_entity is the
// same growth measured just after the import with its document alive: the peak above it is what
// the import needed only while it ran (reader, scanner and vectoriser buffers).  The peak is given
// as the largest, the least and the median over the children.  held_anon_bytes_per_entity and
// held_file_bytes_per_entity split the held growth by page kind (/proc/self/smaps_rollup):
// anonymous pages are the document and what the allocators keep, file pages the program's and its
// libraries' code and data paged in by the first import (the same in any process that imports).
#include "import/odaDwgImporter.h"

#include "bench/BenchSamples.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qsizetype kTargetBytes = 50LL * 1024 * 1024;

// Stops at `targetBytes` of text or `targetEntities` model-space entities, whichever comes first.
QByteArray MakeDrawing(qsizetype targetBytes, long long targetEntities = -1) {
    std::string out;
    out.reserve(
        size_t(targetEntities < 0 ? targetBytes : std::min<qsizetype>(targetBytes, targetEntities * 160)) +
        4096);
    auto put = [&](int code, const std::string& value) {
        out += std::to_string(code);
        out += '\n';
        out += value;
        out += '\n';
    };
    auto num = [](double v) { return std::to_string(v); };
    put(0, "SECTION");
    put(2, "HEADER");
    put(9, "$ACADVER");
    put(1, "AC1015");
    put(9, "$INSUNITS");
    put(70, "4");
    put(0, "ENDSEC");
    put(0, "SECTION");
    put(2, "TABLES");
    put(0, "TABLE");
    put(2, "LAYER");
    for (int l = 0; l < 8; ++l) {
        put(0, "LAYER");
        put(2, "L" + std::to_string(l));
        put(70, "0");
        put(62, std::to_string(l + 1));
    }
    put(0, "ENDTAB");
    put(0, "ENDSEC");
    put(0, "SECTION");
    put(2, "BLOCKS");
    put(0, "BLOCK");
    put(8, "0");
    put(2, "BOLT");
    put(70, "0");
    put(10, "0");
    put(20, "0");
    put(0, "CIRCLE");
    put(8, "0");
    put(10, "0");
    put(20, "0");
    put(40, "2.5");
    put(0, "LWPOLYLINE");
    put(8, "0");
    put(90, "6");
    put(70, "1");
    for (int k = 0; k < 6; ++k) {
        put(10, num(5.0 * std::cos(k * 1.0471975512)));
        put(20, num(5.0 * std::sin(k * 1.0471975512)));
    }
    put(0, "ENDBLK");
    put(0, "ENDSEC");
    put(0, "SECTION");
    put(2, "ENTITIES");
    long long i = 0;
    while (qsizetype(out.size()) < targetBytes && (targetEntities < 0 || i < targetEntities)) {
        const double x = double(i % 1000) * 12.0, y = double(i / 1000) * 12.0;
        const std::string layer = "L" + std::to_string(i % 8);
        switch (i % 5) {
        case 0:
            put(0, "LINE");
            put(8, layer);
            put(10, num(x));
            put(20, num(y));
            put(11, num(x + 10));
            put(21, num(y + 3));
            break;
        case 1:
            put(0, "ARC");
            put(8, layer);
            put(10, num(x + 5));
            put(20, num(y + 5));
            put(40, "4");
            put(50, "15");
            put(51, "250");
            break;
        case 2:
            put(0, "CIRCLE");
            put(8, layer);
            put(10, num(x + 5));
            put(20, num(y + 5));
            put(40, "3");
            break;
        case 3:
            put(0, "LWPOLYLINE");
            put(8, layer);
            put(90, "4");
            put(70, "1");
            put(10, num(x));
            put(20, num(y));
            put(42, "0.4");
            put(10, num(x + 10));
            put(20, num(y));
            put(10, num(x + 10));
            put(20, num(y + 10));
            put(42, "-0.2");
            put(10, num(x));
            put(20, num(y + 10));
            break;
        default:
            put(0, "INSERT");
            put(8, layer);
            put(2, "BOLT");
            put(10, num(x + 5));
            put(20, num(y + 5));
            put(50, "30");
            break;
        }
        ++i;
    }
    put(0, "ENDSEC");
    put(0, "EOF");
    return QByteArray(out.data(), qsizetype(out.size()));
}

// The drawings' files, for the benchmark process's lifetime.
const QTemporaryDir& DrawingFolder() {
    static const QTemporaryDir folder;
    return folder;
}

// The drawing written to a file of the folder; empty on failure.
QString WriteDrawing(const QByteArray& drawing, const QString& name) {
    const QString path = DrawingFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(drawing) != drawing.size())
        return {};
    return path;
}

// The drawing of `entities` written by ezdxf (ezdxf_drawing.py); empty when ezdxf fails or is
// missing.
QString WriteDrawingWithEzdxf(long long entities) {
    const QString path = DrawingFolder().filePath(QStringLiteral("ezdxf%1.dxf").arg(entities));
    QProcess python;
    python.start(QStringLiteral(GRAVIX_PYTHON3),
                 {QStringLiteral(GRAVIX_EZDXF_DRAWING_SCRIPT), QString::number(entities), path});
    if (!python.waitForFinished(600000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        std::fprintf(stderr, "ezdxf: %s\n", python.readAllStandardError().constData());
        return {};
    }
    return path;
}

qint64 FileBytes(const QString& path) {
    return QFileInfo(path).size();
}

void BM_ImportGenerated50MBDxf(benchmark::State& state) {
    static const QString drawing = WriteDrawing(MakeDrawing(kTargetBytes), QStringLiteral("50mb.dxf"));
    if (drawing.isEmpty()) {
        state.SkipWithError("the drawing could not be written");
        return;
    }
    long long progressCalls = 0;
    int lastPercent = 0;
    long long contours = 0;
    for (auto _ : state) {
        odaDwgImporter importer;
        odaImportOptions options;
        options.progress = [&](int percent) {
            ++progressCalls;
            lastPercent = percent;
            return true;
        };
        if (!importer.Import(drawing, options)) {
            state.SkipWithError(importer.ErrorText().toUtf8().constData());
            return;
        }
        contours = importer.GetLayerManager()->GetObjectCount();
    }
    state.SetBytesProcessed(state.iterations() * FileBytes(drawing));
    state.counters["MB"] = double(FileBytes(drawing)) / (1024.0 * 1024.0);
    state.counters["objects"] = double(contours);
    state.counters["progress_calls"] = double(progressCalls) / double(state.iterations());
    state.counters["last_percent"] = lastPercent;
}
BENCHMARK(BM_ImportGenerated50MBDxf)->Unit(benchmark::kMillisecond)->Iterations(2);

// An 8 KB drawing imported from memory, again and again: what any import costs beyond its bytes
// (the read buffer and clean text a small drawing is given, the layers and the vectoriser).
void BM_ImportSmallDxfFromMemory(benchmark::State& state) {
    static const QByteArray drawing = MakeDrawing(8 * 1024);
    long long contours = 0;
    for (auto _ : state) {
        odaDwgImporter importer;
        odaImportOptions options;
        options.jobInMM = true;
        if (!importer.ImportDxfData(drawing, options)) {
            state.SkipWithError(importer.ErrorText().toUtf8().constData());
            return;
        }
        contours = importer.GetLayerManager()->GetObjectCount();
    }
    state.SetBytesProcessed(state.iterations() * drawing.size());
    state.counters["objects"] = double(contours);
}
BENCHMARK(BM_ImportSmallDxfFromMemory)->Unit(benchmark::kMicrosecond);

// A figure of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when it cannot be read.
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stoll(line.substr(length + 1)) * 1024;
    return 0;
}

// A figure of /proc/self/smaps_rollup ("Rss", "Anonymous") in bytes; 0 when it cannot be read.
long long RollupBytes(const char* field) {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(rollup, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stoll(line.substr(length + 1)) * 1024;
    return 0;
}

// One import: its times, its page faults and what it left.
struct ImportFigures {
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user and system
    long faults = 0;         // minor page faults
    // Resident size with the import's document still alive: what the peak cannot go below.
    long long residentBytes = 0;
    long long anonymousBytes = 0; // of the resident size, anonymous pages
    long long objects = 0;
    bool ok = false;
};

struct FreshProcessFigures {
    ImportFigures first;
    ImportFigures repeat;
    long long peakBytes = 0;          // above the child's size before its first import
    long long heldBytes = 0;          // the same, with the first import's document still alive
    long long heldAnonymousBytes = 0; // of that, anonymous pages
    bool ok = false;
};

struct Usage {
    double cpuSeconds = 0.0;
    long faults = 0;
};

Usage UsageNow() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_minflt};
}

ImportFigures ImportOnce(const QString& drawing) {
    // The import until its document is ready; freeing the document afterwards is not timed.
    ImportFigures figures;
    odaDwgImporter importer;
    const Usage before = UsageNow();
    const auto start = std::chrono::steady_clock::now();
    figures.ok = importer.Import(drawing, odaImportOptions());
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = UsageNow();
    figures.residentBytes = StatusBytes("VmRSS");
    figures.anonymousBytes = RollupBytes("Anonymous");
    figures.objects = figures.ok ? importer.GetLayerManager()->GetObjectCount() : 0;
    figures.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
    figures.faults = after.faults - before.faults;
    return figures;
}

// Both imports in a forked child; the figures come back through a pipe.
FreshProcessFigures MeasureInFreshProcess(const QString& drawing) {
    FreshProcessFigures figures;
    int fds[2];
    if (::pipe(fds) != 0)
        return figures;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        FreshProcessFigures measured;
        // Peak memory from here on: the high-water mark starts again at the present size.
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const long long before = StatusBytes("VmRSS");
        const long long anonymousBefore = RollupBytes("Anonymous");
        measured.first = ImportOnce(drawing);
        measured.peakBytes = StatusBytes("VmHWM") - before;
        measured.heldBytes = measured.first.residentBytes - before;
        measured.heldAnonymousBytes = measured.first.anonymousBytes - anonymousBefore;
        measured.repeat = ImportOnce(drawing);
        measured.ok = measured.first.ok && measured.repeat.ok &&
                      measured.repeat.objects == measured.first.objects && before > 0;
        const ssize_t written = ::write(fds[1], &measured, sizeof measured);
        ::_exit(written == ssize_t(sizeof measured) ? 0 : 1);
    }
    ::close(fds[1]);
    if (child > 0) {
        if (::read(fds[0], &figures, sizeof figures) != ssize_t(sizeof figures))
            figures.ok = false;
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(fds[0]);
    return figures;
}

constexpr int kForks = 5;

void BM_DxfFirstAgainstRepeat(benchmark::State& state) {
    const long long entities = state.range(0);
    const bool ezdxf = state.range(1) != 0;
    const QString drawing = ezdxf ? WriteDrawingWithEzdxf(entities)
                                  : WriteDrawing(MakeDrawing(qsizetype(1) << 40, entities),
                                                 QStringLiteral("entities%1.dxf").arg(entities));
    if (drawing.isEmpty()) {
        state.SkipWithError("the drawing could not be written");
        return;
    }
    BenchSamples first, repeat, firstCpu, repeatCpu;
    BenchSamples peaks;
    long long firstFaults = 0, repeatFaults = 0, peakBytes = 0, heldBytes = 0, heldAnonymousBytes = 0,
              objects = 0;
    for (auto _ : state) {
        const FreshProcessFigures figures = MeasureInFreshProcess(drawing);
        if (!figures.ok) {
            state.SkipWithError("the import in a fresh process failed");
            return;
        }
        state.SetIterationTime(figures.first.seconds);
        first.Add(figures.first.seconds);
        repeat.Add(figures.repeat.seconds);
        firstCpu.Add(figures.first.cpuSeconds);
        repeatCpu.Add(figures.repeat.cpuSeconds);
        firstFaults += figures.first.faults;
        repeatFaults += figures.repeat.faults;
        peakBytes = std::max(peakBytes, figures.peakBytes);
        peaks.Add(double(figures.peakBytes));
        if (figures.heldBytes > heldBytes) {
            heldBytes = figures.heldBytes;
            heldAnonymousBytes = figures.heldAnonymousBytes;
        }
        objects = figures.first.objects;
    }
    const double n = double(state.iterations());
    state.counters["entities"] = double(entities);
    state.counters["objects"] = double(objects);
    state.counters["MB"] = double(FileBytes(drawing)) / (1024.0 * 1024.0);
    state.counters["first_ms"] = 1e3 * first.Median();
    state.counters["repeat_ms"] = 1e3 * repeat.Median();
    state.counters["first_per_repeat"] = BenchMedianRatio(first, repeat);
    state.counters["first_per_repeat_min"] = BenchMinRatio(first, repeat);
    state.counters["first_cpu_ms"] = 1e3 * firstCpu.Median();
    state.counters["repeat_cpu_ms"] = 1e3 * repeatCpu.Median();
    state.counters["first_faults"] = double(firstFaults) / n;
    state.counters["repeat_faults"] = double(repeatFaults) / n;
    state.counters["peak_bytes_per_entity"] = double(peakBytes) / double(entities);
    state.counters["peak_bytes_per_entity_min"] = peaks.Min() / double(entities);
    state.counters["peak_bytes_per_entity_median"] = peaks.Median() / double(entities);
    state.counters["held_bytes_per_entity"] = double(heldBytes) / double(entities);
    state.counters["held_anon_bytes_per_entity"] = double(heldAnonymousBytes) / double(entities);
    state.counters["held_file_bytes_per_entity"] = double(heldBytes - heldAnonymousBytes) / double(entities);
}
// A small drawing as well: what memory a small job holds matters as much as a big one's speed.
// 660,000 entities make a 50 MB file: there the figures per entity are the drawing's own, where at
// 100,000 what a first import costs any process (the code it pages in, the pool's first chunk:
// about 6 MB) still adds some 60 bytes to each.
BENCHMARK(BM_DxfFirstAgainstRepeat)
    ->ArgNames({"entities", "ezdxf"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({660000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kForks);

} // namespace
