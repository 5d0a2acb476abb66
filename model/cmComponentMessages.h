#pragma once
// The messages and undo descriptions of the component operations: string-table ids, with the
// program's own texts for a table that lacks them (headless use).
#include <QString>

enum cmComponentText : int {
    kCmInsufficientMemoryId = 101,
    kCmComponentGroupNameId = 558,
    kCmGroupComponentsId = 605,
    kCmUngroupComponentsId = 606,
    kCmDeleteComponentsId = 616,
    kCmCreateComponentId = 619,
    kCmEnvelopeDistortComponentId = 770,
    kCmBakeComponentId = 771,
    kCmNoVectorsSelectedId = 782,
    kCmNotTwoComponentsId = 783,
    kCmSplitComponentId = 784,
    kCmEditComponentId = 785,
    kCmGroupSuffixId = 786,
    kCmComponentsHiddenId = 793,
    kCmBakedSuffixId = 800,
    kCmBoundaryProgressId = 803,
    kCmCreateBoundaryId = 804,
    kCmNoComponentsSelectedId = 805,
    kCmModelFromComponentFailedId = 837,
    kCmMustBakeId = 840,
    kCmInvalidSplitSelectionId = 868,
    kCmToolpathPreviewNameId = 709,
};

// The string-table entry, else the built-in text (empty for an unknown id).
QString cmComponentText(int id);
