/*
 * Moves the look of the simulated material between the running program's settings object, the
 * user's stored settings and the record in a job. GetAppShadingSettings makes the object and loads
 * it on first use; LoadStartupChoices checks the texture index once the length of the list is
 * known. A job's values, read by Serialize, go through AdoptFromJob, which merges them with the
 * user's own choices and saves the result. The record has no field names, so reading and writing
 * must keep the same order.
 */
#include "app/document/SimulationDisplaySettings.h"

#include "app/document/TolvaneTextureList.h"

#include "platform/Archive.h"
#include "util/utSettings.h"

#include <algorithm>

namespace {
const QString kSectionName = QString::fromLatin1(SimulationDisplaySettings::kSection);

// A value that does not convert to a number leaves the current one in place. The range is not
// checked here, so callers with limits apply them afterwards.
int ReadInt(const char* key, int current) {
    bool ok = false;
    const int value = utSettings::Value(kSectionName, QString::fromLatin1(key)).toInt(&ok);
    return ok ? value : current;
}

// Keeps the low 24 bits: a stored 0xFF00CCFF becomes 0x0000CCFF.
uint32_t ReadColour(const char* key, uint32_t current) {
    bool ok = false;
    const uint32_t value = utSettings::Value(kSectionName, QString::fromLatin1(key)).toUInt(&ok);
    return ok ? value & 0x00FFFFFFu : current;
}

void WriteInt(const char* key, qint64 value) {
    utSettings::SetValue(kSectionName, QString::fromLatin1(key), value);
}

int32_t Flag(bool value) {
    return value ? 1 : 0;
}
} // namespace

void SimulationDisplaySettings::Load() {
    const utSettingsBatch batch;
    textureIndex = ReadInt("DefaultMaterialIndex", textureIndex);
    // Settings older than the fill mode only knew the inlay colour switch.
    const int fillDefault = utSettings::Contains(kSectionName, QStringLiteral("UseInlayColour"))
                                ? (ReadInt("UseInlayColour", 0) != 0 ? 1 : 0)
                                : fillMode;
    // A stored fill mode wins over the old switch. Without one, UseInlayColour 1 gives mode 1 and
    // UseInlayColour 0 gives mode 0.
    fillMode = ReadInt("SimulationFillMode", fillDefault);
    globalFillColour = ReadColour("InlayColour", globalFillColour);
    materialColour = ReadColour("MaterialColour", materialColour);
    toolpathColour = ReadColour("ToolpathColour", toolpathColour);
    animate = ReadInt("AnimateSimulation", Flag(animate)) != 0;
    drawTool = ReadInt("DrawTool", Flag(drawTool)) != 0;
}

void SimulationDisplaySettings::LoadStartupChoices(int textureCount) {
    textureIndex = ReadInt("DefaultMaterialIndex", textureIndex);
    if (textureIndex < 0 || textureIndex >= textureCount)
        textureIndex = kDefaultTextureIndex;
    // Out-of-range values go to the nearest end here, so 7 becomes 2, whereas SetQuality turns 7
    // into 0.
    quality = std::clamp(ReadInt("SimulationQuality", quality), 0, 2);
}

void SimulationDisplaySettings::SetQuality(int q) {
    quality = (q >= 0 && q <= 2) ? q : 0;
    WriteInt("SimulationQuality", quality);
}

void SimulationDisplaySettings::Save() const {
    const utSettingsBatch batch; // one write of the file
    WriteInt("DefaultMaterialIndex", textureIndex);
    WriteInt("InlayColour", globalFillColour);
    WriteInt("MaterialColour", materialColour);
    WriteInt("ToolpathColour", toolpathColour);
    WriteInt("SimulationFillMode", fillMode);
    WriteInt("AnimateSimulation", Flag(animate));
    WriteInt("DrawTool", Flag(drawTool));
}

void SimulationDisplaySettings::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(globalFillColour) << Flag(animate) << Flag(updateEveryRetract) << int32_t(0)
           << kRecordConstant << Flag(fillMode == 1) << Flag(lightFollowsViewer) << Flag(drawTool);
        // Index 0 is stored as an empty name, and an empty name reads back as index 0.
        ar << (textureIndex == 0 ? QString() : textureName);
        ar << int32_t(fillMode) << int32_t(materialColour) << int32_t(toolpathColour);
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "CSimulationForm::Serialize");
    // Read into a copy: a record that ends early leaves the settings as they were.
    SimulationDisplaySettings read = *this;
    read.globalFillColour = uint32_t(ar.Read<int32_t>()) & 0x00FFFFFFu;
    // Fields that are not used must still be read, or the later ones would be taken from the wrong
    // place.
    ar.Read<int32_t>(); // animate: the user's choice stays
    ar.Read<int32_t>(); // update every retract
    ar.Read<int32_t>(); // reserved
    ar.Read<int32_t>(); // constant
    read.fillMode = ar.Read<int32_t>() != 0 ? 1 : 0;
    ar.Read<int32_t>(); // light follows viewer: the view starts without it
    read.lightFollowsViewer = false;
    ar.Read<int32_t>(); // draw tool: the user's choice stays
    read.textureName = ar.ReadString();
    if (read.textureName.isEmpty())
        read.textureIndex = 0;
    else if (read.textureIndex == 0)
        read.textureIndex = kDefaultTextureIndex;
    // The earlier flag can tell mode 1 only. Mode 2 is written as flag 0 followed by the full mode
    // 2, so this value replaces the one taken from the flag.
    if (version >= 2) {
        const int32_t mode = ar.Read<int32_t>();
        read.fillMode = (mode >= 0 && mode <= 2) ? mode : 0;
        read.materialColour = uint32_t(ar.Read<int32_t>()) & 0x00FFFFFFu;
        read.toolpathColour = uint32_t(ar.Read<int32_t>()) & 0x00FFFFFFu;
    }
    *this = read;
}

void SimulationDisplaySettings::AdoptFromJob(const SimulationDisplaySettings& stored,
                                             const TolvaneTextureList& textures) {
    const utSettingsBatch batch; // every job opened reads and saves the file once
    Load();
    // Taken after Load and before the assignment below, which overwrites the whole object, these
    // are the user's latest stored choices. Quality and timing are not in the record, so the job
    // has no say in them.
    const bool keepAnimate = animate;
    const bool keepDrawTool = drawTool;
    const int keepQuality = quality;
    const bool keepTiming = showTimingInfo;
    *this = stored;
    // The stored name picks the texture of this installation's list (2 when it has none such).
    if (textures.Count() > 1)
        textureIndex = textures.FindOrDefault(textureName);
    animate = keepAnimate;
    drawTool = keepDrawTool;
    quality = keepQuality;
    showTimingInfo = keepTiming;
    Save();
}

SimulationDisplaySettings& GetAppShadingSettings() {
    static SimulationDisplaySettings settings = [] {
        SimulationDisplaySettings loaded;
        loaded.Load();
        // Load does not read the quality, so it is fetched here; values outside 0..2 count as 0.
        const int quality = ReadInt("SimulationQuality", 0);
        loaded.quality = (quality >= 0 && quality <= 2) ? quality : 0;
        return loaded;
    }();
    return settings;
}
