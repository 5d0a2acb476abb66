/*
 * Exports a drawing's selection to DXF, EPS and AI files in a temporary folder and reads the bytes
 * back. Two squares are drawn and one is selected, so the other one's coordinates must be missing
 * from the output. The refusal cases pass no selection, a locked selection or an empty path, then
 * list the folder to show that nothing was left there.
 */
#include "DocumentTestSupport.h"
#include "app/document/TolvaneDocStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TolvaneCadDocExportTest {

using cadtest::Square;

class SelectionExport : public doctest::DocumentTest {
protected:
    QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden entries are listed too, so a leftover dot file would also fail the comparison with an
    // empty list.
    QStringList Files() {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

// Each export writes only the selection; the unselected square is in no file.
TEST_F(SelectionExport, EachFormatWritesTheSelectedVectorsOnly) {
    gxCadContour* chosen = PutContour(ActiveLayer(), Square(0, 0, 10));
    PutContour(ActiveLayer(), Square(100, 0, 10));
    Select(chosen);

    const QString dxf = dir.filePath(QStringLiteral("a.dxf")), eps = dir.filePath(QStringLiteral("a.eps")),
                  ai = dir.filePath(QStringLiteral("a.ai"));
    ASSERT_TRUE(document->ExportSelectionToDxf(dxf, 0.0));
    ASSERT_TRUE(document->ExportSelectionToEps(eps));
    ASSERT_TRUE(document->ExportSelectionToAi(ai));
    EXPECT_TRUE(Read(dxf).contains("AC1009"));
    // The unselected square starts at x = 100, which DXF would put on a line of its own.
    EXPECT_FALSE(Read(dxf).contains("\n100.0\n"));
    // The 10 mm square in points.
    EXPECT_TRUE(Read(eps).contains("%%BoundingBox: 0.00000000 0.00000000 28.34645669 28.34645669"));
    EXPECT_TRUE(Read(ai).contains("28.346457 28.346457 L"));
    // 100 mm is 100 / 25.4 * 72 = 283.464567 points, the left edge of the unselected square.
    EXPECT_FALSE(Read(ai).contains("283.464567"));
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(SelectionExport, NothingSelectedOrNoPathWritesNoFile) {
    PutContour(ActiveLayer(), Square(0, 0, 10));
    QString error;
    EXPECT_FALSE(document->ExportSelectionToDxf(dir.filePath(QStringLiteral("a.dxf")), 0.0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(document->ExportSelectionToEps(dir.filePath(QStringLiteral("a.eps"))));
    // A selection on a locked layer is nothing usable: the user is told.
    gxCadContour* held = PutContour(ActiveLayer(), Square(20, 0, 10));
    // Selected first and locked afterwards, so the selection is not empty when the export refuses
    // it.
    Select(held);
    ActiveLayer().SetLocked(true);
    EXPECT_FALSE(document->ExportSelectionToAi(dir.filePath(QStringLiteral("a.ai"))));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, TolvaneDocString(kDocNoVectorsSelectedId));
    EXPECT_FALSE(document->ExportSelectionToAi(QString()));
    EXPECT_FALSE(document->ExportSelectionToDxf(QString(), 0.0));
    EXPECT_EQ(Files(), QStringList());
}

} // namespace TolvaneCadDocExportTest
