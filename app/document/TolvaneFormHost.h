#pragma once
// What the forms ask of the application and its windows: at start-up the registration of the
// forms behind their commands; while a form shows the string table, the main window as the owner
// of its dialogs, its place in a toolbox pane and the 3D view.  The application implements it
// once (AppFormHost); a form takes it in its constructor, so that a test builds a form against a
// host of its own without starting the application.  Every request does nothing by default.
#include "app/document/CommandTarget.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TolvaneCadDoc;
class utTaskPanelDlg;
class z3dGraphicsView;
class zwmStateList;

// Where the job-setup form is opened from; each way gives the form other options.
enum class JobSetupOrigin {
    Command,               // "Set Job Dimensions and Origin"
    NewDocument,           // every new document without a pending new-document request
    OpenedWithoutMaterial, // a file that brought no material block
};
struct JobSetupRequest {
    JobSetupOrigin origin = JobSetupOrigin::Command;
    TolvaneCadDoc* document = nullptr; // the job's document, not owned; null: none open
    bool imported = false;             // OpenedWithoutMaterial: read by a drawing importer
};

// "Simulate Toolpaths": the preview form when one is registered for it, else the application's
// own simulation.
inline constexpr int kSimulateToolpathsCommand = 32913;

class TolvaneFormHost {
public:
    virtual ~TolvaneFormHost() = default;

    // ---- Registration at start-up -----------------------------------------------------------
    // The form of a toolpath command.
    using FormFactory = std::function<utTaskPanelDlg*()>;
    struct FormSpec {
        FormFactory make;
        int dialogId = 0;
        int titleStringId = 0;
        int iconId = 0;
        // A strategy form: while the job has no material thickness the material setup form
        // opens instead and runs the command again once the material is set up.
        bool needsMaterialThickness = false;
        // The toolbox keeps its command groups above the form.
        bool keepCommandGroups = false;
        // The icons of the forms this form opens for its parts: they wear its command's picture.
        std::vector<int> partIconIds;
    };
    virtual void RegisterToolpathForm(int commandId, FormSpec spec) { (void)commandId, (void)spec; }
    // The material setup form; `make` takes the command to post after its OK.
    struct MaterialFormSpec {
        std::function<utTaskPanelDlg*(int nextCommandId)> make;
        int dialogId = 0;
        int titleStringId = 0;
        int iconId = 0;
    };
    virtual void RegisterMaterialSetupForm(MaterialFormSpec spec) { (void)spec; }
    // The job-setup form; the factory answers null while a job-setup form is already open.
    using JobSetupFactory = std::function<utTaskPanelDlg*(const JobSetupRequest&)>;
    virtual void RegisterJobSetupForm(JobSetupFactory factory) { (void)factory; }
    // The form of a drawing command (a command stays greyed until its form is registered).
    // The factory is given the command and answers the form with its dialog, title and icon ids
    // (null form: nothing opens).
    enum class DrawingFormToolbox {
        // The drawing toolbox, cleared for a full-panel form; the drawing pane shown without
        // collapsing the toolpath pane.
        Drawing,
        // The toolbox drawing forms open in (the last clicked one unless that is the start-up or
        // the toolpath toolbox, else the drawing toolbox), its command groups hidden for a
        // full-panel form; the drawing pane activated.
        Form,
    };
    struct DrawingFormOpening {
        utTaskPanelDlg* form = nullptr;
        int dialogId = 0;
        int titleStringId = 0;
        int iconId = 0;
        DrawingFormToolbox toolbox = DrawingFormToolbox::Drawing;
        bool marksModified = false; // the open job counts as changed once the form shows
    };
    using DrawingFormFactory = std::function<DrawingFormOpening(int commandId)>;
    virtual void RegisterDrawingForm(int commandId, DrawingFormFactory factory) {
        (void)commandId, (void)factory;
    }
    // Commands that the forms' libraries bring with their dialogs: asked after the application's
    // own, in registration order.
    virtual void RegisterCommands(std::unique_ptr<CommandTarget> target) { (void)target; }
    // A window that keeps its place in the window layout: `save` puts its entry into the store,
    // `restore` places the window from it.
    struct WindowLayoutPart {
        std::function<void(zwmStateList& store)> save;
        std::function<void(zwmStateList& store)> restore;
    };
    virtual void AddWindowLayoutPart(WindowLayoutPart part) { (void)part; }
    // The panel the toolpath pane lists the job's toolpaths in, above its toolbox.
    virtual void SetToolpathListPanel(std::function<QWidget*()> make) { (void)make; }
    // The main window's menu bar; null without a window.
    virtual QMenuBar* MenuBar() const { return nullptr; }
    // The action that runs command `id` from a menu, and a menu whose items are enabled and
    // checked as the commands say; null without a window.
    virtual QAction* CommandAction(int id, const QString& text) {
        (void)id, (void)text;
        return nullptr;
    }
    virtual void WatchMenu(QMenu* menu) { (void)menu; }

    // ---- What a form asks while it shows ------------------------------------------------------
    // The open job's document, or null.
    virtual TolvaneCadDoc* OpenDocument() const { return nullptr; }
    // The string table's text `id`; empty when it has none.
    virtual QString Text(unsigned id) const {
        (void)id;
        return {};
    }
    // The name of the open job's units ("mm" or "inches").
    virtual QString UnitsText() const { return {}; }
    // The program folder, ending in '/'.
    virtual QString ProgramFolder() const { return {}; }
    // The owner of the forms' dialogs; null without a main window.
    virtual QWidget* DialogParent() const { return nullptr; }
    // Queues a command for the main window; it runs after the caller returns.
    virtual void PostCommand(int commandId) { (void)commandId; }
    // Gives the form the application's key shortcuts (undo, redo, tiling, views, panes).
    virtual void AddFormAccelerators(utTaskPanelDlg& form) { (void)form; }
    // While the program works the main window's panes and views are disabled (false), and
    // enabled again (true).
    virtual void EnableWindows(bool enable) { (void)enable; }
    // The selection read-out of the status bar.
    virtual void UpdateSelectionStatus() {}

    // The job-setup form while it shows (in the start-up or the drawing toolbox), else null.
    virtual utTaskPanelDlg* OpenJobSetupForm() const { return nullptr; }
    // The open job's material drawn flat or wrapped as its wrapping now is.
    virtual void UpdateWrappedDisplay() {}

    // Shows `form` (taken) alone in the toolpath toolbox and the toolpath pane; with
    // `hideCommandGroups` the toolbox's commands go and the caption takes the picture of the
    // command whose form has icon `iconId`.  False when the toolbox refused the form.
    virtual bool ShowToolpathForm(std::unique_ptr<utTaskPanelDlg> form, int dialogId, int titleStringId,
                                  int iconId, bool hideCommandGroups) {
        (void)form, (void)dialogId, (void)titleStringId, (void)iconId, (void)hideCommandGroups;
        return false;
    }
    // The toolpath toolbox's form goes (later) and its commands come back.
    virtual void CloseToolpathForm() {}
    // The form of the drawing toolbox, or null.
    virtual utTaskPanelDlg* ActiveDrawingForm() const { return nullptr; }
    // The drawing toolbox's form goes; with `showCommands` its command groups come back.
    virtual void CloseDrawingForm(bool showCommands) { (void)showCommands; }
    // `form` leaves the toolbox it shows in.
    virtual void CloseForm(utTaskPanelDlg& form) { (void)form; }

    // A new job's setup in the start-up toolbox: the toolbox paints its job-setup look while
    // `showsTasks` is false; the form leaves it; the start-up tasks or the start-up layout again.
    virtual void SetStartupPanelShowsTasks(bool showsTasks) { (void)showsTasks; }
    virtual void CloseStartupForm() {}
    virtual void SetStartupTasksMode(bool on) { (void)on; }
    virtual void ShowStartupLayout(bool on) { (void)on; }

    // The 3D view, or null while there is none.
    virtual z3dGraphicsView* View3d() const { return nullptr; }
    // Makes the 3D view the active view (making it when there is none).
    virtual void Activate3dView() {}
    // The 3D view's "Save Shaded Image".
    virtual void SaveShadedImage() {}
    // After a strategy form calculated a toolpath: true when the preview form is to take the
    // strategy form's place (OpenSimulationForm, once the form's working flag is dropped).
    virtual bool ShowCalculatedToolpath(bool ctrlHeld) {
        (void)ctrlHeld;
        return false;
    }
    virtual void OpenSimulationForm() {}
};
