#include "app/AppScriptRunner.h"

#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "script/TolvaneScriptInterface.h"
#include "script/luaScriptState.h"
#include "util/utAppServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <functional>

namespace {
QClipboard* ScriptClipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

// A fresh state with the program's interface and the job's seam; the run's status text.
QString RunInFreshState(luaDocumentSeam& seam, const std::function<QString(luaScriptState&)>& run) {
    TolvaneScriptInterface applicationInterface;
    luaScriptState state;
    if (!state.Open())
        return QString::fromLatin1(kScriptEngineNotInitialised);
    luaDocumentSeam::Attach(state.GetLuaState(), &seam);
    state.RegisterInterface(&applicationInterface);
    const QString status = run(state);
    state.Close();
    return status;
}
} // namespace

TolvaneCadDoc* AppDocumentSeam::OpenDocument() {
    return m_app.GetTolvaneCadDoc();
}

mcMaterialBlock* AppDocumentSeam::MaterialBlock() {
    return m_app.GetTolvaneCadDoc() ? &GetAppMaterialBlock() : nullptr;
}

bool AppDocumentSeam::IsInMM() const {
    return InMM();
}

bool AppDocumentSeam::SetClipboardText(const QString& text) {
    QClipboard* clipboard = ScriptClipboard();
    if (!clipboard || !m_app.GetMainWindow())
        return false;
    clipboard->setText(text);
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
    return RunInFreshState(m_seam, [&path](luaScriptState& state) { return state.RunScriptFile(path); });
}

bool AppScriptRunner::HasClipboardScript() {
    QClipboard* clipboard = ScriptClipboard();
    return clipboard && clipboard->text().startsWith(QLatin1String(kClipboardScriptMarker));
}

bool AppScriptRunner::RunClipboardScript() {
    if (!HasClipboardScript())
        return false;
    const QByteArray script = ScriptClipboard()->text().toUtf8();
    const QString status = RunInFreshState(
        m_seam, [&script](luaScriptState& state) { return state.RunCommand(script.constData(), true); });
    return status == QLatin1String(kScriptCallSucceeded);
}
