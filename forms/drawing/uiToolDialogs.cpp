#include "forms/drawing/uiToolDialogs.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxSnapManager.h"
#include "forms/drawing/uiBitmapPropertiesDialog.h"
#include "forms/drawing/uiGuidePropertiesDialog.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "forms/drawing/uiPolylineForm.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "machining/mcMaterialBlock.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

namespace {
QWidget* DrawingFormsOwner() {
    TolvaneApp* app = TolvaneApp::Instance();
    return app ? app->GetMainFrame() : nullptr;
}

// "Display snapping options dialog" (F4): the snap settings of the open document's view.
class ToolDialogCommands : public CommandTarget {
public:
    explicit ToolDialogCommands(TolvaneApp& app) : m_app(app) {}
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

void uiRegisterToolDialogs(TolvaneApp& app) {
    app.RegisterCommands(std::make_unique<ToolDialogCommands>(app));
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
    app.RegisterDrawingForm(kPolylineCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiPolylineForm(app.GetTolvaneCadDoc());
        opening.dialogId = kPolylineDialogId;
        opening.titleStringId = kPolylineTitleId;
        opening.iconId = kPolylineDialogId;
        return opening;
    });
}
