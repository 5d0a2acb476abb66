// The project-file loader: any bytes must open as a job or give a message, and a refused file
// must leave the job untouched.  The input is the job's eight streams, each as a 32-bit length
// and its bytes, packed into a compound file before it is read, so that the fuzzer works on our
// readers rather than on the container.  Seed: the streams of a small saved job in that form.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "app/document/ProjectFile.h"

#include "cad/gxCadLayerManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelNode.h"
#include "tests/support/OversizedGridRecord.h"
#include "util/utParameterObject.h"
#include "util/utSSFile.h"
#include "util/utUiHooks.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace ProjectFileFuzz {
const char* const kStreams[][2] = {{"VersionData", "Version"},       {"VectorData", "MaterialSize"},
                                   {"VectorData", "DocumentData"},   {"VectorData", "2dDataV2"},
                                   {"ModelObjects", "ObjectData"},   {"Toolpaths", "ToolpathData"},
                                   {"Toolpaths", "ToolpathPosData"}, {"Toolpaths", "Simulation"}};

struct Job {
    mcMaterialBlock block;
    utParameterObject parameters;
    gxCadLayerManager layers;
    mcToolpathManager toolpaths;
    mcToolpathPosData position{utJobContext::Millimetres()};
    SimulationDisplaySettings shading;
    std::unique_ptr<TolvaneModelManager> models = std::make_unique<TolvaneModelManager>();
    ProjectJob View() {
        ProjectJob job;
        job.block = &block;
        job.documentParameters = &parameters;
        job.layers = &layers;
        job.toolpaths = &toolpaths;
        job.positionData = &position;
        job.shading = &shading;
        job.models = models.get();
        job.adoptModels = [this](std::unique_ptr<TolvaneModelManager> m) { models = std::move(m); };
        return job;
    }
};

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

// The component's model of a saved job: its size (mm), and its grid record replaced by a small one
// announcing 4 GB.
struct SeedModel {
    double width = 16.0, height = 12.0;
    std::optional<oversized::Stream> oversizedGrid;
};

// A small job saved and its streams packed as the fuzzer reads them.
QByteArray SavedJob(const SeedModel& seedModel = {}) {
    Job job;
    job.block.Setup(true, 100, 50, 10, BLC, gePoint2(), Z_TOP);
    job.layers.CreateDefaultLayer();
    // One component: a model in the tree's list and an instance of it in a group.
    auto grid = std::make_unique<cmMeshModel>(8, 6, seedModel.width, seedModel.height);
    grid->FillHeights(1.25f);
    std::unique_ptr<cmObjectNode> model = std::make_unique<cmModelNode>(std::move(grid), kCmMerge, QString());
    const GUID modelId = model->GetId();
    job.models->AddModelNode(model);
    std::unique_ptr<cmObjectNode> group = std::make_unique<cmGroupNode>(QStringLiteral("group"));
    const GUID groupId = group->GetId();
    job.models->AddNode(group, true, nullptr);
    std::unique_ptr<cmObjectNode> instance =
        std::make_unique<cmInstanceNode>(modelId, nullptr, job.models.get());
    job.models->AddNode(instance, true, &groupId);
    job.models->UpdateRootBounds();
    // Each top-level node with its height range, as a job saved after a load keeps them: without
    // them every execution would spend its time sampling the range again (the loader's fallback).
    for (cmObjectNode* node : job.models->Root().GetChildren())
        node->UpdateHeightRange();
    ProjectJob view = job.View();
    const QString saved = gravixfuzz::Scratch("seed.gvx");
    if (!ProjectFile::Write(saved, view).ok)
        return {};
    utSSFile file;
    if (!file.Open(saved, STGM_READ))
        return {};
    QByteArray packed;
    for (const auto& [storage, stream] : kStreams) {
        QByteArray bytes;
        if (file.OpenStorage(QString::fromLatin1(storage), STGM_READ)) {
            utSSStream s;
            if (file.OpenStream(QString::fromLatin1(stream), &s, STGM_READ))
                bytes = s.GetData();
            file.CloseStorage();
        }
        if (seedModel.oversizedGrid && QLatin1StringView(stream) == QLatin1StringView("ObjectData"))
            bytes = oversized::WithRecordReplaced(bytes, 64 + 4 * 8 * 6, *seedModel.oversizedGrid);
        const uint32_t length = uint32_t(bytes.size());
        packed.append(reinterpret_cast<const char*>(&length), 4);
        packed.append(bytes);
    }
    file.Close();
    QFile::remove(saved);
    return packed;
}

} // namespace ProjectFileFuzz

GRAVIX_FUZZ_SEEDS(ProjectFile) {
    // Beside the plain job: a component too long and thin to sample.
    return {ProjectFileFuzz::SavedJob(), ProjectFileFuzz::SavedJob({1e30, 1.0, std::nullopt})};
}

GRAVIX_FUZZ_REPLAY_SEEDS(ProjectFile) {
    return {ProjectFileFuzz::SavedJob({16.0, 12.0, oversized::Stream::SmallGridHeader})}; // 0.6 MB: 4 GB
}

GRAVIX_FUZZ_TARGET(ProjectFile)(const uint8_t* data, size_t size) {
    gravixfuzz::UseScratchConfiguration(); // a job opened saves its shading settings
    gravixfuzz::SilentHooks& hooks = gravixfuzz::Hooks();
    const QString path = gravixfuzz::Scratch("job.gvx");
    if (!ProjectFileFuzz::Pack(data, size, path))
        return 0;
    ProjectFileFuzz::Job job;
    ProjectJob view = job.View();
    const int before = hooks.boxes;
    const ProjectFileOutcome outcome = ProjectFile::Read(path, view);
    if (!outcome.ok && hooks.boxes == before)
        GravixFuzzFail(); // a refused file must say why
    if (!outcome.ok && (job.layers.GetCount() != 0 || job.toolpaths.GetCount() != 0))
        GravixFuzzFail(); // and change nothing
    QFile::remove(path);
    return 0;
}
