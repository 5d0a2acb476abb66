/*
 * Builds tools, group markers and files for the tests, each in one call with fixed cutting data,
 * so that a test names only the values it cares about.
 */
#pragma once
// Small builders shared by the tool database tests.
#include "machining/mcEndMillTool.h"
#include "machining/mcToolData.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcToolGroups.h"
#include "tests/support/RecordingSink.h"

#include <QFile>
#include <string>
#include <vector>

namespace mcToolDbTestSupport {

using ::RecordingSink;

// Stepdown and stepover follow the diameter: 6 mm gives 3 and 2.4. The rates and the spindle speed
// are the same for all sizes.
inline mcToolData MillData(double diameterMM, int number) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameterMM;
    data.Stepdown = diameterMM / 2;
    data.Stepover = diameterMM * 0.4;
    data.FeedRate = 900;
    data.PlungeRate = 300;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = number;
    return data;
}

inline std::unique_ptr<mcTool> Mill(double diameterMM, int number = 1) {
    return std::make_unique<mcEndMillTool>(MillData(diameterMM, number));
}

// The name is set after construction because the marker's constructor does not take it from the
// data.
inline std::unique_ptr<mcTool> Start(const QString& name) {
    auto marker = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
    marker->SetName(name);
    return marker;
}

inline std::unique_ptr<mcTool> End() {
    return std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData());
}

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held before; the folder must already exist.
inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace mcToolDbTestSupport
