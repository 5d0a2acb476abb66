// The reader of the 3D sibling's job files: any bytes must read or give exactly the reader's
// message, never a crash.  The input is the file's streams, each as a 32-bit length and its
// bytes, packed into a compound file of the sibling's layout before it is read, so that the
// fuzzer works on the readers rather than on the container.  Seed: a file of our own writing
// with a relief, a boundary and the side information.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "model/ioZ3dFile.h"
#include "model/rlfDrawableRelief.h"
#include "platform/Archive.h"
#include "tests/support/OversizedGridRecord.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"
#include "util/utSSFile.h"

#include <QFile>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace Z3dFileFuzz {
// Storage path (empty: the root) and stream, in the order they are packed.
const char* const kStreams[][3] = {
    {"", "", "Version"},
    {"MaterialData", "", "MaterialBlock"},
    {"MachiningData", "", "MachiningDataInfo"},
    {"MachiningData", "MachiningData_0", "Relief"},
    {"MachiningData", "MachiningData_0", "Boundary"},
    {"MachiningData", "MachiningData_0", "Finishing_0"},
    {"MachiningData", "MachiningData_0", "MachiningSideInfo"},
    {"ApplicationData", "", "Settings"},
};

class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};

// The streams packed into a compound file; false when the container cannot be made.
bool Pack(const std::vector<QByteArray>& streams, const QString& path) {
    utSSFile file;
    if (!file.Create(path, STGM_CREATE | STGM_READWRITE))
        return false;
    std::vector<std::unique_ptr<utSSStream>> open;
    QString outer, inner;
    const auto leave = [&](bool both) {
        if (!inner.isEmpty()) {
            file.CloseStorage();
            inner.clear();
        }
        if (both && !outer.isEmpty()) {
            file.CloseStorage();
            outer.clear();
        }
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        const QString storage = QString::fromLatin1(kStreams[i][0]),
                      sub = QString::fromLatin1(kStreams[i][1]);
        if (storage != outer) {
            leave(true);
            if (!storage.isEmpty() && file.CreateStorage(storage, true, STGM_READWRITE))
                outer = storage;
        }
        if (sub != inner) {
            leave(false);
            if (!sub.isEmpty() && file.CreateStorage(sub, true, STGM_READWRITE))
                inner = sub;
        }
        open.push_back(std::make_unique<utSSStream>());
        if (file.CreateStream(QString::fromLatin1(kStreams[i][2]), open.back().get(), STGM_READWRITE))
            open.back()->Write(streams[i]);
    }
    leave(true);
    return file.Close();
}

std::vector<QByteArray> Unpack(const uint8_t* data, size_t size) {
    std::vector<QByteArray> streams;
    size_t at = 0;
    for (size_t i = 0; i < std::size(kStreams) && at + 4 <= size; ++i) {
        uint32_t length = 0;
        std::memcpy(&length, data + at, 4);
        at += 4;
        length = uint32_t(std::min<size_t>(length, size - at));
        streams.push_back(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length)));
        at += length;
    }
    return streams;
}

QByteArray Store(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    write(ar);
    return bytes;
}

// `oversizedRelief`: the relief's grid record replaced by a small one announcing 4 GB.
QByteArray OwnFile(std::optional<oversized::Stream> oversizedRelief = std::nullopt) {
    std::vector<QByteArray> streams;
    streams.push_back(Store([](Archive& ar) {
        utParameterList header;
        header.SetInt(QStringLiteral("ParametersVersion"), 1);
        for (const char* key : {"ProgramName", "ProgramVersion", "BuildDate", "Author"})
            header.SetString(QString::fromLatin1(key), QStringLiteral("x"));
        for (const char* key : {"ProductId", "MajorVersion", "MinorVersion"})
            header.SetInt(QString::fromLatin1(key), 2);
        ar << int32_t(1);
        ar.WriteObject(&header);
    }));
    streams.push_back(Store([](Archive& ar) {
        mcMaterialBlock block;
        block.Setup(true, 200, 100, 12, BLC, gePoint2(0, 0), Z_TOP);
        ar << int32_t(1);
        ar.WriteObject(&block);
    }));
    streams.push_back(Store([](Archive& ar) { ar << int32_t(1) << int32_t(1); }));
    streams.push_back(Store([](Archive& ar) {
        rlfDrawableRelief relief(6, 4, 12.0, 8.0);
        relief.FillHeights(2.5f);
        ar << int32_t(1);
        ar.WriteObject(static_cast<const z3dDrawable*>(&relief));
    }));
    streams.push_back(Store([](Archive& ar) {
        zdContourGroup boundary;
        ar << int32_t(1);
        ar.WriteObject(&boundary);
    }));
    streams.push_back(QByteArray());
    streams.push_back(Store([](Archive& ar) {
        ar << int32_t(1) << QStringLiteral("Top") << int32_t(0) << int32_t(1) << int32_t(0);
    }));
    streams.push_back(Store([](Archive& ar) { ar << int32_t(0); }));
    if (oversizedRelief)
        streams[3] = oversized::WithRecordReplaced(streams[3], 64 + 4 * 6 * 4, *oversizedRelief);
    QByteArray packed;
    for (const QByteArray& bytes : streams) {
        const uint32_t length = uint32_t(bytes.size());
        packed.append(reinterpret_cast<const char*>(&length), 4);
        packed.append(bytes);
    }
    return packed;
}

} // namespace Z3dFileFuzz

GRAVIX_FUZZ_SEEDS(Z3dFile) {
    return {Z3dFileFuzz::OwnFile()};
}

GRAVIX_FUZZ_REPLAY_SEEDS(Z3dFile) {
    return {Z3dFileFuzz::OwnFile(oversized::Stream::SmallGridHeader)}; // 0.6 MB announcing 4 GB
}

GRAVIX_FUZZ_TARGET(Z3dFile)(const uint8_t* data, size_t size) {
    const QString path = gravixfuzz::Scratch("job.z3d");
    if (!Z3dFileFuzz::Pack(Z3dFileFuzz::Unpack(data, size), path))
        return 0;
    Z3dFileFuzz::CountingSink sink;
    mcMaterialBlock block;
    ioZ3dDataReader reader(path, &block, true, sink);
    if (reader.Failed() && sink.reports == 0)
        GravixFuzzFail(); // a refused file must say why
    QFile::remove(path);
    return 0;
}
