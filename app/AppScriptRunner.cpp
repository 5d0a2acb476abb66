/*
 * Runs Lua scripts from a file, a byte string or the clipboard and lets them work on the open job.
 * The runner's methods end in RunInFreshState, which opens a new state, attaches the document
 * seam, runs the script and closes the state, so Lua globals do not carry over between runs.
 * AppDocumentSeam answers the scripts' requests, asking the application for the current job at the
 * time of the call. The tool picker and the HTML dialog shower are process-wide and must be set
 * beforehand; until then those requests give null or false.
 */
#include "app/AppScriptRunner.h"

#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcTool.h"
#include "machining/mcToolDatabase.h"
#include "script/TolvaneScriptInterface.h"
#include "script/document/luaDocumentObjects.h"
#include "script/luaGadgetList.h"
#include "script/luaScriptState.h"
#include "util/CSkinProgress.h"
#include "util/utAppServices.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <functional>
#include <memory>

namespace {
// Null without an application object, so callers test the result before using the clipboard.
QClipboard* ScriptClipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

// A user's script may run as long as it likes; once it has run `cancelAfterMs` a bar with
// Cancel shows in the status bar, and Cancel stops it.
class LateScriptCancel final : public utProgressBar {
public:
    // The clock starts here, so the delay includes opening the script state.
    explicit LateScriptCancel(int cancelAfterMs) : m_cancelAfterMs(cancelAfterMs) { m_clock.start(); }
    // True means carry on. The percentage is ignored, and the poll itself can bring up the bar
    // through IsCancelled.
    bool SetPercent(int) override { return !IsCancelled(); }
    bool Step() override { return !IsCancelled(); }
    bool SetText(const QString&, bool) override { return true; }
    bool IsCancelled() override {
        // With a delay of 3000, a poll at 2999 ms answers at once and makes no bar; the first poll
        // at 3000 ms or later makes it and steps it in the same call.
        if (m_clock.elapsed() < m_cancelAfterMs)
            return false;
        if (!m_bar)
            m_bar = std::make_unique<CSkinProgress>(QStringLiteral("Script running"), true, true,
                                                    kBouncePeriodMs);
        // Step dispatches the pending events: without them the click on Cancel never arrives.
        return !m_bar->Step();
    }

private:
    static constexpr int kBouncePeriodMs = 2000;
    int m_cancelAfterMs;
    QElapsedTimer m_clock;
    std::unique_ptr<CSkinProgress> m_bar;
};

// A fresh state with the program's interface and the job's seam; the run's status text.
QString RunInFreshState(luaDocumentSeam& seam, int cancelAfterMs,
                        const std::function<QString(luaScriptState&)>& run) {
    // The interface and the cancel bar are declared before the state, which is given their
    // addresses, so that they are destroyed after it.
    TolvaneScriptInterface applicationInterface;
    LateScriptCancel cancel(cancelAfterMs);
    luaScriptState state(luaGadgetScriptLimits(&cancel));
    if (!state.Open())
        return QString::fromLatin1(kScriptEngineNotInitialised);
    // Needs the opened Lua state, and must come before the run so that the script finds its job.
    luaDocumentSeam::Attach(state.GetLuaState(), &seam);
    state.RegisterInterface(&applicationInterface);
    const QString status = run(state);
    state.Close();
    // Asked for again after the run, since the script may have created a job itself. The arcs are
    // split whatever the status says, because a script that failed may have drawn some before it
    // stopped.
    if (TolvaneCadDoc* document = seam.OpenDocument())
        luaSplitWideArcsOfDocument(*document);
    return status;
}
} // namespace

TolvaneCadDoc* AppDocumentSeam::OpenDocument() {
    return m_app.GetTolvaneCadDoc();
}

// The block belongs to the application, not to the job; null tells the script that no job is open.
mcMaterialBlock* AppDocumentSeam::MaterialBlock() {
    return m_app.GetTolvaneCadDoc() ? &GetAppMaterialBlock() : nullptr;
}

namespace {
// A function-local static is made on first use, so setting the picker does not depend on the order
// in which static objects are built.
AppToolPicker& ToolPicker() {
    static AppToolPicker picker;
    return picker;
}
} // namespace

void SetAppToolPicker(AppToolPicker picker) {
    ToolPicker() = std::move(picker);
}

std::unique_ptr<mcTool> AppDocumentSeam::SelectTool(const std::vector<int>& allowedTypes) {
    return ToolPicker() ? ToolPicker()(allowedTypes) : nullptr;
}

// Opens the database at the current path for each search. The tool returned is the caller's own,
// as the database goes when the call ends.
std::unique_ptr<mcTool> AppDocumentSeam::FindTool(const QString& name) {
    mcToolDatabase database(GetAppMachineDataManager().GetToolDatabasePath());
    database.Open(nullptr);
    return database.FindToolCopyByName(name);
}

namespace {
luaHtmlDialogShower& HtmlDialogShower() {
    static luaHtmlDialogShower shower;
    return shower;
}
} // namespace

void SetAppHtmlDialog(luaHtmlDialogShower shower) {
    HtmlDialogShower() = std::move(shower);
}

bool AppDocumentSeam::ShowHtmlDialog(luaHtmlDialogPage& page, utDiagnosticSink& sink) {
    if (!HtmlDialogShower())
        return false;
    luaHtmlDialogServices services;
    services.sink = &sink;
    // The page picks tools through the same picker as SelectTool. The lambda holds this seam,
    // which must outlive its use.
    services.chooseTool = [this](const std::vector<int>& allowedTypes) { return SelectTool(allowedTypes); };
    return HtmlDialogShower()(page, services);
}

mcToolpathManager* AppDocumentSeam::ToolpathManager() {
    return m_app.GetTolvaneCadDoc() ? &GetAppToolpathManager() : nullptr;
}

bool AppDocumentSeam::IsInMM() const {
    return InMM();
}

bool AppDocumentSeam::SetClipboardText(const QString& text) {
    QClipboard* clipboard = ScriptClipboard();
    if (!clipboard || !m_app.GetMainWindow())
        return false;
    clipboard->setText(text);
    // Read back, so that true means the clipboard really holds this text.
    return clipboard->text() == text;
}

bool AppDocumentSeam::ClearClipboard() {
    QClipboard* clipboard = ScriptClipboard();
    if (!clipboard || !m_app.GetMainWindow())
        return false;
    clipboard->clear();
    return true;
}

bool AppDocumentSeam::CreateDocumentFromTemplate() {
    if (!m_app.CreateNewDocument())
        return false;
    // Pending idle work runs before the answer, which then rests on whether a job is open and not
    // on CreateNewDocument alone.
    m_app.RunIdleLoop();
    return m_app.HasCadDoc();
}

utParameterList* AppDocumentSeam::PostParameters() {
    return &GetAppPostParameters();
}

void AppDocumentSeam::ShowToolpathPreview() {
    m_app.Activate3dView();
    m_app.ShowToolpathsTab();
    m_app.OpenSimulationForm();
}

QString AppScriptRunner::RunScriptFile(const QString& path) {
    return RunInFreshState(m_seam, m_cancelAfterMs,
                           [&path](luaScriptState& state) { return state.RunScriptFile(path); });
}

// The marker must be the very first characters: a space or blank line before it makes the text no
// script.
bool AppScriptRunner::HasClipboardScript() {
    QClipboard* clipboard = ScriptClipboard();
    return clipboard && clipboard->text().startsWith(QLatin1String(kClipboardScriptMarker));
}

QString AppScriptRunner::RunScriptText(const QByteArray& script) {
    return RunInFreshState(m_seam, m_cancelAfterMs, [&script](luaScriptState& state) {
        return state.RunCommand(script.constData(), true);
    });
}

bool AppScriptRunner::RunClipboardScript() {
    if (!HasClipboardScript())
        return false;
    // The clipboard is used untested because HasClipboardScript has just found it.
    const QByteArray script = ScriptClipboard()->text().toUtf8();
    // False covers both a clipboard without a script and a script that ended with another status.
    return RunScriptText(script) == QLatin1String(kScriptCallSucceeded);
}
