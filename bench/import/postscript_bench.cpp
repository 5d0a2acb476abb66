// PostScript import and DXF export.
//
// BM_EpsImportEndToEnd converts an EPS file of 1,000 paths (squares, circles and curved
// letters, 7,000 spans) through pstoedit and Ghostscript and parses the result into contours.
// BM_EpsImportOurShare does only our part of the same work on the converter's output, saved
// once: translation into tagged text, parsing, contours and scaling.  Its counter
// ours_vs_converter is our share over the converter's own time (the end-to-end time less ours),
// measured in the same process (goal: under 0.25).
//
// BM_DxfExport writes 100,000 selected contours (lines and arcs) as a Release 12 DXF text; the
// baseline, BM_PlainWriteOfTheSameBytes, writes the finished text to a file (goal for the export
// of the whole: under 1 s).
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/PScriptImporter.h"
#include "import/ioDxfExport.h"
#include "import/ioPstoeditTranslator.h"
#include "util/utConsolePipe.h"
#include "util/utDiagnostics.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

// Drops each diagnostic, so handling messages adds nothing to the measured times. The importer
// still needs a sink to be constructed.
class QuietSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};

constexpr int kPaths = 1000;

// Lays the paths out in rows of 40 at a pitch of 20: k = 41 gives x = 20, y = 20. Every third path
// is a circle, the others mix lines with one Bezier. A circle spans at most 9 units from its
// cell's origin and a curved path 14, so neighbours never overlap.
std::unique_ptr<zdContourGroup> Drawing() {
    auto group = std::make_unique<zdContourGroup>();
    for (int k = 0; k < kPaths; ++k) {
        const double x = (k % 40) * 20.0, y = (k / 40) * 20.0;
        std::unique_ptr<zdContour> c;
        if (k % 3 == 0) {
            c = zdContour::CreateCircle(x + 5, y + 5, 4.0, 0.001, 0.0);
        } else {
            c = std::make_unique<zdContour>(0.001);
            c->AppendPoint({x, y});
            c->LineTo({x + 10, y});
            c->BezierTo(gePoint2(x + 10, y + 10), gePoint2(x + 14, y + 3), gePoint2(x + 14, y + 7));
            c->LineTo({x, y + 10});
            c->LineTo({x, y});
        }
        group->AddTail(std::move(c));
    }
    return group;
}

// Member order matters: eps is built from dir, so dir must be declared first. The directory and
// the files in it live as long as the fixture.
struct EpsFixture {
    QTemporaryDir dir;
    QString eps = dir.filePath(QStringLiteral("paths.eps"));
    QByteArray flattened;
    // Runs the converter once and keeps its output in memory. Waits only when the start returned
    // 0; if no output file can be opened, flattened stays empty.
    EpsFixture() {
        Drawing()->WriteEps(eps, true);
        const QString out = dir.filePath(QStringLiteral("flat.ps"));
        PScriptShellProcessor converter;
        if (converter.Start(QStringLiteral("pstoedit"),
                            {QStringLiteral("-q"), QStringLiteral("-dt"), QStringLiteral("-xscale"),
                             QStringLiteral("1000"), QStringLiteral("-yscale"), QStringLiteral("1000"),
                             QStringLiteral("-f"), QStringLiteral("ps"), eps, out}) == 0)
            converter.Wait();
        QFile file(out);
        if (file.open(QIODevice::ReadOnly))
            flattened = file.readAll();
    }
};

// Built on the first call and then shared, so both EPS benchmarks work from the same drawing.
EpsFixture& Eps() {
    static EpsFixture fixture;
    return fixture;
}

// Carried from one benchmark to the next. Each iteration overwrites its figure, so what remains is
// the last iteration's time, not a mean.
double g_endToEndSeconds = 0.0, g_ourSeconds = 0.0;

void BM_EpsImportEndToEnd(benchmark::State& state) {
    QuietSink sink;
    int contours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PScriptImporter importer(sink);
        importer.ConvertFile(Eps().eps);
        auto group = importer.TakeContours(true);
        // A null group counts as 0 contours, so an import that yields nothing shows up in the
        // counter.
        contours = group ? group->Count() : 0;
        g_endToEndSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["contours"] = contours;
}
// Wall time, because the conversion runs in other processes, whose work this process's CPU time
// would miss.
BENCHMARK(BM_EpsImportEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EpsImportOurShare(benchmark::State& state) {
    QuietSink sink;
    QTemporaryDir dir;
    const QString tagged = dir.filePath(QStringLiteral("tagged.txt"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QFile file(tagged);
        file.open(QIODevice::WriteOnly);
        file.write(ioPstoeditToTaggedText(Eps().flattened, PScriptImporter::kConverterScale));
        // Closing flushes the buffered text; the importer is given only the path and must find the
        // whole file there.
        file.close();
        PScriptImporter importer(sink);
        importer.ParseTaggedFile(tagged);
        benchmark::DoNotOptimize(importer.TakeContours(true));
        g_ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Needs the end-to-end benchmark to have run earlier in this process; otherwise its time is
    // still 0 and the counter is left out. The test also keeps the divisor positive. With 1.0 s
    // end to end and 0.2 s of ours, the result is 0.2 / 0.8 = 0.25.
    if (g_endToEndSeconds > g_ourSeconds && g_ourSeconds > 0.0)
        state.counters["ours_vs_converter"] = g_ourSeconds / (g_endToEndSeconds - g_ourSeconds);
}
BENCHMARK(BM_EpsImportOurShare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int kExportContours = 100000;

// Built once, on the first call, and kept until the process ends. Odd k gives a circle, even k a
// closed triangle of three lines, 300 to a row at a pitch of 3: k = 301 is a circle in the cell at
// (3, 3).
gxCadLayerManager& ExportDrawing() {
    static gxCadLayerManager* manager = [] {
        auto* m = new gxCadLayerManager();
        auto layer = std::make_unique<gxCadLayer>(QStringLiteral("Parts"));
        for (int k = 0; k < kExportContours; ++k) {
            const double x = (k % 300) * 3.0, y = (k / 300) * 3.0;
            auto c = k % 2 ? zdContour::CreateCircle(x + 1, y + 1, 1.0, 0.001, 0.0)
                           : std::make_unique<zdContour>(0.001);
            if (k % 2 == 0) {
                c->AppendPoint({x, y});
                c->LineTo({x + 2, y});
                c->LineTo({x + 2, y + 2});
                c->LineTo({x, y});
            }
            auto* object = new gxCadContour(std::move(c));
            layer->AddObject(object, false);
            // Set on each object, since the export takes the selection; the pointer must therefore
            // stay valid after AddObject.
            object->SetSelected(true);
        }
        m->AddLayer(std::move(layer), -1);
        return m;
    }();
    return *manager;
}

QByteArray g_dxfText;

void BM_DxfExport(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ExportSelectionToDxf(dir.filePath(QStringLiteral("out.dxf")), {}, ExportDrawing()));
    // Made after the loop, so it is not timed; it is left for the plain-write baseline.
    g_dxfText = MakeDxfText({}, ExportDrawing());
    state.counters["bytes"] = double(g_dxfText.size());
}
BENCHMARK(BM_DxfExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
    QTemporaryDir dir;
    // Covers a run in which the export benchmark was filtered out; the text is still made before
    // timing starts.
    if (g_dxfText.isEmpty())
        g_dxfText = MakeDxfText({}, ExportDrawing());
    for (auto _ : state) {
        // Reopened in each iteration: WriteOnly truncates the file, so each pass writes the full
        // text, and the destructor's flush and close fall within the timing.
        QFile file(dir.filePath(QStringLiteral("plain.dxf")));
        file.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(file.write(g_dxfText));
    }
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
