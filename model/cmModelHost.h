#pragma once
// What the model manager needs of the job it belongs to, without knowing the document: the
// job's model grid, where to draw, where messages and questions go and the job's display switches.  The
// document implements it; tests implement it with a fixed grid.
#include "cad/gxCadObject.h"
#include "geometry/geBox3.h"
#include "model/z3dTextureImage.h"

#include <QString>
#include <memory>

class cmObjectNode;
class gxCadLayerManager;
class gxSelectionList;
class umUndoRedoManager;
class utDiagnosticSink;
class z3dDrawableList;

class cmModelHost {
public:
    virtual ~cmModelHost() = default;

    // The job material's box and a grid of about square cells over it (no margin, the default
    // cell count); false (nx = ny = 0) without a material block.
    virtual bool GetJobModelGrid(geBox3& box, int& nx, int& ny) = 0;
    // The job material's top Z and its thickness (job units), which the simulation grid starts
    // from; false without a material block.
    virtual bool GetMaterialLevels(double& /*top*/, double& /*thickness*/) { return false; }
    // Where messages go (allocation failures of the models) and where the component operations
    // ask their questions.
    virtual utDiagnosticSink& Diagnostics() = 0;
    // The list the composite model draws in (null: not drawn).
    virtual z3dDrawableList* DrawableList() { return nullptr; }
    // Makes the 3D view appear when it does not exist yet.
    virtual void Show3dView() {}
    virtual void Redraw3dView() {}
    virtual void RedrawDrawingView(bool /*erase*/) {}
    // The timing-display option: renders report how long they took.
    virtual bool ShowTimingInfo() { return false; }
    // The file of a simulation texture of that name (empty: none).
    virtual QString FindSimulationTexturePath(const QString& /*name*/) { return {}; }
    // The picture file as a texture (its grid size the picture's); null when it cannot be read.
    virtual std::unique_ptr<z3dTextureImage> ReadTextureImage(const QString& /*path*/) { return nullptr; }
    // Where the component operations record their undo states (null: they record none).
    virtual umUndoRedoManager* UndoManager() { return nullptr; }
    // The job changed (a component was made, deleted or edited).
    virtual void SetModified() {}
    // The switch of the working model's 2D preview: while it is on, every rebuild redraws the
    // edit grid into the preview picture.
    virtual bool IsWorkingModelPreviewShown() { return false; }
    // The job's default tolerance (job units): pictures placed on the drawing frame with it.
    virtual double DefaultTolerance() { return 0.001; }

    // ---- the components' drawing objects ------------------------------------------------------
    // The drawing's layers, which hold them (null: the job draws none).
    virtual gxCadLayerManager* Layers() { return nullptr; }
    // The 2D preview of a top-level component (null when the job makes none).
    virtual std::unique_ptr<gxCadObject> MakeComponentPreview(cmObjectNode& /*node*/) { return nullptr; }
    // The drawing's selection, which holds previews (null: none).
    virtual gxSelectionList* Selection() { return nullptr; }
    // The object is about to leave its layer for good: forget it (the selection holds it).
    virtual void ForgetDrawingObject(gxCadObject& /*object*/) {}
};
