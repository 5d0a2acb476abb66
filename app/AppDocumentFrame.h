#pragma once
// The open document as the application shows it: the document object, its host (what the
// document asks of the application) and the child window in the main frame's MDI area that
// holds the 2D view.  At most one exists; the application makes it for File > New and drops it
// when the document closes.
#include "app/document/CommandTarget.h"
#include "app/document/TolvaneCadDocHost.h"

#include <QPointer>
#include <memory>

class MainFrame;
class QMdiSubWindow;
class AppDocumentFrameHost;
class TolvaneCadDoc;
class gxCadViewWidget;
class odaDwgImporter;
struct TolvanePostScriptDrawing;
class AppSystemClipboard;

class AppDocumentFrame : public TolvaneCadDocHost {
public:
    explicit AppDocumentFrame(AppDocumentFrameHost& app);
    // Closes the child window and deletes the document.
    ~AppDocumentFrame() override;
    AppDocumentFrame(const AppDocumentFrame&) = delete;
    AppDocumentFrame& operator=(const AppDocumentFrame&) = delete;

    // A new job in a child window of the main frame; false (nothing shown) when the document
    // refuses.
    bool CreateNew(MainFrame* frame);
    // The project file at `path` in a child window; false (nothing shown, the job as it was)
    // when it cannot be read.
    bool OpenExisting(MainFrame* frame, const QString& path);
    // A DXF or DWG drawing as a new job in a child window (Shift: read with recovery).
    // The drawing read by TolvaneCadDoc::ReadDrawingToOpen becomes the new job.
    bool OpenDrawing(MainFrame* frame, const QString& path, odaDwgImporter& drawing);
    bool OpenPostScript(MainFrame* frame, const QString& path, TolvanePostScriptDrawing& drawing);

    TolvaneCadDoc* Document() const { return m_document.get(); }
    // The document's title from its path, shown on the child window.
    void UpdateTitle();
    gxCadViewWidget* ViewWidget() const;

    // ---- The 2D view among the main frame's views ----
    QMdiSubWindow* Child() const { return m_child.data(); }
    // Restores the 2D view's child window, makes it the active one and brings it to the top.
    void ShowAndActivateView();
    // The 2D view's own commands (zoom, tools) while it is the active view; null without a view.
    CommandTarget* ViewCommandTarget();

    // TolvaneCadDocHost
    void PostCommand(int commandId) override;
    void ShowJobSetup(TolvaneCadDoc& document) override;
    void ShowDrawingTab() override;
    void CloseToolpathForm() override;
    void ResetDrawingToolbox() override;
    void CloseForms() override;
    void CloseDocument(TolvaneCadDoc& document) override;
    void UpdateSelectionStatus() override;
    bool IsJobSetupOpen() const override;
    bool SaveDocument(TolvaneCadDoc& document) override;
    void ShowJobSetupForOpenedDrawing(TolvaneCadDoc& document) override;
    void OnDocumentDestroyed() override;
    const mcMachineProperties* GetMachineProperties() const override;
    std::optional<bool>* SessionDrawingUnitsInMM() override;
    void OnDocumentSaved(const QString& path) override;
    // Commands of the select tool run as posted commands; its right click opens the selection
    // menu and its mirror keys mirror the selection.
    bool PostToolCommand(const gxToolCommand& command) override;
    TolvaneDocClipboard* Clipboard() override;
    bool HasClipboardScript() const override;
    bool RunClipboardScript() override;

private:
    // The document and, with a frame, its view in a new child window (not yet shown).
    void MakeDocument(MainFrame* frame);
    void ShowChild();

    AppDocumentFrameHost& m_app;
    std::unique_ptr<TolvaneCadDoc> m_document;
    QPointer<QMdiSubWindow> m_child;
    QPointer<gxCadViewWidget> m_view;
    std::unique_ptr<CommandTarget> m_viewCommands;
    std::unique_ptr<AppSystemClipboard> m_clipboard;
};
