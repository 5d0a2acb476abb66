#include "app/AppDrawingViewTarget.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "cad/gui/gxCadViewWidget.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
bool AppDrawingViewTargetHandles(int id) {
    return id == kGxCmdZoomMachineBed;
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
        const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        child = children.isEmpty() ? nullptr : children.back();
    }
    return child ? dynamic_cast<gxCadViewWidget*>(child->widget()) : nullptr;
}

bool AppDrawingViewTarget::UpdateCommand(int id, CommandUpdate& update) {
    if (!AppDrawingViewTargetHandles(id) || !ActiveDrawingView(m_app.GetMainFrame()))
        return false;
    update.Enable(true);
    return true;
}

bool AppDrawingViewTarget::RunCommand(int id) {
    gxCadViewWidget* widget = ActiveDrawingView(m_app.GetMainFrame());
    if (!AppDrawingViewTargetHandles(id) || !widget)
        return false;
    return widget->View().RunCommand(id);
}
