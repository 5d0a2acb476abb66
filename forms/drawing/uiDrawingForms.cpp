#include "forms/drawing/uiDrawingForms.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxSnapManager.h"
#include "forms/drawing/SheetForm.h"
#include "forms/drawing/uiBitmapPropertiesDialog.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "forms/drawing/uiGeometrySelectorDialog.h"
#include "forms/drawing/uiGuidePropertiesDialog.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "forms/drawing/uiPolylineForm.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "machining/mcMaterialBlock.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

namespace {
QWidget* DrawingFormsOwner() {
    TolvaneApp* app = TolvaneApp::Instance();
    return app ? app->GetMainFrame() : nullptr;
}

// "Display snapping options dialog" (F4): the snap settings of the open document's view.
class SnapSettingsCommand : public CommandTarget {
public:
    explicit SnapSettingsCommand(TolvaneApp& app) : m_app(app) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        if (id != kSnapSettingsCommand)
            return false;
        update.Enable(!IsAppWorking());
        return true;
    }
    bool RunCommand(int id) override {
        if (id != kSnapSettingsCommand)
            return false;
        if (IsAppWorking())
            return true;
        TolvaneCadDoc* document = m_app.GetTolvaneCadDoc();
        if (!document) {
            utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
            return true;
        }
        uiSnappingDialog dialog(gxSnapManager::Instance(), document, m_app.GetMainFrame());
        utGetUiHooks().DoModal(&dialog);
        return true;
    }

private:
    TolvaneApp& m_app;
};
} // namespace

void uiRegisterDrawingForms(TolvaneApp& app) {
    app.RegisterCommands(std::make_unique<SnapSettingsCommand>(app));
    TolvaneCadDoc::SetGeometrySelectorRunner([&app](TolvaneCadDoc& document, gxGeometryFilter& filter) {
        uiGeometrySelectorDialog dialog(document, filter, false, app.GetMainFrame());
        return utGetUiHooks().DoModal(&dialog) == IDOK;
    });
    // The dialogs below find the application when they run: it may be another one by then.
    TolvaneCadDoc::SetGuidePropertiesRunner([](TolvaneCadDoc& document, gxGuideLine& guide, gxCadView* view) {
        uiGuidePropertiesDialog dialog(guide, view, document, document.IsJobInMM(), DrawingFormsOwner());
        utGetUiHooks().DoModal(&dialog);
    });
    gxCadBitmap::SetPropertiesEditor([](gxCadBitmap& bitmap) {
        TolvaneApp* app = TolvaneApp::Instance();
        uiBitmapPropertiesDialog dialog(bitmap, app ? app->GetTolvaneCadDoc() : nullptr, DrawingFormsOwner());
        utGetUiHooks().DoModal(&dialog);
    });
    // Node editing's position dialog.
    gxSetNodePositionEditor([](gePoint2& position) {
        uiNodePropertiesDialog dialog(position, GetAppMaterialBlock().IsInMM(), DrawingFormsOwner());
        if (utGetUiHooks().DoModal(&dialog) != IDOK || !dialog.IsChanged())
            return false;
        position = dialog.Position();
        return true;
    });
    app.RegisterJobSetupForm([](const JobSetupRequest& request) -> utTaskPanelDlg* {
        if (SheetForm::IsOpen())
            return nullptr;
        SheetFormOptions options;
        switch (request.origin) {
        case JobSetupOrigin::Command:
            options = SheetFormOptions::ForCommand();
            break;
        case JobSetupOrigin::NewDocument:
            options = SheetFormOptions::ForNewDocument();
            break;
        case JobSetupOrigin::OpenedWithoutMaterial:
            options = SheetFormOptions::ForOpenedFile(request.imported);
            break;
        }
        return new SheetForm(&GetAppMaterialBlock(), request.document, options);
    });

    // "Draw Text" opens the box form for one selected block laid out in a box, "Draw Text Within
    // A Vector Box" the plain form for one laid out at an anchor; otherwise each opens its own.
    auto openText = [&app](int commandId) {
        bool blockInBox = false;
        const bool oneBlock = uiTextAutoLayoutForm::GetSelectedTextMode(&blockInBox);
        const bool autoLayout = oneBlock ? blockInBox : commandId == kTextDrawTextInBoxCommand;
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiTextAutoLayoutForm(app.GetTolvaneCadDoc(), autoLayout);
        opening.dialogId = autoLayout ? kTextAutoLayoutDialogId : kTextPlainDialogId;
        opening.titleStringId = autoLayout ? kTextAutoLayoutTitleId : kTextPlainTitleId;
        opening.iconId = opening.dialogId;
        return opening;
    };
    app.RegisterDrawingForm(kTextDrawTextCommand, openText);
    app.RegisterDrawingForm(kTextDrawTextInBoxCommand, openText);

    app.RegisterDrawingForm(kPolylineCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiPolylineForm(app.GetTolvaneCadDoc());
        opening.dialogId = kPolylineDialogId;
        opening.titleStringId = kPolylineTitleId;
        opening.iconId = kPolylineDialogId;
        return opening;
    });
    app.RegisterDrawingForm(kFitVectorsCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiFitVectorsForm(app.GetTolvaneCadDoc());
        opening.dialogId = kFitVectorsDialogId;
        opening.titleStringId = kFitVectorsTitleId;
        opening.iconId = kFitVectorsDialogId;
        return opening;
    });
}
