// One million feed moves through the shipped generic millimetre definition, against writing the
// same lines (line number, X, Y, Z and a feed on the first) with plain printf output, and with a
// std::to_chars writer into a 64 KiB buffer (the fastest plain baseline; its bytes equal the
// printf writer's).  Each runs once; the ratios are post_vs_printf and post_vs_to_chars (wall
// clock: the post-processor's time includes the fsync and rename of its safe file, which the
// plain writers do not pay) and post_vs_to_chars_cpu (this thread's CPU time, steadier on a busy
// machine).
#include "app/document/job/AppJob.h"
#include "machining/mcConfigPostProcessor.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveListSource.h"
#include "machining/mcToolpathOutputInfo.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"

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

double g_postSeconds = 0.0;
double g_printfSeconds = 0.0;
double g_toCharsSeconds = 0.0;
double g_postCpuSeconds = 0.0;
double g_toCharsCpuSeconds = 0.0;

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

void ReportRatio(benchmark::State& state) {
    if (g_postSeconds > 0 && g_printfSeconds > 0)
        state.counters["post_vs_printf"] = g_postSeconds / g_printfSeconds;
    if (g_postSeconds > 0 && g_toCharsSeconds > 0)
        state.counters["post_vs_to_chars"] = g_postSeconds / g_toCharsSeconds;
    if (g_postCpuSeconds > 0 && g_toCharsCpuSeconds > 0)
        state.counters["post_vs_to_chars_cpu"] = g_postCpuSeconds / g_toCharsCpuSeconds;
}

void BM_PostProcessorMillionMoves(benchmark::State& state) {
    QTemporaryDir dir;
    const std::unique_ptr<mcMoveListSource> moves = MakeMoves();
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const mcMaterialBlock& block = GetAppMaterialBlock();
        const utJobContext job = utJobContext::InUnits(block.IsInMM());
        mcConfigPostProcessor post(kDefinition, nullptr, &utDefaultDiagnosticSink(), job);
        mcToolpathOutputInfo info;
        if (post.LoadFailed() || !info.SetFromToolpath(*moves, job, block)) {
            state.SkipWithError("the definition did not load");
            return;
        }
        info.SetText(dir.filePath(QStringLiteral("raster.nc")));
        const bool ok = post.BeginOutput(&info, moves.get(), nullptr) &&
                        moves->OutputMoves(&post, GetAppMaterialBlock()) && post.EndOutput();
        g_postSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_postCpuSeconds = ThreadCpuSeconds() - cpuStart;
        if (!ok)
            state.SkipWithError("the output failed");
    }
    state.counters["moves"] = kMoves;
    state.counters["bytes"] = double(QFile(dir.filePath(QStringLiteral("raster.nc"))).size());
    ReportRatio(state);
}

void BM_PlainPrintfMillionLines(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("plain.nc")));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE* file = std::fopen(path.constData(), "wb");
        if (!file) {
            state.SkipWithError("cannot write");
            return;
        }
        int n = 10;
        for (int i = 0; i < kMoves; ++i) {
            if (i == 0)
                std::fprintf(file, "N%d G1 X%.3f Y%.3f Z%.3f F%.1f\r\n", n, X(i), Y(i), Z(i), 1000.0);
            else
                std::fprintf(file, "N%d G1 X%.3f Y%.3f Z%.3f\r\n", n, X(i), Y(i), Z(i));
            n = n + 10 > 99990 ? 10 : n + 10;
        }
        std::fclose(file);
        g_printfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["lines"] = kMoves;
    state.counters["bytes"] = double(QFile(QString::fromLocal8Bit(path)).size());
    ReportRatio(state);
}

// The lines of BM_PlainPrintfMillionLines, formatted with std::to_chars.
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

void BM_ToCharsMillionLines(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("to_chars.nc")));
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::FILE* file = std::fopen(path.constData(), "wb");
        if (!file) {
            state.SkipWithError("cannot write");
            return;
        }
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
        std::fclose(file);
        g_toCharsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_toCharsCpuSeconds = ThreadCpuSeconds() - cpuStart;
    }
    state.counters["lines"] = kMoves;
    state.counters["bytes"] = double(QFile(QString::fromLocal8Bit(path)).size());
    ReportRatio(state);
}
} // namespace

BENCHMARK(BM_PlainPrintfMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostProcessorMillionMoves)->Iterations(1)->Unit(benchmark::kMillisecond);
