// The toolpath control window's entry in the window-layout store: saving it beside the other
// windows' entries, and placing the window from it, only while the program keeps dialog layouts.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/uiToolpathControlLayout.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "util/AppDefaults.h"

namespace uiToolpathControlLayoutTest {

using namespace toolpathformtest;

class ControlLayout : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // Saving and restoring do nothing unless this option is on, so the fixture turns it on and
        // TearDown turns it off again.
        AppDefaults::SetWindowPreserveDialogLayout(true);
        store.Reset({{0, 0, 1920, 1080}});
    }
    void TearDown() override {
        // The window is held by a static instance and would live on into the next test. OnDestroy
        // comes before delete, and both come before the base class takes the program down.
        if (uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
            window->OnDestroy();
            delete window;
        }
        AppDefaults::SetWindowPreserveDialogLayout(false);
        ToolpathFormTest::TearDown();
    }
    // The text must be a valid entry, since the parsed result is used without a check. The last
    // four numbers are left, top, right and bottom, not a width and height.
    static zwmState Entry(const char* text) { return *zwmState::FromText(QString::fromLatin1(text)); }
    zwmStateList store;
};

// Saving replaces the window's own entry (whatever its letter case) and keeps the others.
TEST_F(ControlLayout, SaveKeepsTheOtherEntries) {
    const zwmState layers = Entry("1|LayerManagementDialog|1|1|0|10 10 200 400|");
    store.Update(layers);
    // Differs from the window's real name in letter case; had it been treated as another window,
    // the store would end with three entries.
    store.Update(Entry("1|toolpathmanagementdialog|0|1|0|0 0 0 0|"));
    const QRect placed(40, 60, 300, 500);
    ShowToolpathManagementDialog(true, &placed);
    harness.ProcessEvents();
    // The real geometry is read back, because the window system may put the window elsewhere than
    // asked; the size is the part insisted on.
    const QRect at = uiToolpathManagementDialog::Instance()->geometry();
    ASSERT_EQ(at.size(), placed.size());
    ASSERT_TRUE(uiSaveToolpathControlLayout(store));
    ASSERT_EQ(store.Entries().size(), 2u);
    EXPECT_EQ(store.Entries()[0], layers);
    // Right and bottom are left + width and top + height. QRect::right() would give one less. A
    // window at exactly (40, 60) with size 300 x 500 would be saved as 40 60 340 560.
    EXPECT_EQ(store.Entries()[1].ToText(), QStringLiteral("1|ToolpathManagementDialog|1|1|0|%1 %2 %3 %4|")
                                               .arg(at.left())
                                               .arg(at.top())
                                               .arg(at.left() + at.width())
                                               .arg(at.top() + at.height()));
}

TEST_F(ControlLayout, WithoutAWindowOnlyTheNameIsSaved) {
    // No window has been made, so the entry is written as hidden with an empty rectangle, and
    // saving still reports success.
    ASSERT_TRUE(uiSaveToolpathControlLayout(store));
    ASSERT_EQ(store.Entries().size(), 1u);
    EXPECT_EQ(store.Entries()[0].ToText(), QStringLiteral("1|ToolpathManagementDialog|0|1|0|0 0 0 0|"));
}

// Restoring makes the window at its place, shown or hidden as recorded, or moves the one there.
TEST_F(ControlLayout, RestorePlacesTheWindow) {
    const QRect placed(40, 60, 320, 480);
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        zwmState state(QString::fromLatin1(kToolpathControlWindowName));
        state.visible = visible;
        state.dialog = true;
        state.rectangle = z3dScreenRectOf(placed);
        // A second window's entry stands in the store, so restoring has to pick the right one by
        // name.
        store.Update(Entry("1|MainWindow|1|0|0|0 0 800 600|"));
        store.Update(state);
        ASSERT_TRUE(uiRestoreToolpathControlLayout(store));
        uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->isVisible(), visible);
        // The position is left unchecked, as the window system may shift it.
        EXPECT_EQ(window->geometry().size(), placed.size());

        // The window that exists is moved and keeps its state.
        state.rectangle = z3dScreenRectOf(QRect(50, 70, 360, 520));
        store.Update(state);
        ASSERT_TRUE(uiRestoreToolpathControlLayout(store));
        // The same pointer shows that the window was moved and not made a second time.
        EXPECT_EQ(uiToolpathManagementDialog::Instance(), window);
        EXPECT_EQ(window->geometry().size(), QSize(360, 520));
        EXPECT_EQ(window->isVisible(), visible);
        // Removed at the end of the pass, so the next one starts without a window and restoring
        // has to make it again.
        window->OnDestroy();
        delete window;
    }
}

TEST_F(ControlLayout, NothingWithoutTheOptionOrAPlace) {
    // The entry is marked visible, so the empty rectangle alone is the reason that nothing is
    // placed.
    store.Update(Entry("1|ToolpathManagementDialog|1|1|0|0 0 0 0|"));
    EXPECT_FALSE(uiRestoreToolpathControlLayout(store)) << "an empty rectangle places nothing";
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), nullptr);

    AppDefaults::SetWindowPreserveDialogLayout(false);
    // A usable entry this time, so the refusal below comes from the option being off.
    const zwmState placed = Entry("1|ToolpathManagementDialog|1|1|0|40 60 340 560|");
    store.Update(placed);
    EXPECT_FALSE(uiRestoreToolpathControlLayout(store));
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), nullptr);
    EXPECT_FALSE(uiSaveToolpathControlLayout(store));
    // The second update replaced the first entry, and the refused save changed nothing, so exactly
    // this one remains.
    EXPECT_EQ(store.Entries(), std::vector<zwmState>{placed});
}

} // namespace uiToolpathControlLayoutTest
