#pragma once
// The common steps every strategy's CreateXToolpathFromSelection runs around its calculation:
// the document's selection becomes an entity group and a contour group, the strategy
// calculates, and its toolpaths go to the toolpath manager.  The toolpaths of one calculation
// share one group id; a calculation for a stored toolpath (the record's toolpath id set) puts
// its first toolpath in the stored one's place, under the same id and group, and every other
// member of that group is replaced by the rest.
//
// A calculation that makes nothing never removes the stored toolpath: the user keeps the
// toolpath they had, and only an interactive call says that nothing was made.
#include "platform/Guid.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class gxCadDocument;
class mcMaterialBlock;
class mcToolpath;
class mcToolpathManager;
class zdContourGroup;
class zeEntityGroup;

struct uiSelectionCalculationOptions {
    // Messages for the user (no vectors, nothing made); recalculation and scripts pass false.
    bool interactive = true;
    // Nil for a new toolpath; else the stored toolpath the calculation replaces.
    GUID toolpathId{};
    // Chord tolerance of the contour copies, job units.
    double contourTolerance = 0.001;
    // A strategy that cuts along open vectors: when it makes nothing, open vectors are not
    // named as the likely reason.
    bool acceptsOpenVectors = false;
    // Set by the calculation when the user declined to go on (a question it asked): nothing
    // more is said.  May be null.
    const bool* userDeclined = nullptr;
    // The strategy works without a selection (a texture covers the whole job): nothing selected
    // calculates with no contours instead of saying so.
    bool selectionOptional = false;
    // The caption of the progress window the calculation runs under.
    QString progressTitle = QStringLiteral("Calculating toolpath ...");
};

// The strategy's own work: the selected contours (and the vectors they came from) in, its
// toolpaths out, the main one first; none when it cannot make one.
using uiCalculateToolpaths = std::function<std::vector<std::unique_ptr<mcToolpath>>(
    const zdContourGroup& contours, const zeEntityGroup& vectors)>;

// Shows a calculation's 2D preview of `toolpath` on the document's preview layer (replacing the
// one it had); width 0: the outline's per-point widths (Z).  Nothing for a document that keeps no
// previews or an empty outline.
void uiShowToolpathPreview(gxCadDocument* document, const mcToolpath& toolpath,
                           std::unique_ptr<zdContourGroup> outline, double width);

// A toolpath's cuts seen from above: its feed moves (arcs in pieces) as polylines, broken where
// it rapids, plunges or retracts; null when it cuts nothing.  The preview of calculations that
// make no outline of their own.  The moves are replayed over the job's block.
std::unique_ptr<zdContourGroup> uiToolpathCutOutline(mcToolpath& toolpath, const mcMaterialBlock& block);

// Copies of the selected vectors as contours in selection order; null without a document or a
// selected vector.
std::unique_ptr<zdContourGroup> uiSelectedContours(gxCadDocument* document, double tolerance);

// The first toolpath made, owned by `toolpaths`; null without a document, without selected
// vectors or when the calculation made nothing.
mcToolpath* uiCreateToolpathFromSelection(gxCadDocument* document, mcToolpathManager& toolpaths,
                                          const uiSelectionCalculationOptions& options,
                                          const uiCalculateToolpaths& calculate);
