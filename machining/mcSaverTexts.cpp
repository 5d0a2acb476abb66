/*
 * Supplies the saver's message texts by resource id. mcSaverText asks the application's string
 * table first and falls back to the table here. A loaded text has its printf placeholders
 * renumbered on the way out, so callers can fill either source in the same way.
 */
#include "machining/mcSaverTexts.h"

#include "util/utAppServices.h"

namespace {
struct SaverText {
    mcSaverTextId id;
    const char* text;
};

// These texts are returned without passing through NumberPlaceholders, so they must already use
// %1, %2 and so on. The order of the rows does not matter, as the lookup compares ids.
constexpr SaverText kTexts[] = {
    {kTextOutputToolpaths, "Output Toolpath(s)"},
    {kTextSaveToolpaths, "Save Toolpath(s) ..."},
    {kTextNoPrinterForMachine, "Failed to find installed printer for machine\n%1"},
    {kTextWriteError,
     "Error occured while writing toolpath to file ...\n\n%1\n\nCheck that the file is not read only, \nthe "
     "file is "
     "not open in another application, \nand that there is sufficient disk space available."},
    {kTextSplitIntoFiles, "The toolpath was split into %1 separate output files\n\n%2\n  to ...\n%3"},
    {kTextSingleFile, "Toolpath was output as a single file called ...\n\n%1"},
    {kTextNoPostProcessors, "<h2><font color='maroon'>ERROR</font></h2>\n\nNo post processors were loaded "
                            "from path ...\n\n<b>%1</b>\n\n"
                            "Reinstalling the application should resolve this problem"},
    {kTextTilingOffWarning, "<h2><font color='maroon'>WARNING</font></h2>\n\nSaving toolpaths with Tiling "
                            "turned off may lead to moves "
                            "which exceed your machine or material limits"},
    {kTextTilingNeedsFlat, "<h2><font color='maroon'>WARNING - Toolpaths can only be tiled for 'flat' "
                           "models</font></h2><br><hr><br>\n"
                           "To tile toolpaths, the wrapped toolpath drawing / output must be switched "
                           "off\n\nDo you want to switch off "
                           "wrapped toolpath drawing and output?"},
    {kTextDuplicatePostName,
     "<h2><font color='maroon'>Duplicate PostProcessor Name ...</font></h2><br><hr><br>\nThe postprocessor "
     "description ...\n\n\"<b>%1</b>\"\n\nIs used by both\n\n<b>%2</b>\n\nand\n\n<b>%3</b>\n\n\nIgnoring the "
     "second version.\n\n\nTo fix this problem, change the \"<b>POST_NAME =</b>\" section in one of the "
     "postprocessors to a unique name"},
};

// A string-table text may use printf's %s and %d: numbered in order, as the callers fill them.
QString NumberPlaceholders(const QString& text) {
    // One counter serves both letters: "%s of %d" becomes "%1 of %2". A text that has only
    // numbered placeholders comes out unchanged.
    QString result;
    int next = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The length test keeps a percent sign at the very end from reading past the text; it is
        // copied as it is.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d'))) {
            result += QLatin1Char('%') + QString::number(next++);
            // Skips the letter, which the number has replaced.
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
} // namespace

QString mcSaverText(mcSaverTextId id) {
    const QString loaded = LoadAppString(id);
    // Tests for null, not for empty: a loaded text that is empty but not null is still used.
    if (!loaded.isNull())
        return NumberPlaceholders(loaded);
    for (const SaverText& text : kTexts)
        if (text.id == id)
            return QString::fromUtf8(text.text);
    // An id found in neither table gives a null string.
    return QString();
}
