/*
 * Starts the whole application inside a test, without showing its window, and drives it by command
 * and control ids. The constructor resets process-wide state, fills a program folder with the
 * parts the options ask for and then builds the application; Start initialises it. Commands go
 * through the registry directly or through the frame's queue. The destructor shuts the application
 * down and clears the shared state again, so that tests in one process do not affect each other.
 */
#include "support/AppTestHarness.h"

#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/ResourceLibrary.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/job/AppJob.h"
#include "import/PScriptFonts.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPostProcessorList.h"
#include "support/utGuiTestApp.h"
#include "support/utTestFolders.h"
#include "util/AppDefaults.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utJobContext.h"
#include "util/utSettings.h"
#include "util/utToolpathTolerances.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>

namespace {
// Copies a tree by calling itself for each subfolder. The target is made first because QFile::copy
// creates no folders, and it does not overwrite a file that is already there.
void CopyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& folder : QDir(from).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        CopyFolder(folder.absoluteFilePath(), QDir(to).filePath(folder.fileName()));
    for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(file.absoluteFilePath(), QDir(to).filePath(file.fileName()));
}
} // namespace

// The order matters: the test application and temporary home come first, then the settings are
// emptied, then the values derived from them are dropped. The program folder is filled before
// TolvaneApp receives its path.
AppTestHarness::AppTestHarness(AppHarnessOptions options) : m_options(options) {
    utEnsureTestApp();
    utUseTemporaryHome();
    UnloadResourceDll();
    // The profile the program names itself, emptied for each test.
    utSettings::SetRegistryKey(QStringLiteral("Tolvane"));
    utSettings::SetProfileName(QString());
    utClearSettings();
    AppDefaults::ResetHeldValues();
    UnloadDefaultToolpathTolerances(); // read again from the emptied profile
    // The job's units and material as a new process has them, whatever an earlier test set up.
    SetAppInMM(true);
    // Built after SetAppInMM, so the context it takes from the application is already the reset
    // one.
    GetAppMaterialBlock() = mcMaterialBlock(utJobContext::FromApp(), nullptr);
    mcPostProcessorList::Instance().Clear();
    QDir(DataFolder()).removeRecursively();
    if (m_options.userDataFolder)
        QDir().mkpath(DataFolder());

    const QDir program(m_programFolder.path());
    if (m_options.resourceBundle) {
        program.mkpath(QStringLiteral("Common"));
        QFile::copy(QStringLiteral(GRAVIX_APP_RESOURCE_BUNDLE),
                    program.filePath(QStringLiteral("Common/GravixProRes.rcc")));
    }
    // An empty file is enough here; opening it for writing creates it.
    if (m_options.noSplashFile) {
        QFile file(program.filePath(QStringLiteral("NoSplash.txt")));
        file.open(QIODevice::WriteOnly);
    }
    if (m_options.shippedPostP)
        CopyFolder(QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP"),
                   program.filePath(QStringLiteral("data/PostP")));
    if (m_options.shippedTextures)
        CopyFolder(QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/BitmapTextures"),
                   program.filePath(QStringLiteral("data/BitmapTextures")));
    if (m_options.builtHelp)
        CopyFolder(QStringLiteral(GRAVIX_BUILT_HELP_DIR), program.filePath(QStringLiteral("Help")));

    TolvaneAppOptions appOptions;
    appOptions.programFolder = m_programFolder.path();
    appOptions.showMainWindow = false;
    appOptions.arguments = m_options.arguments;
    appOptions.scriptTimings = m_options.scriptTimings;
    appOptions.make3dView = [](z3dDrawableList& list) { return new z3dGraphicsViewWidget(&list); };
    // The system's fonts stay out of the tests: the first n standard fonts are missing.
    appOptions.postScriptFontInstalled = [missing = m_options.missingPostScriptFonts](const char* name) {
        // Finds the font's place in the standard table. With 2 missing, places 0 and 1 report
        // false and the rest true. A name outside the table ends at the table's size.
        int index = 0;
        while (index < static_cast<int>(kPScriptStandardFonts.size()) &&
               std::strcmp(kPScriptStandardFonts[index].urwName, name) != 0)
            ++index;
        return index >= missing;
    };
    if (!m_options.postScriptTrueTypeSources)
        appOptions.postScriptTrueTypeFile = [](const PScriptStandardFont&) { return QString(); };
    m_app = std::make_unique<TolvaneApp>(appOptions);
}

// ExitInstance runs even if a test never called Start. Events are processed after the application
// is gone, so that objects it left for deferred deletion go before the resources are unloaded.
AppTestHarness::~AppTestHarness() {
    // Whatever a test left raised, the next one starts idle.
    while (AppWorkingCount() > 0)
        SetAppWorking(false);
    if (m_app)
        m_app->ExitInstance();
    m_app.reset();
    ProcessEvents();
    UnloadResourceDll();
    mcPostProcessorList::Instance().Clear();
    utSettings::SetProfileName(QString());
    utResetAppFolderCache();
}

bool AppTestHarness::Start() {
    m_started = m_app->InitInstance();
    ProcessEvents();
    return m_started;
}

// The frame pointer is not checked, so a main frame must exist before this is called.
MainFrame& AppTestHarness::Frame() {
    return *m_app->GetMainFrame();
}

QString AppTestHarness::DataFolder() const {
    // The cache is dropped on each call, so the path follows the current temporary home and not
    // one from an earlier test.
    utResetAppFolderCache();
    return utGetDataFolder();
}

// Runs the command at once and returns the registry's answer, where Post takes the way through the
// frame's queue.
bool AppTestHarness::Run(int commandId) {
    return m_app->Registry().Run(commandId);
}

void AppTestHarness::Post(int commandId) {
    Frame().PostCommand(commandId);
    // The posted command has been given its chance to run when Post returns, so a test can check
    // its effect on the next line.
    ProcessEvents();
}

bool AppTestHarness::IsEnabled(int commandId) {
    return m_app->Router().Update(commandId).enabled;
}

bool AppTestHarness::IsChecked(int commandId) {
    return m_app->Router().Update(commandId).checked;
}

// Looks only at the form active in each pane, in the order drawing, toolpath, startup, and the
// first match wins. A pane without a toolbox or form is passed over; null means no active form has
// the control.
QWidget* AppTestHarness::FindControl(int controlId) {
    for (int pane : {kDrawingPaneId, kToolpathPaneId, kStartupPaneId}) {
        const TolvaneAppToolbox* toolbox = Frame().FindToolbox(pane);
        const utTaskPanelDlg* form = toolbox ? toolbox->GetActiveForm() : nullptr;
        if (QWidget* control = form ? form->GetDlgItem(controlId) : nullptr)
            return control;
    }
    return nullptr;
}

// processEvents() alone does not deliver deferred deletions when no event loop is running, so they
// are sent explicitly. The second pass takes the objects released while the events were handled.
void AppTestHarness::ProcessEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
