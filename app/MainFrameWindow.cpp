// The main frame's window behaviour: keeping the MDI children in proportion when the frame is
// resized, files dropped on the window, and the docking layout kept in the settings.
#include "app/MainFrame.h"

#include "app/MainFrameHost.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneMdiClient.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "util/AppDefaults.h"
#include "util/utSettings.h"

#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QResizeEvent>
#include <QUrl>
#include <algorithm>

namespace {
enum MainFrameWindowSizeType { kSizeRestored = 0, kSizeMinimised = 1, kSizeMaximised = 2 };
// Below this many pixels either way the client is too small to lay the children out in.
constexpr int kMainFrameWindowMinClientPixels = 100;
constexpr int kMainFrameWindowZoomToFitCommand = 32800;
constexpr const char* kMainFrameWindowLayoutSection = "DockingPaneLayouts";
constexpr const char* kMainFrameWindowLayoutKey = "AppPaneLayout";
// A sibling product's model file, read into the open job rather than opened as one.
constexpr const char* kMainFrameWindowModelSuffix = ".Z3M";

// The child's new edge: its share of the old client length, capped at the whole, of the new.
int MainFrameWindowScaleEdge(int edge, int oldLength, int newLength) {
    return int(std::min(1.0, double(edge) / oldLength) * newLength + 0.5);
}

QStringList MainFrameWindowLocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}
} // namespace

// ---- Resizing -----------------------------------------------------------------------------------

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (m_mdiArea && watched == m_mdiArea->viewport() && event->type() == QEvent::Resize) {
        m_clientSizeBeforeResize = static_cast<QResizeEvent*>(event)->oldSize();
        m_frameSizeAtClientResize = size();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!m_mdiArea)
        return;
    // The layout resized the client before this handler runs; its old size was noted then.
    const QSize newClient = m_mdiArea->viewport()->size();
    const QSize oldClient = m_frameSizeAtClientResize == event->size() ? m_clientSizeBeforeResize : newClient;
    const int type = isMinimized() ? kSizeMinimised : (isMaximized() ? kSizeMaximised : kSizeRestored);
    OnSize(type, oldClient, newClient);
}

void MainFrame::OnSize(int type, const QSize& oldClient, const QSize& newClient) {
    if (!m_mdiArea || (type != kSizeRestored && type != kSizeMaximised))
        return;
    QMdiSubWindow* active = m_mdiArea->currentSubWindow();
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
    if (!active && !children.isEmpty())
        active = children.back();
    if (!active || newClient.width() <= kMainFrameWindowMinClientPixels ||
        newClient.height() <= kMainFrameWindowMinClientPixels || oldClient.width() <= 0 ||
        oldClient.height() <= 0)
        return;
    // Tabbed children are always shown maximised.
    const bool maximised = active->isMaximized() || m_mdiArea->viewMode() == QMdiArea::TabbedView;
    for (QMdiSubWindow* child : children) {
        if (!maximised && !child->isMaximized() && !child->isMinimized()) {
            const QRect old = child->geometry();
            const QRect moved(
                QPoint(MainFrameWindowScaleEdge(old.left(), oldClient.width(), newClient.width()),
                       MainFrameWindowScaleEdge(old.top(), oldClient.height(), newClient.height())),
                QPoint(MainFrameWindowScaleEdge(old.right(), oldClient.width(), newClient.width()),
                       MainFrameWindowScaleEdge(old.bottom(), oldClient.height(), newClient.height())));
            child->setGeometry(moved);
        }
        PostCommandToChild(child, kMainFrameWindowZoomToFitCommand);
    }
}

void MainFrame::PostCommandToChild(QMdiSubWindow* child, int id) {
    auto* view = child ? dynamic_cast<gxCadViewWidget*>(child->widget()) : nullptr;
    if (!view)
        return;
    QMetaObject::invokeMethod(
        view, [view, id] { view->View().RunCommand(id); }, Qt::QueuedConnection);
}

// ---- Dropped files ------------------------------------------------------------------------------

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!MainFrameWindowLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = MainFrameWindowLocalFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Opening may ask to save the current job: the drag's source is released first.
    const QPoint globalDrop = mapToGlobal(event->position().toPoint());
    QMetaObject::invokeMethod(
        this, [this, paths, globalDrop] { OnDropFiles(paths, globalDrop); }, Qt::QueuedConnection);
}

void MainFrame::OnDropFiles(const QStringList& paths, const std::optional<QPoint>& globalDrop) {
    if (paths.isEmpty())
        return;
    const QString first = paths.front();
    const bool model = first.endsWith(QString::fromLatin1(kMainFrameWindowModelSuffix), Qt::CaseInsensitive);
    if (model && m_app.HasCadDoc()) {
        // Read into the open job, its relief centred where it was let go over the drawing.
        std::optional<gePoint2> at;
        gxCadViewWidget* view = m_app.Get2dView();
        if (globalDrop && view) {
            const QPoint client = view->viewport()->mapFromGlobal(*globalDrop);
            if (view->viewport()->rect().contains(client))
                at = view->View().ScreenToWorld(QPointF(client));
        }
        m_app.GetTolvaneCadDoc()->ReadZ3mFile(first, at ? &*at : nullptr);
        return;
    }
    for (const QString& path : paths)
        m_app.OpenDocumentFile(path);
}

// ---- Pane layout --------------------------------------------------------------------------------

void MainFrame::SavePaneLayout() {
    if (!AppDefaults::GetWindowPreserveTabLayout())
        return;
    utSettings::SetValue(QString::fromLatin1(kMainFrameWindowLayoutSection),
                         QString::fromLatin1(kMainFrameWindowLayoutKey), saveState());
}

bool MainFrame::RestorePaneLayout() {
    if (!AppDefaults::GetWindowPreserveTabLayout())
        return true;
    const QVariant layout = utSettings::Value(QString::fromLatin1(kMainFrameWindowLayoutSection),
                                              QString::fromLatin1(kMainFrameWindowLayoutKey));
    if (layout.isValid() && restoreState(layout.toByteArray())) {
        // A pane the layout shows gets its toolbox now, as when it is first shown.
        for (const int id : {kDrawingPaneId, kToolpathPaneId, kStartupPaneId})
            if (IsPaneVisible(id) && !FindToolbox(id))
                ShowPane(id);
    }
    ShowPane(kDrawingPaneId);
    if (QDockWidget* pane = Pane(kDrawingPaneId))
        pane->setFocus();
    return true;
}
