// File > Export of the selected vectors as the menu runs it: the save dialog's proposal, the file
// written in each format, and message 369 naming a file that could not be written.
#include "DocumentTestSupport.h"

#include "cad/gxCadLayer.h"
#include "import/ioDwgConverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace TolvaneCadDocExportCommandsTest {

using namespace doctest;

namespace {
class ExportCommands : public DocumentTest {};

struct ExportCase {
    int command;
    const char* suffix;
    const char* leading; // the file's first bytes
};
const ExportCase kCases[] = {
    {kDocCmdExportEps, "eps", "%!PS-Adobe"},
    {kDocCmdExportAi, "ai", "%!PS-Adobe"},
    {kDocCmdExportDxf, "dxf", "999"},
};
} // namespace

TEST_F(ExportCommands, EachFormatIsWrittenWhereTheDialogSays) {
    QTemporaryDir folder;
    document->SetPathName(folder.filePath(QStringLiteral("job.gvx")));
    EXPECT_FALSE(IsEnabled(kDocCmdExportDxf)) << "nothing selected";
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    for (const ExportCase& c : kCases) {
        SCOPED_TRACE(c.suffix);
        const QString path = folder.filePath(QStringLiteral("out.") + QString::fromLatin1(c.suffix));
        hooks.fileAnswers.push_back(path);
        ASSERT_TRUE(RunCommand(c.command));
        ASSERT_FALSE(hooks.fileDialogs.empty());
        EXPECT_EQ(hooks.fileDialogs.back().fileName,
                  folder.filePath(QStringLiteral("job.") + QString::fromLatin1(c.suffix)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().trimmed().startsWith(c.leading));
    }
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(ExportCommands, AFileThatCannotBeWrittenIsNamedInTheMessage) {
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    const QString path = QStringLiteral("/nonexistent-folder/out.dxf");
    hooks.fileAnswers.push_back(path);
    ASSERT_TRUE(RunCommand(kDocCmdExportDxf));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Export Failed")));
    EXPECT_TRUE(hooks.boxes[0].text.contains(path));
}

// The DXF command's dialog also offers DWG: a ".dwg" name writes a Release 2000 DWG, and a DWG
// that cannot be checked (no converter) is refused with the reason in the message.
TEST_F(ExportCommands, ADwgNameInTheDxfDialogWritesADwgFile) {
    ASSERT_TRUE(ioDwgConverter().IsAvailable()) << "run `npm ci` in import/dwg";
    QTemporaryDir folder;
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    const QString path = folder.filePath(QStringLiteral("out.DWG"));
    hooks.fileAnswers.push_back(path);
    ASSERT_TRUE(RunCommand(kDocCmdExportDxf));
    ASSERT_FALSE(hooks.fileDialogs.empty());
    EXPECT_TRUE(hooks.fileDialogs.back().filter.contains(QStringLiteral("DWG Files (*.dwg)")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(6) == "AC1015");
    EXPECT_TRUE(hooks.boxes.empty());

    QTemporaryDir noConverter;
    qputenv("GRAVIX_DWG_CONVERTER_DIR", noConverter.path().toLocal8Bit());
    const QString refused = folder.filePath(QStringLiteral("refused.dwg"));
    hooks.fileAnswers.push_back(refused);
    ASSERT_TRUE(RunCommand(kDocCmdExportDxf));
    qunsetenv("GRAVIX_DWG_CONVERTER_DIR");
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Export Failed")));
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("The DWG file was not written")));
    EXPECT_FALSE(QFile::exists(refused));
}

} // namespace TolvaneCadDocExportCommandsTest
