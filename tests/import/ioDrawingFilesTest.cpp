// Around the import: which reader a path goes to, the job block made from a drawing, and the
// merge of imported layers into the document's.
#include "ImportTestSupport.h"

#include "import/ioDrawingFiles.h"
#include "machining/mcMaterialBlock.h"

using namespace importtest;

namespace {

struct KindCase {
    const char* path;
    ioDrawingFileKind kind;
};

// The extension decides, ignoring case: a DXF in a folder named "x.ai" is no PostScript, and
// ".Eps" is.
TEST(ioDrawingFileKindOf, TakesTheExtensionIgnoringCase) {
    const KindCase cases[] = {
        {"/home/me/x.ai/drawing.dxf", ioDrawingFileKind::Dxf},
        {"/home/me/drawing.Eps", ioDrawingFileKind::PostScript},
        {"C:/work/LOGO.AI", ioDrawingFileKind::PostScript},
        {"plan.PDF", ioDrawingFileKind::PostScript},
        {"/data/plan.DXF", ioDrawingFileKind::Dxf},
        {"/data/plan.dwg", ioDrawingFileKind::Dwg},
        {"/data/job.GVX", ioDrawingFileKind::Project},
        {"/data/a.pdf.d/notes", ioDrawingFileKind::Other},
        {"/data/archive.dxf.bak", ioDrawingFileKind::Other},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(ioDrawingFileKindOf(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST(ioMakeMaterialFromDrawing, CoversTheExtentsWithTheJobThickness) {
    mcMaterialBlock mm;
    EXPECT_EQ(ioMakeMaterialFromDrawing(geBox2(gePoint2(10, 20), gePoint2(110, 70)), true, Z_TOP, mm),
              ioMaterialFromDrawing::Made);
    EXPECT_TRUE(mm.IsInMM());
    EXPECT_DOUBLE_EQ(mm.GetWidth(), 100.0);
    EXPECT_DOUBLE_EQ(mm.GetHeight(), 50.0);
    EXPECT_DOUBLE_EQ(mm.GetThickness(), 25.0);
    EXPECT_EQ(mm.GetBox().min.x, 10.0);
    EXPECT_EQ(mm.GetBox().min.y, 20.0);
    EXPECT_EQ(mm.GetXYOrigin(), BLC);

    mcMaterialBlock inch;
    EXPECT_EQ(ioMakeMaterialFromDrawing(geBox2(gePoint2(0, 0), gePoint2(2, 1)), false, Z_BOTTOM, inch),
              ioMaterialFromDrawing::Made);
    EXPECT_FALSE(inch.IsInMM());
    EXPECT_DOUBLE_EQ(inch.GetThickness(), 1.0);
    EXPECT_EQ(inch.GetZOrigin(), Z_BOTTOM);
}

// A drawing of one straight line used to give a block of width or height 0: the zero side is
// padded, centred on the line.
TEST(ioMakeMaterialFromDrawing, StraightLineIsPadded) {
    mcMaterialBlock block;
    EXPECT_EQ(ioMakeMaterialFromDrawing(geBox2(gePoint2(0, 5), gePoint2(40, 5)), true, Z_TOP, block),
              ioMaterialFromDrawing::Padded);
    EXPECT_DOUBLE_EQ(block.GetWidth(), 40.0);
    EXPECT_DOUBLE_EQ(block.GetHeight(), kIoDrawingJobPaddingMM);
    EXPECT_DOUBLE_EQ(block.GetBox().min.y, 5.0 - kIoDrawingJobPaddingMM / 2.0);

    mcMaterialBlock vertical;
    EXPECT_EQ(ioMakeMaterialFromDrawing(geBox2(gePoint2(3, 0), gePoint2(3, 2)), false, Z_TOP, vertical),
              ioMaterialFromDrawing::Padded);
    EXPECT_DOUBLE_EQ(vertical.GetWidth(), kIoDrawingJobPaddingInch);
}

TEST(ioMakeMaterialFromDrawing, PointOrNothingIsRefusedAndLeavesTheBlock) {
    mcMaterialBlock block;
    EXPECT_EQ(ioMakeMaterialFromDrawing(geBox2(), true, Z_TOP, block), ioMaterialFromDrawing::Refused);
    EXPECT_EQ(ioMakeMaterialFromDrawing(geBox2(gePoint2(1, 1), gePoint2(1, 1)), true, Z_TOP, block),
              ioMaterialFromDrawing::Refused);
    EXPECT_TRUE(block.IsEmpty());
}

// Same-named layers (letter case counting) take the imported objects; other layers move over
// whole.
TEST(ioMergeImportedLayers, SameNamedLayersTakeTheObjects) {
    odaDwgImporter importer;
    ASSERT_TRUE(importer.Import(Fixture("lines_two_layers.dxf"), {}));
    gxCadLayerManager document;
    document.AddLayer(std::make_unique<gxCadLayer>(QStringLiteral("A")), -1);
    document.AddLayer(std::make_unique<gxCadLayer>(QStringLiteral("b")), -1);
    const int documentLayers = document.GetCount();

    const ioMergeResult merged = ioMergeImportedLayers(*importer.GetLayerManager(), document);
    EXPECT_EQ(merged.objects.size(), 2u);
    EXPECT_TRUE(importer.GetLayerManager()->IsEmpty());
    EXPECT_EQ(document.FindLayerByName(QStringLiteral("A"))->GetCount(), 1);
    EXPECT_EQ(document.FindLayerByName(QStringLiteral("b"))->GetCount(), 0);
    ASSERT_NE(document.FindLayerByName(QStringLiteral("B")), nullptr);
    EXPECT_EQ(document.FindLayerByName(QStringLiteral("B"))->GetCount(), 1);
    EXPECT_EQ(document.GetCount(), documentLayers + int(merged.newLayers.size()));
    for (gxCadLayer* layer : merged.newLayers)
        EXPECT_EQ(layer->GetManager(), &document);
}

} // namespace
