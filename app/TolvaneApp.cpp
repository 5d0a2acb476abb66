#include "app/TolvaneApp.h"

#include "app/App3dViewFrame.h"
#include "app/AppDocumentFrame.h"
#include "app/AppDrawingViewTarget.h"
#include "app/AppPrinting.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/ResourceLibrary.h"
#include "app/StartupSteps.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadTool.h"
#include "cad/gxSelectionList.h"
#include "calc/calcRecalculation.h"
#include "geometry/zdContour.h"
#include "import/gui/odaAuditDialog.h"
#include "import/ioDrawingFiles.h"
#include "machining/lua/mcLuaPostScriptEngine.h"
#include "machining/mcDefaultToolTable.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcMachineProperties.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcOutputDelivery.h"
#include "machining/mcPostProcessorList.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpathManager.h"
#include "text/txtFontList.h"
#include "util/AppDefaults.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/TolvaneOptions.h"
#include "util/gui/utCSplashWnd.h"
#include "util/gui/utSplashScreen.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utJobContext.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utSettings.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QOpenGLContext>
#include <QTimer>
#include <array>

namespace {
// The rows of a recover read, in the audit report dialog over the main window.
void ShowImportAuditRows(const odaAuditReportList& rows) {
    odaAuditDialog::ShowIfAny(rows, nullptr);
}
} // namespace

namespace {
TolvaneApp* g_instance = nullptr;

constexpr const char* kRegistryKey = "Tolvane";
constexpr const char* kRecentFileSection = "Recent File List";
constexpr int kMMTextId = 125;
constexpr int kInchesTextId = 126;
constexpr int kSplashBitmapId = 260;
constexpr int kSplashWaitMs = 500; // the splash stays this long after the window shows
constexpr int kWrappedDrawingQuestionId = 863;

// The default machine: a 4 x 8 foot router bed, given in millimetres.
constexpr const char* kDefaultMachineName = "Router 4x8";
constexpr double kDefaultMachineWidthMM = 2500.0;
constexpr double kDefaultMachineHeightMM = 1200.0;
constexpr int kDefaultMachineColour = 0xC8C8C8; // grey 200, 200, 200

// The toolpath commands that open a form in the toolpath toolbox (and beep without a document).
constexpr int kToolpathFormCommands[] = {32894, 32896, 33029, 33067, 33059, 33137, 33239, 33241,
                                         33243, 32904, 32900, 33064, 32898, 32902, 32957, 32913};

// The splash of the resource bundle.
class BundleSplash : public utCSplashWnd {
public:
    BundleSplash() { SetBitmapFile(ResourceDllBitmapPath(kSplashBitmapId)); }
};

// The file named on the command line: the first argument that is neither an option nor the
// value of one of the toolkit's options taking a value; empty for a plain start.
QString CommandLineFile(const QStringList& arguments) {
    static const QStringList kOptionsWithValue = {QStringLiteral("-platform"),
                                                  QStringLiteral("-platformpluginpath"),
                                                  QStringLiteral("-platformtheme"),
                                                  QStringLiteral("-plugin"),
                                                  QStringLiteral("-qwindowgeometry"),
                                                  QStringLiteral("-qwindowicon"),
                                                  QStringLiteral("-qwindowtitle"),
                                                  QStringLiteral("-style"),
                                                  QStringLiteral("-stylesheet"),
                                                  QStringLiteral("-session"),
                                                  QStringLiteral("-display"),
                                                  QStringLiteral("-geometry"),
                                                  QStringLiteral("-title")};
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1Char('-'))) {
            if (kOptionsWithValue.contains(argument))
                ++i;
            continue;
        }
        return argument;
    }
    return QString();
}

bool IsToolpathFormCommand(int id) {
    return std::find(std::begin(kToolpathFormCommands), std::end(kToolpathFormCommands), id) !=
           std::end(kToolpathFormCommands);
}
} // namespace

// The 2D view's commands: those the application answers for the drawing view (machine bed,
// printing) first, then the view's own command map.
class TolvaneApp2dViewCommands : public CommandTarget {
public:
    explicit TolvaneApp2dViewCommands(TolvaneApp& app) : m_app(app) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        for (CommandTarget* target : Targets())
            if (target && target->UpdateCommand(id, update))
                return true;
        return false;
    }
    bool RunCommand(int id) override {
        for (CommandTarget* target : Targets())
            if (target && target->RunCommand(id))
                return true;
        return false;
    }

private:
    std::array<CommandTarget*, 2> Targets() const {
        return {m_app.DrawingViewTarget(), m_app.DocumentViewTarget()};
    }
    TolvaneApp& m_app;
};

struct TolvaneAppCommands {
    static std::span<const CommandEntry<TolvaneApp>> Map() {
        static const CommandEntry<TolvaneApp> map[] = {
            {32894, 32894, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32896, 32896, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33029, 33029, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33067, 33067, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33059, 33059, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33137, 33137, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33239, 33239, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33241, 33241, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33243, 33243, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32904, 32904, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32900, 32900, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {33064, 33064, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32898, 32898, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32902, 32902, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32957, 32957, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {32913, 32913, &TolvaneApp::OnToolpathCommand, &TolvaneApp::OnUpdateNotWorking},
            {57600, 57600, &TolvaneApp::OnFileNew, &TolvaneApp::OnUpdateNotWorking},
            {57601, 57601, &TolvaneApp::OnFileOpen, &TolvaneApp::OnUpdateNotWorking},
            {32849, 32849, &TolvaneApp::OnFileImportVectors, &TolvaneApp::OnUpdateImportVectors},
            {32922, 32922, &TolvaneApp::OnSetDocumentName, nullptr},
            {32937, 32937, &TolvaneApp::OnJobSetup, &TolvaneApp::OnUpdateNotWorking},
            {33251, 33251, &TolvaneApp::OnOptions, nullptr},
            {33600, 33600, &TolvaneApp::OnOpenDataFolder, nullptr},
            {57670, 57670, &TolvaneApp::OnHelpContents, nullptr},
            {57665, 57665, &TolvaneApp::OnAppExit, nullptr},
            {33143, 33143, &TolvaneApp::OnUpdateStartupState, nullptr},
            // Drawing commands whose forms the drawing forms' library registers.
            {32831, 32831, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {33055, 33055, &TolvaneApp::OnDrawingFormCommand, &TolvaneApp::OnUpdateDrawingFormCommand},
            {57606, 57606, &TolvaneApp::OnFilePrintSetup, nullptr},
            {32917, 32917, &TolvaneApp::OnDisplay3dView, &TolvaneApp::OnUpdateNeedsDocument},
            {32918, 32918, &TolvaneApp::OnDisplay2dView, &TolvaneApp::OnUpdateNeedsDocument},
            {33202, 33202, &TolvaneApp::OnDrawMaterialBlock, &TolvaneApp::OnUpdateDrawMaterialBlock},
            // Accepted and ignored.
            {33203, 33203, &TolvaneApp::OnIgnored, nullptr},
            {33213, 33213, &TolvaneApp::OnIgnored, nullptr},
            {33037, 33037, &TolvaneApp::OnIgnored, nullptr},
            {33500, 33530, &TolvaneApp::OnIgnored, nullptr},
        };
        return map;
    }
};

TolvaneApp::TolvaneApp(TolvaneAppOptions options) : m_options(std::move(options)) {
    g_instance = this;
    m_registry = std::make_unique<CommandRegistry>(m_router, m_strings);
    m_router.SetTarget(CommandRouter::Slot::Application,
                       [this] { return static_cast<CommandTarget*>(this); });
    m_router.SetTarget(CommandRouter::Slot::MainFrame,
                       [this] { return static_cast<CommandTarget*>(m_mainFrame.get()); });
    m_router.SetTarget(CommandRouter::Slot::Document,
                       [this] { return static_cast<CommandTarget*>(GetTolvaneCadDoc()); });
    // The 2D view's own commands (machine bed zoom, printing).
    m_drawingViewTarget = std::make_unique<AppDrawingViewTarget>(*this);
    m_2dViewCommands = std::make_unique<TolvaneApp2dViewCommands>(*this);
    // The active view: the 3D view while it is the current child, else the 2D view.
    m_router.SetTarget(CommandRouter::Slot::ActiveView, [this] { return ActiveViewTarget(); });
}

TolvaneApp::~TolvaneApp() {
    SetAppWorkingHandler(nullptr);
    SetAppInternalErrorHandler(nullptr);
    SetAppStringLoader(nullptr);
    SetApp3dViewRedrawHandler(nullptr);
    if (qApp)
        qApp->removeEventFilter(m_registry.get());
    m_closingFrames.clear();
    m_3dView.reset();
    m_documentFrame.reset();
    m_mainFrame.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

QWidget* TolvaneApp::GetMainWindow() const {
    return m_mainFrame.get();
}

TolvaneApp* TolvaneApp::Instance() {
    return g_instance;
}

bool TolvaneApp::InitInstance() {
    // 1. Common controls, ActiveX containment and the framework's own start-up: Windows only.
    //    The string table comes first here, since every message of start-up reads it.
    m_strings.Load(QString::fromLatin1(kAppStringTablePath));
    SetAppStringLoader([this](unsigned id) { return m_strings.Text(id); });
    SetAppInternalErrorHandler([this](const QString& text) { ShowInternalError(text); });

    // 2. The program folder.
    m_programFolder =
        m_options.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.programFolder;
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');

    // 3. The resource library (it shows its own message).
    if (!LoadResourceDll(m_programFolder))
        return false;

    // 4. Its product name names the application (message-box captions).
    QCoreApplication::setApplicationName(GetProductName());

    // 5. OLE initialisation: Windows only.

    // 6. The settings profile "<product>V<major>" under the company key.
    utSettings::SetRegistryKey(QString::fromLatin1(kRegistryKey));
    utSettings::SetProfileName(QStringLiteral("%1V%2").arg(GetProductName()).arg(GetMajorVersion()));

    // 7. The user data folder; with Ctrl held it is made.
    if (!utDataFolderExists()) {
        utMessageBox(
            m_strings.Text(kDataFolderMissingStringId).replace(QStringLiteral("%s"), utGetDataFolder()),
            MB_OK);
        if (!utIsKeyDown(VK_CONTROL))
            return false;
        if (!utCreateDataFolder()) {
            utMessageBox(QString::fromLatin1(kDataFolderCreateFailedText), MB_OK);
            return false;
        }
    }

    // 8. Processor faults: the crash report handler (made in main) writes a report and lets the
    //    signal end the process; nothing here catches them again.

    // 9. The application defaults.
    AppDefaults::LoadAll();

    // 10. The sample-file list: the gadget and sample-file commands bring it.
    // 11. The window-layout store: brought with window layouts.
    // 12. The image library: initialised by the bitmap import that uses it.
    // 13. The 3D view's start state: brought with the 3D view.
    // 14. The machine manager in single-database mode ("tools.tool_db"); nothing is scanned or
    //     loaded.  A first start copies the shipped default database, never over a user's file,
    //     with the groups of the locale's measurement system first.
    {
        mcMachineInitOptions machines;
        machines.toolDatabaseFile = QString::fromLatin1(kDefaultToolDatabaseFile);
        machines.dataFolder = utGetDataFolder();
        machines.toolDatabaseFolder = utGetToolDatabaseFolder();
        GetAppMachineDataManager().Initialise(machines);
        mcSeedToolDatabase(QDir(m_programFolder).filePath(QString::fromLatin1(kShippedToolDatabase)),
                           GetAppMachineDataManager().GetToolDatabasePath(),
                           QLocale().measurementSystem() == QLocale::MetricSystem, nullptr);
    }
    // The recalculation drivers of the toolpath strategies, before any job can be opened.
    RegisterToolpathDrivers(calcAppRecalcDrivers());
    // 15. The gadget list: brought with gadgets.
    // 16. PostScript font preparation: brought with the PostScript fonts; until then none is due.
    const bool fontPreparation = false;

    // 17, 18. The splash decision, and the splash itself on the GUI thread.
    SplashInputs splash;
    splash.fontPreparation = fontPreparation;
    splash.showSplashSetting =
        utGetProfileInt(QString::fromLatin1(kSettingsSection), QStringLiteral("ShowSplashScreen"), 1);
    splash.appDefaultShowSplash = AppDefaults::GetWindowShowSplashScreen();
    splash.noSplashFile = QFileInfo::exists(m_programFolder + QString::fromLatin1(kNoSplashFileName));
    splash.shiftDown = utIsKeyDown(VK_SHIFT);
    splash.ctrlDown = utIsKeyDown(VK_CONTROL);
    if (ShouldShowSplash(splash) && !StartSplashIfWanted()) {
        utMessageBox(QString::fromLatin1(kSplashFailedText), MB_ICONSTOP);
        return false;
    }

    // 19. Font preparation: see step 16.
    // 20. Box-relative lighting of relief drawing: brought with the relief view.
    // 21. The recent-file list (4 entries) is read from the settings when the start-up pane fills.
    // 22. The document templates: brought with the document and its view.

    // 23. The main frame.
    qApp->installEventFilter(m_registry.get());
    m_mainFrame = std::make_unique<MainFrame>(*this);
    SetAppWorkingHandler([this](bool working) {
        if (m_mainFrame)
            m_mainFrame->EnableWindows(!working);
    });
    if (!m_mainFrame->Create()) {
        CloseSplash(nullptr);
        return false;
    }
    InstallViewServices();
    // Device output offers the printers of the print system.
    mcSetPrinterListProvider([] { return QPrinterInfo::availablePrinterNames(); });
    // The machine menu comes with the tool database dialogs' commands, which their library
    // registers after start-up; single-database mode lists no machines to put in it.

    // 24. The caption.
    m_mainFrame->setWindowTitle(GetProductName());

    // 25. The unit names.
    m_unitTextMM = m_strings.Text(kMMTextId);
    m_unitTextInches = m_strings.Text(kInchesTextId);

    // 26. The post-processors: the script engine first, or every definition with script parts is
    //     refused; a first start copies the shipped definitions into the user's folder.  The
    //     simulation textures are brought with the simulation.
    mcRegisterLuaPostScriptEngine();
    SeedPostProcessorFolder(m_programFolder + QString::fromLatin1(kShippedPostPFolder), utGetPostPFolder());
    if (!mcPostProcessorList::Instance().LoadPostProcessorList(
            [](const mcConfigPostProcessor&) { return true; })) {
        CloseSplash(nullptr);
        return false;
    }

    // 27. The snap settings: brought with snapping.

    // 28. The job's material block from "NewFileMaterialBlock".
    GetAppMaterialBlock().LoadFromRegistry(QString::fromLatin1(kMaterialBlockSection));
    // The numeric boxes' letters W, H and T stand for this block's sizes.
    CFL_Calc::SetMaterialProvider([] {
        const mcMaterialBlock& block = GetAppMaterialBlock();
        return utCalcMaterial{block.GetWidth(), block.GetHeight(), block.GetThickness()};
    });

    // 29. The default machine bed.
    CreateDefaultMachine();
    // 30. The single-line fonts shipped in the program folder; unreadable files are skipped.
    GetAppFontList().ScanFontFolder(m_programFolder + QString::fromLatin1(kShippedFontFolder), false);

    // 31. Dropped files; the shell's open command (DDE) is Windows only, and the ".gvx" type is
    //     registered by the installed .desktop and MIME files.
    m_mainFrame->setAcceptDrops(true);

    // 32. The command line: a plain start opens no document; a file named on it is opened, and a
    //     file that cannot be opened ends the start (the reader has said why).
    if (!OpenCommandLineFile()) {
        CloseSplash(nullptr);
        m_splashRunning = false;
        return false;
    }

    // 33. Show the main window.
    if (m_options.showMainWindow) {
        m_mainFrame->resize(1280, 800);
        m_mainFrame->show();
    }
    m_registry->UpdateAll();

    // 34, 35. Let the splash stay a moment, then close it.
    if (m_splashRunning) {
        QEventLoop wait;
        QTimer::singleShot(kSplashWaitMs, &wait, &QEventLoop::quit);
        wait.exec();
        CloseSplash(m_mainFrame.get());
        m_splashRunning = false;
    }
    return true;
}

bool TolvaneApp::StartSplashIfWanted() {
    m_splashRunning = StartSplash<BundleSplash>();
    m_splashShown = m_splashRunning && GetSplashWindow() != nullptr;
    return m_splashRunning;
}

int TolvaneApp::ExitInstance() {
    // 1.-5. The 3D template, the converter's console, the machine bed, the simulation texture and
    //       the sample-file list belong to the subsystems that bring them.
    if (m_splashRunning) {
        CloseSplash(nullptr);
        m_splashRunning = false;
    }
    if (qApp)
        qApp->removeEventFilter(m_registry.get());
    SetAppWorkingHandler(nullptr);
    CFL_Calc::SetMaterialProvider(nullptr);
    mcSetPrinterListProvider({});
    // The document's window lives in the main frame: the document goes first.
    m_closingFrames.clear();
    m_documentFrame.reset();
    SetCadDoc(nullptr);
    m_mainFrame.reset();
    return 0;
}

TolvaneCadDoc* TolvaneApp::OpenDocumentFile(const QString& path) {
    return OpenProjectFile(path) ? GetTolvaneCadDoc() : nullptr;
}

AppPrinting& TolvaneApp::Printing() {
    if (!m_printing)
        m_printing = std::make_unique<AppPrinting>();
    return *m_printing;
}

void TolvaneApp::OnFilePrintSetup(int) {
    Printing().PageSetup(GetMainWindow());
}

void TolvaneApp::CreateDefaultMachine() {
    m_machine = std::make_unique<mcMachineProperties>(QString::fromLatin1(kDefaultMachineName),
                                                      kDefaultMachineWidthMM, kDefaultMachineHeightMM, true,
                                                      kDefaultMachineColour);
    m_machine->drawBedBox = false;
}

void TolvaneApp::ProcessIdle() {
    // Idle time here is the commands' update pass; nothing else waits for it.
    QCoreApplication::processEvents();
    m_registry->UpdateAll();
}

void TolvaneApp::ShowInternalError(const QString& text) {
    utMessageBox(text, MB_OK);
}

void TolvaneApp::SetCadDoc(QObject* document) {
    m_cadDoc = document;
}

bool TolvaneApp::SaveAllModified() {
    return CloseCadDoc(true) && !HasCadDoc();
}

TolvaneCadDoc* TolvaneApp::GetTolvaneCadDoc() const {
    return m_documentFrame ? m_documentFrame->Document() : nullptr;
}

bool TolvaneApp::CloseCadDoc(bool closeDocument) {
    if (m_mainFrame)
        m_mainFrame->CloseDrawingForm(false);
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return true;
    // The job's pane layout is kept for the next job.
    if (m_mainFrame)
        m_mainFrame->SavePaneLayout();
    if (!document->AskToSaveChanges()) {
        if (m_mainFrame)
            m_mainFrame->ShowDrawingCommands();
        return false;
    }
    if (closeDocument)
        DropDocument();
    return true;
}

void TolvaneApp::DropDocumentLater() {
    if (!m_documentFrame)
        return;
    // Out of reach at once, so that a File > New before the deletion is not dropped instead.
    m_closingFrames.push_back(std::move(m_documentFrame));
    Close3dView();
    SetCadDoc(nullptr);
    if (m_mainFrame)
        m_mainFrame->ShowStartupTasks(true);
    QTimer::singleShot(0, this, [this] { m_closingFrames.clear(); });
}

void TolvaneApp::DropDocument() {
    if (!m_documentFrame)
        return;
    SetCadDoc(nullptr);
    Close3dView();
    m_documentFrame.reset();
    if (m_mainFrame)
        m_mainFrame->ShowStartupTasks(true);
}

void TolvaneApp::OnSetDocumentName(int) {
    if (m_documentFrame)
        m_documentFrame->UpdateTitle();
}

void TolvaneApp::OnFileNew(int) {
    if (IsAppWorking() || !CloseCadDoc(true))
        return;
    auto frame = std::make_unique<AppDocumentFrame>(*this);
    if (!frame->CreateNew(m_mainFrame.get()))
        return;
    m_documentFrame = std::move(frame);
    SetCadDoc(m_documentFrame->Document());
}

void TolvaneApp::OnFileOpen(int) {
    if (IsAppWorking())
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter = QStringLiteral("Gravix and drawing files (*.gvx *.dxf *.dwg);;Gravix Files (*.gvx);;"
                                    "DXF Files (*.dxf);;DWG Files (*.dwg)");
    options.defaultSuffix = QStringLiteral("gvx");
    const QString path = utGetUiHooks().ChooseFile(nullptr, options);
    if (!path.isEmpty())
        OpenProjectFile(path);
}

void TolvaneApp::OnUpdateImportVectors(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && m_documentFrame && m_documentFrame->Document());
}

void TolvaneApp::OnFileImportVectors(int) {
    TolvaneCadDoc* document = m_documentFrame ? m_documentFrame->Document() : nullptr;
    if (IsAppWorking() || !document)
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter = QStringLiteral("Drawing Files (*.dxf *.dwg);;DXF Files (*.dxf);;DWG Files (*.dwg)");
    options.defaultSuffix = QStringLiteral("dxf");
    const QString path = utGetUiHooks().ChooseFile(nullptr, options);
    if (path.isEmpty())
        return;
    const ioDrawingFileKind kind = ioDrawingFileKindOf(path);
    if (kind != ioDrawingFileKind::Dxf && kind != ioDrawingFileKind::Dwg) {
        utMessageBox(QStringLiteral("Format Not Implemented"), 0x80);
        return;
    }
    document->ImportVectorFile(path, utIsKeyDown(gxKey::Shift), ShowImportAuditRows);
}

bool TolvaneApp::OpenProjectFile(const QString& path) {
    if (IsAppWorking() || !CloseCadDoc(true))
        return false;
    auto frame = std::make_unique<AppDocumentFrame>(*this);
    const ioDrawingFileKind kind = ioDrawingFileKindOf(path);
    const bool opened = kind == ioDrawingFileKind::Project
                            ? frame->OpenExisting(m_mainFrame.get(), path)
                            : frame->OpenDrawing(m_mainFrame.get(), path, utIsKeyDown(gxKey::Shift));
    if (!opened)
        return false;
    m_documentFrame = std::move(frame);
    SetCadDoc(m_documentFrame->Document());
    AddToRecentFiles(m_documentFrame->Document()->GetPathName());
    return true;
}

QString TolvaneApp::GetUnitsText() const {
    return InMM() ? m_unitTextMM : m_unitTextInches;
}

QStringList TolvaneApp::RecentFiles() const {
    QStringList files;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString path = utGetProfileString(QString::fromLatin1(kRecentFileSection),
                                                QStringLiteral("File%1").arg(i), QString());
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

void TolvaneApp::AddToRecentFiles(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    for (int i = 1; i <= kRecentFileCount; ++i)
        utWriteProfileString(QString::fromLatin1(kRecentFileSection), QStringLiteral("File%1").arg(i),
                             i <= files.size() ? files[i - 1] : QString());
}

void TolvaneApp::ShowToolpathsTab() {
    if (m_mainFrame)
        m_mainFrame->ShowToolpathsPane(true);
}

void TolvaneApp::SetStartupTasksMode(bool on) {
    if (!m_mainFrame)
        return;
    if (TolvaneAppToolbox* drawing = m_mainFrame->DrawingToolbox())
        drawing->RemoveActiveForm();
    m_mainFrame->ShowStartupTasks(on);
    if (!on)
        m_mainFrame->RestorePaneLayout();
}

void TolvaneApp::CloseToolpathForm() {
    if (!m_mainFrame)
        return;
    TolvaneAppToolbox* toolbox = m_mainFrame->ToolpathToolbox();
    toolbox->RemoveActiveForm();
    if (toolbox->Groups().size() < 2)
        m_mainFrame->ShowToolpathCommands(true);
}

void TolvaneApp::AddFormAccelerators(utTaskPanelDlg* form) {
    if (!form)
        return;
    struct Shortcut {
        int virtualKey;
        bool control;
        bool shift;
        int commandId;
    };
    static const Shortcut kShortcuts[] = {
        {'Z', true, false, 57643},         {'Y', true, false, 57644},
        {VK_NEXT, false, false, 57651},    {VK_NEXT, true, false, 57651},
        {VK_NEXT, true, true, 57651},      {VK_PRIOR, false, false, 57652},
        {VK_PRIOR, true, false, 57652},    {VK_PRIOR, true, true, 57652},
        {VK_F1 + 1, false, false, 32918},  {VK_F1 + 2, false, false, 32917},
        {VK_F1 + 3, false, false, 33151},  {VK_F1 + 5, false, false, 33047},
        {VK_F1 + 5, false, true, 33047},   {VK_F1 + 7, false, false, 33189},
        {VK_F1 + 8, false, false, 32938},  {VK_F1 + 10, false, false, 32974},
        {VK_F1 + 11, false, false, 32915}, {'L', true, false, 33259},
    };
    for (const Shortcut& s : kShortcuts)
        form->AddAccelerator(s.virtualKey, s.control, s.shift, s.commandId);
}

void TolvaneApp::RegisterToolpathForm(int commandId, FormSpec spec) {
    m_toolpathForms[commandId] = std::move(spec);
}

void TolvaneApp::RegisterMaterialSetupForm(MaterialFormSpec spec) {
    m_materialSetupForm = std::move(spec);
}

bool TolvaneApp::UpdateCommand(int id, CommandUpdate& update) {
    if (UpdateFromMap(this, TolvaneAppCommands::Map(), id, update))
        return true;
    for (const std::unique_ptr<CommandTarget>& target : m_registeredCommands)
        if (target->UpdateCommand(id, update))
            return true;
    return false;
}

bool TolvaneApp::RunCommand(int id) {
    if (RunFromMap(this, TolvaneAppCommands::Map(), id))
        return true;
    for (const std::unique_ptr<CommandTarget>& target : m_registeredCommands)
        if (target->RunCommand(id))
            return true;
    return false;
}

void TolvaneApp::RegisterCommands(std::unique_ptr<CommandTarget> target) {
    if (target)
        m_registeredCommands.push_back(std::move(target));
}

void TolvaneApp::OnUpdateNotWorking(CommandUpdate& update) {
    update.Enable(!IsAppWorking());
}

void TolvaneApp::OnToolpathCommand(int id) {
    if (IsAppWorking() || !IsToolpathFormCommand(id))
        return;
    if (!HasCadDoc()) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    const auto it = m_toolpathForms.find(id);
    if (it == m_toolpathForms.end() || !m_mainFrame)
        return;
    FormSpec spec = it->second;
    // Strategies calculate on the flat job: wrapped drawing goes off first, or nothing opens.
    if (spec.needsMaterialThickness && IsWrappedDrawingOn()) {
        if (utMessageBox(m_strings.Text(kWrappedDrawingQuestionId), MB_YESNO | MB_USERICON) != IDYES)
            return;
        ResetRotaryWrapping();
        RedrawApp3dView();
    }
    if (spec.needsMaterialThickness && !(GetAppMaterialBlock().GetThickness() > 0.0) &&
        m_materialSetupForm.make) {
        const MaterialFormSpec& material = m_materialSetupForm;
        spec = FormSpec{};
        spec.make = [&material, id] { return material.make(id); };
        spec.dialogId = material.dialogId;
        spec.titleStringId = material.titleStringId;
        spec.iconId = material.iconId;
        spec.keepCommandGroups = true;
    }
    TolvaneAppToolbox* toolbox = m_mainFrame->ToolpathToolbox();
    if (!toolbox->Clear())
        return;
    m_mainFrame->ShowToolpathCommands(spec.keepCommandGroups);
    std::unique_ptr<utTaskPanelDlg> form(spec.make());
    if (form && toolbox->ShowForm(form.get(), spec.dialogId, spec.titleStringId, spec.iconId))
        form.release();
    m_mainFrame->ShowToolpathsPane(true);
}

void TolvaneApp::OnJobSetup(int) {
    if (IsAppWorking() || !m_mainFrame)
        return;
    JobSetupRequest request;
    request.origin = JobSetupOrigin::Command;
    request.document = GetTolvaneCadDoc();
    if (ShowJobSetupForm(request))
        m_mainFrame->ShowDrawingPane(false, true);
}

bool TolvaneApp::ShowJobSetupForm(const JobSetupRequest& request) {
    if (!m_mainFrame || !m_jobSetupFactory)
        return false;
    std::unique_ptr<utTaskPanelDlg> form(m_jobSetupFactory(request));
    if (!form)
        return false;
    TolvaneAppToolbox* toolbox = nullptr;
    if (request.origin == JobSetupOrigin::NewDocument) {
        m_mainFrame->SetupStartupToolbox(false, kJobSetupStartupTopMargin);
        toolbox = m_mainFrame->StartupToolbox();
    } else {
        toolbox = m_mainFrame->DrawingToolbox();
        if (!toolbox->Clear())
            return false;
    }
    if (!toolbox->ShowForm(form.get(), kJobSetupDialogId, kJobSetupTitleStringId, kJobSetupIconId))
        return false;
    form.release();
    return true;
}

bool TolvaneApp::ShowNewDocumentJobSetup(TolvaneCadDoc& document) {
    JobSetupRequest request;
    request.origin = JobSetupOrigin::NewDocument;
    request.document = &document;
    return ShowJobSetupForm(request);
}

// ---- Drawing commands that open a drawing-toolbox form ------------------------------------------

void TolvaneApp::RegisterDrawingForm(int commandId, DrawingFormFactory factory) {
    m_drawingForms[commandId] = std::move(factory);
}

bool TolvaneApp::ShowDrawingForm(int commandId) {
    const auto it = m_drawingForms.find(commandId);
    if (it == m_drawingForms.end() || !m_mainFrame)
        return false;
    TolvaneAppToolbox* toolbox = m_mainFrame->DrawingToolbox();
    if (!toolbox->Clear())
        return false;
    const DrawingFormOpening opening = it->second(commandId);
    std::unique_ptr<utTaskPanelDlg> form(opening.form);
    if (!form || !toolbox->ShowForm(form.get(), opening.dialogId, opening.titleStringId, opening.iconId)) {
        m_mainFrame->ShowDrawingPane(false, false);
        return false;
    }
    form.release();
    m_mainFrame->ShowDrawingPane(false, true);
    return true;
}

void TolvaneApp::OnDrawingFormCommand(int id) {
    if (IsAppWorking() || !HasCadDoc())
        return;
    ShowDrawingForm(id);
}

void TolvaneApp::OnUpdateDrawingFormCommand(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && HasCadDoc() && m_drawingForms.count(update.id) != 0);
}

void TolvaneApp::OnOptions(int) {
    TolvaneOptions dialog(m_mainFrame.get());
    if (utGetUiHooks().DoModal(&dialog) != 0)
        dialog.SaveValues();
}

void TolvaneApp::OnOpenDataFolder(int) {
    utGetUiHooks().OpenDocument(utGetDataFolder());
}

void TolvaneApp::OnHelpContents(int) {
    utGetUiHooks().OpenDocument(m_programFolder + QStringLiteral("Help/Help.pdf"));
}

void TolvaneApp::OnAppExit(int) {
    if (m_mainFrame)
        m_mainFrame->close();
}

void TolvaneApp::OnUpdateStartupState(int) {
    if (!HasCadDoc() && m_mainFrame)
        m_mainFrame->ShowStartupTasks(true);
}

// ---- The 2D and 3D views --------------------------------------------------------------------------

z3dGraphicsViewWidget* TolvaneApp::Get3dView(bool create) {
    if (!m_3dView && create)
        Create3dView();
    return m_3dView ? m_3dView->View() : nullptr;
}

namespace {
// Whether OpenGL widgets can show: an OpenGL widget shown where they cannot (the raster-only
// platforms, a display without GLX) takes the whole window down with it.
bool TolvaneAppHasOpenGL() {
    static const bool available = [] {
        // The raster-only platforms (offscreen makes GLX contexts where a display exists) have
        // windows that cannot hold an OpenGL widget.
        const QString platform = QGuiApplication::platformName();
        for (const char* rasterOnly : {"offscreen", "minimal", "vnc", "linuxfb"})
            if (platform == QLatin1String(rasterOnly)) {
                qWarning("No OpenGL widgets on the %s platform: the 3D view is not available", rasterOnly);
                return false;
            }
        QOpenGLContext context;
        const bool created = context.create();
        if (!created)
            qWarning("No OpenGL context: the 3D view is not available");
        return created;
    }();
    return available;
}
} // namespace

bool TolvaneApp::Create3dView() {
    if (m_3dView)
        return true;
    if (!m_mainFrame || !m_mainFrame->MdiArea() || !TolvaneAppHasOpenGL())
        return false;
    constexpr unsigned k3dViewTitleStringId = 111; // "3D View"
    MainFrame* frame = m_mainFrame.get();
    m_3dView = std::make_unique<App3dViewFrame>(*frame->MdiArea(), m_strings.Text(k3dViewTitleStringId),
                                                [frame](int id) { frame->PostCommand(id); });
    m_3dView->SetWrappingHandler([this](int mode) { SetWrapping(mode); });
    if (z3dGraphicsViewWidget* view = m_3dView->View())
        QObject::connect(view, &z3dGraphicsViewWidget::cursorPositionChanged, frame,
                         [frame](bool show, double x, double y, double z, bool omitZ) {
                             frame->Show3dCursorPosition(show, x, y, z, omitZ);
                         });
    return true;
}

void TolvaneApp::Close3dView() {
    m_3dView.reset();
    m_3dViewActivatedLast = false;
}

void TolvaneApp::Activate3dView() {
    if (!Create3dView())
        return;
    m_3dView->ShowAndActivate();
    m_3dViewActivatedLast = true;
}

bool TolvaneApp::Is3dViewActive() const {
    if (!m_3dView || !m_mainFrame)
        return false;
    const QMdiSubWindow* current = m_mainFrame->MdiArea()->currentSubWindow();
    return current ? current == m_3dView->Child() : m_3dViewActivatedLast;
}

gxCadViewWidget* TolvaneApp::Get2dView() const {
    return m_documentFrame ? m_documentFrame->ViewWidget() : nullptr;
}

void TolvaneApp::Activate2dView() {
    if (!m_documentFrame)
        return;
    m_documentFrame->ShowAndActivateView();
    m_3dViewActivatedLast = false;
}

CommandTarget* TolvaneApp::DrawingViewTarget() const {
    return m_drawingViewTarget.get();
}

CommandTarget* TolvaneApp::DocumentViewTarget() const {
    return m_documentFrame ? m_documentFrame->ViewCommandTarget() : nullptr;
}

CommandTarget* TolvaneApp::ActiveViewTarget() {
    if (Is3dViewActive())
        return m_3dView.get();
    return m_2dViewCommands.get();
}

bool TolvaneApp::OpenCommandLineFile() {
    const QString file = CommandLineFile(m_options.arguments);
    return file.isEmpty() || OpenProjectFile(file);
}

void TolvaneApp::InstallViewServices() {
    SetApp3dViewRedrawHandler([this] {
        if (z3dGraphicsViewWidget* view = Get3dView(false))
            view->Invalidate();
    });
    // Window shortcuts on the frame itself, so they work whether or not a menu holds the action.
    struct ViewShortcut {
        int commandId;
        QList<QKeySequence> keys;
    };
    const ViewShortcut shortcuts[] = {
        {32918, {QKeySequence(Qt::Key_F2)}},
        {32917, {QKeySequence(Qt::Key_F3)}},
        {33047, {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
    };
    for (const ViewShortcut& shortcut : shortcuts) {
        QAction* action = m_registry->Action(shortcut.commandId);
        action->setShortcuts(shortcut.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        m_mainFrame->addAction(action);
    }
}

void TolvaneApp::OnDisplay3dView(int) {
    Activate3dView();
}

void TolvaneApp::OnDisplay2dView(int) {
    Activate2dView();
}

void TolvaneApp::OnUpdateNeedsDocument(CommandUpdate& update) {
    update.Enable(GetTolvaneCadDoc() != nullptr);
}

void TolvaneApp::OnUpdateDrawMaterialBlock(CommandUpdate& update) {
    const TolvaneCadDoc* document = GetTolvaneCadDoc();
    const bool offered = document && document->HasMaterialBlockDrawables() && Get3dView(false);
    update.Enable(offered);
    update.SetCheck(offered && document->IsMaterialBlockShown());
}

void TolvaneApp::OnDrawMaterialBlock(int) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document || !document->HasMaterialBlockDrawables() || !Get3dView(false))
        return;
    document->ShowMaterialBlock(!document->IsMaterialBlockShown());
}

bool TolvaneApp::SimulateDocument() {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    return document && document->SimulateToolpath();
}

void TolvaneApp::ShowCalculatedToolpath(bool ctrlHeld) {
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    if (!document)
        return;
    const bool swapTo3d = !ctrlHeld && AppDefaults::GetSwapTo3dWhenCalcToolpath();
    if (swapTo3d || !document->HasSimulation())
        document->SimulateToolpath();
    if (swapTo3d)
        Activate3dView();
}

TolvaneApp::MaterialDisplay::MaterialDisplay() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    m_blockWasHidden = document && !document->IsMaterialBlockShown();
    m_originWasHidden = !AppDefaults::Get3dViewDrawOrigin();
    if (m_blockWasHidden)
        document->ShowMaterialBlock(true);
    if (m_originWasHidden)
        AppDefaults::Set3dViewDrawOrigin(true);
    if (m_blockWasHidden || m_originWasHidden)
        RedrawApp3dView();
}

void TolvaneApp::MaterialDisplay::Restore() {
    if (m_restored)
        return;
    m_restored = true;
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (m_blockWasHidden && document)
        document->ShowMaterialBlock(false);
    if (m_originWasHidden)
        AppDefaults::Set3dViewDrawOrigin(false);
    RedrawApp3dView();
}

void TolvaneApp::SetWrapping(int mode) {
    constexpr double kDiameterFromThickness = 0.0;
    SetRotaryWrapping(mode, GetAppMaterialBlock(), kDiameterFromThickness);
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->UpdateWrappedDisplay();
    GetAppToolpathManager().InvalidateAllBounds();
    if (z3dGraphicsViewWidget* view = Get3dView(false)) {
        view->Invalidate();
        view->ZoomToFit();
    }
}
