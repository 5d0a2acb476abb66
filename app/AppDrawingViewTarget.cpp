/*
 * Answers the zoom and print commands for the 2D drawing in the main frame's current child window.
 * UpdateCommand and RunCommand both need an id from one shared list and a drawing view found at
 * that moment; when either is missing they return false and leave the command unanswered. Prints
 * then go to the application's printer and zooms to the view itself.
 */
#include "app/AppDrawingViewTarget.h"

#include "app/AppPrinting.h"
#include "app/MainFrame.h"
#include "cad/gui/gxCadViewWidget.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
enum AppDrawingViewTargetCommand : int {
    kAppViewCmdPrint = 57607,
    kAppViewCmdPrintDirect = 57608,
    kAppViewCmdPrintPreview = 57609,
};

bool AppDrawingViewTargetHandles(int id) {
    switch (id) {
    case kGxCmdZoomToDrawing:
    case kGxCmdZoomMachineBed:
    case kAppViewCmdPrint:
    case kAppViewCmdPrintDirect:
    case kAppViewCmdPrintPreview:
        return true;
    default:
        return false;
    }
}
} // namespace

gxCadViewWidget* AppDrawingViewTarget::ActiveDrawingView(const MainFrame* frame) {
    const QMdiArea* area = frame ? frame->MdiArea() : nullptr;
    if (!area)
        return nullptr;
    // A child made while the main window was inactive has never been activated, yet it is the
    // frame's active child: the most recent one then stands in.
    const QMdiSubWindow* child = area->currentSubWindow();
    if (!child) {
        // In activation order the latest window comes last, hence back() and not front().
        const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        child = children.isEmpty() ? nullptr : children.back();
    }
    // A child window holding another kind of widget gives null, so these commands are refused
    // there.
    return child ? dynamic_cast<gxCadViewWidget*>(child->widget()) : nullptr;
}

bool AppDrawingViewTarget::UpdateCommand(int id, CommandUpdate& update) {
    if (!AppDrawingViewTargetHandles(id) || !ActiveDrawingView(m_frame()))
        return false;
    update.Enable(true);
    return true;
}

bool AppDrawingViewTarget::RunCommand(int id) {
    gxCadViewWidget* widget = ActiveDrawingView(m_frame());
    if (!AppDrawingViewTargetHandles(id) || !widget)
        return false;
    switch (id) {
    case kAppViewCmdPrint:
    case kAppViewCmdPrintDirect:
        // Both print ids share this call and differ only in the last argument: 57607 passes true,
        // 57608 passes false.
        m_printing().Print(widget->View(), m_frame(), id == kAppViewCmdPrint);
        return true;
    case kAppViewCmdPrintPreview:
        m_printing().Preview(widget->View(), m_frame());
        return true;
    default:
        // Only the two zoom ids get here, as the list above has turned away everything else.
        return widget->View().RunCommand(id);
    }
}
