// Start-up and shut-down of the application: InitInstance runs the documented start-up steps in
// their order, each a named step below it.  Steps of the original order that this program has
// no part for (Windows only, or brought by a subsystem when it comes) are named where they fall.
#include "app/AppDocumentFrame.h"
#include "app/AppPrinting.h"
#include "app/AppProgramIcon.h"
#include "app/AppStepOnThread.h"
#include "app/MainFrame.h"
#include "app/ResourceLibrary.h"
#include "app/StartupSteps.h"
#include "app/TolvaneApp.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneSimulationShading.h"
#include "app/document/job/AppJob.h"
#include "calc/calcRecalculation.h"
#include "import/PScriptFonts.h"
#include "machining/lua/mcLuaPostScriptEngine.h"
#include "machining/mcDefaultToolTable.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcMachineProperties.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcOutputDelivery.h"
#include "machining/mcPostProcessorList.h"
#include "text/txtFontList.h"
#include "util/AppDefaults.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utCSplashWnd.h"
#include "util/gui/utMainWndPlacement.h"
#include "util/gui/utSplashScreen.h"
#include "util/gui/utTopLevelWindow.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utFileTypeRegistration.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utSettings.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {
constexpr const char* kRegistryKey = "Tolvane";
constexpr int kMMTextId = 125;
constexpr int kInchesTextId = 126;
constexpr int kSplashBitmapId = 260;
constexpr int kFontSplashBitmapId = 263; // the splash while the user is told of missing fonts
constexpr int kSplashWaitMs = 500;       // the splash stays this long after the window shows

// The default machine: a 4 x 8 foot router bed, given in millimetres.
constexpr const char* kDefaultMachineName = "Router 4x8";
constexpr double kDefaultMachineWidthMM = 2500.0;
constexpr double kDefaultMachineHeightMM = 1200.0;
constexpr int kDefaultMachineColour = 0xC8C8C8; // grey 200, 200, 200

// The splashes of the resource bundle.
class BundleSplash : public utCSplashWnd {
public:
    BundleSplash() { SetBitmapFile(ResourceDllBitmapPath(kSplashBitmapId)); }
};
class FontSplash : public utCSplashWnd {
public:
    FontSplash() { SetBitmapFile(ResourceDllBitmapPath(kFontSplashBitmapId)); }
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
} // namespace

bool TolvaneApp::InitInstance() {
    // 1. Common controls, ActiveX containment and the framework's own start-up: Windows only.
    //    The string table comes first here, since every message of start-up reads it, and the
    //    program's icon, which its windows and message boxes show.
    LoadStringTable();
    QApplication::setWindowIcon(AppProgramIcon());
    // 2. The program folder.
    FindProgramFolder();
    // 3. The resource library (it shows its own message); 4. its product name names the
    //    application (message-box captions).
    if (!LoadResourceLibrary())
        return false;
    // 5. OLE initialisation: Windows only.
    // 6. The settings profile "<product>V<major>" under the company key.
    OpenSettingsProfile();
    // 7. The user data folder; with Ctrl held it is made.
    if (!FindUserDataFolder())
        return false;
    //    From here the post-processors and the simulation textures are read on a thread of
    //    their own; what the reading says is shown at step 26.
    StartLoadingUserLists();
    // 8. Processor faults: the crash report handler (made in main) writes a report and lets the
    //    signal end the process; nothing here catches them again.
    // 9. The application defaults.
    AppDefaults::LoadAll();
    // 10. The sample-file list.
    BuildSampleFileList();
    // 11. The window-layout store: brought with window layouts.
    // 12. The image library: initialised by the bitmap import that uses it.
    // 13. The 3D view's start state: brought with the 3D view.
    // 14. The machine manager, and the recalculation drivers before any job can be opened.
    StartMachineManager();
    // 15. The gadget list.
    LoadGadgets();
    // 16. The standard PostScript fonts the converter needs, unless "SkipFontInit" is set.
    CheckPostScriptFonts();
    // 17, 18. The splash decision, and the splash itself on the GUI thread.
    if (!StartSplashStep())
        return false;
    // 19. Font preparation: when most are missing, Type 42 fonts are made from the system's
    //     TrueType fonts; when most are still missing the user is told which package brings them.
    PreparePostScriptFontsIfMissing();
    TellOfMissingPostScriptFonts();
    // 20. Box-relative lighting of relief drawing: brought with the relief view.
    // 21. The recent-file list (4 entries) is read from the settings when the start-up pane fills.
    // 22. The document templates: brought with the document and its view.
    // 23. The main frame, with the view services and the printer list.
    if (!CreateMainFrame())
        return false;
    AddGadgetMenu();
    // 24. The caption; 25. the unit names.
    NameWindowAndUnits();
    // 26. The post-processors and their script engine, then the simulation textures.
    if (!FinishLoadingUserLists())
        return false;
    // 27. The snap settings: brought with snapping.
    // 28. The job's material block from "NewFileMaterialBlock".
    LoadNewJobMaterial();
    // 29. The default machine bed.
    CreateDefaultMachine();
    // 30. The single-line fonts shipped in the program folder, read when first asked for;
    //     unreadable files are skipped.
    GetAppFontList().ScanFontFolderOnFirstUse(m_programFolder + QString::fromLatin1(kShippedFontFolder));
    // 31. Dropped files, and the ".gvx" type registered for the user (the shell's DDE open
    //     command is Windows only); the type once the window is shown, while the window manager
    //     maps it, which costs the start nothing.
    m_mainFrame->setAcceptDrops(true);
    // 32. The command line: a plain start opens no document; a file named on it is opened, and a
    //     file that cannot be opened ends the start (the reader has said why).
    if (!OpenCommandLineFile()) {
        RegisterDocumentFileType();
        CloseSplash(nullptr);
        m_splashRunning = false;
        return false;
    }
    // 33. Show the main window.
    ShowMainWindow();
    RegisterDocumentFileType();
    // 34, 35. Let the splash stay a moment, then close it.
    CloseSplashAfterAMoment();
    return true;
}

void TolvaneApp::RegisterDocumentFileType() {
    utFileType type;
    type.extension = QString::fromLatin1(kDocumentExtension);
    type.progId = QString::fromLatin1(kDocumentProgId);
    type.description = QString::fromLatin1(kDocumentDescription);
    type.iconPath = m_programFolder + QString::fromLatin1(kDocumentIcon);
    type.withOpenCommand = true;
    type.mimeType = QString::fromLatin1(kDocumentMimeType);
    type.programPath = QCoreApplication::applicationFilePath();
    type.programName = GetProductName();
    // A desktop that cannot be told keeps the installed entries; nothing to say to the user.
    RegisterFileType(type, utXdgFolders::FromEnvironment());
}

void TolvaneApp::LoadStringTable() {
    m_strings.Load(QString::fromLatin1(kAppStringTablePath));
    SetAppStringLoader([this](unsigned id) { return m_strings.Text(id); });
    SetAppInternalErrorHandler([this](const QString& text) { ShowInternalError(text); });
}

void TolvaneApp::FindProgramFolder() {
    m_programFolder =
        m_options.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.programFolder;
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
}

bool TolvaneApp::LoadResourceLibrary() {
    if (!LoadResourceDll(m_programFolder))
        return false;
    QCoreApplication::setApplicationName(GetProductName());
    return true;
}

void TolvaneApp::OpenSettingsProfile() {
    utSettings::SetRegistryKey(QString::fromLatin1(kRegistryKey));
    utSettings::SetProfileName(QStringLiteral("%1V%2").arg(GetProductName()).arg(GetMajorVersion()));
}

bool TolvaneApp::FindUserDataFolder() {
    if (utDataFolderExists())
        return true;
    utMessageBox(m_strings.Text(kDataFolderMissingStringId).replace(QStringLiteral("%s"), utGetDataFolder()),
                 MB_OK);
    if (!utIsKeyDown(VK_CONTROL))
        return false;
    if (!utCreateDataFolder()) {
        utMessageBox(QString::fromLatin1(kDataFolderCreateFailedText), MB_OK);
        return false;
    }
    return true;
}

// Single-database mode ("tools.tool_db"); nothing is scanned or loaded.  A first start copies the
// shipped default database, never over a user's file, with the groups of the locale's
// measurement system first.
void TolvaneApp::StartMachineManager() {
    mcMachineInitOptions machines;
    machines.toolDatabaseFile = QString::fromLatin1(kDefaultToolDatabaseFile);
    machines.dataFolder = utGetDataFolder();
    machines.toolDatabaseFolder = utGetToolDatabaseFolder();
    GetAppMachineDataManager().Initialise(machines, &utDefaultDiagnosticSink());
    mcSeedToolDatabase(QDir(m_programFolder).filePath(QString::fromLatin1(kShippedToolDatabase)),
                       GetAppMachineDataManager().GetToolDatabasePath(),
                       QLocale().measurementSystem() == QLocale::MetricSystem, &utDefaultDiagnosticSink());
    RegisterToolpathDrivers(calcAppRecalcDrivers());
}

void TolvaneApp::CheckPostScriptFonts() {
    if (utGetProfileInt(QString::fromLatin1(kSettingsSection), QStringLiteral("SkipFontInit"), 0) != 0)
        return;
    m_missingPostScriptFontPercent =
        MissingPostScriptFontPercentage(PScriptFontFolder(m_programFolder), PostScriptFontInstalled());
}

PScriptFontInstalled TolvaneApp::PostScriptFontInstalled() const {
    return m_options.postScriptFontInstalled ? m_options.postScriptFontInstalled
                                             : PScriptFontInstalled(FontconfigHasPostScriptFont);
}

void TolvaneApp::PreparePostScriptFontsIfMissing() {
    if (!PostScriptFontsMissing())
        return;
    PreparePostScriptFonts(m_programFolder, utDefaultDiagnosticSink(), PostScriptFontInstalled(),
                           m_options.postScriptTrueTypeFile ? m_options.postScriptTrueTypeFile
                                                            : PScriptTrueTypeFinder(FontconfigTrueTypeFile));
    CheckPostScriptFonts();
}

bool TolvaneApp::PostScriptFontsMissing() const {
    return m_missingPostScriptFontPercent > kPScriptMissingFontLimitPercent;
}

void TolvaneApp::TellOfMissingPostScriptFonts() {
    if (PostScriptFontsMissing())
        utMessageBox(MissingPostScriptFontsMessage(m_missingPostScriptFontPercent),
                     MB_OK | MB_ICONINFORMATION);
}

bool TolvaneApp::StartSplashStep() {
    SplashInputs splash;
    splash.fontPreparation = PostScriptFontsMissing();
    splash.showSplashSetting =
        utGetProfileInt(QString::fromLatin1(kSettingsSection), QStringLiteral("ShowSplashScreen"), 1);
    splash.appDefaultShowSplash = AppDefaults::GetWindowShowSplashScreen();
    splash.noSplashFile = QFileInfo::exists(m_programFolder + QString::fromLatin1(kNoSplashFileName));
    if (ShouldShowSplash(splash, utIsKeyDown) && !StartSplashIfWanted()) {
        utMessageBox(QString::fromLatin1(kSplashFailedText), MB_ICONSTOP);
        return false;
    }
    return true;
}

// The machine menu comes with the tool database dialogs' commands, which their library registers
// after start-up; single-database mode lists no machines to put in it.
bool TolvaneApp::CreateMainFrame() {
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
    mcSetPrinterListProvider([this] { return Printing().PrinterNames(); });
    return true;
}

void TolvaneApp::NameWindowAndUnits() {
    m_mainFrame->setWindowTitle(GetProductName());
    m_unitTextMM = m_strings.Text(kMMTextId);
    m_unitTextInches = m_strings.Text(kInchesTextId);
}

// The post-processors and the simulation textures need only the settings and the user's data
// folder, and nothing else touches their lists, their folders or the script engine until the
// reading is finished.  The script engine comes first, or every definition with script parts is
// refused; a first start copies the shipped definitions and textures into the user's folders.
void TolvaneApp::StartLoadingUserLists() {
    mcRegisterLuaPostScriptEngine();
    const QString shippedPosts = m_programFolder + QString::fromLatin1(kShippedPostPFolder);
    const QString posts = utGetPostPFolder();
    const QString shippedTextures = m_programFolder + QString::fromLatin1(kShippedTexturesFolder);
    const QString textures = utGetBitmapTexturesFolder();
    m_userListsLoading = std::make_unique<AppStepOnThread>([=](utDiagnosticSink& reports) {
        SeedUserFolder(shippedPosts, posts);
        if (!mcPostProcessorList::Instance().LoadPostProcessorList(
                [](const mcConfigPostProcessor&) { return true; }, posts, &reports))
            return false;
        SeedUserFolder(shippedTextures, textures);
        TolvaneTextureList& list = GetAppSimulationShading().Textures();
        list = {};
        return list.Load(textures, reports);
    });
}

// Without a post-processor or a texture the start ends (the lists have said so).
bool TolvaneApp::FinishLoadingUserLists() {
    const bool loaded = m_userListsLoading->Finish(utDefaultDiagnosticSink());
    m_userListsLoading.reset();
    if (!loaded) {
        CloseSplash(nullptr);
        return false;
    }
    GetAppShadingSettings().LoadStartupChoices(GetAppSimulationShading().Textures().Count());
    return true;
}

void TolvaneApp::LoadNewJobMaterial() {
    GetAppMaterialBlock().LoadFromRegistry(QString::fromLatin1(kMaterialBlockSection));
    // The numeric boxes' letters W, H and T stand for this block's sizes.
    CFL_Calc::SetMaterialProvider([] {
        const mcMaterialBlock& block = GetAppMaterialBlock();
        return utCalcMaterial{block.GetWidth(), block.GetHeight(), block.GetThickness()};
    });
}

void TolvaneApp::ShowMainWindow() {
    m_windowLayout.Reset(utMainWndPlacement::CurrentMonitors());
    if (m_options.showMainWindow)
        utCreateTopLevelWindow(*m_mainFrame);
    // The hook lives as long as the main window.  Without showing, the stored placement is
    // applied when the window first paints.
    new utMainWndPlacement(m_mainFrame.get(), m_options.showMainWindow ? kShowNormal : -1, QSize(1280, 800));
    if (m_options.showMainWindow) {
        utSettleLayouts();
        // Its first paint comes once the window manager has mapped it; the store is ready by then.
        m_backingStoreWarmUp.Start(*m_mainFrame);
    }
    m_registry->UpdateAll();
}

void TolvaneApp::CloseSplashAfterAMoment() {
    if (!m_splashRunning)
        return;
    QEventLoop wait;
    QTimer::singleShot(kSplashWaitMs, &wait, &QEventLoop::quit);
    wait.exec();
    CloseSplash(m_mainFrame.get());
    m_splashRunning = false;
    // The MDI area left its picture out while the splash was up.
    m_mainFrame->MdiArea()->viewport()->update();
}

bool TolvaneApp::StartSplashIfWanted() {
    m_splashRunning = PostScriptFontsMissing() ? StartSplash<FontSplash>() : StartSplash<BundleSplash>();
    m_splashShown = m_splashRunning && GetSplashWindow() != nullptr;
    return m_splashRunning;
}

int TolvaneApp::ExitInstance() {
    // 1.-5. The 3D template, the converter's console, the machine bed, the simulation texture and
    //       the sample-file list belong to the subsystems that bring them.
    // A start that ended before step 26 may still be reading the lists this clears.
    m_userListsLoading.reset();
    m_backingStoreWarmUp.Finish();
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
    GetAppSimulationShading().Release();
    GetAppSimulationShading().Textures() = {};
    return 0;
}

void TolvaneApp::CreateDefaultMachine() {
    m_machine = std::make_unique<mcMachineProperties>(QString::fromLatin1(kDefaultMachineName),
                                                      kDefaultMachineWidthMM, kDefaultMachineHeightMM, true,
                                                      kDefaultMachineColour);
    m_machine->drawBedBox = false;
}

bool TolvaneApp::OpenCommandLineFile() {
    const QString file = CommandLineFile(m_options.arguments);
    return file.isEmpty() || OpenProjectFile(file);
}
