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

// The address checker's defaults for the fuzz programs: a heap report names the allocating and
// freeing call only, not their callers.  Collecting those stacks at every allocation was a tenth
// of a reader's execution; a kept input replayed with ASAN_OPTIONS=malloc_context_size=30 (or in
// the replay program) shows them whole.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=1";
}
