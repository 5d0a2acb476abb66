#pragma once
// The document as the model manager's host: the job's grid from the application's material
// block, the global drawable list, the document's views and the program's message boxes.
#include "model/cmModelHost.h"

class TolvaneDocModelSide;

class TolvaneDocModelHost : public cmModelHost {
public:
    // `cellCount`: the job grid's cells as JobModelGridOptions::cellCount takes them.
    TolvaneDocModelHost(TolvaneDocModelSide& document, int cellCount)
        : m_document(document), m_cellCount(cellCount) {}

    bool GetJobModelGrid(geBox3& box, int& nx, int& ny) override;
    bool GetMaterialLevels(double& top, double& thickness) override;
    utDiagnosticSink& Diagnostics() override;
    z3dDrawableList* DrawableList() override;
    void Redraw3dView() override;
    void RedrawDrawingView(bool erase) override;
    bool ShowTimingInfo() override;
    umUndoRedoManager* UndoManager() override;
    void SetModified() override;
    bool IsWorkingModelPreviewShown() override;
    double DefaultTolerance() override;
    gxCadLayerManager* Layers() override;
    gxSelectionList* Selection() override;
    void ForgetDrawingObject(gxCadObject& object) override;
    std::unique_ptr<gxCadObject> MakeComponentPreview(cmObjectNode& node) override;
    QString FindSimulationTexturePath(const QString& name) override;
    std::unique_ptr<z3dTextureImage> ReadTextureImage(const QString& path) override;

private:
    TolvaneDocModelSide& m_document;
    int m_cellCount;
};
