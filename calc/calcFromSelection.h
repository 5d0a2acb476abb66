#pragma once
// From the document's selection to a registered toolpath: the selection turned into contours by
// the document, the calculation, the result put into the toolpath manager (replacing the edited
// toolpath or its group) and its 2D preview handed back to the document.  The document side is a
// small interface, so that these run without the application (the document implements it over its
// geometry services).
#include "calc/calcGravix.h"
#include "calc/calcProfile.h"

#include <memory>
#include <vector>

class mcToolpathManager;

inline constexpr const char* kCalcNoVectorsSelectedId = "NoVectorsSelected";
inline constexpr const char* kCalcNoVectorsSelectedText =
    "<h2><font color='maroon'>No vectors selected ...</font></h2><br><hr><br>\nNo suitable vectors "
    "selected.\n\n"
    "At least one vector must be selected for this operation.";

class calcSelectionDocument {
public:
    virtual ~calcSelectionDocument() = default;
    // The selected vectors as contours (duplicates removed, heights 0); null or empty when nothing
    // is selected.
    virtual std::unique_ptr<zdContourGroup> SelectedContours() = 0;
    // One group per character, in selection and layout order, when the selection holds only text
    // blocks; empty otherwise.
    virtual std::vector<std::unique_ptr<zdContourGroup>> SelectedCharacters() { return {}; }
    // The source vectors' tabs; null when the document keeps none.
    virtual const calcTabTransfer* Tabs() { return nullptr; }
    // Replaces the toolpath's 2D preview; width 0: the outline's per-point widths (Z).
    virtual void ShowToolpathPreview(const GUID& toolpath, std::unique_ptr<zdContourGroup> outline,
                                     double width) = 0;
};

// The profile of the selection, registered (replacing record.ToolpathId when set); null when
// nothing was made (said through the sink when interactive).
mcToolpath* CreateProfileToolpathFromSelection(calcSelectionDocument& document, mcToolpathManager& manager,
                                               const calcProfileRequest& request);

// The V-carving of the selection and its flat-area toolpath, registered (the flat area first,
// both replacing the record's group); the carving, or null.
mcToolpath* CreateGravixToolpathFromSelection(calcSelectionDocument& document, mcToolpathManager& manager,
                                              const calcGravixRequest& request);
