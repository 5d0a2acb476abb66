#pragma once
// What the document asks of the application and its windows: posting commands to the main
// window, the forms of a new job, saving and closing.  The application implements it; tests
// record the requests.  Every request does nothing by default, so that a document works
// without a window.
#include <QString>
#include <optional>

class TolvaneCadDoc;
class TolvaneDocClipboard;
class mcMachineProperties;
struct gxToolCommand;

class TolvaneCadDocHost {
public:
    virtual ~TolvaneCadDocHost() = default;
    // The cells of the job's height grids (the composite, the working model, the simulation): 0
    // for the counts of the model-resolution and simulation-quality settings;
    // kSmallestCellCountAsked (10,000) or more for that many, and component pictures of at most
    // that many pixels.
    virtual int JobModelCellCount() const { return 0; }
    // Queues a command for the main window; it runs after the caller returns.
    virtual void PostCommand(int commandId) { (void)commandId; }
    // A new job without a pending template: show the job-setup form on the job's material block.
    virtual void ShowJobSetup(TolvaneCadDoc& document) { (void)document; }
    // A job opened from a drawing without material: the job-setup form over the block made
    // from the drawing's extents.
    virtual void ShowJobSetupForOpenedDrawing(TolvaneCadDoc& document) { (void)document; }
    // A new job from a pending template: leave the start-up tasks and show the drawing tab with
    // the toolpath pane collapsed.
    virtual void ShowDrawingTab() {}
    // Closes the form of the toolpath toolbox (a new document starts without one).
    virtual void CloseToolpathForm() {}
    // Empties the drawing toolbox and shows the drawing commands again.
    virtual void ResetDrawingToolbox() {}
    // The forms of the drawing and toolpath toolboxes go before the document closes.
    virtual void CloseForms() {}
    // Writes the job to its file; false when it failed or the user cancelled the file dialog.
    virtual bool SaveDocument(TolvaneCadDoc& document) {
        (void)document;
        return false;
    }
    // The job was written to its project file (the recent-files list takes it).
    virtual void OnDocumentSaved(const QString& path) { (void)path; }
    // Closes the document (it is deleted later); called once the user agreed.
    virtual void CloseDocument(TolvaneCadDoc& document) { (void)document; }
    // A request of an interactive tool (a command to post, a menu or dialog to open); false
    // when nothing takes it.
    virtual bool PostToolCommand(const gxToolCommand& command) {
        (void)command;
        return false;
    }
    // The job-setup form is showing: commands that change the job or write it are greyed.
    virtual bool IsJobSetupOpen() const { return false; }
    // The selection read-out of the status bar.
    virtual void UpdateSelectionStatus() {}
    // The document is being destroyed: the application clears the toolpaths and its toolboxes.
    virtual void OnDocumentDestroyed() {}

    // Where the units the user gave a drawing that declares none are kept for the session (true:
    // millimetres); null: the document asks at every import.
    virtual std::optional<bool>* SessionDrawingUnitsInMM() { return nullptr; }

    // The clipboard shared with other programs; null: the document keeps one in memory.
    virtual TolvaneDocClipboard* Clipboard() { return nullptr; }
    // A script on the clipboard (text beginning with the script marker line), which Paste runs on
    // the job instead of pasting; false where scripts cannot run.
    virtual bool HasClipboardScript() const { return false; }
    virtual bool RunClipboardScript() { return false; }

    // The application's machine bed, in the machine's own units; null when there is none.
    virtual const mcMachineProperties* GetMachineProperties() const { return nullptr; }
};
