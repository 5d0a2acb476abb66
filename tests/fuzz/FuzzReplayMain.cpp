// The fuzz targets' regression run in the normal build (any compiler, any sanitizer): runs one
// target over its seeds, the files of its corpus folders, and a fixed number of mutations of
// them (bit flips, bytes set to edge values, cuts, repeats and insertions), reproducibly: the
// random source is seeded from the target's name.  A crash, a sanitizer report or a broken
// contract (a trap) fails the run as it would fail libFuzzer.
//
// Usage: gravix_fuzz_replay <target> [--mutations N] [corpus folder or file...]
#include "FuzzTarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {
struct Target {
    GravixFuzzEntry entry = nullptr;
    GravixFuzzSeedMaker seeds = nullptr;
    GravixFuzzSeedMaker replaySeeds = nullptr;
};

std::map<std::string, Target>& Targets() {
    static std::map<std::string, Target> targets;
    return targets;
}

// Inputs above this are cut: the readers' limits are tested with a few bytes announcing more.
constexpr qsizetype kMaxInputBytes = 1 << 20;

void AddFiles(const QString& path, std::vector<QByteArray>& inputs) {
    const auto add = [&inputs](const QString& file) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            inputs.push_back(f.read(kMaxInputBytes));
    };
    if (QFileInfo(path).isFile()) {
        add(path);
        return;
    }
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    std::vector<QString> files;
    while (it.hasNext())
        files.push_back(it.next());
    std::sort(files.begin(), files.end()); // the same order on every machine
    for (const QString& file : files)
        add(file);
}

QByteArray Mutate(QByteArray bytes, std::mt19937& random) {
    const auto below = [&random](qsizetype n) {
        return qsizetype(random() % uint32_t(std::max<qsizetype>(n, 1)));
    };
    const int steps = 1 + int(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const qsizetype size = bytes.size();
        switch (random() % 7) {
        case 0: // flip a bit
            if (size)
                bytes[below(size)] = char(bytes[below(size)] ^ (1 << (random() % 8)));
            break;
        case 1: { // an edge value
            static const char kEdges[] = {0, 1, char(0x7F), char(0x80), char(0xFF), char(0xFE), '-', '9'};
            if (size)
                bytes[below(size)] = kEdges[random() % sizeof kEdges];
            break;
        }
        case 2: // a 32-bit word of edge value (counts and sizes)
            if (size >= 4) {
                static const uint32_t kWords[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFE, 0x10000};
                const uint32_t word = kWords[random() % std::size(kWords)];
                std::memcpy(bytes.data() + below(size - 3), &word, 4);
            }
            break;
        case 3: // cut the end off
            bytes.truncate(below(size + 1));
            break;
        case 4: // remove a piece
            if (size)
                bytes.remove(below(size), 1 + below(16));
            break;
        case 5: { // repeat a piece
            if (!size)
                break;
            const qsizetype at = below(size);
            const QByteArray piece = bytes.mid(at, 1 + below(64));
            bytes.insert(below(size + 1), piece);
            break;
        }
        default: { // insert random bytes
            QByteArray inserted(1 + below(8), '\0');
            for (char& c : inserted)
                c = char(random());
            bytes.insert(below(size + 1), inserted);
            break;
        }
        }
        if (bytes.size() > kMaxInputBytes)
            bytes.truncate(kMaxInputBytes);
    }
    return bytes;
}
} // namespace

GravixFuzzRegistration::GravixFuzzRegistration(const char* name, GravixFuzzEntry entry) {
    Targets()[name].entry = entry;
}

GravixFuzzRegistration::GravixFuzzRegistration(const char* name, GravixFuzzSeedMaker seeds) {
    Targets()[name].seeds = seeds;
}

GravixFuzzRegistration::GravixFuzzRegistration(const char* name, GravixFuzzSeedMaker seeds,
                                               GravixFuzzReplayOnly) {
    Targets()[name].replaySeeds = seeds;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <target> [--mutations N] [corpus...]\ntargets:", argv[0]);
        for (const auto& [name, target] : Targets())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const auto found = Targets().find(argv[1]);
    if (found == Targets().end() || !found->second.entry) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    const Target& target = found->second;
    long mutations = 0;
    std::vector<QByteArray> inputs;
    if (target.seeds)
        inputs = target.seeds();
    if (target.replaySeeds)
        for (QByteArray& input : target.replaySeeds())
            inputs.push_back(std::move(input));
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc)
            mutations = std::strtol(argv[++i], nullptr, 10);
        else
            AddFiles(QString::fromLocal8Bit(argv[i]), inputs);
    }
    if (inputs.empty())
        inputs.emplace_back();
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray& input : inputs)
        target.entry(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    std::seed_seq seed(argv[1], argv[1] + std::strlen(argv[1]));
    std::mt19937 random(seed);
    for (long i = 0; i < mutations; ++i) {
        const QByteArray input = Mutate(inputs[size_t(i) % inputs.size()], random);
        target.entry(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fuzz replay %s: %zu inputs and %ld mutations in %.2f s\n", argv[1], inputs.size(), mutations,
                seconds);
    return 0;
}
