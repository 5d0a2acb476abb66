// One million feed moves through the shipped generic millimetre definition, against writing the
// same lines (line number, X, Y, Z and a feed on the first) with plain printf output, and with a
// std::to_chars writer into a 64 KiB buffer (the fastest plain baseline; its bytes equal the
// printf writer's).
//
// BM_PostProcessorMillionMoves, BM_PlainPrintfMillionLines and BM_ToCharsMillionLines time one
// run each.  The ratios come from BM_PostAgainstPlainWriters, which runs the three alternately
// kRounds times in one benchmark run (the order rotating from round to round) and reports the
// ratio of the medians: post_vs_to_chars and post_vs_printf (wall clock: the post-processor's
// time includes the fsync and rename of its safe file, which the plain writers do not pay),
// post_vs_to_chars_cpu (this thread's CPU time), and post_vs_to_chars_min (fastest against
// fastest).  Single runs scattered from 1.3 to 2.7 times on this shared machine; the wall-clock
// ratio of the medians held within about 5 % from run to run at a load average of 12 to 20 (the
// CPU-time ratio scattered more; so did the median of each round's own ratio, not reported).
#include "app/document/job/AppJob.h"
#include "machining/mcConfigPostProcessor.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveListSource.h"
#include "machining/mcToolpathOutputInfo.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"

#include "bench/BenchSamples.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

namespace {
constexpr int kMoves = 1'000'000;
const QString kDefinition = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/Generic_GCode_mm.pp");

// A zigzag raster with a slowly changing depth, so that every move writes new X, Y and Z.
double X(int i) {
    return (i % 1000) * 0.1;
}
double Y(int i) {
    return (i / 1000) * 0.05 + ((i % 2) ? 0.025 : 0.0);
}
double Z(int i) {
    return -1.0 - 0.001 * (i % 500);
}

std::unique_ptr<mcMoveListSource> MakeMoves() {
    GetAppMaterialBlock().Setup(true, 100, 100, 10, BLC, gePoint2(0, 0), Z_TOP);
    SetAppInMM(true);
    mcToolData tool;
    tool.InMM = true;
    tool.FeedRate = 1000;
    tool.PlungeRate = 500;
    tool.RateUnits = MM_MIN;
    tool.SpindleSpeed = 18000;
    tool.ToolNumber = 1;
    tool.SetName("End Mill (3 mm)");
    auto source = std::make_unique<mcMoveListSource>(QStringLiteral("Raster"), tool,
                                                     mcToolpathPosData(utJobContext::FromApp()));
    for (int i = 0; i < kMoves; ++i)
        source->AddFeed(X(i), Y(i), Z(i));
    return source;
}

struct Timing {
    double seconds = 0.0;    // wall clock
    double cpuSeconds = 0.0; // this thread's
    bool ok = false;
};

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Times `work`, which answers whether it succeeded.
template <typename Work> Timing Time(Work&& work) {
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    Timing timing;
    timing.ok = work();
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    return timing;
}

Timing RunPost(const QString& path, mcMoveListSource& moves) {
    return Time([&] {
        const mcMaterialBlock& block = GetAppMaterialBlock();
        const utJobContext job = utJobContext::InUnits(block.IsInMM());
        mcConfigPostProcessor post(kDefinition, nullptr, &utDefaultDiagnosticSink(), job);
        mcToolpathOutputInfo info;
        if (post.LoadFailed() || !info.SetFromToolpath(moves, job, block))
            return false;
        info.SetText(path);
        return post.BeginOutput(&info, &moves, nullptr) && moves.OutputMoves(&post, GetAppMaterialBlock()) &&
               post.EndOutput();
    });
}

Timing RunPrintf(const QByteArray& path) {
    return Time([&] {
        std::FILE* file = std::fopen(path.constData(), "wb");
        if (!file)
            return false;
        int n = 10;
        for (int i = 0; i < kMoves; ++i) {
            if (i == 0)
                std::fprintf(file, "N%d G1 X%.3f Y%.3f Z%.3f F%.1f\r\n", n, X(i), Y(i), Z(i), 1000.0);
            else
                std::fprintf(file, "N%d G1 X%.3f Y%.3f Z%.3f\r\n", n, X(i), Y(i), Z(i));
            n = n + 10 > 99990 ? 10 : n + 10;
        }
        return std::fclose(file) == 0;
    });
}

// The lines of RunPrintf, formatted with std::to_chars.
class ToCharsLines {
public:
    explicit ToCharsLines(std::FILE* file) : m_file(file) {}
    ~ToCharsLines() { Flush(); }
    void Text(std::string_view text) {
        Room(text.size());
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void Int(int value) {
        Room(16);
        m_used = size_t(std::to_chars(m_buffer + m_used, m_buffer + sizeof m_buffer, value).ptr - m_buffer);
    }
    void Fixed(double value, int decimals) {
        Room(64);
        m_used = size_t(std::to_chars(m_buffer + m_used, m_buffer + sizeof m_buffer, value,
                                      std::chars_format::fixed, decimals)
                            .ptr -
                        m_buffer);
    }

private:
    void Room(size_t bytes) {
        if (m_used + bytes > sizeof m_buffer)
            Flush();
    }
    void Flush() {
        std::fwrite(m_buffer, 1, m_used, m_file);
        m_used = 0;
    }
    std::FILE* m_file;
    char m_buffer[1 << 16];
    size_t m_used = 0;
};

Timing RunToChars(const QByteArray& path) {
    return Time([&] {
        std::FILE* file = std::fopen(path.constData(), "wb");
        if (!file)
            return false;
        {
            ToCharsLines out(file);
            int n = 10;
            for (int i = 0; i < kMoves; ++i) {
                out.Text("N");
                out.Int(n);
                out.Text(" G1 X");
                out.Fixed(X(i), 3);
                out.Text(" Y");
                out.Fixed(Y(i), 3);
                out.Text(" Z");
                out.Fixed(Z(i), 3);
                if (i == 0) {
                    out.Text(" F");
                    out.Fixed(1000.0, 1);
                }
                out.Text("\r\n");
                n = n + 10 > 99990 ? 10 : n + 10;
            }
        }
        return std::fclose(file) == 0;
    });
}

double FileBytes(const QString& path) {
    return double(QFile(path).size());
}

void BM_PostProcessorMillionMoves(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raster.nc"));
    const std::unique_ptr<mcMoveListSource> moves = MakeMoves();
    for (auto _ : state)
        if (!RunPost(path, *moves).ok) {
            state.SkipWithError("the post-processor failed");
            return;
        }
    state.counters["moves"] = kMoves;
    state.counters["bytes"] = FileBytes(path);
}

void BM_PlainPrintfMillionLines(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.nc"));
    for (auto _ : state)
        if (!RunPrintf(QFile::encodeName(path)).ok) {
            state.SkipWithError("cannot write");
            return;
        }
    state.counters["lines"] = kMoves;
    state.counters["bytes"] = FileBytes(path);
}

void BM_ToCharsMillionLines(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("to_chars.nc"));
    for (auto _ : state)
        if (!RunToChars(QFile::encodeName(path)).ok) {
            state.SkipWithError("cannot write");
            return;
        }
    state.counters["lines"] = kMoves;
    state.counters["bytes"] = FileBytes(path);
}

constexpr int kRounds = 7;

void BM_PostAgainstPlainWriters(benchmark::State& state) {
    QTemporaryDir dir;
    const QString postPath = dir.filePath(QStringLiteral("raster.nc"));
    const QByteArray printfPath = QFile::encodeName(dir.filePath(QStringLiteral("plain.nc")));
    const QByteArray toCharsPath = QFile::encodeName(dir.filePath(QStringLiteral("to_chars.nc")));
    const std::unique_ptr<mcMoveListSource> moves = MakeMoves();
    BenchSamples post, postCpu, printfWall, toChars, toCharsCpu;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Each writer goes first, second and third in turn, so none always runs on a cache
            // or a disk queue the other left behind.
            for (int turn = 0; turn < 3; ++turn) {
                const int which = (round + turn) % 3;
                const Timing timing = which == 0   ? RunPost(postPath, *moves)
                                      : which == 1 ? RunToChars(toCharsPath)
                                                   : RunPrintf(printfPath);
                if (!timing.ok) {
                    state.SkipWithError("a writer failed");
                    return;
                }
                if (which == 0) {
                    post.Add(timing.seconds);
                    postCpu.Add(timing.cpuSeconds);
                } else if (which == 1) {
                    toChars.Add(timing.seconds);
                    toCharsCpu.Add(timing.cpuSeconds);
                } else {
                    printfWall.Add(timing.seconds);
                }
            }
        }
    }
    state.counters["rounds"] = double(post.Count());
    state.counters["post_ms"] = 1e3 * post.Median();
    state.counters["to_chars_ms"] = 1e3 * toChars.Median();
    state.counters["printf_ms"] = 1e3 * printfWall.Median();
    state.counters["post_vs_to_chars"] = BenchMedianRatio(post, toChars);
    state.counters["post_vs_to_chars_cpu"] = BenchMedianRatio(postCpu, toCharsCpu);
    state.counters["post_vs_to_chars_min"] = BenchMinRatio(post, toChars);
    state.counters["post_vs_printf"] = BenchMedianRatio(post, printfWall);
    state.counters["post_bytes"] = FileBytes(postPath);
    state.counters["to_chars_bytes"] = FileBytes(QString::fromLocal8Bit(toCharsPath));
}
} // namespace

BENCHMARK(BM_PlainPrintfMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostProcessorMillionMoves)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostAgainstPlainWriters)->Iterations(1)->Unit(benchmark::kMillisecond);
