// Copy, Cut and Paste of drawing objects through the clipboard, in the program's own block:
// int32 version 2, a reserved byte, the units byte (1 for millimetres), the object list as an
// object reference, then the components its pictures show (TolvaneComponentPreviews::WriteKept;
// a block ending after the list has none).  Only that block is ever pasted; text from other
// programs is never read, let alone run.
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"

#include "app/document/TolvaneComponentPreviews.h"
#include "app/document/TolvaneDocClipboard.h"
#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxObjectUuidIndex.h"
#include "cad/umVectorUndoRedoState.h"
#include "model/TolvaneModelManager.h"
#include "model/umComponentStates.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"
#include "util/utUuid.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {
constexpr int32_t kClipboardBlockVersion = 2;
constexpr double kMillimetresPerInch = 25.4;
// gxTransformKind: a scaling that may differ in x and y.
constexpr int kScaleTransformKind = 8;

QString ClipboardMimeType() {
    return QString::fromLatin1(kDocClipboardMimeType);
}

// The components the listed pictures show.
std::vector<UUID> ShownComponents(const gxCadObjectList& objects) {
    std::vector<UUID> ids;
    // The document owns its objects; the list hands them out read-only.
    for (const gxCadObject* object : objects)
        if (const gxComponentPreview* preview = GetComponentPreview(const_cast<gxCadObject*>(object));
            preview && preview->HasComponent())
            ids.push_back(preview->GetComponentId());
    return ids;
}

// Whether a picture of the list shows a component the job can neither find nor copy from those
// kept for the clipboard.
bool LacksComponents(gxCadObjectList& objects, TolvaneComponentPreviews& previews) {
    for (gxCadObject* object : objects)
        if (const gxComponentPreview* preview = GetComponentPreview(object);
            preview && !utUuidIsNil(&preview->GetComponentId()) &&
            !previews.CanDuplicateComponent(preview->GetComponentId()))
            return true;
    return false;
}
} // namespace

TolvaneDocClipboard& TolvaneCadDoc::Clipboard() {
    if (TolvaneDocClipboard* shared = m_host->Clipboard())
        return *shared;
    if (!m_ownClipboard)
        m_ownClipboard = std::make_unique<TolvaneMemoryClipboard>();
    return *m_ownClipboard;
}

int TolvaneCadDoc::WriteClipboardData(const gxCadObjectList* list) {
    if (!list || list->IsEmpty())
        return -1;
    // The clipboard carries the components themselves: a paste copies them even once they are gone.
    const bool allKept = m_componentPreviews->KeepForClipboard(ShownComponents(*list));
    QByteArray block;
    try {
        Archive ar(block, Archive::Mode::Store);
        ar << kClipboardBlockVersion << uint8_t(0) << uint8_t(IsJobInMM() ? 1 : 0);
        ar.WriteObject(list);
        m_componentPreviews->WriteKept(ar);
    } catch (const std::exception&) {
        return -1;
    }
    if (!Clipboard().SetData(ClipboardMimeType(), block)) {
        utMessageBox(TolvaneDocString(kDocClipboardRefusedId), MB_OK);
        return -1;
    }
    return allKept ? 1 : 0;
}

bool TolvaneCadDoc::DoEditCopy() {
    return CopySelection() >= 0;
}

int TolvaneCadDoc::CopySelection() {
    if (m_selection.IsEmpty())
        return -1;
    gxCadObjectList copied(false);
    for (gxCadObject* object : m_selection.Objects())
        if (!dynamic_cast<const gxCadToolpathOutline*>(object))
            copied.AddTail(object);
    return WriteClipboardData(&copied);
}

bool TolvaneCadDoc::DoEditCut() {
    if (IsAppWorking() || m_selection.IsEmpty())
        return false;
    const int kept = CopySelection();
    if (kept < 0)
        return false;
    umUndoBatch batch(m_undo, kDocUndoCutId);
    // Cut pictures take their components along, unless one could not be kept for the paste.
    DeleteSelectedObjects(kept == 1);
    return true;
}

bool TolvaneCadDoc::CopyContourToClipboard(const gxCadContour* contour) {
    if (!contour)
        return false;
    gxCadObjectList list(false);
    list.AddTail(const_cast<gxCadContour*>(contour));
    return WriteClipboardData(&list) >= 0;
}

bool TolvaneCadDoc::CanPaste() {
    return Clipboard().HasData(ClipboardMimeType()) || m_host->HasClipboardScript();
}

bool TolvaneCadDoc::PasteOrRunClipboardScript(bool toRecordedLayers) {
    if (m_host->HasClipboardScript())
        return m_host->RunClipboardScript();
    return DoEditPaste(toRecordedLayers, true);
}

bool TolvaneCadDoc::DoEditPaste(bool toRecordedLayers, bool showActiveLayer) {
    const QByteArray block = Clipboard().Data(ClipboardMimeType());
    if (block.isEmpty())
        return false;
    std::unique_ptr<gxCadObjectList> list;
    bool blockInMM = true;
    try {
        Archive ar(block, Archive::Mode::Load);
        int32_t version = 0;
        uint8_t reserved = 0;
        uint8_t units = 0;
        ar >> version;
        if (version != kClipboardBlockVersion)
            return false; // another program's version: nothing is pasted, nothing is said
        ar >> reserved >> units;
        blockInMM = units != 0;
        ar.SetJobInMM(blockInMM);
        list.reset(ar.ReadObject<gxCadObjectList>());
        // Components this job lacks (copied in another) come with the block; pictures whose
        // components cannot be read, or were made in other units, are pasted without them.
        if (list && blockInMM == IsJobInMM() && ar.BytesLeft() > 0 &&
            LacksComponents(*list, *m_componentPreviews)) {
            try {
                m_componentPreviews->KeepFromClipboard(ar);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    if (!list || list->IsEmpty())
        return false;
    if (showActiveLayer) {
        gxCadLayer* active = m_layers.GetActiveLayer();
        if (active && !active->IsVisible()) {
            active->SetVisible(true);
            active->NotifyChanged();
        }
    }
    m_selection.Clear();
    // Pasted component pictures show copies of their components (linked before the new ids).
    std::vector<GUID> copiedComponents;
    {
        // The composite is rebuilt once for the block's components, not once for each.
        cmModelUpdateLock rebuildOnce(m_models.get(), true, true);
        for (gxCadObject* object : *list)
            if (gxComponentPreview* preview = GetComponentPreview(object);
                preview && preview->DuplicateComponent())
                copiedComponents.push_back(preview->GetComponentId());
    }
    list->CreateNewIds();
    if (blockInMM != IsJobInMM()) {
        const double factor = blockInMM ? 1.0 / kMillimetresPerInch : kMillimetresPerInch;
        const geMatrix3 scale = ScalingMatrix2D(geVector2(factor, factor));
        for (gxCadObject* object : *list)
            if (!object->IsComponentPreview() && object->CanTransform(kScaleTransformKind))
                object->Transform(scale);
    }
    std::vector<UUID> ids;
    for (const gxCadObject* object : std::as_const(*list))
        ids.push_back(object->GetId());
    if (!m_layers.AddObjects(list.get(), toRecordedLayers, false))
        return false;
    // A layer may refuse an object (and it is gone): what was pasted is looked up afresh.
    gxObjectUuidIndex index;
    index.Build(&m_layers);
    gxCadObjectList pasted(false);
    gxCadObjectList vectors(false); // the objects other than the copied components' pictures
    for (const UUID& id : ids)
        if (gxCadObject* object = index.Find(id)) {
            pasted.AddTail(object);
            const gxComponentPreview* preview = GetComponentPreview(object);
            if (!preview || std::find(copiedComponents.begin(), copiedComponents.end(),
                                      preview->GetComponentId()) == copiedComponents.end())
                vectors.AddTail(object);
        }
    if (pasted.IsEmpty())
        return false;
    {
        // The copied components leave with their pictures on undo, and come back with them.
        umUndoBatch batch(m_undo, kDocUndoPasteId);
        if (!vectors.IsEmpty())
            AddUndoState(std::make_unique<umVectorCreateState>(kDocUndoPasteId, &vectors));
        if (!copiedComponents.empty())
            AddUndoState(std::make_unique<umComponentsAdded>(kDocUndoPasteId, m_models.get(),
                                                             std::move(copiedComponents)));
    }
    for (gxCadObject* object : pasted)
        m_selection.Add(object, true, true);
    m_selection.GroupSelectionFinished();
    RedrawDrawingView(true);
    UpdateSelectionStatus();
    return true;
}
