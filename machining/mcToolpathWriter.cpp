/*
 * Writes the selected toolpaths through a configured post-processor, as one output or as one per
 * tile. RunPostProcessor checks the definition and its scripts, fills the parameter list, and
 * passes control to WriteToolpaths or WriteTiledToolpaths, which replay each toolpath's moves into
 * the post-processor. Results such as the number of files come back through the same parameter
 * list and are reported to the user afterwards. One info record is shared by the whole run and
 * refilled for each toolpath, so it has to be filled before the output or toolpath it describes is
 * begun.
 */
#include "machining/mcToolpathWriter.h"

#include "machining/mcConfigPostProcessor.h"
#include "machining/mcOutputTiling.h"
#include "machining/mcPostScriptEngine.h"
#include "machining/mcSaverTexts.h"
#include "machining/mcSplitFileName.h"
#include "machining/mcToolpathMoveSource.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcWindows1252.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utParameterList.h"
#include "util/utTextConvert.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

mcToolpathWriter::mcToolpathWriter(const mcToolpathSelection& toolpaths, utParameterList& postParameters,
                                   const utParameterList* parameters, mcOutputTiling* tiling,
                                   const QString& documentPath, const mcMaterialBlock& material)
    : m_toolpaths(toolpaths), m_postParameters(postParameters), m_parameters(parameters), m_tiling(tiling),
      m_documentPath(documentPath), m_material(material), m_job(utJobContext::InUnits(material.IsInMM())) {}

// Without visibleOnly the selection is just the current toolpath, null for an index outside the
// list; otherwise it is the first visible one in list order.
mcToolpathMoveSource* mcToolpathWriter::GetFirstToolpath(bool visibleOnly) const {
    const std::vector<mcToolpathMoveSource*>& list = m_toolpaths.toolpaths;
    if (list.empty())
        return nullptr;
    if (!visibleOnly) {
        const int index = m_toolpaths.currentIndex;
        return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
    }
    for (mcToolpathMoveSource* toolpath : list)
        if (toolpath && toolpath->IsVisible())
            return toolpath;
    return nullptr;
}

// Goes on only through visible toolpaths; a current-toolpath run ends after its single entry. The
// place is found again by pointer, so the list must hold each toolpath once or the walk would go
// round.
mcToolpathMoveSource* mcToolpathWriter::GetNextToolpath(const mcToolpathMoveSource* toolpath,
                                                        bool visibleOnly) const {
    if (!visibleOnly || !toolpath)
        return nullptr;
    const std::vector<mcToolpathMoveSource*>& list = m_toolpaths.toolpaths;
    auto it = std::find(list.begin(), list.end(), toolpath);
    if (it == list.end())
        return nullptr;
    for (++it; it != list.end(); ++it)
        if (*it && (*it)->IsVisible())
            return *it;
    return nullptr;
}

// Replaces each character that file names cannot hold or that is unwanted in them, one for one:
// "A/B:1" becomes "A_B_1". Two different names may thus end up the same.
QString mcToolpathWriter::MakeDefaultFileName(const QString& toolpathName) {
    QString name = toolpathName;
    for (QChar& c : name)
        if (QStringLiteral(":\"\\/'<>?*|^").contains(c))
            c = QLatin1Char('_');
    return name;
}

void mcToolpathWriter::FillToolLists(bool visibleOnly) {
    QString toolsUsed, toolpathsOutput;
    int previousTool = 0;
    bool first = true;
    for (mcToolpathMoveSource* toolpath = GetFirstToolpath(visibleOnly); toolpath;
         toolpath = GetNextToolpath(toolpath, visibleOnly)) {
        const mcToolData* tool = toolpath->GetToolData();
        // A toolpath without a tool counts as number 0 and adds no tool line, though its name
        // still goes into the toolpath list.
        const int number = tool ? tool->ToolNumber : 0;
        if (tool && (first || number != previousTool))
            toolsUsed +=
                QStringLiteral("%1 = %2\r\n").arg(number).arg(mcWindows1252::Decode(tool->GetName()));
        toolpathsOutput += toolpath->GetName() + QStringLiteral("\r\n");
        previousTool = number;
        first = false;
    }
    utParameterList& parameters = m_postParameters;
    parameters.SetString(QStringLiteral("ppToolsUsed"), toolsUsed);
    parameters.SetString(QStringLiteral("ppToolpathsOutput"), toolpathsOutput);
}

bool mcToolpathWriter::FillInfo(mcToolpathOutputInfo& info, const mcToolpathMoveSource& toolpath) const {
    return info.SetFromToolpath(toolpath, m_job, m_material);
}

// Everything that can be refused is checked before either write method runs. False covers a failed
// check as well as a failed write, and not every failure has a message of its own.
bool mcToolpathWriter::RunPostProcessor(const QString& path, const mcPostPInfo& post, bool visibleOnly,
                                        mcToolpathOutputInfo& info) {
    if (path.isEmpty() || m_toolpaths.toolpaths.empty())
        return false;
    mcPostScriptEngine* engine = mcGetPostScriptEngine();
    // Scripting is optional: a null state is an error only for a definition that needs scripts.
    std::unique_ptr<mcPostScriptState> scriptState = engine ? engine->OpenState() : nullptr;
    mcConfigPostProcessor postProcessor(post.definitionPath, scriptState.get(), m_diagnostics, m_job);
    if (postProcessor.LoadFailed()) {
        Report("PostProcessorInitError", {}, QStringLiteral("ERROR: failed to initialise post processor"),
               MB_OK | MB_ICONSTOP);
        return false;
    }
    if (postProcessor.NeedsScripts() && !scriptState) {
        Report("ScriptingNotAvailableText", {post.definitionPath},
               QString::fromUtf8(kScriptingNotAvailableText).arg(utHtmlEscape(post.definitionPath)),
               MB_OK | MB_ICONSTOP);
        return false;
    }
    // Looked at before writing, so a refused script stops the run while there is still no output.
    // Without a script state the check is passed over, and the script is not run later either.
    if (scriptState && !postProcessor.GetRunScriptAfter().isEmpty() &&
        !scriptState->CheckScriptFile(ScriptAfterPath(postProcessor))) {
        Report("ScriptAfterRefusedText", {post.definitionPath, ScriptAfterPath(postProcessor)},
               QString::fromUtf8(kScriptAfterRefusedText)
                   .arg(utHtmlEscape(post.definitionPath), utHtmlEscape(ScriptAfterPath(postProcessor))),
               MB_OK | MB_ICONSTOP);
        return false;
    }
    mcToolpathMoveSource* first = GetFirstToolpath(visibleOnly);
    if (!first || !FillInfo(info, *first))
        return false;
    info.SetText(path);

    utParameterList& parameters = m_postParameters;
    // The list outlives a run, so it is emptied first; otherwise the file counts read back below
    // could be those of an earlier run. The run's own values are set after the caller's are merged
    // in.
    parameters.DeleteAll();
    if (m_parameters)
        parameters.MergeFrom(m_parameters, true, true);
    parameters.SetString(QStringLiteral("ppPostProcessor"), post.name);
    FillToolLists(visibleOnly);
    if (!m_documentPath.isEmpty()) {
        // Only the last extension is cut off: "part.v2.job" gives "part.v2".
        parameters.SetString(QStringLiteral("FileName"), QFileInfo(m_documentPath).completeBaseName());
        parameters.SetString(QStringLiteral("FilePath"), m_documentPath);
    }

    // A job with a single tile is written as an untiled one, under the plain path.
    const bool tiled = m_tiling && m_tiling->IsTileToolpaths() && m_tiling->GetTileCount() > 1;
    const bool written = tiled ? WriteTiledToolpaths(postProcessor, info, visibleOnly, scriptState.get())
                               : WriteToolpaths(postProcessor, info, visibleOnly, scriptState.get());
    // The post-processor holds a bare pointer to the script state, so it has to let go before the
    // state is destroyed. It is itself still needed below.
    postProcessor.DetachScriptState();
    scriptState.reset();

    if (written && postProcessor.SupportsFeature(kFeatureTapeSplitting)) {
        // The post-processor leaves these values in the parameter list while writing; a missing
        // count is read as one file.
        const int files = parameters.GetInt(QStringLiteral("ppNumFilesOutput"), 1, false);
        const QString firstFile = parameters.GetString(QStringLiteral("ppFirstFileOutput"), QString(), false);
        // Several files are reported with the first and last name; a single one only if it was
        // renamed, since it is then not under the name the user chose.
        if (files > 1) {
            const QString lastFile =
                parameters.GetString(QStringLiteral("ppLastFileOutput"), QString(), false);
            Report("TextSplitIntoFiles", {QString::number(files), firstFile, lastFile},
                   mcSaverText(kTextSplitIntoFiles)
                       .arg(QString::number(files), utHtmlEscape(firstFile), utHtmlEscape(lastFile)),
                   MB_OK | MB_ICONINFORMATION);
        } else if (parameters.GetBool(QStringLiteral("ppRenamedFirstFile"), false, false)) {
            Report("TextSingleFile", {firstFile}, mcSaverText(kTextSingleFile).arg(utHtmlEscape(firstFile)),
                   MB_OK | MB_ICONINFORMATION);
        }
    }
    return written;
}

// Adds the general write error to every failure, also where RunPostProcessor has already reported
// a more exact reason.
bool mcToolpathWriter::SaveToFile(const QString& path, const mcPostPInfo& post, bool visibleOnly,
                                  mcToolpathOutputInfo& info) {
    if (RunPostProcessor(path, post, visibleOnly, info))
        return true;
    Report("TextWriteError", {path}, mcSaverText(kTextWriteError).arg(utHtmlEscape(path)),
           MB_OK | MB_ICONSTOP);
    return false;
}

void mcToolpathWriter::Report(const char* messageId, const QStringList& arguments, const QString& text,
                              unsigned style) {
    utSinkOrLog(m_diagnostics).Report({messageId, arguments, text, style});
}

// Writes all toolpaths into one output. The caller must have found a first toolpath and filled the
// info record for it, as neither is checked again here.
bool mcToolpathWriter::WriteToolpaths(mcConfigPostProcessor& post, mcToolpathOutputInfo& info,
                                      bool visibleOnly, mcPostScriptState* scriptState) {
    mcToolpathMoveSource* toolpath = GetFirstToolpath(visibleOnly);
    if (!post.BeginOutput(&info, toolpath, &m_postParameters))
        return false;
    if (!toolpath->OutputMoves(&post, m_material))
        return false;
    for (toolpath = GetNextToolpath(toolpath, visibleOnly); toolpath;
         toolpath = GetNextToolpath(toolpath, visibleOnly)) {
        // The order matters: BeginToolpath reads the record that FillInfo has just set for this
        // toolpath, and the moves follow under it.
        if (!FillInfo(info, *toolpath) || !post.BeginToolpath(&info) ||
            !toolpath->OutputMoves(&post, m_material))
            return false;
    }
    if (!post.EndOutput())
        return false;
    // Run only once the output has ended.
    if (scriptState && !post.GetRunScriptAfter().isEmpty())
        RunScriptAfter(post);
    return true;
}

// Gives each tile an output of its own, holding only the toolpaths with moves in that tile. The
// tile stands between the toolpaths and the shared post-processor.
bool mcToolpathWriter::WriteTiledToolpaths(mcConfigPostProcessor& post, mcToolpathOutputInfo& info,
                                           bool visibleOnly, mcPostScriptState* scriptState) {
    if (!m_tiling || !m_tiling->IsTileToolpaths() || m_tiling->GetTileCount() <= 1)
        return false;
    // Split once before the loop, because the path in the info record is overwritten for each
    // tile; splitting it later would pile up the tile names.
    const mcPathParts parts = mcPathParts::Split(info.outputPath);
    int filesWritten = 0;
    for (int index = 0; index < m_tiling->GetTileCount(); ++index) {
        mcOutputTile* tile = m_tiling->GetTile(index);
        if (!tile)
            continue;
        QByteArray tilePath = parts.folder;
        // A separator is added only between a folder and a name. Folder "out", tile "A1" and base
        // name "part" give "out/A1_part" plus the extension; with an empty folder the path stays
        // relative.
        if (!tilePath.isEmpty() && !tilePath.endsWith('/') && !tilePath.endsWith('\\'))
            tilePath += '/';
        tilePath += utChar_LPCSTR(tile->GetName()) + '_' + parts.baseName + parts.extension;
        info.outputPath = tilePath;
        tile->SetTarget(&post);
        bool begun = false;
        bool ok = true;
        for (mcToolpathMoveSource* toolpath = GetFirstToolpath(visibleOnly); toolpath && ok;
             toolpath = GetNextToolpath(toolpath, visibleOnly)) {
            // Each toolpath's own record, also for a tile's first: the tool may differ.
            if (!FillInfo(info, *toolpath)) {
                ok = false;
                break;
            }
            // A trial replay with counting on finds out whether the toolpath has moves in this
            // tile. Its results are not looked at, only the count, which is read before counting
            // is switched off again.
            tile->SetCounting(true);
            tile->BeginOutput(&info, toolpath, &m_postParameters);
            toolpath->OutputMoves(tile, m_material);
            tile->EndOutput();
            const bool inTile = tile->HasCounted();
            tile->SetCounting(false);
            if (!inTile)
                continue;
            // The first toolpath found in the tile begins the output and later ones join it. A
            // toolpath skipped before it does not count, so a tile without any moves begins no
            // output.
            if (!begun) {
                ok = tile->BeginOutput(&info, toolpath, &m_postParameters) &&
                     toolpath->OutputMoves(tile, m_material);
                begun = true;
            } else {
                ok = tile->BeginToolpath(&info) && toolpath->OutputMoves(tile, m_material);
            }
        }
        // A tile that never began is neither ended nor counted, and does not fail the run.
        if (ok && begun) {
            ok = tile->EndOutput();
            if (ok) {
                ++filesWritten;
                if (scriptState && !post.GetRunScriptAfter().isEmpty())
                    RunScriptAfter(post);
            }
        }
        // Done before the failure return too: the post-processor lives on RunPostProcessor's
        // stack, and the tile must not keep pointing to it.
        tile->SetTarget(nullptr);
        // The first failing tile ends the run; outputs of earlier tiles have been ended by then
        // and stay.
        if (!ok)
            return false;
    }
    // False also when no tile had any moves, so that a run without output is not taken for a
    // success.
    return filesWritten > 0;
}

// A relative script name is taken from the definition file's folder, not the working directory;
// QDir leaves an absolute one as it is.
QString mcToolpathWriter::ScriptAfterPath(const mcConfigPostProcessor& post) {
    const QString folder = QFileInfo(post.GetDefinitionPath()).absolutePath();
    return QDir(folder).filePath(post.GetRunScriptAfter());
}

void mcToolpathWriter::RunScriptAfter(mcConfigPostProcessor& post) {
    mcPostScriptEngine* engine = mcGetPostScriptEngine();
    if (!engine)
        return;
    // The script runs in a state of its own, apart from the one used while writing. Its result is
    // not looked at, so a failing script does not turn a finished write into a failure.
    if (std::unique_ptr<mcPostScriptState> state = engine->OpenState()) {
        // The script still reaches the post-processor that wrote the output.
        state->SetPostProcessor(&post);
        state->RunScriptFile(ScriptAfterPath(post));
        // The state is destroyed at the end of this block and gives up the post-processor first.
        state->SetPostProcessor(nullptr);
    }
}
