/*
 * Turns a message id into the text shown to the user or used as a description. The application's
 * string table is asked first, and the switch supplies a built-in text only when the table has no
 * entry. Some texts are plain names and others carry HTML markup, so the latter need a display
 * that understands rich text.
 */
#include "model/cmComponentMessages.h"

#include "util/utAppServices.h"

// With a table lacking 558 the result is "Component Group"; with an entry for it, the entry wins.
QString cmComponentText(int id) {
    const QString loaded = LoadAppString(unsigned(id));
    // Tests for null and not for empty: QString tells the two apart, so a non-null table entry
    // without characters is returned as it is and does not fall through to the built-in text.
    if (!loaded.isNull())
        return loaded;
    // The switch runs over a plain int, so a compiler does not report an enumerator without a
    // case. A new id needs its text added here as well as in the enum.
    switch (id) {
    case kCmInsufficientMemoryId:
        return QStringLiteral("Insufficient memory available to perform operation");
    case kCmComponentGroupNameId:
        return QStringLiteral("Component Group");
    case kCmGroupComponentsId:
        return QStringLiteral("Group Components");
    case kCmUngroupComponentsId:
        return QStringLiteral("Ungroup Components");
    case kCmDeleteComponentsId:
        return QStringLiteral("Delete Component(s)");
    case kCmCreateComponentId:
        return QStringLiteral("Create Component");
    case kCmEnvelopeDistortComponentId:
        return QStringLiteral("Envelope Distort Component");
    case kCmBakeComponentId:
        return QStringLiteral("Bake Component");
    case kCmNoVectorsSelectedId:
        return QStringLiteral(
            "<h2><font color='maroon'>No vectors selected</font></h2>\n\nYou must have one or more "
            "closed vectors or a single open vector selected for this operation");
    case kCmNotTwoComponentsId:
        return QStringLiteral(
            "<h2><font color='maroon'>The selected vectors did not result in two "
            "components</font></h2>\n\nThe "
            "vectors must split the component into two separate areas, both containing some data from the "
            "original component\nThe selected component must must be within the model work area. ");
    case kCmSplitComponentId:
        return QStringLiteral("Split Component");
    case kCmEditComponentId:
        return QStringLiteral("Edit Component");
    // Starts with a space, so it can be put straight after a name.
    case kCmGroupSuffixId:
        return QStringLiteral(" - Group");
    case kCmComponentsHiddenId:
        return QStringLiteral(
            "<h1><font color='maroon'>One or more of the selected components are not "
            "visible</font>\n\n</h1>To work with multiple selected components all components "
            "must be visible");
    // Has no leading space, unlike the group suffix, so appending it directly sets the dash
    // against the name's last letter.
    case kCmBakedSuffixId:
        return QStringLiteral("- Baked");
    case kCmModelFromComponentFailedId:
        return QStringLiteral(
            "<h2><font color='maroon'>Unable to create a model from component</font></h2><br><hr><br>\n"
            "Please ensure that it is positioned within the modeling area\n\nand does not contain "
            "hidden components");
    case kCmMustBakeId:
        return QStringLiteral(
            "<h2><font color='maroon'>WARNING</font></h2>\n\nThis Component must be baked before "
            "editing.\n\nOK to continue?");
    case kCmBoundaryProgressId:
        return QStringLiteral("Creating component boundaries");
    case kCmCreateBoundaryId:
        return QStringLiteral("Create boundary");
    case kCmNoComponentsSelectedId:
        return QStringLiteral(
            "<h2><font color='maroon'>There are no selected components</font></h2>\n\nPlease select "
            "the components that you wish to create boundaries from first.");
    case kCmInvalidSplitSelectionId:
        return QStringLiteral(
            "<h2><font color='maroon'>Invalid selection for split component</font></h2><br><hr><br>\nTo "
            "split a "
            "component, select a single component and a single vector to split with.\n\nIf you want to split "
            "multiple components, please Bake them into a single component first.");
    case kCmToolpathPreviewNameId:
        return QStringLiteral("Toolpath Preview");
    // The empty braces make a null QString, so isNull as well as isEmpty holds for an unknown id.
    default:
        return {};
    }
}
