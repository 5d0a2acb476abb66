#pragma once
// The thirteen standard PostScript fonts that PostScript and PDF files may name without
// embedding them.  Ghostscript takes them from the URW base 35 fonts (Debian's fonts-urw-base35),
// which fontconfig knows by their own PostScript names.
#include <QString>

#include <array>
#include <functional>

struct PScriptStandardFont {
    const char* checkName;      // the standard name in lower case
    const char* postScriptName; // the name a file uses
    const char* urwName;        // the PostScript name of the URW font standing in for it
};

extern const std::array<PScriptStandardFont, 13> kPScriptStandardFonts;

// Above this share of missing fonts the start-up tells the user which package brings them.
inline constexpr double kPScriptMissingFontLimitPercent = 50.0;
inline constexpr const char* kPScriptFontPackage = "fonts-urw-base35";

// Whether fontconfig has a font of this PostScript name.
bool FontconfigHasPostScriptFont(const char* postScriptName);

// 100 x the missing fonts / 13, asking `isInstalled` for each URW name.
double MissingPostScriptFontPercentage(
    const std::function<bool(const char*)>& isInstalled = FontconfigHasPostScriptFont);

// The start-up's message when more than the limit are missing; empty otherwise.
QString MissingPostScriptFontsMessage(double missingPercent);
