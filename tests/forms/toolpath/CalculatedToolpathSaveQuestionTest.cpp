// A calculated toolpath is a change of the job: after a profile calculated on a job opened from a
// drawing, File > New and File > Open ask before the job goes.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "app/document/TolvaneCadDoc.h"
#include "forms/toolpath/uiProfileMachineForm.h"

#include <QFile>
#include <QTemporaryDir>

namespace CalculatedToolpathSaveQuestionTest {

using namespace toolpathformtest;

namespace {
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;

// A 100 x 50 mm rectangle.
const QByteArray kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n10\n20\n10\n10\n110\n20\n10\n10\n110\n20\n"
    "60\n10\n10\n20\n60\n0\nENDSEC\n0\nEOF\n";

// Each test gets a fresh fixture: SetUp writes the drawing to disk, OpenAndCalculateAProfile
// brings the job to one stored toolpath, and the test then runs a File command with its answers
// queued in the harness hooks.
class CalculatedJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
        path = folder.filePath(QStringLiteral("sign.dxf"));
        // The file is local to SetUp, so its destructor flushes and closes it before a test opens
        // the drawing by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kDrawing);
    }
    void TearDown() override {
        if (harness.Frame().ToolpathToolbox())
            harness.Frame().ToolpathToolbox()->RemoveActiveForm();
        // A removed form is deleted by the event loop, so events run here while the harness still
        // exists.
        harness.ProcessEvents();
    }
    TolvaneCadDoc* Document() { return harness.App().GetTolvaneCadDoc(); }
    void OpenAndCalculateAProfile() {
        // Queued before the command runs, because the command asks for its file while it runs.
        harness.Hooks().fileAnswers.push_back(path);
        ASSERT_TRUE(harness.Run(kFileOpen));
        harness.ProcessEvents();
        TolvaneCadDoc* job = Document();
        ASSERT_NE(job, nullptr);
        // This baseline ties the later save question to the work done here; a job already modified
        // by opening would ask anyway.
        ASSERT_FALSE(job->IsModified()) << "as opened";
        for (const auto& layer : job->Layers().Layers())
            if (!layer->IsSystemLayer())
                for (gxCadObject* object : layer->Objects())
                    job->GetSelectionList()->Add(object, true, false);
        ASSERT_TRUE(harness.Run(kProfileToolpathCommand));
        // The cast gives null both for no active form and for a form of another type, so one check
        // covers both.
        auto* form = dynamic_cast<uiProfileMachineForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
        ASSERT_NE(form, nullptr);
        form->UseTool(TestEndMill(6.0, "End Mill (6 mm)"));
        form->UpdateControls();
        harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("3"));
        harness.Control<QAbstractButton>(kIdCalculate)->click();
        harness.ProcessEvents();
        // A refused calculation would leave 0 here, and the save question would then say nothing
        // about a toolpath.
        ASSERT_EQ(GetAppToolpathManager().GetCount(), 1);
    }

    AppTestHarness harness;
    // Removes the folder when the fixture is destroyed, so the drawing lasts for a second open
    // within the test.
    QTemporaryDir folder;
    QString path;
};
} // namespace

TEST_F(CalculatedJob, NewAsksBeforeDroppingTheToolpath) {
    OpenAndCalculateAProfile();
    TolvaneCadDoc* job = Document();
    EXPECT_TRUE(job->IsModified());
    // Drops boxes recorded during setup, so the count below covers File New alone.
    harness.Hooks().boxes.clear();
    harness.Hooks().answers = {IDCANCEL};
    harness.Run(kFileNew);
    harness.ProcessEvents();
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << "the save question";
    EXPECT_EQ(Document(), job) << "cancelled: the job stays";
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 1);
}

TEST_F(CalculatedJob, OpenAsksBeforeDroppingTheToolpath) {
    OpenAndCalculateAProfile();
    TolvaneCadDoc* job = Document();
    harness.Hooks().boxes.clear();
    harness.Hooks().answers = {IDCANCEL};
    // With a file ready, an Open that skipped the question could go on to replace the job, which
    // the checks below would show.
    harness.Hooks().fileAnswers.push_back(path);
    harness.Run(kFileOpen);
    harness.ProcessEvents();
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << "the save question";
    EXPECT_EQ(Document(), job);
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 1);
}

} // namespace CalculatedToolpathSaveQuestionTest
