// The document's geometry services: contour groups into and out of the drawing, toolpath
// previews, vector tabs in toolpath contours and the whole-drawing services of the job set-up.
#include "app/document/TolvaneCadDoc.h"

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxCadView.h"
#include "cad/umVectorUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utMessageBox.h"
#include "util/utUuid.h"

namespace {
// Selected objects of visible, unlocked layers, in layer and list order.
template <class F> void ForEachEditableSelected(const gxCadLayerManager& layers, F&& f) {
    // Walks the layers and tests each object's selected flag instead of reading m_selection, so
    // the result does not depend on the order in which the user picked. The callback must not add
    // or remove layer objects, since the loop is iterating over that very list.
    for (const auto& layer : layers.Layers()) {
        if (!layer->IsVisible() || layer->IsLocked())
            continue;
        for (gxCadObject* object : layer->Objects())
            if (object->IsSelected())
                f(*object);
    }
}

// Tabs carried by the object: its own, or at any depth its members'.
int CountTabsDeep(const gxCadObject& object) {
    // A contour answers for itself, a group adds up its members by recursion, and any other object
    // counts as 0. A group holding a contour with 2 tabs and an inner group whose contour has 3
    // gives 5.
    if (const auto* contour = dynamic_cast<const gxCadContour*>(&object))
        return contour->CountTabs();
    int tabs = 0;
    if (const auto* group = dynamic_cast<const gxCadObjectGroup*>(&object))
        for (const auto& member : group->Members())
            tabs += CountTabsDeep(*member);
    return tabs;
}
} // namespace

// Takes over the contours, wraps each in a drawing object and places them on the active layer,
// either one by one or inside a single group. Returns the group, or the first of the loose
// contours; a caller that needs all the loose ones must pass options.sink. Null means nothing was
// added: no contours came in or there is no active layer.
gxCadObject* TolvaneCadDoc::AddContourGroup(std::unique_ptr<zdContourGroup> group,
                                            const TolvaneAddContourOptions& options) {
    if (!group || group->IsEmpty())
        return nullptr;
    // A negative index stands for the active sheet, and one past the end falls back to the first.
    // With 3 sheets, 2 is kept while 5 becomes 0.
    int sheet = options.sheetIndex < 0 ? int(m_layers.GetActiveSheet()) : options.sheetIndex;
    if (sheet >= m_layers.GetNumSheets())
        sheet = 0;
    gxCadLayer* target = m_layers.GetActiveLayer();
    if (!target)
        return nullptr;
    if (!target->IsVisible())
        target->SetVisible(true);
    // A toolpath outline is itself a kind of group, so asking for one implies grouping even if
    // asGroup is false.
    const bool asGroup = options.asGroup || options.asToolpathOutline;
    const int32_t description =
        options.undoDescriptionId != 0 ? options.undoDescriptionId : int32_t(kUmCreateVectorsId);

    // TakeHead() hands over ownership contour by contour until it returns null, which leaves the
    // group drained and free to be dropped.
    std::vector<std::unique_ptr<gxCadObject>> made;
    while (std::unique_ptr<zdContour> contour = group->TakeHead())
        made.push_back(std::make_unique<gxCadContour>(std::move(contour)));
    group.reset();
    if (made.empty())
        return nullptr;

    if (!asGroup) {
        // This list only refers to the objects: they belong to the layer once placed, and must
        // outlive the list when it goes at the end of the block.
        gxCadObjectList list(false);
        for (std::unique_ptr<gxCadObject>& object : made) {
            object->SetSheetIndex(sheet);
            gxCadObject* placed = object.release();
            target->AddObject(placed, false);
            list.AddTail(placed);
            if (options.sink)
                options.sink->AddTail(placed);
        }
        if (options.withUndo)
            AddUndoState(std::make_unique<umVectorCreateState>(description, &list));
        return list.GetHead();
    }

    std::unique_ptr<gxCadObjectGroup> holder = options.asToolpathOutline
                                                   ? std::make_unique<gxCadToolpathOutline>()
                                                   : std::make_unique<gxCadObjectGroup>();
    for (std::unique_ptr<gxCadObject>& object : made)
        holder->AddObject(std::move(object));
    holder->SetSheetIndex(sheet);
    gxCadObjectGroup* placed = holder.release();
    target->AddObject(placed, false);
    // The holder alone is recorded, so one undo step covers the group with all its members.
    if (options.withUndo)
        AddUndoState(std::make_unique<umVectorCreateState>(description, placed));
    if (options.sink)
        options.sink->AddTail(placed);
    return placed;
}

// An empty selection returns null without a message and leaves *complete unwritten, even when
// report is true. The message is for a selection that exists but yields no contours, for instance
// because its objects all lie on locked or hidden layers.
std::unique_ptr<zdContourGroup> TolvaneCadDoc::GetSelectionContours(bool* complete, bool report) {
    if (m_selection.IsEmpty())
        return nullptr;
    bool allComplete = true;
    auto group = std::make_unique<zdContourGroup>();
    const double tolerance = GetContourCopyTolerance();
    ForEachEditableSelected(
        m_layers, [&](gxCadObject& object) { object.AddContourCopy(*group, tolerance, &allComplete); });
    if (complete)
        *complete = allComplete;
    if (!group->IsEmpty())
        return group;
    if (report)
        utMessageBox(TolvaneDocString(kDocNoVectorsSelectedId), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
}

// Copies the contours of the given entities, then optionally strips open vectors and duplicates.
// *complete describes the copying alone, not what was stripped afterwards. With options.report off
// the stripping is silent; with it on, the user can cancel, which returns null just as an empty
// result does.
std::unique_ptr<zdContourGroup> TolvaneCadDoc::BuildContourGroup(zeEntityGroup* entities, bool* complete,
                                                                 const TolvaneContourGroupOptions& options) {
    if (!entities || entities->GetCount() == 0)
        return nullptr;
    bool allComplete = true;
    auto group = std::make_unique<zdContourGroup>();
    entities->AddContourCopies(this, group.get(), GetContourCopyTolerance(), &allComplete);
    if (complete)
        *complete = allComplete;
    if (group->IsEmpty()) {
        if (options.report)
            utMessageBox(TolvaneDocString(kDocNoVectorsSelectedId), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // Open vectors go first, so duplicates are counted only among what is left. Of 10 contours
    // with 2 open and 3 duplicates among the other 8, the report gives 2, 3 and 5 remaining.
    const int open = options.removeOpen ? group->DeleteOpenVectors() : 0;
    const int duplicates = options.removeDuplicates ? group->RemoveDuplicates(GetDuplicateTolerance()) : 0;
    if (options.report && (open > 0 || duplicates > 0) &&
        !ReportIgnoredVectors(open, duplicates, group->Count()))
        return nullptr;
    // Checked again because the stripping may have taken the last contour.
    if (group->IsEmpty())
        return nullptr;
    return group;
}

// Returns true to carry on, false if the user cancels. With nothing ignored it returns true
// without showing a message. The numbers are passed in the order the texts expect them: open,
// duplicates, remaining, leaving out a count that is zero.
bool TolvaneCadDoc::ReportIgnoredVectors(int open, int duplicates, int remaining) {
    const auto number = [](int n) { return QString::number(n); };
    QString text;
    if (open > 0) {
        // Asked only when there are open vectors, as the answer means copying contours from the
        // selected objects again.
        const bool inGroups = SelectionHasGroupedOpenVectors();
        if (duplicates >= 1)
            text = TolvaneFormatText(TolvaneDocString(inGroups ? kDocIgnoringGroupedOpenAndDuplicatesId
                                                               : kDocIgnoringOpenAndDuplicatesId),
                                     {number(open), number(duplicates), number(remaining)});
        else
            text =
                TolvaneFormatText(TolvaneDocString(inGroups ? kDocIgnoringGroupedOpenId : kDocIgnoringOpenId),
                                  {number(open), number(remaining)});
    } else if (duplicates >= 1) {
        text = TolvaneFormatText(TolvaneDocString(kDocIgnoringDuplicatesId),
                                 {number(duplicates), number(remaining)});
    } else {
        return true;
    }
    return utMessageBox(text, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

bool TolvaneCadDoc::SelectionHasGroupedOpenVectors() {
    const double tolerance = kDocGroupedOpenToleranceFactor * GetContourCopyTolerance();
    bool found = false;
    ForEachEditableSelected(m_layers, [&](gxCadObject& object) {
        // ForEachEditableSelected() cannot be stopped early, so once a match is found the
        // remaining objects are skipped here.
        if (found)
            return;
        // A fresh group for each object keeps the counts separate: more than one contour from a
        // single object means it is grouped. Two loose open contours therefore do not count, while
        // one object giving a closed and an open contour does.
        zdContourGroup scratch;
        bool complete = true;
        object.AddContourCopy(scratch, tolerance, &complete);
        found = scratch.Count() > 1 && scratch.OpenCount() > 0;
    });
    return found;
}

void TolvaneCadDoc::CreateToolpathPreview(std::unique_ptr<zdContourGroup> outline, const UUID& toolpathId,
                                          const TolvanePreviewParameters& parameters) {
    if (!outline || outline->IsEmpty())
        return;
    // Removes the toolpath's earlier previews so that they do not pile up, without redrawing,
    // since the redraw below covers both changes. An empty outline has already returned, leaving
    // an existing preview in place.
    DeleteToolpathPreviews(toolpathId, false);
    auto preview =
        std::make_unique<gxCadToolpathPreview>(toolpathId, std::move(outline), parameters.kind,
                                               parameters.toolWidth, parameters.inMM, parameters.showStart);
    // Ownership is released only once there is a layer to take it; otherwise the preview is freed
    // on return.
    if (gxCadLayer* layer = m_layers.GetToolpathPreviewLayer(true))
        layer->AddObject(preview.release(), true);
    RedrawDrawingView(true);
}

bool TolvaneCadDoc::DeleteToolpathPreviews(const UUID& toolpathId, bool redraw) {
    int removed = 0;
    for (const auto& layer : m_layers.Layers()) {
        // Matches are collected first because RemoveObject() changes the list being walked.
        std::vector<gxCadObject*> doomed;
        for (gxCadObject* object : layer->Objects()) {
            const auto* preview = dynamic_cast<const gxCadToolpathPreview*>(object);
            if (preview && preview->GetToolpathId() == toolpathId)
                doomed.push_back(object);
        }
        for (gxCadObject* object : doomed) {
            // The selection must let go before the object is freed, or it would keep a dangling
            // pointer.
            if (object->IsSelected())
                m_selection.Remove(object, false);
            std::unique_ptr<gxCadObject> owned(layer->RemoveObject(object));
            ++removed;
        }
    }
    if (redraw && removed > 0)
        RedrawDrawingView(true);
    return removed > 0;
}

// Looks only on the preview layer, and a hidden layer counts as having no preview.
// DeleteToolpathPreviews() searches all layers, hidden ones included.
gxCadToolpathPreview* TolvaneCadDoc::FindToolpathPreview(const UUID& toolpathId) {
    gxCadLayer* layer = m_layers.GetToolpathPreviewLayer(false);
    if (!layer || !layer->IsVisible())
        return nullptr;
    for (gxCadObject* object : layer->Objects()) {
        auto* preview = dynamic_cast<gxCadToolpathPreview*>(object);
        if (preview && preview->GetToolpathId() == toolpathId)
            return preview;
    }
    return nullptr;
}

// Finds the drawing vector each toolpath contour came from by its id and has that vector apply its
// tabs to the contour. Returns true only if every contour found its source; refused tabs are
// counted in the report but do not change the result. Empty input or a length or thickness of zero
// or less returns false with a blank report.
bool TolvaneCadDoc::ApplyVectorTabs(zdContourGroup* contours, double offset, double length, double thickness,
                                    int flags, double cutterRadius, TolvaneVectorTabsReport* report) {
    if (report)
        *report = TolvaneVectorTabsReport{};
    if (!contours || contours->IsEmpty() || length <= 0.0 || thickness <= 0.0)
        return false;
    TolvaneVectorTabsReport found;
    int index = 0;
    zdContourPosition pos = contours->GetHeadPosition();
    while (zdContour* contour = contours->GetNext(pos)) {
        const UUID source = contour->GetUuid();
        // A contour whose vector cannot be found would be cut free without the tabs that hold
        // the part: every such contour is reported, not only those without a source at all.
        gxCadObject* object = utUuidIsNil(&source) ? nullptr : m_layers.FindObjectByIdDeep(source);
        if (!object)
            found.unmatched.push_back(index);
        else if (const auto* vector = dynamic_cast<const gxCadContour*>(object)) {
            std::vector<size_t> refused;
            vector->ApplyTabsTo(contour, offset, length, thickness, flags, cutterRadius, &refused);
            found.refusedTabs += int(refused.size());
        }
        // Advances for matched and unmatched contours alike, so unmatched holds zero-based
        // positions in the group. If only the third of 5 contours has no source, unmatched is {2}
        // and contours is 5.
        ++index;
    }
    found.contours = index;
    // Must be read before the report is moved out, which may empty found.unmatched.
    const bool allMatched = found.unmatched.empty();
    if (report)
        *report = std::move(found);
    return allMatched;
}

bool TolvaneCadDoc::SelectionHasTabs() const {
    for (const gxCadObject* object : m_selection)
        if (CountTabsDeep(*object) > 0)
            return true;
    return false;
}

// The first entity's layer is the only candidate, since a common layer has to hold that one too.
// With firstOnly the others are not checked; otherwise a single entity missing from the layer
// gives null.
gxCadLayer* TolvaneCadDoc::GetCommonLayer(const zeEntityGroup* entities, bool firstOnly) const {
    if (!entities || entities->GetCount() == 0)
        return nullptr;
    const gxCadObject* first = m_layers.FindObjectById(entities->GetUuid(0));
    gxCadLayer* candidate = first ? m_layers.GetLayerWithId(first->GetLayerId()) : nullptr;
    if (!candidate || firstOnly)
        return candidate;
    for (int i = 1; i < entities->GetCount(); ++i)
        if (!candidate->Find(entities->GetUuid(i)))
            return nullptr;
    return candidate;
}

// Covers every layer and sheet, hidden and locked layers included. Objects with an invalid box are
// skipped so they cannot distort the result; with no valid box at all, the default-constructed box
// is returned.
geBox2 TolvaneCadDoc::GetAllObjectsBox() const {
    geBox2 box;
    for (const auto& layer : m_layers.Layers())
        for (const gxCadObject* object : layer->Objects()) {
            const geBox2& objectBox = object->GetBoundingBox();
            if (!objectBox.IsInvalid())
                box.Merge(objectBox);
        }
    return box;
}

// Moves objects on locked and hidden layers too. It neither records an undo state nor redraws, so
// both are up to the caller.
void TolvaneCadDoc::TransformAllObjects(const geMatrix3& m) {
    for (const auto& layer : m_layers.Layers())
        for (gxCadObject* object : layer->Objects())
            object->Transform(m);
}

void TolvaneCadDoc::ZoomToMaterial(double margin) {
    gxCadView* view = GetDrawingView();
    const geBox2 material = GetMaterialBox2D();
    if (!view || material.IsInvalid())
        return;
    // The origin is merged in so that it stays in view even when the material lies away from it.
    // Material from (100, 50) to (300, 200) gives a box from (0, 0) to (300, 200).
    geBox2 box = material;
    box.Merge(gePoint2(0, 0));
    view->ZoomToBox(box, margin);
}
