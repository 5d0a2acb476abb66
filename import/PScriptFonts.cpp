#include "import/PScriptFonts.h"

#include <fontconfig/fontconfig.h>

const std::array<PScriptStandardFont, 13> kPScriptStandardFonts = {{
    {"courier", "Courier", "NimbusMonoPS-Regular"},
    {"courier-bold", "Courier-Bold", "NimbusMonoPS-Bold"},
    {"courier-italic", "Courier-Italic", "NimbusMonoPS-Italic"},
    {"courier-bolditalic", "Courier-BoldItalic", "NimbusMonoPS-BoldItalic"},
    {"helvetica", "Helvetica", "NimbusSans-Regular"},
    {"helvetica-oblique", "Helvetica-Oblique", "NimbusSans-Italic"},
    {"helvetica-bold", "Helvetica-Bold", "NimbusSans-Bold"},
    {"helvetica-boldoblique", "Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"times-roman", "Times-Roman", "NimbusRoman-Regular"},
    {"times-bold", "Times-Bold", "NimbusRoman-Bold"},
    {"times-italic", "Times-Italic", "NimbusRoman-Italic"},
    {"times-bolditalic", "Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"symbol", "Symbol", "StandardSymbolsPS"},
}};

bool FontconfigHasPostScriptFont(const char* postScriptName) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName));
    FcObjectSet* fields = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
    // An exact list, not FcFontMatch: a match always answers with some fallback font.
    FcFontSet* found = fields ? FcFontList(nullptr, pattern, fields) : nullptr;
    const bool any = found && found->nfont > 0;
    if (found)
        FcFontSetDestroy(found);
    if (fields)
        FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    return any;
}

double MissingPostScriptFontPercentage(const std::function<bool(const char*)>& isInstalled) {
    int missing = 0;
    for (const PScriptStandardFont& font : kPScriptStandardFonts)
        missing += isInstalled(font.urwName) ? 0 : 1;
    return 100.0 * missing / double(kPScriptStandardFonts.size());
}

QString MissingPostScriptFontsMessage(double missingPercent) {
    if (!(missingPercent > kPScriptMissingFontLimitPercent))
        return {};
    return QStringLiteral(
               "%1 %% of the standard PostScript fonts are missing, so text in EPS, AI and PDF files "
               "may not import.\n\nInstall the package \"%2\" to add them.")
        .arg(QString::number(missingPercent, 'f', 2), QString::fromLatin1(kPScriptFontPackage));
}
