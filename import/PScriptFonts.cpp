/*
 * Decides which standard PostScript fonts Ghostscript can find and makes substitutes for those it
 * can't. Each question about a font goes through PScriptFontAvailable, which asks the isInstalled
 * callback first and then looks for a .t42 file in the font folder, so the files on disk are the
 * only record of what has been made. PreparePostScriptFonts fills that folder through
 * ConvertTrueTypeFont; PScriptGhostscriptFontmap later lists what it finds there. The fontconfig
 * functions are the defaults behind the callbacks, so a caller can pass others.
 */
#include "import/PScriptFonts.h"

#include "import/PScriptType42.h"
#include "util/utDiagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fontconfig/fontconfig.h>

// The count is part of the type here and in the header: with a row too few the last entry would
// hold null pointers, which the loops below would pass on as names. A changed checkName also
// changes the .t42 file name, so fonts made earlier would no longer be found.
const std::array<PScriptStandardFont, 13> kPScriptStandardFonts = {{
    {"courier", "Courier", "Courier", "NimbusMonoPS-Regular", "Liberation Mono", "Regular"},
    {"courier-bold", "Courier-Bold", "Courier", "NimbusMonoPS-Bold", "Liberation Mono", "Bold"},
    {"courier-italic", "Courier-Italic", "Courier", "NimbusMonoPS-Italic", "Liberation Mono", "Italic"},
    {"courier-bolditalic", "Courier-BoldItalic", "Courier", "NimbusMonoPS-BoldItalic", "Liberation Mono",
     "Bold Italic"},
    {"helvetica", "Helvetica", "Helvetica", "NimbusSans-Regular", "Liberation Sans", "Regular"},
    {"helvetica-oblique", "Helvetica-Oblique", "Helvetica", "NimbusSans-Italic", "Liberation Sans", "Italic"},
    {"helvetica-bold", "Helvetica-Bold", "Helvetica", "NimbusSans-Bold", "Liberation Sans", "Bold"},
    {"helvetica-boldoblique", "Helvetica-BoldOblique", "Helvetica", "NimbusSans-BoldItalic",
     "Liberation Sans", "Bold Italic"},
    {"times-roman", "Times-Roman", "Times", "NimbusRoman-Regular", "Liberation Serif", "Regular"},
    {"times-bold", "Times-Bold", "Times", "NimbusRoman-Bold", "Liberation Serif", "Bold"},
    {"times-italic", "Times-Italic", "Times", "NimbusRoman-Italic", "Liberation Serif", "Italic"},
    {"times-bolditalic", "Times-BoldItalic", "Times", "NimbusRoman-BoldItalic", "Liberation Serif",
     "Bold Italic"},
    // No free TrueType font has the Symbol font's character set.
    {"symbol", "Symbol", "Symbol", "StandardSymbolsPS", nullptr, nullptr},
}};

namespace {

// An exact list, not FcFontMatch: a match always answers with some fallback font.
QString FirstListedFile(FcPattern* pattern) {
    // The pattern stays the caller's to destroy. Failed allocations, an empty list and a font
    // without a file name all end in an empty string.
    QString file;
    FcObjectSet* fields = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = fields ? FcFontList(nullptr, pattern, fields) : nullptr;
    FcChar8* path = nullptr;
    // The path belongs to the font set, so it is copied into the QString before the set is
    // destroyed below.
    if (found && found->nfont > 0 && FcPatternGetString(found->fonts[0], FC_FILE, 0, &path) == FcResultMatch)
        file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    if (found)
        FcFontSetDestroy(found);
    if (fields)
        FcObjectSetDestroy(fields);
    return file;
}

} // namespace

// Only a font that carries exactly this PostScript name counts. A pattern that can't be allocated
// reads as "not installed".
bool FontconfigHasPostScriptFont(const char* postScriptName) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName));
    const bool any = !FirstListedFile(pattern).isEmpty();
    FcPatternDestroy(pattern);
    return any;
}

// Family, style and format must all match. The format condition keeps out fonts of the same family
// with other outlines, as a Type 42 font wraps TrueType data. Symbol has no family and returns at
// once.
QString FontconfigTrueTypeFile(const PScriptStandardFont& font) {
    if (!font.trueTypeFamily)
        return {};
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.trueTypeFamily));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(font.trueTypeStyle));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    const QString file = FirstListedFile(pattern);
    FcPatternDestroy(pattern);
    return file;
}

// An empty program folder stays empty, as QDir would take an empty path for the current directory.
// Callers test for this before they build file names.
QString PScriptFontFolder(const QString& programFolder) {
    return programFolder.isEmpty() ? QString()
                                   : QDir(programFolder).filePath(QString::fromLatin1(kPScriptFontFolder));
}

// Expects a folder that isn't empty; the functions here check that first. Helvetica-Bold in
// "/opt/x/PSFonts" gives "/opt/x/PSFonts/helvetica-bold.t42".
QString PScriptFontFile(const QString& fontFolder, const PScriptStandardFont& font) {
    return QDir(fontFolder).filePath(QString::fromLatin1(font.checkName) + QStringLiteral(".t42"));
}

// The file is looked for only when the URW font isn't installed. Its presence is enough; the
// contents aren't read.
bool PScriptFontAvailable(const PScriptStandardFont& font, const QString& fontFolder,
                          const PScriptFontInstalled& isInstalled) {
    return isInstalled(font.urwName) ||
           (!fontFolder.isEmpty() && QFileInfo(PScriptFontFile(fontFolder, font)).isFile());
}

// With 7 of the 13 missing this gives 100 * 7 / 13 = 53.85, above the limit of 50; with 6 it gives
// 46.15, below it.
double MissingPostScriptFontPercentage(const QString& fontFolder, const PScriptFontInstalled& isInstalled) {
    int missing = 0;
    for (const PScriptStandardFont& font : kPScriptStandardFonts)
        missing += PScriptFontAvailable(font, fontFolder, isInstalled) ? 0 : 1;
    return 100.0 * missing / double(kPScriptStandardFonts.size());
}

bool ConvertTrueTypeFont(const QString& postScriptName, const QString& familyName,
                         const QString& trueTypeFile, const QString& outputFile, utDiagnosticSink& sink) {
    // Every failure leaves through here, so each is reported exactly once. The three texts go into
    // one arg call, which keeps a "%1" inside a file name from being replaced in turn.
    const auto refuse = [&](const QString& reason) {
        sink.Report({"PostScriptFontNotConverted",
                     {trueTypeFile, postScriptName, reason},
                     QStringLiteral("The font %1 could not be made into the PostScript font %2: %3")
                         .arg(trueTypeFile, postScriptName, reason),
                     0});
        return false;
    };
    QFile source(trueTypeFile);
    if (!source.open(QIODevice::ReadOnly))
        return refuse(source.errorString());
    // Checked before readAll, so an oversized file is never loaded. The shift by 20 turns bytes
    // into megabytes for the message.
    if (source.size() > kPScriptMaxTrueTypeBytes)
        return refuse(
            QStringLiteral("The font file is larger than %1 MB").arg(kPScriptMaxTrueTypeBytes >> 20));
    const PScriptType42Result type42 = MakeType42Font(source.readAll(), postScriptName, familyName);
    if (type42.font.isEmpty())
        return refuse(type42.error);
    // Written whole or not at all: a half-written font would count as made.
    QSaveFile output(outputFile);
    // The short circuit lets commit run only after a complete write. Without the commit QSaveFile
    // drops its temporary file and an earlier output file stays as it was.
    if (!output.open(QIODevice::WriteOnly) || output.write(type42.font) != type42.font.size() ||
        !output.commit())
        return refuse(output.errorString());
    return true;
}

// Can be called again: fonts already there are skipped. True says that the folder exists, not that
// every font was made.
bool PreparePostScriptFonts(const QString& programFolder, utDiagnosticSink& sink,
                            const PScriptFontInstalled& isInstalled,
                            const PScriptTrueTypeFinder& trueTypeFile) {
    const QString folder = PScriptFontFolder(programFolder);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    for (const PScriptStandardFont& font : kPScriptStandardFonts) {
        if (PScriptFontAvailable(font, folder, isInstalled))
            continue;
        const QString source = trueTypeFile(font);
        // A font without a source, such as Symbol, is passed over without a report. The result of
        // the conversion is ignored so that one bad font doesn't stop the others.
        if (!source.isEmpty())
            ConvertTrueTypeFont(QString::fromLatin1(font.postScriptName),
                                QString::fromLatin1(font.familyName), source, PScriptFontFile(folder, font),
                                sink);
    }
    return true;
}

QByteArray PScriptGhostscriptFontmap(const QString& fontFolder, const PScriptFontInstalled& isInstalled) {
    QByteArray fontmap;
    if (fontFolder.isEmpty())
        return fontmap;
    for (const PScriptStandardFont& font : kPScriptStandardFonts) {
        const QString file = PScriptFontFile(fontFolder, font);
        // An installed URW font wins over a file made earlier, so such a file gets no entry. The
        // path is made absolute because a relative one would depend on the folder Ghostscript runs
        // in.
        if (!isInstalled(font.urwName) && QFileInfo(file).isFile())
            fontmap += '/' + QByteArray(font.postScriptName) + ' ' +
                       PScriptStringLiteral(QFileInfo(file).absoluteFilePath().toUtf8()) + " ;\n";
    }
    return fontmap;
}

// Exactly the limit gives no message. The percentage is shown with two decimals, so 7 missing
// fonts read as 53.85.
QString MissingPostScriptFontsMessage(double missingPercent) {
    if (!(missingPercent > kPScriptMissingFontLimitPercent))
        return {};
    return QStringLiteral(
               "%1 %% of the standard PostScript fonts are missing, so text in EPS, AI and PDF files "
               "may not import.\n\nInstall the package \"%2\" to add them.")
        .arg(QString::number(missingPercent, 'f', 2), QString::fromLatin1(kPScriptFontPackage));
}
