/*
 * Checks which of several command targets the router picks for an id. The fixture fills the
 * router's slots with recording targets that share one log, so the log's order shows who ran and
 * who was passed over. Update asks for a command's state without running anything; Execute also
 * runs it, unless it is disabled or no target holds it.
 */
#include "app/CommandRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CommandRouterTest {

namespace {
// A target whose map holds the ids given; it records what ran and can disable its commands.
class RecordingTarget : public CommandTarget {
public:
    // The log is not owned and has to outlive the target; the fixture declares it before the
    // targets for that reason.
    RecordingTarget(std::string name, std::vector<int> ids, std::vector<std::string>* log)
        : m_name(std::move(name)), m_ids(std::move(ids)), m_log(log) {}

    // False means the id is not in this map and the search goes on. A held id answers true even
    // when it is disabled, which ends the search.
    bool UpdateCommand(int id, CommandUpdate& update) override {
        if (!Holds(id))
            return false;
        update.Enable(enabled);
        update.SetCheck(checked);
        return true;
    }
    // `enabled` is not looked at here, so a disabled command stays out of the log only if the
    // router itself holds it back.
    bool RunCommand(int id) override {
        if (!Holds(id))
            return false;
        m_log->push_back(m_name + ":" + std::to_string(id));
        return true;
    }
    bool enabled = true;
    bool checked = false;

private:
    bool Holds(int id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }
    std::string m_name;
    std::vector<int> m_ids;
    std::vector<std::string>* m_log;
};

class CommandRouterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using Slot = CommandRouter::Slot;
        const std::pair<Slot, RecordingTarget*> slots[] = {
            {Slot::MdiClient, &mdi},           {Slot::ActiveView, &view},
            {Slot::Document, &document},       {Slot::ChildFrame, &childFrame},
            {Slot::Application, &application}, {Slot::MainFrame, &mainFrame}};
        for (const auto& entry : slots) {
            RecordingTarget* target = entry.second;
            // The pointer is captured by value because the loop's variables are gone when the
            // router calls the function.
            router.SetTarget(entry.first, [target] { return static_cast<CommandTarget*>(target); });
        }
    }

    std::vector<std::string> log;
    // Every target holds 57651 (a window-arrangement id) and 100; each holds its own id too.
    RecordingTarget mdi{"mdi", {57651, 100, 1}, &log};
    RecordingTarget view{"view", {57651, 100, 2}, &log};
    RecordingTarget document{"document", {57651, 100, 3}, &log};
    RecordingTarget childFrame{"child", {57651, 100, 4}, &log};
    RecordingTarget application{"app", {57651, 100, 5}, &log};
    RecordingTarget mainFrame{"frame", {57651, 100, 6}, &log};
    CommandRouter router;
};
} // namespace

TEST_F(CommandRouterFixture, FirstTargetInFrameworkOrderHandles) {
    EXPECT_TRUE(router.Execute(57651));
    EXPECT_TRUE(router.Execute(100));
    for (int id : {2, 3, 4, 5, 6})
        EXPECT_TRUE(router.Execute(id));
    // The client takes 57651, but 100, which it holds too, goes to the view. Ids 2 to 6 have one
    // holder each and show that the search gets to every later slot.
    EXPECT_EQ(log, (std::vector<std::string>{"mdi:57651", "view:100", "view:2", "document:3", "child:4",
                                             "app:5", "frame:6"}));
}

TEST_F(CommandRouterFixture, MdiClientIsAskedOnlyAboutWindowArrangement) {
    // Only the client holds id 1, so a refusal here means that it was not asked.
    EXPECT_FALSE(router.Execute(1)) << "id 1 is no window-arrangement id";
    EXPECT_FALSE(router.Update(1).enabled);
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandRouterFixture, IdNoTargetHoldsIsDisabledAndDropped) {
    EXPECT_FALSE(router.Update(4242).enabled);
    EXPECT_FALSE(router.Execute(4242));
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandRouterFixture, DisabledCommandIsDroppedBeforeAnyTargetRuns) {
    // Document, child frame, application and main frame hold 100 as well and are enabled, yet none
    // of them may step in for the view.
    view.enabled = false;
    EXPECT_FALSE(router.Execute(100));
    EXPECT_TRUE(log.empty()) << "the disabling target decides; later targets are not asked";
}

TEST_F(CommandRouterFixture, UpdateCarriesTheCheckState) {
    document.checked = true;
    const CommandUpdate update = router.Update(3);
    EXPECT_TRUE(update.enabled);
    EXPECT_TRUE(update.checkable);
    EXPECT_TRUE(update.checked);
}

TEST_F(CommandRouterFixture, EmptySlotIsSkipped) {
    // The slot keeps a function, but it now returns null, as with no view open. Id 100 then falls
    // to the document, the next in order.
    router.SetTarget(CommandRouter::Slot::ActiveView, [] { return static_cast<CommandTarget*>(nullptr); });
    EXPECT_TRUE(router.Execute(100));
    EXPECT_EQ(log, (std::vector<std::string>{"document:100"}));
}

} // namespace CommandRouterTest
