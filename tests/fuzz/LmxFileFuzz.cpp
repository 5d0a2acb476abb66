// The reader of the photo-carving sibling's ".lmx" files: any streams must read whole or give a
// reason and nothing at all, never a crash.  The input is the eight streams, each a 32-bit length
// (all bits set: the stream is missing) and its bytes.  Seeds: files of our own writing, with and
// without a toolpath.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "tests/import/SiblingFileWriter.h"

#include <cstring>

namespace LmxFileFuzz {
const char* const kStreams[] = {"Data",  "MaterialSize", "Simulation", "ToolpathParameters",
                                "Tools", "ImageRelief",  "Image",      "Toolpath"};
constexpr int kStreamCount = int(std::size(kStreams));
constexpr uint32_t kMissing = 0xFFFFFFFF;

QByteArray Seed(const siblingfiles::LmxFixture& fixture) {
    const auto streams = siblingfiles::LmxStreams(fixture);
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
} // namespace LmxFileFuzz

GRAVIX_FUZZ_SEEDS(LmxFile) {
    siblingfiles::LmxFixture plain;
    plain.toolpath = false;
    return {LmxFileFuzz::Seed(siblingfiles::LmxFixture{}), LmxFileFuzz::Seed(plain)};
}

GRAVIX_FUZZ_REPLAY_SEEDS(LmxFile) {
    siblingfiles::LmxFixture oversizedMask; // 0.6 MB announcing 4 GB
    oversizedMask.oversizedMask = oversized::Stream::SmallGridHeader;
    return {LmxFileFuzz::Seed(oversizedMask)};
}

GRAVIX_FUZZ_TARGET(LmxFile)(const uint8_t* data, size_t size) {
    QByteArray streams[LmxFileFuzz::kStreamCount];
    bool present[LmxFileFuzz::kStreamCount] = {};
    size_t at = 0;
    for (int i = 0; i < LmxFileFuzz::kStreamCount && at + 4 <= size; ++i) {
        uint32_t length = 0;
        std::memcpy(&length, data + at, 4);
        at += 4;
        if (length == LmxFileFuzz::kMissing)
            continue;
        length = uint32_t(std::min<size_t>(length, size - at));
        streams[i] = QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length));
        present[i] = true;
        at += length;
    }
    const auto view = [&](int i) { return present[i] ? &streams[i] : nullptr; };
    ioLmxContents read;
    QString reason;
    const ioLmxStreams input{view(0), view(1), view(2), view(3), view(4), view(5), view(6), view(7), true};
    if (!ioReadLmxStreams(input, read, &reason) &&
        (reason.isEmpty() || read.mask || read.toolpath || !read.photo.pixels.empty()))
        GravixFuzzFail(); // a refused file says why and gives nothing
    return 0;
}
