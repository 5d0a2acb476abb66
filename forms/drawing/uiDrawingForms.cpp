/*
 * Connects the drawing forms to the host, mostly as callbacks that build a form when its command
 * is run. It first gives the drawing tools a way to find and close the active form, then registers
 * the geometry selector, the job setup form and the two text commands, which choose between two
 * layouts. The remaining forms come from a table in which each row becomes one registration. No
 * form is created here; the callbacks keep a reference to the host, which therefore has to outlive
 * them.
 */
#include "forms/drawing/uiDrawingForms.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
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

// Every callback captures host by reference, including those stored statically in gxCadTool and
// TolvaneCadDoc, so none of them may be called after the host is gone.
void uiRegisterDrawingForms(TolvaneFormHost& host) {
    // The drawing tools reach the form they work with (the circle tool its circle form ...)
    // as the drawing toolbox's active form.
    gxCadTool::SetOpenFormProvider([&host]() -> QObject* { return host.ActiveDrawingForm(); });
    // Escape and the right button leave a form's tool as its Close button (id 2) does, so the
    // form saves and leaves as it does there.
    gxCadTool::SetOpenFormCloser([&host]() {
        // The return value tells the tool whether there was a form to close: false when none was
        // active, true once one has been asked to close.
        utTaskPanelDlg* form = host.ActiveDrawingForm();
        if (!form)
            return false;
        // Clicking runs whatever the form connected to its button, where closing it through the
        // host directly would skip that. The host closes the form itself only when it has no
        // button with this id.
        if (auto* close = form->Item<QAbstractButton>(kDrawingFormCloseId))
            close->click();
        else
            host.CloseDrawingForm(true);
        return true;
    });
    // Blocks until the dialog is closed, and reports true for OK alone. The filter is passed by
    // reference and belongs to the caller, who must keep it alive for that time.
    TolvaneCadDoc::SetGeometrySelectorRunner([&host](TolvaneCadDoc& document, gxGeometryFilter& filter) {
        uiGeometrySelectorDialog dialog(document, filter, false, host.DialogParent());
        return utGetUiHooks().DoModal(&dialog) == IDOK;
    });
    host.RegisterJobSetupForm([&host](const JobSetupRequest& request) -> utTaskPanelDlg* {
        // One sheet form at a time: a request made while one is open gets null instead of a second
        // form.
        if (SheetForm::IsOpen())
            return nullptr;
        SheetFormOptions options;
        // The origin of the request picks the options. Only the opened-file case looks at
        // request.imported; an origin not listed would keep the default options.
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
        return new SheetForm(host, &GetAppMaterialBlock(), request.document, options);
    });

    // "Draw Text" opens the box form for one selected block laid out in a box, "Draw Text Within
    // A Vector Box" the plain form for one laid out at an anchor; otherwise each opens its own.
    auto openText = [&host](int commandId) {
        bool blockInBox = false;
        const bool oneBlock = uiTextAutoLayoutForm::GetSelectedTextMode(host, &blockInBox);
        const bool autoLayout = oneBlock ? blockInBox : commandId == kTextDrawTextInBoxCommand;
        TolvaneFormHost::DrawingFormOpening opening;
        opening.form = new uiTextAutoLayoutForm(host, host.OpenDocument(), autoLayout);
        // The ids follow autoLayout and not the command, so that the dialog and title match the
        // form actually built. The toolbox and marksModified keep the defaults of the opening.
        opening.dialogId = autoLayout ? kTextAutoLayoutDialogId : kTextPlainDialogId;
        opening.titleStringId = autoLayout ? kTextAutoLayoutTitleId : kTextPlainTitleId;
        opening.iconId = opening.dialogId;
        return opening;
    };
    // Both commands share one callable, which tells them apart by the id passed to it.
    host.RegisterDrawingForm(kTextDrawTextCommand, openText);
    host.RegisterDrawingForm(kTextDrawTextInBoxCommand, openText);

    // Every other form has a command of its own.  The transformation, array, measure and copy-along
    // forms fold the command groups away under them; the others stand alone in the toolbox.
    using Box = TolvaneFormHost::DrawingFormToolbox;
    // One row holds what the host needs to open a form. The commands here have a fixed form each,
    // unlike the text commands above, which is why those are not in the table.
    struct FormRow {
        int command;
        // A plain function pointer, so the lambdas in the rows cannot capture anything; the host
        // and document come in as arguments when the form is opened.
        utTaskPanelDlg* (*make)(TolvaneFormHost& host, TolvaneCadDoc* document);
        // The icon normally has the same id as the dialog; the ellipse row gives its command id
        // instead, so iconId cannot be derived from dialogId.
        int dialogId, titleId, iconId;
        Box toolbox;
        // Not a sign of whether a form can change the drawing: the distort form adds and deletes
        // objects and still has false here.
        bool marksModified;
    };
    const FormRow rows[] = {
        {kMoveCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new MoveForm(h, d); },
         kMoveDialogId, kMoveTitleId, kMoveDialogId, Box::Form, true},
        {kSizeCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new SizeForm(h, d); },
         kSizeDialogId, kSizeTitleId, kSizeDialogId, Box::Form, true},
        {kRotateCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new RotateForm(h, d); },
         kRotateDialogId, kRotateTitleId, kRotateDialogId, Box::Form, true},
        {kMirrorCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new MirrorForm(h, d); },
         kMirrorDialogId, kMirrorTitleId, kMirrorDialogId, Box::Form, true},
        {kBlockCopyCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new BlockCopyForm(h, d); },
         kBlockCopyDialogId, kBlockCopyTitleId, kBlockCopyDialogId, Box::Form, true},
        {kMeasureCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiMeasureForm(h, d); },
         kMeasureDialogId, kMeasureTitleId, kMeasureDialogId, Box::Form, false},
        {kCopyAlongCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* {
             return new uiPasteAlongVectors(h, d);
         },
         kCopyAlongDialogId, kCopyAlongTitleId, kCopyAlongDialogId, Box::Form, false},
        {kCircleCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new CCircleForm(h, d); },
         kCircleDialogId, kCircleTitleId, kCircleDialogId, Box::Drawing, false},
        {kRectangleCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* {
             // Rectangle and ellipse are the same class; the last argument, true here and false in
             // the ellipse row, selects which one it draws.
             return new RectangleEllipseForm(h, d, true);
         },
         kRectangleDialogId, kRectangleTitleId, kRectangleDialogId, Box::Drawing, true},
        {kEllipseCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* {
             return new RectangleEllipseForm(h, d, false);
         },
         kEllipseDialogId, kEllipseTitleId, kEllipseCommand, Box::Drawing, true},
        {kPolygonCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new PolygonForm(h, d); },
         kPolygonDialogId, kPolygonTitleId, kPolygonDialogId, Box::Drawing, false},
        {kStarCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new StarForm(h, d); },
         kStarDialogId, kStarTitleId, kStarDialogId, Box::Drawing, false},
        {kWrapTextCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiWrapTextDialog(h, d); },
         kWrapTextDialogId, kWrapTextTitleId, kWrapTextDialogId, Box::Drawing, false},
        {kOffsetCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new COffsetForm(h, d); },
         kOffsetDialogId, kOffsetTitleId, kOffsetDialogId, Box::Drawing, false},
        {kJoinCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new JoinForm(h, d); },
         kJoinDialogId, kJoinTitleId, kJoinDialogId, Box::Drawing, true},
        {kFilletCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiFilletForm(h, d); },
         kFilletDialogId, kFilletTitleId, kFilletDialogId, Box::Drawing, false},
        {kTrimCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiTrimForm(h, d); },
         kTrimDialogId, kTrimTitleId, kTrimDialogId, Box::Drawing, false},
        {kCurveFitCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiCurveFitForm(h, d); },
         kCurveFitDialogId, kCurveFitTitleId, kCurveFitDialogId, Box::Drawing, false},
        {kDistortCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* {
             // This form starts listening to the selection in its constructor, so it must be built
             // when it is opened and not at registration.
             return new uiDistortComponentDialog(h, d);
         },
         kDistortDialogId, kDistortTitleId, kDistortDialogId, Box::Drawing, false},
        {kNestCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiNestingForm(h, d); },
         kNestDialogId, kNestTitleId, kNestDialogId, Box::Drawing, false},
        {kFitVectorsCommand,
         [](TolvaneFormHost& h, TolvaneCadDoc* d) -> utTaskPanelDlg* { return new uiFitVectorsForm(h, d); },
         kFitVectorsDialogId, kFitVectorsTitleId, kFitVectorsDialogId, Box::Drawing, true},
    };
    // Each row is captured by value, since the table is local and gone once this function returns.
    // The command id passed in is ignored, as the row already belongs to one command.
    for (const FormRow& row : rows)
        host.RegisterDrawingForm(row.command, [&host, row](int) {
            TolvaneFormHost::DrawingFormOpening opening;
            // The document is looked up on every opening, so a form gets the one open at that
            // moment and not the one open at registration.
            opening.form = row.make(host, host.OpenDocument());
            opening.dialogId = row.dialogId;
            opening.titleStringId = row.titleId;
            opening.iconId = row.iconId;
            opening.toolbox = row.toolbox;
            opening.marksModified = row.marksModified;
            return opening;
        });
    // The tool dialogs and plate production register themselves with the same host in functions of
    // their own, so their commands are not found in the table above.
    uiRegisterToolDialogs(host);
    uiRegisterPlateProduction(host);
}
