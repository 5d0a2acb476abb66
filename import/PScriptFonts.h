#pragma once
// The thirteen standard PostScript fonts that PostScript and PDF files may name without
// embedding them.  Ghostscript takes them from the URW base 35 fonts (Debian's fonts-urw-base35),
// which fontconfig knows by their own PostScript names.  Where fontconfig has no URW font for a
// name, the program makes a Type 42 font of that name from a metric-compatible TrueType font
// (Liberation Sans, Serif, Mono) into the folder "PSFonts" under the program folder, and the
// import hands those fonts to Ghostscript through a Fontmap of their own (PScriptGhostscriptFontmap).
#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

class utDiagnosticSink;

struct PScriptStandardFont {
    const char* checkName;      // the standard name in lower case; "<checkName>.t42" is our font
    const char* postScriptName; // the name a file uses
    const char* familyName;     // its PostScript family
    const char* urwName;        // the PostScript name of the URW font standing in for it
    const char* trueTypeFamily; // the fontconfig family our Type 42 font is made from; null: none
    const char* trueTypeStyle;
};

extern const std::array<PScriptStandardFont, 13> kPScriptStandardFonts;

// Above this share of missing fonts the start-up prepares the fonts and, when still above it,
// tells the user which package brings them.
inline constexpr double kPScriptMissingFontLimitPercent = 50.0;
inline constexpr const char* kPScriptFontPackage = "fonts-urw-base35";
inline constexpr const char* kPScriptFontFolder = "PSFonts";

using PScriptFontInstalled = std::function<bool(const char* postScriptName)>;
using PScriptTrueTypeFinder = std::function<QString(const PScriptStandardFont& font)>;

// Whether fontconfig has a font of this PostScript name.
bool FontconfigHasPostScriptFont(const char* postScriptName);
// The file of the font's TrueType source that fontconfig knows; empty when none.
QString FontconfigTrueTypeFile(const PScriptStandardFont& font);

// "<programFolder>/PSFonts", and our Type 42 font of a standard font in it.
QString PScriptFontFolder(const QString& programFolder);
QString PScriptFontFile(const QString& fontFolder, const PScriptStandardFont& font);

// Whether a standard font is there for Ghostscript: its URW font or our Type 42 font.
bool PScriptFontAvailable(const PScriptStandardFont& font, const QString& fontFolder,
                          const PScriptFontInstalled& isInstalled);

// 100 x the fonts neither installed nor made by us / 13 (an empty folder: none made by us).
double MissingPostScriptFontPercentage(const QString& fontFolder,
                                       const PScriptFontInstalled& isInstalled = FontconfigHasPostScriptFont);

// Writes the TrueType file as a Type 42 font of that name into outputFile.  False (with the
// reason reported to the sink) when the file cannot be read, is not a usable TrueType font, or
// the output cannot be written.
bool ConvertTrueTypeFont(const QString& postScriptName, const QString& familyName,
                         const QString& trueTypeFile, const QString& outputFile, utDiagnosticSink& sink);

// Makes the Type 42 fonts that are neither installed nor made yet, into the program folder's
// "PSFonts".  False when there is no program folder or "PSFonts" cannot be made; a font that
// cannot be converted is only reported and stays missing.
bool PreparePostScriptFonts(const QString& programFolder, utDiagnosticSink& sink,
                            const PScriptFontInstalled& isInstalled = FontconfigHasPostScriptFont,
                            const PScriptTrueTypeFinder& trueTypeFile = FontconfigTrueTypeFile);

// Ghostscript's Fontmap entries for our Type 42 fonts of the standard fonts not installed; empty
// when there are none.  Ghostscript reads a file named "Fontmap" in each folder of its search
// path, the first folder first, so these come before the system's entries for the same names.
QByteArray PScriptGhostscriptFontmap(const QString& fontFolder,
                                     const PScriptFontInstalled& isInstalled = FontconfigHasPostScriptFont);

// The start-up's message when more than the limit are missing; empty otherwise.
QString MissingPostScriptFontsMessage(double missingPercent);
