#include "DocumentTestSupport.h"
#include "app/document/TolvaneDocStrings.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "import/PScriptImporter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace TolvaneCadDocPostScriptTest {

using cadtest::Square;

class PostScriptImport : public doctest::DocumentTest {
protected:
    PostScriptImport() { options.includeFolder = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PSInclude"); }
    QString WriteFile(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    int CountOn(const QString& layerName) {
        gxCadLayer* layer = document->GetLayerManager()->FindLayerByName(layerName);
        return layer ? layer->GetCount() : -1;
    }

    QTemporaryDir dir;
    PScriptConvertOptions options;
};

TEST_F(PostScriptImport, AnImportIsOneUndoStepOnItsOwnLayer) {
    zdContourGroup drawing;
    drawing.AddTail(Square(0, 0, 10));
    drawing.AddTail(Square(20, 0, 10));
    const QString eps = dir.filePath(QStringLiteral("logo.eps"));
    ASSERT_TRUE(drawing.WriteEps(eps, true));
    const int layersBefore = document->GetLayerManager()->GetCount();

    zeEntityGroup made;
    geBox2 extents;
    ASSERT_TRUE(document->ImportPostScript(eps, QStringLiteral("logo"), &extents, &made, options));
    EXPECT_EQ(CountOn(QStringLiteral("Import - logo")), 2);
    EXPECT_EQ(made.GetCount(), 2);
    EXPECT_NEAR(extents.max.x - extents.min.x, 30.0, 1e-3);
    EXPECT_TRUE(hooks.boxes.empty());

    document->OnEditUndo(kDocCmdEditUndo);
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore);
    EXPECT_EQ(CountOn(QStringLiteral("Import - logo")), -1);
}

TEST_F(PostScriptImport, PagesOfAPdfGoToOneLayerEach) {
    const QString ps = WriteFile("two.ps", "%!PS\nnewpath 10 10 moveto 50 10 lineto stroke showpage\n"
                                           "newpath 20 20 moveto 20 60 lineto stroke showpage\n");
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ps2pdf"), {ps, pdf}), 0);
    ASSERT_TRUE(document->ImportPostScript(pdf, QString(), nullptr, nullptr, options));
    EXPECT_EQ(CountOn(QStringLiteral("Page 1")), 1);
    EXPECT_EQ(CountOn(QStringLiteral("Page 2")), 1);
}

TEST_F(PostScriptImport, NoVectorsOrAFailedConverterAreToldAndImportNothing) {
    const QString image =
        WriteFile("image.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\n"
                               "8 8 scale 2 2 8 [2 0 0 2 0 0] {<00ff00ff>} image showpage\n");
    const int objectsBefore = document->GetLayerManager()->GetObjectCount();
    EXPECT_FALSE(document->ImportPostScript(image, QStringLiteral("image"), nullptr, nullptr, options));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("only bitmap data")));
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(image));

    options.converter = QStringLiteral("gravix-no-such-converter");
    EXPECT_FALSE(document->ImportPostScript(image, QStringLiteral("image"), nullptr, nullptr, options));
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("Failed to open EPS/AI/PDF file\nError Code 3"));
    EXPECT_EQ(document->GetLayerManager()->GetObjectCount(), objectsBefore);
    EXPECT_EQ(CountOn(QStringLiteral("Import - image")), -1);
}

} // namespace TolvaneCadDocPostScriptTest
