/*
 * Runs the tool database command inside a started application and checks when it is greyed, which
 * machine's database its dialog opens on, and what a script or a selected vector passes through
 * it. Each test starts its own harness and registers the commands before it uses their ids. Modal
 * dialogs are caught by recording hooks, which note or change the dialog and supply its answer, so
 * no user is needed. The machine tests write database files into the data folder first and then
 * initialise the machine manager again, which is when it finds them.
 */
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "forms/tools/mcMachineMenu.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "forms/tools/mcToolEditPanel.h"
#include "forms/tools/uiToolDatabaseCommands.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcToolDatabaseFile.h"
#include "support/AppTestHarness.h"
#include "util/gui/utTaskPanelDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace ToolDatabaseCommandTest {

constexpr int kFileNewCommand = 57600;

// Records the tool database each modal dialog was opened on.
class DialogSpy : public utRecordingHooks {
public:
    // The path is noted before the base class answers the dialog, and dialogs of other kinds go
    // straight to the base. Nothing passes the spy to the harness: making one puts it in place, so
    // it has to exist before the command runs.
    int DoModal(QObject* dialog) override {
        if (auto* tools = qobject_cast<mcToolDatabaseDialog*>(dialog))
            paths.push_back(tools->Database().GetPath());
        return utRecordingHooks::DoModal(dialog);
    }
    std::vector<QString> paths;
};

// Writes a database holding a single 6 mm end mill. The folder is made first because QFile does
// not create missing folders when it opens a file. A failed open or a short write gives false.
bool PutDatabase(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    mcToolEntries entries;
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6;
    entries.push_back(std::make_unique<mcEndMillTool>(data));
    const QByteArray bytes = mcToolDatabaseFile::ToBytes(entries);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(ToolDatabaseCommand, IsGreyedWhileTheJobSetupFormIsOpen) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    uiRegisterToolDatabaseCommands(TolvaneApp::FormHost());
    // An empty panel is enough here, since the command's state depends on a setup form being open
    // and not on what it contains.
    harness.App().RegisterJobSetupForm([](const JobSetupRequest&) { return new utTaskPanelDlg; });
    EXPECT_TRUE(harness.IsEnabled(kToolDatabaseCommandId));
    // A new job opens with its setup form.
    ASSERT_TRUE(harness.Run(kFileNewCommand));
    ASSERT_TRUE(harness.App().IsJobSetupOpen());
    EXPECT_FALSE(harness.IsEnabled(kToolDatabaseCommandId));
    // Removing the form through the toolbox is what ends the setup state, and the command comes
    // back without any other step.
    ASSERT_TRUE(harness.Frame().StartupToolbox()->RemoveActiveForm());
    EXPECT_TRUE(harness.IsEnabled(kToolDatabaseCommandId));
}

TEST(ToolDatabaseCommand, OpensTheDialogOnTheSelectedMachinesDatabase) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    uiRegisterToolDatabaseCommands(TolvaneApp::FormHost());
    DialogSpy spy;

    // The start-up's single database.
    ASSERT_TRUE(harness.IsEnabled(kToolDatabaseCommandId));
    ASSERT_TRUE(harness.Run(kToolDatabaseCommandId));
    ASSERT_EQ(spy.paths.size(), 1u);
    EXPECT_EQ(spy.paths[0], GetAppMachineDataManager().GetToolDatabasePath());
    EXPECT_FALSE(uiAddMachineMenu(TolvaneApp::FormHost())) << "no machines, no menu";

    // One machine, then two, each with its own database.
    const QDir data(harness.DataFolder());
    // A machine's name in the menu equals its folder and file name, here "Router A".
    const QString routerA = data.filePath(QStringLiteral("Machines/Router A/Router A.tool_db"));
    const QString routerB = data.filePath(QStringLiteral("Machines/Router B/Router B.tool_db"));
    ASSERT_TRUE(PutDatabase(routerA));
    mcMachineInitOptions options;
    options.mode = MACHINE_PER_MACHINE;
    options.dataFolder = harness.DataFolder();
    ASSERT_TRUE(GetAppMachineDataManager().Initialise(options));
    EXPECT_FALSE(uiAddMachineMenu(TolvaneApp::FormHost())) << "one machine, no menu";
    ASSERT_TRUE(PutDatabase(routerB));
    // The second database was written after the last initialisation, so the manager has to look
    // again before it knows two machines.
    ASSERT_TRUE(GetAppMachineDataManager().Initialise(options));

    QMenuBar* bar = harness.Frame().menuBar();
    const int menusBefore = int(bar->actions().size());
    ASSERT_TRUE(uiAddMachineMenu(TolvaneApp::FormHost()));
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(int(menus.size()), menusBefore + 1);
    // The new menu takes the place of the last one, which moves up by one. With 5 menus before, it
    // is at index 4 and the old last menu at 5.
    QMenu* machines = menus[menusBefore - 1]->menu();
    ASSERT_TRUE(machines) << "before the last menu";
    EXPECT_EQ(machines->title(), QStringLiteral("&Machines"));
    const QList<QAction*> items = machines->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Router A"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Router B"));
    // The options name no machine, so the first one is selected.
    EXPECT_TRUE(harness.IsChecked(kFirstMachineCommandId));

    items[1]->trigger();
    AppTestHarness::ProcessEvents();
    // Machine command ids run on from the first in menu order, so the second machine is the first
    // id plus 1.
    EXPECT_TRUE(harness.IsChecked(kFirstMachineCommandId + 1));
    EXPECT_FALSE(harness.IsChecked(kFirstMachineCommandId));
    EXPECT_FALSE(harness.IsEnabled(kFirstMachineCommandId + 2)) << "no third machine";
    ASSERT_TRUE(harness.Run(kToolDatabaseCommandId));
    ASSERT_EQ(spy.paths.size(), 2u);
    // Canonical paths remove differences in spelling such as links or relative parts. A file that
    // does not exist gives an empty path, which cannot equal that of the file written above.
    EXPECT_EQ(QFileInfo(spy.paths[1]).canonicalFilePath(), QFileInfo(routerB).canonicalFilePath());
}

TEST(ToolDatabaseCommand, LeavingRotaryWorkUnwrapsAWrappedJobAndSaysSo) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    uiRegisterToolDatabaseCommands(TolvaneApp::FormHost());
    // Flat, Lathe (rotary) and Plain, in that order.
    const QDir data(harness.DataFolder());
    for (const char* name : {"Flat", "Lathe", "Plain"}) {
        const QString folder = data.filePath(QStringLiteral("Machines/%1/").arg(QLatin1String(name)));
        ASSERT_TRUE(PutDatabase(folder + QLatin1String(name) + QStringLiteral(".tool_db")));
        QFile definition(folder + QLatin1String(name) + QStringLiteral(".cfg"));
        ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
        // The QByteArray makes this a comparison of the text; two plain char pointers would
        // compare addresses. The file is closed at the end of each pass, so the definition is on
        // disk before the manager reads it.
        definition.write(QByteArray(name) == "Lathe" ? "B|SupportsRotary=1\n" : "B|SupportsRotary=0\n");
    }
    mcMachineInitOptions options;
    options.mode = MACHINE_PER_MACHINE;
    options.dataFolder = harness.DataFolder();
    // Starting on the rotary machine, index 1, is what makes the first switch below one that
    // leaves rotary work.
    options.machineName = QStringLiteral("Lathe");
    ASSERT_TRUE(GetAppMachineDataManager().Initialise(options));
    ASSERT_TRUE(harness.IsChecked(kFirstMachineCommandId + 1));

    ASSERT_TRUE(harness.Run(kFileNewCommand));
    AppTestHarness::ProcessEvents();
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);
    harness.Frame().StartupToolbox()->RemoveActiveForm();
    document->SetWrappedModel(TolvaneWrapParameters{.diameter = 50.0});
    ASSERT_TRUE(document->IsWrappedModel());
    // Only boxes shown by the machine switch may count from here on.
    harness.Hooks().boxes.clear();

    ASSERT_TRUE(harness.Run(kFirstMachineCommandId));
    EXPECT_TRUE(harness.IsChecked(kFirstMachineCommandId));
    EXPECT_FALSE(document->IsWrappedModel());
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, harness.App().Strings().Text(kMachineUnwrappedStringId));
    document->SetWrappedModel(TolvaneWrapParameters{.diameter = 50.0});
    // From Flat to Plain neither machine is rotary. The job was wrapped again just above and stays
    // so, and the count of 1 is still the earlier box: leaving a rotary machine unwraps the job,
    // not merely arriving at one without rotary work.
    ASSERT_TRUE(harness.Run(kFirstMachineCommandId + 2));
    EXPECT_TRUE(document->IsWrappedModel()) << "between two machines without rotary work nothing changes";
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u);
}

TEST(ToolDatabaseCommand, AScriptPicksItsToolInTheToolDatabaseDialog) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    uiRegisterToolDatabaseCommands(TolvaneApp::FormHost());
    // Puts a tool into the database the dialog will open, so that entry 0 exists to be selected.
    ASSERT_TRUE(PutDatabase(GetAppMachineDataManager().GetToolDatabasePath()));
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("pick.lua"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script shows "nil" when no tool comes back, otherwise type, diameter and whether there
    // is a name. For the 6 mm end mill that reads "1,6,true".
    file.write("function main()\n"
               "  local t = ToolDatabase():SelectTool()\n"
               "  MessageBox(t == nil and 'nil' or (t.ToolType .. ',' .. t.ToolDia .. ',' .. tostring(t.Name "
               "~= nil)))\n"
               "  return true\n"
               "end\n");
    // Closing writes out the buffered text; the script is opened by its path while this QFile
    // object still exists.
    file.close();
    const struct {
        const char* name;
        int answer;
        const char* shown;
    } cases[] = {{"Cancelled", IDCANCEL, "nil"}, {"FirstToolPicked", IDOK, "1,6,true"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness.Hooks().boxes.clear();
        // Runs in place of the modal loop. The entry is selected in both cases, so the cancelled
        // one proves that the answer decides and not the selection. Holding the case by reference
        // is fine because the script ends within the same pass.
        harness.Hooks().onModal = [&c](QObject* dialog) {
            auto* tools = qobject_cast<mcToolDatabaseDialog*>(dialog);
            EXPECT_NE(tools, nullptr);
            if (tools) {
                EXPECT_TRUE(tools->SelectEntry(0));
            }
            return c.answer;
        };
        // Cancelling the dialog is no script error: main returns true either way.
        EXPECT_EQ(harness.App().RunScriptFile(script), QStringLiteral("Script Call Suceeded"));
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        EXPECT_EQ(harness.Hooks().boxes[0].text, QString::fromLatin1(c.shown));
    }
}

// Starts a new form tool in each tool database dialog and keeps the diameter it shows.
class FormToolSpy : public utRecordingHooks {
public:
    int DoModal(QObject* dialog) override {
        if (auto* tools = qobject_cast<mcToolDatabaseDialog*>(dialog)) {
            // The new tool must exist before its type is changed. The type is looked up by its
            // stored value, so the order of the combo box does not matter, and the diameter is
            // read before the base class answers the dialog.
            tools->OnNew();
            QComboBox* type = tools->Panel()->Item<QComboBox>(TOOLPANEL_TYPE);
            type->setCurrentIndex(type->findData(FORM_TOOL));
            diameters.push_back(tools->Panel()->Item<QLineEdit>(TOOLPANEL_DIAMETER)->text());
        }
        return utRecordingHooks::DoModal(dialog);
    }
    std::vector<QString> diameters;
};

TEST(ToolDatabaseCommand, NewFormToolTakesTheVectorSelectedInTheJob) {
    AppTestHarness harness;
    ASSERT_TRUE(harness.Start());
    uiRegisterToolDatabaseCommands(TolvaneApp::FormHost());
    ASSERT_TRUE(harness.Run(57600)); // a new job
    AppTestHarness::ProcessEvents();
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_TRUE(document);
    auto drawn = std::make_unique<zdContour>();
    // The profile spans x from 0 to 2, and a turned tool is twice as wide as its half profile: 2 x
    // 2 = 4.
    drawn->AddLine(gePoint2(0, 0), gePoint2(2, 1));
    drawn->AddLine(gePoint2(2, 1), gePoint2(2, 4));
    auto object = std::make_unique<gxCadContour>(std::move(drawn));
    gxCadObject* vector = object.get();
    // The layer takes the object over through release(), so the plain pointer was kept beforehand
    // for the selection.
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(object.release(), true));
    ASSERT_TRUE(document->GetSelectionList()->Add(vector, true, false));

    FormToolSpy spy;
    ASSERT_TRUE(harness.Run(kToolDatabaseCommandId));
    ASSERT_EQ(spy.diameters.size(), 1u);
    EXPECT_EQ(spy.diameters[0].toDouble(), 4.0) << "twice the profile's width";
    // A box about the tool profile would mean that the selected vector had been turned down.
    for (const auto& box : spy.boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("tool profile"))) << box.text.toStdString();
}

} // namespace ToolDatabaseCommandTest
