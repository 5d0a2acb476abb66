#pragma once
// The application object: starts the program in its documented order (InitInstance), owns the
// string table, the command router and registry and the main frame, runs the application's
// commands and offers the services the rest of the program reaches through it.  One exists at
// a time, reached through TolvaneApp::Instance().
#include "app/App3dViewLibrary.h"
#include "app/AppBackingStoreWarmUp.h"
#include "app/AppDocumentFrameHost.h"
#include "app/AppScriptTimings.h"
#include "app/AppStringTable.h"
#include "app/CommandRegistry.h"
#include "app/CommandRouter.h"
#include "app/MainFrameHost.h"
#include "app/document/CommandTarget.h"
#include "app/document/TolvaneFormHost.h"
#include "import/PScriptFonts.h"
#include "platform/Guid.h"
#include "util/zwmStateList.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class App3dViewFrame;
class AppDocumentFrame;
class AppGadgetCommands;
class AppDrawingViewTarget;
class AppPrinting;
class AppStepOnThread;
class gxCadViewWidget;
class z3dGraphicsViewWidget;
class MainFrame;
class TolvaneCadDoc;
class QPixmap;
class QWidget;
class mcMachineProperties;
class utFFL_FileList;
class utTaskPanelDlg;

struct TolvaneAppOptions {
    // The folder of the program file (with "Common", "data/PostP", "NoSplash.txt"); empty: the
    // executable's folder.
    QString programFolder;
    // The command line after the program name.
    QStringList arguments;
    // Tests build the window without showing it.
    bool showMainWindow = true;
    // Whether the system has a font of this PostScript name; empty: ask fontconfig.
    std::function<bool(const char*)> postScriptFontInstalled;
    // The TrueType source of a standard font's Type 42 stand-in; empty: ask fontconfig.
    PScriptTrueTypeFinder postScriptTrueTypeFile;
    AppScriptTimings scriptTimings;
    // Makes the 3D view; empty: through the loaded 3D view library.
    App3dViewMaker make3dView;
};

struct PScriptConvertOptions;
struct TolvaneWrapParameters;

class TolvaneApp : public QObject, public CommandTarget, public MainFrameHost, public AppDocumentFrameHost {
    Q_OBJECT
public:
    explicit TolvaneApp(TolvaneAppOptions options = {});
    ~TolvaneApp() override;
    TolvaneApp(const TolvaneApp&) = delete;
    TolvaneApp& operator=(const TolvaneApp&) = delete;

    // The one application object, or null.
    static TolvaneApp* Instance();
    const AppScriptTimings& ScriptTimings() const { return m_options.scriptTimings; }

    // Start-up; false ends the program before the event loop.
    bool InitInstance();
    // Shut-down; also after a failed start.
    int ExitInstance();
    // Lets the user interface catch up: the idle-time update of the commands.
    void ProcessIdle();

    MainFrame* GetMainFrame() const override { return m_mainFrame.get(); }
    QWidget* GetMainWindow() const;
    const AppStringTable& Strings() const override { return m_strings; }
    CommandRouter& Router() override { return m_router; }
    CommandRegistry& Registry() override { return *m_registry; }
    // The program folder, ending in '/'.
    QString GetProgramFolder() const { return m_programFolder; }

    // Whether this start showed the splash.
    bool SplashWasShown() const { return m_splashShown; }

    // The open document, if any (the document class registers it when it opens and closes).
    bool HasCadDoc() const override { return m_cadDoc != nullptr; }
    QObject* GetCadDoc() const { return m_cadDoc; }
    void SetCadDoc(QObject* document);
    // Asked before the main window closes: true when nothing stops the close.
    bool SaveAllModified() override;
    // The open document as the document class, or null.
    TolvaneCadDoc* GetTolvaneCadDoc() const override;
    // Asks about unsaved changes of the open document; with closeDocument it then closes it.
    // False when the user cancelled; true without a document.
    bool CloseCadDoc(bool closeDocument);
    // Closes the open document once the current command has returned.
    void DropDocumentLater() override;
    // Appends the open document (there is at most one) at the head of `documents`.
    void CollectDocuments(std::vector<QObject*>& documents) const;
    int GetDocumentCount() const;
    // A document is open and the job-setup form is not showing.
    bool IsDocumentEditable() const;
    // Marks the open document modified; nothing without one.
    void SetCadDocModified();
    // File > New without its checks: a new document (a pending NewDocumentRequest gives its
    // material and title and no job-setup form), the layer panel and dialogs following it.
    // False when the open document stayed or the new one could not be made.
    bool CreateNewDocument();
    // The document is going: its toolpaths go with it, the drawing toolbox is emptied and the
    // frame shows the start-up tasks.
    void OnCadDocDestroyed() override;
    // False while wrapped toolpath drawing is off.  Otherwise true, unless `ask` and the user
    // agrees to switch it off: then it is off (the 3D view flat again) and the answer false.
    bool AskSwitchOffWrappedDrawing(bool ask);
    // The select tool active with its transform mode off; nothing without a document.
    void ResetSelectTool();
    // The idle handler: runs what is waiting and updates the commands; true while another pass
    // is wanted (`count` counts down the passes left).
    bool OnIdle(int count);
    // OnIdle with 100, 99, ... while it answers true.
    void RunIdleLoop();
    // True normally; false while a new document's job setup fills the start-up toolbox.
    bool StartupPanelShowsTasks() const override { return m_startupPanelShowsTasks; }
    void SetStartupPanelShowsTasks(bool showsTasks) { m_startupPanelShowsTasks = showsTasks; }

    QString GetUnitsText() const;
    QStringList RecentFiles() const override;
    void AddToRecentFiles(const QString& path) override;

    // Toolbox services.
    void ShowToolpathsTab() override;
    // The editing form of the toolpath `id`, on the toolpaths tab (a double click on its preview).
    bool EditToolpathById(const GUID& id) override;
    void SetStartupTasksMode(bool on) override;
    void CloseToolpathForm() override;

    // What the forms ask of the running application: one host for the whole process.
    static TolvaneFormHost& FormHost();

    // The forms of the toolpath commands: registered by the forms' library at start-up.
    void RegisterToolpathForm(int commandId, TolvaneFormHost::FormSpec spec);
    // The toolbox picture of the command whose toolpath form (or one of its parts' forms) shows
    // with icon `iconId`, for a form opened without its command (a toolpath edited); null when
    // none has one.
    QPixmap ToolpathFormPicture(int iconId) const;
    void RegisterMaterialSetupForm(TolvaneFormHost::MaterialFormSpec spec);

    // The job-setup form, registered by the drawing forms' library at start-up.  The factory
    // answers null while a job-setup form is already open.
    void RegisterJobSetupForm(TolvaneFormHost::JobSetupFactory factory) {
        m_jobSetupFactory = std::move(factory);
    }
    // Shows the job-setup form: a new document's in the start-up toolbox, the others in the
    // cleared drawing toolbox.  False when no form is registered, one is open already, or the
    // toolbox refused (the caller then goes on without it).
    bool ShowJobSetupForm(const JobSetupRequest& request) override;
    // A new document's job setup in the start-up toolbox.
    bool ShowNewDocumentJobSetup(TolvaneCadDoc& document) override;
    // The job-setup form is showing (in the start-up or the drawing toolbox): commands that
    // change the job or its file are greyed meanwhile.
    bool IsJobSetupOpen() const override;

    // ---- Drawing commands that open a form ----------------------------------------------------
    // Registered by the form libraries at start-up (a command stays greyed until its form is).
    // The factory is given the command and answers the form with its dialog, title and icon ids
    // (null form: nothing opens).
    void RegisterDrawingForm(int commandId, TolvaneFormHost::DrawingFormFactory factory);
    // Shows the command's form in its toolbox; false when none opened.
    bool ShowDrawingForm(int commandId);
    // ---- end of the drawing-form block ----------------------------------------------------------
    // ---- The window layout kept between jobs and sessions -----------------------------------------
    // The store of window states, reset to the monitors of start-up.
    zwmStateList& WindowLayout() { return m_windowLayout; }
    // A window of a library above the application that keeps its place in the store: `save`
    // puts its entry in, `restore` places the window from it.  Called in registration order.
    void AddWindowLayoutPart(TolvaneFormHost::WindowLayoutPart part) {
        m_windowLayoutParts.push_back(std::move(part));
    }
    // Saves the open job's pane layout, its dialogs' places and (with the default
    // WindowPreserveViewLayout) the main window into the store and the store under
    // "WindowLayout"; nothing without a job.
    void SaveWindowLayout() override;
    // Command 33250, posted once a job is opened or set up: the saved layout when it was saved
    // on these monitors, else the drawing pane with the toolpath pane collapsed.
    void RestoreWindowLayout();
    // Opens a project file, or a DXF or DWG drawing as a new job, in place of the open job (as
    // File > Open does); null when the user kept the open job or the file could not be read.
    TolvaneCadDoc* OpenDocumentFile(const QString& path) override;
    // The sample jobs ("*.gvx" of the program folder's "Sample Files/Trial Files", at most 30),
    // one command each from 33400; start-up builds the list.
    void BuildSampleFileList();
    const utFFL_FileList* SampleFiles() const override { return m_sampleFiles.get(); }

    // ---- Scripts run on the open job (the gadget command and the clipboard's script) ----------
    // The script file and its `main` in a fresh script state; the run's status text.
    QString RunScriptFile(const QString& path);
    // The clipboard holds a script (text beginning "-- TOLVANE LUA SCRIPT").
    bool HasClipboardScript() const override;
    // Runs it; false when there is none or it failed (the failure has been shown).
    bool RunClipboardScript() override;

    // The gadgets of the user's gadget folder and their commands; null before start-up loaded them.
    AppGadgetCommands* Gadgets() const { return m_gadgets; }

    // ---- The open job's rotary wrapping ---------------------------------------------------------
    // A document is open and its model is wrapped.
    bool IsCadDocWrappedModel() const;
    // The open document's wrap settings; false without a document or when it is not wrapped.
    bool GetCadDocWrapParameters(TolvaneWrapParameters& parameters) const;
    // The open document's material drawn flat or wrapped as the wrapping now is; the toolpath
    // drawables follow.  Nothing without a document.
    void UpdateCadDocWrappedDisplay();

    // The machine bed the 2D view draws; null before start-up made it.
    mcMachineProperties* GetMachineProperties() const override { return m_machine.get(); }
    // The printer settings and dialogs of the print commands.
    AppPrinting& Printing();
    // The units the user gave an imported drawing that declares none (true: millimetres), kept
    // until the program closes; unset until asked.
    std::optional<bool>& UndeclaredDrawingUnitsInMM() override { return m_undeclaredDrawingUnitsInMM; }

    // Replaces the bed by the default router bed (2500 x 1200 mm, grey) with its bed box
    // switched off, so that the view shows the material's area.
    void CreateDefaultMachine();

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;
    // Commands that a library above the application brings with its dialogs (the tool
    // database's): asked after the application's own map, in registration order.
    void RegisterCommands(std::unique_ptr<CommandTarget> target);

    // ---- The 2D and 3D views ----------------------------------------------------------------------
    // The program's single 3D view; with `create` it is made (once) when there is none.  Null
    // without a main frame or where the platform has no OpenGL.
    z3dGraphicsViewWidget* Get3dView(bool create) override;
    // Restores the 3D view, makes it the active view and brings it to the top; makes it first
    // when there is none.
    void Activate3dView() override;
    bool Is3dViewActive() const;
    // The open document's 2D view, or null.
    gxCadViewWidget* Get2dView() const override;
    // Restores the document's 2D view, makes it the active view and brings it to the top.
    void ShowDrawingView() override;
    // The 2D view's command targets: the application's part and the view's own map (null
    // without a view).
    CommandTarget* DrawingViewTarget() const;
    CommandTarget* DocumentViewTarget() const;
    // Builds the open document's material simulation; false without a document or on failure.
    bool SimulateDocument();
    // The preview form when one is registered for "Simulate Toolpaths"; else the 3D view's play
    // controls over the job's simulation.
    void OpenSimulationForm();
    // Rotary wrapping mode 0 (off), 1 (X around Y) or 2 (Y around X) for the job's block, the
    // document's block display to match, and the 3D view fitted.  Documents hold no wrap
    // parameters of their own yet, so the block's thickness is the radius.
    void SetWrapping(int mode);
    // After a strategy form calculated a toolpath.  Unless Ctrl was held or the
    // "SwapTo3dWhenCalcToolpath" default is off, the simulation is built afresh (so the new
    // toolpath shows cut) and the 3D view comes forward, and the answer is true: the preview form
    // is to take the strategy form's place (OpenSimulationForm, once the form's working flag is
    // dropped).  Otherwise the simulation is only built when the document has none yet.
    bool ShowCalculatedToolpath(bool ctrlHeld);

private:
    // The named steps of start-up, in their order (TolvaneAppStartup.cpp).
    void LoadStringTable();
    void FindProgramFolder();
    bool LoadResourceLibrary();
    void OpenSettingsProfile();
    bool FindUserDataFolder();
    void StartMachineManager();
    // The gadget list and its commands (TolvaneAppGadgets.cpp); the menu once the frame exists.
    void LoadGadgets();
    void AddGadgetMenu();
    void CheckPostScriptFonts();
    PScriptConvertOptions PostScriptOptions() const;
    bool PostScriptFontsMissing() const;
    bool StartSplashStep();
    void TellOfMissingPostScriptFonts();
    void PreparePostScriptFontsIfMissing();
    PScriptFontInstalled PostScriptFontInstalled() const;
    bool CreateMainFrame();
    void NameWindowAndUnits();
    void StartLoadingUserLists();
    bool FinishLoadingUserLists();
    void LoadNewJobMaterial();
    // Files of the project type open with this program from the user's desktop.
    void RegisterDocumentFileType();
    void ShowMainWindow();
    void CloseSplashAfterAMoment();

    bool Create3dView();
    void Close3dView();
    // The first argument that is no option names the file to open; true without one.
    bool OpenCommandLineFile();
    // F2, F3, F6 and Shift+F6 on the main window; the 3D view's redraw for the headless parts.
    void InstallViewServices();
    // The command target of the active view (2D or 3D), or null.
    CommandTarget* ActiveViewTarget();
    void OnDisplay3dView(int id);
    void OnDisplay2dView(int id);
    // "Simulate Toolpaths": the form registered for it when there is one; otherwise the job's
    // simulation is cut afresh from every visible toolpath and shown in the 3D view.
    void OnSimulateToolpaths(int id);
    // Greyed until the job has a toolpath to simulate (or the preview form registers).
    void OnUpdateSimulateToolpaths(CommandUpdate& update);
    void OnUpdateNeedsDocument(CommandUpdate& update);
    // "Draw Material Block": shows or hides the job's material block in the 3D view; offered
    // only while the 3D view and both material-block drawables exist.
    void OnDrawMaterialBlock(int id);
    void OnUpdateDrawMaterialBlock(CommandUpdate& update);

    void OnFileNew(int id);
    // File > Open: a project file chosen by the user, opened in place of the current job.
    void OnFileOpen(int id);
    // Closes the current job (asking to save it) and opens the file at `path`: a project file,
    // or a DXF, DWG, EPS, Illustrator, PostScript or PDF drawing as a new job.  False when the
    // user keeps the current job or the file cannot be read (then the current job stays).  A
    // sibling product's file goes to `OpenSiblingFile`.
    bool OpenProjectFile(const QString& path);
    // A ".z3m", ".z3d" or ".lmx" file into the open job, or into a new job for its material.
    bool OpenSiblingFile(const QString& path);
    // File > Import Vectors: a DXF or DWG drawing into the open job, one undo step.
    void OnFileImportVectors(int id);
    // File > Import Bitmap: a picture onto the bitmap layer, selected, one undo step.
    void OnFileImportBitmap(int id);
    void OnUpdateImportVectors(CommandUpdate& update);
    void OnSetDocumentName(int id);
    void DropDocument();
    void OnToolpathCommand(int id);
    void OnJobSetup(int id);
    void OnUpdateNotWorking(CommandUpdate& update);
    // A toolpath command is greyed until its form is registered, and while working.
    void OnUpdateToolpathFormCommand(CommandUpdate& update);
    // Job setup is greyed until its form is registered, and while working.
    void OnUpdateJobSetup(CommandUpdate& update);
    // View > Display Layer Dialog: shows the layer dialog when hidden, hides it when shown.
    void OnDisplayLayerDialog(int id);
    // View > Refresh 2D View: the drawing view drawn afresh.
    void OnRefresh2dView(int id);
    void OnOptions(int id);
    void OnOpenDataFolder(int id);
    void OnSampleFile(int id);
    // A recent-file link of the start-up panel: opens that entry of the recent-file list.
    void OnRecentFile(int id);
    void OnAppExit(int id);
    void OnAppAbout(int id);
    void OnUpdateStartupState(int id);
    void OnIgnored(int id) {}
    // Help documents of the program folder and the maker's web pages (TolvaneAppCommands.cpp).
    void OnOpenPlace(int id);
    // Opens a file or address with the desktop; a failure is told.
    void OpenPlace(const QString& pathOrUrl);
    // The drawing view's tools.
    void OnSelectCursor(int id);
    void OnTransformCursor(int id);
    void OnNodeEditingMode(int id);
    void OnNamedTool(int id);
    void OnUpdateNamedTool(CommandUpdate& update);
    // The simulation's quality and its toggles.
    void OnSimulationQuality(int id);
    void OnUpdateSimulationQuality(CommandUpdate& update);
    void OnToggleTimingInfo(int id);
    void OnUpdateTimingInfo(CommandUpdate& update);
    void OnToggleUpdateEveryRetract(int id);
    void OnUpdateUpdateEveryRetract(CommandUpdate& update);
    void OnToggleAutoOpen3dView(int id);
    void OnUpdateAutoOpen3dView(CommandUpdate& update);
    // Edit, Copy and Delete Toolpath on the toolpath list's current toolpath.
    void OnCurrentToolpathCommand(int id);
    void OnUpdateCurrentToolpathCommand(CommandUpdate& update);
    void EditToolpathAt(TolvaneCadDoc& document, int index);
    // Not while working, nor while the job-setup form is open.
    void OnUpdateNoJobSetup(CommandUpdate& update);
    // Every toolpath rebuilt from its stored parameters and the vectors it was made from.
    void OnRecalculateAllToolpaths(int id);
    // Edit > Notes: the job's notes in their dialog.
    void OnNotes(int id);
    void OnRestoreWindowLayout(int) { RestoreWindowLayout(); }
    // The layer dialog's entry "LayerManagementDialog" of the window layout, while the default
    // WindowPreserveDialogLayout is on.
    void SaveLayerDialogLayout();
    void RestoreLayerDialogLayout();
    // The 2D and 3D view frames where the layout has them (with the view layout kept).
    void RestoreViewFrameLayout();
    void OnUpdateRecalculateAll(CommandUpdate& update);
    bool StartSplashIfWanted();
    void ShowInternalError(const QString& text);

    TolvaneAppOptions m_options;
    QString m_programFolder;
    QString m_unitTextMM;
    QString m_unitTextInches;
    AppStringTable m_strings;
    CommandRouter m_router;
    std::unique_ptr<CommandRegistry> m_registry;
    std::unique_ptr<MainFrame> m_mainFrame;
    zwmStateList m_windowLayout;
    std::vector<TolvaneFormHost::WindowLayoutPart> m_windowLayoutParts;
    QPointer<QObject> m_cadDoc;
    std::unique_ptr<AppDocumentFrame> m_documentFrame;
    std::vector<std::unique_ptr<AppDocumentFrame>> m_closingFrames; // deleted at the next turn
    std::unique_ptr<App3dViewFrame> m_3dView;
    std::unique_ptr<CommandTarget> m_2dViewCommands; // the drawing view's commands, then the view's own
    bool m_3dViewActivatedLast = false;              // the active view while the MDI area reports none
    std::map<int, TolvaneFormHost::FormSpec> m_toolpathForms;
    TolvaneFormHost::MaterialFormSpec m_materialSetupForm;
    TolvaneFormHost::JobSetupFactory m_jobSetupFactory;
    std::map<int, TolvaneFormHost::DrawingFormFactory> m_drawingForms;
    std::vector<std::unique_ptr<CommandTarget>> m_registeredCommands;
    AppGadgetCommands* m_gadgets = nullptr; // owned among m_registeredCommands
    void OnDrawingFormCommand(int id);
    void OnUpdateDrawingFormCommand(CommandUpdate& update);
    bool m_startupPanelShowsTasks = true;
    bool m_splashRunning = false;
    bool m_splashShown = false;
    // The share of the standard PostScript fonts the system lacks, asked at start-up.
    double m_missingPostScriptFontPercent = 0.0;
    std::unique_ptr<mcMachineProperties> m_machine;
    std::unique_ptr<AppDrawingViewTarget> m_drawingViewTarget;
    std::unique_ptr<utFFL_FileList> m_sampleFiles;
    std::unique_ptr<AppPrinting> m_printing;
    // The post-processors and textures are read on a thread of their own while the main frame is built.
    std::unique_ptr<AppStepOnThread> m_userListsLoading;
    // The main window's backing store is made and its pages faulted in while the window is mapped.
    AppBackingStoreWarmUp m_backingStoreWarmUp;
    std::optional<bool> m_undeclaredDrawingUnitsInMM;
    void OnFilePrintSetup(int id);

    friend struct TolvaneAppCommands;
};

// The open document's path name (empty while it has none); none without a document.
std::optional<QString> GetCadDocPathName();

inline constexpr const char* kWorkingCountNegativeText = "Internal Error: Working count went negative";
inline constexpr const char* kDataFolderCreateFailedText = "Failed to create data location";
inline constexpr const char* kSplashFailedText = "Failed to create splash screen";
inline constexpr unsigned kDataFolderMissingStringId = 789;
// "Set Job Dimensions and Origin" and the job-setup form's dialog, title string and icon.
inline constexpr int kJobSetupCommandId = 32937;
inline constexpr int kJobSetupDialogId = 208;
inline constexpr int kJobSetupTitleStringId = 158;

// Commands of the application's own (TolvaneAppCommands.cpp).
inline constexpr int kHelpContentsCommand = 57670;
inline constexpr int kPostProcessorGuideCommand = 33601;
inline constexpr int kWhatsNewCommand = 33042;
inline constexpr int kOnlineFaqCommand = 33022;
inline constexpr int kUserForumCommand = 33023;
inline constexpr int kSupportMaterialsCommand = 33041;
inline constexpr int kSelectCursorCommand = 32923;
inline constexpr int kTransformCursorCommand = 33142;
inline constexpr int kNodeEditingModeCommand = 32924;
inline constexpr int kTextEditingModeCommand = 33058;
inline constexpr int kZoomBoxCommand = 32798;
inline constexpr int kPanCommand = 32795;
inline constexpr int kStandardQualityCommand = 32999; // High 33000, Best 33001
inline constexpr int kBestQualityCommand = 33001;
inline constexpr int kDisplaySimulationTimeCommand = 32890;
inline constexpr int kUpdateEveryRetractCommand = 32892;
inline constexpr int kAutoOpen3dViewCommand = 33163;
inline constexpr int kEditToolpathCommand = 32900;
inline constexpr int kCopyToolpathCommand = 33064;
inline constexpr int kDeleteToolpathCommand = 32898;
inline constexpr int kRecalculateAllCommand = 33129;
inline constexpr int kNotesCommand = 33255;
inline constexpr int kFirstSampleFileCommand = 33400;
inline constexpr int kLastSampleFileCommand = 33430;
inline constexpr int kRestoreWindowLayoutCommand = 33250;
inline constexpr const char* kOpenFailedText = "Failed to open\n\n%1";
inline constexpr const char* kTimingOnText = "Displaying timing info";
inline constexpr const char* kTimingOffText = "Not displaying timing info";
inline constexpr int kJobSetupIconId = 208;
// The top margin of the start-up toolbox while it hosts a new document's job setup (pixels).
inline constexpr int kJobSetupStartupTopMargin = 10;
