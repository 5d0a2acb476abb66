#pragma once
// Toolpath templates: the settings of toolpaths without their moves, saved to a
// ".ToolpathTemplate" file and applied to another drawing.  A loaded template sits in the
// toolpath list without moves until recalculation rebuilds it through the driver its
// "EditingDialog" names, on the vectors of its layer (entity group) or of its stored geometry
// filter.
//
// Archive form (class "mcToolpathTemplate", schema 1): the mcToolpath form, then int32 version 1,
// byte no source, int32 selection mode, layer name (string), script (object reference, may be
// null).  File: int32 version 1, int32 count, count template objects.
//
// The select script is stored and written back, never run here.
#include "machining/mcToolpath.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class gxCadDocument;
class gxCadLayer;
class luaScriptSection;
class mcToolpathManager;
class utDiagnosticSink;

class mcToolpathTemplate : public mcToolpath {
    GX_DECLARE_SERIAL(mcToolpathTemplate)
public:
    static constexpr int32_t kTemplateVersion = 1;
    enum SelectionMode : int32_t {
        kSelectNone = 0,   // the vectors cannot be found again
        kSelectLayer = 1,  // the vectors on one named layer
        kSelectFilter = 2, // the layers of the geometry filter kept in the parameters
    };

    // For reading: no source false, mode none, no layer, no script.
    mcToolpathTemplate();
    // Null toolpath: only the no-source flag.  Otherwise a non-empty layer name gives the layer
    // mode with its select script, else a stored geometry filter gives the filter mode; then name,
    // group id, a clone of the tool, position data, parameters and preview colour are copied
    // (never the entity group or the moves; the template keeps its own new id).
    mcToolpathTemplate(const mcToolpath* toolpath, const QString& layerName, bool closedOnly);
    ~mcToolpathTemplate() override;

    void Serialize(Archive& ar) override;
    bool IsEmpty() const override { return m_noSource; }

    int32_t GetSelectionMode() const { return m_selectionMode; }
    const QString& GetLayerName() const { return m_layerName; }
    const luaScriptSection* GetScript() const { return m_script.get(); }

    // Adds this template's layer names that `names` lacks (filter names trimmed); false when it
    // names none.
    bool GetLayerNames(QStringList& names) const;
    // The layer's objects, in layer order, become the entity group; false for a null or empty layer.
    bool AssignLayerVectors(const gxCadLayer* layer);

    // The Lua script that selects the vectors on the layer; null for an empty name.  The name is
    // written as an escaped Lua literal in UTF-8, so no layer name can end the string early.
    static std::unique_ptr<luaScriptSection> BuildSelectScript(const QString& layerName, bool closedOnly);

private:
    bool m_noSource = false;
    int32_t m_selectionMode = kSelectNone;
    QString m_layerName;
    std::unique_ptr<luaScriptSection> m_script;
};

// `text` as the inside of a double-quoted Lua string: UTF-8 bytes, with quote, backslash and
// control bytes escaped.
QByteArray calcLuaStringLiteralBody(const QString& text);

inline constexpr const char* kTemplateOpenFailedId = "TemplateOpenFailed";
inline constexpr const char* kTemplateOpenFailedText = "Failed to open toolpath template file\n%s";
inline constexpr const char* kTemplateWriteFailedId = "TemplateWriteFailed";
inline constexpr const char* kTemplateWriteFailedText = "Failed to write toolpath template to file\n%s";
inline constexpr const char* kTemplateReadFailedId = "TemplateReadFailed";
inline constexpr const char* kTemplateReadFailedText = "Failed to read toolpath template from file\n%s";
inline constexpr const char* kTemplateNothingLoadedId = "TemplateNothingLoaded";
inline constexpr const char* kTemplateNothingLoadedText =
    "<h2><font color='maroon'>Warning</font></h2>\n\nAfter removing all toolpaths with missing associated "
    "layers, no toolpaths remained!";
inline constexpr const char* kTemplateNoVectorsId = "TemplateToolpathsWithoutVectors";
inline constexpr const char* kTemplateNoVectorsText =
    "These toolpaths use vectors on several layers and no geometry filter; the template cannot find "
    "their vectors again and loading it will leave them out:\n%s";
inline constexpr const char* kTemplateWrongFileVersion =
    "mcToolpathManager::LoadToolpathTemplate - wrong version";
inline constexpr const char* kTemplateUnreadable =
    "mcToolpathManager::LoadToolpathTemplate - failed to read template";
// A template file is a few kilobytes; anything beyond this is not one.
inline constexpr qint64 kMaxTemplateFileBytes = 64 * 1024 * 1024;

struct mcTemplateSaveOptions {
    // The current toolpath (with its group) instead of every visible one.
    bool currentOnly = false;
};

// Writes the chosen toolpaths as templates through a temporary file (utAtomicFile), so a failed write leaves
// an existing file as it was.  False (reported) when the file cannot be written, and without a message when
// there is nothing to save or no document.  Toolpaths whose vectors cannot be found again are named through
// the sink and saved as they are.
bool SaveToolpathTemplate(const mcToolpathManager& manager, const QString& fileName,
                          const mcTemplateSaveOptions& options, gxCadDocument* document,
                          utDiagnosticSink* diagnostics);

// Answers of the missing-layers question.
enum class mcMissingLayersAnswer : int {
    CreateLayers = 0,    // create every missing layer
    DeleteTemplates = 1, // drop templates all of whose layers are missing
    KeepAll = 2,         // load everything, create nothing (also a dismissed question)
};
// Asks what to do about the named missing layers.
using mcMissingLayersPrompt = std::function<mcMissingLayersAnswer(const QStringList& missingLayers)>;

struct mcTemplateLoadOptions {
    mcMissingLayersPrompt askMissingLayers; // null: keep all
};

// Reads the whole file first; on any error nothing is added and the file and reason are reported.
// Templates get new ids and new group ids; those of no mode are dropped.  False when nothing was
// added.
bool LoadToolpathTemplate(mcToolpathManager& manager, const QString& fileName, gxCadDocument* document,
                          const mcTemplateLoadOptions& options, utDiagnosticSink* diagnostics);
// As LoadToolpathTemplate, on the file's bytes read already (`fileName` names it in messages).
bool LoadToolpathTemplateData(mcToolpathManager& manager, const QByteArray& data, const QString& fileName,
                              gxCadDocument* document, const mcTemplateLoadOptions& options,
                              utDiagnosticSink* diagnostics);

// True when the template selects by layer or filter, there is a document, and none of the layers
// it names exists there (exact case); false for a filter that names no layers.
bool TemplateLayersMissing(const mcToolpathTemplate& toolpathTemplate, gxCadDocument* document);

// The application's missing-layers question; the form library registers its dialog here.
mcMissingLayersPrompt& calcAppMissingLayersPrompt();
