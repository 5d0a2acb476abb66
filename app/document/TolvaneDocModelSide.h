#pragma once
// What the document's model parts (its model host and its component previews) ask of the
// document beyond a drawing document's own: its undo list, its 3D view, its tolerance and its
// modified flag.  The document implements it, so the parts never include the document itself.
#include "cad/gxCadDocument.h"

class umUndoRedoManager;

class TolvaneDocModelSide : public gxCadDocument {
public:
    virtual umUndoRedoManager& GetUndoManager() = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    // The drawing tolerance in job units.
    virtual double GetDefaultTolerance() const = 0;
    virtual void Redraw3dView() = 0;
    // The 3D view shows the working model's preview.
    virtual bool IsWorkingModelPreviewShown() const = 0;
};
