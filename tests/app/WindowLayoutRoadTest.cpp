// The window layout a job leaves behind comes back with the next one: by commands, a new job's
// toolpath pane collapsed and its notes moved, closed, and opened again.
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerManagementDialog.h"
#include "support/AppTestHarness.h"
#include "util/AppDefaults.h"
#include "util/gui/uiNotesDialog.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace WindowLayoutRoadTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kFileClose = 57602;
constexpr int kFileSaveAs = 57604;
constexpr int kShowToolpathsTab = 32915;
constexpr int kShowDrawingTab = 32974;
const QRect kNotesPlace(QPoint(150, 120), QSize(420, 300));
const QRect kLayerDialogPlace(600, 100, 220, 420);
constexpr int kDisplayLayerDialog = 33259;
} // namespace

class WindowLayoutRoad : public ::testing::Test {
protected:
    // Both preserve options are switched on here, so the tests do not rest on their defaults.
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        AppDefaults::SetWindowPreserveTabLayout(true);
        AppDefaults::SetWindowPreserveDialogLayout(true);
    }
    // Opens the notes, moves them to `place` and clicks OK.
    void MoveNotes(const QRect& place) {
        // The hook takes the place of the modal loop: it is handed the dialog, works it as a user
        // would, and its return value is the dialog's result. A dialog of another class fails the
        // test and is cancelled, so the command still comes to an end.
        harness.Hooks().onModal = [place](QObject* dialog) {
            auto* notes = qobject_cast<uiNotesDialog*>(dialog);
            EXPECT_NE(notes, nullptr);
            if (!notes)
                return int(IDCANCEL);
            notes->show();
            notes->setGeometry(place);
            QTest::mouseClick(notes->GetDlgItem(kIdNotesOk), Qt::LeftButton);
            return int(IDOK);
        };
        ASSERT_TRUE(harness.Run(kNotesCommand));
        // Without this a later modal dialog would also be handled as the notes.
        harness.Hooks().onModal = nullptr;
    }
    AppTestHarness harness;
    QTemporaryDir folder;
};

TEST_F(WindowLayoutRoad, TheNotesPlaceAndTheCollapsedToolpathPaneComeBackWithTheJob) {
    const QString path = folder.filePath(QStringLiteral("sign.gvx"));
    ASSERT_TRUE(harness.Run(kFileNew));
    AppTestHarness::ProcessEvents();
    ASSERT_TRUE(harness.Run(kShowToolpathsTab));
    // Showing the drawing tab after the toolpaths tab is what leaves the toolpath pane collapsed,
    // the state the job must bring back.
    ASSERT_TRUE(harness.Run(kShowDrawingTab));
    ASSERT_TRUE(harness.Frame().IsPaneCollapsed(kToolpathPaneId));
    MoveNotes(kNotesPlace);
    ASSERT_EQ(harness.App().GetTolvaneCadDoc()->GetNotesPlacement(), kNotesPlace);
    ASSERT_TRUE(harness.Run(kDisplayLayerDialog));
    ASSERT_NE(uiLayerManagementDialog::Instance(), nullptr);
    uiLayerManagementDialog::Instance()->setGeometry(kLayerDialogPlace);
    AppTestHarness::ProcessEvents();
    // The answer has to be queued before the command runs, since the command asks for the file
    // name while it runs.
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kFileSaveAs));
    ASSERT_TRUE(harness.Run(kFileClose));
    // Events are run before the check, so that closing work which was posted is done too.
    AppTestHarness::ProcessEvents();
    ASSERT_FALSE(harness.App().HasCadDoc());

    const QString section = QStringLiteral("WindowLayout");
    EXPECT_EQ(utGetProfileInt(section, QStringLiteral("WindowInfoCount"), 0), 2);
    // The notes are stored with QRect's inclusive corner: 150 + 420 - 1 = 569 and 120 + 300 - 1 =
    // 419.
    EXPECT_EQ(utGetProfileString(section, QStringLiteral("WindowInfo0"), QString()),
              QStringLiteral("1|NoteEditingDialog|0|0|0|150 120 569 419|"));
    // The layer dialog is stored with the corner just past its last pixel: 600 + 220 = 820 and 100
    // + 420 = 520. The two entries thus use different conventions, and each must be read back by
    // its own.
    EXPECT_EQ(utGetProfileString(section, QStringLiteral("WindowInfo1"), QString()),
              QStringLiteral("1|LayerManagementDialog|1|1|0|600 100 820 520|"));
    EXPECT_FALSE(utGetProfileString(section, QStringLiteral("ScreenLayout"), QString()).isEmpty());

    ASSERT_NE(harness.App().OpenDocumentFile(path), nullptr);
    AppTestHarness::ProcessEvents(); // the posted layout restore
    EXPECT_EQ(harness.App().GetTolvaneCadDoc()->GetNotesPlacement(), kNotesPlace);
    EXPECT_TRUE(harness.Frame().IsPaneCollapsed(kToolpathPaneId));
    EXPECT_TRUE(harness.Frame().IsPaneVisible(kDrawingPaneId));
    const uiLayerManagementDialog* layers = uiLayerManagementDialog::Instance();
    ASSERT_NE(layers, nullptr);
    // The dialog must be bound to the layers of the document just opened; the manager it showed
    // before went with the closed job.
    EXPECT_EQ(layers->GetManager(), harness.App().GetTolvaneCadDoc()->GetLayerManager());
    EXPECT_TRUE(layers->isVisible());
    EXPECT_EQ(layers->geometry(), kLayerDialogPlace);
}

TEST_F(WindowLayoutRoad, ALayoutSavedOnOtherMonitorsIsIgnored) {
    const QString path = folder.filePath(QStringLiteral("sign.gvx"));
    ASSERT_TRUE(harness.Run(kFileNew));
    MoveNotes(kNotesPlace);
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kFileSaveAs));
    ASSERT_TRUE(harness.Run(kFileClose));
    AppTestHarness::ProcessEvents();
    // The saved layout is made to describe two monitors side by side. The window entries are left
    // as they were, so only the differing screens can cause them to be ignored.
    utWriteProfileString(QStringLiteral("WindowLayout"), QStringLiteral("ScreenLayout"),
                         QStringLiteral("1|2|0 0 3840 1200|0 0 1920 1080|1920 0 3840 1200|"));

    ASSERT_NE(harness.App().OpenDocumentFile(path), nullptr);
    AppTestHarness::ProcessEvents();
    EXPECT_NE(harness.App().GetTolvaneCadDoc()->GetNotesPlacement(), kNotesPlace);
    EXPECT_TRUE(harness.Frame().IsPaneCollapsed(kToolpathPaneId)) << "the default: drawing pane only";
}

} // namespace WindowLayoutRoadTest
