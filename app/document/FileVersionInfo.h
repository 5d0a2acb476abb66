#pragma once
// The version record of the program that wrote a project file ("VersionData"/"Version").  The
// reader keeps it for the whole load and names the writer in every error it reports.
#include <QString>
#include <cstdint>

class Archive;

struct FileVersionInfo {
    QString productName;
    QString versionText; // "%d.%03d %s": major, minor, suffix
    QString secondVersionText;
    QString buildDate;
    QString versionSuffix;
    QString reservedText1;
    QString reservedText2;
    int32_t reservedValue = 0;

    static constexpr int32_t kVersion = 1;
    // Records from version 1 on may carry a second version text behind this marker.
    static constexpr int32_t kExtensionMarker = -10;
    static constexpr int32_t kExtensionVersion = 2;
    static constexpr const char* kBuildDate = "Dec 14 2010";
    static constexpr const char* kSuffix = " ";

    // This program's record: product name, "6.091  " and the build date.
    static FileVersionInfo ThisProgram();

    // Major and minor number of the version text; false when it does not read as "%d.%d".
    bool ParseVersion(int& major, int& minor) const;
    // True when the writer's version is later than this program's.
    bool IsLaterThanThisProgram() const;
};

// Storing writes this program's record and fills `info` with it; loading fills `info` field by
// field, so that a record that fails part way keeps what was read.
void SerializeVersionInfo(Archive& ar, FileVersionInfo& info);
