/*
 * Fills, stores, loads and compares the version record of a project file. Storing goes through
 * ThisProgram, so a saved file names the running program. Loading keeps the writer's fields, whose
 * version text IsLaterThanThisProgram then parses and compares with this program's numbers.
 */
#include "app/document/FileVersionInfo.h"

#include "platform/Archive.h"
#include "util/utAppServices.h"

#include <QRegularExpression>

FileVersionInfo FileVersionInfo::ThisProgram() {
    FileVersionInfo info;
    info.productName = GetProductName();
    info.versionSuffix = QString::fromLatin1(kSuffix);
    info.versionText = QString::asprintf("%d.%03d %s", GetMajorVersion(), GetMinorVersion(), kSuffix);
    info.secondVersionText = info.versionText;
    info.buildDate = QString::fromLatin1(kBuildDate);
    return info;
}

bool FileVersionInfo::ParseVersion(int& major, int& minor) const {
    // As sscanf's "%d.%d": leading blanks, optional sign, digits, a dot, digits; the rest ignored.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?\\d+)\\.\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(versionText);
    if (!match.hasMatch())
        return false;
    bool majorOk = false, minorOk = false;
    major = match.captured(1).toInt(&majorOk);
    minor = match.captured(2).toInt(&minorOk);
    // Both conversions must succeed: a number too large for int matches the pattern but fails
    // here.
    return majorOk && minorOk;
}

bool FileVersionInfo::IsLaterThanThisProgram() const {
    int major = 0, minor = 0;
    if (!ParseVersion(major, minor))
        return false;
    // Minor numbers compare as integers: against 6.091, 6.100 is later (100 over 91) and 6.090 is
    // not.
    return major > GetMajorVersion() || (major == GetMajorVersion() && minor > GetMinorVersion());
}

void SerializeVersionInfo(Archive& ar, FileVersionInfo& info) {
    if (ar.IsStoring()) {
        info = FileVersionInfo::ThisProgram();
        ar << FileVersionInfo::kVersion << info.productName << info.versionText << info.buildDate
           << info.versionSuffix << info.reservedText1 << info.reservedText2;
        ar << FileVersionInfo::kExtensionMarker << FileVersionInfo::kExtensionVersion << info.reservedValue;
        ar << info.secondVersionText;
        return;
    }
    ar.ReadVersion(FileVersionInfo::kVersion, "TolvaneCadDoc::SerializeVersionInfo");
    ar >> info.productName >> info.versionText >> info.buildDate >> info.versionSuffix >>
        info.reservedText1 >> info.reservedText2;
    const int32_t marker = ar.Read<int32_t>();
    // The extended layout puts the marker -10 and an extension version before the reserved value;
    // without the marker this integer is the reserved value itself.
    if (marker != FileVersionInfo::kExtensionMarker) {
        info.reservedValue = marker; // an older writer's record ends here
        return;
    }
    ar.Read<int32_t>(); // extension version
    ar >> info.reservedValue >> info.secondVersionText;
}
