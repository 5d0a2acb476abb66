#pragma once
// The fuzz targets over every reader of outside bytes.  Each target file defines its entry with
// GRAVIX_FUZZ_TARGET and its seeds (inputs built by the program's own writers) with
// GRAVIX_FUZZ_SEEDS:
//     GRAVIX_FUZZ_TARGET(Bitmap)(const uint8_t* data, size_t size) { ... return 0; }
//     GRAVIX_FUZZ_SEEDS(Bitmap) { return {bytes, ...}; }
// and, where a regression input is large (hundreds of KB), that input with
// GRAVIX_FUZZ_REPLAY_SEEDS: the replay runs it beside the seeds, the libFuzzer programs do not
// start from it, as each of their mutations of it would cost its every byte again.
// Built two ways:
//  - with clang and -DGRAVIX_FUZZ=ON, each target is a libFuzzer program (fuzz_<Name>): the
//    entry becomes LLVMFuzzerTestOneInput, and with GRAVIX_FUZZ_SEED=<folder> set the seeds are
//    written there first (scripts/gravix.sh fuzz);
//  - in the normal test build, every target goes into one replay program (gravix_fuzz_replay)
//    that runs a target over its seeds, its corpus folder and a fixed number of simple mutations
//    of them: the CTest regression run (fuzz_<Name>).
// An entry returns 0; a contract broken (a refusal without a message) traps.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

using GravixFuzzEntry = int (*)(const uint8_t* data, size_t size);
using GravixFuzzSeedMaker = std::vector<QByteArray> (*)();

#ifdef GRAVIX_LIBFUZZER
// Weak: a target whose corpus is only files (DXF, ".pp") defines no seeds.
[[gnu::weak]] std::vector<QByteArray> GravixFuzzTargetSeeds();
#define GRAVIX_FUZZ_TARGET(Name) extern "C" int LLVMFuzzerTestOneInput
#define GRAVIX_FUZZ_SEEDS(Name) std::vector<QByteArray> GravixFuzzTargetSeeds()
#define GRAVIX_FUZZ_REPLAY_SEEDS(Name) [[maybe_unused]] static std::vector<QByteArray> Name##FuzzReplaySeeds()
#else
struct GravixFuzzReplayOnly {};
struct GravixFuzzRegistration {
    GravixFuzzRegistration(const char* name, GravixFuzzEntry entry);
    GravixFuzzRegistration(const char* name, GravixFuzzSeedMaker seeds);
    GravixFuzzRegistration(const char* name, GravixFuzzSeedMaker seeds, GravixFuzzReplayOnly);
};
#define GRAVIX_FUZZ_TARGET(Name)                                                                             \
    static int Name##FuzzEntry(const uint8_t* data, size_t size);                                            \
    static const GravixFuzzRegistration Name##FuzzEntryRegistration(#Name, &Name##FuzzEntry);                \
    static int Name##FuzzEntry
#define GRAVIX_FUZZ_SEEDS(Name)                                                                              \
    static std::vector<QByteArray> Name##FuzzSeeds();                                                        \
    static const GravixFuzzRegistration Name##FuzzSeedRegistration(#Name, &Name##FuzzSeeds);                 \
    static std::vector<QByteArray> Name##FuzzSeeds()
#define GRAVIX_FUZZ_REPLAY_SEEDS(Name)                                                                       \
    static std::vector<QByteArray> Name##FuzzReplaySeeds();                                                  \
    static const GravixFuzzRegistration Name##FuzzReplaySeedRegistration(#Name, &Name##FuzzReplaySeeds,      \
                                                                         GravixFuzzReplayOnly{});            \
    static std::vector<QByteArray> Name##FuzzReplaySeeds()
#endif

// A contract of the target broken: stops the run as a crash would, so that both drivers report it.
[[noreturn]] inline void GravixFuzzFail() {
    __builtin_trap();
}

inline QByteArray GravixFuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
