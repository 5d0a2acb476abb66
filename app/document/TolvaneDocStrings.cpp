/*
 * Supplies the document's message texts and fills in their values. A caller first gets a text by
 * id, from the loaded table or else from the built-in switch, and then passes it with its
 * arguments to the formatter. The two steps are tied only by position: the arguments must follow
 * the order of the conversions in the text, whichever source it came from. The longer built-in
 * messages are HTML fragments put together from a heading and shared sentences.
 */
#include "app/document/TolvaneDocStrings.h"

#include "util/utAppServices.h"

namespace {
const char kNoVectorsHeading[] = "<h2><font color='maroon'>No vectors selected ...</font></h2><br><hr><br>\n";
// Holds one conversion, the count of open vectors, like kOpenIgnored, so the two can stand in for
// each other without changing the argument list.
const char kOpenInGroups[] =
    "%d open vectors were identified in the selection and are being ignored.\n\nSome or all of "
    "these open vectors are in <b>groups</b>.\n\nGrouping open vectors does <b>NOT</b> join them, "
    "to use these vectors you need to ungroup them and join them.\n\n";
const char kOpenIgnored[] = "%d open vectors were identified in the selection and are being ignored.\n\n";
const char kDuplicatesIgnored[] =
    "%d duplicate vectors were identified in the selection and are being ignored.\n\n";
// Placed last in the messages that use it, so the remaining count is their final argument.
const char kRemaining[] = "There are %d remaining vectors";

// Wraps a title in the markup shared by the message boxes: a maroon heading, then a rule. The
// title goes in unescaped and is read as Latin-1, so it must be plain text without characters that
// HTML treats specially.
QString Heading(const char* title) {
    return QStringLiteral("<h2><font color='maroon'>") + QString::fromLatin1(title) +
           QStringLiteral("</font></h2><br><hr><br>\n");
}

// Returns the text with its conversions still unfilled. Editing a text here must keep the number
// and order of its "%d" and "%s", since callers pass their arguments by position and nothing
// checks that they match.
QString BuiltInText(unsigned id) {
    switch (id) {
    case kDocOutOfMemoryId:
        return QStringLiteral("Insufficient memory available to perform operation");
    case kDocNoVectorsSelectedId:
        return QString::fromLatin1(kNoVectorsHeading) +
               QStringLiteral("No suitable vectors selected.\n\nAt least one vector must be selected for "
                              "this operation.");
    case kDocFileChangedId:
        return Heading("File changed ...") +
               QStringLiteral("You have made changes to '%s'\n\nDo you want to save your changes?");
    case kDocNewTitleId:
        return QStringLiteral("New");
    case kDocPostScriptOpenFailedId:
        return QStringLiteral("Failed to open EPS/AI/PDF file\nError Code %d");
    case kDocPostScriptNoVectorsId:
        return Heading("Failed to import vector data from EPS/AI/PDF file ...") +
               QStringLiteral("The file probably contains only bitmap data");
    case kDocLayerOneId:
        return QStringLiteral("Layer 1");
    case kDocImportLayerId:
        return QStringLiteral("Import");
    case kDocPageLayerId:
        return QStringLiteral("Page %d");
    case kDocIgnoringDuplicatesId:
        return Heading("Ignoring Duplicate Vectors ...") + QString::fromLatin1(kDuplicatesIgnored) +
               QString::fromLatin1(kRemaining);
    case kDocIgnoringGroupedOpenId:
        return Heading("Ignoring Grouped Open Vectors ...") + QString::fromLatin1(kOpenInGroups) +
               QString::fromLatin1(kRemaining);
    // Three conversions in the order open, duplicates, remaining. With the arguments "2", "1" and
    // "5" the message reports 2 open vectors, 1 duplicate and 5 remaining ones.
    case kDocIgnoringGroupedOpenAndDuplicatesId:
        return Heading("Ignoring Unsuitable Open Vectors ...") + QString::fromLatin1(kOpenInGroups) +
               QString::fromLatin1(kDuplicatesIgnored) + QString::fromLatin1(kRemaining);
    case kDocIgnoringOpenId:
        return Heading("Ignoring Unsuitable Open Vectors ...") + QString::fromLatin1(kOpenIgnored) +
               QString::fromLatin1(kRemaining);
    case kDocIgnoringOpenAndDuplicatesId:
        return Heading("Ignoring Unsuitable Open and Duplicate Vectors ...") +
               QString::fromLatin1(kOpenIgnored) + QString::fromLatin1(kDuplicatesIgnored) +
               QString::fromLatin1(kRemaining);
    case kDocNoOpenVectorsId:
        return QStringLiteral("No open vectors in design");
    case kDocNoDuplicateVectorsId:
        return QStringLiteral("No duplicate vectors in design");
    case kDocLayerNameBlankId:
        return QStringLiteral("Please enter a name for the new layer");
    case kDocLayerNameTakenId:
        return QStringLiteral(
            "A layer with the selected name already exists.\n\nPlease choose a unique name for the layer");
    case kDocLayerColourWhiteId:
        return QStringLiteral("The colour white is not suitable for a layer as it is the same color as the "
                              "screen.\n\nPlease pick a different colour for the layer");
    case kDocLastLayerId:
        return Heading("Can not delete last layer ...") +
               QStringLiteral(
                   "The last layer in the drawing can not be deleted\n\nThe drawing must contain at "
                   "least one layer.\n");
    case kDocLayerNumberedId:
        return QStringLiteral("Layer %d");
    // Carries its own heading markup instead of calling Heading, so it has no rule below the
    // title. The single "%s" takes the path of the file.
    case kDocExportFailedId:
        return QStringLiteral(
            "<h2><font color='maroon'>Error: Export Failed</font></h2>\n\nAn error occured while "
            "saving the selected vectors to the file ...\n\n%s\n\nCheck destination is not read "
            "only and that there is sufficient disk space available");
    case kDocClipboardRefusedId:
        return QStringLiteral("Failed to copy data to clipboard");
    case kDocInvalidBooleanSelectionId:
        return Heading("Invalid vector selection ...") +
               QStringLiteral("At least two overlaping vectors must be selected for this operation.");
    case kDocEmptyResultId:
        return QStringLiteral("Result of operation was empty");
    case kDocConvertTextFirstId:
        return Heading("Unable to perform operation on text ...") +
               QStringLiteral(
                   "To perform this operation with text, the text must be converted \nto curves. "
                   "Once converted the text will no longer\nbe editable as text.\n\nDo you want to "
                   "convert the selected text to curves?");
    case kDocBitmapsNotGroupedId:
        return Heading("Bitmaps cannot be grouped...") +
               QStringLiteral("Only vectors & components can be grouped. Bitmap(s) have been deselected.\n");
    case kDocModellingActiveId:
        return Heading("File cannot be saved while a modelling operation is active...") +
               QStringLiteral(
                   "Complete any modeling operation (on the modeling tab) before saving the file.");
    case kDocNoVisibleComponentsId:
        return QStringLiteral("<h2><font color='maroon'>There are no visible components</font></h2>\n\nThere "
                              "must be shapes in the composite model to be able to export an STL file");
    case kDocUnknownImageTypeId:
        return QStringLiteral("Unknown image type selected");
    case kDocComponentPreviewsNotGroupedId:
        return Heading("Only objects of the same type can be grouped...") +
               QStringLiteral("Ignoring component previews in selection");
    case kDocNonComponentsNotGroupedId:
        return Heading("Only objects of the same type can be grouped...") +
               QStringLiteral("Ignoring non-components in selection");
    case kDocToolpathPreviewsNotGroupedId:
        return Heading("Toolpath previews cannot be grouped...") +
               QStringLiteral("Removed them from selection");
    // An id without a case gets an empty text rather than an error, so a new id needs a case here
    // if it is to show anything when no table text is loaded.
    default:
        return QStringLiteral("");
    }
}
} // namespace

// The test is for null, not for empty: a table entry that is present but blank is kept, and only a
// null result falls back to the built-in text.
QString TolvaneDocString(unsigned id) {
    const QString loaded = LoadAppString(id);
    return loaded.isNull() ? BuiltInText(id) : loaded;
}

// Scans the format once and appends each argument as it stands, without scanning it again, so a
// percent sign inside a file path is not taken for a conversion. "%d" and "%s" are treated alike;
// numbers must already be text. For example "Page %d" with "3" gives "Page 3". Arguments left over
// at the end are ignored.
QString TolvaneFormatText(const QString& format, std::initializer_list<QString> args) {
    QString out;
    out.reserve(format.size());
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Ordinary characters are copied, and so is a percent sign that ends the format; this
        // check also keeps the read of the following character inside the string.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar conversion = format[i + 1];
        if (conversion == QLatin1Char('%')) {
            out += c;
            // "%%" yields one percent sign; the extra step skips the second, which would otherwise
            // start a conversion of its own.
            ++i;
        } else if (conversion == QLatin1Char('d') || conversion == QLatin1Char('s')) {
            // With too few arguments the conversion disappears from the output and nothing is read
            // past the end of the list.
            if (next != args.end())
                out += *next++;
            ++i;
        } else {
            // An unsupported conversion stays visible and uses up no argument: "%5d" comes out as
            // "%5d", because its other characters are then copied as ordinary text.
            out += c;
        }
    }
    return out;
}
