// libFuzzer target over the project-file loader: any bytes must open as a job or give a message,
// and a refused file must leave the job untouched.  The input is the job's eight streams, each
// as a 32-bit length and its bytes, packed into a compound file before it is read, so that the
// fuzzer works on our readers rather than on the container.  Build with -DGRAVIX_FUZZ=ON and
// clang.  With GRAVIX_FUZZ_SEED=<folder> set, it first writes a seed there: the streams of a
// small saved job in that form.
#include "app/document/ProjectFile.h"

#include "cad/gxCadLayerManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "util/utParameterObject.h"
#include "util/utSSFile.h"
#include "util/utUiHooks.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
const char* const kStreams[][2] = {{"VersionData", "Version"},       {"VectorData", "MaterialSize"},
                                   {"VectorData", "DocumentData"},   {"VectorData", "2dDataV2"},
                                   {"ModelObjects", "ObjectData"},   {"Toolpaths", "ToolpathData"},
                                   {"Toolpaths", "ToolpathPosData"}, {"Toolpaths", "Simulation"}};

class SilentHooks : public utUiHooks {
public:
    int MessageBox(const QString&, unsigned style, const QString&) override {
        ++boxes;
        return utDefaultButton(style);
    }
    int boxes = 0;
};

struct Job {
    mcMaterialBlock block;
    utParameterObject parameters;
    gxCadLayerManager layers;
    mcToolpathManager toolpaths;
    mcToolpathPosData position;
    SimulationDisplaySettings shading;
    ProjectJob View() {
        ProjectJob job;
        job.block = &block;
        job.documentParameters = &parameters;
        job.layers = &layers;
        job.toolpaths = &toolpaths;
        job.positionData = &position;
        job.shading = &shading;
        return job;
    }
};

QString Scratch(const char* name) {
    return QDir::tempPath() +
           QStringLiteral("/gravix-fuzz-%1-%2").arg(::getpid()).arg(QString::fromLatin1(name));
}

// The streams of the input, packed into a compound file; false when the input is too short.
bool Pack(const uint8_t* data, size_t size, const QString& path) {
    utSSFile file;
    if (!file.Create(path, STGM_CREATE | STGM_READWRITE))
        return false;
    QString open;
    std::vector<std::unique_ptr<utSSStream>> streams;
    size_t at = 0;
    for (const auto& [storage, stream] : kStreams) {
        if (at + 4 > size)
            break;
        uint32_t length = 0;
        std::memcpy(&length, data + at, 4);
        at += 4;
        length = uint32_t(std::min<size_t>(length, size - at));
        if (open != QString::fromLatin1(storage)) {
            if (!open.isEmpty())
                file.CloseStorage();
            file.CreateStorage(QString::fromLatin1(storage), true, STGM_READWRITE);
            open = QString::fromLatin1(storage);
        }
        streams.push_back(std::make_unique<utSSStream>());
        if (file.CreateStream(QString::fromLatin1(stream), streams.back().get(), STGM_READWRITE))
            streams.back()->Write(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length)));
        at += length;
    }
    return file.Close();
}

// A small job saved and its streams packed as the fuzzer reads them.
void WriteSeed(const QString& folder) {
    Job job;
    job.block.Setup(true, 100, 50, 10, BLC, gePoint2(), Z_TOP);
    job.layers.CreateDefaultLayer();
    ProjectJob view = job.View();
    const QString saved = Scratch("seed.gvx");
    if (!ProjectFile::Write(saved, view).ok)
        return;
    utSSFile file;
    if (!file.Open(saved, STGM_READ))
        return;
    QByteArray packed;
    for (const auto& [storage, stream] : kStreams) {
        QByteArray bytes;
        if (file.OpenStorage(QString::fromLatin1(storage), STGM_READ)) {
            utSSStream s;
            if (file.OpenStream(QString::fromLatin1(stream), &s, STGM_READ))
                bytes = s.GetData();
            file.CloseStorage();
        }
        const uint32_t length = uint32_t(bytes.size());
        packed.append(reinterpret_cast<const char*>(&length), 4);
        packed.append(bytes);
    }
    file.Close();
    QFile::remove(saved);
    QDir().mkpath(folder);
    QFile seed(folder + QStringLiteral("/saved-job"));
    if (seed.open(QIODevice::WriteOnly))
        seed.write(packed);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QByteArray folder = qgetenv("GRAVIX_FUZZ_SEED");
    if (!folder.isEmpty())
        WriteSeed(QString::fromLocal8Bit(folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHooks hooks;
    static bool installed = (utSetUiHooks(&hooks), true);
    (void)installed;
    const QString path = Scratch("job.gvx");
    if (!Pack(data, size, path))
        return 0;
    Job job;
    ProjectJob view = job.View();
    const int before = hooks.boxes;
    const ProjectFileOutcome outcome = ProjectFile::Read(path, view);
    if (!outcome.ok && hooks.boxes == before)
        __builtin_trap(); // a refused file must say why
    if (!outcome.ok && (job.layers.GetCount() != 0 || job.toolpaths.GetCount() != 0))
        __builtin_trap(); // and change nothing
    QFile::remove(path);
    return 0;
}
