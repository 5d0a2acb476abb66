// The document's way through an import: a failed normal read asks whether to check the file,
// a recover read shows its audit rows.
#include "ImportTestSupport.h"

#include "support/utRecordingHooks.h"
#include "util/utDiagnostics.h"

#include <QTemporaryDir>

using namespace importtest;

namespace {

// Follows one damaged drawing, written afresh for each test, through the Import overload that
// takes a question id and a presenter. A plain read of it fails and puts a yes/no question to the
// sink in the options. Yes leads to a second read in recover mode, whose audit rows go to the
// presenter; No, or having no sink, ends in failure. The fixture counts the presented rows and
// records the message boxes, so a test queues its answer in hooks, calls Import, then checks both.
class ImportRetry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        damaged = dir.filePath(QStringLiteral("damaged.dxf"));
        // Closes as SetUp returns, so the bytes are on disk before a test passes the path to
        // Import.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Declares 9 vertices and holds 2; and ends without EOF.
        file.write("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nCUT\n90\n9\n10\n0\n20\n0\n10\n5\n20\n0\n");
    }

    QTemporaryDir dir;
    QString damaged;
    utRecordingHooks hooks;
    // Sums the rows of each presenter call, so 0 means that no row was shown.
    int presented = 0;
    odaAuditPresenter present = [this](const odaAuditReportList& rows) { presented += int(rows.size()); };

    // Asked through the program's message boxes, which the hooks record and answer.
    static odaImportOptions Asking(bool recover) {
        odaImportOptions options;
        options.recover = recover;
        options.diagnostics = &utDefaultDiagnosticSink();
        return options;
    }
};

// Answers every question with Yes and keeps it.
class YesSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& diagnostic) override { reports.push_back(diagnostic); }
    int Ask(const utDiagnostic& diagnostic) override {
        questions.push_back(diagnostic);
        // The same value a message box gives for its Yes button, so the importer goes on to the
        // second read.
        return IDYES;
    }
    std::vector<utDiagnostic> reports, questions;
};

TEST_F(ImportRetry, YesReadsAgainWithAuditAndShowsTheRows) {
    // Queued before Import, because the box is answered while the call is still running.
    hooks.answers.push_back(IDYES);
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(damaged, Asking(false), kOdaRetryQuestionId, present));
    // Exactly one box: the recover read that follows the Yes doesn't ask again.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("No data was imported")));
    // The mask leaves just the button set, so icon or default-button flags in the style don't
    // matter.
    EXPECT_EQ(hooks.boxes[0].style & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_GE(presented, 2);
    EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), 1u);
}

// The damaged file has no HEADER section to name a unit, so the job's setting decides. The second
// read must carry jobInMM over from the caller's options, or the contour would not get the inch
// tolerance.
TEST_F(ImportRetry, TheRetryKeepsTheJobUnits) {
    hooks.answers.push_back(IDYES);
    odaDwgImporter importer;
    odaImportOptions options = Asking(false);
    options.jobInMM = false;
    ASSERT_TRUE(importer.Import(damaged, options, kOdaRetryQuestionId, present));
    EXPECT_FALSE(importer.ImportedInMM());
    EXPECT_DOUBLE_EQ(AllContours(*importer.GetLayerManager())[0]->GetContour()->Tolerance(), 0.00004);
}

TEST_F(ImportRetry, NoEndsTheImport) {
    hooks.answers.push_back(IDNO);
    odaDwgImporter importer;
    EXPECT_FALSE(importer.Import(damaged, Asking(false), kOdaRetryQuestionId, present));
    EXPECT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(importer.GetLayerManager(), nullptr);
}

TEST_F(ImportRetry, RecoverFromTheStartAsksNothing) {
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(damaged, Asking(true), kOdaRetryQuestionId, present));
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_GE(presented, 2);
}

TEST_F(ImportRetry, CleanRecoverShowsNoRowsAndMissingFileAsksNothing) {
    odaDwgImporter importer;
    // The good file comes first, so the zero row count below belongs to its recover read alone.
    EXPECT_TRUE(importer.Import(Fixture("lines_rectangle.dxf"), Asking(true), kOdaRetryQuestionId, present));
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(importer.Import(dir.filePath(QStringLiteral("none.dxf")), Asking(false), kOdaRetryQuestionId,
                                 present));
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(ImportRetry, TheQuestionGoesToTheCallersSinkAndNoBoxIsShown) {
    YesSink sink;
    odaImportOptions options;
    options.diagnostics = &sink;
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(damaged, options, kOdaRetryQuestionId, present));
    ASSERT_EQ(sink.questions.size(), 1u);
    EXPECT_STREQ(sink.questions[0].messageId, kOdaRetryQuestionName);
    EXPECT_TRUE(sink.questions[0].text.contains(QStringLiteral("No data was imported")));
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), 1u);
}

TEST_F(ImportRetry, WithoutASinkNothingIsAskedAndTheReadIsNotRepeated) {
    odaDwgImporter importer;
    // Default options carry no sink. A silent second read would return true and raise the row
    // count, so both are checked.
    EXPECT_FALSE(importer.Import(damaged, odaImportOptions{}, kOdaRetryQuestionId, present));
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_EQ(presented, 0);
}

} // namespace
