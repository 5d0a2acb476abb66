/*
 * Connects the drawing tools' dialogs to the application in one call. The snap settings arrive as
 * a command target that does nothing while the application is working and beeps when no document
 * is open. The guide, bitmap and node dialogs are installed as callbacks that build a modal dialog
 * on the stack when they run, and the polyline form as a factory the host calls for its command.
 * The command target and the callbacks hold the host by reference, so the host must outlive them.
 */
#include "forms/drawing/uiToolDialogs.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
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
// "Display snapping options dialog" (F4): the snap settings of the open document's view.
class ToolDialogCommands : public CommandTarget {
public:
    explicit ToolDialogCommands(TolvaneFormHost& host) : m_host(host) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        if (id != kSnapSettingsCommand)
            return false;
        update.Enable(!IsAppWorking());
        return true;
    }
    bool RunCommand(int id) override {
        if (id != kSnapSettingsCommand)
            return false;
        // Tested again here, since a command can be run without its state having been updated
        // first. The id is this target's own, so the answer is true although no dialog opens.
        if (IsAppWorking())
            return true;
        TolvaneCadDoc* document = m_host.OpenDocument();
        if (!document) {
            utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
            return true;
        }
        uiSnappingDialog dialog(gxSnapManager::Instance(), document, m_host.DialogParent());
        utGetUiHooks().DoModal(&dialog);
        return true;
    }

private:
    TolvaneFormHost& m_host;
};
} // namespace

void uiRegisterToolDialogs(TolvaneFormHost& host) {
    host.RegisterCommands(std::make_unique<ToolDialogCommands>(host));
    // The dialogs below ask the host when they run: the application may be another one by then.
    TolvaneCadDoc::SetGuidePropertiesRunner(
        [&host](TolvaneCadDoc& document, gxGuideLine& guide, gxCadView* view) {
            uiGuidePropertiesDialog dialog(guide, view, document, document.IsJobInMM(), host.DialogParent());
            utGetUiHooks().DoModal(&dialog);
        });
    gxCadBitmap::SetPropertiesEditor([&host](gxCadBitmap& bitmap) {
        uiBitmapPropertiesDialog dialog(bitmap, host.OpenDocument(), host.DialogParent());
        utGetUiHooks().DoModal(&dialog);
    });
    // Node editing's position dialog.
    gxSetNodePositionEditor([&host](gePoint2& position) {
        // Cancel, or OK without a change, returns false and leaves the caller's position as it
        // was. The new position is written back only after a changed OK.
        uiNodePropertiesDialog dialog(position, GetAppMaterialBlock().IsInMM(), host.DialogParent());
        if (utGetUiHooks().DoModal(&dialog) != IDOK || !dialog.IsChanged())
            return false;
        position = dialog.Position();
        return true;
    });
    host.RegisterDrawingForm(kPolylineCommand, [&host](int) {
        TolvaneFormHost::DrawingFormOpening opening;
        // The form gets no parent here and travels to the caller in the opening record; nothing in
        // this function deletes it.
        opening.form = new uiPolylineForm(host, host.OpenDocument());
        opening.dialogId = kPolylineDialogId;
        opening.titleStringId = kPolylineTitleId;
        opening.iconId = kPolylineDialogId;
        return opening;
    });
}
