#include "forms/drawing/uiDrawingForms.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadTool.h"
#include "forms/drawing/BlockCopyForm.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/COffsetForm.h"
#include "forms/drawing/JoinForm.h"
#include "forms/drawing/MirrorForm.h"
#include "forms/drawing/MoveForm.h"
#include "forms/drawing/PolygonStarForms.h"
#include "forms/drawing/RectangleEllipseForm.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SheetForm.h"
#include "forms/drawing/SizeForm.h"
#include "forms/drawing/uiCurveFitForm.h"
#include "forms/drawing/uiDistortComponentDialog.h"
#include "forms/drawing/uiFilletForm.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "forms/drawing/uiGeometrySelectorDialog.h"
#include "forms/drawing/uiMeasureForm.h"
#include "forms/drawing/uiNestingForm.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "forms/drawing/uiPlateProductionDialog.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "forms/drawing/uiToolDialogs.h"
#include "forms/drawing/uiTrimForm.h"
#include "forms/drawing/uiWrapTextDialog.h"
#include "machining/mcMaterialBlock.h"
#include "util/utUiHooks.h"

#include <QAbstractButton>

namespace {
// The Close button of every drawing form.
constexpr int kDrawingFormCloseId = 2;
} // namespace

void uiRegisterDrawingForms(TolvaneApp& app) {
    // The drawing tools reach the form they work with (the circle tool its circle form ...)
    // as the drawing toolbox's active form.
    gxCadTool::SetOpenFormProvider([]() -> QObject* {
        TolvaneApp* running = TolvaneApp::Instance();
        MainFrame* frame = running ? running->GetMainFrame() : nullptr;
        return frame ? frame->DrawingToolbox()->GetActiveForm() : nullptr;
    });
    // Escape and the right button leave a form's tool as its Close button (id 2) does, so the
    // form saves and leaves as it does there.
    gxCadTool::SetOpenFormCloser([]() {
        TolvaneApp* running = TolvaneApp::Instance();
        MainFrame* frame = running ? running->GetMainFrame() : nullptr;
        utTaskPanelDlg* form = frame ? frame->DrawingToolbox()->GetActiveForm() : nullptr;
        if (!form)
            return false;
        if (auto* close = form->Item<QAbstractButton>(kDrawingFormCloseId))
            close->click();
        else
            frame->CloseDrawingForm(true);
        return true;
    });
    TolvaneCadDoc::SetGeometrySelectorRunner([&app](TolvaneCadDoc& document, gxGeometryFilter& filter) {
        uiGeometrySelectorDialog dialog(document, filter, false, app.GetMainFrame());
        return utGetUiHooks().DoModal(&dialog) == IDOK;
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

    // Every other form has a command of its own.  The transformation, array, measure and copy-along
    // forms fold the command groups away under them; the others stand alone in the toolbox.
    using Box = TolvaneApp::DrawingFormToolbox;
    struct FormRow {
        int command;
        utTaskPanelDlg* (*make)(TolvaneCadDoc* document);
        int dialogId, titleId, iconId;
        Box toolbox;
        bool marksModified;
    };
    const FormRow rows[] = {
        {kMoveCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new MoveForm(d); }, kMoveDialogId,
         kMoveTitleId, kMoveDialogId, Box::Form, true},
        {kSizeCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new SizeForm(d); }, kSizeDialogId,
         kSizeTitleId, kSizeDialogId, Box::Form, true},
        {kRotateCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new RotateForm(d); },
         kRotateDialogId, kRotateTitleId, kRotateDialogId, Box::Form, true},
        {kMirrorCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new MirrorForm(d); },
         kMirrorDialogId, kMirrorTitleId, kMirrorDialogId, Box::Form, true},
        {kBlockCopyCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new BlockCopyForm(d); },
         kBlockCopyDialogId, kBlockCopyTitleId, kBlockCopyDialogId, Box::Form, true},
        {kMeasureCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiMeasureForm(d); },
         kMeasureDialogId, kMeasureTitleId, kMeasureDialogId, Box::Form, false},
        {kCopyAlongCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiPasteAlongVectors(d); },
         kCopyAlongDialogId, kCopyAlongTitleId, kCopyAlongDialogId, Box::Form, false},
        {kCircleCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new CCircleForm(d); },
         kCircleDialogId, kCircleTitleId, kCircleDialogId, Box::Drawing, false},
        {kRectangleCommand,
         [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new RectangleEllipseForm(d, true); },
         kRectangleDialogId, kRectangleTitleId, kRectangleDialogId, Box::Drawing, true},
        {kEllipseCommand,
         [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new RectangleEllipseForm(d, false); },
         kEllipseDialogId, kEllipseTitleId, kEllipseCommand, Box::Drawing, true},
        {kPolygonCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new PolygonForm(d); },
         kPolygonDialogId, kPolygonTitleId, kPolygonDialogId, Box::Drawing, false},
        {kStarCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new StarForm(d); }, kStarDialogId,
         kStarTitleId, kStarDialogId, Box::Drawing, false},
        {kWrapTextCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiWrapTextDialog(d); },
         kWrapTextDialogId, kWrapTextTitleId, kWrapTextDialogId, Box::Drawing, false},
        {kOffsetCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new COffsetForm(d); },
         kOffsetDialogId, kOffsetTitleId, kOffsetDialogId, Box::Drawing, false},
        {kJoinCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new JoinForm(d); }, kJoinDialogId,
         kJoinTitleId, kJoinDialogId, Box::Drawing, true},
        {kFilletCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiFilletForm(d); },
         kFilletDialogId, kFilletTitleId, kFilletDialogId, Box::Drawing, false},
        {kTrimCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiTrimForm(d); }, kTrimDialogId,
         kTrimTitleId, kTrimDialogId, Box::Drawing, false},
        {kCurveFitCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiCurveFitForm(d); },
         kCurveFitDialogId, kCurveFitTitleId, kCurveFitDialogId, Box::Drawing, false},
        {kDistortCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiDistortComponentDialog(d); },
         kDistortDialogId, kDistortTitleId, kDistortDialogId, Box::Drawing, false},
        {kNestCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiNestingForm(d); },
         kNestDialogId, kNestTitleId, kNestDialogId, Box::Drawing, false},
        {kFitVectorsCommand, [](TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiFitVectorsForm(d); },
         kFitVectorsDialogId, kFitVectorsTitleId, kFitVectorsDialogId, Box::Drawing, true},
    };
    for (const FormRow& row : rows)
        app.RegisterDrawingForm(row.command, [&app, row](int) {
            TolvaneApp::DrawingFormOpening opening;
            opening.form = row.make(app.GetTolvaneCadDoc());
            opening.dialogId = row.dialogId;
            opening.titleStringId = row.titleId;
            opening.iconId = row.iconId;
            opening.toolbox = row.toolbox;
            opening.marksModified = row.marksModified;
            return opening;
        });
    uiRegisterToolDialogs(app);
    uiRegisterPlateProduction(app);
}
