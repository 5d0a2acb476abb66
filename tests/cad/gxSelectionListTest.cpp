// The selection: selected flags, vetoes, the order and count of notices, deferred notices,
// removal by test, bounds, transforms and monitors that leave during a notice.
#include "CadTestSupport.h"

#include "cad/gxCadObjectGroup.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxSelectionMonitor.h"

#include <functional>

namespace gxSelectionListTest {

using namespace cadtest;

namespace {
// Each monitor writes to a log it does not own, so monitors given the same log show how their
// notices interleave. The name in front of each entry tells them apart. The log must outlive the
// monitor, because a list that closes or changes can still call it.
class RecordingSelectionMonitor : public gxSelectionMonitor {
public:
    RecordingSelectionMonitor(std::vector<std::string>* log, std::string name)
        : m_log(log), m_name(std::move(name)) {}

    // The question is logged before the answer is given, so a refused object still leaves a "can?"
    // entry. With refuse left null, every real object is accepted.
    bool CanSelect(gxCadObject* object) override {
        Log("can?");
        return object != refuse;
    }
    void OnObjectAdded(gxCadObject*) override { Log("added"); }
    void OnObjectRemoved(gxCadObject*) override { Log("removed"); }
    void OnSelectionChanged() override { Log("changed"); }
    void OnSelectionTransformed() override { Log("transformed"); }
    void OnSelectionCleared() override { Log("cleared"); }
    void OnSelectionEdited() override { Log("edited"); }

    gxCadObject* refuse = nullptr;
    std::function<void()> onNotice;

private:
    // The entry is pushed before onNotice runs, so the callback already finds its own notice in
    // the log. It runs while the list is still working through its monitors, which lets a test
    // detach monitors in the middle of a notice.
    void Log(const std::string& text) {
        m_log->push_back(m_name + ": " + text);
        if (onNotice)
            onNotice();
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Members are destroyed in reverse order: the selection goes first, while both objects, both
// monitors and the log still exist. Its closing notices and the clearing of selected flags
// therefore reach live objects. Moving selection up among the members would break this.
struct SelectionFixture : ::testing::Test {
    SelectionFixture() {
        a.Attach(&selection);
        b.Attach(&selection); // newest: hears first
        // The squares cover x from 0 to 10 and from 20 to 30, with a gap between them, so the
        // selection's bounds alone tell which of them are members.
        square = ContourObject(Square(0, 0, 10));
        other = ContourObject(Square(20, 0, 10));
    }
    std::vector<std::string> log;
    // Declared before the selection so that they outlive its closing notices.
    RecordingSelectionMonitor a{&log, "A"};
    RecordingSelectionMonitor b{&log, "B"};
    std::unique_ptr<gxCadContour> square;
    std::unique_ptr<gxCadContour> other;
    gxSelectionList selection;
};
} // namespace

TEST_F(SelectionFixture, AddingSelectsAndNotifiesNewestMonitorFirst) {
    // The last argument is false here, so the change is closed at once: the counter goes to 1 and
    // "changed" is sent. Passing true leaves both to GroupSelectionFinished.
    EXPECT_TRUE(selection.Add(square.get(), true, false));
    EXPECT_TRUE(square->IsSelected());
    EXPECT_EQ(selection.GetChangeCount(), 1);
    // Each stage goes through both monitors before the next begins: all are asked, then all hear
    // "added", then all hear "changed".
    EXPECT_EQ(log, (std::vector<std::string>{"B: can?", "A: can?", "B: added", "A: added", "B: changed",
                                             "A: changed"}));
    EXPECT_FALSE(selection.OwnsObjects());
    EXPECT_EQ(selection.GetBoundingBox().max, gePoint2(10, 10));
    // With other in front, the bounds join both squares, so the maximum moves from (10, 10) to
    // (30, 10).
    selection.AddHead(other.get());
    EXPECT_EQ(selection.GetHead(), other.get());
    EXPECT_EQ(selection.GetBoundingBox().max, gePoint2(30, 10));
}

TEST_F(SelectionFixture, AVetoChangesNothing) {
    selection.Add(other.get(), true, false);
    const geBox2 bounds = selection.GetBoundingBox();
    log.clear();
    // Only A refuses. B is content with the object, so a single refusal is enough to keep it out.
    a.refuse = square.get();
    EXPECT_FALSE(selection.CanSelect(square.get()));
    EXPECT_FALSE(selection.Add(square.get(), true, false));
    EXPECT_FALSE(square->IsSelected());
    EXPECT_EQ(selection.GetCount(), 1);
    EXPECT_EQ(selection.GetChangeCount(), 1);
    EXPECT_EQ(selection.GetBoundingBox(), bounds);
    // Only the "added" entries are counted, because the asking itself may leave "can?" entries in
    // the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "B: added"), 0);
    EXPECT_FALSE(selection.AddTail(square.get()));
    EXPECT_FALSE(selection.Add(nullptr, true, false));
}

TEST_F(SelectionFixture, DeferredNoticesCloseOnce) {
    selection.Add(square.get(), true, true);
    selection.Add(other.get(), true, true);
    // Deferring holds back the counter and "changed" but not "added": A has heard of both objects
    // by now, though the count is still 0. The closing call then turns the two additions into one
    // change, from 0 to 1.
    EXPECT_EQ(selection.GetChangeCount(), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A: changed"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A: added"), 2);
    selection.GroupSelectionFinished();
    EXPECT_EQ(selection.GetChangeCount(), 1);
    EXPECT_EQ(log.back(), "A: changed");
}

TEST_F(SelectionFixture, RemovingClearsTheFlagFirst) {
    square->SetSelected(true); // selected but not a member
    // Remove returns false for an object that is not a member, yet still clears its selected flag.
    // No monitor hears of it, since the list itself did not change.
    EXPECT_FALSE(selection.Remove(square.get(), false));
    EXPECT_FALSE(square->IsSelected());
    EXPECT_TRUE(log.empty());

    selection.Add(square.get(), true, false);
    selection.Add(other.get(), true, false);
    log.clear();
    EXPECT_TRUE(selection.Remove(square.get(), false));
    EXPECT_EQ(log, (std::vector<std::string>{"B: removed", "A: removed", "B: changed", "A: changed"}));
    // Bounds shrink on removal as well as grow on addition: with square gone, the minimum x moves
    // from 0 to 20.
    EXPECT_EQ(selection.GetBoundingBox().min, gePoint2(20, 0));

    EXPECT_EQ(selection.RemoveTail(), other.get());
    EXPECT_FALSE(other->IsSelected());
    // Taking from an empty list, or at a default position, gives null and does not touch the
    // counter.
    EXPECT_EQ(selection.RemoveHead(), nullptr);
    EXPECT_EQ(selection.RemoveAt({}), nullptr);
    // The four changes are two additions, Remove of square and RemoveTail of other. The failed
    // Remove at the start and the two null results add nothing.
    EXPECT_EQ(selection.GetChangeCount(), 4);
}

TEST_F(SelectionFixture, ClearingAndClearingWithoutDeselecting) {
    selection.Add(square.get(), true, false);
    selection.Add(other.get(), true, false);
    log.clear();
    // Clear sends one "cleared" and no "removed" per member, so a monitor that follows single
    // objects must handle both notices.
    selection.Clear();
    EXPECT_FALSE(square->IsSelected());
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(log, (std::vector<std::string>{"B: cleared", "A: cleared", "B: changed", "A: changed"}));

    selection.Add(square.get(), true, false);
    // This empties the list but leaves the flags set, so afterwards an object can be marked as
    // selected without being a member.
    selection.ClearWithoutDeselect();
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_TRUE(square->IsSelected());
}

TEST_F(SelectionFixture, RemovalByTest) {
    // The group is a local that dies before the fixture's selection does. RemoveKindOf takes it
    // out further down, so the list holds no pointer to it when the test ends. The same goes for
    // fixed and RemoveUntransformable.
    gxCadObjectGroup group;
    const UUID layer = Uuid("11121314-1516-1718-191a-1b1c1d1e1f20");
    square->SetLayerId(layer);
    EXPECT_EQ(selection.RemoveKindOf(&gxCadObjectGroup::classInfo), 0);
    selection.Add(square.get(), true, false);
    selection.Add(other.get(), true, false);
    selection.Add(&group, true, false);
    log.clear();
    EXPECT_EQ(selection.RemoveKindOf(&gxCadObjectGroup::classInfo), 1);
    EXPECT_FALSE(group.IsSelected());
    EXPECT_EQ(log, (std::vector<std::string>{"B: removed", "A: removed", "B: changed", "A: changed"}));
    log.clear();
    // A second pass finds no group left, returns 0 and sends nothing, not even "changed".
    EXPECT_EQ(selection.RemoveKindOf(&gxCadObjectGroup::classInfo), 0);
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(selection.RemoveOnLayer(layer), 1);
    EXPECT_EQ(selection.GetHead(), other.get());

    // An object that refuses rotation and accepts every other kind, so the counts for rotating and
    // moving must differ: 1 and 0.
    class Fixed : public gxCadObject {
    public:
        bool CanTransform(int kind) const override { return kind != kGxTransformRotate; }
    } fixed;
    selection.Add(&fixed, true, false);
    EXPECT_EQ(selection.CountUntransformable(kGxTransformRotate), 1);
    EXPECT_EQ(selection.CountUntransformable(kGxTransformMove), 0);
    // One member that refuses is enough to make the whole selection refuse. Once fixed is removed,
    // only other remains and rotation is allowed again.
    EXPECT_FALSE(selection.CanTransform(kGxTransformRotate));
    EXPECT_EQ(selection.RemoveUntransformable(kGxTransformRotate), 1);
    EXPECT_TRUE(selection.CanTransform(kGxTransformRotate));
    EXPECT_EQ(selection.GetCount(), 1);
}

TEST_F(SelectionFixture, TransformAndEditNoticesKeepTheCounter) {
    selection.Add(square.get(), true, false);
    const int32_t count = selection.GetChangeCount();
    log.clear();
    // Membership stays the same, so the counter does too, and monitors hear "transformed" instead
    // of "changed". The bounds still follow the move: the minimum x goes from 0 to 5.
    selection.Transform(TranslationMatrix2D({5, 0}));
    EXPECT_EQ(selection.GetChangeCount(), count);
    EXPECT_EQ(log, (std::vector<std::string>{"B: transformed", "A: transformed"}));
    EXPECT_EQ(selection.GetBoundingBox().min, gePoint2(5, 0));
    selection.NotifySelectionEdited();
    EXPECT_EQ(log.back(), "A: edited");
}

TEST_F(SelectionFixture, OnlyTheEndsTakeObjects) {
    // No monitor refuses anything at this point, so the false results come from the insert calls
    // themselves.
    EXPECT_FALSE(selection.InsertBefore({}, square.get()));
    EXPECT_FALSE(selection.InsertAfter({}, square.get()));
    EXPECT_TRUE(selection.IsEmpty());

    gxCadObjectList source(false);
    source.AddTail(square.get());
    source.AddTail(other.get());
    a.refuse = other.get();
    log.clear();
    // A refuses other, so one of the two objects gets in. AddList still returns true and closes
    // with a single "changed" for the whole list.
    EXPECT_TRUE(selection.AddList(&source, true));
    EXPECT_TRUE(source.IsEmpty()); // taken out whether accepted or not
    EXPECT_EQ(selection.GetCount(), 1);
    EXPECT_FALSE(other->IsSelected());
    EXPECT_EQ(std::count(log.begin(), log.end(), "A: changed"), 1);
}

TEST_F(SelectionFixture, HitTestsVisibleMembers) {
    selection.Add(square.get(), true, false);
    // The point (10, 5) lies on the right edge of the square, well inside the 0.5 tolerance. The
    // square stays a member when hidden, so the later miss is due to visibility alone.
    gxHitTestRequest request({10, 5}, 0.5, kGxHitSpans);
    EXPECT_TRUE(selection.HitTest(request));
    square->SetVisible(false);
    gxHitTestRequest hidden({10, 5}, 0.5, kGxHitSpans);
    EXPECT_FALSE(selection.HitTest(hidden));
}

TEST_F(SelectionFixture, MonitorsAttachToOneListAndMayLeaveDuringANotice) {
    // Attaching to the list a monitor already belongs to, or to null, returns false. Attaching to
    // another list moves it, which is why selection no longer finds A to remove.
    EXPECT_FALSE(a.Attach(&selection));
    EXPECT_FALSE(a.Attach(nullptr));
    gxSelectionList second;
    EXPECT_TRUE(a.Attach(&second));
    EXPECT_EQ(a.GetSelectionList(), &second);
    EXPECT_FALSE(selection.RemoveMonitor(&a));
    EXPECT_TRUE(a.Attach(&selection));

    // A, attached again and so heard first now, detaches B and itself at its first notice;
    // nobody hears anything after.
    bool fired = false;
    // The callback refers to the local fired. A has detached itself by the end of the test, so the
    // fixture's closing notices cannot call back into a variable that is gone.
    a.onNotice = [&] {
        if (fired)
            return;
        fired = true;
        b.Detach();
        a.Detach();
    };
    log.clear();
    selection.Add(square.get(), true, false);
    // B was next to be asked but left during A's question, so it is skipped. The addition still
    // goes through, without "added" or "changed", as nobody is left to hear them.
    EXPECT_EQ(log, std::vector<std::string>{"A: can?"});
    EXPECT_TRUE(square->IsSelected());
    EXPECT_EQ(selection.Monitors().Count(), 0);
}

TEST(gxSelectionList, ClosesWithNoticesAndReleasesItsMonitors) {
    std::vector<std::string> log;
    RecordingSelectionMonitor monitor(&log, "M");
    auto square = ContourObject(Square(0, 0, 1));
    {
        gxSelectionList selection;
        monitor.Attach(&selection);
        selection.Add(square.get(), true, false);
        // Emptying the log here leaves only what the closing of the selection writes.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"M: cleared", "M: changed"}));
    EXPECT_FALSE(square->IsSelected());
    EXPECT_EQ(monitor.GetSelectionList(), nullptr);

    // A monitor that goes first detaches itself.
    gxSelectionList selection;
    {
        // Here the monitor dies before the list. Unless it detached itself, the list would keep a
        // pointer to a destroyed monitor and call it at the next change.
        RecordingSelectionMonitor shortLived(&log, "S");
        shortLived.Attach(&selection);
        EXPECT_EQ(selection.Monitors().Count(), 1);
    }
    EXPECT_EQ(selection.Monitors().Count(), 0);

    // A selection is never loaded from an archive: it has no layer to own what it read.
    selection.Add(square.get(), true, false);
    const QByteArray bytes = Store(selection);
    gxSelectionList read;
    Archive ar(bytes, Archive::Mode::Load);
    EXPECT_THROW(read.Serialize(ar), std::logic_error);
}

TEST(gxSelectionList, AnEditOfTheMembersRefreshesTheBounds) {
    auto object = ContourObject(Polyline({{0, 0}, {10, 0}}));
    gxSelectionList selection;
    ASSERT_TRUE(selection.Add(object.get(), true, false));
    EXPECT_NEAR(selection.GetBoundingBox().max.x, 10, 1e-9);
    object->GetContour()->GetFirstSpan()->SetEndPoint2D({20, 0});
    // The order matters: the object drops its old bounds first, then the notice makes the
    // selection work out its own from the members. Done the other way round, the selection could
    // take in the old end at x = 10 instead of 20.
    object->InvalidateBounds();
    selection.NotifySelectionEdited();
    EXPECT_NEAR(selection.GetBoundingBox().max.x, 20, 1e-9);
    selection.Clear();
}

} // namespace gxSelectionListTest
