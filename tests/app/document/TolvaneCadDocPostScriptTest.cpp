/*
 * Runs PostScript, EPS, AI and PDF files through the document's import and checks the layers, undo
 * steps and message boxes that result. The fixture supplies a temporary folder for the input files
 * and one set of converter options, which the tests pass to ImportPostScript or copy and alter.
 * Inputs are written by the program's own EPS writer, typed in as short PostScript programs, or
 * turned into PDF by the ps2pdf tool, which must be on the path. Failures are judged by the
 * recorded boxes, together with counts showing that the job kept its contents. The last test
 * compares the widths of imported text to find out which font the converter used.
 */
#include "DocumentTestSupport.h"
#include "app/document/TolvaneDocStrings.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "import/PScriptFonts.h"
#include "import/PScriptImporter.h"
#include "support/ChildFileNames.h"
#include "support/RecordingSink.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace TolvaneCadDocPostScriptTest {

using cadtest::Square;

// The options belong to the fixture, so a test that changes them, for instance to name a missing
// converter, does not affect the others.
class PostScriptImport : public doctest::DocumentTest {
protected:
    PostScriptImport() { options.includeFolder = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PSInclude"); }
    // Open and write share one check: && skips the write if the file did not open, and the length
    // comparison catches a short write. The file is closed on return, before a converter reads it.
    QString WriteFile(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    // Gives -1 when the layer is missing, so an import that was undone or refused can be told from
    // one that left an empty layer.
    int CountOn(const QString& layerName) {
        gxCadLayer* layer = document->GetLayerManager()->FindLayerByName(layerName);
        return layer ? layer->GetCount() : -1;
    }

    QTemporaryDir dir;
    PScriptConvertOptions options;
};

TEST_F(PostScriptImport, AnImportIsOneUndoStepOnItsOwnLayer) {
    zdContourGroup drawing;
    // The squares span x = 0 to 10 and 20 to 30, so the imported extents must be 30 wide. The
    // tolerance is loose because the coordinates pass through EPS text and the converter.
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
    // One undo removes the two contours and also the layer that the import made for them.
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore);
    EXPECT_EQ(CountOn(QStringLiteral("Import - logo")), -1);
}

TEST_F(PostScriptImport, PagesOfAPdfGoToOneLayerEach) {
    const QString ps = WriteFile("two.ps", "%!PS\nnewpath 10 10 moveto 50 10 lineto stroke showpage\n"
                                           "newpath 20 20 moveto 20 60 lineto stroke showpage\n");
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    // execute waits for the tool and returns its exit code, or a negative value if it could not
    // start or crashed, so 0 means that the PDF has been written.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ps2pdf"), {ps, pdf}), 0);
    // The name is empty and both result pointers are null: the caller need not take the extents or
    // the made objects, and the layers are named after the pages.
    ASSERT_TRUE(document->ImportPostScript(pdf, QString(), nullptr, nullptr, options));
    EXPECT_EQ(CountOn(QStringLiteral("Page 1")), 1);
    EXPECT_EQ(CountOn(QStringLiteral("Page 2")), 1);
}

TEST_F(PostScriptImport, NoVectorsOrAFailedConverterAreToldAndImportNothing) {
    // The program paints a 2 x 2 bitmap and draws no path, so the conversion has no vectors to
    // give.
    const QString image =
        WriteFile("image.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\n"
                               "8 8 scale 2 2 8 [2 0 0 2 0 0] {<00ff00ff>} image showpage\n");
    const int objectsBefore = document->GetLayerManager()->GetObjectCount();
    EXPECT_FALSE(document->ImportPostScript(image, QStringLiteral("image"), nullptr, nullptr, options));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("only bitmap data")));
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(image));

    // A program that cannot be started, as opposed to one that runs and rejects the file. The
    // message then ends at the error code, with no reason under it, which is why the whole text is
    // compared below.
    options.converter = QStringLiteral("gravix-no-such-converter");
    EXPECT_FALSE(document->ImportPostScript(image, QStringLiteral("image"), nullptr, nullptr, options));
    // The boxes add up over the test, so the second failure is found at index 1.
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("Failed to open EPS/AI/PDF file\nError Code 3"));
    EXPECT_EQ(document->GetLayerManager()->GetObjectCount(), objectsBefore);
    EXPECT_EQ(CountOn(QStringLiteral("Import - image")), -1);
}

// The converter reads a copy under a name of ours: whatever the file is called, it imports as any
// other, runs nothing, and leaves no private folder and no child behind.
TEST_F(PostScriptImport, AnyFileNameImportsAndRunsNothing) {
    zdContourGroup drawing;
    drawing.AddTail(Square(0, 0, 10));
    drawing.AddTail(Square(20, 0, 10));
    const QString plain = dir.filePath(QStringLiteral("plain.eps"));
    ASSERT_TRUE(drawing.WriteEps(plain, true));
    const QString plainPdf = dir.filePath(QStringLiteral("plain.pdf"));
    // The PDF is made once under a plain name, and the odd names are given to copies of it.
    // -dEPSCrop sizes the page to the drawing's bounding box.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ps2pdf"), {QStringLiteral("-dEPSCrop"), plain, plainPdf}), 0);
    const std::vector<QString>& every = childnames::HostileStems();
    const std::vector<QString> some = {every.front(), QStringLiteral("-leading dash"),
                                       QStringLiteral("new\nline")};
    // source is a reference to plain or plainPdf, so both strings must be declared before this
    // table and outlive it.
    const struct {
        const char* suffix;
        const QString& source;
        const std::vector<QString>& stems;
    } kinds[] = {
        {".ps", plain, every}, {".eps", plain, every}, {".ai", plain, some}, {".pdf", plainPdf, some}};
    childnames::ScopedChildFolders children;
    ASSERT_TRUE(children.IsValid());
    for (const auto& kind : kinds) {
        for (const QString& stem : kind.stems) {
            const QString name = stem + QLatin1String(kind.suffix);
            SCOPED_TRACE(name.toStdString());
            const QString path = dir.filePath(name);
            // QFile::copy does not overwrite, so the copy made for one name has to be removed
            // before the same path can be used again.
            ASSERT_TRUE(QFile::copy(kind.source, path));
            const int undoBefore = document->GetUndoManager().GetUndoCount();
            zeEntityGroup made;
            EXPECT_TRUE(document->ImportPostScript(path, QStringLiteral("named"), nullptr, &made, options));
            EXPECT_EQ(made.GetCount(), 2);
            EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
            // GoogleTest evaluates the streamed text just when the check fails, so back() is not
            // called on an empty list.
            EXPECT_TRUE(hooks.boxes.empty()) << hooks.boxes.back().text.toStdString();
            EXPECT_EQ(children.LeftInCurrent(), QStringList()) << "a child ran what the name holds";
            EXPECT_EQ(children.LeftInTemp(), QStringList()) << "the private folder is removed";
            EXPECT_EQ(childnames::ProcessesMentioning(children.TempPath()), QStringList());
            // Each import is given the name "named". Undoing it takes its layer away, so the next
            // file starts from the same job instead of meeting the last one's objects.
            document->OnEditUndo(kDocCmdEditUndo);
            hooks.boxes.clear();
            ASSERT_TRUE(QFile::remove(path));
        }
    }
}

// A failed conversion names the converter's reason under the program's message, and the job
// keeps what it had.
TEST_F(PostScriptImport, AFailedConversionNamesTheConvertersReason) {
    const QString broken =
        WriteFile("broken.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\ngravix_no_such_operator\n");
    // Gives the job something to lose, so unchanged counts mean more than that an empty job stayed
    // empty.
    PutContour(ActiveLayer(), Square(0, 0, 10));
    // Clears the flag after the setup, so that a set flag at the end could come just from the
    // failed import.
    document->SetModifiedFlag(false);
    const int objectsBefore = document->GetLayerManager()->GetObjectCount();
    const int layersBefore = document->GetLayerManager()->GetCount();
    childnames::ScopedChildFolders children;
    EXPECT_FALSE(document->ImportPostScript(broken, QStringLiteral("broken"), nullptr, nullptr, options));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    const QString text = hooks.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Failed to open EPS/AI/PDF file\nError Code 3\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("undefined"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("gravix_no_such_operator"))) << text.toStdString();
    // The program's own two lines account for two of the line breaks, which leaves at most six for
    // the converter's reason.
    EXPECT_LE(text.count(QLatin1Char('\n')), 8) << "the reason, not the converter's stack dumps";
    EXPECT_EQ(document->GetLayerManager()->GetObjectCount(), objectsBefore);
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(children.LeftInTemp(), QStringList());
    EXPECT_EQ(childnames::ProcessesMentioning(children.TempPath()), QStringList());
}

} // namespace TolvaneCadDocPostScriptTest

namespace TolvaneCadDocPostScriptTest {

// A file naming Helvetica gets our Type 42 font only where the system has no Helvetica of its
// own.  To tell the fonts apart by their widths alone, one "Helvetica" of ours is made from a
// monospaced font.
TEST_F(PostScriptImport, AStandardFontTheSystemLacksComesFromOurTypeFortyTwoFont) {
    const QString sans = FontconfigTrueTypeFile(kPScriptStandardFonts[4]);
    const QString mono = FontconfigTrueTypeFile(kPScriptStandardFonts[0]);
    if (sans.isEmpty() || mono.isEmpty())
        GTEST_SKIP() << "Liberation Sans and Mono (fonts-liberation2) are not installed";
    // The table is used by position, so this makes sure that entry 4 is the font named in the
    // PostScript text below.
    ASSERT_STREQ(kPScriptStandardFonts[4].postScriptName, "Helvetica");
    const QString text = WriteFile("text.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 600 200\n"
                                               "/Helvetica findfont 100 scalefont setfont\n"
                                               "10 50 moveto (iiiiiiii) show showpage\n");
    QTemporaryDir fonts;
    const QString helvetica = PScriptFontFile(fonts.path(), kPScriptStandardFonts[4]);
    // Builds a font called Helvetica from the given source, imports the same text with it on offer
    // and returns the imported width. The installed callback tells the importer whether the system
    // already has a font. Each run is undone, so the three widths come from equal starting states.
    const auto importedWidth = [&](const QString& source, const PScriptFontInstalled& installed) {
        RecordingSink sink;
        // The path is the same for each run, so the font of the run before is removed first and
        // cannot be measured by mistake.
        QFile::remove(helvetica);
        EXPECT_TRUE(ConvertTrueTypeFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), source,
                                        helvetica, sink));
        PScriptConvertOptions fontOptions = options;
        fontOptions.fontFolder = fonts.path();
        fontOptions.fontInstalled = installed;
        geBox2 extents;
        zeEntityGroup made;
        EXPECT_TRUE(document->ImportPostScript(text, QStringLiteral("text"), &extents, &made, fontOptions));
        EXPECT_GT(made.GetCount(), 0);
        document->OnEditUndo(kDocCmdEditUndo);
        return extents.max.x - extents.min.x;
    };
    const PScriptFontInstalled none = [](const char*) { return false; };
    // The font on offer is monospaced, but the real font lookup is used. If ours were wrongly
    // preferred, this width would equal ourMono and the first comparison below would fail.
    const double system = importedWidth(mono, FontconfigHasPostScriptFont);
    const double ourMono = importedWidth(mono, none);
    const double ourSans = importedWidth(sans, none);
    // Eight i at 100 points: about 160 points in Helvetica's widths, 460 in a monospaced font's.
    EXPECT_GT(ourMono, 2.5 * system);
    // By the estimate above, 460 / 160 is about 2.9, which clears the factor of 2.5. Built from
    // the sans font, our Helvetica has to match the system's width to within 5 percent.
    EXPECT_NEAR(ourSans / system, 1.0, 0.05);
    EXPECT_TRUE(hooks.boxes.empty());
}

} // namespace TolvaneCadDocPostScriptTest
