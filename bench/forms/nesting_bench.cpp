// Nesting 200 mixed parts (rectangles, L shapes, discs and block letters) on 1220 x 2440 sheets
// through the program's nesting engine and true-shape nester (its search cut to 10 s) beside
// libnest2d's own default nest() of the same outlines, same spacing and units (nest_baseline.cpp).
// Counters: sheets used, utilisation (placed part area over the sheets' area), parts placed.
#include "bench/forms/nest_baseline.h"
#include "calc/nest/nestTrueShape.h"
#include "calc/nestEngine.h"
#include "geometry/zdContour.h"
#include "util/utDiagnostics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {
constexpr double kSheetWidth = 1220.0;
constexpr double kSheetHeight = 2440.0;
// Must stay equal to the toolDiameter plus clearance set on the engine's parameters further down:
// the baseline receives this sum as its spacing, so changing one alone would make the two nesters
// solve different problems.
constexpr double kSpacing = 8.0; // tool diameter 6 + clearance 2
constexpr int kParts = 200;

using Outline = std::vector<double>; // x, y pairs, closed implicitly

// Scales outlines written on a unit square: with scale 100 the pair 1, 0.6 becomes 100, 60.
Outline Polygon(std::initializer_list<double> xy, double scale) {
    Outline outline;
    for (double v : xy)
        outline.push_back(v * scale);
    return outline;
}

// The mixed parts, the same every run.
std::vector<Outline> MixedParts() {
    // The generator is local with a fixed seed, so each call returns the same list and both
    // benchmarks nest identical parts. The standard does not fix the algorithm of the
    // distribution, so sizes may differ between standard libraries.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> size(60.0, 320.0);
    std::vector<Outline> parts;
    for (int i = 0; i < kParts; ++i) {
        // Drawn once per part before the shape is chosen, so altering one shape leaves the sizes
        // of the others unchanged. The 200 parts give 40 of each shape.
        const double s = size(random);
        switch (i % 5) {
        case 0: // rectangle
            parts.push_back(Polygon({0, 0, 1, 0, 1, 0.6, 0, 0.6}, s));
            break;
        case 1: // L shape
            parts.push_back(Polygon({0, 0, 1, 0, 1, 0.3, 0.3, 0.3, 0.3, 1, 0, 1}, s));
            break;
        case 2: { // disc
            // A 48-sided polygon of diameter s centred on the origin, so unlike the other shapes
            // it has negative coordinates.
            Outline disc;
            for (int k = 0; k < 48; ++k) {
                const double a = 2.0 * 3.14159265358979 * k / 48.0;
                disc.push_back(0.5 * s * std::cos(a));
                disc.push_back(0.5 * s * std::sin(a));
            }
            parts.push_back(disc);
            break;
        }
        case 3: // letter T
            parts.push_back(
                Polygon({0, 0.8, 1, 0.8, 1, 1, 0, 1, 0, 0.8, 0.4, 0.8, 0.4, 0, 0.6, 0, 0.6, 0.8}, s));
            break;
        default: // letter E
            parts.push_back(Polygon({0,   0,   0.7,  0,   0.7,  0.2, 0.25, 0.2, 0.25, 0.4, 0.6, 0.4,
                                     0.6, 0.6, 0.25, 0.6, 0.25, 0.8, 0.7,  0.8, 0.7,  1,   0,   1},
                                    s));
            break;
        }
    }
    return parts;
}

// Shoelace sum, with the last point wrapping round to the first. The absolute value makes the
// winding irrelevant. The L shape at scale 100 gives 0.51 x 100 x 100 = 5100.
double Area(const Outline& o) {
    double a = 0.0;
    for (size_t i = 0, n = o.size() / 2; i < n; ++i) {
        const size_t j = (i + 1) % n;
        a += o[2 * i] * o[2 * j + 1] - o[2 * j] * o[2 * i + 1];
    }
    return std::abs(a) * 0.5;
}

class SilentSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};

void BM_NestEngineTrueShape(benchmark::State& state) {
    const std::vector<Outline> outlines = MixedParts();
    int sheets = 0, placed = 0;
    double area = 0.0;
    for (auto _ : state) {
        nestPartData::ResetPartNumber();
        nestPartList parts;
        std::vector<double> areas;
        for (const Outline& o : outlines) {
            auto contour = std::make_unique<zdContour>(-1, 0.01);
            contour->AppendPoint(o[0], o[1]);
            // The first pair already started the contour, so the lines begin at the second.
            for (size_t i = 2; i + 1 < o.size(); i += 2)
                contour->LineTo(o[i], o[i + 1]);
            // Outlines do not repeat their first point, so the contour is closed explicitly.
            contour->LineTo(o[0], o[1]);
            auto part = std::make_unique<nestPartData>(std::move(contour), 1, 1);
            part->SetRotationStep(90);
            parts.push_back(std::move(part));
            areas.push_back(Area(o));
        }
        nestTrueShape library;
        SilentSink sink;
        nestEngine engine(library, utJobContext::Millimetres(), QString(), nullptr, sink);
        // The list is moved from here on; the parts are reached through the results instead.
        engine.SetParts(std::move(parts));
        engine.AddSheet(nestSheetData::Rectangle(kSheetWidth, kSheetHeight));
        nestParameters parameters = nestParameters::ForJob(utJobContext::Millimetres());
        parameters.toolDiameter = 6;
        parameters.clearance = 2;
        // The results are read within this iteration, while the engine is still alive; a null
        // pointer counts as nothing placed.
        const auto* results = engine.Nest(&parameters);
        sheets = engine.SheetCount();
        placed = results ? int(results->size()) : 0;
        area = 0.0;
        if (results) {
            for (const auto& copy : *results)
                area += std::abs(copy->part->Group()->GetHead()->GetSignedArea());
        }
    }
    state.counters["sheets"] = sheets;
    state.counters["placed"] = placed;
    // Every opened sheet counts in full, even a nearly empty last one: parts covering 1,488,400 on
    // one sheet of 2,976,800 give 0.5. No sheets gives 0 rather than a division by zero.
    state.counters["utilisation"] = sheets > 0 ? area / (sheets * kSheetWidth * kSheetHeight) : 0.0;
}
// One iteration, so the counters describe the very layout that was timed.
BENCHMARK(BM_NestEngineTrueShape)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LibNest2dDefaultNest(benchmark::State& state) {
    const std::vector<Outline> outlines = MixedParts();
    nestBaselineResult result;
    for (auto _ : state)
        result = nestBaselineNest(outlines, kSheetWidth, kSheetHeight, kSpacing);
    state.counters["sheets"] = result.sheets;
    state.counters["placed"] = result.placed;
    state.counters["utilisation"] =
        result.sheets > 0 ? result.partArea / (result.sheets * kSheetWidth * kSheetHeight) : 0.0;
}
BENCHMARK(BM_LibNest2dDefaultNest)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
