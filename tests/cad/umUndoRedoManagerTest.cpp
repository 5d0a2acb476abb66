// The undo manager: the two lists, batches and their markers, trimming to the size limit, the
// monitors' veto and what a failing state does to the history.
#include "cad/umUndoRedoManager.h"
#include "cad/umUndoRedoMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace umUndoRedoManagerTest {

namespace {
// Writes "undo <name>" / "redo <name>" into a shared log and answers as told.
class LoggingState : public umUndoRedoState {
public:
    // The defaults give a state the weight of a bare one and no description. The trimming tests
    // pass a larger size, which is reported with no memory behind it.
    LoggingState(std::vector<std::string>* log, std::string name, int size = kBaseSize,
                 int32_t descriptionId = 0)
        : umUndoRedoState(descriptionId), m_log(log), m_name(std::move(name)), m_size(size) {}
    bool Undo(gxCadDocument*) override {
        m_log->push_back("undo " + m_name);
        return undoResult;
    }
    bool Redo(gxCadDocument*) override {
        m_log->push_back("redo " + m_name);
        return redoResult;
    }
    int GetSize() const override { return m_size; }

    // Public so that a test can make a step fail; it has to be set before AddState takes the state
    // over.
    bool undoResult = true;
    bool redoResult = true;

private:
    // Borrowed from the fixture. The fixture destroys its log before its manager, so states still
    // in the manager outlive the vector and must not write to it from a destructor.
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_size;
};

// Constructing one is enough for the manager to ask it; the tests attach nothing. Both directions
// share one counter, and the state pointer is kept for comparison without being owned.
class VetoMonitor : public umUndoRedoMonitor {
public:
    bool BeforeUndo(umUndoRedoManager*, const umUndoRedoState* state) override {
        ++asked;
        lastState = state;
        return veto;
    }
    bool BeforeRedo(umUndoRedoManager*, const umUndoRedoState* state) override {
        ++asked;
        lastState = state;
        return veto;
    }
    bool veto = false;
    int asked = 0;
    const umUndoRedoState* lastState = nullptr;
};

class UndoManagerTest : public ::testing::Test {
protected:
    std::unique_ptr<LoggingState> State(const std::string& name, int size = umUndoRedoState::kBaseSize) {
        return std::make_unique<LoggingState>(&log, name, size);
    }
    // A failed assertion ends this helper alone; the calling test goes on.
    void Add(const std::string& name) { ASSERT_TRUE(manager.AddState(State(name))); }
    // The second argument tells a begin marker from an end marker. Some tests feed markers through
    // AddState, others call BeginBatch and EndBatch, and both ways are expected to open and close
    // batches.
    static std::unique_ptr<umBatchUndoRedoState> Begin(int32_t id) {
        return std::make_unique<umBatchUndoRedoState>(id, true);
    }
    static std::unique_ptr<umBatchUndoRedoState> End(int32_t id) {
        return std::make_unique<umBatchUndoRedoState>(id, false);
    }

    umUndoRedoManager manager;
    std::vector<std::string> log;
};
} // namespace

TEST_F(UndoManagerTest, UndoAndRedoMoveTheNewestStateBetweenTheLists) {
    Add("a");
    Add("b");
    // A null document is enough because LoggingState ignores the pointer.
    EXPECT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(manager.GetUndoCount(), 1);
    EXPECT_EQ(manager.GetRedoCount(), 1);
    EXPECT_TRUE(manager.Redo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"undo b", "redo b"}));
    EXPECT_EQ(manager.GetUndoCount(), 2);
    EXPECT_EQ(manager.GetRedoCount(), 0);
}

TEST_F(UndoManagerTest, EmptyListsRefuseAfterAskingTheMonitorsWithNull) {
    VetoMonitor monitor;
    // lastState starts as null, so without this a monitor that was told nothing would pass the
    // null check below. The address serves as a non-null value and is not dereferenced.
    monitor.lastState = reinterpret_cast<const umUndoRedoState*>(&monitor);
    EXPECT_FALSE(manager.Undo(nullptr));
    EXPECT_EQ(monitor.asked, 1);
    EXPECT_EQ(monitor.lastState, nullptr);
    EXPECT_FALSE(manager.Redo(nullptr));
    EXPECT_EQ(monitor.asked, 2);
}

TEST_F(UndoManagerTest, ANewStateEmptiesTheRedoListMarkersToo) {
    Add("a");
    Add("b");
    ASSERT_TRUE(manager.Undo(nullptr));
    Add("c");
    EXPECT_EQ(manager.GetRedoCount(), 0);
    ASSERT_TRUE(manager.Undo(nullptr));
    ASSERT_EQ(manager.GetRedoCount(), 1);
    // A begin marker counts as new history by itself: c is waiting on the redo list and is dropped
    // before the batch has any member.
    manager.AddState(Begin(kUmNudgeId));
    EXPECT_EQ(manager.GetRedoCount(), 0);
}

TEST_F(UndoManagerTest, TheSizeLimitDropsTheOldestButKeepsFive) {
    constexpr int kBig = 2000000; // five of them exceed the 5000000 limit
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(manager.AddState(State("s" + std::to_string(i), kBig)));
    // Five states make 10000000, twice the limit, yet nothing is dropped: the floor of five
    // outranks the limit.
    EXPECT_EQ(manager.GetUndoCount(), 5);
    // The sixth state makes the count 6 and the seventh leaves it at 6, because s0 goes. The
    // newest state thus comes on top of the five older ones that are kept whatever their size.
    ASSERT_TRUE(manager.AddState(State("s5", kBig)));
    EXPECT_EQ(manager.GetUndoCount(), 6);
    ASSERT_TRUE(manager.AddState(State("s6", kBig)));
    EXPECT_EQ(manager.GetUndoCount(), 6);
    // The oldest went: undoing everything reaches s1 last.
    while (manager.Undo(nullptr)) {
    }
    // The loop ends when Undo returns false on the empty list. Had s0 been kept, its line would be
    // the last one.
    EXPECT_EQ(log.back(), "undo s1");
}

TEST_F(UndoManagerTest, SmallStatesAreNotTrimmed) {
    // Trimming goes by the summed size, not by the number of states, so fifty light ones stay.
    for (int i = 0; i < 50; ++i)
        Add("s" + std::to_string(i));
    EXPECT_EQ(manager.GetUndoCount(), 50);
    EXPECT_EQ(manager.GetTotalSize(), 50 * umUndoRedoState::kBaseSize);
}

TEST_F(UndoManagerTest, ABatchBecomesOneCompositeUndoneNewestFirst) {
    Add("before");
    manager.AddState(Begin(kUmDeleteVectorsId));
    Add("a");
    Add("b");
    Add("c");
    EXPECT_EQ(manager.GetUndoCount(), 1) << "batch members wait outside the undo list";
    EXPECT_TRUE(manager.AddState(End(kUmDeleteVectorsId)));
    EXPECT_EQ(manager.GetBatchDepth(), 0);
    ASSERT_EQ(manager.GetUndoCount(), 2);
    // Index 0 is the newest state, so the composite is here and "before" is at index 1.
    const auto* composite = dynamic_cast<const umCompositeUndoRedoState*>(manager.GetUndoState(0));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->GetMemberCount(), 3);
    // Three members of the base size plus the composite's own base size.
    EXPECT_EQ(composite->GetSize(), 4 * umUndoRedoState::kBaseSize);
    EXPECT_EQ(manager.GetUndoMenuText(), QStringLiteral("Undo Delete Vectors"));
    ASSERT_TRUE(manager.Undo(nullptr));
    ASSERT_TRUE(manager.Redo(nullptr));
    // Undo walks the members backwards because a later change may rest on an earlier one; redo
    // walks them forwards.
    EXPECT_EQ(log, (std::vector<std::string>{"undo c", "undo b", "undo a", "redo a", "redo b", "redo c"}));
}

TEST_F(UndoManagerTest, NestedBatchesCloseIntoTheOuterComposite) {
    manager.BeginBatch(kUmNestingId);
    Add("a");
    manager.BeginBatch(kUmMoveId);
    Add("b");
    Add("c");
    // The inner batch becomes one member of the outer one, which then holds a, the composite of b
    // and c, and d. Undoing the outer composite runs the inner one backwards in its place.
    EXPECT_TRUE(manager.EndBatch(kUmMoveId));
    Add("d");
    EXPECT_TRUE(manager.EndBatch(kUmNestingId));
    ASSERT_EQ(manager.GetUndoCount(), 1);
    EXPECT_EQ(manager.GetUndoDescription(), QStringLiteral("Nesting"));
    ASSERT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"undo d", "undo c", "undo b", "undo a"}));
}

TEST_F(UndoManagerTest, AnEmptyBatchChangesNothing) {
    Add("a");
    manager.AddState(Begin(kUmMoveId));
    // False means that no step was added, although the marker matched; the depth still returns to
    // 0.
    EXPECT_FALSE(manager.AddState(End(kUmMoveId)));
    EXPECT_EQ(manager.GetUndoCount(), 1);
    EXPECT_EQ(manager.GetBatchDepth(), 0);
}

TEST_F(UndoManagerTest, AnEndWithoutBeginIsRefused) {
    Add("a");
    // The refusal leaves the depth at 0 instead of lowering it to -1, and "a" stays on the undo
    // list.
    EXPECT_FALSE(manager.AddState(End(kUmMoveId)));
    EXPECT_EQ(manager.GetUndoCount(), 1);
    EXPECT_EQ(manager.GetBatchDepth(), 0);
}

TEST_F(UndoManagerTest, NullIsRefused) {
    EXPECT_FALSE(manager.AddState(nullptr));
}

// Regression: a mismatched end marker kept the depth and deleted the action's states although
// the drawing held their changes.
TEST_F(UndoManagerTest, AMismatchedEndClosesTheBatchAndKeepsItsStates) {
    manager.BeginBatch(kUmMoveId);
    Add("a");
    // False reports the mismatch, but the batch closes all the same and its states form a
    // composite named after the begin marker, Move. A caller must not read false as "nothing was
    // stored".
    EXPECT_FALSE(manager.EndBatch(kUmRotateId));
    EXPECT_EQ(manager.GetBatchDepth(), 0);
    ASSERT_EQ(manager.GetUndoCount(), 1);
    EXPECT_EQ(manager.GetUndoDescription(), QStringLiteral("Move"));
    EXPECT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"undo a"}));
}

// Regression: ClearAll kept the batch depth, so trimming stayed off and PopLastState refused for
// the rest of the session.
TEST_F(UndoManagerTest, ClearAllClosesOpenBatches) {
    manager.BeginBatch(kUmMoveId);
    Add("a");
    manager.ClearAll();
    EXPECT_EQ(manager.GetBatchDepth(), 0);
    // With the depth at 0 this state goes straight to the undo list. The one that was waiting in
    // the batch is gone, hence a count of 1.
    Add("b");
    EXPECT_EQ(manager.GetUndoCount(), 1);
    EXPECT_NE(manager.PopLastState(), nullptr);
}

// Regression: an unclosed begin marker sat on the undo list; undoing it failed and wiped the
// whole history.
TEST_F(UndoManagerTest, UndoWhileABatchIsOpenRefusesAndKeepsTheHistory) {
    Add("a");
    manager.BeginBatch(kUmMoveId);
    Add("b");
    // The drawing already holds the change of b, so undoing "a" now would take changes back out of
    // order. PopLastState refuses for as long as the batch is open.
    EXPECT_FALSE(manager.Undo(nullptr));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.PopLastState(), nullptr);
    EXPECT_TRUE(manager.EndBatch(kUmMoveId));
    EXPECT_EQ(manager.GetUndoCount(), 2);
    EXPECT_TRUE(manager.Undo(nullptr));
    EXPECT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"undo b", "undo a"}));
}

TEST_F(UndoManagerTest, TrimmingWaitsForTheOutermostBatch) {
    constexpr int kBig = 2000000;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(manager.AddState(State("s" + std::to_string(i), kBig)));
    // The list holds six states here. The next one waits in the batch, so nothing is dropped until
    // EndBatch adds the composite: s0 goes, Move comes, and the count stays 6.
    manager.BeginBatch(kUmMoveId);
    ASSERT_TRUE(manager.AddState(State("in batch", kBig)));
    EXPECT_EQ(manager.GetUndoCount(), 6);
    manager.EndBatch(kUmMoveId);
    EXPECT_EQ(manager.GetUndoCount(), 6);
    EXPECT_EQ(manager.GetUndoDescription(), QStringLiteral("Move"));
}

TEST_F(UndoManagerTest, TheGuardClosesTheBatchOnEveryPath) {
    // The guard's destructor ends the batch, so the early return stores a composite of one member
    // and the full run one of two. The later run is at index 0.
    auto action = [&](bool leaveEarly) {
        umUndoBatch batch(manager, kUmDeleteVectorsId);
        Add("first");
        if (leaveEarly)
            return;
        Add("second");
    };
    action(true);
    action(false);
    EXPECT_EQ(manager.GetBatchDepth(), 0);
    ASSERT_EQ(manager.GetUndoCount(), 2);
    EXPECT_EQ(dynamic_cast<const umCompositeUndoRedoState*>(manager.GetUndoState(0))->GetMemberCount(), 2);
    EXPECT_EQ(dynamic_cast<const umCompositeUndoRedoState*>(manager.GetUndoState(1))->GetMemberCount(), 1);
}

TEST_F(UndoManagerTest, AVetoTakesTheStepOverWithBothListsUnchanged) {
    VetoMonitor monitor;
    monitor.veto = true;
    Add("a");
    // True means that the request was dealt with, not that a state was undone.
    EXPECT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(monitor.lastState, manager.GetUndoState(0));
    EXPECT_EQ(manager.GetUndoCount(), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(UndoManagerTest, AFailingStepEmptiesBothLists) {
    struct Case {
        const char* name;
        bool failUndo;
    };
    for (const Case c : {Case{"undo fails", true}, Case{"redo fails", false}}) {
        SCOPED_TRACE(c.name);
        manager.ClearAll();
        Add("a");
        Add("b");
        // The flag is set before the move because the manager owns the state afterwards. It lies
        // between b and d, so both lists hold other states when it fails.
        auto failing = State("c");
        (c.failUndo ? failing->undoResult : failing->redoResult) = false;
        ASSERT_TRUE(manager.AddState(std::move(failing)));
        Add("d");
        ASSERT_TRUE(manager.Undo(nullptr)); // d to the redo list
        if (!c.failUndo) {
            ASSERT_TRUE(manager.Undo(nullptr));
        }
        // If undo fails, "a", b and the undone d are all dropped. For a failing redo, c was first
        // undone without trouble, and redoing it empties the lists in the same way.
        EXPECT_FALSE(c.failUndo ? manager.Undo(nullptr) : manager.Redo(nullptr));
        EXPECT_EQ(manager.GetUndoCount(), 0);
        EXPECT_EQ(manager.GetRedoCount(), 0);
    }
}

TEST_F(UndoManagerTest, PopLastStateHandsTheNewestOver) {
    Add("a");
    Add("b");
    ASSERT_TRUE(manager.Undo(nullptr));
    UUID id;
    // The id is read before the pop. With b undone, the newest undo state is "a".
    ASSERT_TRUE(manager.GetLastStateId(id));
    std::unique_ptr<umUndoRedoState> popped = manager.PopLastState();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->GetId(), id);
    // Popping also drops b from the redo list. With no state left, GetLastStateId returns false
    // and overwrites id with zeros.
    EXPECT_EQ(manager.GetRedoCount(), 0);
    EXPECT_FALSE(manager.GetLastStateId(id));
    EXPECT_EQ(id, UUID{});
}

TEST_F(UndoManagerTest, MenuTextsAndDescriptions) {
    EXPECT_EQ(manager.GetUndoMenuText(), QStringLiteral("Undo"));
    EXPECT_EQ(manager.GetRedoMenuText(), QStringLiteral("Redo"));
    // No state gives a null string, not merely an empty one.
    EXPECT_TRUE(manager.GetUndoDescription().isNull());
    ASSERT_TRUE(
        manager.AddState(std::make_unique<LoggingState>(&log, "x", umUndoRedoState::kBaseSize, kUmRotateId)));
    ASSERT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(manager.GetRedoMenuText(), QStringLiteral("Redo Rotate"));
}

TEST(umUndoRedoState, SerialNumbersRiseAndIdsDiffer) {
    // Declared together so that no other state takes a serial number between them; "a" is
    // constructed first.
    umUndoRedoState a(0), b(0);
    EXPECT_EQ(b.GetSerialNumber(), a.GetSerialNumber() + 1);
    EXPECT_FALSE(a.GetId() == b.GetId());
    // The base class refuses both directions, so a state that can be undone has to override them.
    EXPECT_FALSE(a.Undo(nullptr));
    EXPECT_FALSE(a.Redo(nullptr));
    EXPECT_EQ(a.GetSize(), 32);
    EXPECT_TRUE(a.GetDescription().isEmpty());
}

} // namespace umUndoRedoManagerTest
