#pragma once
// Writing toolpaths as machine files through a post-processor: the saver's run of the output
// protocol over the current toolpath or over every visible one, one file per tile when the job
// is tiled, with the values scripts read in the post parameter list, and the script run after
// the output.  The saving form builds on it.
#include "machining/mcPostPInfo.h"
#include "util/utJobContext.h"

#include <QString>
#include <QStringList>
#include <vector>

class mcConfigPostProcessor;
class mcMaterialBlock;
class mcOutputTiling;
class mcPostScriptState;
class mcToolpathMoveSource;
class mcToolpathOutputInfo;
class utDiagnosticSink;
class utParameterList;

// The job's toolpaths in list order and the current one.
struct mcToolpathSelection {
    std::vector<mcToolpathMoveSource*> toolpaths;
    int currentIndex = -1;
};

class mcToolpathWriter {
public:
    // `postParameters` is the post parameter list (borrowed for the writer's life): the values
    // shared with scripts around each output (names beginning with "pp", "FileName", "FilePath"),
    // emptied and filled afresh by every RunPostProcessor; the application holds the one its
    // scripts read.  `parameters` (may be null) are merged into it before each output; `tiling`
    // (may be null) is the job's tiling; `documentPath` is the open job's file (empty when it has
    // none).  `material` is the job's block (borrowed for the writer's life): its units are the
    // job's, and it places the heights.
    mcToolpathWriter(const mcToolpathSelection& toolpaths, utParameterList& postParameters,
                     const utParameterList* parameters, mcOutputTiling* tiling, const QString& documentPath,
                     const mcMaterialBlock& material);

    // Without visibleOnly the current toolpath; with it the first visible one.
    mcToolpathMoveSource* GetFirstToolpath(bool visibleOnly) const;
    // With visibleOnly the next visible toolpath after the given one; without it none.
    mcToolpathMoveSource* GetNextToolpath(const mcToolpathMoveSource* toolpath, bool visibleOnly) const;

    // Writes the chosen toolpaths into `path` (and its split or tile files); false on any
    // failure, after the failure was reported.  No target file is touched unless its output
    // succeeded.
    bool RunPostProcessor(const QString& path, const mcPostPInfo& post, bool visibleOnly,
                          mcToolpathOutputInfo& info);
    // RunPostProcessor, with the write-error message naming the path when it fails.
    bool SaveToFile(const QString& path, const mcPostPInfo& post, bool visibleOnly,
                    mcToolpathOutputInfo& info);

    // The file name offered for a toolpath: its name with : " \ / ' < > ? * | ^ made underscores.
    static QString MakeDefaultFileName(const QString& toolpathName);

    // Where failures and the notes about split files go; null (the default): only logged.
    // Not owned.
    void SetDiagnostics(utDiagnosticSink* diagnostics) { m_diagnostics = diagnostics; }

private:
    void Report(const char* messageId, const QStringList& arguments, const QString& text, unsigned style);
    bool WriteToolpaths(mcConfigPostProcessor& post, mcToolpathOutputInfo& info, bool visibleOnly,
                        mcPostScriptState* scriptState);
    bool WriteTiledToolpaths(mcConfigPostProcessor& post, mcToolpathOutputInfo& info, bool visibleOnly,
                             mcPostScriptState* scriptState);
    void RunScriptAfter(mcConfigPostProcessor& post);
    // The RUN_SCRIPT_AFTER file: in the definition's folder.
    static QString ScriptAfterPath(const mcConfigPostProcessor& post);
    void FillToolLists(bool visibleOnly);
    // The toolpath's output record in the writer's job.
    bool FillInfo(mcToolpathOutputInfo& info, const mcToolpathMoveSource& toolpath) const;

    mcToolpathSelection m_toolpaths;
    utParameterList& m_postParameters;
    const utParameterList* m_parameters;
    mcOutputTiling* m_tiling;
    QString m_documentPath;
    utDiagnosticSink* m_diagnostics = nullptr;
    const mcMaterialBlock& m_material;
    utJobContext m_job;
};
