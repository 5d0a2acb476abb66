/*
 * Builds the main window and switches it between two layouts: the start-up tasks alone, and the
 * drawing and toolpath panes around the views. Create makes the views' area, the bars and the
 * empty panes; the toolboxes inside the panes are made when first needed. Commands from the
 * toolboxes and from other code are posted to the frame as events, and the registry runs them from
 * the event loop, outside the caller's own work. While long work runs, the two editing panes are
 * disabled and a close is refused.
 */
#include "app/MainFrame.h"

#include "app/AppStringTable.h"
#include "app/CommandRegistry.h"
#include "app/MainFrameHost.h"
#include "app/MainFrameTables.h"
#include "app/ResourceLibrary.h"
#include "app/StartupSteps.h"
#include "app/TolvaneAppToolbox.h"
#include "app/TolvaneMdiClient.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "app/uiLayerSelection.h"
#include "app/uiTolvaneDockingPaneTheme.h"
#include "cad/gui/gxCadViewWidget.h"
#include "machining/mcMaterialBlock.h"
#include "util/gui/CListCtrlEx.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/uiTolvaneSplitterWnd.h"
#include "util/gui/utCommandBarText.h"
#include "util/gui/utProgressWidget.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <array>

namespace {
// A command posted to the frame.
class CommandEvent : public QEvent {
public:
    // The type number is registered at the first call and kept in the static, so the events posted
    // and the test in MainFrame::event agree on one value.
    static QEvent::Type Kind() {
        static const int kind = QEvent::registerEventType();
        return QEvent::Type(kind);
    }
    explicit CommandEvent(int id) : QEvent(Kind()), commandId(id) {}
    const int commandId;
};

constexpr int kPaneHeight = 140;
constexpr int kStartupTopMargin = 132; // below the start-up picture when no margin is given
constexpr int kDrawingGroupIconsPerRow = 7;
constexpr int kToolpathGroupIconsPerRow = 8;
constexpr int kToolpathGroupId = 135;
constexpr int kCreateVectorsGroupId = 132;
constexpr int kEditObjectsGroupId = 133;
constexpr int kStartupToolbarId = 128;
constexpr int kComponentManagerCommandId = 33189;
constexpr int kZoomToDrawingCommandId = 32800;
constexpr int kZoomWorkpieceCommandId = 33047;
// Marks the drawing toolbox and the toolpath splitter, the same two widgets that EnableWindows
// disables.
constexpr const char* kWorkingPaneProperty = "disabledWhileWorking";
constexpr int kMdiBackgroundBitmapId = 224;
constexpr int kStartupBottomBitmapId = 259;
constexpr int kStartupTopBitmapId = 223;
constexpr QSize kStartupTopPictureSize(223, 90);
constexpr int kStartupBottomPictureWidth = 240;
constexpr int kStartupTopPictureY = 20;          // pixels below the panel's top
constexpr int kStartupBottomPictureOffset = 351; // pixels from the panel's foot to the picture's top
} // namespace

// Each row gives a first and a last id, so one handler can serve a range; a single command repeats
// its id. UpdateCommand and RunCommand read the same table, so a row added here reaches both.
struct MainFrameCommands {
    static std::span<const CommandEntry<MainFrame>> Map() {
        static const CommandEntry<MainFrame> map[] = {
            {57649, 57652, &MainFrame::OnWindowArrange, &MainFrame::OnUpdateNeedsChild},
            {32974, 32974, &MainFrame::OnShowDrawingTab, nullptr},
            {32915, 32915, &MainFrame::OnShowToolpathsTab, nullptr},
            {35001, 35001, &MainFrame::OnCustomize, nullptr},
            {kFirstAppearanceCommandId, kLastAppearanceCommandId, &MainFrame::OnAppearance,
             &MainFrame::OnUpdateAppearance},
        };
        return map;
    }
};

MainFrame::MainFrame(MainFrameHost& app) : m_app(app), m_toolboxWidth(kDefaultToolboxWidth) {
    setObjectName(QStringLiteral("MainFrame"));
}

MainFrame::~MainFrame() {
    RestoreStandardPalette();
    // The poster installed by Create captures this frame. Left in place, it would post a later
    // command to a destroyed window.
    utSetMainWindowCommandPoster(nullptr);
    // Only this frame's own bar is withdrawn; another bar set in the meantime stays.
    if (utProgressWidget::FindStatusBar() == statusBar())
        utProgressWidget::SetStatusBar(nullptr);
}

// Scales a length meant for 96 dots per inch to the primary screen and cuts off the fraction: 101
// pixels at 120 dpi are 126.25, so 126. Without a screen the length comes back unchanged.
int MainFrame::ScaleForScreenDpi(int pixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return int(pixels * dpi / 96.0);
}

bool MainFrame::Create() {
    m_mdiArea = new TolvaneMdiClient(this);
    m_mdiArea->SetBackgroundPicture(kMdiBackgroundBitmapId);
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(false);
    m_mdiArea->setDocumentMode(true);
    setCentralWidget(m_mdiArea);
    m_mdiArea->viewport()->installEventFilter(this); // its old size, for OnSize
    BuildStatusBar();
    BuildMenus();
    // The translated string may only widen the panes.
    bool found = false;
    m_toolboxWidth =
        ToolboxWidthFromString(m_app.Strings().Text(kToolboxWidthStringId), m_toolboxWidth, &found);
    // The message waits for the user, so the splash screen goes first and cannot cover it.
    // Start-up then carries on with the width that came back.
    if (!found) {
        HideSplashScreen();
        utMessageBox(
            QStringLiteral("Failed to find 'TOOLBOX_TAB_WIDTH=' string\nHas this been wrongly translated?"),
            MB_OK);
    }
    if (!CreateDockingPanes())
        return false;
    // Read before the first toolbox is made, since toolboxes take their look from it:
    // ToolpathToolbox, for one, passes it on for the splitter's borders.
    m_appearance = LoadAppearance();
    SetupInfoPaintManagers();
    setAcceptDrops(true);
    utSetMainWindowCommandPoster([this](int id) { PostCommand(id); });
    // Long operations show their progress in this status bar.
    utProgressWidget::SetStatusBar(statusBar());
    utInstallStatusBarProgress();
    // Has to come after CreateDockingPanes and BuildStatusBar, because it fills the start-up pane
    // and hides the status bar that they made.
    ShowStartupLayout(true);
    return true;
}

void MainFrame::BuildMenus() {
    CommandRegistry& registry = m_app.Registry();
    // A lambda cannot name itself, so it receives itself as the last argument in order to recurse
    // into submenus. Each level is watched separately, so a submenu also updates its actions just
    // before it shows.
    const auto fill = [&registry](QMenu* menu, std::span<const MenuEntry> entries,
                                  const auto& fillSubmenu) -> void {
        registry.WatchMenu(menu);
        // The submenu is tested first, so the id of an entry that has one plays no part. Of the
        // remaining entries, id 0 is a separator.
        for (const MenuEntry& entry : entries) {
            if (!entry.submenu.empty())
                fillSubmenu(menu->addMenu(QString::fromLatin1(entry.text)), entry.submenu, fillSubmenu);
            else if (entry.id == 0)
                menu->addSeparator();
            else
                menu->addAction(registry.Action(entry.id, QString::fromLatin1(entry.text)));
        }
    };
    for (const MenuTable& table : MainMenuTables())
        fill(menuBar()->addMenu(QString::fromLatin1(table.title)), table.entries, fill);
    // Every menu text carries the product name of the resource library.
    ReplaceTextInCommandBar(menuBar(), QString::fromLatin1(kBuiltInProductName), GetProductName());
    m_mainToolbar = addToolBar(QStringLiteral("Standard"));
    m_mainToolbar->setObjectName(QStringLiteral("StandardBar"));
    m_mainToolbar->setMovable(false);
    // The menus were filled first, so a command that is in both keeps its menu text. One that is
    // only on the toolbar takes its text from the string table.
    for (int id : MainToolbarCommands()) {
        if (id == 0)
            m_mainToolbar->addSeparator();
        else
            m_mainToolbar->addAction(registry.Action(id));
    }
    AddAppearanceMenu();
}

void MainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("59393"));
    m_cursorPane = new QLabel(QStringLiteral(" "), bar);
    m_cursorPane->setObjectName(QStringLiteral("pane1"));
    m_selectionPane = new QLabel(QStringLiteral(" "), bar);
    m_selectionPane->setObjectName(QStringLiteral("pane2"));
    // The least widths are measured from texts of the string table in the bar's own font, so they
    // follow both the translation and the font.
    const QFontMetrics metrics(bar->font());
    m_cursorPane->setMinimumWidth(metrics.horizontalAdvance(m_app.Strings().Text(kCursorPaneSizeStringId)));
    m_selectionPane->setMinimumWidth(
        metrics.horizontalAdvance(m_app.Strings().Text(kSelectionPaneSizeStringId)));
    bar->addPermanentWidget(m_cursorPane);
    bar->addPermanentWidget(m_selectionPane);
}

TolvaneAppToolbox* MainFrame::MakeToolbox(bool iconLayout) {
    TolvaneAppToolbox::Services services;
    services.strings = &m_app.Strings();
    services.registry = &m_app.Registry();
    services.toolbar = [](int id) { return FindToolbarTable(id); };
    // The toolbox is noted before the command is posted. By the time the command runs from the
    // event loop, GetFormToolbox can already tell where the click came from.
    services.postCommand = [this](TolvaneAppToolbox* toolbox, int id) {
        m_formToolbox = toolbox;
        PostCommand(id);
    };
    auto* toolbox = new TolvaneAppToolbox(std::move(services));
    toolbox->SetIconLayout(iconLayout);
    toolbox->GetTaskPanel()->SetMinimumWidth(ScaleForScreenDpi(m_toolboxWidth));
    return toolbox;
}

// Makes the three panes hidden and without content; ShowPane has the toolboxes made later. The
// drawing and toolpath panes each get an edge bar as well, whose single tab brings the pane back.
// The start-up pane has none, so collapsing it would simply hide it.
bool MainFrame::CreateDockingPanes() {
    const int width = ScaleForScreenDpi(m_toolboxWidth);
    // The extra width is added before scaling, so it grows with the screen's resolution like the
    // rest.
    const int toolpathWidth = ScaleForScreenDpi(m_toolboxWidth + kToolpathPaneExtraWidth);
    struct PaneSpec {
        int id;
        Qt::DockWidgetArea area;
        int width;
    };
    const PaneSpec specs[] = {{kDrawingPaneId, Qt::LeftDockWidgetArea, width},
                              {kToolpathPaneId, Qt::RightDockWidgetArea, toolpathWidth},
                              {kStartupPaneId, Qt::LeftDockWidgetArea, width}};
    for (const PaneSpec& spec : specs) {
        auto* dock = new QDockWidget(m_app.Strings().Text(unsigned(spec.id)), this);
        dock->setObjectName(QStringLiteral("pane%1").arg(spec.id));
        // The closable feature is left out, so a pane has no close button that would hide it
        // without showing its edge tab.
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        // Docking above or below the views is refused.
        dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        // Its toolbox sets the narrowest width (the toolbox width, or what its form needs); no
        // maximum: the pane keeps the width the user drags it to.
        dock->resize(spec.width, kPaneHeight);
        addDockWidget(spec.area, dock);
        dock->hide();
        m_panes[spec.id] = dock;
        if (spec.id == kStartupPaneId)
            continue;
        // The tab through which a collapsed pane comes back.
        auto* edge = new QToolBar(dock->windowTitle(), this);
        edge->setObjectName(QStringLiteral("edge%1").arg(spec.id));
        edge->setMovable(false);
        edge->setOrientation(Qt::Vertical);
        QAction* tab = edge->addAction(dock->windowTitle());
        // Copied because the lambda runs long after this function has returned, when the specs
        // array is gone.
        const int id = spec.id;
        connect(tab, &QAction::triggered, this, [this, id] { ActivatePane(id); });
        addToolBar(spec.area == Qt::LeftDockWidgetArea ? Qt::LeftToolBarArea : Qt::RightToolBarArea, edge);
        edge->hide();
        m_edgeBars[spec.id] = edge;
    }
    // Made after the panes: children go in the order they came, so the panes never outlive it.
    m_dockingTheme = new uiTolvaneDockingPaneTheme(this);
    for (const auto& [id, pane] : m_panes)
        pane->setStyle(m_dockingTheme);
    return true;
}

QMdiArea* MainFrame::MdiArea() const {
    return m_mdiArea;
}

QDockWidget* MainFrame::Pane(int paneId) const {
    const auto it = m_panes.find(paneId);
    return it == m_panes.end() ? nullptr : it->second;
}

QToolBar* MainFrame::EdgeBar(int paneId) const {
    const auto it = m_edgeBars.find(paneId);
    return it == m_edgeBars.end() ? nullptr : it->second;
}

// isHidden tells the pane's own state. isVisible would also be false whenever the main window
// itself is not on screen, for example during Create.
bool MainFrame::IsPaneVisible(int paneId) const {
    const QDockWidget* pane = Pane(paneId);
    return pane && !pane->isHidden();
}

// The edge bar alone tells a collapsed pane from a hidden one: CollapsePane shows it, while
// HidePane and ShowPane both put it away.
bool MainFrame::IsPaneCollapsed(int paneId) const {
    const QToolBar* edge = EdgeBar(paneId);
    return edge && !edge->isHidden();
}

// Never makes a toolbox: the result is null until the pane's toolbox has first been needed, and
// for an unknown id. StartupToolbox, DrawingToolbox and ToolpathToolbox are the calls that make
// one.
TolvaneAppToolbox* MainFrame::FindToolbox(int paneId) const {
    switch (paneId) {
    case kStartupPaneId:
        return m_startupToolbox;
    case kDrawingPaneId:
        return m_drawingToolbox;
    case kToolpathPaneId:
        return m_toolpathToolbox;
    default:
        return nullptr;
    }
}

// Makes the toolbox once and gives it to its dock, which owns it from then on. The docks must
// therefore exist before the first call.
TolvaneAppToolbox* MainFrame::StartupToolbox() {
    if (!m_startupToolbox) {
        m_startupToolbox = MakeToolbox(false);
        m_startupToolbox->setObjectName(QStringLiteral("startupToolbox"));
        InstallPaintManager(m_startupToolbox);
        Pane(kStartupPaneId)->setWidget(m_startupToolbox);
    }
    return m_startupToolbox;
}

TolvaneAppToolbox* MainFrame::DrawingToolbox() {
    if (!m_drawingToolbox) {
        m_drawingToolbox = MakeToolbox(true);
        m_drawingToolbox->setObjectName(QStringLiteral("drawingToolbox"));
        m_drawingToolbox->GetTaskPanel()->SetDoubleClickCommand(kComponentManagerCommandId);
        Pane(kDrawingPaneId)->setWidget(m_drawingToolbox);
        m_drawingToolbox->setProperty(kWorkingPaneProperty, true);
        InstallPaintManager(m_drawingToolbox);
        // The drawing toolbox becomes the place for forms only if no click in another toolbox has
        // claimed that yet.
        if (!m_formToolbox)
            m_formToolbox = m_drawingToolbox;
    }
    return m_drawingToolbox;
}

// The toolpath pane holds a splitter, not the toolbox directly: the toolpath list is above and the
// toolbox below. Showing, hiding or disabling the pane's content thus concerns both parts.
TolvaneAppToolbox* MainFrame::ToolpathToolbox() {
    if (!m_toolpathToolbox) {
        m_toolpathToolbox = MakeToolbox(true);
        m_toolpathToolbox->setObjectName(QStringLiteral("toolpathToolbox"));
        m_toolpathSplitter = new uiTolvaneSplitterWnd;
        m_toolpathSplitter->setObjectName(QStringLiteral("toolpathSplitter"));
        m_toolpathList = new CListCtrlEx;
        m_toolpathList->setObjectName(QStringLiteral("toolpathList"));
        m_toolpathListPanel = m_toolpathList;
        m_toolpathSplitter->AttachPanes(m_toolpathList, m_toolpathToolbox, QStringLiteral("Toolpaths"));
        m_toolpathSplitter->SetBorderColours(AppearanceSplitterBorder(m_appearance));
        // Lets the toolbox take the whole pane by hiding the list above it, and give the room back
        // afterwards.
        m_toolpathToolbox->SetFullPanelHandler([this](bool hide) {
            if (hide)
                m_toolpathSplitter->HideTopPane();
            else
                m_toolpathSplitter->ShowTopPane();
        });
        // A maker handed over before the splitter existed was only stored; this is where it takes
        // effect and its panel replaces the plain list.
        if (m_makeToolpathListPanel)
            SetToolpathListPanel(m_makeToolpathListPanel);
        Pane(kToolpathPaneId)->setWidget(m_toolpathSplitter);
        m_toolpathSplitter->setProperty(kWorkingPaneProperty, true);
        InstallPaintManager(m_toolpathToolbox);
    }
    return m_toolpathToolbox;
}

// May be called before or after the toolpath pane has its content. The maker is stored in either
// case, and without a splitter nothing more happens until ToolpathToolbox calls again. If the
// maker returns null, the present top pane stays.
void MainFrame::SetToolpathListPanel(const std::function<QWidget*()>& make) {
    m_makeToolpathListPanel = make;
    if (!m_toolpathSplitter || !make)
        return;
    QWidget* panel = make();
    if (!panel)
        return;
    m_toolpathSplitter->ReplaceTopPane(panel);
    m_toolpathListPanel = panel;
    // findChild searches the panel's descendants, not the panel itself, and gives null if no such
    // list is among them. From here on m_toolpathList may be null.
    m_toolpathList = panel->findChild<CListCtrlEx*>();
}

void MainFrame::ShowPane(int paneId) {
    // The toolbox of a pane is made, and filled, the first time the pane shows.
    if (paneId == kStartupPaneId && !m_startupToolbox)
        StartupToolbox();
    // Only a toolbox made at this moment is filled. One that already exists is left as it is, so
    // showing the pane again does not disturb what it holds.
    if (paneId == kDrawingPaneId && !m_drawingToolbox) {
        DrawingToolbox();
        ShowDrawingCommands();
    }
    if (paneId == kToolpathPaneId && !m_toolpathToolbox) {
        ToolpathToolbox();
        ShowToolpathCommands(true);
    }
    // The tab goes as the pane comes, so the two never stand for the same pane at once.
    if (QToolBar* edge = EdgeBar(paneId))
        edge->hide();
    if (QDockWidget* pane = Pane(paneId)) {
        pane->show();
        pane->raise();
    }
}

// Takes the edge tab away too, so unlike a collapsed pane this one leaves the user no tab to bring
// it back.
void MainFrame::HidePane(int paneId) {
    if (QToolBar* edge = EdgeBar(paneId))
        edge->hide();
    if (QDockWidget* pane = Pane(paneId))
        pane->hide();
}

void MainFrame::CollapsePane(int paneId) {
    QDockWidget* pane = Pane(paneId);
    // A floating pane sits at no edge of the window, so it stays open and gets no tab.
    if (!pane || pane->isFloating())
        return;
    pane->hide();
    if (QToolBar* edge = EdgeBar(paneId))
        edge->show();
}

void MainFrame::ActivatePane(int paneId) {
    ShowPane(paneId);
    // Showing a pane for the first time can add new actions, so their state is set at once instead
    // of at the next scheduled pass.
    m_app.Registry().UpdateAll();
}

void MainFrame::ShowDrawingPane(bool collapseToolpaths, bool keepCommands) {
    if (collapseToolpaths)
        CollapsePane(kToolpathPaneId);
    // With keepCommands an existing empty toolbox stays empty, ready for a form. A toolbox not
    // made yet is filled by ShowPane whatever the flag says.
    if (!keepCommands && m_drawingToolbox && m_drawingToolbox->IsEmpty())
        ShowDrawingCommands();
    ActivatePane(kDrawingPaneId);
}

void MainFrame::ShowToolpathsPane(bool collapseDrawing) {
    if (collapseDrawing)
        CollapsePane(kDrawingPaneId);
    ActivatePane(kToolpathPaneId);
}

bool MainFrame::ShowStartupLayout(bool on) {
    m_startupMode = on;
    QDockWidget* startup = Pane(kStartupPaneId);
    if (on) {
        StartupToolbox();
        ShowStartupCommands();
        // Without a document the start-up tasks are all there is: no caption, no closing.
        startup->setTitleBarWidget(new QWidget(startup));
        // ShowPane only shows and raises the dock, so title bar and features are settled before it
        // is called.
        startup->setFeatures(QDockWidget::NoDockWidgetFeatures);
        HidePane(kDrawingPaneId);
        HidePane(kToolpathPaneId);
        ShowPane(kStartupPaneId);
        statusBar()->hide();
        return true;
    }
    // ShowPane fills only a toolbox it has just made, so one that exists but is empty has to be
    // filled here.
    if (m_drawingToolbox && m_drawingToolbox->IsEmpty())
        ShowDrawingCommands();
    // Both panes are shown once so that both toolboxes get made and filled. The drawing pane is
    // then raised again and the toolpath pane collapsed, which leaves the drawing commands open
    // and the toolpaths behind their edge tab.
    ShowPane(kDrawingPaneId);
    ShowPane(kToolpathPaneId);
    ShowPane(kDrawingPaneId);
    CollapsePane(kToolpathPaneId);
    HidePane(kStartupPaneId);
    statusBar()->show();
    // Posted, not run directly, so that the zoom starts from the event loop after this function
    // has finished changing the layout.
    PostCommand(kZoomToDrawingCommandId);
    return true;
}

bool MainFrame::ShowStartupCommands() {
    // Clears the toolbox first, so this function can run at every return to the start-up layout
    // without doubling its groups.
    PrepareStartupToolbox(true, -1);
    TolvaneAppToolbox* toolbox = StartupToolbox();
    const std::vector<int> tasks = {57600, 57601};
    if (!toolbox->AddCommandGroup(kStartupToolbarId, kStartupTasksGroupId, &tasks))
        return false;
    // The group has to be there before FillRecentFilesGroup below, which gives up if it cannot
    // find it.
    const std::vector<int> none;
    if (!toolbox->AddCommandGroup(kStartupToolbarId, kRecentFilesGroupId, &none))
        return false;
    return FillRecentFilesGroup() && FillSampleFilesGroup();
}

void MainFrame::PrepareStartupToolbox(bool startupLook, int topMargin) {
    TolvaneAppToolbox* toolbox = StartupToolbox();
    toolbox->Clear();
    QWidget* content = toolbox->GetTaskPanel()->Content();
    // A negative margin asks for the default of 132 pixels, while 0 is a real margin: -1 gives 132
    // and 0 gives 0.
    const int top = topMargin < 0 ? kStartupTopMargin : topMargin;
    content->setContentsMargins(10, top, 10, 20);
    // The bundle's picture above the groups and the program's near the foot, at the sizes
    // their places give; a new job set up here turns the gradient switch off while its form lives.
    StartupTaskPanelPaintManager::Options look;
    look.startupLook = startupLook;
    // Handed over as a callback and not as a value, so the answer can change while the paint
    // manager lives. It holds on to the application, not to this frame.
    look.gradientSwitch = [&app = m_app] { return app.StartupPanelShowsTasks(); };
    look.topPicture = LoadResourceDllBitmap(kStartupTopBitmapId);
    look.topPictureSizePixels = kStartupTopPictureSize;
    look.topPictureYPixels = kStartupTopPictureY;
    look.bottomPicture = LoadResourceDllBitmap(kStartupBottomBitmapId);
    look.bottomPictureWidthPixels = kStartupBottomPictureWidth;
    look.bottomPictureOffsetPixels = kStartupBottomPictureOffset;
    toolbox->SetPaintManager(std::make_unique<StartupTaskPanelPaintManager>(std::move(look)));
    // Comes after SetPaintManager, so that the appearance is applied with the new manager in
    // place.
    ApplyAppearance(toolbox);
}

bool MainFrame::FillRecentFilesGroup() {
    TolvaneAppToolbox* toolbox = StartupToolbox();
    if (!toolbox->FindGroup(kRecentFilesGroupId))
        return false;
    // The old items go first, so the group can be refilled whenever the list of files changes.
    toolbox->RemoveGroupItems(kRecentFilesGroupId);
    const QStringList files = m_app.RecentFiles();
    if (files.isEmpty())
        return toolbox->AddTextItem(kRecentFilesGroupId, m_app.Strings().Text(kNoRecentFilesStringId));
    // The command id carries the index: the third file gets kFirstRecentFileCommandId + 2. The
    // order of the links must therefore match RecentFiles. All links share the picture of the
    // first id.
    for (int i = 0; i < files.size(); ++i)
        toolbox->AddLinkItem(kRecentFilesGroupId, kFirstRecentFileCommandId + i,
                             QFileInfo(files[i]).fileName(), files[i],
                             TolvaneAppToolbox::CommandPicture(kFirstRecentFileCommandId));
    return true;
}

bool MainFrame::ShowDrawingCommands() {
    TolvaneAppToolbox* toolbox = DrawingToolbox();
    // A toolbox that has content is only switched back to its command groups; adding the rows
    // again would duplicate them.
    if (!toolbox->IsEmpty())
        return toolbox->ShowCommandGroups();
    for (const GroupRow& row : DrawingGroupRows())
        if (!toolbox->AddCommandGroup(row.toolbarId, row.groupId, &row.ids))
            return false;
    toolbox->SetMaxItemsPerRow(kCreateVectorsGroupId, kDrawingGroupIconsPerRow);
    toolbox->SetMaxItemsPerRow(kEditObjectsGroupId, kDrawingGroupIconsPerRow);
    AddLayerControlGroup();
    return true;
}

uiLayerSelection* MainFrame::LayerSelection() const {
    return m_layerSelection.data();
}

// Runs after the command groups were added, so the layers stand below them. The group is added
// without commands and then receives the layer panel as its one control.
void MainFrame::AddLayerControlGroup() {
    TolvaneAppToolbox* toolbox = DrawingToolbox();
    constexpr int kLayerGroupToolbar = 128;
    const std::vector<int> noCommands;
    if (!toolbox->AddCommandGroup(kLayerGroupToolbar, uiLayerSelection::kGroupId, &noCommands))
        return;
    // Any earlier panel is deleted before its successor is made. On the first call the pointer is
    // null, and deleting null does nothing.
    delete m_layerSelection.data();
    // Without a document the panel is made all the same, with a null layer manager.
    TolvaneCadDoc* document = m_app.GetTolvaneCadDoc();
    auto* panel = new uiLayerSelection(document ? document->GetLayerManager() : nullptr, m_app.Strings());
    panel->SetBackgroundColourOverride(toolbox->GetBackgroundColour());
    panel->SetTabCaption(true);
    panel->Create(toolbox->GetTaskPanel()->Content());
    toolbox->AddControlItem(uiLayerSelection::kGroupId, panel);
    toolbox->HideGroupCaption(uiLayerSelection::kGroupId);
    panel->SetTaskPanelItem(toolbox);
    m_layerSelection = panel;
}

// Unlike ShowDrawingCommands, this never makes the toolbox: it returns false if there is none, so
// ShowPane calls ToolpathToolbox first. With build false an empty toolbox stays empty, and that
// counts as success.
bool MainFrame::ShowToolpathCommands(bool build) {
    if (!m_toolpathToolbox)
        return false;
    if (!m_toolpathToolbox->IsEmpty())
        return m_toolpathToolbox->ShowCommandGroups();
    if (build) {
        for (const GroupRow& row : ToolpathGroupRows())
            if (!m_toolpathToolbox->AddCommandGroup(row.toolbarId, row.groupId, &row.ids))
                return false;
        m_toolpathToolbox->SetMaxItemsPerRow(kToolpathGroupId, kToolpathGroupIconsPerRow);
    }
    return true;
}

// Uses the toolbox last clicked in, unless that was the start-up or the toolpath one. In those
// cases, and when none was noted, the drawing toolbox serves and is made if need be.
TolvaneAppToolbox* MainFrame::GetFormToolbox() {
    if (m_formToolbox && m_formToolbox != m_startupToolbox && m_formToolbox != m_toolpathToolbox)
        return m_formToolbox;
    return DrawingToolbox();
}

// Closes the form only where it is the active one of a toolbox; a form that is active nowhere is
// left alone. During long work nothing is closed.
void MainFrame::CloseForm(utTaskPanelDlg* form) {
    if (IsAppWorking() || !form)
        return;
    for (TolvaneAppToolbox* toolbox : {m_drawingToolbox, m_startupToolbox, m_toolpathToolbox}) {
        if (toolbox && toolbox->GetActiveForm() == form) {
            // The command groups return only once the form has really gone; if the toolbox keeps
            // it, the form stays in view.
            if (toolbox->RemoveActiveForm())
                toolbox->ShowCommandGroups();
            return;
        }
    }
}

// Closes whatever form is active, without asking which. With showCommands the drawing toolbox is
// made if it does not exist yet.
void MainFrame::CloseDrawingForm(bool showCommands) {
    if (m_drawingToolbox)
        m_drawingToolbox->RemoveActiveForm();
    if (showCommands)
        ShowDrawingCommands();
}

bool MainFrame::EnableWindows(bool enable) {
    // Qt drops the focus of a widget it disables: one in a form pane gets it back afterwards.
    // Elsewhere the focus stays, and the view the work brought forward keeps it.
    if (!enable) {
        // Has to be read before the panes are disabled below, because by then the focus would
        // already be lost.
        QWidget* focus = QApplication::focusWidget();
        const auto inPane = [focus](QWidget* pane) { return pane && focus && pane->isAncestorOf(focus); };
        m_focusBeforeWorking = inPane(m_drawingToolbox) || inPane(m_toolpathSplitter) ? focus : nullptr;
    }
    // While work runs off the GUI thread the menus, toolbars and views stay open to the user:
    // the router disables every command but those that only look, and the views take no input
    // that would edit.  The forms of the drawing and toolpath panes change the job.  The
    // start-up toolbox stays usable: it starts nothing long.
    if (m_drawingToolbox)
        m_drawingToolbox->setEnabled(enable);
    if (m_toolpathSplitter)
        m_toolpathSplitter->setEnabled(enable);
    // The router consults IsAppWorking for each action, so the working state must already have
    // changed when this function is called; otherwise the pass would set the actions to the old
    // state.
    m_app.Registry().UpdateAll();
    if (enable) {
        // Comes after the panes are enabled again, since a disabled widget cannot take the focus.
        if (m_focusBeforeWorking)
            m_focusBeforeWorking->setFocus();
        m_focusBeforeWorking = nullptr;
    }
    return true;
}

void MainFrame::ShowCursorPosition(bool show, double x, double y, double z, bool withZ) {
    if (!show) {
        m_cursorPane->setText(QStringLiteral(" "));
        return;
    }
    // Each number takes at least eight characters, four of them decimals: 12.5 prints as "
    // 12.5000". This keeps the text from shifting as the cursor moves; a longer number such as
    // 12345.5 still widens it.
    m_cursorPane->setText(withZ ? QString::asprintf("X:%8.4f Y:%8.4f Z:%8.4f ", x, y, z)
                                : QString::asprintf("X:%8.4f Y:%8.4f ", x, y));
}

// The last flag works the other way round from ShowCursorPosition: true here leaves Z out, while
// true there prints it.
void MainFrame::SetStatusCoordinates(bool show, double x, double y, double z, bool omitZ) {
    if (!show) {
        m_selectionPane->setText(QStringLiteral(" "));
        return;
    }
    // Showing coordinates blanks the cursor pane; hiding them, above, does not touch it.
    m_cursorPane->setText(QStringLiteral(" "));
    m_selectionPane->setText(omitZ ? QString::asprintf("X:%8.4f Y:%8.4f ", x, y)
                                   : QString::asprintf("X:%8.4f Y:%8.4f Z:%8.4f", x, y, z));
}

// With a document open both panes keep their text, and only the hint is brought up to date.
void MainFrame::UpdateSelectionStatus() {
    // The selection's size comes with the document; until one is open there is nothing to show.
    if (!m_app.HasCadDoc()) {
        m_selectionPane->setText(QString());
        m_cursorPane->setText(QString());
    }
    ShowHandlesHint();
}

void MainFrame::ShowHandlesHint() {
    // The select tool shows its handles only at a second click on the selection: the status bar
    // says so, and how to hide them again.
    static const QString kHidden =
        QStringLiteral("Click the selection again for handles to move, size and rotate it");
    static const QString kShown =
        QStringLiteral("Drag a handle to size or rotate the selection; click it again to hide the handles");
    TolvaneCadDoc* document = m_app.GetTolvaneCadDoc();
    bool handles = false;
    // The call also fills in handles, which picks the hint below. An active select tool with
    // nothing selected counts as not selecting, so no hint is shown.
    const bool selecting = document && document->IsSelectToolActive(&handles) &&
                           document->GetSelectionList() && !document->GetSelectionList()->IsEmpty();
    const QString hint = selecting ? (handles ? kShown : kHidden) : QString();
    // A hint replaces whatever message is showing, but the message is cleared only if it is one of
    // the two hints. Another message, such as a command's prompt, survives.
    const QString shown = statusBar()->currentMessage();
    if (!hint.isEmpty())
        statusBar()->showMessage(hint);
    else if (shown == kHidden || shown == kShown)
        statusBar()->clearMessage();
}

// Pane 0 is the message area, 1 the cursor and 2 the selection. Any other number gives an empty
// text.
QString MainFrame::StatusPaneText(int pane) const {
    switch (pane) {
    case 0:
        return statusBar()->currentMessage();
    case 1:
        return m_cursorPane->text();
    case 2:
        return m_selectionPane->text();
    default:
        return QString();
    }
}

// Returns before the command has run, so the caller learns nothing of its result. Qt's event queue
// takes ownership of the event and deletes it after delivery.
void MainFrame::PostCommand(int id) {
    QCoreApplication::postEvent(this, new CommandEvent(id));
}

bool MainFrame::event(QEvent* event) {
    if (event->type() == CommandEvent::Kind()) {
        // The type number was registered for CommandEvent alone, which is what makes the cast
        // valid. Run asks the router again, so a command that was disabled after it was posted is
        // dropped.
        m_app.Registry().Run(static_cast<CommandEvent*>(event)->commandId);
        return true;
    }
    return QMainWindow::event(event);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // A close during a long operation would start the save question (and a save) inside it.
    if (IsAppWorking() || !m_app.SaveAllModified()) {
        event->ignore();
        return;
    }
    event->accept();
    // Reached only by a close that was accepted, after the modified documents were dealt with.
    Q_EMIT closed();
}

bool MainFrame::UpdateCommand(int id, CommandUpdate& update) {
    return UpdateFromMap(this, MainFrameCommands::Map(), id, update);
}

bool MainFrame::RunCommand(int id) {
    return RunFromMap(this, MainFrameCommands::Map(), id);
}

// With no window in the area there is nothing to arrange, so the whole range of arrangement
// commands is disabled.
void MainFrame::OnUpdateNeedsChild(CommandUpdate& update) {
    update.Enable(!m_mdiArea->subWindowList().isEmpty());
}

// Picks the view to bring forward, then arranges, then queues the zoom. The timer has the 2D view
// as its context object, so the zoom is dropped if that view is destroyed first.
void MainFrame::OnWindowArrange(int id) {
    // With Ctrl or Shift the 3D view comes forward (when it exists), else the 2D view.
    if (m_app.HasCadDoc()) {
        const bool modifier = utIsKeyDown(VK_CONTROL) || utIsKeyDown(VK_SHIFT);
        if (modifier && m_app.Get3dView(false))
            m_app.Activate3dView();
        else
            m_app.ShowDrawingView();
    }
    // 57649 is in the command's range but has no case: it moves no windows, yet still brings a
    // view forward and zooms.
    switch (id) {
    case 57650:
        m_mdiArea->cascadeSubWindows();
        break;
    case 57651: // horizontal dividing lines
        m_mdiArea->TileSubWindows(TolvaneMdiClient::Tiling::Stacked);
        break;
    case 57652:
        // Here the dividing lines are vertical.
        m_mdiArea->TileSubWindows(TolvaneMdiClient::Tiling::SideBySide);
        break;
    default:
        break;
    }
    // The 2D view zooms to the workpiece once the arrangement has settled.
    if (gxCadViewWidget* view = m_app.Get2dView())
        QTimer::singleShot(0, view, [view] { view->View().RunCommand(kZoomWorkpieceCommandId); });
}

// Collapses the toolpath pane to its edge tab and fills the drawing toolbox if it is empty.
void MainFrame::OnShowDrawingTab(int) {
    ShowDrawingPane(true, false);
}

void MainFrame::OnShowToolpathsTab(int) {
    m_app.ShowToolpathsTab();
}
