// The toolpath manager: order, current toolpath, preview slots, monitors and their notices,
// copies and names, the stored form of every version and the refusal of damaged records, and
// the undo of a toolpath's creation.
#include "mcToolpathTestSupport.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "geometry/geMatrix3.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathMonitor.h"
#include "machining/umToolpathCreateState.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <functional>
#include <string>

namespace mcToolpathManagerTest {

namespace {
// Logs every notice with the toolpath's name.
class LogMonitor : public mcToolpathMonitor {
public:
    // The base class attaches the monitor to the manager during construction. Several monitors may
    // write to one log, and the prefix then shows who heard a notice, and in what order. The log
    // is only pointed to, so it must outlive the monitor.
    LogMonitor(mcToolpathManager* manager, std::vector<std::string>* log, std::string prefix = {})
        : mcToolpathMonitor(manager), m_log(log), m_prefix(std::move(prefix)) {}
    void OnToolpathAdded(mcToolpath* t) override { Log("added " + Name(t)); }
    void OnToolpathDeleted(mcToolpath* t) override { Log("deleted " + Name(t)); }
    void OnToolpathChanged(mcToolpath* t) override { Log("changed " + Name(t)); }
    void OnCurrentToolpathChanged(mcToolpath* t) override { Log("current " + Name(t)); }
    void OnToolpathListChanged() override { Log("list"); }

private:
    // A null toolpath is a regular argument: the notice of a changed current toolpath carries none
    // once the list is empty.
    static std::string Name(const mcToolpath* t) { return t ? t->GetName().toStdString() : "none"; }
    void Log(const std::string& text) { m_log->push_back(m_prefix + text); }
    std::vector<std::string>* m_log;
    std::string m_prefix;
};

// Without a group id the toolpath stays outside any group. The result belongs to the caller and is
// not listed yet, so a test can still change its id before handing it over.
std::unique_ptr<mcToolpath> Named(const char* name, const GUID* groupId = nullptr) {
    auto toolpath = MakeToolpath();
    toolpath->SetName(QString::fromLatin1(name));
    if (groupId)
        toolpath->SetGroupId(*groupId);
    return toolpath;
}

GUID NewId() {
    GUID id;
    utUuidCreate(&id);
    return id;
}

// Every test gets an empty manager and an empty log. Monitors declared in a test body are
// destroyed before these members, so their pointers to both stay good for as long as they need
// them.
class ManagerTest : public ::testing::Test {
protected:
    // Adds at the tail and returns the toolpath.
    mcToolpath* Add(const char* name, const GUID* groupId = nullptr) {
        auto toolpath = Named(name, groupId);
        // Taken before the move empties the unique_ptr. The manager lists this same object, so the
        // pointer holds until the toolpath is deleted or replaced.
        mcToolpath* raw = toolpath.get();
        EXPECT_TRUE(manager.AddToolpath(std::move(toolpath)));
        return raw;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < manager.GetCount(); ++i)
            names.push_back(manager.GetToolpath(i)->GetName().toStdString());
        return names;
    }
    QByteArray Stored() {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        manager.Serialize(ar);
        return bytes;
    }

    mcToolpathManager manager;
    std::vector<std::string> log;
};
} // namespace

TEST_F(ManagerTest, AddAppendsAndMakesCurrentWithNoticesInOrder) {
    LogMonitor first(&manager, &log, "1:");
    LogMonitor second(&manager, &log, "2:");
    Add("A");
    // Each notice reaches every monitor before the next one goes out. An addition sends no
    // separate notice about the current toolpath, although the new one becomes current.
    EXPECT_EQ(log, (std::vector<std::string>{"1:added A", "2:added A", "1:list", "2:list"}));
    Add("B");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(manager.GetCurrentIndex(), 1);
}

TEST_F(ManagerTest, AnIdAlreadyListedIsRefusedAndStaysWithTheCaller) {
    mcToolpath* a = Add("A");
    auto twin = Named("twin");
    // Copying the id makes the two toolpaths the same one as far as the manager can tell.
    twin->SetId(a->GetId());
    // The unique_ptr is passed by reference and emptied only on success, so after a refusal the
    // caller still owns the toolpath.
    EXPECT_FALSE(manager.InsertToolpath(twin, mcToolpathManager::kAtHead));
    EXPECT_NE(twin, nullptr);
    EXPECT_EQ(manager.GetCount(), 1);
    std::unique_ptr<mcToolpath> none;
    // An empty pointer is refused with the same false, so a caller has to look at its own pointer
    // to tell the two cases apart.
    EXPECT_FALSE(manager.InsertToolpath(none, 0));
}

TEST_F(ManagerTest, AddOrReplaceWithANewIdGoesToTheHeadAndBecomesCurrent) {
    Add("A");
    Add("B");
    ASSERT_TRUE(manager.AddOrReplaceToolpath(Named("C"), false));
    // A new id goes in front here, whereas AddToolpath puts it at the end.
    EXPECT_EQ(Names(), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(manager.GetCurrentIndex(), 0);
    EXPECT_FALSE(manager.AddOrReplaceToolpath(nullptr, false));
}

TEST_F(ManagerTest, ReplacingKeepsIdPlaceAndColourWithAChangedNotice) {
    Add("A");
    mcToolpath* b = Add("B");
    Add("C");
    // The colour is set only on the toolpath about to be replaced, so the new one can have it only
    // if the manager carries it over.
    b->SetPreviewColour(0x123456);
    b->SetPreviewColourSet(true);
    // Copied out as a value, because the list no longer holds b once it has been replaced.
    const GUID id = b->GetId();
    LogMonitor monitor(&manager, &log);
    auto recalculated = Named("B2");
    recalculated->SetId(id);
    mcToolpath* fresh = recalculated.get();
    ASSERT_TRUE(manager.AddOrReplaceToolpath(std::move(recalculated), false));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B2", "C"}));
    EXPECT_EQ(manager.GetToolpath(1), fresh);
    // The current index was 2, on C, and moves to the replaced toolpath. The log below shows that
    // this too happens without a notice of its own.
    EXPECT_EQ(manager.GetCurrentIndex(), 1);
    EXPECT_EQ(fresh->GetPreviewColour(), 0x123456u);
    EXPECT_TRUE(fresh->IsPreviewColourSet());
    EXPECT_GE(fresh->GetPreviewSlot(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"changed B2", "list"}));
    EXPECT_TRUE(manager.CheckPreviewSlots());
}

TEST_F(ManagerTest, AddOrReplaceOfAGroupTakesTheGroupsPlace) {
    const GUID group = NewId();
    Add("X");
    Add("G1", &group);
    Add("G2", &group);
    Add("Y");
    // With the flag set, the group id decides what is replaced. G1 and G2 both go, and N takes the
    // place of the first, index 1, although its own id is new.
    ASSERT_TRUE(manager.AddOrReplaceToolpath(Named("N", &group), true));
    EXPECT_EQ(Names(), (std::vector<std::string>{"X", "N", "Y"}));
}

TEST_F(ManagerTest, DeletingTheLastToolpathLeavesNoCurrent) {
    mcToolpath* a = Add("A");
    LogMonitor monitor(&manager, &log);
    EXPECT_TRUE(manager.DeleteToolpath(a->GetId()));
    EXPECT_EQ(manager.GetCurrentIndex(), -1);
    // The deletion is announced first, then the loss of the current toolpath, and the changed list
    // comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"deleted A", "current none", "list"}));
    // An unknown id changes nothing and is reported by the result.
    EXPECT_FALSE(manager.DeleteToolpath(NewId()));
}

TEST_F(ManagerTest, DeleteClampsTheCurrentIndex) {
    Add("A");
    Add("B");
    mcToolpath* c = Add("C");
    ASSERT_EQ(manager.GetCurrentIndex(), 2);
    manager.DeleteToolpath(c->GetId());
    // The index pointed at the deleted C, so it falls back from 2 to the new last place, 1.
    EXPECT_EQ(manager.GetCurrentIndex(), 1);
    manager.DeleteToolpathAt(7); // ignored
    EXPECT_EQ(manager.GetCount(), 2);
    manager.DeleteAllToolpaths();
    EXPECT_EQ(manager.GetCount(), 0);
    // Clearing the whole list leaves 0, while deleting the last toolpath singly leaves -1. The
    // index alone therefore does not tell whether the list is empty; the count does.
    EXPECT_EQ(manager.GetCurrentIndex(), 0);
}

TEST_F(ManagerTest, PreviewSlotsAreHandedOutFromOneAndReused) {
    std::vector<mcToolpath*> added;
    // Fills slots 1 to 255. Slot 0 is left out because it stands for having none, as the next
    // toolpath added shows.
    for (int i = 0; i < 255; ++i)
        added.push_back(Add("T"));
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(added[size_t(i)]->GetPreviewSlot(), i + 1);
    EXPECT_EQ(Add("over")->GetPreviewSlot(), 0) << "all 255 taken";
    // Slots start at 1, so the toolpath at index 9 holds slot 10. Once freed it is the only one
    // available, and the next addition has to get it.
    manager.DeleteToolpath(added[9]->GetId()); // frees slot 10
    EXPECT_FALSE(manager.IsSlotTaken(10));
    EXPECT_EQ(Add("again")->GetPreviewSlot(), 10);
}

TEST_F(ManagerTest, CheckPreviewSlotsRepairsDuplicates) {
    mcToolpath* a = Add("A");
    mcToolpath* b = Add("B");
    // Forces the duplicate from outside, since the manager itself hands out distinct slots.
    b->SetPreviewSlot(a->GetPreviewSlot());
    // False means that a clash was found, not that it remains. The same call has already repaired
    // it, so the second check returns true.
    EXPECT_FALSE(manager.CheckPreviewSlots());
    EXPECT_NE(a->GetPreviewSlot(), b->GetPreviewSlot());
    EXPECT_TRUE(manager.CheckPreviewSlots());
}

TEST_F(ManagerTest, ShowAndHide) {
    for (const char* name : {"A", "B", "C", "D"})
        Add(name);
    // The second argument is the index left out of the change: everything but C is hidden.
    manager.SetAllVisible(false, 2);
    EXPECT_EQ(manager.GetNumVisibleToolpaths(), 1);
    EXPECT_TRUE(manager.GetToolpath(2)->IsVisibleFlagSet());
    manager.SetToolpathVisible(0, true);
    EXPECT_EQ(manager.GetNumVisibleToolpaths(), 2);
    manager.HideAllToolpaths();
    EXPECT_EQ(manager.GetNumVisibleToolpaths(), 0);
}

TEST_F(ManagerTest, MoveCurrentUpAndDown) {
    Add("A");
    Add("B");
    manager.SetCurrentToolpath(1);
    EXPECT_TRUE(manager.MoveCurrentUp());
    // The current index follows the toolpath as it moves, so B stays current at its new place.
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(manager.GetCurrentIndex(), 0);
    // At either end the move is refused and the order stays as it is.
    EXPECT_FALSE(manager.MoveCurrentUp());
    EXPECT_TRUE(manager.MoveCurrentDown());
    EXPECT_FALSE(manager.MoveCurrentDown());
}

TEST_F(ManagerTest, MakeUniqueNameNumbersNames) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Only the numbered name is listed. Plain "Pocket 1" would be free, yet it still gets the next
    // number, 2.
    Add("Pocket 1 [1]");
    // A number in brackets at the end is split off and counted on, so "Drill [7]" becomes 8 even
    // with no other Drill listed. Brackets holding anything but a number belong to the name, and
    // spaces around it are dropped.
    for (const Case& c : {Case{"Pocket 1", "Pocket 1 [2]"}, Case{"Pocket 1 [1]", "Pocket 1 [2]"},
                          Case{"Profile [x]", "Profile [x] [1]"}, Case{"  Drill [7]  ", "Drill [8]"}}) {
        // The toolpath is never listed, so one row cannot use up a number that the next one
        // expects.
        auto toolpath = Named(c.name);
        manager.MakeUniqueName(toolpath.get());
        EXPECT_EQ(toolpath->GetName().toStdString(), c.expected) << c.name;
    }
    manager.DeleteAllToolpaths();
    auto toolpath = Named("Pocket 1");
    manager.MakeUniqueName(toolpath.get());
    // Even with nothing to clash with, a plain name receives the number 1.
    EXPECT_EQ(toolpath->GetName(), QStringLiteral("Pocket 1 [1]"));
}

TEST_F(ManagerTest, CopyOfAGroupMemberCopiesTheGroupAfterIt) {
    const GUID group = NewId();
    Add("X");
    Add("G1", &group);
    mcToolpath* middle = Add("G2", &group);
    Add("G3", &group);
    Add("Y");
    // Asking for any member copies the whole group. The copies go behind the last original, G3 at
    // index 3, so they fill places 4 to 6, and the first of them is returned and made current.
    mcToolpath* first = manager.CopyToolpath(middle->GetId(), mcToolpathCopyOptions{});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"X", "G1", "G2", "G3", "G1 [1]", "G2 [1]", "G3 [1]", "Y"}));
    EXPECT_EQ(manager.GetCurrentIndex(), 4);
    const GUID copies = first->GetGroupId();
    // The copies form a group of their own. With the old id, a later replacement of either group
    // would sweep up both.
    EXPECT_FALSE(copies == group);
    EXPECT_EQ(manager.CountToolpathsInGroup(copies), 3);
    EXPECT_FALSE(first->GetId() == manager.GetToolpath(1)->GetId());
    EXPECT_TRUE(manager.CheckPreviewSlots());
}

TEST_F(ManagerTest, DuplicateOfASingleToolpath) {
    Add("A");
    Add("B");
    // Works by index instead of id and places the copy directly behind its original, not at the
    // end.
    mcToolpath* copy = manager.DuplicateToolpath(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A [1]", "B"}));
    EXPECT_FALSE(copy->HasGroupId());
    // Compares only the size of the move data, not its content.
    EXPECT_EQ(copy->GetMoveBlock().ByteCount(), manager.GetToolpath(0)->GetMoveBlock().ByteCount());
}

TEST_F(ManagerTest, MonitorsDetachOnDestruction) {
    {
        // The inner scope ends the monitor's life while the manager goes on, which has to remove
        // it from the manager's list.
        LogMonitor monitor(&manager, &log);
        EXPECT_EQ(manager.GetMonitorCount(), 1);
    }
    EXPECT_EQ(manager.GetMonitorCount(), 0);
    auto other = std::make_unique<mcToolpathManager>();
    LogMonitor monitor(other.get(), &log);
    // Now the manager goes first. It has to clear the monitor's pointer, or the monitor's own
    // destructor would detach from an object that no longer exists.
    other.reset();
    EXPECT_EQ(monitor.GetManager(), nullptr);
}

TEST_F(ManagerTest, PreviewsFindTheirToolpathsThroughTheManager) {
    const GUID id = Add("A")->GetId();
    // Fetched once and then used across every change below, so it has to ask the manager on each
    // call rather than keep an answer.
    const gxCadToolpathPreview::Lookup lookup = manager.MakePreviewLookup();
    EXPECT_EQ(lookup(id), gxToolpathShown::Visible);
    manager.SetToolpathVisible(0, false);
    EXPECT_EQ(lookup(id), gxToolpathShown::Hidden);
    manager.DeleteToolpathAt(0);
    EXPECT_EQ(lookup(id), gxToolpathShown::Missing);
}

TEST_F(ManagerTest, OutlinesMoveTheirToolpaths) {
    mcToolpath* a = Add("A");
    const GUID id = a->GetId();
    const gxCadToolpathOutline::Transformer transformer = manager.MakeOutlineTransformer();
    const double before = a->GetXYBounds().min.x;
    EXPECT_TRUE(transformer(id, TranslationMatrix2D(geVector2(100, 0))));
    EXPECT_DOUBLE_EQ(a->GetXYBounds().min.x, before + 100);
    // The transformer is held beyond the deletion. It has to look the id up again and report
    // false, not move a toolpath that is gone.
    manager.DeleteToolpath(id);
    EXPECT_FALSE(transformer(id, TranslationMatrix2D(geVector2(100, 0))));
}

namespace {
// A drawing of one layer manager and one selection that keeps the undo states it is given.
class OutlineDocument : public gxCadDocument {
public:
    gxCadLayerManager* GetLayerManager() override { return &layers; }
    gxSelectionList* GetSelectionList() override { return &selection; }
    // Takes ownership and keeps the state without running it, so a test can count the states and
    // read their descriptions.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        undo.push_back(std::move(state));
        return true;
    }

    gxCadLayerManager layers;
    gxSelectionList selection;
    // Declared last and so destroyed first: the undo states go before the layers and the
    // selection.
    std::vector<std::unique_ptr<umUndoRedoState>> undo;
};
} // namespace

TEST_F(ManagerTest, CopyOfAnImportedToolpathCopiesItsOutline) {
    OutlineDocument document;
    gxCadLayer* layer = document.layers.GetLayerWithName("Imported");
    auto outline = std::make_unique<gxCadToolpathOutline>();
    gxCadToolpathOutline* original = outline.get();
    ASSERT_TRUE(layer->AddObject(outline.release(), false));
    mcToolpath* imported = Add("Imported");
    // A non-empty value under this key marks the toolpath as imported. The end of the test clears
    // it and gets a copy without an outline.
    imported->SetString(QStringLiteral("ImportedToolpath"), QStringLiteral("job.crv3d"));
    // The link runs both ways: the outline lists the toolpath's id, and the toolpath's entity
    // group holds the outline's id. A copy needs both ends renewed, otherwise moving one outline
    // would move the wrong toolpath.
    original->AddToolpathId(imported->GetId());
    auto group = std::make_unique<zeEntityGroup>();
    group->AddUuid(original->GetId());
    imported->SetEntityGroup(std::move(group));
    // Hidden on purpose, so that the visibility check after the copy tests something: the copied
    // outline must not end up selected on a layer nobody can see.
    layer->SetVisible(false);

    mcToolpathCopyOptions inDocument;
    // Handing over the document is what allows the copy to touch the drawing.
    inDocument.document = &document;
    EXPECT_EQ(document.layers.GetObjectCount(), 1);
    mcToolpath* copy = manager.CopyToolpath(imported->GetId(), inDocument);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(document.layers.GetObjectCount(), 2) << "the outline was copied";
    ASSERT_EQ(document.selection.GetCount(), 1);
    gxCadObjectPosition pos = document.selection.GetHeadPosition();
    auto* outlineCopy = dynamic_cast<gxCadToolpathOutline*>(document.selection.GetNext(pos));
    ASSERT_NE(outlineCopy, nullptr) << "the copy is selected";
    EXPECT_NE(outlineCopy, original);
    EXPECT_TRUE(document.layers.GetActiveLayer()->IsVisible());
    // The copied outline names only the new toolpath, so the original's id was replaced and not
    // merely joined by another.
    EXPECT_EQ(outlineCopy->GetToolpathIds(), std::vector<UUID>{copy->GetId()})
        << "the copy's outline moves the copy";
    EXPECT_EQ(original->GetToolpathIds(), std::vector<UUID>{imported->GetId()});
    ASSERT_NE(copy->GetEntityGroup(), nullptr);
    ASSERT_EQ(copy->GetEntityGroup()->GetCount(), 1);
    EXPECT_EQ(copy->GetEntityGroup()->GetUuid(0), outlineCopy->GetId());
    // The new outline is one undoable step in the drawing.
    ASSERT_EQ(document.undo.size(), 1u);
    EXPECT_EQ(document.undo[0]->GetDescriptionId(), kUmCopyToolpathPreviewId);

    // A toolpath that was not imported copies no outline.
    imported->SetString(QStringLiteral("ImportedToolpath"), QString());
    // The toolpath itself is still copied. Only the outline and its undo state are left out, so
    // both counts stay where they were.
    ASSERT_NE(manager.CopyToolpath(imported->GetId(), inDocument), nullptr);
    EXPECT_EQ(document.layers.GetObjectCount(), 2);
    EXPECT_EQ(document.undo.size(), 1u);
}

TEST_F(ManagerTest, CopyWithoutADocumentCopiesNoOutline) {
    OutlineDocument document;
    auto outline = std::make_unique<gxCadToolpathOutline>();
    gxCadToolpathOutline* original = outline.get();
    ASSERT_TRUE(document.layers.GetLayerWithName("Imported")->AddObject(outline.release(), false));
    mcToolpath* imported = Add("Imported");
    imported->SetString(QStringLiteral("ImportedToolpath"), QStringLiteral("job.crv3d"));
    original->AddToolpathId(imported->GetId());
    // Default options name no document. The copy must succeed all the same, even though the
    // toolpath is marked as imported and has an outline.
    ASSERT_NE(manager.CopyToolpath(imported->GetId(), mcToolpathCopyOptions{}), nullptr);
    EXPECT_EQ(document.layers.GetObjectCount(), 1) << "the drawing was not given, so it is not touched";
    EXPECT_TRUE(document.undo.empty());
}

// ---- Stored form --------------------------------------------------------------------------------

namespace {
// A record of the given version holding the toolpaths.
QByteArray StoredVersion(int32_t version, const std::vector<const mcToolpath*>& toolpaths, int32_t current) {
    // Spells out the record for each version, since the manager stores only the newest form.
    // Version 1 ends with the current index, version 2 adds the slot table and version 3 one more
    // object, null here. A higher number gets the layout of version 3.
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar << version << int32_t(toolpaths.size());
    for (const mcToolpath* toolpath : toolpaths)
        ar.WriteObject(toolpath);
    ar << current;
    if (version > 1) {
        uint8_t slots[256] = {};
        // Entry 0 stays clear because slots count from 1: three toolpaths mark entries 1 to 3.
        for (size_t i = 0; i < toolpaths.size(); ++i)
            slots[i + 1] = 1;
        ar.Write(slots, sizeof slots);
    }
    if (version > 2)
        ar.WriteObject(nullptr);
    return bytes;
}

// Loads into the manager; the error text, or "" when it loaded.
std::string LoadInto(mcToolpathManager& manager, const QByteArray& bytes) {
    try {
        Archive ar(bytes, Archive::Mode::Load);
        manager.Serialize(ar);
        // Bytes left over count as a failure too, so a reader that stops too early is caught even
        // when it throws nothing.
        if (ar.BytesLeft() != 0)
            return "bytes left";
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}
} // namespace

TEST_F(ManagerTest, StoredAndLoadedWithEveryVersion) {
    Add("A");
    Add("B");
    Add("C");
    manager.SetCurrentToolpath(1);
    std::vector<const mcToolpath*> held;
    for (int i = 0; i < manager.GetCount(); ++i)
        held.push_back(manager.GetToolpath(i));
    for (int32_t version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        // The older forms come from the helper and the newest from the manager itself, so version
        // 3 tests its own writer and reader against each other.
        const QByteArray bytes = version == 3 ? Stored() : StoredVersion(version, held, 1);
        mcToolpathManager loaded;
        LogMonitor monitor(&loaded, &log);
        ASSERT_EQ(LoadInto(loaded, bytes), "");
        ASSERT_EQ(loaded.GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(loaded.GetToolpath(i)->GetId(), held[size_t(i)]->GetId());
            // Version 1 carries no slot table, yet its toolpaths have to come out with the slots 1
            // to 3 like the others.
            EXPECT_EQ(loaded.GetToolpath(i)->GetPreviewSlot(), i + 1);
        }
        EXPECT_EQ(loaded.GetCurrentIndex(), 1);
        EXPECT_TRUE(loaded.CheckPreviewSlots());
        if (version == 3) {
            QByteArray again;
            Archive ar(again, Archive::Mode::Store);
            loaded.Serialize(ar);
            // Storing the loaded manager again must give the same bytes, which also covers fields
            // that the checks above do not read.
            EXPECT_EQ(again, bytes);
        }
    }
}

TEST_F(ManagerTest, ANewerVersionIsRefused) {
    // The record holds no toolpaths and is otherwise well formed, so the version number is the
    // only ground for refusing it.
    const QByteArray bytes = StoredVersion(4, {}, 0);
    EXPECT_EQ(LoadInto(manager, bytes), "mcToolpathManager::Serialize - wrong version");
}

// Regression: the loader trusted the count, the current index and the ids; a duplicate id was
// refused by the insert and the toolpath read leaked.
TEST_F(ManagerTest, DamagedRecordsFailTheLoadAndLeaveTheManagerAsItWas) {
    Add("kept");
    auto a = Named("A");
    std::vector<const mcToolpath*> one = {a.get()};
    auto twin = Named("twin");
    twin->SetId(a->GetId());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray hugeCount = StoredVersion(3, one, 0);
    // The count follows the four bytes of the version, low byte first. Bytes 4 to 7 then read
    // 0x7FFFFFFF, the largest positive count, with a single toolpath behind it.
    hugeCount[4] = char(0xFF);
    hugeCount[5] = char(0xFF);
    hugeCount[6] = char(0xFF);
    hugeCount[7] = char(0x7F);
    const std::vector<Case> cases = {
        {"count beyond the bytes", hugeCount},
        {"duplicate id", StoredVersion(3, {a.get(), twin.get()}, 0)},
        {"id already in the manager", StoredVersion(3, {manager.GetToolpath(0)}, 0)},
        {"current too large", StoredVersion(3, one, 5)},
        {"current below -1", StoredVersion(3, one, -2)},
    };
    for (const Case& c : cases) {
        // The cases run one after another on the same manager. A load that fails half way must not
        // leave anything listed, or the following rows would start from a different state.
        EXPECT_NE(LoadInto(manager, c.bytes), "") << c.name;
        EXPECT_EQ(Names(), (std::vector<std::string>{"kept"})) << c.name;
    }
}

TEST_F(ManagerTest, EveryTruncationFailsCleanly) {
    Add("A");
    Add("B");
    const QByteArray bytes = Stored();
    // Runs from no bytes at all up to one byte short of the full record, so each length tried has
    // to fail.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        mcToolpathManager loaded;
        EXPECT_NE(LoadInto(loaded, bytes.left(n)), "") << n;
        // Even when the cut falls after a complete first toolpath, that one must not stay listed.
        EXPECT_EQ(loaded.GetCount(), 0) << n;
    }
}

// ---- Undo of a creation -------------------------------------------------------------------------

// Regression: redo of a toolpath's creation reported success and did nothing.
TEST_F(ManagerTest, UndoAndRedoOfACreationLeaveTheSameToolpathInTheSamePlace) {
    Add("A");
    mcToolpath* b = Add("B");
    Add("C");
    // Created while B is already listed, as its creation would be recorded. The state owns nothing
    // until Undo takes the toolpath out.
    umToolpathCreateState state(0, b, &manager);
    ASSERT_TRUE(state.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(state.HoldsToolpath());
    // While it holds the toolpath, the state's size has to count it too, not just the state
    // itself.
    EXPECT_GT(state.GetSize(), 32);
    ASSERT_TRUE(state.Redo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    // The very object comes back, not a copy, so pointers to it taken before the undo still hold.
    EXPECT_EQ(manager.GetToolpath(1), b);
    EXPECT_EQ(manager.GetCurrentIndex(), 1);
    // Ownership has gone back to the manager. Holding on to it here would give the toolpath two
    // owners.
    EXPECT_FALSE(state.HoldsToolpath());
    EXPECT_TRUE(manager.CheckPreviewSlots());
}

TEST_F(ManagerTest, AToolpathKnowsItsManagerWhileListedAndItsMembersWithIt) {
    mcMaterialBlock job;
    ASSERT_TRUE(job.Setup(true, 100, 100, 10, BLC, gePoint2(0, 0), Z_BOTTOM));
    manager.SetMaterialBlock(&job);
    mcToolpath* a = Add("A");
    EXPECT_EQ(a->GetManager(), &manager);
    EXPECT_EQ(a->GetJobBlock(), &job);
    EXPECT_EQ(manager.CopyToolpath(a->GetId(), {})->GetManager(), &manager);

    auto composite =
        std::make_unique<mcCompositeToolpath>(QStringLiteral("C"), TestEndMill(), TestPosition(), nullptr);
    // One member joins before the composite is listed and another after. Both have to reach the
    // job's block, so the link must be passed on in either order.
    ASSERT_TRUE(composite->AddToolpath(MakeToolpath()));
    mcCompositeToolpath* c = composite.get();
    ASSERT_TRUE(manager.AddToolpath(std::move(composite)));
    ASSERT_TRUE(c->AddToolpath(MakeToolpath()));
    for (int i = 0; i < c->GetMemberCount(); ++i)
        EXPECT_EQ(c->GetMember(i)->GetJobBlock(), &job) << i;

    int index = -1;
    // Hands ownership to the caller, so c stays usable below, but composite and members lose their
    // manager. A link kept here could outlive the manager it points to.
    std::unique_ptr<mcToolpath> taken = manager.TakeToolpath(c->GetId(), &index);
    ASSERT_EQ(taken.get(), c);
    EXPECT_EQ(c->GetManager(), nullptr);
    for (int i = 0; i < c->GetMemberCount(); ++i)
        EXPECT_EQ(c->GetMember(i)->GetManager(), nullptr) << i;
}

TEST_F(ManagerTest, UndoOfACreationDeletedMeanwhileSucceedsWithNothingToRestore) {
    mcToolpath* a = Add("A");
    umToolpathCreateState state(0, a, &manager);
    // The toolpath disappears behind the state's back. Undo must find this out through the
    // manager, because the pointer given to the constructor no longer leads to an object.
    manager.DeleteToolpath(a->GetId());
    EXPECT_TRUE(state.Undo(nullptr));
    EXPECT_TRUE(state.Redo(nullptr));
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(ManagerTest, ChangesCallTheApplicationsRedrawHooks) {
    struct Case {
        const char* name;
        std::function<void(mcToolpathManager&)> change;
        // The expected number of calls to each hook. Changing the current toolpath concerns the
        // main window, changing visibility the document.
        int mainWindow;
        int document;
    };
    const Case cases[] = {
        {"make current", [](mcToolpathManager& m) { m.SetCurrentToolpath(1, mcToolpathCurrentOptions{}); }, 1,
         0},
        {"hide one", [](mcToolpathManager& m) { m.SetToolpathVisible(0, false); }, 0, 1},
        {"show one already shown", [](mcToolpathManager& m) { m.SetToolpathVisible(0, true); }, 0, 0},
        {"show only one", [](mcToolpathManager& m) { m.SetAllVisible(false, 1); }, 0, 1},
        {"hide all", [](mcToolpathManager& m) { m.HideAllToolpaths(); }, 0, 1},
        {"delete the last one",
         [](mcToolpathManager& m) {
             // Deleting from the end keeps index 0 valid for the second call. Of the two deletions
             // only one redraws the main window, so the expected count is 1.
             m.DeleteToolpathAt(1);
             m.DeleteToolpathAt(0);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row, so that hidden or deleted toolpaths do not carry over into
        // the next.
        mcToolpathManager job;
        for (const char* name : {"A", "B"})
            ASSERT_TRUE(job.AddToolpath(Named(name)));
        int mainWindow = 0, document = 0;
        // Installed only after the toolpaths are in, so the additions do not count towards the
        // expected calls.
        job.SetRedrawHooks({[&] { ++mainWindow; }, [&] { ++document; }});
        c.change(job);
        EXPECT_EQ(mainWindow, c.mainWindow);
        EXPECT_EQ(document, c.document);
    }
    // Without hooks nothing is redrawn, and nothing fails.
    manager.SetCurrentToolpath(0, mcToolpathCurrentOptions{});
    // The fixture's manager is empty as well, so these calls also cover a list with nothing to
    // select or hide.
    manager.HideAllToolpaths();
}

} // namespace mcToolpathManagerTest
