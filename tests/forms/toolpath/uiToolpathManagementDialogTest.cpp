// The "Toolpath Control" window: one window toggled from the list panel, the show-all box and its
// rule, the properties area (name and notes) and its refusals, and the list kept in step with the
// toolpath manager.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "cad/zeEntityGroup.h"
#include "forms/toolpath/CToolpathListDialog.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "machining/mcDrillParameterData.h"

#include "util/gui/CListCtrlEx.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace uiToolpathManagementDialogTest {

using namespace toolpathformtest;

class ControlWindow : public ToolpathFormTest {
protected:
    void TearDown() override {
        if (uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
            window->OnDestroy();
            delete window;
        }
        ToolpathFormTest::TearDown();
    }
    // A drilling toolpath over a 20 mm square, at the end of the list.
    mcToolpath* AddToolpath(const QString& name) {
        return AddDrillToolpath(name, *TestDrill(), TestDrillPosition());
    }
    void AddToolpaths(int count) {
        for (int i = 1; i <= count; ++i)
            ASSERT_NE(AddToolpath(QStringLiteral("Drill %1").arg(i)), nullptr);
    }
    uiToolpathManagementDialog& Window() {
        ShowToolpathManagementDialog(true, nullptr);
        harness.ProcessEvents();
        return *uiToolpathManagementDialog::Instance();
    }
    template <class T> T* Control(int id) { return Window().Item<T>(id); }
    QStringList Names() {
        auto* list = Control<CListCtrlEx>(kIdControlItems);
        QStringList names;
        for (int i = 0; i < list->GetItemCount(); ++i)
            names << list->GetItemText(i, 0);
        return names;
    }
    std::vector<bool> Visibility() {
        std::vector<bool> shown;
        for (int i = 0; i < GetAppToolpathManager().GetCount(); ++i)
            shown.push_back(GetAppToolpathManager().GetToolpath(i)->IsVisible());
        return shown;
    }
};

// The list panel's button makes the window, then hides and shows it; Hide only hides it.
TEST_F(ControlWindow, ListPanelButtonTogglesTheOneWindow) {
    AddToolpaths(2);
    CToolpathListDialog panel(GetAppToolpathManager());
    ASSERT_TRUE(panel.Create(nullptr));
    auto* toggle = panel.Item<QToolButton>(kIdListToggleControl);
    ASSERT_EQ(uiToolpathManagementDialog::Instance(), nullptr);
    toggle->click();
    uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Toolpath Control"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Drill 1"), QStringLiteral("Drill 2")}));
    toggle->click();
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), window) << "kept, not made again";
    EXPECT_FALSE(window->isVisible());
    toggle->click();
    EXPECT_TRUE(window->isVisible());
    window->Item<QPushButton>(kIdControlHide)->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), window);

    const QRect placed(40, 60, 300, 500);
    ShowToolpathManagementDialog(true, &placed);
    EXPECT_EQ(window->geometry().size(), placed.size());
    EXPECT_GE(window->minimumWidth(), uiToolpathManagementDialog::kMinWidth);
    EXPECT_GE(window->minimumHeight(), uiToolpathManagementDialog::kMinHeight);
    panel.OnDestroy();
}

// Show all: with one toolpath it flips it; otherwise all are shown while fewer than half (integer
// division) are visible, else all are hidden.  The box shows how many are visible.
TEST_F(ControlWindow, ShowAllFollowsTheHalfRule) {
    const struct {
        const char* name;
        std::vector<bool> before, after;
        Qt::CheckState boxBefore;
    } cases[] = {
        {"one hidden", {false}, {true}, Qt::Unchecked},
        {"one shown", {true}, {false}, Qt::Checked},
        {"one of three", {true, false, false}, {false, false, false}, Qt::PartiallyChecked},
        {"none of three", {false, false, false}, {true, true, true}, Qt::Unchecked},
        {"one of four", {false, true, false, false}, {true, true, true, true}, Qt::PartiallyChecked},
        {"two of four", {true, true, false, false}, {false, false, false, false}, Qt::PartiallyChecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetAppToolpathManager().DeleteAllToolpaths();
        AddToolpaths(int(c.before.size()));
        for (size_t i = 0; i < c.before.size(); ++i)
            GetAppToolpathManager().SetToolpathVisible(int(i), c.before[i]);
        auto* box = Control<QCheckBox>(kIdControlShowAll);
        EXPECT_EQ(box->checkState(), c.boxBefore);
        box->click();
        EXPECT_EQ(Visibility(), c.after);
        const bool allShown = c.after.front();
        EXPECT_EQ(box->checkState(), allShown ? Qt::Checked : Qt::Unchecked);
        for (int i = 0; i < int(c.after.size()); ++i)
            EXPECT_EQ(Control<CListCtrlEx>(kIdControlItems)->GetCheck(i), c.after[size_t(i)]);
    }
}

// The properties area edits the current toolpath's name and notes.
TEST_F(ControlWindow, ApplyRenamesAndKeepsNotes) {
    AddToolpaths(2);
    GetAppToolpathManager().SetCurrentToolpath(1);
    mcToolpath* current = GetAppToolpathManager().GetToolpath(1);
    current->SetString(QStringLiteral("mcBaseToolpathName"), QStringLiteral("Drill"));
    auto* name = Control<QLineEdit>(kIdControlName);
    auto* notes = Control<QPlainTextEdit>(kIdControlNotes);
    auto* apply = Control<QPushButton>(kIdControlApply);
    EXPECT_EQ(name->text(), QStringLiteral("Drill 2"));
    EXPECT_FALSE(apply->isEnabled());

    struct Case {
        const char* name;
        const char* typed;
        bool applyEnabled;
        const char* nameAfter; // the toolpath's and the edit's
    } cases[] = {
        {"taken by another", "drill 1", false, "Drill 2"},
        {"letter case only", "DRILL 2", false, "Drill 2"},
        {"new name", "  Outline holes ", true, "Outline holes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        name->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(apply->isEnabled(), c.applyEnabled);
        Window().OnApply();
        EXPECT_EQ(current->GetName(), QString::fromLatin1(c.nameAfter));
        EXPECT_EQ(name->text(), QString::fromLatin1(c.nameAfter));
    }
    EXPECT_EQ(current->GetString(QStringLiteral("mcBaseToolpathName"), QString(), false),
              QStringLiteral("Outline holes"));
    EXPECT_EQ(Names().at(1), QStringLiteral("Outline holes")) << "the list follows the rename";

    notes->setPlainText(QStringLiteral("Use the 6 mm bit"));
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(current->GetToolpathNotes(), QStringLiteral("Use the 6 mm bit"));

    // An empty name brings the old one back and leaves the notes as they were.
    notes->setPlainText(QStringLiteral("changed"));
    name->setText(QStringLiteral("   "));
    EXPECT_FALSE(apply->isEnabled());
    Window().OnApply();
    EXPECT_EQ(name->text(), QStringLiteral("Outline holes"));
    EXPECT_EQ(current->GetToolpathNotes(), QStringLiteral("Use the 6 mm bit"));

    // Selecting the other toolpath shows its values.
    GetAppToolpathManager().SetCurrentToolpath(0);
    EXPECT_EQ(name->text(), QStringLiteral("Drill 1"));
    EXPECT_TRUE(notes->toPlainText().isEmpty());
}

// Without a current toolpath the properties area is empty and disabled; the move buttons follow
// the current toolpath.
TEST_F(ControlWindow, PropertiesAndMoveButtonsFollowTheCurrentToolpath) {
    Window();
    EXPECT_FALSE(Control<QLineEdit>(kIdControlName)->isEnabled());
    EXPECT_FALSE(Control<QPlainTextEdit>(kIdControlNotes)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(kIdControlName)->text().isEmpty());
    EXPECT_FALSE(Control<QPushButton>(kIdControlApply)->isEnabled());

    AddToolpaths(3);
    GetAppToolpathManager().SetCurrentToolpath(0);
    EXPECT_TRUE(Control<QLineEdit>(kIdControlName)->isEnabled());
    EXPECT_FALSE(Control<QToolButton>(kIdControlMoveUp)->isEnabled());
    EXPECT_TRUE(Control<QToolButton>(kIdControlMoveDown)->isEnabled());
    Control<QToolButton>(kIdControlMoveDown)->click();
    EXPECT_EQ(Names(),
              (QStringList{QStringLiteral("Drill 2"), QStringLiteral("Drill 1"), QStringLiteral("Drill 3")}));
    auto* list = Control<CListCtrlEx>(kIdControlItems);
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
    EXPECT_TRUE(Control<QToolButton>(kIdControlMoveUp)->isEnabled());

    // Clearing an item's box hides its toolpath.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CheckBoxRect(2).center());
    EXPECT_FALSE(list->GetCheck(2));
    EXPECT_FALSE(GetAppToolpathManager().GetToolpath(2)->IsVisible());
    EXPECT_EQ(Control<QCheckBox>(kIdControlShowAll)->checkState(), Qt::PartiallyChecked);
}

} // namespace uiToolpathManagementDialogTest
