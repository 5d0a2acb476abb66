// Toolpath templates: which toolpaths a template file holds and how it finds their vectors,
// reading back (groups, missing layers, damaged files), the select script and safe writing.
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "RecalcTestSupport.h"
#include "cad/CadTestSupport.h"
#include "support/utWriteFailures.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxGeometryFilter.h"
#include "calc/calc3dMachining.h"
#include "calc/calcCarvingDrivers.h"
#include "calc/calcFluting.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcPrism.h"
#include "calc/calcProfile.h"
#include "calc/calcQuickEngrave.h"
#include "calc/calcRecalculation.h"
#include "calc/calcTexture.h"
#include "calc/mcToolpathTemplate.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcFlutingParameterData.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRoughMachineData.h"
#include "machining/mcTextureParameterData.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcVBitTool.h"
#include "model/cmMeshModel.h"
#include "platform/Archive.h"
#include "script/luaScriptSection.h"
#include "util/utRandom.h"
#include "util/utUuid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lua.hpp>

namespace mcToolpathTemplateTest {

using cadtest::ContourObject;
using cadtest::Square;

// Keeps the arguments of each report too (file name, reason).
class ArgumentSink : public RecordingSink {
public:
    // The base class is called first, so ids and texts are still recorded and the tests can read
    // them beside the arguments.
    void Report(const utDiagnostic& d) override {
        RecordingSink::Report(d);
        arguments.push_back(d.arguments);
    }
    std::vector<QStringList> arguments;
};

// Save writes `manager` to `path` with `document` as the drawing; Load reads `path` into a chosen
// manager with `target` as the drawing. Both report to the same sink, so after a save and a load
// its list can hold entries from both, and tests that want the latest read back().
class Templates : public ::testing::Test {
protected:
    // A layer named `name` with `squares` closed squares; answers its object ids.
    std::vector<UUID> AddLayer(cadtest::TestDocument& doc, const QString& name, int squares) {
        auto layer = std::make_unique<gxCadLayer>(name);
        // The manager takes ownership below, so the plain pointer is kept to fill the layer
        // afterwards.
        gxCadLayer* added = layer.get();
        EXPECT_TRUE(doc.manager.AddLayer(std::move(layer), -1));
        std::vector<UUID> ids;
        // The squares start at x = 0, 10, 20 and so on. A count of 0 gives an empty layer, which
        // the round trip uses to add an object whose id it holds itself.
        for (int i = 0; i < squares; ++i) {
            auto object = ContourObject(Square(10.0 * i, 0, 5));
            ids.push_back(object->GetId());
            // release() hands the object over to the layer, so its id has to be read before this
            // line.
            EXPECT_TRUE(added->AddObject(object.release(), false));
        }
        return ids;
    }
    // A toolpath made from `ids`, in `group` when not nil.
    mcToolpath* AddToolpath(const QString& name, const std::vector<UUID>& ids, const GUID& group = {}) {
        // The toolpath gets a name, a group, an editing form and the ids of its vectors, but no
        // moves; that is enough for tests that look at what a template keeps. The returned pointer
        // belongs to `manager`.
        auto toolpath = std::make_unique<mcToolpath>();
        toolpath->SetName(name);
        toolpath->SetGroupId(group);
        toolpath->SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiDrillForm"));
        auto entities = std::make_unique<zeEntityGroup>();
        for (const UUID& id : ids)
            entities->AddUuid(id);
        toolpath->SetEntityGroup(std::move(entities));
        mcToolpath* raw = toolpath.get();
        EXPECT_TRUE(manager.AddToolpath(std::move(toolpath)));
        return raw;
    }
    bool Save(bool currentOnly = false) {
        return SaveToolpathTemplate(manager, path, mcTemplateSaveOptions{currentOnly}, &document, &sink);
    }
    bool Load(mcToolpathManager& into, mcMissingLayersAnswer answer = mcMissingLayersAnswer::KeepAll) {
        // The callback stands in for the user: it notes the layers asked about in `asked` and
        // gives the fixed answer. An empty `asked` after Load thus shows that the question was
        // never put.
        mcTemplateLoadOptions options;
        options.askMissingLayers = [this, answer](const QStringList& missing) {
            asked.append(missing);
            return answer;
        };
        return LoadToolpathTemplate(into, path, &target, options, &sink);
    }
    QByteArray FileBytes() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Version and count at the head of the file.
    std::pair<int32_t, int32_t> Header() const {
        // The file opens with two 32-bit integers, read here in the order they are stored:
        // version, then count.
        const QByteArray bytes = FileBytes();
        Archive ar(bytes, Archive::Mode::Load);
        int32_t version = 0;
        int32_t count = 0;
        ar >> version >> count;
        return {version, count};
    }
    void WriteFile(const QByteArray& bytes) {
        // The destructor of `file` closes it on return, so the bytes are written out before a test
        // loads them. A failed ASSERT leaves this helper but not the calling test.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const mcToolpathTemplate* Loaded(const mcToolpathManager& from, int index) {
        // Null when the toolpath at this index is not a template, so tests that dereference the
        // result also rely on the type being right.
        return dynamic_cast<const mcToolpathTemplate*>(from.GetToolpath(index));
    }

    CalcJob job;
    QTemporaryDir dir;
    // The initialiser uses `dir`, so `dir` has to stay declared above it. Each test gets its own
    // directory and cannot see another's file.
    QString path = dir.filePath(QStringLiteral("doors.ToolpathTemplate"));
    cadtest::TestDocument document; // saved from
    cadtest::TestDocument target;   // loaded into
    mcToolpathManager manager;
    mcToolpathManager loaded;
    ArgumentSink sink;
    // Grows over all loads of one test; it is not cleared between them.
    QStringList asked;
};

TEST_F(Templates, CurrentOnlyWritesTheWholeGroupOfTheCurrentToolpath) {
    const auto ids = AddLayer(document, QStringLiteral("Doors"), 2);
    GUID group{};
    utUuidCreate(&group);
    AddToolpath(QStringLiteral("Alone"), ids);
    AddToolpath(QStringLiteral("Rough"), ids, group);
    AddToolpath(QStringLiteral("Finish"), ids, group);
    // Indexes start at 0, so this is "Rough". Its group also holds "Finish", while "Alone" has the
    // nil group and must be left out.
    manager.SetCurrentToolpath(1);
    ASSERT_TRUE(Save(true));
    // File version 1 and two toolpaths.
    EXPECT_EQ(Header(), std::make_pair(1, 2));
}

// One row of the selection table: how the vectors are laid out when saving, and which selection
// mode the loaded template should have.
struct ModeCase {
    const char* name;
    bool twoLayers; // the vectors on two layers instead of one
    bool filter;    // the toolpath keeps a geometry filter
    // 1 stands for selecting by the single layer of the vectors and 2 for selecting by the kept
    // filter. 0 is the test's mark for a toolpath that does not reach the file.
    int32_t mode;
    bool namedAsLost;
};

class SelectionModes : public Templates, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SelectionModes, FollowTheFilterAndTheLayersOfTheVectors) {
    std::vector<UUID> ids = AddLayer(document, QStringLiteral("Doors"), 2);
    if (GetParam().twoLayers) {
        const auto more = AddLayer(document, QStringLiteral("Panels"), 1);
        ids.insert(ids.end(), more.begin(), more.end());
    }
    mcToolpath* toolpath = AddToolpath(QStringLiteral("Door edge"), ids);
    if (GetParam().filter) {
        gxGeometryFilter filter(utJobContext::Millimetres());
        filter.FilterUsed = true;
        filter.OnlyOnLayers = true;
        // The blanks round the name are deliberate: the names read back below must be "Doors"
        // without them.
        filter.LayerNames = {QStringLiteral(" Doors ")};
        filter.WriteParameters(toolpath);
    }
    // Saving succeeds even when the toolpath has no usable way to find its vectors; the loss shows
    // up as a report instead.
    ASSERT_TRUE(Save());
    EXPECT_EQ(sink.reported.size(), GetParam().namedAsLost ? 1u : 0u);
    if (GetParam().namedAsLost) {
        EXPECT_EQ(sink.reported[0], kTemplateNoVectorsId);
        EXPECT_TRUE(sink.reportedTexts[0].contains(QStringLiteral("Door edge")));
    }
    // The target has just "Doors". For two layers with a filter that is enough, because the filter
    // names this layer alone and "Panels" is not asked for.
    AddLayer(target, QStringLiteral("Doors"), 1);
    const bool any = Load(loaded);
    EXPECT_EQ(any, GetParam().mode != 0);
    if (GetParam().mode == 0) {
        EXPECT_EQ(loaded.GetCount(), 0);
        // The save has already put its own report in the sink in this case, so the load's report
        // is the last one.
        EXPECT_EQ(sink.reported.back(), kTemplateNothingLoadedId);
        return;
    }
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(Loaded(loaded, 0)->GetSelectionMode(), GetParam().mode);
    // All remaining cases lead to the same single name, whether it comes from the layer of the
    // vectors or from the filter.
    QStringList names;
    EXPECT_TRUE(Loaded(loaded, 0)->GetLayerNames(names));
    EXPECT_EQ(names, QStringList{QStringLiteral("Doors")});
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionModes,
                         ::testing::Values(ModeCase{"OneLayer", false, false, 1, false},
                                           ModeCase{"FilterOnOneLayer", false, true, 2, false},
                                           ModeCase{"TwoLayersWithFilter", true, true, 2, false},
                                           ModeCase{"TwoLayersNoFilter", true, false, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Templates, PresentLayersGiveTheirObjectsAndSelectNothing) {
    AddToolpath(QStringLiteral("Doors cut"), AddLayer(document, QStringLiteral("Doors"), 2));
    AddToolpath(QStringLiteral("Panels cut"), AddLayer(document, QStringLiteral("Panels"), 1));
    ASSERT_TRUE(Save());
    // Three objects here against two in the saved drawing: the loaded group can match only if it
    // was filled from the target's layer and not from ids in the file.
    const auto doors = AddLayer(target, QStringLiteral("Doors"), 3);
    const auto panels = AddLayer(target, QStringLiteral("Panels"), 1);
    ASSERT_TRUE(Load(loaded));
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(loaded.GetCount(), 2);
    const std::vector<UUID>* expected[] = {&doors, &panels};
    for (int i = 0; i < 2; ++i) {
        const zeEntityGroup* group = Loaded(loaded, i)->GetEntityGroup();
        ASSERT_TRUE(group);
        ASSERT_EQ(group->GetCount(), int(expected[i]->size()));
        // Ids are compared position by position, so the order of the objects on the layer counts
        // too.
        for (int k = 0; k < group->GetCount(); ++k)
            EXPECT_EQ(group->GetUuid(k), (*expected[i])[size_t(k)]);
        EXPECT_FALSE(Loaded(loaded, i)->IsEmpty()) << "made from a toolpath";
        // A loaded template knows its vectors but carries no moves; the moves come from a later
        // recalculation.
        EXPECT_EQ(Loaded(loaded, i)->GetMoveByteCount(), 0);
    }
    // Finding the objects must not touch what the user has selected in the drawing.
    EXPECT_EQ(target.selection.GetCount(), 0);
}

TEST_F(Templates, LoadingTwiceGivesTwoGroups) {
    const auto ids = AddLayer(document, QStringLiteral("Doors"), 1);
    GUID group{};
    utUuidCreate(&group);
    AddToolpath(QStringLiteral("Rough"), ids, group);
    AddToolpath(QStringLiteral("Finish"), ids, group);
    ASSERT_TRUE(Save());
    AddLayer(target, QStringLiteral("Doors"), 1);
    ASSERT_TRUE(Load(loaded));
    // The second load appends to the same manager: indexes 0 and 1 come from the first load, 2 and
    // 3 from the second.
    ASSERT_TRUE(Load(loaded));
    ASSERT_EQ(loaded.GetCount(), 4);
    const GUID first = loaded.GetToolpath(0)->GetGroupId();
    const GUID second = loaded.GetToolpath(2)->GetGroupId();
    EXPECT_EQ(loaded.GetToolpath(1)->GetGroupId(), first);
    EXPECT_EQ(loaded.GetToolpath(3)->GetGroupId(), second);
    // Members of one load share an id, but each load makes a new one, and neither reuses the id
    // saved in the file. Otherwise two copies of a template would merge into one group.
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(first == group);
}

// One row for each answer to the missing-layer question, with the number of toolpaths left after
// loading and whether the layer now exists in the target.
struct MissingCase {
    const char* name;
    mcMissingLayersAnswer answer;
    int loaded;
    bool layerCreated;
};

class MissingLayers : public Templates, public ::testing::WithParamInterface<MissingCase> {};

// "Sign" lies on a layer the target lacks; "Anywhere" keeps a filter that takes every layer.
TEST_P(MissingLayers, AnswerDecidesWhatIsMadeAndKept) {
    const auto ids = AddLayer(document, QStringLiteral("Sign \"A\""), 1);
    AddToolpath(QStringLiteral("Sign"), ids);
    // The filter is in use but names no layer, so its toolpath needs nothing that the target
    // lacks, although its vectors lie on the same layer as those of "Sign".
    gxGeometryFilter anyLayer(utJobContext::Millimetres());
    anyLayer.FilterUsed = true;
    anyLayer.WriteParameters(AddToolpath(QStringLiteral("Anywhere"), ids));
    ASSERT_TRUE(Save());
    AddLayer(target, QStringLiteral("Other"), 1);
    // Remembered to show further down that creating a missing layer does not make it the active
    // one.
    gxCadLayer* active = target.manager.FindLayerByName(QStringLiteral("Other"));
    ASSERT_TRUE(target.manager.SetActiveLayer(active));
    EXPECT_TRUE(Load(loaded, GetParam().answer));
    // One name, asked once, with its quotes intact. "Anywhere" adds nothing to the question.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Sign \"A\"")});
    ASSERT_EQ(loaded.GetCount(), GetParam().loaded);
    // "Anywhere" was added last, so it is at index 1 when both are kept and moves to index 0 when
    // "Sign" is deleted. It survives every answer.
    EXPECT_EQ(loaded.GetToolpath(GetParam().loaded - 1)->GetName(), QStringLiteral("Anywhere"));
    EXPECT_EQ(target.manager.FindLayerByName(QStringLiteral("Sign \"A\"")) != nullptr,
              GetParam().layerCreated);
    EXPECT_EQ(target.manager.PeekActiveLayer(), active);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MissingLayers,
    ::testing::Values(MissingCase{"CreateLayers", mcMissingLayersAnswer::CreateLayers, 2, true},
                      MissingCase{"DeleteTemplates", mcMissingLayersAnswer::DeleteTemplates, 1, false},
                      MissingCase{"KeepAll", mcMissingLayersAnswer::KeepAll, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Templates, SelectScriptIsTheStoredThirtyThreeLines) {
    // Both variants share all the lines checked here except the one at index 26, where the fourth
    // argument turns from true to false when closed vectors alone are wanted.
    for (const bool closedOnly : {false, true}) {
        auto script = mcToolpathTemplate::BuildSelectScript(QStringLiteral("Doors"), closedOnly);
        ASSERT_TRUE(script);
        ASSERT_EQ(script->GetLineCount(), 33);
        EXPECT_EQ(script->GetStartLine(), 1);
        EXPECT_EQ(script->GetLine(0), QByteArray("-- TOLVANE LUA SCRIPT "));
        // GetLine counts from 0, so this is the sixteenth line. The literal test below takes the
        // same index to get at the layer name.
        EXPECT_EQ(script->GetLine(15), QByteArray("   local layer_name = \"Doors\""));
        EXPECT_EQ(script->GetLine(19), QByteArray("   if layer == nill then"));
        EXPECT_EQ(
            script->GetLine(26),
            closedOnly
                ? QByteArray("   if not SelectVectorsOnLayer(layer, selection, true, false, true) then")
                : QByteArray("   if not SelectVectorsOnLayer(layer, selection, true, true, true) then"));
        EXPECT_EQ(script->GetLine(32), QByteArray("end"));
    }
    // Without a layer name there is nothing to select, and no script is made.
    EXPECT_FALSE(mcToolpathTemplate::BuildSelectScript(QString(), false));
}

// A layer name is data: Lua reads back exactly its UTF-8 bytes, whatever it holds.
TEST_F(Templates, LayerNameInTheScriptIsALuaLiteral) {
    // The names carry what could end or alter a Lua string: quotes, backslashes, line breaks,
    // control characters and non-ASCII letters. The literal is split before the 9 so that C++ does
    // not read it as part of \x01; in Lua, too, a short decimal escape followed by that 9 would
    // become \19.
    const QString names[] = {QStringLiteral("plain"),
                             QStringLiteral("say \"hi\""),
                             QStringLiteral("back\\slash\\"),
                             QStringLiteral("\") os.exit() --"),
                             QStringLiteral("two\nlines\r\t\x01"
                                            "9"),
                             QString::fromUtf8("Türen ∅ 10")};
    lua_State* lua = luaL_newstate();
    for (const QString& name : names) {
        auto script = mcToolpathTemplate::BuildSelectScript(name, false);
        const QByteArray line = script->GetLine(15);
        // Runs just the line with the name, not the whole script. A local is visible within its
        // own chunk, so the return has to be joined to it.
        const QByteArray chunk = line + "\nreturn layer_name";
        ASSERT_EQ(luaL_loadbuffer(lua, chunk.constData(), size_t(chunk.size()), "line"), LUA_OK)
            << line.constData();
        ASSERT_EQ(lua_pcall(lua, 0, 1, 0), LUA_OK);
        size_t length = 0;
        const char* value = lua_tolstring(lua, -1, &length);
        // The bytes are copied into a QByteArray before the pop, because Lua's pointer is sure to
        // be valid only while the value is on the stack.
        EXPECT_EQ(QByteArray(value, qsizetype(length)), name.toUtf8());
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

TEST_F(Templates, ScriptAndFieldsSurviveAProjectSaveUnrecalculated) {
    AddToolpath(QStringLiteral("Doors cut"), AddLayer(document, QStringLiteral("Doors"), 1));
    ASSERT_TRUE(Save());
    AddLayer(target, QStringLiteral("Doors"), 1);
    ASSERT_TRUE(Load(loaded));
    QByteArray project;
    {
        // The inner scope destroys the storing archive before `project` is read, so that nothing
        // is still held back in it.
        Archive ar(project, Archive::Mode::Store);
        loaded.Serialize(ar);
    }
    mcToolpathManager reread;
    Archive in(project, Archive::Mode::Load);
    // No recalculation happens in between: the template itself, with its layer name and script,
    // has to go through the project format.
    reread.Serialize(in);
    ASSERT_EQ(reread.GetCount(), 1);
    const mcToolpathTemplate* back = Loaded(reread, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetLayerName(), QStringLiteral("Doors"));
    ASSERT_TRUE(back->GetScript());
    EXPECT_EQ(back->GetScript()->GetLineCount(), 33);
}

// One damaged file: the two version numbers to write into it and the reason that the report must
// give.
struct DamageCase {
    const char* name;
    int32_t fileVersion;
    int32_t templateVersion;
    const char* reason;
};

class NewerVersions : public Templates, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(NewerVersions, AreRefusedNamingFileAndReason) {
    // A filter template ends in its own part: version, no source, mode, empty name, null script.
    mcToolpath* toolpath =
        AddToolpath(QStringLiteral("Doors cut"), AddLayer(document, QStringLiteral("Doors"), 1));
    // With a filter the template keeps neither a layer name nor a script, so its last part has a
    // fixed length and can be found from the end of the file.
    gxGeometryFilter filter(utJobContext::Millimetres());
    filter.FilterUsed = true;
    filter.WriteParameters(toolpath);
    ASSERT_TRUE(Save());
    QByteArray bytes = FileBytes();
    // These add up to 15, so the template's version begins 15 bytes before the end of the file.
    constexpr qsizetype kTemplatePartBytes = 4 + 1 + 4 + 4 + 2;
    int32_t stored = 0;
    std::memcpy(&stored, bytes.constData() + bytes.size() - kTemplatePartBytes, 4);
    // Proves that the offset hits the version field. If the layout of the template part changes,
    // the test stops here instead of damaging some other value.
    ASSERT_EQ(stored, 1);
    // memcpy is used because a field in the byte array need not be aligned for an int32_t. Each
    // case raises one of the two versions to 2 and writes the other back as 1.
    std::memcpy(bytes.data(), &GetParam().fileVersion, 4);
    std::memcpy(bytes.data() + bytes.size() - kTemplatePartBytes, &GetParam().templateVersion, 4);
    WriteFile(bytes);
    EXPECT_FALSE(Load(loaded));
    EXPECT_EQ(loaded.GetCount(), 0);
    ASSERT_EQ(sink.reported, std::vector<std::string>{kTemplateReadFailedId});
    EXPECT_EQ(sink.reportedTexts[0], QStringLiteral("Failed to read toolpath template from file\n") + path);
    // value(1) gives an empty string when the argument is missing, so a short list fails the
    // comparison rather than going out of range. Argument 1 is the reason.
    EXPECT_EQ(sink.arguments[0].value(1), QString::fromLatin1(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Versions, NewerVersions,
                         ::testing::Values(DamageCase{"File", 2, 1, kTemplateWrongFileVersion},
                                           DamageCase{"Template", 1, 2,
                                                      "mcToolpathTemplate::Serialize - wrong version"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Templates, EveryTruncationFailsAndAddsNothing) {
    AddToolpath(QStringLiteral("Doors cut"), AddLayer(document, QStringLiteral("Doors"), 1));
    ASSERT_TRUE(Save());
    const QByteArray whole = FileBytes();
    AddLayer(target, QStringLiteral("Doors"), 1);
    // Cuts the data at every length from 0 to one byte short of the whole, so each field is broken
    // off at each of its bytes. The full length is left out because it would load.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        // All attempts load into the same manager, so the single count after the loop shows that
        // none of them left a partly read toolpath behind.
        EXPECT_FALSE(LoadToolpathTemplateData(loaded, whole.left(size), path, &target, {}, &sink)) << size;
        EXPECT_EQ(sink.reported.back(), kTemplateReadFailedId) << size;
    }
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_TRUE(asked.isEmpty());
}

// The file is replaced only once the new one is complete.
TEST_F(Templates, FailedWriteLeavesTheOldFile) {
    AddToolpath(QStringLiteral("Doors cut"), AddLayer(document, QStringLiteral("Doors"), 1));
    ASSERT_TRUE(Save());
    const QByteArray old = FileBytes();
    AddToolpath(QStringLiteral("Second"), AddLayer(document, QStringLiteral("More"), 1));
    // Starts as true so that the test also fails if the lambda is never run.
    bool saved = true;
    // The limit is half the size of the old file, and the new one holds a toolpath more, so
    // writing is bound to stop before the end.
    utWriteFailures::WithFileSizeLimit(rlim_t(old.size() / 2), [&] { saved = Save(); });
    EXPECT_FALSE(saved);
    // The list holds this one entry, so the first save reported nothing and the failed one
    // reported once.
    EXPECT_EQ(sink.reported, std::vector<std::string>{kTemplateWriteFailedId});
    EXPECT_EQ(FileBytes(), old);
}

// ---- Round trip: template, another copy of the drawing, Recalculate All ----------------------

using Maker = std::unique_ptr<mcToolpath> (*)(const zdContourGroup& vectors, utDiagnosticSink& sink);

// The makers share a pattern: fill a record, point a request at it and at a cutter, calculate, and
// move the toolpath out of the result. The record and the tool are locals that the request points
// to, so the calculation has to finish before the function returns.
std::unique_ptr<mcToolpath> MakeProfile(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile");
    record.CutDepth = 6.0;
    record.Tolerance = 0.01;
    calcProfileRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    // The cutter is resolved with the job held in the request itself, so tool and calculation use
    // the same units and settings.
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    return std::move(CalculateProfileToolpath(vectors, request).toolpath);
}

std::unique_ptr<mcToolpath> MakePocket(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    auto mill = CalcEndMill(3.0, 3.0);
    mcPocketParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Pocket");
    record.CutDepth = 3.0;
    record.Tolerance = 0.01;
    calcPocketRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    return std::move(CalculatePocketToolpath(vectors, request).toolpath);
}

// Neither argument is needed: the rectangle from (10, 10) to (40, 40) is the one the round trip
// passes to the other makers.
std::unique_ptr<mcToolpath> MakeDrilling(const zdContourGroup&, utDiagnosticSink&) {
    return DrilledToolpath(QStringLiteral("Drilling"), 3.0, {{10, 10, 40, 40}});
}

std::unique_ptr<mcToolpath> MakeFluting(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcFlutingParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Fluting");
    record.CutDepth = 3.0;
    calcFlutingRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    request.diagnostics = &sink;
    return std::move(CalculateFlutingToolpath(vectors, request).toolpath);
}

std::unique_ptr<mcToolpath> MakePrism(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 30.0;
    data.Stepdown = 2.0;
    data.Stepover = 2.0;
    auto bit = std::make_unique<mcVBitTool>(90.0, data);
    mcBevelCarveParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Prism");
    record.CutDepth = 4.0;
    // The request keeps a pointer to this, so it has to be a named local that outlives the
    // calculation.
    mcSequencingData sequencing;
    calcPrismRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(bit.get(), request.job);
    request.record = &record;
    request.sequencing = &sequencing;
    request.diagnostics = &sink;
    return std::move(CalculateBevelCarveToolpath(vectors, request).toolpath);
}

std::unique_ptr<mcToolpath> MakeVCarve(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 20.0;
    data.Stepdown = 50.0;
    data.Stepover = 2.0;
    const mcVBitTool vbit(90.0, data);
    mcGravixParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("V-Carve");
    record.Tolerance = 0.01;
    calcGravixRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    // The calculation takes over the regions it is given, while `vectors` is only lent as const,
    // so it gets a clone.
    regions.push_back(vectors.Clone());
    // The result keeps its carving toolpath in a field of its own, unlike the makers that return
    // `toolpath`.
    return std::move(CalculateGravixToolpath(std::move(regions), request).carving);
}

std::unique_ptr<mcToolpath> MakeQuickEngrave(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    auto mill = CalcEndMill(3.0, 2.0);
    mcPocketParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Quick Engrave");
    record.CutDepth = 0.5;
    record.DoEngraving = true;
    record.EngravingStepover = 1.0;
    calcQuickEngraveRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    // The outline pass is turned off, so the moves compared are those of the engraving fill,
    // spaced 1.0 apart.
    request.doOutline = false;
    request.diagnostics = &sink;
    return std::move(CalculateQuickEngraveToolpath(vectors, request).toolpath);
}

std::unique_ptr<mcToolpath> MakeTexture(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcTextureParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Texture");
    calcTextureRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(mill.get(), request.job);
    request.record = &record;
    // The texture takes its vectors through the request rather than as a first argument of the
    // call.
    request.selection = &vectors;
    request.diagnostics = &sink;
    return std::move(CalculateTextureToolpath(request).toolpath);
}

// The model the 3D kinds cut: the job's block (200 x 100, 10 thick, Z zero on top) with a plateau 3
// high about (25, 25) on a floor 5 above the bottom, in 1 mm cells.
cmMeshModel& PlateauModel() {
    // Built on the first call and kept for the whole run, so the pointers that requests hold to it
    // stay valid and all the 3D cases cut the same surface.
    static cmMeshModel model = [] {
        cmMeshModel made(200, 100, 200.0, 100.0);
        // Heights count up from this origin: the floor at 5 lies at Z -5 and the plateau at 8 lies
        // at Z -2. With a radius of 8 about (25, 25) the plateau is well inside the square from 10
        // to 40.
        made.SetOrigin(0, 0, -10);
        for (int j = 0; j < 100; ++j)
            for (int i = 0; i < 200; ++i)
                made.SetHeight(i, j, std::hypot(i - 25.0, j - 25.0) < 8.0 ? 8.0f : 5.0f);
        return made;
    }();
    return model;
}

// The request keeps the addresses of the tool, the boundary and the sink, so the caller has to
// hold all three until its calculation is over.
calc3dRequest Request3d(const mcTool& tool, const zdContourGroup& vectors, utDiagnosticSink& sink) {
    calc3dRequest request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.tool = &tool;
    request.boundary = &vectors;
    request.model = &PlateauModel();
    request.diagnostics = &sink;
    return request;
}

std::unique_ptr<mcToolpath> MakeRoughing(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcRoughMachineData record(utJobContext::Millimetres());
    record.RoughingAllowance = 0.5;
    return std::move(CreateRoughingToolpath(record, Request3d(*mill, vectors, sink)).toolpath);
}

std::unique_ptr<mcToolpath> MakeFinishing(const zdContourGroup& vectors, utDiagnosticSink& sink) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    data.Stepdown = 3.0;
    data.Stepover = 1.5;
    const mcBallNoseTool ball(data);
    mcPocketParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("3D Finish");
    record.Tolerance = 0.01;
    record.DoRasterClearance = true;
    const calc3dRequest request = Request3d(ball, vectors, sink);
    const std::unique_ptr<zdContourGroup> boundary = calc3dBoundary(request);
    // A missing boundary gives null, which the round trip reports as a failed ASSERT instead of
    // dereferencing it.
    return boundary ? std::move(CalculateFinishToolpath(*boundary, record, request).toolpath) : nullptr;
}

struct KindCase {
    const char* name;
    Maker make;
};

class RoundTrip : public Templates, public ::testing::WithParamInterface<KindCase> {
protected:
    // All kinds are registered in every case, so a recalculation has to pick the right driver from
    // among the others and not merely use the one present.
    void SetUp() override {
        calcRegisterPocketDriver(drivers);
        calcRegisterDrillingDriver(drivers);
        calcRegisterProfileDriver(drivers);
        calcRegisterGravixDriver(drivers);
        calcRegisterFlutingDriver(drivers);
        calcRegisterPrismDriver(drivers);
        calcRegisterQuickEngraveDriver(drivers);
        calcRegisterTextureDriver(drivers);
        calcRegister3dMachiningDrivers(drivers);
    }
    calcRecalcRequest Request(cadtest::TestDocument& doc) {
        calcRecalcRequest request;
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.layers = &doc.manager;
        request.model = &PlateauModel();
        // The vectors are looked up afresh in the drawing passed in, which lets the same request
        // serve the original and the copy although their object ids differ. The lambda holds `doc`
        // by reference, so the drawing must outlive the request.
        request.vectors = [&doc](const mcToolpath& toolpath) {
            return calcRecalcSourceVectors(toolpath, doc.manager, 0.01);
        };
        request.diagnostics = &sink;
        return request;
    }
    calcRecalcDriverRegistry drivers;
};

// The drawing's copy has the same shape on a layer of the same name, with new object ids.
TEST_P(RoundTrip, GivesTheSameMovesInACopyOfTheDrawing) {
    const auto ids = AddLayer(document, QStringLiteral("Parts"), 0);
    gxCadLayer* parts = document.manager.FindLayerByName(QStringLiteral("Parts"));
    // The comma runs AddLayer first, then looks the new layer up. Both layers start empty, so the
    // square added below is the one object on each.
    gxCadLayer* copy = (AddLayer(target, QStringLiteral("Parts"), 0),
                        target.manager.FindLayerByName(QStringLiteral("Parts")));
    auto object = ContourObject(Square(10, 10, 30));
    const UUID id = object->GetId();
    ASSERT_TRUE(parts->AddObject(object.release(), false));
    ASSERT_TRUE(copy->AddObject(ContourObject(Square(10, 10, 30)).release(), false));

    // The toolpath is first calculated from a loose rectangle equal to the layer's square: 10 + 30
    // = 40 on both axes.
    std::unique_ptr<mcToolpath> made = GetParam().make(*Rectangles({{10, 10, 40, 40}}), sink);
    ASSERT_TRUE(made);
    // Ties the toolpath to the object on the layer. Without this id neither a recalculation nor
    // the template would know which vectors it belongs to.
    auto entities = std::make_unique<zeEntityGroup>();
    entities->AddUuid(id);
    made->SetEntityGroup(std::move(entities));
    ASSERT_TRUE(manager.AddToolpath(std::move(made)));
    // The same seed is set again just before the second recalculation; otherwise the random
    // numbers would differ and so would the moves.
    utSRand(7); // the texture's strokes
    // The original is recalculated as well, so the moves on both sides come from the same route
    // and not from the maker's own settings.
    ASSERT_TRUE(RecalculateAllToolpaths(manager, drivers, Request(document)).allSucceeded);
    const std::vector<gePoint3> before = CutPoints(*manager.GetToolpath(0));
    // Two empty lists would compare equal at the end, so there have to be moves to begin with.
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(Save());
    ASSERT_TRUE(Load(loaded)) << ::testing::PrintToString(sink.reported);
    ASSERT_EQ(loaded.GetCount(), manager.GetCount());
    utSRand(7);
    const calcRecalcAllResult all = RecalculateAllToolpaths(loaded, drivers, Request(target));
    EXPECT_TRUE(all.allSucceeded) << all.failedNames.toStdString();
    ASSERT_EQ(loaded.GetCount(), manager.GetCount());
    // The recalculation has to put a real toolpath where the template was, at the same index and
    // with its name.
    EXPECT_FALSE(dynamic_cast<mcToolpathTemplate*>(loaded.GetToolpath(0))) << "replaced in place";
    EXPECT_EQ(loaded.GetToolpath(0)->GetName(), manager.GetToolpath(0)->GetName());
    // Compared without a tolerance: the same shape, settings and seed have to give exactly the
    // same points.
    EXPECT_EQ(CutPoints(*loaded.GetToolpath(0)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RoundTrip,
    ::testing::Values(KindCase{"Profile", MakeProfile}, KindCase{"Pocket", MakePocket},
                      KindCase{"Drilling", MakeDrilling}, KindCase{"Fluting", MakeFluting},
                      KindCase{"Prism", MakePrism}, KindCase{"VCarve", MakeVCarve},
                      KindCase{"QuickEngrave", MakeQuickEngrave}, KindCase{"Texture", MakeTexture},
                      KindCase{"Roughing", MakeRoughing}, KindCase{"Finishing", MakeFinishing}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace mcToolpathTemplateTest
