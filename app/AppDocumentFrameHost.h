#pragma once
// What the open document's frame asks of the application on the document's behalf: the forms of
// a new job, the toolpath form, the window layout and closing, the command router and texts of
// the selection menu, the machine bed and the session's drawing units.  The application
// implements it, so that the document's frame does not include the application.
#include "app/document/TolvaneFormHost.h"
#include "platform/Guid.h"

#include <QString>
#include <optional>

class AppStringTable;
class CommandRouter;
class MainFrame;
class mcMachineProperties;

class AppDocumentFrameHost {
public:
    // Null before the frame is made.
    virtual MainFrame* GetMainFrame() const = 0;
    virtual CommandRouter& Router() = 0;
    virtual const AppStringTable& Strings() const = 0;

    // The start-up toolbox shows its tasks (true) or the start-up panel goes.
    virtual void SetStartupTasksMode(bool on) = 0;
    // False when no job-setup form opened.
    virtual bool ShowJobSetupForm(const JobSetupRequest& request) = 0;
    virtual bool ShowNewDocumentJobSetup(TolvaneCadDoc& document) = 0;
    virtual bool IsJobSetupOpen() const = 0;
    virtual void CloseToolpathForm() = 0;
    // The editing form of the toolpath `id` (a double click on its preview).
    virtual bool EditToolpathById(const GUID& id) = 0;

    virtual bool HasClipboardScript() const = 0;
    virtual bool RunClipboardScript() = 0;

    // The document is closing: its window layout is kept, and it goes once the current command
    // has returned; then the toolpaths and toolboxes go with it.
    virtual void SaveWindowLayout() = 0;
    virtual void DropDocumentLater() = 0;
    virtual void OnCadDocDestroyed() = 0;
    virtual void AddToRecentFiles(const QString& path) = 0;

    virtual mcMachineProperties* GetMachineProperties() const = 0;
    virtual std::optional<bool>& UndeclaredDrawingUnitsInMM() = 0;

protected:
    ~AppDocumentFrameHost() = default;
};
