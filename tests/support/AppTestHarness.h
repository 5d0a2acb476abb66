#pragma once
// Starts the application headless for a test: a temporary program folder (the resource
// bundle in Common/, the shipped post-processors and textures in data/, NoSplash.txt, the help
// documents when asked for), the settings and
// the user's data folder in a temporary home, and recording hooks that answer every box and
// dialog from scripts.  Tests run commands by id, ask their enabled and checked state, and
// reach the frame, its toolboxes and form controls.  One harness at a time.
#include "app/AppScriptTimings.h"
#include "support/utRecordingHooks.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class MainFrame;
class QWidget;
class TolvaneApp;

struct AppHarnessOptions {
    bool resourceBundle = true;     // Common/GravixProRes.rcc in the program folder
    bool noSplashFile = true;       // NoSplash.txt in the program folder
    bool shippedPostP = true;       // data/PostP in the program folder
    bool shippedTextures = true;    // data/BitmapTextures in the program folder
    bool builtHelp = false;         // the help documents the build wrote, in Help/
    bool userDataFolder = true;     // the user's data folder exists (empty) before the start
    QStringList arguments;          // the command line after the program name
    int missingPostScriptFonts = 0; // of the 13 standard fonts, how many the system lacks
    // Whether the start-up may make the missing ones from the system's TrueType fonts.
    bool postScriptTrueTypeSources = false;
    AppScriptTimings scriptTimings; // how long scripts and waited programs are given
};

class AppTestHarness {
public:
    explicit AppTestHarness(AppHarnessOptions options = {});
    ~AppTestHarness();
    AppTestHarness(const AppTestHarness&) = delete;
    AppTestHarness& operator=(const AppTestHarness&) = delete;

    // InitInstance's answer; the window is built but not shown.
    bool Start();
    bool Started() const { return m_started; }

    TolvaneApp& App() { return *m_app; }
    MainFrame& Frame();
    utRecordingHooks& Hooks() { return m_hooks; }
    QString ProgramFolder() const { return m_programFolder.path(); }
    // The user's data folder of this run.
    QString DataFolder() const;

    // Runs a command as a menu would (its update handler first); false when it was dropped.
    bool Run(int commandId);
    // Posts a command to the main window and lets it run.
    void Post(int commandId);
    bool IsEnabled(int commandId);
    bool IsChecked(int commandId);

    // The control of that id in the form a toolbox hosts (drawing, toolpath, then start-up);
    // null when no hosted form has it or it is of another type.
    QWidget* FindControl(int controlId);
    template <class T> T* Control(int controlId) { return dynamic_cast<T*>(FindControl(controlId)); }
    // Dispatches pending events, including deferred deletes.
    static void ProcessEvents();

private:
    AppHarnessOptions m_options;
    QTemporaryDir m_programFolder;
    utRecordingHooks m_hooks;
    std::unique_ptr<TolvaneApp> m_app;
    bool m_started = false;
};
