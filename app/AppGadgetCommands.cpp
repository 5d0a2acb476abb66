#include "app/AppGadgetCommands.h"

#include "app/AppScriptRunner.h"
#include "app/CommandRegistry.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectList.h"
#include "cad/umLayerUndoRedoState.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/CSkinProgress.h"
#include "util/utAppServices.h"
#include "util/utChildProcess.h"
#include "util/utMessageBox.h"
#include "util/utPrivateWorkFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>
#include <set>
#include <vector>

namespace {
// The undo text of a gadget's changes: string 520, "Gadgets".
constexpr int32_t kGadgetUndoDescriptionId = int32_t(kGadgetMenuStringId);
constexpr int kGadgetCancelPollMs = 100;
constexpr int kGadgetBouncePeriodMs = 2000;

// What a script added to the open job (layers and drawing objects), recorded afterwards as one
// undo step.  A script works on the document directly; changes to objects that were there
// before are not recorded.
class GadgetUndoRecorder {
public:
    explicit GadgetUndoRecorder(TolvaneCadDoc* document) : m_document(document) {
        if (!m_document)
            return;
        for (const std::unique_ptr<gxCadLayer>& layer : m_document->GetLayerManager()->Layers()) {
            m_layers.insert(layer.get());
            for (gxCadObject* object : layer->Objects())
                m_objects.insert(object);
        }
    }

    // The document must still be the one the run started on.
    void Record(TolvaneCadDoc* documentNow) {
        if (!m_document || documentNow != m_document)
            return;
        gxCadObjectList added(false);
        std::vector<gxCadLayer*> newLayers;
        for (const std::unique_ptr<gxCadLayer>& layer : m_document->GetLayerManager()->Layers()) {
            if (!m_layers.count(layer.get()))
                newLayers.push_back(layer.get());
            for (gxCadObject* object : layer->Objects())
                if (!m_objects.count(object))
                    added.AddTail(object);
        }
        if (newLayers.empty() && added.GetCount() == 0)
            return;
        umUndoRedoManager& undo = m_document->GetUndoManager();
        umUndoBatch batch(undo, kGadgetUndoDescriptionId);
        // Undone newest first: the objects leave before their (then empty) layers.
        for (gxCadLayer* layer : newLayers)
            undo.AddState(std::make_unique<umLayerCreateState>(kGadgetUndoDescriptionId, layer));
        if (added.GetCount() > 0)
            undo.AddState(std::make_unique<umVectorCreateState>(kGadgetUndoDescriptionId, &added));
    }

private:
    TolvaneCadDoc* m_document;
    std::set<const gxCadLayer*> m_layers;
    std::set<const gxCadObject*> m_objects;
};

// The program and its arguments: a shell script runs through /bin/sh, anything else directly.
void ProgramAndArguments(const luaScriptInfo& gadget, QString& program, QStringList& arguments) {
    if (gadget.isBatch) {
        program = QStringLiteral("/bin/sh");
        arguments = {gadget.path};
    } else {
        program = gadget.path;
        arguments.clear();
    }
}

void TellProgramFailed(const QString& path) {
    utMessageBox(QString::fromLatin1(kGadgetProgramFailedText).replace(QStringLiteral("%s"), path), 0x80);
}
} // namespace

// One waited program: the GUI stays live while it runs, with the working count raised and
// Cancel in the status bar.  Its private folder is readable by the user only; once the program
// ended, a script it left there beginning with the marker line runs on the job.
class AppGadgetProgramRun {
public:
    explicit AppGadgetProgramRun(TolvaneApp& app) : m_app(app) {}
    // The program, and whatever it started, ends with its run.
    ~AppGadgetProgramRun() {
        StopWaiting();
        m_program.KillGroup();
    }

    bool Start(const luaScriptInfo& gadget) {
        if (!m_folder.IsValid())
            return false;
        QString program;
        QStringList arguments;
        ProgramAndArguments(gadget, program, arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kGadgetScriptVariable), ScriptPath());
        QProcess& process = m_program.Process();
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QFileInfo(gadget.path).absolutePath());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(&process, &QProcess::finished, [this] { OnFinished(); });
        if (!m_program.Start(program, arguments))
            return false;
        m_waiting = true;
        SetAppWorking(true);
        m_progress = std::make_unique<CSkinProgress>(gadget.name, true, true, kGadgetBouncePeriodMs);
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] { StopWaiting(); });
        m_deadline.start(m_app.ScriptTimings().programWaitMs);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { PollCancel(); });
        m_poll.start(kGadgetCancelPollMs);
        return true;
    }

    bool IsWaiting() const { return m_waiting; }
    bool IsRunning() const { return m_program.IsRunning(); }
    QString ScriptPath() const { return m_folder.FilePath(QString::fromLatin1(kGadgetScriptFileName)); }

private:
    // The program is left running (and its script unrun) once the wait is over.
    void StopWaiting() {
        if (!m_waiting)
            return;
        m_waiting = false;
        m_deadline.stop();
        m_poll.stop();
        m_progress.reset();
        SetAppWorking(false);
    }

    void PollCancel() {
        if (!m_progress)
            return;
        m_progress->StepIt(true);
        if (m_progress->IsCancelled()) {
            StopWaiting();
            m_program.KillGroup();
        }
    }

    void OnFinished() {
        if (!m_waiting)
            return; // cancelled or given up: whatever it wrote is not run
        StopWaiting();
        QFile file(ScriptPath());
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray script = file.readAll();
        file.close();
        QFile::remove(ScriptPath());
        if (!script.startsWith(kClipboardScriptMarker))
            return;
        GadgetUndoRecorder recorder(m_app.GetTolvaneCadDoc());
        AppScriptRunner(m_app, m_app.ScriptTimings().scriptCancelAfterMs).RunScriptText(script);
        recorder.Record(m_app.GetTolvaneCadDoc());
        m_app.Registry().ScheduleUpdate();
    }

    TolvaneApp& m_app;
    utPrivateWorkFolder m_folder;
    utChildProcess m_program; // no time limit of its own: it may go on after the wait
    QTimer m_deadline;
    QTimer m_poll;
    std::unique_ptr<CSkinProgress> m_progress;
    bool m_waiting = false;
};

int SeedGadgetFolder(const QString& shippedFolder, const QString& userFolder) {
    if (QFileInfo::exists(userFolder) || !QFileInfo(shippedFolder).isDir())
        return 0;
    if (!QDir().mkpath(userFolder))
        return -1;
    const QDir shipped(shippedFolder);
    int copied = 0;
    QDirIterator files(shippedFolder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = QDir(userFolder).filePath(shipped.relativeFilePath(from));
        if (QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to))
            ++copied;
    }
    return copied;
}

AppGadgetCommands::AppGadgetCommands(TolvaneApp& app) : m_app(app) {}

// The programs started from the menu end with the program.
AppGadgetCommands::~AppGadgetCommands() {
    utEndLastingPrograms();
}

void AppGadgetCommands::Load(const QString& folder, utDiagnosticSink* sink) {
    m_list.Load(folder, QString(), luaGadgetScanOptions{}, sink);
    // Folder records take ids too (they answer "Script not found!"), never into the machines'.
    m_routedCount = std::min(int(m_list.Entries().size()), luaGadgetList::kMaxGadgets);
}

QMenu* AppGadgetCommands::AddToMenuBar(QMenuBar& bar, CommandRegistry& registry, const QString& caption) {
    if (m_list.Entries().empty())
        return nullptr;
    const QList<QAction*> menus = bar.actions();
    auto* top = new QMenu(caption, &bar);
    top->setObjectName(QStringLiteral("GadgetsMenu"));
    bar.insertMenu(menus.isEmpty() ? nullptr : menus.back(), top);
    registry.WatchMenu(top);
    QMenu* current = top;
    int id = luaGadgetList::kFirstCommandId;
    for (const luaScriptInfo& entry : m_list.Entries()) {
        if (entry.isFolder) {
            current = top->addMenu(entry.name);
            registry.WatchMenu(current);
            continue;
        }
        current->addAction(registry.Action(id++, entry.name));
    }
    return top;
}

bool AppGadgetCommands::UpdateCommand(int id, CommandUpdate& update) {
    if (id < luaGadgetList::kFirstCommandId || id >= luaGadgetList::kFirstCommandId + m_routedCount)
        return false;
    update.Enable(!IsWaiting());
    return true;
}

bool AppGadgetCommands::RunCommand(int id) {
    if (id < luaGadgetList::kFirstCommandId || id >= luaGadgetList::kFirstCommandId + m_routedCount)
        return false;
    OnScriptCommand(id);
    return true;
}

bool AppGadgetCommands::IsWaiting() const {
    return m_waitedRun && m_waitedRun->IsWaiting();
}

void AppGadgetCommands::OnScriptCommand(int id) {
    const luaScriptInfo* gadget = m_list.FindByCommandId(luaGadgetList::kFirstCommandId, id);
    if (!gadget) {
        utMessageBox(QString::fromLatin1(kGadgetNotFoundText), 0x80);
        return;
    }
    if (gadget->isProgram)
        StartProgram(*gadget);
    else
        RunLuaGadget(gadget->path);
}

void AppGadgetCommands::RunLuaGadget(const QString& path) {
    GadgetUndoRecorder recorder(m_app.GetTolvaneCadDoc());
    m_app.RunScriptFile(path);
    recorder.Record(m_app.GetTolvaneCadDoc());
}

void AppGadgetCommands::StartProgram(const luaScriptInfo& gadget) {
    if (!gadget.wait) {
        QString program;
        QStringList arguments;
        ProgramAndArguments(gadget, program, arguments);
        // A program the user works in beside this one: it runs on, and ends with this program.
        if (!utStartLastingProgram(program, arguments, QFileInfo(gadget.path).absolutePath()))
            TellProgramFailed(gadget.path);
        return;
    }
    // A program given up on keeps running until this one replaces it.
    auto run = std::make_unique<AppGadgetProgramRun>(m_app);
    if (!run->Start(gadget)) {
        TellProgramFailed(gadget.path);
        return;
    }
    m_waitedRun = std::move(run);
}
