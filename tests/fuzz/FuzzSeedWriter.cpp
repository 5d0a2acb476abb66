// libFuzzer's start-up hook: with GRAVIX_FUZZ_SEED=<folder> set, writes the target's seeds there
// (one file each) so that a run starts from inputs the program's own writers made.
#include "FuzzTarget.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QByteArray folder = qgetenv("GRAVIX_FUZZ_SEED");
    if (folder.isEmpty() || !GravixFuzzTargetSeeds)
        return 0;
    const QString path = QString::fromLocal8Bit(folder);
    QDir().mkpath(path);
    int index = 0;
    for (const QByteArray& seed : GravixFuzzTargetSeeds()) {
        QFile file(QDir(path).filePath(QStringLiteral("seed-%1").arg(index++)));
        if (file.open(QIODevice::WriteOnly))
            file.write(seed);
    }
    return 0;
}

// The address checker's defaults for the fuzz programs (ASAN_OPTIONS still overrides each):
//  - a heap report names the allocating and freeing call only, not their callers.  Collecting
//    those stacks at every allocation was a tenth of a reader's execution; a kept input replayed
//    with ASAN_OPTIONS=malloc_context_size=30 (or in the replay program) shows them whole;
//  - freed memory waits in a quarantine of 64 MB, not 256, before it is handed out again.  An
//    execution of a reader frees 0.1 to 0.5 MB, so a use after free within one, or a hundred
//    executions on, is still caught; with 256 MB nearly every allocation of a short run took
//    fresh pages, and their faults (tens of microseconds each on a virtual machine) were a fifth
//    of a DXF read.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=1:quarantine_size_mb=64";
}
