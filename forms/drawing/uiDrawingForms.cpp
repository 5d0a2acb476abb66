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
#include "forms/drawing/uiFilletForm.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "forms/drawing/uiGeometrySelectorDialog.h"
#include "forms/drawing/uiMeasureForm.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "forms/drawing/uiToolDialogs.h"
#include "forms/drawing/uiTrimForm.h"
#include "forms/drawing/uiWrapTextDialog.h"
#include "machining/mcMaterialBlock.h"
#include "util/utUiHooks.h"

void uiRegisterDrawingForms(TolvaneApp& app) {
    // The drawing tools reach the form they work with (the circle tool its circle form ...)
    // as the drawing toolbox's active form.
    gxCadTool::SetOpenFormProvider([]() -> QObject* {
        TolvaneApp* running = TolvaneApp::Instance();
        MainFrame* frame = running ? running->GetMainFrame() : nullptr;
        return frame ? frame->DrawingToolbox()->GetActiveForm() : nullptr;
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

    // The transformation and array forms fold the command groups away under them.
    auto registerTransform = [&app](int commandId, auto makeForm, int dialogId, int titleId) {
        app.RegisterDrawingForm(commandId, [&app, makeForm, dialogId, titleId](int) {
            TolvaneApp::DrawingFormOpening opening;
            opening.form = makeForm(app.GetTolvaneCadDoc());
            opening.dialogId = dialogId;
            opening.titleStringId = titleId;
            opening.iconId = dialogId;
            opening.toolbox = TolvaneApp::DrawingFormToolbox::Form;
            opening.marksModified = true;
            return opening;
        });
    };
    registerTransform(
        kMoveCommand, [](TolvaneCadDoc* document) { return new MoveForm(document); }, kMoveDialogId,
        kMoveTitleId);
    registerTransform(
        kSizeCommand, [](TolvaneCadDoc* document) { return new SizeForm(document); }, kSizeDialogId,
        kSizeTitleId);
    registerTransform(
        kRotateCommand, [](TolvaneCadDoc* document) { return new RotateForm(document); }, kRotateDialogId,
        kRotateTitleId);
    registerTransform(
        kMirrorCommand, [](TolvaneCadDoc* document) { return new MirrorForm(document); }, kMirrorDialogId,
        kMirrorTitleId);
    registerTransform(
        kBlockCopyCommand, [](TolvaneCadDoc* document) { return new BlockCopyForm(document); },
        kBlockCopyDialogId, kBlockCopyTitleId);
    app.RegisterDrawingForm(kMeasureCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiMeasureForm(app.GetTolvaneCadDoc());
        opening.dialogId = kMeasureDialogId;
        opening.titleStringId = kMeasureTitleId;
        opening.iconId = kMeasureDialogId;
        opening.toolbox = TolvaneApp::DrawingFormToolbox::Form;
        return opening;
    });
    app.RegisterDrawingForm(kCopyAlongCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiPasteAlongVectors(app.GetTolvaneCadDoc());
        opening.dialogId = kCopyAlongDialogId;
        opening.titleStringId = kCopyAlongTitleId;
        opening.iconId = kCopyAlongDialogId;
        opening.toolbox = TolvaneApp::DrawingFormToolbox::Form;
        return opening;
    });

    app.RegisterDrawingForm(kCircleCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new CCircleForm(app.GetTolvaneCadDoc());
        opening.dialogId = kCircleDialogId;
        opening.titleStringId = kCircleTitleId;
        opening.iconId = kCircleDialogId;
        return opening;
    });
    // Rectangle and ellipse share one form; opening it marks the job modified.
    auto openShape = [&app](int commandId) {
        const bool rectangle = commandId == kRectangleCommand;
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new RectangleEllipseForm(app.GetTolvaneCadDoc(), rectangle);
        opening.dialogId = rectangle ? kRectangleDialogId : kEllipseDialogId;
        opening.titleStringId = rectangle ? kRectangleTitleId : kEllipseTitleId;
        opening.iconId = rectangle ? kRectangleDialogId : kEllipseCommand;
        opening.marksModified = true;
        return opening;
    };
    app.RegisterDrawingForm(kRectangleCommand, openShape);
    app.RegisterDrawingForm(kEllipseCommand, openShape);

    app.RegisterDrawingForm(kPolygonCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new PolygonForm(app.GetTolvaneCadDoc());
        opening.dialogId = kPolygonDialogId;
        opening.titleStringId = kPolygonTitleId;
        opening.iconId = kPolygonDialogId;
        return opening;
    });
    app.RegisterDrawingForm(kStarCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new StarForm(app.GetTolvaneCadDoc());
        opening.dialogId = kStarDialogId;
        opening.titleStringId = kStarTitleId;
        opening.iconId = kStarDialogId;
        return opening;
    });
    app.RegisterDrawingForm(kWrapTextCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiWrapTextDialog(app.GetTolvaneCadDoc());
        opening.dialogId = kWrapTextDialogId;
        opening.titleStringId = kWrapTextTitleId;
        opening.iconId = kWrapTextDialogId;
        return opening;
    });
    app.RegisterDrawingForm(kOffsetCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new COffsetForm(app.GetTolvaneCadDoc());
        opening.dialogId = kOffsetDialogId;
        opening.titleStringId = kOffsetTitleId;
        opening.iconId = kOffsetDialogId;
        return opening;
    });

    // Join, fillet, trim and curve fit each stand alone in the toolbox; opening the join form
    // marks the job modified.
    auto registerRepair = [&app](int commandId, auto makeForm, int dialogId, int titleId,
                                 bool marksModified) {
        app.RegisterDrawingForm(commandId, [&app, makeForm, dialogId, titleId, marksModified](int) {
            TolvaneApp::DrawingFormOpening opening;
            opening.form = makeForm(app.GetTolvaneCadDoc());
            opening.dialogId = dialogId;
            opening.titleStringId = titleId;
            opening.iconId = dialogId;
            opening.marksModified = marksModified;
            return opening;
        });
    };
    registerRepair(
        kJoinCommand, [](TolvaneCadDoc* document) { return new JoinForm(document); }, kJoinDialogId,
        kJoinTitleId, true);
    registerRepair(
        kFilletCommand, [](TolvaneCadDoc* document) { return new uiFilletForm(document); }, kFilletDialogId,
        kFilletTitleId, false);
    registerRepair(
        kTrimCommand, [](TolvaneCadDoc* document) { return new uiTrimForm(document); }, kTrimDialogId,
        kTrimTitleId, false);
    registerRepair(
        kCurveFitCommand, [](TolvaneCadDoc* document) { return new uiCurveFitForm(document); },
        kCurveFitDialogId, kCurveFitTitleId, false);

    app.RegisterDrawingForm(kFitVectorsCommand, [&app](int) {
        TolvaneApp::DrawingFormOpening opening;
        opening.form = new uiFitVectorsForm(app.GetTolvaneCadDoc());
        opening.dialogId = kFitVectorsDialogId;
        opening.titleStringId = kFitVectorsTitleId;
        opening.iconId = kFitVectorsDialogId;
        return opening;
    });
    uiRegisterToolDialogs(app);
}
