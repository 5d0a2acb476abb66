#pragma once
// How the simulated material looks: the process-wide "Shading" settings and their record in
// the project file ("Toolpaths"/"Simulation").  Opening a job makes its colours the user's
// defaults, while animation and drawing the tool stay the user's own choice.
#include <QString>
#include <cstdint>

struct TolvaneTextureList;
class Archive;

struct SimulationDisplaySettings {
    // Colour words are 0x00BBGGRR.
    static constexpr uint32_t kDefaultColour = 0x0000CCFF;
    static constexpr int kDefaultTextureIndex = 2;
    static constexpr int32_t kVersion = 2;
    // Written in the record's unused "constant" field.
    static constexpr int32_t kRecordConstant = 100;
    static constexpr const char* kSection = "Shading";

    int textureIndex = kDefaultTextureIndex; // 0: solid material colour
    QString textureName;                     // display name of the selected texture, empty for none
    uint32_t globalFillColour = kDefaultColour;
    uint32_t materialColour = kDefaultColour;
    uint32_t toolpathColour = kDefaultColour;
    int fillMode = 0; // 0 material colour, 1 global fill colour, 2 toolpath colour
    bool animate = true;
    bool drawTool = true;
    bool updateEveryRetract = true;
    bool lightFollowsViewer = false;
    // The simulation's fineness: 0 standard, 1 high, 2 best ("SimulationQuality", kept with the
    // user's settings, not the job).
    int quality = 0;
    // The simulation reports the time it took; for this session only.
    bool showTimingInfo = false;

    bool operator==(const SimulationDisplaySettings&) const = default;

    // Reads every value "Shading" holds, each with its current value as default.
    void Load();
    void Save() const;
    // What the start-up reads once the texture list is known: "DefaultMaterialIndex" (an index
    // outside the list's `textureCount` entries becomes kDefaultTextureIndex) and
    // "SimulationQuality" (clamped to 0..2), each with its current value as default.
    void LoadStartupChoices(int textureCount);
    // Stores the quality (0..2, others count as 0) and writes "SimulationQuality" at once.
    void SetQuality(int q);

    // The project file's record.  Loading refuses a later version ("CSimulationForm::Serialize -
    // wrong version") before it changes anything; version 1 records end after the texture name.
    void Serialize(Archive& ar);

    // What opening a job does: the stored record replaces the settings, except animation and
    // drawing the tool, which keep the user's values; the result is saved as the user's.
    void AdoptFromJob(const SimulationDisplaySettings& stored, const TolvaneTextureList& textures);
};

// The program's settings, read from "Shading" on first use.
SimulationDisplaySettings& GetAppShadingSettings();
