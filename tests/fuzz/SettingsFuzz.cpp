// The settings file: any bytes in the INI file read as values or as none, through the readers the
// program takes its settings with: the application's defaults, the toolpath tolerances, the
// strategy records (ramps, leads, tabs, sequencing) in millimetre and inch jobs, the tool
// database's cutting data and type defaults, the machining-time estimate, the snapping options,
// the 3D view's shading and a form's lengths.  Each read must end with a value within what the
// reader promises (finite where it says so).  The first byte picks the reader, the rest is the
// file.  Seeds: the file those readers' writers make, once for each reader.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "app/document/SimulationDisplaySettings.h"
#include "cad/gxGeomSnap.h"
#include "cad/gxSnapGrid.h"
#include "cad/gxSnapManager.h"
#include "calc/calcFormSettings.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMachiningTime.h"
#include "machining/mcRampingData.h"
#include "machining/mcTabFormData.h"
#include "machining/mcToolData.h"
#include "machining/mcToolPanelModel.h"
#include "util/AppDefaults.h"
#include "util/utProfile.h"
#include "util/utSettings.h"
#include "util/utToolpathTolerances.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace SettingsFuzz {
const char* const kStrategySection = "ProfileForm";
const char* const kToolSection = "ToolFuzz";

// Writes the settings file with a modification time of its own, so that the settings store
// parses it again even when a write of the same length comes within the same millisecond.
bool WriteSettingsFile(const uint8_t* data, size_t size) {
    static time_t stamp = 1000000000;
    const QString path = utSettings::FilePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const struct timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

void MustBeFinite(double value) {
    if (!std::isfinite(value))
        GravixFuzzFail();
}

const utJobContext kJobs[] = {utJobContext::Millimetres(), utJobContext::Inches()};

// The readers, each over the whole file; the first input byte picks one, so that an execution
// costs one reader's look-ups rather than all of them.
void ReadApplicationDefaults() {
    AppDefaults::ResetHeldValues();
    AppDefaults::LoadAll();
    MustBeFinite(AppDefaults::GetDefault2dTolerance());
    MustBeFinite(AppDefaults::GetDefault3dTolerance());
}
void ReadToolpathTolerances() {
    UnloadDefaultToolpathTolerances();
    LoadDefaultToolpathTolerances();
    for (const bool inMM : {true, false})
        for (int kind = 0; kind < 3; ++kind)
            if (!(GetDefaultToolpathTolerance(inMM, kind) > 0.0))
                GravixFuzzFail(); // clamped into their range
}
void ReadRamps() {
    for (const utJobContext& job : kJobs)
        mcRampingData(job).LoadSettings(QString::fromLatin1(kStrategySection), job);
}
void ReadLeads() {
    for (const utJobContext& job : kJobs)
        mcLeadInOutData(job).LoadSettings(QString::fromLatin1(kStrategySection), job);
}
void ReadTabs() {
    for (const utJobContext& job : kJobs)
        mcTabFormData(job).LoadSettings(QString::fromLatin1(kStrategySection), job);
}
void ReadSequencing() {
    mcSequencingData().LoadSettings(QString::fromLatin1(kStrategySection));
}
void ReadFormLengths() {
    for (const utJobContext& job : kJobs) {
        const calcFormSettings form(QString::fromLatin1(kStrategySection), job);
        MustBeFinite(form.ReadLength(QStringLiteral("FlatDepth"), 1.0));
        form.ReadDouble(QStringLiteral("Allowance"), 0.0);
        form.ReadInt(QStringLiteral("Passes"), 1);
        form.ReadBool(QStringLiteral("Climb"), true);
        form.ReadString(QStringLiteral("Name"), QString());
    }
}
void ReadToolTypeDefaults() {
    for (const utJobContext& job : kJobs) {
        mcToolPanelModel panel(job);
        for (const int type : {BALL_NOSE, END_MILL, VBIT})
            panel.LoadTypeDefaults(type);
    }
}
void ReadToolDataAndEstimate() {
    mcToolData().LoadFromProfile(QString::fromLatin1(kToolSection));
    LoadEstimateSettings();
}
void ReadSnapping() {
    for (const bool inMM : {true, false})
        gxSnapGrid::LoadSettings(inMM);
    gxSnapManager().LoadSettings();
    gxGeomSnap().LoadSettings();
}
void ReadShading() {
    SimulationDisplaySettings().Load();
    utSettings::Contains(QStringLiteral("Recent File List"), QStringLiteral("File1"));
}

using Reader = void (*)();
const Reader kReaders[] = {ReadApplicationDefaults,
                           ReadToolpathTolerances,
                           ReadRamps,
                           ReadLeads,
                           ReadTabs,
                           ReadSequencing,
                           ReadFormLengths,
                           ReadToolTypeDefaults,
                           ReadToolDataAndEstimate,
                           ReadSnapping,
                           ReadShading};
constexpr size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

// What the readers' writers store, as the program would leave it.
void WriteEverything() {
    const utJobContext job = utJobContext::Millimetres();
    const QString section = QString::fromLatin1(kStrategySection);
    mcRampingData(job).SaveSettings(section, job);
    mcLeadInOutData(job).SaveSettings(section, job);
    mcTabFormData(job).SaveSettings(section, job);
    mcSequencingData().SaveSettings(section, job);
    const calcFormSettings form(section, job);
    form.WriteLength(QStringLiteral("FlatDepth"), 6.0);
    form.WriteInt(QStringLiteral("Passes"), 3);
    form.WriteBool(QStringLiteral("Climb"), false);
    form.WriteString(QStringLiteral("Name"), QStringLiteral("Profile ä"));
    mcToolPanelModel(job).SaveTypeDefaults();
    mcToolData().SaveToProfile(QString::fromLatin1(kToolSection));
    SaveEstimateSettings(LoadEstimateSettings());
    gxSnapGrid::SaveSettings(true);
    gxSnapManager().SaveSettings();
    gxGeomSnap().SaveSettings();
    SimulationDisplaySettings().Save();
    SetDefaultToolpathTolerance(0.0254, true, true, 1);
    AppDefaults::Set3dViewDrawOrigin(true);
    utSettings::SetValue(QStringLiteral("Recent File List"), QStringLiteral("File1"),
                         QStringLiteral("a.gvx"));
}
} // namespace SettingsFuzz

GRAVIX_FUZZ_TARGET(Settings)(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    gravixfuzz::UseScratchConfiguration();
    gravixfuzz::Hooks();
    if (SettingsFuzz::WriteSettingsFile(data + 1, size - 1)) {
        // The file parsed once per input, as the program reads its settings in batches.
        const utSettingsBatch batch;
        SettingsFuzz::kReaders[data[0] % SettingsFuzz::kReaderCount]();
    }
    return 0;
}

GRAVIX_FUZZ_SEEDS(Settings) {
    gravixfuzz::UseScratchConfiguration();
    QFile::remove(utSettings::FilePath());
    SettingsFuzz::WriteEverything();
    QFile file(utSettings::FilePath());
    const QByteArray written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    std::vector<QByteArray> seeds; // the file once for each reader
    for (size_t reader = 0; reader < SettingsFuzz::kReaderCount; ++reader)
        seeds.push_back(QByteArray(1, char(reader)) + written);
    return seeds;
}
