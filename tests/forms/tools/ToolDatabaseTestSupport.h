#pragma once
// What the tool database dialog and editing panel tests share: metric cutting data, a database
// file's bytes, and a clean start of the settings and the damaged-file memory.
#include "machining/mcTool.h"
#include "machining/mcToolDatabase.h"
#include "support/utGuiTestApp.h"
#include "support/utTestFolders.h"

#include <QFile>
#include <QTemporaryDir>

namespace tooldatabasetest {

// Metric cutting data: step-down a quarter and step-over a tenth of the diameter.
inline mcToolData MetricToolData(double diameter, int number, double feedMMMin) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = diameter / 4;
    data.Stepover = diameter / 10;
    data.FeedRate = feedMMMin;
    data.PlungeRate = feedMMMin / 3;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = number;
    return data;
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The application with cleared settings and no remembered damaged databases; the path of the
// database file in `dir`.
inline QString StartToolDatabaseTest(const QTemporaryDir& dir) {
    utEnsureTestApp();
    utClearSettings();
    mcToolDatabase::ForgetDamagedPaths();
    return dir.filePath(QStringLiteral("tools.tool_db"));
}

} // namespace tooldatabasetest
