// The document's way through an import: a failed normal read asks whether to check the file,
// a recover read shows its audit rows.
#include "ImportTestSupport.h"

#include "support/utRecordingHooks.h"

#include <QTemporaryDir>

using namespace importtest;

namespace {

class ImportRetry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        damaged = dir.filePath(QStringLiteral("damaged.dxf"));
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Declares 9 vertices and holds 2; and ends without EOF.
        file.write("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nCUT\n90\n9\n10\n0\n20\n0\n10\n5\n20\n0\n");
    }

    QTemporaryDir dir;
    QString damaged;
    utRecordingHooks hooks;
    int presented = 0;
    odaAuditPresenter present = [this](const odaAuditReportList& rows) { presented += int(rows.size()); };
};

TEST_F(ImportRetry, YesReadsAgainWithAuditAndShowsTheRows) {
    hooks.answers.push_back(IDYES);
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(damaged, false, kOdaRetryQuestionId, present));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("No data was imported")));
    EXPECT_EQ(hooks.boxes[0].style & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_GE(presented, 2);
    EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), 1u);
}

TEST_F(ImportRetry, TheRetryKeepsTheJobUnits) {
    hooks.answers.push_back(IDYES);
    odaDwgImporter importer;
    odaImportOptions options;
    options.jobInMM = false;
    ASSERT_TRUE(importer.Import(damaged, options, kOdaRetryQuestionId, present));
    EXPECT_FALSE(importer.ImportedInMM());
    EXPECT_DOUBLE_EQ(AllContours(*importer.GetLayerManager())[0]->GetContour()->Tolerance(), 0.00004);
}

TEST_F(ImportRetry, NoEndsTheImport) {
    hooks.answers.push_back(IDNO);
    odaDwgImporter importer;
    EXPECT_FALSE(importer.Import(damaged, false, kOdaRetryQuestionId, present));
    EXPECT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(importer.GetLayerManager(), nullptr);
}

TEST_F(ImportRetry, RecoverFromTheStartAsksNothing) {
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(damaged, true, kOdaRetryQuestionId, present));
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_GE(presented, 2);
}

TEST_F(ImportRetry, CleanRecoverShowsNoRowsAndMissingFileAsksNothing) {
    odaDwgImporter importer;
    EXPECT_TRUE(importer.Import(Fixture("lines_rectangle.dxf"), true, kOdaRetryQuestionId, present));
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(
        importer.Import(dir.filePath(QStringLiteral("none.dxf")), false, kOdaRetryQuestionId, present));
    EXPECT_TRUE(hooks.boxes.empty());
}

} // namespace
