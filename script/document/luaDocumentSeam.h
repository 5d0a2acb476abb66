#pragma once
// How the document modules reach the open job: one seam per script state, which the
// application fills (and a test harness with its own document).  Without a seam attached a
// state sees no document, millimetre units and no clipboard.
#include <QString>
#include <memory>
#include <vector>

class TolvaneCadDoc;
class luaHtmlDialogPage;
class utDiagnosticSink;
class mcMaterialBlock;
class mcTool;
class mcToolpathManager;
class utParameterList;
struct lua_State;

class luaDocumentSeam {
public:
    virtual ~luaDocumentSeam() = default;

    // The open document and its job's material block; null when no document is open.
    virtual TolvaneCadDoc* OpenDocument() = 0;
    virtual mcMaterialBlock* MaterialBlock() = 0;
    // The open job's toolpaths; null without a document.
    virtual mcToolpathManager* ToolpathManager() { return nullptr; }
    // A copy of the tool the user picks in the tool database among `allowedTypes`; null when
    // cancelled or nothing can be shown.
    virtual std::unique_ptr<mcTool> SelectTool(const std::vector<int>& allowedTypes);
    // A copy of the current tool database's first tool of that name (case ignored); null for
    // none.
    virtual std::unique_ptr<mcTool> FindTool(const QString& name);
    // Shows a script's HTML dialog modally, its messages going to `sink`; true when it was
    // closed with the page's OK.  False when no window can show it.
    virtual bool ShowHtmlDialog(luaHtmlDialogPage& page, utDiagnosticSink& sink);
    // The job's units, answered without a document too.
    virtual bool IsInMM() const = 0;
    // Plain text on the system clipboard; false when the clipboard cannot be had.
    virtual bool SetClipboardText(const QString& text) = 0;
    virtual bool ClearClipboard() = 0;
    // Opens a new document from the pending new-job template and runs the idle processing
    // until nothing is left; false when no document was made.
    virtual bool CreateDocumentFromTemplate() = 0;
    // The values the toolpath saver hands to post-processor scripts ("FileName", "FilePath",
    // "pp..."), which the application holds; there with or without a document.
    virtual utParameterList* PostParameters() = 0;
    // Brings the toolpath preview forward: the 3D view active, the toolpath tab shown and the
    // preview form open (the caller has built the simulation when the job had none).
    virtual void ShowToolpathPreview() = 0;

    // The seam scripts of `L` reach (not owned; it must outlive the state or be detached with
    // null).
    static void Attach(lua_State* L, luaDocumentSeam* seam);
    // Null without one.
    static luaDocumentSeam* Of(lua_State* L);
};
