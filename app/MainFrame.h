#pragma once
// The main window: menu bar and toolbar from the command tables, a status bar with the
// message, cursor and selection panes (progress bars appear in it), the tabbed MDI area and
// three docked panes holding the toolboxes: start-up (154), drawing (4000) and toolpaths (4003,
// the toolpath list above its toolbox).  Without a document only the start-up pane shows.  A
// collapsed pane is hidden behind a tab on a bar at the window's edge.  While the program
// works the frame's panes, toolboxes and views are disabled and the close box is refused.
#include "app/AppAppearance.h"
#include "app/document/CommandTarget.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

class uiLayerSelection;
class QAction;
class QDockWidget;
class QLabel;
class CListCtrlEx;
class QMdiArea;
class TolvaneMdiClient;
class uiTolvaneDockingPaneTheme;
class QMdiSubWindow;
class uiTolvaneSplitterWnd;
class QToolBar;
class MainFrameHost;
class TolvaneAppToolbox;
class utTaskPanelDlg;

class MainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MainFrame(MainFrameHost& app);
    ~MainFrame() override;

    // Builds bars, panes and the start-up tasks; false when a part cannot be made.
    bool Create();

    // Posts `id` to the frame: it runs from the event loop like a menu command.
    void PostCommand(int id);

    // Called by the working counter when it leaves and returns to 0.
    bool EnableWindows(bool enable);
    bool ShowStartupLayout(bool on);
    bool IsStartupMode() const { return m_startupMode; }

    // Panes by id; each toolbox is made when its pane first shows.
    QDockWidget* Pane(int paneId) const;
    bool IsPaneVisible(int paneId) const;
    bool IsPaneCollapsed(int paneId) const;
    void CollapsePane(int paneId);
    void ActivatePane(int paneId);
    void ShowDrawingPane(bool collapseToolpaths, bool keepCommands);
    void ActivateDrawingPane() { ShowDrawingPane(false, false); }
    void ShowToolpathsPane(bool collapseDrawing);

    // The toolbox of a pane when it has been made, else null (makes nothing).
    TolvaneAppToolbox* FindToolbox(int paneId) const;
    TolvaneAppToolbox* StartupToolbox();
    TolvaneAppToolbox* DrawingToolbox();
    TolvaneAppToolbox* ToolpathToolbox();
    CListCtrlEx* ToolpathList() const { return m_toolpathList; }
    // What the toolpath pane shows above its toolbox instead of the plain list (the toolpath
    // list panel of the forms); a pane already made takes it at once.  The pane owns the widget.
    void SetToolpathListPanel(const std::function<QWidget*()>& make);
    QWidget* ToolpathListPanel() const { return m_toolpathListPanel; }

    // The toolbox commands (see the task-panel toolboxes).
    bool ShowStartupCommands();
    void PrepareStartupToolbox(bool startupLook, int topMargin);
    bool FillRecentFilesGroup();
    // Group "Sample Files" of the start-up tasks: a link a sample job, no group without any
    // (TolvaneAppSampleFiles.cpp).
    bool FillSampleFilesGroup();
    bool ShowDrawingCommands();
    // The layer panel in the drawing toolbox's "Layer Control" group; null before the drawing
    // commands are built.
    uiLayerSelection* LayerSelection() const;
    bool ShowToolpathCommands(bool build);
    TolvaneAppToolbox* GetFormToolbox();
    void SetFormToolbox(TolvaneAppToolbox* toolbox) { m_formToolbox = toolbox; }
    void CloseForm(utTaskPanelDlg* form);
    void CloseDrawingForm(bool showCommands);

    // Status read-outs.
    void ShowCursorPosition(bool show, double x, double y, double z, bool withZ);
    // The 3D view's read-out: "X:%8.4f Y:%8.4f Z:%8.4f" (or X and Y alone with omitZ) in the
    // coordinate pane and a blank in the pane before it; without show the coordinate pane blank.
    void SetStatusCoordinates(bool show, double x, double y, double z, bool omitZ);
    // The selection's size in pane 2; without a document both read-outs are emptied.  The message
    // pane tells how the select tool's handles come and go.
    void UpdateSelectionStatus();
    QString StatusPaneText(int pane) const;

    QMdiArea* MdiArea() const;
    TolvaneMdiClient* MdiClient() const { return m_mdiArea; }

    // ---- The program's look (MainFrameAppearance.cpp) ---------------------------------------------
    // The panels' paint managers: the drawing and toolpath toolboxes take the information
    // panels' look, the start-up toolbox the start-up one; then RefreshAppearance.
    void SetupInfoPaintManagers();
    // Applies the chosen look to the whole window: the application's palette (menus and
    // dialogs too), the task panels, the hosted forms' background, the pane captions and the MDI area.
    void RefreshAppearance();
    AppAppearance GetAppearance() const { return m_appearance; }
    // Chooses a look, keeps it in the settings and applies it.
    void SetAppearance(AppAppearance appearance);
    // The application's palette as it was before the first look (when the frame goes).
    void RestoreStandardPalette();
    uiTolvaneDockingPaneTheme* DockingTheme() const { return m_dockingTheme; }
    int ToolboxWidth() const { return m_toolboxWidth; }
    static int ScaleForScreenDpi(int pixels);

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;

    // ---- Window behaviour: resizing, dropped files, pane layout --------------------------------
    // The frame's size changed (type 0 restored, 1 minimised, 2 maximised; the MDI client went
    // from `oldClient` to `newClient` pixels): with a maximised active child every child zooms
    // to fit; otherwise every child keeps its place in proportion to the client area and zooms.
    void OnSize(int type, const QSize& oldClient, const QSize& newClient);
    // Files dropped on the window, in the order given: a ".Z3M" file first while a job is open
    // has its toolpaths imported into the job; otherwise each file is opened as File > Open would.
    // `globalDrop`: where the files were let go (screen pixels), for a 3D sibling's job file.
    void OnDropFiles(const QStringList& paths, const std::optional<QPoint>& globalDrop = {});
    // The docking layout under "DockingPaneLayouts"/"AppPaneLayout", only while the option
    // WindowPreserveTabLayout is on.
    void SavePaneLayout();
    bool RestorePaneLayout();
    // Runs `id` on a child window's view once the current event has been handled.
    static void PostCommandToChild(QMdiSubWindow* child, int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowHandlesHint();
    // Group 867 "Layer Control" of the drawing toolbox with a new layer panel for the open
    // document's layers (the previous panel goes).
    void AddLayerControlGroup();
    // The MDI client's last resize and the frame's size at that moment: a frame resize finds
    // the client's old size here, since the layout has already resized the client.
    QSize m_clientSizeBeforeResize;
    QSize m_frameSizeAtClientResize;

public:
Q_SIGNALS:
    // The main window closed for good: the program's event loop ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    bool CreateDockingPanes();
    TolvaneAppToolbox* MakeToolbox(bool iconLayout);
    void ShowPane(int paneId);
    void HidePane(int paneId);
    QToolBar* EdgeBar(int paneId) const;

    void OnWindowArrange(int id);
    void OnShowDrawingTab(int id);
    void OnShowToolpathsTab(int id);
    void OnCustomize(int id) {}
    void AddAppearanceMenu();
    // Gives a toolbox just made its paint manager (and the toolpath toolbox its summary block)
    // in the current look.
    void InstallPaintManager(TolvaneAppToolbox* toolbox);
    void ApplyAppearance(TolvaneAppToolbox* toolbox);
    void OnAppearance(int id);
    void OnUpdateAppearance(CommandUpdate& update);
    void OnUpdateNeedsChild(CommandUpdate& update);

    MainFrameHost& m_app;
    TolvaneMdiClient* m_mdiArea = nullptr;
    uiTolvaneDockingPaneTheme* m_dockingTheme = nullptr; // made after the panes, so it outlives them
    AppAppearance m_appearance = AppAppearance::Blue;
    std::optional<QPalette> m_standardPalette; // the application's before any look was applied
    std::map<int, QDockWidget*> m_panes;
    std::map<int, QToolBar*> m_edgeBars; // the tab of a collapsed pane
    QToolBar* m_mainToolbar = nullptr;
    QLabel* m_cursorPane = nullptr;
    QLabel* m_selectionPane = nullptr;
    TolvaneAppToolbox* m_startupToolbox = nullptr;
    TolvaneAppToolbox* m_drawingToolbox = nullptr;
    TolvaneAppToolbox* m_toolpathToolbox = nullptr;
    uiTolvaneSplitterWnd* m_toolpathSplitter = nullptr;
    CListCtrlEx* m_toolpathList = nullptr;
    QWidget* m_toolpathListPanel = nullptr; // the splitter's upper widget
    std::function<QWidget*()> m_makeToolpathListPanel;
    TolvaneAppToolbox* m_formToolbox = nullptr;
    QPointer<uiLayerSelection> m_layerSelection; // lives in the drawing toolbox's layer group
    QPointer<QWidget> m_focusBeforeWorking;
    int m_toolboxWidth;
    bool m_startupMode = false;

    friend struct MainFrameCommands;
};
