// The commands that choose, place and delete the selected objects.
#include "app/document/TolvaneCadDoc.h"

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxCadView.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxDuplicateObjects.h"
#include "cad/gxGeometryFilter.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxObjectUuidIndex.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "model/TolvaneModelManager.h"
#include "text/txtBlock.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"
#include "util/utWorkingFlag.h"

#include <utility>
#include <vector>

namespace {
// A closed vector of two spans below this area runs forth and back: it counts as open.
constexpr double kDocDoubledBackArea = 1e-6;
// Pixels around a changed box that are redrawn with it.
constexpr int kDocRedrawMarginPixels = 10;

// The select-all commands and the open-vector search take objects from such layers alone, so
// hidden or locked work is not picked up by a sweep over the drawing.
bool OpenLayer(const gxCadLayer& layer) {
    return !layer.IsSystemLayer() && layer.IsVisible() && !layer.IsLocked();
}

// What Select All leaves out whatever it is asked.
bool NeverSelectedByAll(const gxCadObject* object) {
    return dynamic_cast<const gxCadBitmap*>(object) || dynamic_cast<const gxCadToolpathPreview*>(object);
}

// Two spans are the least that can close. A line drawn out and straight back has area 0 and counts
// as open, while two half circles for which Area() gives 3.14 stay closed.
bool IsOpenVector(const gxCadContour& vector) {
    if (!vector.IsClosed())
        return true;
    const zdContour* contour = vector.GetContour();
    return contour && vector.GetSpanCount() == 2 && contour->Area() < kDocDoubledBackArea;
}

// Gives the shift that brings the moving box into place against the reference box. With the
// reference at x 0 to 100 and the moving box at 10 to 30, Left gives -10, Right gives 70 and
// Centre gives (100 - 20) / 2 + 0 - 10 = 30, which puts the box at 40 to 60. The single-direction
// kinds leave the other axis at 0.
geVector2 AlignOffset(TolvaneAlignKind kind, const geBox2& reference, const geBox2& moving) {
    const double centreX = (reference.XLength() - moving.XLength()) / 2 + reference.min.x - moving.min.x;
    const double centreY = (reference.YLength() - moving.YLength()) / 2 + reference.min.y - moving.min.y;
    switch (kind) {
    case TolvaneAlignKind::Centre:
        return {centreX, centreY};
    case TolvaneAlignKind::Left:
        return {reference.min.x - moving.min.x, 0.0};
    case TolvaneAlignKind::Right:
        return {reference.max.x - moving.max.x, 0.0};
    // Top lines up the larger y values, as y grows upwards in the drawing.
    case TolvaneAlignKind::Top:
        return {0.0, reference.max.y - moving.max.y};
    case TolvaneAlignKind::Bottom:
        return {0.0, reference.min.y - moving.min.y};
    case TolvaneAlignKind::CentreHorizontally:
        return {centreX, 0.0};
    case TolvaneAlignKind::CentreVertically:
        return {0.0, centreY};
    }
    // Reached by a value outside the listed kinds; the object then stays where it is.
    return {0.0, 0.0};
}
} // namespace

// Replaces the selection with the objects of the active sheet on open layers. Each flag lets one
// kind in; bitmaps and toolpath previews stay out whatever the flags say. SelectDuplicateVectors
// calls it with all three off to get its candidates.
void TolvaneCadDoc::SelectAllVectors(bool withText, bool withGroups, bool withOutlines) {
    const int sheet = int(m_layers.GetActiveSheet());
    m_selection.Clear();
    for (const auto& layer : m_layers.Layers()) {
        if (!OpenLayer(*layer))
            continue;
        for (gxCadObject* object : layer->Objects()) {
            if (object->GetSheetIndex() != sheet || NeverSelectedByAll(object))
                continue;
            if (!withText && dynamic_cast<const txtBlock*>(object))
                continue;
            if (!withOutlines && dynamic_cast<const gxCadToolpathOutline*>(object))
                continue;
            if (!withGroups && dynamic_cast<const gxCadObjectGroup*>(object))
                continue;
            m_selection.Add(object, true, true);
        }
    }
    // Called once after the loop, not for each object; every command here that adds a run of
    // objects ends it this way.
    m_selection.GroupSelectionFinished();
    RedrawDrawingView(true);
}

// Returns false and tells the user when nothing on the active sheet is open. The earlier selection
// is gone by then, because it is cleared before the search.
bool TolvaneCadDoc::SelectOpenVectors() {
    const int sheet = int(m_layers.GetActiveSheet());
    m_selection.Clear();
    for (const auto& layer : m_layers.Layers()) {
        if (!OpenLayer(*layer))
            continue;
        for (gxCadObject* object : layer->Objects()) {
            // The cast gives null for objects of other kinds, such as text blocks, so open curves
            // inside them are not looked at.
            auto* vector = dynamic_cast<gxCadContour*>(object);
            if (vector && object->GetSheetIndex() == sheet && IsOpenVector(*vector))
                m_selection.Add(object, true, true);
        }
    }
    m_selection.GroupSelectionFinished();
    if (m_selection.IsEmpty()) {
        utMessageBox(TolvaneDocString(kDocNoOpenVectorsId), MB_OK);
        return false;
    }
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return true;
}

// Works on copies: the candidates' contours are copied, repeats are removed from the copies, and
// the survivors are traced back to their objects by UUID. Those objects are deselected, so
// deleting the selection afterwards leaves one of each. Of three vectors that coincide, one
// survives and two stay selected.
bool TolvaneCadDoc::SelectDuplicateVectors() {
    SelectAllVectors(false, false, false);
    std::unique_ptr<zdContourGroup> copies = GetSelectionContours(nullptr, true);
    // The count is taken before RemoveDuplicates shrinks the group. With no copies at all both
    // numbers are 0, and the command ends without the message.
    const int before = copies ? copies->Count() : 0;
    const int removed = copies ? copies->RemoveDuplicates(GetDuplicateTolerance()) : 0;
    if (before == 0 || removed == 0) {
        if (copies)
            utMessageBox(TolvaneDocString(kDocNoDuplicateVectorsId), MB_OK);
        // Drops the candidates that SelectAllVectors selected, so a search without a result does
        // not leave them all selected.
        ClearSelection();
        RedrawDrawingView(true);
        return false;
    }
    // Every survivor's object leaves the selection; what stays selected repeats another.
    gxObjectUuidIndex index;
    // Built once for all the layers, so that each survivor is looked up in the index without
    // another walk through the drawing.
    index.Build(&m_layers);
    for (const zdContour* survivor : copies->Contours())
        if (gxCadObject* object = index.Find(survivor->GetUuid()))
            object->SetSelected(false);
    // The selection's list is stale now that objects were deselected directly. It is emptied
    // without touching the objects' own flags, because the next loop reads those flags to rebuild
    // it; a plain Clear() here would lose the result.
    m_selection.ClearWithoutDeselect();
    for (const auto& layer : m_layers.Layers())
        for (gxCadObject* object : layer->Objects())
            if (object->IsSelected())
                m_selection.Add(object, true, true);
    m_selection.GroupSelectionFinished();
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return true;
}

// With keepSelection the layer's objects join what is already selected. The result tells whether
// anything is selected at the end, so it can be true although this layer added nothing.
bool TolvaneCadDoc::SelectActiveLayerVectors(bool keepSelection) {
    if (!keepSelection)
        m_selection.Clear();
    gxCadLayer* layer = m_layers.PeekActiveLayer();
    if (!layer)
        return false;
    // A hidden or locked layer adds nothing, but the steps after the loop still run, since the
    // selection may have been cleared above.
    if (layer->IsVisible() && !layer->IsLocked()) {
        const int sheet = int(m_layers.GetActiveSheet());
        for (gxCadObject* object : layer->Objects())
            if (object->GetSheetIndex() == sheet && !object->IsSelected() && !object->IsBitmap() &&
                !dynamic_cast<const gxCadToolpathOutline*>(object))
                m_selection.Add(object, true, true);
    }
    m_selection.GroupSelectionFinished();
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return !m_selection.IsEmpty();
}

// Moves the selection as one piece, so the distances between its objects stay as they are. With
// the selection centred on (30, 20), the material on (50, 50) and inX alone set, the offset is
// (20, 0).
void TolvaneCadDoc::CentreSelectionInMaterial(bool inX, bool inY) {
    const geBox2 box = m_selection.GetBoundingBox();
    if (box.IsInvalid() || m_selection.IsEmpty())
        return;
    // Without a valid material box there is no centre to aim at, and the command leaves the
    // drawing and the undo list alone.
    const geBox2 material = GetMaterialBox2D();
    if (material.IsInvalid())
        return;
    const geVector2 offset(inX ? material.Centre().x - box.Centre().x : 0.0,
                           inY ? material.Centre().y - box.Centre().y : 0.0);
    const geMatrix3 move = TranslationMatrix2D(offset);
    // The state is given the same matrix that is applied next, and is recorded while the objects
    // are still in their old place. TransformSelection and AlignSelection keep this order too.
    AddUndoState(std::make_unique<umVectorTransformState>(kUmAlignObjectsId, &m_selection, move));
    m_selection.Transform(move);
    if (IsHandleEditToolActive())
        ActivateSelectTool(false, false);
    RedrawDrawingView(true);
}

// The object at the tail of the selection is the reference and stays where it is; the others move
// to it. As a block they share one offset, otherwise each gets its own. With the reference's left
// edge at 0 and two others at 10 and 25, Left as a block gives 0 and 15, and singly gives 0 and 0.
void TolvaneCadDoc::AlignSelection(TolvaneAlignKind kind, bool asBlock) {
    if (IsAppWorking() || m_selection.GetCount() < 2)
        return;
    gxCadObject* reference = m_selection.GetTail();
    const geBox2 referenceBox = reference->GetBoundingBox();
    geBox2 blockBox;
    // A list of its own, because the selection is changed below before the moving starts.
    std::vector<gxCadObject*> movers;
    for (gxCadObject* object : m_selection.Objects())
        if (object != reference) {
            movers.push_back(object);
            // Merged once, before anything moves. Taking it again inside the moving loop would
            // give later objects another offset and break up the block.
            blockBox.Merge(object->GetBoundingBox());
        }
    if (referenceBox.IsInvalid() || blockBox.IsInvalid())
        return;
    m_selection.Remove(reference, true);
    {
        // Each object gets its own transform state; the batch makes them one step for the user.
        // The inner scope closes it before the selection is put back together.
        umUndoBatch batch(m_undo, kUmAlignObjectsId);
        for (gxCadObject* object : movers) {
            const geBox2 own = asBlock ? blockBox : object->GetBoundingBox();
            // An object without extents has nothing to align, so it is passed over while the rest
            // still move.
            if (own.IsInvalid())
                continue;
            const geMatrix3 move = TranslationMatrix2D(AlignOffset(kind, referenceBox, own));
            AddUndoState(std::make_unique<umVectorTransformState>(kUmAlignObjectsId, object, move));
            object->Transform(move);
        }
    }
    // Puts the reference back among the selected objects once the others have moved.
    m_selection.Add(reference, true, false);
    m_selection.NotifySelectionEdited();
    RedrawDrawingView(true);
}

// With nothing selected, or a selection without extents, the view zooms to fit instead, so the
// command still does something useful.
void TolvaneCadDoc::ZoomSelected() {
    constexpr double kZoomMargin = 0.05; // of the box
    gxCadView* view = GetDrawingView();
    if (!view)
        return;
    const geBox2 box = m_selection.GetBoundingBox();
    if (!m_selection.IsEmpty() && !box.IsInvalid())
        view->ZoomToBox(box, kZoomMargin);
    else
        view->ZoomToFit(false, kZoomMargin);
}

// Works on exactly one object, since the undo state describes the move of a single object within
// its layer.
bool TolvaneCadDoc::ReorderSelectedObject(bool toBack) {
    if (m_selection.GetCount() != 1)
        return false;
    gxCadObject* object = m_selection.GetHead();
    gxCadLayer* layer = m_layers.GetLayerWithId(object->GetLayerId());
    if (!layer)
        return false;
    // Made before the reordering, because OrderChanged below compares the order it knew with the
    // layer's new one.
    auto state = std::make_unique<umVectorOrderState>(toBack ? kDocUndoMoveToBackId : kDocUndoMoveToFrontId,
                                                      *layer, *object, toBack);
    if (!layer->ReorderObject(object, toBack))
        return false;
    // An object that already stood at that end leaves no undo step, though the command still
    // succeeds.
    if (state->OrderChanged(*layer))
        AddUndoState(std::move(state));
    SetModifiedFlag(true);
    RedrawDrawingView(true);
    return true;
}

// Deletes the whole selection as one undo step. Component pictures go first, through the model
// manager, and whatever is still selected goes into one delete state.
void TolvaneCadDoc::DeleteSelectedObjects(bool withComponents) {
    gxCadView* view = GetDrawingView();
    if (m_selection.IsEmpty())
        return;
    // Taken first, as the selection is empty by the time the area is redrawn.
    geBox2 total = m_selection.GetBoundingBox();
    {
        utWorkingFlag working(nullptr, nullptr);
        umUndoBatch batch(m_undo, kDocUndoDeleteId);
        // A component's picture takes its component along: the manager's delete takes the
        // picture with it (out of the selection) and brings both back on undo.
        std::vector<GUID> components;
        // The ids are gathered before anything is deleted, because DeleteComponents changes the
        // selection this loop walks. Without withComponents the preview is null, so pictures are
        // treated like any other object.
        for (gxCadObject* object : m_selection.Objects())
            if (const gxComponentPreview* preview = withComponents ? GetComponentPreview(object) : nullptr;
                preview && preview->HasComponent())
                components.push_back(preview->GetComponentId());
        if (!components.empty())
            m_models->DeleteComponents(std::move(components), true);
        // The state takes the objects off their layers and out of the selection and keeps them.
        if (!m_selection.IsEmpty())
            AddUndoState(std::make_unique<umVectorDeleteState>(kDocUndoDeleteId, this, m_selection));
    }
    if (view && !total.IsInvalid()) {
        // Widened by twice the drawing tolerance in world units, on top of the margin in pixels.
        total.Expand(2 * view->GetDrawingTolerance());
        view->InvalidateWorldRect(total, kDocRedrawMarginPixels);
    }
    UpdateSelectionStatus();
}

// Returns the area the objects took up and leaves the redrawing to the caller: ReplaceSelection
// merges it with the box of the new objects and redraws both together. With nothing selected it
// records no undo state and returns a default box.
geBox2 TolvaneCadDoc::DeleteSelection() {
    geBox2 box;
    if (m_selection.IsEmpty())
        return box;
    box = m_selection.GetBoundingBox();
    AddUndoState(std::make_unique<umVectorDeleteState>(kUmDeleteVectorsId, this, m_selection));
    return box;
}

// Makes the copies, records their creation and returns how many there are; 0 means that neither
// undo nor selection was touched. The sources should be a list apart from m_selection, which is
// cleared here when the copies are to be selected.
int TolvaneCadDoc::DuplicateObjects(const gxCadObjectList& sources, const std::vector<geMatrix3>& placements,
                                    const TolvaneDuplicateOptions& options) {
    gxCadObjectList added(false);
    if (!gxDuplicateObjects(m_layers, sources, placements, options.layer, added))
        return 0;
    // An undoDescriptionId of 0 stands for the general text for created vectors.
    AddUndoState(std::make_unique<umVectorCreateState>(
        options.undoDescriptionId ? options.undoDescriptionId : kUmCreateVectorsId, &added));
    if (options.selectCopies) {
        m_selection.Clear();
        for (gxCadObject* copy : added)
            m_selection.Add(copy, true, true);
        m_selection.GroupSelectionFinished();
        UpdateSelectionStatus();
    }
    RedrawDrawingView(true);
    return added.GetCount();
}

// Objects already on the target layer are left out, and when none remain the command returns false
// without an undo step. The selection itself does not change.
bool TolvaneCadDoc::MoveSelectionToLayer(gxCadLayer* layer) {
    if (!layer || m_selection.IsEmpty())
        return false;
    gxCadObjectList moving(false);
    for (gxCadObject* object : m_selection.Objects())
        if (object->GetLayerId() != layer->GetId())
            moving.AddTail(object);
    if (moving.IsEmpty())
        return false;
    // Made while the objects still report their old layers; after the loop below GetLayerId()
    // would name the new one.
    AddUndoState(std::make_unique<umVectorLayerMoveState>(kDocUndoChangeLayerId, &moving, layer));
    for (gxCadObject* object : moving)
        if (gxCadLayer* from = m_layers.GetLayerWithId(object->GetLayerId()))
            from->MoveObjectTo(object->GetId(), layer);
    RedrawDrawingView(true);
    return true;
}

// The identity matrix puts the copies exactly over their originals, so only the layer tells them
// apart.
bool TolvaneCadDoc::CopySelectionToLayer(gxCadLayer* layer) {
    if (!layer || m_selection.IsEmpty())
        return false;
    TolvaneDuplicateOptions options;
    options.layer = layer;
    options.undoDescriptionId = kDocUndoCopyToLayerId;
    const gxCadObjectList sources(m_selection);
    return DuplicateObjects(sources, {IdentityMatrix2D()}, options) > 0;
}

namespace {
// Looks at the list's own entries and not inside groups.
bool HoldsToolpathOutline(const gxCadObjectList& list) {
    for (const gxCadObject* object : list)
        if (dynamic_cast<const gxCadToolpathOutline*>(object))
            return true;
    return false;
}
} // namespace

// Mirrors the selection in place, or makes mirrored copies. It returns false without a change when
// the application is busy, the selection has no extents or no mirror matrix can be made.
bool TolvaneCadDoc::MirrorSelection(gxMirrorKind kind, const TolvaneMirrorOptions& options) {
    // The select tool's keys and the form's buttons may fire while a mirror still redraws.
    static char mirroring = 0;
    const geBox2 box = m_selection.GetBoundingBox();
    if (mirroring || IsAppWorking() || m_selection.IsEmpty() || box.IsInvalid())
        return false;
    // Created after the test above, which reads the same flag, and held until the method returns
    // by whichever path.
    const utWorkingFlag working(&mirroring, nullptr);
    const gxCadObjectList& watched = options.watched ? *options.watched : m_selection;
    // A toolpath outline in the watched list, which is the selection unless the caller names
    // another, turns copying off, so the originals themselves are mirrored.
    const bool copy = options.copy && !HoldsToolpathOutline(watched);
    const bool inMM = IsJobInMM();
    // The gap is given in the job's own units and matters for copies alone; a mirror in place uses
    // 0.
    const double gap = copy ? (inMM ? kGxMirrorCopyGapMM : kGxMirrorCopyGapInch) : 0.0;
    std::optional<gePoint2> jobCentre;
    if (options.aboutJobCentre && !GetAppMaterialBlock().GetBox().IsInvalid()) {
        const geBox3& block = GetAppMaterialBlock().GetBox();
        // The middle of the block seen from above: x 0 to 600 and y 0 to 400 give (300, 200).
        // Without a valid block jobCentre stays empty and is passed on that way.
        jobCentre = gePoint2((block.min.x + block.max.x) / 2.0, (block.min.y + block.max.y) / 2.0);
    }
    const std::optional<geMatrix3> mirror = gxMirrorMatrix(kind, box, gap, jobCentre);
    if (!mirror)
        return false;
    if (copy) {
        // The copies are made already mirrored and become the selection; the clipboard is left
        // as the user had it.
        TolvaneDuplicateOptions duplicate;
        duplicate.undoDescriptionId = kUmMirrorVectorsId;
        const gxCadObjectList sources(m_selection);
        if (DuplicateObjects(sources, {*mirror}, duplicate) > 0) {
            UpdateSelectionStatus();
            return true;
        }
    }
    // Reached when no copy is wanted, and also when DuplicateObjects made none.
    return TransformSelection(*mirror, kUmMirrorVectorsId);
}

// The common path for changing the whole selection by one matrix: one undo state, one transform,
// then view and status.
bool TolvaneCadDoc::TransformSelection(const geMatrix3& matrix, int undoDescriptionId) {
    if (m_selection.IsEmpty() || m_selection.GetBoundingBox().IsInvalid())
        return false;
    AddUndoState(std::make_unique<umVectorTransformState>(undoDescriptionId, &m_selection, matrix));
    m_selection.Transform(matrix);
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return true;
}

namespace {
// Held inside a function so that it exists at the first call, whatever the order in which other
// files' statics start up. There is one runner for all documents, and it is empty until
// SetGeometrySelectorRunner is called.
TolvaneGeometrySelectorRunner& GeometrySelectorRunner() {
    static TolvaneGeometrySelectorRunner runner;
    return runner;
}
} // namespace

namespace {
// The same arrangement for the guide form: one shared runner, built on first use.
TolvaneGuidePropertiesRunner& GuidePropertiesRunner() {
    static TolvaneGuidePropertiesRunner runner;
    return runner;
}
} // namespace

void TolvaneCadDoc::SetGuidePropertiesRunner(TolvaneGuidePropertiesRunner runner) {
    GuidePropertiesRunner() = std::move(runner);
}

// Returns false when the document has no guide manager, the id is unknown or no runner has been
// set. The runner gets the guide itself, so its changes reach the drawing's guide directly.
bool TolvaneCadDoc::ShowGuideProperties(const UUID& guideId, gxCadView* view) {
    gxGuideLine* guide = m_guides ? m_guides->FindGuideById(guideId) : nullptr;
    if (!guide || !GuidePropertiesRunner())
        return false;
    GuidePropertiesRunner()(*this, *guide, view);
    return true;
}

void TolvaneCadDoc::SetGeometrySelectorRunner(TolvaneGeometrySelectorRunner runner) {
    GeometrySelectorRunner() = std::move(runner);
}

bool TolvaneCadDoc::HasGeometrySelector() {
    return bool(GeometrySelectorRunner());
}

// The runner sets up the filter, and the filter then picks the objects from the layers. A false
// from the runner ends the command with the selection as it was.
bool TolvaneCadDoc::RunVectorSelector() {
    if (!HasGeometrySelector())
        return false;
    gxGeometryFilter filter(utJobContext::InUnits(IsJobInMM()));
    if (!GeometrySelectorRunner()(*this, filter))
        return false;
    const gxGeometryFilterResult result = filter.CreateEntityGroup(&m_layers);
    // The group may be null, in which case nothing is selected here but the view and status are
    // still brought up to date.
    if (result.group)
        result.group->SetSelected(this, true);
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return true;
}
