// Import of a generated 50 MB DXF drawing (lines, arcs, circles, bulged polylines and block
// inserts on a handful of layers), with progress reported as it goes.
#include "import/odaDwgImporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cmath>
#include <string>

namespace {

constexpr qsizetype kTargetBytes = 50LL * 1024 * 1024;

QByteArray MakeDrawing(qsizetype targetBytes) {
    std::string out;
    out.reserve(size_t(targetBytes) + 4096);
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
    while (qsizetype(out.size()) < targetBytes) {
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

void BM_ImportGenerated50MBDxf(benchmark::State& state) {
    static const QByteArray drawing = MakeDrawing(kTargetBytes);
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
        if (!importer.ImportDxfData(drawing, options)) {
            state.SkipWithError(importer.ErrorText().toUtf8().constData());
            return;
        }
        contours = importer.GetLayerManager()->GetObjectCount();
    }
    state.SetBytesProcessed(state.iterations() * drawing.size());
    state.counters["MB"] = double(drawing.size()) / (1024.0 * 1024.0);
    state.counters["objects"] = double(contours);
    state.counters["progress_calls"] = double(progressCalls) / double(state.iterations());
    state.counters["last_percent"] = lastPercent;
}
BENCHMARK(BM_ImportGenerated50MBDxf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
