#pragma once
// File names of the pieces of a split output: a format holding exactly one "%s" (the chosen
// file's name without extension) and one "%d" (the piece number), "%%" for a percent sign,
// and nothing else that could reach a printf-style formatter or leave the chosen folder.
#include <QByteArray>
#include <string>
#include <string_view>

enum class mcSplitFormatCheck {
    ok,
    noName,   // no %s
    noNumber, // no %d
    badField, // another % field, or %s or %d more than once
    folder,   // a folder separator
};

mcSplitFormatCheck mcCheckSplitFileFormat(std::string_view format);
// The name the format gives for `baseName` and `number`; the format must check as ok.
std::string mcFormatSplitFileName(std::string_view format, std::string_view baseName, int number);

// Parts of an output path (either separator): the folder without its trailing separator, the
// file name without its extension, and the extension with its point.
struct mcPathParts {
    QByteArray folder;
    QByteArray baseName;
    QByteArray extension;
    static mcPathParts Split(const QByteArray& path);
};
