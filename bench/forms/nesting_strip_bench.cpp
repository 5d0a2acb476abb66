// Strip packing yardsticks: public irregular nesting instances (JSON: items with a polygon, a
// demand and the allowed turns; the strip's fixed width), nested through the nesting engine with
// the program's library on one sheet of the strip's width and ample length, from the lower left
// along X with clearance 0.  The length the layout uses gives the density (the parts' area over
// width x length), set beside the best known density and beside libnest2d's own nest() of the same
// outlines on the shortest strip it fills (found by bisection).
//
// Run: bench_forms_nesting_strip --nest-dir=/path/to/fixtures/nesting [--nest-seconds=50]
// [--nest-tries=N (a budget of layouts instead of time)] [--nest-seed=N] [--nest-no-lib]
// [--nest-dump=PREFIX (each layout's placements to PREFIX<name>.txt, exactly, to compare builds)]
// The instances are not copied into the tree; without --nest-dir nothing is registered.
// The folder holds <name>.json and RECORDS.txt (name, items, pieces, width, record length, record
// density).  Counters: density, ratio (to the record), seconds, cpu_seconds (what the machine's load
// left the search of its seconds), tries, tries_per_cpu_second (the search's speed, its start
// included: compare it over runs of a fixed number of tries), kicks (how often the shrinking kicked
// a stuck pile), overlap (where the layout's pieces overlap, a share of their area: 0 when exact);
// lib_density, lib_ratio, lib_overlap.
#include "bench/forms/nest_baseline.h"
#include "calc/nest/nestTrueShape.h"
#include "calc/nestEngine.h"
#include "geometry/zdContour.h"
#include "util/utDiagnostics.h"

#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::string g_folder;
double g_seconds = 50.0;
int g_tries = 0;
bool g_skipLibrary = false;
unsigned g_seed = 1;
std::string g_dump;
// Units per job unit of the overlap check.
constexpr double kCheckScale = 1e4;

struct Item {
    std::vector<double> outline; // x, y pairs
    int demand = 1;
    double step = 360.0;
    double area = 0.0;
};

struct Instance {
    std::vector<Item> items;
    double width = 0.0;
    double recordDensity = 0.0;
    bool valid = false;
};

double PolygonArea(const std::vector<double>& o) {
    double a = 0.0;
    for (size_t i = 0, n = o.size() / 2; i < n; ++i) {
        const size_t j = (i + 1) % n;
        a += o[2 * i] * o[2 * j + 1] - o[2 * j] * o[2 * i + 1];
    }
    return std::abs(a) * 0.5;
}

Instance Load(const std::string& name) {
    Instance instance;
    QFile file(QString::fromStdString(g_folder + "/" + name + ".json"));
    if (!file.open(QIODevice::ReadOnly))
        return instance;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    instance.width = root.value("strip_height").toDouble();
    for (const QJsonValue& value : root.value("items").toArray()) {
        const QJsonObject object = value.toObject();
        Item item;
        item.demand = object.value("demand").toInt(1);
        const int turns = object.value("allowed_orientations").toArray().size();
        item.step = turns >= 4 ? 90.0 : (turns == 2 ? 180.0 : 360.0);
        QJsonArray points = object.value("shape").toObject().value("data").toArray();
        // The polygon repeats its first point at the end.
        if (points.size() > 1 && points.first() == points.last())
            points.removeLast();
        for (const QJsonValue& p : points) {
            item.outline.push_back(p.toArray().at(0).toDouble());
            item.outline.push_back(p.toArray().at(1).toDouble());
        }
        item.area = PolygonArea(item.outline);
        instance.items.push_back(std::move(item));
    }
    std::ifstream records(g_folder + "/RECORDS.txt");
    std::string line;
    while (std::getline(records, line)) {
        std::istringstream fields(line);
        std::string first, items, pieces, width, length, density;
        if (fields >> first >> items >> pieces >> width >> length >> density && first == name)
            instance.recordDensity = std::stod(density) / 100.0;
    }
    instance.valid = instance.width > 0.0 && !instance.items.empty() && instance.recordDensity > 0.0;
    return instance;
}

class SilentSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};

std::unique_ptr<zdContour> Contour(const std::vector<double>& o) {
    auto contour = std::make_unique<zdContour>(-1, 0.0001);
    contour->AppendPoint(o[0], o[1]);
    for (size_t i = 2; i + 1 < o.size(); i += 2)
        contour->LineTo(o[i], o[i + 1]);
    contour->LineTo(o[0], o[1]);
    return contour;
}

// libnest2d's own nest(): the shortest strip that holds every piece in one bin; overlap receives the
// area where its pieces overlap there.
double LibNest2dStripLength(const Instance& instance, double upper, double& overlap) {
    std::vector<std::vector<double>> outlines;
    for (const Item& item : instance.items)
        for (int c = 0; c < item.demand; ++c)
            outlines.push_back(item.outline);
    auto fits = [&](double length) {
        const nestBaselineResult r = nestBaselineNest(outlines, instance.width, length, 0.0);
        return r.sheets == 1 && r.placed == int(outlines.size());
    };
    double lo = 0.0, hi = upper;
    while (!fits(hi) && hi < 8 * upper)
        hi *= 1.5;
    for (int i = 0; i < 14; ++i) {
        const double mid = 0.5 * (lo + hi);
        (fits(mid) ? hi : lo) = mid;
    }
    overlap = nestBaselineNest(outlines, instance.width, hi, 0.0).overlapArea;
    return hi;
}

// The area where two of the layout's pieces overlap, summed over every pair (job units squared).
double OverlapArea(const ClipperLib::Paths& outlines) {
    double area = 0.0;
    for (size_t i = 0; i < outlines.size(); ++i) {
        for (size_t j = i + 1; j < outlines.size(); ++j) {
            ClipperLib::Clipper both;
            both.AddPath(outlines[i], ClipperLib::ptSubject, true);
            both.AddPath(outlines[j], ClipperLib::ptClip, true);
            ClipperLib::Paths overlap;
            both.Execute(ClipperLib::ctIntersection, overlap, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            for (const ClipperLib::Path& path : overlap)
                area += std::abs(ClipperLib::Area(path));
        }
    }
    return area / (kCheckScale * kCheckScale);
}

void BM_StripPacking(benchmark::State& state, const std::string& name) {
    const Instance instance = Load(name);
    if (!instance.valid) {
        state.SkipWithError("instance not found: pass --nest-dir=<folder of the JSON files and RECORDS.txt>");
        return;
    }
    double totalArea = 0.0, longest = 0.0;
    for (const Item& item : instance.items) {
        totalArea += item.area * item.demand;
        for (size_t i = 0; i + 1 < item.outline.size(); i += 2)
            longest = std::max(longest, std::hypot(item.outline[i], item.outline[i + 1]));
    }
    const double sheetLength = 3.0 * totalArea / instance.width + 2.0 * longest;
    double length = 0.0, seconds = 0.0, cpuSeconds = 0.0;
    ClipperLib::Paths outlines; // the layout's pieces, for the overlap check
    int tries = 0, kicks = 0, placedCount = 0, pieces = 0;
    for (auto _ : state) {
        nestPartData::ResetPartNumber();
        nestPartList parts;
        pieces = 0;
        for (const Item& item : instance.items) {
            auto part = std::make_unique<nestPartData>(Contour(item.outline), item.demand, item.demand);
            part->SetRotationStep(item.step);
            parts.push_back(std::move(part));
            pieces += item.demand;
        }
        nestTrueShape library;
        SilentSink sink;
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        nestEngine engine(library, utJobContext::Millimetres(), QString(), nullptr, sink);
        engine.SetParts(std::move(parts));
        engine.AddSheet(nestSheetData::Rectangle(instance.width, sheetLength));
        nestParameters parameters = nestParameters::ForJob(utJobContext::Millimetres());
        parameters.searchSeconds = g_seconds;
        parameters.searchTries = g_tries;
        parameters.seed = g_seed;
        const auto* results = engine.Nest(&parameters);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        tries = library.SearchTries();
        kicks = library.SearchKicks();
        length = 0.0;
        placedCount = results ? int(results->size()) : 0;
        outlines.clear();
        if (results) {
            for (const auto& placed : *results) {
                std::vector<gePoint2> points;
                const int count = placed->part->Group()->GetHead()->GetPolygon(points, 0.001);
                ClipperLib::Path outline;
                for (int i = 0; i < count; ++i) {
                    const gePoint2 p = placed->transform * points[size_t(i)];
                    length = std::max(length, p.y);
                    outline.push_back({ClipperLib::cInt(std::llround(p.x * kCheckScale)),
                                       ClipperLib::cInt(std::llround(p.y * kCheckScale))});
                }
                outlines.push_back(std::move(outline));
            }
        }
        if (!g_dump.empty() && results) {
            std::ofstream dump(g_dump + name + ".txt");
            dump << "tries " << tries << " kicks " << kicks << '\n';
            char line[256];
            for (const auto& placed : *results) {
                // The identifier's running number: the rest names the run's memory.
                const std::string& identifier = placed->part->Identifier();
                std::snprintf(line, sizeof line, "%s %a %a %a %d %d\n",
                              identifier.substr(0, identifier.find(' ')).c_str(), placed->x, placed->y,
                              placed->angleDegrees, placed->mirrored, placed->sheet);
                dump << line;
            }
        }
    }
    const double density =
        placedCount == pieces && length > 0.0 ? totalArea / (instance.width * length) : 0.0;
    state.counters["density"] = density;
    state.counters["ratio"] = density / instance.recordDensity;
    state.counters["seconds"] = seconds;
    state.counters["cpu_seconds"] = cpuSeconds;
    state.counters["tries"] = tries;
    state.counters["tries_per_cpu_second"] = cpuSeconds > 0.0 ? tries / cpuSeconds : 0.0;
    state.counters["kicks"] = kicks;
    state.counters["overlap"] = OverlapArea(outlines) / totalArea; // a share of the pieces' area
    if (g_skipLibrary)
        return;
    double libOverlap = 0.0;
    const double libLength = LibNest2dStripLength(instance, sheetLength, libOverlap);
    const double libDensity = totalArea / (instance.width * libLength);
    state.counters["lib_density"] = libDensity;
    state.counters["lib_ratio"] = libDensity / instance.recordDensity;
    state.counters["lib_overlap"] = libOverlap / totalArea; // a share of the pieces' area
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--nest-dir=", 11) == 0)
            g_folder = argv[i] + 11;
        else if (std::strncmp(argv[i], "--nest-seconds=", 15) == 0)
            g_seconds = std::atof(argv[i] + 15);
        else if (std::strcmp(argv[i], "--nest-no-lib") == 0)
            g_skipLibrary = true;
        else if (std::strncmp(argv[i], "--nest-tries=", 13) == 0)
            g_tries = std::atoi(argv[i] + 13);
        else if (std::strncmp(argv[i], "--nest-dump=", 12) == 0)
            g_dump = argv[i] + 12;
        else if (std::strncmp(argv[i], "--nest-seed=", 12) == 0)
            g_seed = unsigned(std::atoi(argv[i] + 12));
        else
            rest.push_back(argv[i]);
    }
    if (g_folder.empty()) {
        std::cerr << "No --nest-dir given: no strip packing benchmark registered.\n";
        return 0;
    }
    for (const char* name : {"blaz1", "fu", "jakobs1", "jakobs2", "shapes0", "shapes1"}) {
        benchmark::RegisterBenchmark((std::string("BM_StripPacking/") + name).c_str(),
                                     [name](benchmark::State& state) { BM_StripPacking(state, name); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
