/*
 * Stores toolpath settings in a template file and puts them back into a toolpath list, keeping a
 * layer name or geometry filter by which the vectors can be found again. Saving picks the
 * toolpaths, wraps each in a template, archives them in memory and then writes the bytes to disk.
 * Loading decodes the whole archive before the manager is touched, then gives the templates fresh
 * ids, ties them to existing layers, settles missing layers through a prompt and inserts what
 * remains. The selection mode steers this: a template with kSelectNone can be saved but is skipped
 * on loading.
 */
#include "calc/mcToolpathTemplate.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxGeometryFilter.h"
#include "cad/zeEntityGroup.h"
#include "machining/mcToolpathManager.h"
#include "platform/Archive.h"
#include "script/luaScriptSection.h"
#include "util/utAtomicFile.h"
#include "util/utDiagnostics.h"
#include "util/utUuid.h"

#include <QFile>

#include <map>

GX_IMPLEMENT_SERIAL(mcToolpathTemplate, mcToolpath, 1)

mcToolpathTemplate::mcToolpathTemplate() = default;

// A layer name wins over a stored filter, and with neither the mode stays kSelectNone. The filter
// needs no member of its own, since it travels with the parameters that CopyParameters brings
// over.
mcToolpathTemplate::mcToolpathTemplate(const mcToolpath* toolpath, const QString& layerName,
                                       bool closedOnly) {
    if (!toolpath) {
        m_noSource = true;
        return;
    }
    if (!layerName.isEmpty()) {
        m_layerName = layerName;
        m_selectionMode = kSelectLayer;
        m_script = BuildSelectScript(layerName, closedOnly);
    } else if (gxGeometryFilter::HasFilterData(toolpath)) {
        m_selectionMode = kSelectFilter;
    }
    SetName(toolpath->GetName());
    SetGroupId(toolpath->GetGroupId());
    if (const mcTool* tool = toolpath->GetTool())
        SetTool(tool);
    SetPosData(toolpath->GetPosData());
    CopyParameters(toolpath);
    SetPreviewColour(toolpath->GetPreviewColour());
    SetPreviewColourSet(toolpath->IsPreviewColourSet());
}

mcToolpathTemplate::~mcToolpathTemplate() = default;

// The fields carry no tags, so reading must follow the writing order exactly, with the base part
// first. SaveToolpathTemplate writes the same kTemplateVersion at the head of the file, so raising
// it affects both version checks.
void mcToolpathTemplate::Serialize(Archive& ar) {
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kTemplateVersion << m_noSource << m_selectionMode << m_layerName;
        ar.WriteObject(m_script.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only a newer version is refused. A lower one is read with the layout below, so an added
    // field would need its own version test before it is read.
    if (version > kTemplateVersion)
        ThrowWrongVersion("mcToolpathTemplate::Serialize");
    ar >> m_noSource >> m_selectionMode >> m_layerName;
    m_script.reset(ar.ReadObject<luaScriptSection>());
}

// Names are appended to what the caller already holds, so one list can gather from several
// templates. True means this template names layers, even if all of them were in the list before.
bool mcToolpathTemplate::GetLayerNames(QStringList& names) const {
    const auto addOnce = [&names](const QString& name) {
        if (!names.contains(name))
            names.append(name);
    };
    if (m_selectionMode == kSelectLayer) {
        if (m_layerName.isEmpty())
            return false;
        addOnce(m_layerName);
        return true;
    }
    if (m_selectionMode != kSelectFilter || !gxGeometryFilter::HasFilterData(this))
        return false;
    // Reading a filter adds its missing keys: read from a copy of the parameters.
    utParameterObject copy;
    copy.CopyParameters(this);
    gxGeometryFilter filter(utJobContext::InUnits(GetPosData().InMM));
    filter.ReadParameters(&copy);
    // A filter that is not bound to layers has no layer to name, so it can never count as missing
    // one.
    if (!filter.OnlyOnLayers || filter.LayerNames.isEmpty())
        return false;
    for (const QString& name : filter.LayerNames)
        addOnce(name.trimmed());
    return true;
}

// The group receives the objects' ids, not the objects. When the result is false, the entity group
// set earlier stays in place.
bool mcToolpathTemplate::AssignLayerVectors(const gxCadLayer* layer) {
    if (!layer || layer->GetCount() == 0)
        return false;
    auto group = std::make_unique<zeEntityGroup>();
    for (const gxCadObject* object : layer->Objects())
        group->AddUuid(object->GetId());
    if (group->GetCount() == 0)
        return false;
    SetEntityGroup(std::move(group));
    return true;
}

// A tab followed by the digit 7 becomes \0097, which Lua reads as byte 9 and then the 7; a line
// feed becomes \010. Bytes of 0x80 and above pass unchanged, so accented letters keep their UTF-8
// form.
QByteArray calcLuaStringLiteralBody(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        // Plain char may be signed, and then UTF-8 bytes above 0x7F would be negative and pass for
        // control bytes in the test below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Three digits, so a digit after it cannot join the escape.
            out += QByteArray("\\") + QByteArray::number(byte).rightJustified(3, '0');
        } else {
            out += c;
        }
    }
    return out;
}

std::unique_ptr<luaScriptSection> mcToolpathTemplate::BuildSelectScript(const QString& layerName,
                                                                        bool closedOnly) {
    if (layerName.isEmpty())
        return nullptr;
    // Kept in a named variable because the array below holds a bare pointer into it until the
    // AddLine loop has finished.
    const QByteArray layerLine = "   local layer_name = \"" + calcLuaStringLiteralBody(layerName) + "\"";
    // The closedOnly flag changes three of these lines: the script's comment, the fourth argument
    // of SelectVectorsOnLayer, which is true when open vectors count too, and the message shown
    // when nothing is selected.
    const char* const lines[] = {
        "-- TOLVANE LUA SCRIPT ",
        "  ",
        "function main()",
        "   ",
        "    -- Check we have a document loaded",
        "    doc = CadDocument()",
        "    if not doc.Exists then",
        "          DisplayMessageBox(\"No document loaded\")",
        "          return false",
        "     end",
        " ",
        "   -- clear current selection",
        "   local selection = doc.Selection",
        "   selection:Clear()",
        "   ",
        layerLine.constData(),
        "   -- get layer",
        "   local layer = doc.LayerManager:FindLayerWithName(layer_name)",
        " ",
        "   if layer == nill then",
        "      DisplayMessageBox(\"No layer found with name = \" .. layer_name)",
        "      return false",
        "   end",
        "  ",
        "  ",
        closedOnly ? "   -- select all closed vectors on the layer"
                   : "   -- select all closed and open vectors on the layer",
        closedOnly ? "   if not SelectVectorsOnLayer(layer, selection, true, false, true) then"
                   : "   if not SelectVectorsOnLayer(layer, selection, true, true, true) then",
        closedOnly ? "      DisplayMessageBox(\"No closed vectors found on layer \" .. layer_name)"
                   : "      DisplayMessageBox(\"No vectors found on layer \" .. layer_name)",
        "      return false",
        "   end",
        "  ",
        "    return true",
        "end",
    };
    auto script = std::make_unique<luaScriptSection>(1);
    for (const char* line : lines)
        script->AddLine(line);
    return script;
}

// One layer found is enough to count as present: a filter naming A and B gives false when only A
// exists. A document without a layer manager is treated as having no layers at all.
bool TemplateLayersMissing(const mcToolpathTemplate& toolpathTemplate, gxCadDocument* document) {
    const int32_t mode = toolpathTemplate.GetSelectionMode();
    if ((mode != mcToolpathTemplate::kSelectLayer && mode != mcToolpathTemplate::kSelectFilter) || !document)
        return false;
    const gxCadLayerManager* layers = document->GetLayerManager();
    QStringList names;
    // A filter that takes any layer misses none.
    if (!toolpathTemplate.GetLayerNames(names) || names.isEmpty())
        return false;
    for (const QString& name : names) {
        if (layers && layers->FindLayerByName(name))
            return false;
    }
    return true;
}

// The prompt is a function-local static, created on the first call and shared by all callers.
// Until something is assigned through the reference it is an empty std::function, so test it
// before calling it.
mcMissingLayersPrompt& calcAppMissingLayersPrompt() {
    static mcMissingLayersPrompt prompt;
    return prompt;
}

namespace {

// Only the first argument goes into the text, which in the calls below is the file name. The
// others, such as the error reason, reach the sink through the arguments list alone.
void ReportTemplateMessage(utDiagnosticSink* diagnostics, const char* id, const char* text,
                           const QStringList& arguments) {
    utDiagnostic diagnostic;
    diagnostic.messageId = id;
    diagnostic.arguments = arguments;
    diagnostic.text = QString::fromUtf8(text);
    if (!arguments.isEmpty())
        diagnostic.text.replace(QLatin1String("%s"), arguments.front());
    utSinkOrLog(diagnostics).Report(diagnostic);
}

// The toolpaths to save, in list order, each group whole.
std::vector<const mcToolpath*> ToolpathsToSave(const mcToolpathManager& manager, bool currentOnly) {
    std::vector<const mcToolpath*> chosen;
    std::vector<mcToolpath*> group;
    // A group enters as a unit when its first chosen member is met, hidden members included. For a
    // visible list A1, B, A2 with both A's in one group, the A's come out together, ahead of B.
    const auto addWithGroup = [&](const mcToolpath* toolpath) {
        // Later members of a group already taken are met again by the scan, and this test keeps
        // them from being added twice.
        if (std::find(chosen.begin(), chosen.end(), toolpath) != chosen.end())
            return;
        if (!toolpath->HasGroupId()) {
            chosen.push_back(toolpath);
            return;
        }
        group.clear();
        manager.CollectGroup(toolpath->GetGroupId(), group);
        for (const mcToolpath* member : group)
            chosen.push_back(member);
    };
    if (currentOnly) {
        // An index out of range, such as -1, leaves the list empty, and SaveToolpathTemplate then
        // returns false without writing.
        const int current = manager.GetCurrentIndex();
        if (current >= 0 && current < manager.GetCount())
            addWithGroup(manager.GetToolpath(current));
        return chosen;
    }
    for (int i = 0; i < manager.GetCount(); ++i) {
        const mcToolpath* toolpath = manager.GetToolpath(i);
        if (toolpath->IsVisible())
            addWithGroup(toolpath);
    }
    return chosen;
}

} // namespace

bool SaveToolpathTemplate(const mcToolpathManager& manager, const QString& fileName,
                          const mcTemplateSaveOptions& options, gxCadDocument* document,
                          utDiagnosticSink* diagnostics) {
    if (fileName.isEmpty() || manager.GetCount() == 0 || !document)
        return false;
    const std::vector<const mcToolpath*> toolpaths = ToolpathsToSave(manager, options.currentOnly);
    if (toolpaths.empty())
        return false;
    std::vector<std::unique_ptr<mcToolpathTemplate>> templates;
    QStringList lost;
    for (const mcToolpath* toolpath : toolpaths) {
        QString layerName;
        // The layer is looked up only when there is no filter, because a non-empty name would put
        // the constructor into layer mode and the filter would be passed over.
        if (!gxGeometryFilter::HasFilterData(toolpath) && toolpath->GetEntityGroup()) {
            if (const gxCadLayer* layer =
                    GetEntityGroupLayer(*toolpath->GetEntityGroup(), document, zeGroupLayerRule::AllObjects))
                layerName = layer->GetName();
        }
        templates.push_back(std::make_unique<mcToolpathTemplate>(toolpath, layerName, false));
        // Neither a layer nor a filter was found. The names are only collected here and are
        // reported once the file has been committed.
        if (templates.back()->GetSelectionMode() == mcToolpathTemplate::kSelectNone)
            lost.append(toolpath->GetName());
    }
    QByteArray bytes;
    {
        // The inner scope destroys the archive before the bytes are written out, so nothing it
        // might still be holding is left behind.
        Archive ar(bytes, Archive::Mode::Store);
        // ReadTemplates expects this same head: the version, then the count, then that many
        // objects.
        ar << mcToolpathTemplate::kTemplateVersion << int32_t(templates.size());
        for (const auto& toolpathTemplate : templates)
            ar.WriteObject(toolpathTemplate.get());
    }
    utAtomicFile file(fileName);
    if (!file.Open()) {
        ReportTemplateMessage(diagnostics, kTemplateOpenFailedId, kTemplateOpenFailedText,
                              {fileName, file.ErrorText()});
        return false;
    }
    // Commit is reached only when Write succeeded. A failure of either returns before the
    // toolpaths without vectors are reported.
    if (!file.Write(std::string_view(bytes.constData(), size_t(bytes.size()))) || !file.Commit()) {
        ReportTemplateMessage(diagnostics, kTemplateWriteFailedId, kTemplateWriteFailedText,
                              {fileName, file.ErrorText()});
        return false;
    }
    if (!lost.isEmpty()) {
        utDiagnostic diagnostic;
        diagnostic.messageId = kTemplateNoVectorsId;
        diagnostic.arguments = lost;
        diagnostic.text =
            QString::fromUtf8(kTemplateNoVectorsText).replace(QLatin1String("%s"), lost.join('\n'));
        utSinkOrLog(diagnostics).Report(diagnostic);
    }
    return true;
}

namespace {

// Every template of the file, or an exception naming why not.
std::vector<std::unique_ptr<mcToolpathTemplate>> ReadTemplates(const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    int32_t version = 0;
    ar >> version;
    if (version > mcToolpathTemplate::kTemplateVersion)
        throw WrongVersionError(kTemplateWrongFileVersion);
    // A template takes at least its class tag and version: 4 bytes is a safe floor.
    const int32_t count = ar.ReadBoundedCount(4);
    std::vector<std::unique_ptr<mcToolpathTemplate>> templates;
    templates.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<mcToolpathTemplate> read(ar.ReadObject<mcToolpathTemplate>());
        // One null entry fails the whole read. The templates read so far are freed as the
        // exception unwinds, so the caller gets all of them or none.
        if (!read)
            throw ArchiveError(kTemplateUnreadable);
        templates.push_back(std::move(read));
    }
    return templates;
}

} // namespace

bool LoadToolpathTemplate(mcToolpathManager& manager, const QString& fileName, gxCadDocument* document,
                          const mcTemplateLoadOptions& options, utDiagnosticSink* diagnostics) {
    if (fileName.isEmpty() || !document)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportTemplateMessage(diagnostics, kTemplateOpenFailedId, kTemplateOpenFailedText,
                              {fileName, file.errorString()});
        return false;
    }
    // Checked before readAll, so an oversized file is not pulled into memory. The limit comes to
    // 67,108,864 bytes, and a file of exactly that size still passes.
    if (file.size() > kMaxTemplateFileBytes) {
        ReportTemplateMessage(diagnostics, kTemplateReadFailedId, kTemplateReadFailedText,
                              {fileName, QStringLiteral("too large for a toolpath template")});
        return false;
    }
    return LoadToolpathTemplateData(manager, file.readAll(), fileName, document, options, diagnostics);
}

bool LoadToolpathTemplateData(mcToolpathManager& manager, const QByteArray& data, const QString& fileName,
                              gxCadDocument* document, const mcTemplateLoadOptions& options,
                              utDiagnosticSink* diagnostics) {
    if (!document)
        return false;
    std::vector<std::unique_ptr<mcToolpathTemplate>> templates;
    try {
        // The assignment happens only if ReadTemplates returns, so an exception leaves the list
        // empty and the manager untouched.
        templates = ReadTemplates(data);
    } catch (const std::exception& error) {
        ReportTemplateMessage(diagnostics, kTemplateReadFailedId, kTemplateReadFailedText,
                              {fileName, QString::fromUtf8(error.what())});
        return false;
    }
    gxCadLayerManager* layers = document->GetLayerManager();
    QStringList missing;
    std::map<GUID, GUID, utUuidLess> newGroupIds;
    std::vector<std::unique_ptr<mcToolpathTemplate>> kept;
    for (auto& toolpathTemplate : templates) {
        // A new id on each load keeps a second loading of the same file from repeating the ids of
        // the first.
        GUID id{};
        utUuidCreate(&id);
        toolpathTemplate->SetId(id);
        const int32_t mode = toolpathTemplate->GetSelectionMode();
        if (mode != mcToolpathTemplate::kSelectLayer && mode != mcToolpathTemplate::kSelectFilter)
            continue;
        QStringList names;
        // The result can be ignored: on false the names stay empty, so no layer is tied or noted
        // as missing and the template is still kept.
        toolpathTemplate->GetLayerNames(names);
        for (const QString& name : names) {
            const gxCadLayer* layer = layers ? layers->FindLayerByName(name.trimmed()) : nullptr;
            // Filter templates only have their layers checked here. A layer that exists but is
            // empty is not missing either; AssignLayerVectors then returns false and the template
            // is kept all the same.
            if (layer && mode == mcToolpathTemplate::kSelectLayer)
                toolpathTemplate->AssignLayerVectors(layer);
            else if (!layer && !missing.contains(name.trimmed()))
                missing.append(name.trimmed());
        }
        if (toolpathTemplate->HasGroupId()) {
            // Templates that shared a group id in the file must share the new one: ids G, G, H end
            // up as two new ids. The entry is added only at the first G, so the second reuses the
            // id created then.
            auto [at, added] = newGroupIds.try_emplace(toolpathTemplate->GetGroupId());
            if (added)
                utUuidCreate(&at->second);
            toolpathTemplate->SetGroupId(at->second);
        }
        kept.push_back(std::move(toolpathTemplate));
    }
    // Without a layer manager no question is asked, and every kept template goes on to insertion.
    if (!missing.isEmpty() && layers) {
        const mcMissingLayersAnswer answer =
            options.askMissingLayers ? options.askMissingLayers(missing) : mcMissingLayersAnswer::KeepAll;
        if (answer == mcMissingLayersAnswer::CreateLayers) {
            // The active layer is remembered and set again afterwards, so it stays the same
            // whatever AddLayer does to it. Creating the layers assigns no vectors to the
            // templates.
            gxCadLayer* active = layers->PeekActiveLayer();
            for (const QString& name : missing)
                layers->AddLayer(std::make_unique<gxCadLayer>(name), -1);
            if (active)
                layers->SetActiveLayer(active);
        } else if (answer == mcMissingLayersAnswer::DeleteTemplates) {
            // A filter template with at least one existing layer survives, even if another of its
            // layers was named in the question.
            std::erase_if(kept, [document](const auto& t) { return TemplateLayersMissing(*t, document); });
        }
    }
    int inserted = 0;
    for (auto& toolpathTemplate : kept) {
        std::unique_ptr<mcToolpath> toolpath = std::move(toolpathTemplate);
        // InsertToolpath takes a pointer to the base class, hence the move above. The position is
        // worked out afresh each time because the list grows, and an empty list gives -1.
        if (manager.InsertToolpath(toolpath, manager.GetCount() - 1))
            ++inserted;
    }
    // A file with no templates, or with none but kSelectNone ones, also ends here, as does one
    // whose insertions all fail.
    if (inserted == 0) {
        ReportTemplateMessage(diagnostics, kTemplateNothingLoadedId, kTemplateNothingLoadedText, {});
        return false;
    }
    return true;
}
