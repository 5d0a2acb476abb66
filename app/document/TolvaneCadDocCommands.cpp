// The command map of the document's selection, clipboard and vector-editing commands: which
// command runs what, and when each is enabled.
#include "app/document/TolvaneCadDoc.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadView.h"
#include "geometry/zdContour.h"
#include "geometry/zdSpan.h"
#include "text/txtBlock.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

#include <array>
#include <span>

namespace {
constexpr int kVirtualKeyShift = 0x10;
constexpr int kVirtualKeyControl = 0x11;

// The key is polled at the moment a handler runs, and each handler that calls this passes the
// answer on as an option of the document's method.
bool ShiftHeld() {
    return utIsKeyDown(kVirtualKeyShift);
}

// An id without a case of its own falls to Centre, so a new id inside one of the alignment ranges
// of Map would centre until it is given a case here.
TolvaneAlignKind AlignKindOf(int id) {
    switch (id) {
    case kDocCmdAlignLeft:
        return TolvaneAlignKind::Left;
    case kDocCmdAlignRight:
        return TolvaneAlignKind::Right;
    case kDocCmdAlignTop:
        return TolvaneAlignKind::Top;
    case kDocCmdAlignBottom:
        return TolvaneAlignKind::Bottom;
    case kDocCmdAlignCentreHorizontally:
        return TolvaneAlignKind::CentreHorizontally;
    case kDocCmdAlignCentreVertically:
        return TolvaneAlignKind::CentreVertically;
    default:
        return TolvaneAlignKind::Centre;
    }
}

// Join and Close share this mapping, which is why the curve and move-ends ids appear in pairs. Any
// other id gives a straight line, as kDocCmdJoinWithLine does.
int JoinKindOf(int id) {
    switch (id) {
    case kDocCmdJoinWithCurve:
    case kDocCmdCloseWithCurve:
        return kGxJoinSmoothCurve;
    case kDocCmdJoinMoveEnds:
    case kDocCmdCloseMoveEnds:
        return kGxJoinMoveEnds;
    default:
        return kGxJoinLine;
    }
}
} // namespace

// Keeps the handlers and their enabling tests together as static functions that take the document,
// so the table in Map can hold them as plain function pointers. UpdateFamilyCommand and
// RunFamilyCommand both look a command up through Find, so its state and its action come from the
// same row.
struct TolvaneDocFamilyCommands {
    using Run = void (*)(TolvaneCadDoc& doc, int id);
    using Update = bool (*)(TolvaneCadDoc& doc);
    // Both ends of the range are inclusive, so one row can serve a run of neighbouring ids. The
    // handler receives the id and can tell the variants apart by it; the enabling test does not,
    // so the commands of one row are enabled or disabled together.
    struct Entry {
        int first;
        int last;
        Run run;
        Update enabled; // null: always
    };

    static bool NotWorking(TolvaneCadDoc&) { return !IsAppWorking(); }
    static bool HasSelection(TolvaneCadDoc& doc) { return !IsAppWorking() && !doc.m_selection.IsEmpty(); }
    // Copy only looks: it stays enabled while work runs.
    static bool CanCopy(TolvaneCadDoc& doc) { return !doc.m_selection.IsEmpty(); }
    static bool CanExport(TolvaneCadDoc& doc) { return HasSelection(doc) && !doc.IsJobSetupOpen(); }
    static bool CanPaste(TolvaneCadDoc& doc) { return !IsAppWorking() && doc.CanPaste(); }
    // A single open curve qualifies as well as a pair of open contours. Join repeats only the tool
    // test and passes the selection on unexamined.
    static bool CanJoin(TolvaneCadDoc& doc) {
        return doc.IsSelectToolActive() &&
               (IsTwoOpenContourSelection(doc.m_selection) || IsSingleOpenCurveSelection(doc.m_selection));
    }
    // Closing is also offered while handles are being edited; Close switches tools around the work
    // in that case.
    static bool CanClose(TolvaneCadDoc& doc) {
        return (doc.IsSelectToolActive() || doc.IsHandleEditToolActive()) &&
               IsSingleOpenCurveSelection(doc.m_selection);
    }
    static bool CanGroup(TolvaneCadDoc& doc) {
        return doc.IsSelectToolActive() && doc.m_selection.GetCount() > 1;
    }
    // One group or component picture anywhere in the selection is enough, whatever else is
    // selected with it.
    static bool CanUngroup(TolvaneCadDoc& doc) {
        if (!doc.IsSelectToolActive())
            return false;
        for (const gxCadObject* object : std::as_const(doc.m_selection).Objects())
            if (dynamic_cast<const gxCadObjectGroup*>(object) || object->IsComponentPreview())
                return true;
        return false;
    }

    static void SelectAll(TolvaneCadDoc& doc, int) {
        if (IsAppWorking())
            return;
        doc.SelectAllVectors(true, true, true);
        doc.UpdateSelectionStatus();
    }
    static void UnselectAll(TolvaneCadDoc& doc, int) {
        doc.ClearSelection();
        doc.RedrawDrawingView(true);
    }
    static void SelectOpen(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.SelectOpenVectors();
    }
    static void SelectDuplicates(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.SelectDuplicateVectors();
    }
    static void SelectLayer(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.SelectActiveLayerVectors(ShiftHeld());
    }
    // Centres both ways like kDocCmdCentreInMaterial, but without the test for running work, and
    // its row in Map has no enabling test either.
    static void CentreAlways(TolvaneCadDoc& doc, int) { doc.CentreSelectionInMaterial(true, true); }
    static void Centre(TolvaneCadDoc& doc, int id) {
        if (IsAppWorking())
            return;
        // Each one-way command turns the other direction off: the horizontal id passes true and
        // false, the vertical id false and true. kDocCmdCentreInMaterial matches neither
        // comparison and so passes true twice.
        doc.CentreSelectionInMaterial(id != kDocCmdCentreVerticallyInMaterial,
                                      id != kDocCmdCentreHorizontallyInMaterial);
    }
    static void Align(TolvaneCadDoc& doc, int id) { doc.AlignSelection(AlignKindOf(id), ShiftHeld()); }
    static void Delete(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.DeleteSelectedObjects();
    }
    static void Copy(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.DoEditCopy();
    }
    // Needs no test for running work, because DoEditCut makes it itself and also refuses an empty
    // selection.
    static void Cut(TolvaneCadDoc& doc, int) { doc.DoEditCut(); }
    // Shift asks for the recorded layers, which matters only for the program's own block: when the
    // host has a clipboard script, PasteOrRunClipboardScript runs that and drops the flag.
    static void Paste(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.PasteOrRunClipboardScript(ShiftHeld());
    }
    static void Join(TolvaneCadDoc& doc, int id) {
        if (doc.IsSelectToolActive())
            doc.JoinSelectedVectors(JoinKindOf(id));
    }
    static void Close(TolvaneCadDoc& doc, int id) {
        // Remembered before the tool is changed, since the question could not be answered
        // afterwards. Handle editing is resumed even if nothing was closed, as the result of the
        // closing is not looked at.
        const bool nodeEditing = doc.IsHandleEditToolActive();
        if (nodeEditing)
            doc.ActivateSelectTool(false, false);
        doc.CloseSelectedVector(JoinKindOf(id));
        if (nodeEditing)
            doc.ActivateHandleEditTool();
    }
    static void Group(TolvaneCadDoc& doc, int) {
        if (CanGroup(doc))
            doc.GroupSelection();
    }
    static void Ungroup(TolvaneCadDoc& doc, int id) {
        // The second argument is true only for kDocCmdUngroup with Ctrl up. Holding Ctrl therefore
        // gives that command the same value as kDocCmdUngroupToGroupLayer.
        if (CanUngroup(doc))
            doc.UngroupSelection(ShiftHeld(), id == kDocCmdUngroup && !utIsKeyDown(kVirtualKeyControl));
    }
    static void Boolean(TolvaneCadDoc& doc, int id) {
        if (IsAppWorking())
            return;
        // Indexed by the distance from kDocCmdWeld, so the order here must follow the ids:
        // kDocCmdWeld takes entry 0 and the id after it entry 1, Subtract. An id added inside the
        // row's range needs its entry at the same place, or the wrong operation is chosen or the
        // index leaves the array.
        const TolvaneBooleanKind kinds[] = {TolvaneBooleanKind::Weld, TolvaneBooleanKind::Subtract,
                                            TolvaneBooleanKind::Overlap, TolvaneBooleanKind::Difference};
        doc.BooleanSelection(kinds[id - kDocCmdWeld], ShiftHeld());
    }

    static void Export(TolvaneCadDoc& doc, int id) { doc.ExportSelectionCommand(id); }
    static void VectorSelector(TolvaneCadDoc& doc, int) { doc.RunVectorSelector(); }
    static void ZoomSelected(TolvaneCadDoc& doc, int) { doc.ZoomSelected(); }
    static bool HasTextBlock(TolvaneCadDoc& doc) {
        if (IsAppWorking())
            return false;
        for (const gxCadObject* object : std::as_const(doc.m_selection).Objects())
            if (dynamic_cast<const txtBlock*>(object))
                return true;
        return false;
    }
    // One block with at least two lines is enough; blocks of a single line beside it do not
    // disable the command.
    static bool HasTextOfSeveralLines(TolvaneCadDoc& doc) {
        if (IsAppWorking())
            return false;
        for (const gxCadObject* object : std::as_const(doc.m_selection).Objects())
            if (const auto* block = dynamic_cast<const txtBlock*>(object); block && block->GetLineCount() > 1)
                return true;
        return false;
    }
    static bool CanEditProperties(TolvaneCadDoc& doc) {
        return !IsAppWorking() && doc.CanEditSelectedProperties();
    }
    // The enabling test is asked again because RunFamilyCommand does not consult it.
    // BreakIntoLines, ObjectProperties and Group do the same with theirs.
    static void ConvertToCurves(TolvaneCadDoc& doc, int) {
        if (HasTextBlock(doc))
            doc.ConvertSelectionTextToCurves();
    }
    static void BreakIntoLines(TolvaneCadDoc& doc, int) {
        if (HasTextOfSeveralLines(doc))
            doc.ConvertTextBlocksToLines();
    }
    static void ObjectProperties(TolvaneCadDoc& doc, int) {
        // The head is used without a null check, so this relies on CanEditProperties being false
        // for an empty selection.
        if (CanEditProperties(doc))
            doc.m_selection.GetHead()->EditProperties();
    }
    static void DrawPolyline(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.ActivateTool(QStringLiteral("gxDrawSmoothPolylineTool"));
    }
    // Asks the class rather than the document; the unused parameter is there to fit the Update
    // pointer type.
    static bool HasVectorSelector(TolvaneCadDoc&) { return TolvaneCadDoc::HasGeometrySelector(); }
    static void ImportSibling(TolvaneCadDoc& doc, int) {
        if (!IsAppWorking())
            doc.ReadSiblingFile();
    }

    // The span only refers to the table, which is static so that it, and the entries Find points
    // to, outlive the call.
    static std::span<const Entry> Map() {
        // A row with two different ids takes every number between them, so those ids must stay
        // contiguous and free of unrelated commands.
        static const Entry kMap[] = {
            {kDocCmdSelectAllVectors, kDocCmdSelectAllVectors, &SelectAll, &NotWorking},
            {kDocCmdImportSiblingToolpaths, kDocCmdImportSiblingToolpaths, &ImportSibling, &NotWorking},
            {kDocCmdEditSelectAll, kDocCmdEditSelectAll, &SelectAll, &NotWorking},
            {kDocCmdUnselectAll, kDocCmdUnselectAll, &UnselectAll, &NotWorking},
            {kDocCmdSelectOpenVectors, kDocCmdSelectOpenVectors, &SelectOpen, &NotWorking},
            {kDocCmdSelectDuplicateVectors, kDocCmdSelectDuplicateVectors, &SelectDuplicates, &NotWorking},
            {kDocCmdSelectLayerVectors, kDocCmdSelectLayerVectors, &SelectLayer, &NotWorking},
            {kDocCmdCentreInMaterialAlways, kDocCmdCentreInMaterialAlways, &CentreAlways, nullptr},
            {kDocCmdCentreInMaterial, kDocCmdCentreInMaterial, &Centre, &NotWorking},
            {kDocCmdCentreHorizontallyInMaterial, kDocCmdCentreVerticallyInMaterial, &Centre, &NotWorking},
            {kDocCmdAlignRight, kDocCmdAlignLeft, &Align, &NotWorking}, // 32945..32950
            {kDocCmdAlignCentreHorizontally, kDocCmdAlignCentreVertically, &Align, &NotWorking},
            {kDocCmdEditDelete, kDocCmdEditDelete, &Delete, &HasSelection},
            {kDocCmdEditCopy, kDocCmdEditCopy, &Copy, &CanCopy},
            {kDocCmdEditCut, kDocCmdEditCut, &Cut, &HasSelection},
            {kDocCmdEditPaste, kDocCmdEditPaste, &Paste, &CanPaste},
            {kDocCmdJoinWithLine, kDocCmdJoinMoveEnds, &Join, &CanJoin},
            {kDocCmdCloseWithCurve, kDocCmdCloseMoveEnds, &Close, &CanClose},
            {kDocCmdGroup, kDocCmdGroup, &Group, &CanGroup},
            {kDocCmdUngroup, kDocCmdUngroupToGroupLayer, &Ungroup, &CanUngroup},
            {kDocCmdWeld, kDocCmdDifference, &Boolean, nullptr},
            {kDocCmdVectorSelector, kDocCmdVectorSelector, &VectorSelector, &HasVectorSelector},
            {kDocCmdZoomSelected, kDocCmdZoomSelected, &ZoomSelected, nullptr},
            {kDocCmdDrawPolyline, kDocCmdDrawPolyline, &DrawPolyline, &NotWorking},
            {kDocCmdConvertToCurves, kDocCmdConvertToCurves, &ConvertToCurves, &HasTextBlock},
            {kDocCmdBreakTextIntoLines, kDocCmdBreakTextIntoLines, &BreakIntoLines, &HasTextOfSeveralLines},
            {kDocCmdObjectProperties, kDocCmdObjectProperties, &ObjectProperties, &CanEditProperties},
            {kDocCmdExportEps, kDocCmdExportEps, &Export, &CanExport},
            {kDocCmdExportAi, kDocCmdExportAi, &Export, &CanExport},
            {kDocCmdExportDxf, kDocCmdExportDxf, &Export, &CanExport},
        };
        return kMap;
    }

    // The first row that covers the id wins, so ranges should not overlap. For example, 32947 lies
    // within 32945..32950 and yields the Align row.
    static const Entry* Find(int id) {
        for (const Entry& entry : Map())
            if (id >= entry.first && id <= entry.last)
                return &entry;
        return nullptr;
    }
};

// False means the id is not in the table, and update is then left untouched.
bool TolvaneCadDoc::UpdateFamilyCommand(int id, CommandUpdate& update) {
    const TolvaneDocFamilyCommands::Entry* entry = TolvaneDocFamilyCommands::Find(id);
    if (!entry)
        return false;
    update.Enable(!entry->enabled || entry->enabled(*this));
    return true;
}

// Runs the handler without asking the row's enabling test, so a handler that must not run in some
// state has to check that state itself. True means that the id was found, not that the command did
// anything.
bool TolvaneCadDoc::RunFamilyCommand(int id) {
    const TolvaneDocFamilyCommands::Entry* entry = TolvaneDocFamilyCommands::Find(id);
    if (!entry)
        return false;
    entry->run(*this, id);
    return true;
}
