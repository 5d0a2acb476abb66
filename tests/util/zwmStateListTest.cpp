/*
 * Tests how window states are kept per monitor arrangement. A z3dScreenLayout describes the
 * monitors, a zwmState describes one window, and a zwmStateList holds the states and writes them
 * with the layout to a settings section. Reset gives the list its monitors and has to come before
 * Save or Load. Load takes over the saved entries only if the saved layout matches and all
 * announced entries are there; otherwise the list stays as it was.
 */
#include "util/zwmStateList.h"
#include "platform/Archive.h"
#include "support/utTestFolders.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

namespace zwmStateListTest {

// The second monitor begins at the right edge of the first and is taller, so their union is 3840
// by 1200.
const std::vector<z3dScreenRect> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1200}};
const std::vector<z3dScreenRect> kOneMonitor = {{0, 0, 1920, 1080}};
const QString kSection = QStringLiteral("WindowLayout");

TEST(z3dScreenLayout, TwoMonitorsSaveTheirUnionFirst) {
    z3dScreenLayout layout;
    layout.Capture(kTwoMonitors);
    // The fields are the version, the monitor count, the virtual screen, then one rectangle per
    // monitor.
    EXPECT_EQ(layout.ToText(), QStringLiteral("1|2|0 0 3840 1200|0 0 1920 1080|1920 0 3840 1200|"));
}

TEST(z3dScreenLayout, ReadsBackTheSameLayout) {
    z3dScreenLayout captured;
    captured.Capture(kTwoMonitors);
    z3dScreenLayout read;
    ASSERT_TRUE(read.AppendFromText(captured.ToText()));
    EXPECT_TRUE(read.IsSameLayout(captured));
    EXPECT_EQ(read.VirtualScreen(), (z3dScreenRect{0, 0, 3840, 1200}));
    z3dScreenLayout other;
    other.Capture(kOneMonitor);
    EXPECT_FALSE(read.IsSameLayout(other));
}

TEST(z3dScreenLayout, RefusesMalformedText) {
    // Versions 0 and 1 are read, 2 is not. A count of 1 calls for two rectangles, because the
    // virtual screen precedes the monitors; counts of 0 and 100 are refused.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"0|1|0 0 10 10|0 0 10 10|", true},
        {"1|1|0 0 10 10|0 0 10 10|", true},
        {"2|1|0 0 10 10|0 0 10 10|", false},
        {"1|0|0 0 10 10|", false},
        {"1|100|0 0 10 10|0 0 10 10|", false},
        {"1|2|0 0 10 10|0 0 10 10|", false}, // the second monitor is missing
        {"1|1|0 0 10|0 0 10 10|", false},
        {"|1|0 0 10 10|0 0 10 10|", false},
        {"", false},
    };
    for (const auto& c : cases) {
        z3dScreenLayout layout;
        EXPECT_EQ(layout.AppendFromText(QString::fromLatin1(c.text)), c.accepted) << c.text;
    }
}

TEST(z3dScreenLayout, RectanglesConvertWithQtBothWays) {
    // QRect is built from position and size, while z3dScreenRect holds edges: 40 + 300 gives right
    // 340 and 60 + 500 gives bottom 560.
    EXPECT_EQ(z3dScreenRectOf(QRect(40, 60, 300, 500)), (z3dScreenRect{40, 60, 340, 560}));
    EXPECT_EQ(z3dQRectOf({40, 60, 340, 560}), QRect(40, 60, 300, 500));
    EXPECT_EQ(z3dScreenRectOf(QRect()), z3dScreenRect{});
}

TEST(z3dScreenLayout, ArchiveKeepsTheMonitorsButNotTheVirtualScreen) {
    z3dScreenLayout captured;
    captured.Capture(kTwoMonitors);
    QByteArray bytes;
    {
        // The inner block ends the storing archive before its bytes are measured and read.
        Archive out(bytes, Archive::Mode::Store);
        captured.Serialize(out);
    }
    // Eight bytes of header and 16 for each of two monitors make 40, which leaves no room for the
    // virtual screen.
    EXPECT_EQ(bytes.size(), 4 + 4 + 2 * 16);
    z3dScreenLayout read;
    read.Capture(kOneMonitor); // cleared before reading
    Archive in(bytes, Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_TRUE(read.IsSameLayout(captured)) << "the same desktop, though the virtual screen is empty";
    EXPECT_EQ(read.VirtualScreen(), z3dScreenRect{});

    // The version is at the start of the data, so this turns it into 2, which Serialize has to
    // refuse with its own exception type.
    bytes[0] = 2;
    Archive newer(bytes, Archive::Mode::Load);
    try {
        read.Serialize(newer);
        FAIL() << "version 2 read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "z3dScreenLayout::Serialize - wrong version");
    }
    for (int n = 0; n < int(bytes.size()); ++n) {
        Archive cut(bytes.left(n), Archive::Mode::Load);
        EXPECT_ANY_THROW(read.Serialize(cut)) << n;
    }
}

TEST(zwmState, TextRoundTrips) {
    // After the version and name come the visible, dialog and maximised marks, then the rectangle.
    const QString text = QStringLiteral("1|MainWindow|1|0|1|0 0 1280 1024|");
    const std::optional<zwmState> state = zwmState::FromText(text);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->name, QStringLiteral("MainWindow"));
    EXPECT_TRUE(state->visible);
    EXPECT_FALSE(state->dialog);
    EXPECT_TRUE(state->maximised);
    EXPECT_EQ(state->rectangle, (z3dScreenRect{0, 0, 1280, 1024}));
    EXPECT_EQ(state->ToText(), text);
}

TEST(zwmState, MalformedTextReadsAsNothing) {
    // In turn: an unknown version, a rectangle of three numbers, no rectangle, a version that is
    // not a number, and empty text.
    for (const char* text : {"2|MainWindow|1|0|1|0 0 1280 1024|", "1|MainWindow|1|0|1|0 0 1280|",
                             "1|MainWindow|1|0|1|", "x|MainWindow|1|0|1|0 0 1280 1024|", ""})
        EXPECT_FALSE(zwmState::FromText(QString::fromLatin1(text))) << text;
}

// Saved settings outlast a single list, so they are cleared before each test; the last test
// depends on finding nothing saved.
class WindowLayoutStore : public ::testing::Test {
protected:
    void SetUp() override { utClearSettings(); }

    static zwmState Entry(const char* name, int left) {
        zwmState state(QString::fromLatin1(name));
        state.visible = true;
        // Even positions make dialogs and odd ones do not, so entries 10, 11 and 12 differ in this
        // mark as well as in place, and a mix-up on loading would show.
        state.dialog = left % 2 == 0;
        state.rectangle = {left, 10, left + 300, 410};
        return state;
    }
};

TEST_F(WindowLayoutStore, ThreeEntriesSaveAndLoadInOrder) {
    zwmStateList store;
    store.Reset(kTwoMonitors);
    store.Update(Entry("LayerManagementDialog", 10));
    store.Update(Entry("MainWindow", 11));
    store.Update(Entry("2dView", 12));
    ASSERT_TRUE(store.Save(kSection));
    // Reads the stored values directly, so the key names and text form are checked apart from
    // Load.
    EXPECT_EQ(utGetProfileInt(kSection, QStringLiteral("WindowInfoCount"), 0), 3);
    EXPECT_EQ(utGetProfileString(kSection, QStringLiteral("ScreenLayout"), QString()),
              QStringLiteral("1|2|0 0 3840 1200|0 0 1920 1080|1920 0 3840 1200|"));

    zwmStateList loaded;
    // Load compares the saved layout with the one set here, so the monitors have to be the same as
    // when saving.
    loaded.Reset(kTwoMonitors);
    ASSERT_TRUE(loaded.Load(kSection));
    EXPECT_EQ(loaded.Entries(), store.Entries());
}

TEST_F(WindowLayoutStore, AnotherMonitorSetLeavesTheStoreUnchanged) {
    zwmStateList saved;
    saved.Reset(kOneMonitor);
    saved.Update(Entry("MainWindow", 11));
    ASSERT_TRUE(saved.Save(kSection));

    zwmStateList store;
    store.Reset(kTwoMonitors);
    store.Update(Entry("NoteEditingDialog", 20));
    // A copy, so a change made by Load could not alter what the list is compared with.
    const std::vector<zwmState> before = store.Entries();
    EXPECT_FALSE(store.Load(kSection));
    EXPECT_EQ(store.Entries(), before);
}

TEST_F(WindowLayoutStore, AMissingEntryLoadsNothing) {
    zwmStateList saved;
    saved.Reset(kOneMonitor);
    saved.Update(Entry("MainWindow", 11));
    ASSERT_TRUE(saved.Save(kSection));
    // Announces two entries where one was written. Load must refuse the whole set: the readable
    // MainWindow is not taken over, and 2dView stays.
    utWriteProfileInt(kSection, QStringLiteral("WindowInfoCount"), 2);

    zwmStateList store;
    store.Reset(kOneMonitor);
    store.Update(Entry("2dView", 20));
    EXPECT_FALSE(store.Load(kSection));
    ASSERT_EQ(store.Entries().size(), 1u);
    EXPECT_EQ(store.Entries()[0].name, QStringLiteral("2dView"));
}

TEST_F(WindowLayoutStore, NamesMatchWithoutRegardToCase) {
    zwmStateList store;
    store.Reset(kOneMonitor);
    store.Update(Entry("MainWindow", 11));
    // ASSERT stops the test before the next line would dereference a null pointer.
    ASSERT_NE(store.Find(QStringLiteral("mainwindow")), nullptr);
    EXPECT_EQ(store.Find(QStringLiteral("mainwindow"))->name, QStringLiteral("MainWindow"));
    EXPECT_EQ(store.Find(QString()), nullptr);
    EXPECT_EQ(store.Find(QStringLiteral("3dView")), nullptr);
    // A name differing only in case counts as the same window, so the list does not grow.
    store.Update(Entry("MAINWINDOW", 13));
    EXPECT_EQ(store.Entries().size(), 1u);
}

TEST_F(WindowLayoutStore, NothingSavesOrLoadsWithoutASectionOrScreens) {
    zwmStateList store;
    // No Reset has been made yet, so the list has no screens, and both calls refuse even with a
    // valid section name.
    EXPECT_FALSE(store.Save(kSection));
    EXPECT_FALSE(store.Load(kSection));
    store.Reset(kOneMonitor);
    EXPECT_FALSE(store.Save(QString()));
    EXPECT_FALSE(store.Load(kSection)); // nothing saved yet
}

} // namespace zwmStateListTest
