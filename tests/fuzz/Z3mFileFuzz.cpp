// The reader of the 3D sibling's ".z3m" job files: any streams must read whole or give a reason
// and nothing at all, never a crash.  The input is the five streams, each a 32-bit length (all
// bits set: the stream is missing) and its bytes.  Seeds: files of our own writing, scrambled and
// plain, in millimetres and inches.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "tests/import/SiblingFileWriter.h"

#include <cstring>

namespace Z3mFileFuzz {
const char* const kStreams[] = {"Position", "Version", "ViewData", "Boundary", "Toolpath"};
constexpr uint32_t kMissing = 0xFFFFFFFF;

QByteArray Seed(const siblingfiles::Z3mFixture& fixture) {
    const auto streams = siblingfiles::Streams(fixture);
    QByteArray packed;
    for (const char* name : kStreams) {
        const auto it = streams.find(QString::fromLatin1(name));
        const uint32_t length = it == streams.end() ? kMissing : uint32_t(it->second.size());
        packed.append(reinterpret_cast<const char*>(&length), 4);
        if (it != streams.end())
            packed.append(it->second);
    }
    return packed;
}
} // namespace Z3mFileFuzz

GRAVIX_FUZZ_SEEDS(Z3mFile) {
    siblingfiles::Z3mFixture scrambled;
    scrambled.layoutFlag = 0;
    siblingfiles::Z3mFixture inches;
    inches.inMM = false;
    return {Z3mFileFuzz::Seed(siblingfiles::Z3mFixture{}), Z3mFileFuzz::Seed(scrambled),
            Z3mFileFuzz::Seed(inches)};
}

GRAVIX_FUZZ_TARGET(Z3mFile)(const uint8_t* data, size_t size) {
    QByteArray streams[5];
    bool present[5] = {};
    size_t at = 0;
    for (int i = 0; i < 5 && at + 4 <= size; ++i) {
        uint32_t length = 0;
        std::memcpy(&length, data + at, 4);
        at += 4;
        if (length == Z3mFileFuzz::kMissing)
            continue;
        length = uint32_t(std::min<size_t>(length, size - at));
        streams[i] = QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length));
        present[i] = true;
        at += length;
    }
    const auto view = [&](int i) { return present[i] ? &streams[i] : nullptr; };
    ioZ3mContents read;
    QString reason;
    const ioZ3mStreams input{view(0), view(1), view(2), view(3), view(4), true};
    if (!ioReadZ3mStreams(input, read, &reason) &&
        (reason.isEmpty() || read.relief || read.boundary || !read.toolpaths.empty()))
        GravixFuzzFail(); // a refused file says why and gives nothing
    return 0;
}
