// The commands that replace selected vectors by new ones: join and close, group and ungroup,
// and the Boolean operations.  Each leaves one undo step and selects what it made.
#include "app/document/TolvaneCadDoc.h"

#include "cad/gxEnvelopeDistorter.h"

#include <functional>

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxCadView.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/gpcHeap.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourBoolean.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupUnioner.h"
#include "geometry/zdSpan.h"
#include "geometry/zdSpanEndIndex.h"
#include "model/TolvaneModelManager.h"
#include "model/cmComponentMessages.h"
#include "text/txtBlock.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Added around the old and new boxes when ReplaceSelection and GroupSelection redraw part of the
// view.
constexpr int kEditRedrawMarginPixels = 10;
// The Booleans facet at this multiple of the job's default tolerance.
constexpr double kBooleanToleranceFactor = 10.0;
// The clipping arena of one Boolean command.
constexpr int kBooleanArenaBytes = 1000000;
constexpr int kBooleanArenaBlockSize = 40;
constexpr int kBooleanArenaBlocksPerChunk = 1000;

// The contours of the object as one even-odd region; null for objects without closed vectors.
std::unique_ptr<zdContourGroup> RegionOf(gxCadObject* object, double tolerance) {
    // Under the even-odd rule a contour inside another reads as a hole, so an object made of two
    // nested circles acts as a ring.
    auto group = std::make_unique<zdContourGroup>(true);
    object->AddContourCopy(*group, tolerance, nullptr);
    // An empty group becomes null, so callers test one thing to learn that the object has no
    // region.
    return group->IsEmpty() ? nullptr : std::move(group);
}

// Copies of the source vectors' contours, so that the result can take their curves back.
std::unique_ptr<zdContourGroup> SourceContours(gxSelectionList& selection, double tolerance) {
    // Takes every selected object, the clipping one included, since edges of the result can come
    // from any of them. Both callers pass the tolerance they also use for the regions.
    auto group = std::make_unique<zdContourGroup>(true);
    for (gxCadObject* object : selection.Objects())
        object->AddContourCopy(*group, tolerance, nullptr);
    return group;
}

// The result's contours as vectors, with the source curves put back where they survived.
void ResultToVectors(const zdContourGroup& result, const zdSpanEndIndex& sources, double tolerance,
                     gxCadObjectList& made) {
    // The Booleans work on faceted shapes, so each result contour is first offered to the index of
    // source spans, which may give the original curves back. If that yields nothing, the faceted
    // contour is cloned as it is. Empty contours are dropped, so the list can end up shorter than
    // the result.
    for (const zdContour* contour : result.Contours()) {
        std::unique_ptr<zdContour> restored =
            sources.IsEmpty() ? nullptr : sources.RestoreSpans(contour, tolerance);
        if (!restored)
            restored = contour->Clone();
        if (!restored)
            continue;
        if (restored->IsEmpty())
            continue;
        made.AddTail(new gxCadContour(std::move(restored)));
    }
}
} // namespace

// The last step of join, close and the Booleans: deletes the selection, puts the made objects on
// the layer and selects them, as one undo step. It takes over everything in the list, and on
// refusal it deletes the objects, so callers need no clean-up. A refusal comes before any change
// to the drawing.
bool TolvaneCadDoc::ReplaceSelection(gxCadObjectList& made, gxCadLayer* layer, int descriptionId) {
    if (made.IsEmpty() || !layer) {
        made.DeleteAll();
        return false;
    }
    // The new objects are about to be selected, and on a hidden layer the user would not see them.
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    geBox2 box;
    {
        umUndoBatch batch(m_undo, descriptionId);
        // Run inside the batch, so that its delete state and the create state below are undone
        // together. The returned box is kept for the redraw.
        box = DeleteSelection();
        gxCadObjectList placed(false);
        while (gxCadObject* object = made.RemoveHead()) {
            // A refused object has already left the list and belongs to no layer, so it is deleted
            // here or it would leak.
            if (!layer->AddObject(object, true)) {
                delete object;
                continue;
            }
            placed.AddTail(object);
        }
        // One create state covers all the placed objects, and it is made after they are on the
        // layer.
        if (!placed.IsEmpty())
            AddUndoState(std::make_unique<umVectorCreateState>(descriptionId, &placed));
        for (gxCadObject* object : placed)
            m_selection.Add(object, true, true);
    }
    m_selection.GroupSelectionFinished();
    // Covers both where the old objects were and where the new ones are; redrawing one of the two
    // would leave traces of the other.
    box.Merge(m_selection.GetBoundingBox());
    if (gxCadView* view = GetDrawingView(); view && !box.IsInvalid())
        view->InvalidateWorldRect(box, kEditRedrawMarginPixels);
    UpdateSelectionStatus();
    return true;
}

// Joins two open vectors at their nearest ends; with one vector selected the command closes it
// instead. The result goes to ReplaceSelection, which removes the originals.
bool TolvaneCadDoc::JoinSelectedVectors(int how) {
    if (m_selection.GetCount() == 1)
        return CloseSelectedVector(how);
    // This test is what makes the two static_casts below valid.
    if (!IsTwoOpenContourSelection(m_selection))
        return false;
    auto* a = static_cast<gxCadContour*>(m_selection.GetHead());
    auto* b = static_cast<gxCadContour*>(m_selection.GetTail());
    // The nearest pair of ends wins; ties go to the first in this order.
    const gePoint2 aEnds[2] = {a->GetStartPoint().XY(), a->GetEndPoint().XY()};
    const gePoint2 bEnds[2] = {b->GetStartPoint().XY(), b->GetEndPoint().XY()};
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    // The index packs two choices: pair / 2 picks A's end and pair % 2 picks B's, with 0 for the
    // start. So 0 is start to start, 1 is A's start to B's end, 2 is A's end to B's start and 3 is
    // end to end.
    for (int pair = 0; pair < 4; ++pair) {
        const double distance =
            std::hypot(aEnds[pair / 2].x - bEnds[pair % 2].x, aEnds[pair / 2].y - bEnds[pair % 2].y);
        // A strict comparison keeps the earlier pair on a tie. If all four distances are equal,
        // pair 0 stays the choice.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = pair;
        }
    }
    // Unpacks the winner: pair 2 gives false and true, A's end meeting B's start, where both
    // vectors keep their direction. Pair 1 gives true and false, and both are reversed.
    const bool atAStart = best / 2 == 0;
    const bool atBStart = best % 2 == 0;
    // JoinWith joins this one's end to the other's start: A runs backwards when its start is
    // joined, B when its end is.
    std::unique_ptr<gxCadContour> joined = a->JoinWith(b, atAStart, atBStart, how);
    if (!joined)
        return false;
    // The result goes to the layer of A, the head of the selection, even when B lies on another
    // one.
    gxCadLayer* layer = m_layers.GetLayerWithId(a->GetLayerId());
    if (!layer)
        layer = m_layers.GetActiveLayer();
    gxCadObjectList made(true);
    made.AddTail(joined.release());
    return ReplaceSelection(made, layer, kDocUndoJoinId);
}

// Asks for a single open curve, which also makes the static_cast below valid. The closed vector is
// a new object that takes the old one's place on the same layer.
bool TolvaneCadDoc::CloseSelectedVector(int how) {
    if (!IsSingleOpenCurveSelection(m_selection))
        return false;
    auto* vector = static_cast<gxCadContour*>(m_selection.GetHead());
    std::unique_ptr<gxCadContour> closed = vector->CloseWith(how);
    if (!closed)
        return false;
    gxCadLayer* layer = m_layers.GetLayerWithId(vector->GetLayerId());
    if (!layer)
        layer = m_layers.GetActiveLayer();
    gxCadObjectList made(true);
    made.AddTail(closed.release());
    return ReplaceSelection(made, layer, kDocUndoCloseId);
}

// Groups either components or drawing objects, but not both together. With at least two
// components, and no fewer of them than other objects, the model manager groups the components.
// Otherwise previews and bitmaps are dropped from the selection and the rest becomes one group on
// the active layer.
bool TolvaneCadDoc::GroupSelection() {
    // Mostly component previews: the components are grouped, the other objects ignored.
    std::vector<GUID> components;
    int others = 0;
    const bool bound = m_models->GetSelectedPreviewComponents(components, &others);
    const int n = int(components.size());
    // Three components and two vectors group the components; two components and three vectors go
    // on to the vector path below, where the previews are dropped.
    if (bound && n >= 2 && n >= others) {
        if (others > 0 && others < n)
            utMessageBox(TolvaneDocString(kDocNonComponentsNotGroupedId), MB_OK);
        return m_models->GroupSelectedComponents(kCmGroupSuffixId) != nullptr;
    }
    // A single component with nothing beside it has nothing to be grouped with, so the command
    // ends before the messages below.
    if (n == 1 && others == 0)
        return false;
    // Takes one kind of object out of the selection and tells the user once, however many there
    // were. They are listed first, because removing them while walking the selection would disturb
    // the walk.
    const auto dropKind = [&](auto isKind, unsigned messageId) {
        std::vector<gxCadObject*> dropped;
        for (gxCadObject* object : m_selection.Objects())
            if (isKind(object))
                dropped.push_back(object);
        for (gxCadObject* object : dropped)
            m_selection.Remove(object, false);
        if (!dropped.empty())
            utMessageBox(TolvaneDocString(messageId), MB_OK);
    };
    dropKind([](const gxCadObject* object) { return object->IsComponentPreview(); },
             kDocComponentPreviewsNotGroupedId);
    dropKind([](const gxCadObject* object) { return object->IsBitmap() && !object->IsComponentPreview(); },
             kDocBitmapsNotGroupedId);
    dropKind(
        [](const gxCadObject* object) {
            return dynamic_cast<const gxCadToolpathPreview*>(object) != nullptr;
        },
        kDocToolpathPreviewsNotGroupedId);
    gxCadLayer* target = m_layers.GetActiveLayer();
    // Counted after the dropping, so the user may be told about dropped objects and still get no
    // group.
    if (m_selection.GetCount() < 2 || !target)
        return false;
    auto group = std::make_unique<gxCadObjectGroup>();
    // Every member leaves its layer only once the group is sure to be placed: a refusal puts
    // them all back where they were.
    struct Taken {
        gxCadObject* object;
        gxCadLayer* layer;
    };
    std::vector<Taken> taken;
    // Recorded while the members are still selected and on their layers. The group is named by its
    // id, as it is not on a layer yet.
    AddUndoState(std::make_unique<umVectorGroupState>(kUmGroupVectorsId, group->GetId(), &m_selection));
    for (gxCadObject* object : m_selection.Objects()) {
        gxCadLayer* layer = m_layers.GetLayerWithId(object->GetLayerId());
        // An object joins the group only if its layer let it go, so it does not end up with two
        // owners.
        if (layer && layer->RemoveObject(object))
            taken.push_back({object, layer});
    }
    m_selection.Clear();
    // From here the group owns the members, which no layer holds any more.
    for (const Taken& member : taken)
        group->AddObject(std::unique_ptr<gxCadObject>(member.object));
    if (!target->IsVisible()) {
        target->SetVisible(true);
        target->NotifyChanged();
    }
    // release() below empties the unique_ptr, and both the selection and the way back after a
    // refusal still need the group.
    gxCadObjectGroup* placed = group.get();
    if (!target->AddObject(group.release(), true)) {
        // The members are taken out of the group before it is deleted, since it owns them and they
        // have to go back to their layers.
        while (std::unique_ptr<gxCadObject> member = placed->RemoveHead()) {
            gxCadObject* object = member.release();
            for (const Taken& record : taken)
                if (record.object == object)
                    record.layer->AddObject(object, false);
        }
        delete placed;
        // The grouping was undone by hand, so the state recorded above no longer describes a
        // change and has to go.
        m_undo.PopLastState();
        RedrawDrawingView(true);
        return false;
    }
    m_selection.Add(placed, true, false);
    if (gxCadView* view = GetDrawingView())
        view->InvalidateWorldRect(placed->GetBoundingBox(), kEditRedrawMarginPixels);
    UpdateSelectionStatus();
    return true;
}

// A selection of components alone is handed to the model manager. Otherwise every selected group
// is opened, other objects stay selected as they were, and the freed members join them.
bool TolvaneCadDoc::UngroupSelection(bool all, bool toOriginalLayers) {
    gxCadLayer* active = m_layers.GetActiveLayer();
    if (!active || m_selection.IsEmpty())
        return false;
    std::vector<GUID> components;
    int others = 0;
    if (m_models->GetSelectedPreviewComponents(components, &others) && !components.empty() && others == 0)
        return m_models->UngroupSelectedComponents();
    // Collected first, because the loop below takes each group out of the selection.
    std::vector<gxCadObjectGroup*> groups;
    for (gxCadObject* object : m_selection.Objects())
        if (auto* group = dynamic_cast<gxCadObjectGroup*>(object))
            groups.push_back(group);
    if (groups.empty())
        return false;
    gxCadObjectList freed(false);
    {
        umUndoBatch batch(m_undo, all ? kUmUngroupAllId : kUmUngroupVectorsId);
        for (gxCadObjectGroup* group : groups) {
            m_selection.Remove(group, true);
            // Made while the group still holds its members, which Ungroup is about to hand out.
            AddUndoState(std::make_unique<umVectorUnGroupState>(kUmUngroupVectorsId, group, all));
            gxCadLayer* own = m_layers.GetLayerWithId(group->GetLayerId());
            // Members go to the group's own layer by default. The active layer is passed when
            // original layers are asked for, or when the group's layer cannot be found.
            gxCadLayer* target = toOriginalLayers || !own ? active : own;
            // Once the members are out, the emptied group is taken off its layer and deleted. If
            // Ungroup refuses, the group stays in the drawing.
            if (group->Ungroup(target, all, toOriginalLayers, &freed) && own)
                delete own->RemoveObject(group);
        }
    }
    for (gxCadObject* object : freed)
        m_selection.Add(object, true, true);
    m_selection.GroupSelectionFinished();
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return true;
}

// Combines the selected regions. The object at the tail is the clip and all the others together
// are the subject, so the order of selecting decides what Subtract cuts away. Weld needs no such
// roles and branches off before they are assigned. The selection is replaced only once a usable
// result exists.
bool TolvaneCadDoc::BooleanSelection(TolvaneBooleanKind kind, bool keepClip) {
    gxCadLayer* active = m_layers.GetActiveLayer();
    if (!active)
        return false;
    if (m_selection.GetCount() < 2) {
        utMessageBox(TolvaneDocString(kDocInvalidBooleanSelectionId), MB_OK);
        return false;
    }
    // One text block anywhere in the selection stops the command, whatever the user answers.
    for (const gxCadObject* object : std::as_const(m_selection).Objects())
        if (dynamic_cast<const txtBlock*>(object)) {
            // The user converts first and then chooses again what to combine.
            if (utMessageBox(TolvaneDocString(kDocConvertTextFirstId), MB_YESNO) == IDYES) {
                ConvertSelectionTextToCurves();
                ClearSelection();
                RedrawDrawingView(true);
            }
            return false;
        }
    const double tolerance = kBooleanToleranceFactor * GetDefaultTolerance();
    if (kind == TolvaneBooleanKind::Weld)
        return WeldSelection(tolerance);
    gxCadObject* clipObject = m_selection.GetTail();
    auto subject = std::make_unique<zdContourGroup>(true);
    for (gxCadObject* object : m_selection.Objects())
        if (object != clipObject)
            object->AddContourCopy(*subject, tolerance, nullptr);
    std::unique_ptr<zdContourGroup> clip = RegionOf(clipObject, tolerance);
    // Both sides need closed vectors; otherwise the command ends with the selection untouched.
    if (subject->IsEmpty() || !clip)
        return false;
    const zdSpanEndIndex sources(SourceContours(m_selection, tolerance));
    // Mind the names: kZdBooleanDifference serves Subtract, while the kind called Difference is
    // the exclusive or. For a subject from 0 to 10 and a clip from 5 to 15, Subtract leaves 0 to
    // 5, Overlap leaves 5 to 10 and Difference leaves 0 to 5 and 10 to 15.
    int operation = kZdBooleanDifference;
    int description = kDocUndoBooleanSubtractId;
    if (kind == TolvaneBooleanKind::Overlap) {
        operation = kZdBooleanIntersection;
        description = kDocUndoBooleanIntersectId;
    } else if (kind == TolvaneBooleanKind::Difference) {
        operation = kZdBooleanExclusiveOr;
        description = kDocUndoBooleanXorId;
    }
    std::unique_ptr<zdContourGroup> result;
    try {
        // Not passed to the operation by name; it has to exist while the operation runs and is
        // gone before the result is read.
        gpcHeap arena(kBooleanArenaBytes, 0, kBooleanArenaBlockSize, kBooleanArenaBlocksPerChunk);
        result = ContourGroupBooleanOp(subject.get(), clip.get(), operation, tolerance);
    } catch (const gpcError&) {
        // Nothing in the drawing has changed yet, so returning is all the recovery needed.
        return false;
    }
    // An ordinary outcome, for example the overlap of two shapes that lie apart. The user is told
    // and the selection stays for another try.
    if (!result || result->IsEmpty()) {
        utMessageBox(TolvaneDocString(kDocEmptyResultId), MB_OK);
        return false;
    }
    gxCadObjectList made(true);
    ResultToVectors(*result, sources, tolerance, made);
    // ReplaceSelection deletes whatever is selected, so taking the clip out of the selection
    // beforehand is what keeps it in the drawing. The other kinds use up the clip whatever
    // keepClip says.
    if (kind == TolvaneBooleanKind::Subtract && keepClip)
        m_selection.Remove(clipObject, false);
    // The result goes to the active layer, unlike a join, which stays on the layer of its first
    // vector.
    return ReplaceSelection(made, active, description);
}

// Called by BooleanSelection, which has already turned away text and widened the tolerance.
bool TolvaneCadDoc::WeldSelection(double tolerance) {
    gxCadLayer* active = m_layers.GetActiveLayer();
    if (!active || m_selection.GetCount() < 2)
        return false;
    // One union of every object's region: far cheaper than uniting them one by one.
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    // Add is given bare pointers, so regions keeps the groups alive until Execute has run.
    zdContourGroupUnioner unioner(tolerance);
    for (gxCadObject* object : m_selection.Objects()) {
        std::unique_ptr<zdContourGroup> region = RegionOf(object, tolerance);
        // One object without closed vectors stops the whole weld, before anything is changed.
        if (!region)
            return false;
        unioner.Add(region.get());
        regions.push_back(std::move(region));
    }
    std::unique_ptr<zdContourGroup> result = unioner.Execute();
    if (!result || result->IsEmpty()) {
        utMessageBox(TolvaneDocString(kDocEmptyResultId), MB_OK);
        return false;
    }
    const zdSpanEndIndex sources(SourceContours(m_selection, tolerance));
    gxCadObjectList made(true);
    ResultToVectors(*result, sources, tolerance, made);
    return ReplaceSelection(made, active, kDocUndoBooleanAddId);
}

bool TolvaneCadDoc::ConvertSelectionTextToCurves() {
    return ConvertSelectedToCurves(
        [](const gxCadObject* object) { return dynamic_cast<const txtBlock*>(object); });
}

bool TolvaneCadDoc::ConvertSelectionEnvelopesToCurves() {
    return ConvertSelectedToCurves(
        [](const gxCadObject* object) { return dynamic_cast<const gxEnvelopeDistorter*>(object); });
}

// Replaces the selected objects that the predicate picks by their outlines. The others stay
// selected and the new vectors join them, so a text and a circle end up as the text's curves and
// the circle.
bool TolvaneCadDoc::ConvertSelectedToCurves(const std::function<bool(const gxCadObject*)>& converts) {
    // Gathered beforehand, since each delete state below takes its object out of the selection.
    std::vector<gxCadObject*> sources;
    for (gxCadObject* object : m_selection.Objects())
        if (converts(object))
            sources.push_back(object);
    if (sources.empty())
        return false;
    auto outlines = std::make_unique<zdContourGroup>(true);
    // Open until the method returns, so what AddContourGroup records falls into the same undo step
    // as the deletions.
    umUndoBatch batch(m_undo, kDocUndoConvertToCurvesId);
    for (gxCadObject* source : sources) {
        // The outline has to be copied before the delete state takes the source out of the
        // drawing.
        source->AddContourCopy(*outlines, GetDefaultTolerance(), nullptr);
        AddUndoState(std::make_unique<umVectorDeleteState>(kDocUndoConvertToCurvesId, this, source));
    }
    gxCadObjectList made(false);
    TolvaneAddContourOptions options;
    options.undoDescriptionId = kDocUndoConvertToCurvesId;
    // The sink collects the vectors AddContourGroup makes, so that they can be selected below.
    options.sink = &made;
    AddContourGroup(std::move(outlines), options);
    for (gxCadObject* object : made)
        m_selection.Add(object, true, true);
    m_selection.GroupSelectionFinished();
    return true;
}

// Splits each selected text block of more than one line into a block per line, all on the active
// layer. Single-line blocks are left as they are, and with no block to split the command returns
// false.
bool TolvaneCadDoc::ConvertTextBlocksToLines() {
    std::vector<txtBlock*> blocks;
    for (gxCadObject* object : m_selection.Objects())
        if (auto* block = dynamic_cast<txtBlock*>(object); block && block->GetLineCount() > 1)
            blocks.push_back(block);
    gxCadLayer* active = m_layers.GetActiveLayer();
    if (blocks.empty() || !active)
        return false;
    if (!active->IsVisible())
        active->SetVisible(true);
    const utJobContext job = utJobContext::InUnits(IsJobInMM());
    gxCadObjectList made(false);
    {
        umUndoBatch batch(m_undo, kDocUndoTextToLinesId);
        for (txtBlock* block : blocks) {
            std::vector<std::unique_ptr<txtBlock>> lines = block->SplitIntoLines(job);
            // A block that gives no lines is kept, because its delete state comes after this test.
            if (lines.empty())
                continue;
            for (std::unique_ptr<txtBlock>& line : lines) {
                // The layer owns the line once it has accepted it; a refused line still belongs to
                // this code and is deleted.
                txtBlock* kept = line.release();
                if (active->AddObject(kept, true))
                    made.AddTail(kept);
                else
                    delete kept;
            }
            AddUndoState(std::make_unique<umVectorDeleteState>(kDocUndoTextToLinesId, this, block));
        }
        // One create state holds the lines of all the blocks, so a single undo removes them and
        // brings the blocks back.
        if (!made.IsEmpty())
            AddUndoState(std::make_unique<umVectorCreateState>(kDocUndoTextToLinesId, &made));
    }
    UpdateSelectionStatus();
    RedrawDrawingView(true);
    return true;
}

bool TolvaneCadDoc::CanEditSelectedProperties() const {
    // The count is tested first, so GetHead() is not asked of an empty selection.
    return m_selection.GetCount() == 1 && m_selection.GetHead()->HasProperties();
}
