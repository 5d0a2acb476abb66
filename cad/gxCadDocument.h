#pragma once
#include <memory>

#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

// What the drawing's models, the 2D view and its interactive tools need of the document that
// holds them.  The document implements it; tests use small fixtures.  Every service has a
// harmless default so that a fixture overrides only what its test drives.
class gxCadLayerManager;
class gxSelectionList;
class zeEntityGroup;
class gxViewCanvas;
class gxCadTool;
class gxCadToolManager;
class gxGuideLine;
class gxGuideLineManager;
class gxSnapGrid;
class umUndoRedoState;
struct gxToolCommand;
struct gxMachineBed;

class gxCadDocument {
public:
    virtual ~gxCadDocument() = default;
    // Null when the document has none.
    virtual gxCadLayerManager* GetLayerManager() = 0;
    virtual gxSelectionList* GetSelectionList() = 0;
    // Replaces the selection by the group's objects; false for a null group.  The document's own
    // implementation also redraws its view.  The default is defined with the group (zeEntityGroup.cpp).
    virtual bool SelectEntityGroup(zeEntityGroup* group);

    // The interactive tools of the 2D view; null in a document without tools.
    virtual gxCadToolManager* GetToolManager() { return nullptr; }
    virtual gxCadTool* GetActiveTool() { return nullptr; }
    // Switches on node editing of the selection; false in a document without tools.
    virtual bool ActivateHandleEditTool() { return false; }
    virtual gxGuideLineManager* GetGuideLineManager() { return nullptr; }
    virtual gxSnapGrid* GetSnapGrid() { return nullptr; }

    // Takes the state; marks the document modified and hands it to the undo list.  False (and the
    // state dropped) when the document keeps no undo list or the list refuses it.
    virtual bool AddUndoState(std::unique_ptr<umUndoRedoState> state);

    // The job's material in plan, in job units; empty while the job has no material.
    virtual geBox2 GetMaterialBox2D() const { return geBox2(); }
    // True when the job's lengths are millimetres.
    virtual bool IsJobInMM() const { return true; }

    // Paints the document's layers, guides, snap grid and the active tool into the view.
    virtual void DrawCadData(gxViewCanvas& view) { (void)view; }
    virtual void RedrawDrawingView(bool erase) { (void)erase; }
    // The first 2D view showing the document, or null.
    virtual gxViewCanvas* GetDrawingView() { return nullptr; }

    // The guide line within the view's pick distance of the point, or null.
    virtual gxGuideLine* HitTestGuide(gxViewCanvas& view, const gePoint2& point) {
        (void)view;
        (void)point;
        return nullptr;
    }

    // snapping, guides and the select tool
    // Hands a request the tool does not run itself (delete, group, mirror, menus, dialogs) to
    // the application, which posts it; false when nothing takes it.
    virtual bool PostToolCommand(const gxToolCommand& command) {
        (void)command;
        return false;
    }
    // Node editing offers these for the objects it cannot edit.  The selected text blocks become
    // their outlines, selected; one undo step.
    virtual bool ConvertSelectionTextToCurves() { return false; }
    // The selected groups dissolved (all: nested ones too; toOriginalLayers: members go back to the
    // layers they came from), their members selected.
    virtual bool UngroupSelection(bool all, bool toOriginalLayers) {
        (void)all, (void)toOriginalLayers;
        return false;
    }
    // Refreshes the status bar's read-out of the selection.
    virtual void UpdateSelectionStatus() {}
    // False while a form that owns the drawing (job setup) is open: releases then only end drags.
    virtual bool IsDocumentEditable() const { return true; }

    // 2D view
    // The application's machine bed in job units; false when there is no machine.
    virtual bool GetMachineBed(gxMachineBed& bed) const {
        (void)bed;
        return false;
    }
};
