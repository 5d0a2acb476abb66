// The toolpath control window's entry in the window-layout store: its text form, saving it beside
// the other windows' entries, and placing the window from it, only while the program keeps dialog
// layouts.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/uiToolpathControlLayout.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "util/AppDefaults.h"
#include "util/utProfile.h"

namespace uiToolpathControlLayoutTest {

using namespace toolpathformtest;

const QString kSection = QString::fromLatin1(kWindowLayoutSection);

class ControlLayout : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        AppDefaults::SetWindowPreserveDialogLayout(true);
    }
    void TearDown() override {
        if (uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
            window->OnDestroy();
            delete window;
        }
        AppDefaults::SetWindowPreserveDialogLayout(false);
        ToolpathFormTest::TearDown();
    }
    static void Store(const QStringList& entries) {
        utWriteProfileInt(kSection, QStringLiteral("WindowInfoCount"), int(entries.size()));
        for (int i = 0; i < entries.size(); ++i)
            utWriteProfileString(kSection, QStringLiteral("WindowInfo%1").arg(i), entries[i]);
    }
    static QStringList Stored() {
        QStringList entries;
        const int count = utGetProfileInt(kSection, QStringLiteral("WindowInfoCount"), 0);
        for (int i = 0; i < count; ++i)
            entries << utGetProfileString(kSection, QStringLiteral("WindowInfo%1").arg(i), QString());
        return entries;
    }
};

TEST_F(ControlLayout, EntryTextsReadAndRefused) {
    const struct {
        const char* text;
        bool read;
        bool visible, maximised;
        QRect rectangle;
    } cases[] = {
        {"1|ToolpathManagementDialog|1|1|0|40 60 340 560|", true, true, false, QRect(40, 60, 300, 500)},
        {"0|MainWindow|0|0|1|0 0 1280 1024|", true, false, true, QRect(0, 0, 1280, 1024)},
        {"2|MainWindow|1|0|0|0 0 10 10|", false},
        {"1|MainWindow|1|0|0|0 0 10|", false},
        {"1|MainWindow|1|0|0|", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<uiWindowState> state = uiWindowState::FromText(QString::fromLatin1(c.text));
        ASSERT_EQ(state.has_value(), c.read);
        if (!state)
            continue;
        EXPECT_EQ(state->visible, c.visible);
        EXPECT_EQ(state->maximised, c.maximised);
        EXPECT_EQ(state->rectangle, c.rectangle);
        EXPECT_EQ(state->ToText(), QString::fromLatin1(c.text).replace(0, 1, QStringLiteral("1")));
    }
}

// Saving replaces the window's own entry (whatever its letter case) and keeps the others.
TEST_F(ControlLayout, SaveKeepsTheOtherEntries) {
    const QString layers = QStringLiteral("1|LayerManagementDialog|1|1|0|10 10 200 400|");
    Store({layers, QStringLiteral("1|toolpathmanagementdialog|0|1|0|0 0 0 0|")});
    const QRect placed(40, 60, 300, 500);
    ShowToolpathManagementDialog(true, &placed);
    harness.ProcessEvents();
    const QRect at = uiToolpathManagementDialog::Instance()->geometry();
    ASSERT_EQ(at.size(), placed.size());
    ASSERT_TRUE(uiSaveToolpathControlLayout());
    EXPECT_EQ(Stored(), (QStringList{layers, QStringLiteral("1|ToolpathManagementDialog|1|1|0|%1 %2 %3 %4|")
                                                 .arg(at.left())
                                                 .arg(at.top())
                                                 .arg(at.left() + at.width())
                                                 .arg(at.top() + at.height())}));
}

TEST_F(ControlLayout, WithoutAWindowOnlyTheNameIsSaved) {
    ASSERT_TRUE(uiSaveToolpathControlLayout());
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("1|ToolpathManagementDialog|0|1|0|0 0 0 0|")});
}

// Restoring makes the window at its place, shown or hidden as recorded, or moves the one there.
TEST_F(ControlLayout, RestorePlacesTheWindow) {
    const QRect placed(40, 60, 320, 480);
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        uiWindowState state;
        state.name = QString::fromLatin1(kToolpathControlWindowName);
        state.visible = visible;
        state.dialog = true;
        state.rectangle = placed;
        Store({QStringLiteral("1|MainWindow|1|0|0|0 0 800 600|"), state.ToText()});
        ASSERT_TRUE(uiRestoreToolpathControlLayout());
        uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->isVisible(), visible);
        EXPECT_EQ(window->geometry().size(), placed.size());

        // The window that exists is moved and keeps its state.
        state.rectangle = QRect(50, 70, 360, 520);
        Store({state.ToText()});
        ASSERT_TRUE(uiRestoreToolpathControlLayout());
        EXPECT_EQ(uiToolpathManagementDialog::Instance(), window);
        EXPECT_EQ(window->geometry().size(), state.rectangle.size());
        EXPECT_EQ(window->isVisible(), visible);
        window->OnDestroy();
        delete window;
    }
}

TEST_F(ControlLayout, NothingWithoutTheOptionOrAPlace) {
    Store({QStringLiteral("1|ToolpathManagementDialog|1|1|0|0 0 0 0|")});
    EXPECT_FALSE(uiRestoreToolpathControlLayout()) << "an empty rectangle places nothing";
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), nullptr);

    AppDefaults::SetWindowPreserveDialogLayout(false);
    Store({QStringLiteral("1|ToolpathManagementDialog|1|1|0|40 60 340 560|")});
    EXPECT_FALSE(uiRestoreToolpathControlLayout());
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), nullptr);
    EXPECT_FALSE(uiSaveToolpathControlLayout());
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("1|ToolpathManagementDialog|1|1|0|40 60 340 560|")});
}

} // namespace uiToolpathControlLayoutTest
