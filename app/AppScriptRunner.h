#pragma once
// Scripts run on the open job: the document seam the application fills, and one fresh script
// state per run (a gadget's file, or the script a program left on the clipboard).
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaHtmlDialogPage.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TolvaneApp;
class mcTool;

// Opens the tool database for a script to pick a tool of one of `allowedTypes`; registered by the
// tool database's library, which owns the dialog.  Empty: scripts get no tool.
using AppToolPicker = std::function<std::unique_ptr<mcTool>(const std::vector<int>& allowedTypes)>;
void SetAppToolPicker(AppToolPicker picker);
// Shows scripts' HTML dialogs; registered by the library that owns the window.  Empty: scripts'
// dialogs cannot be shown.
void SetAppHtmlDialog(luaHtmlDialogShower shower);

// The first line of a script another program leaves on the clipboard for us to run.
inline constexpr const char* kClipboardScriptMarker = "-- TOLVANE LUA SCRIPT";

class AppDocumentSeam final : public luaDocumentSeam {
public:
    explicit AppDocumentSeam(TolvaneApp& app) : m_app(app) {}

    TolvaneCadDoc* OpenDocument() override;
    mcMaterialBlock* MaterialBlock() override;
    mcToolpathManager* ToolpathManager() override;
    std::unique_ptr<mcTool> SelectTool(const std::vector<int>& allowedTypes) override;
    std::unique_ptr<mcTool> FindTool(const QString& name) override;
    bool ShowHtmlDialog(luaHtmlDialogPage& page, utDiagnosticSink& sink) override;
    bool IsInMM() const override;
    bool SetClipboardText(const QString& text) override;
    bool ClearClipboard() override;
    bool CreateDocumentFromTemplate() override;
    utParameterList* PostParameters() override;
    void ShowToolpathPreview() override;

private:
    TolvaneApp& m_app;
};

class AppScriptRunner {
public:
    // The user's scripts run without an instruction or time limit; Cancel shows after
    // `cancelAfterMs`.
    AppScriptRunner(TolvaneApp& app, int cancelAfterMs) : m_seam(app), m_cancelAfterMs(cancelAfterMs) {}

    // Runs the file and its `main` with the file's folder; the run's status text (failures have
    // been shown by the state).
    QString RunScriptFile(const QString& path);
    // Runs a script text (a program's script) with `main` given "CLIPBOARD_DATA"; the status text.
    QString RunScriptText(const QByteArray& script);
    // The clipboard holds text beginning with the marker line.
    static bool HasClipboardScript();
    // Runs the clipboard's script with `main` given "CLIPBOARD_DATA"; false when there is none
    // or it failed.
    bool RunClipboardScript();

private:
    AppDocumentSeam m_seam;
    int m_cancelAfterMs;
};
