// Damage a normal read stops at and a recover read repairs: declared counts, self-inserting
// blocks, audit texts.
#include "ImportTestSupport.h"

#include "import/OdGiConveyorGeometryDumper.h"
#include "import/ioDxfInsertExpansion.h"
#include "import/ioDxfReader.h"
#include "import/ioDxfVectoriser.h"
#include "import/odaAuditInfo.h"

#include <QFile>

using namespace importtest;

namespace {

QByteArray Entities(const QByteArray& body, const QByteArray& blocks = {}, const QByteArray& tables = {}) {
    QByteArray out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n";
    if (!tables.isEmpty())
        out += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
    if (!blocks.isEmpty())
        out += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    return out + "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

QByteArray LwSquare(const QByteArray& declaredCount) {
    return "0\nLWPOLYLINE\n8\nCUT\n90\n" + declaredCount +
           "\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n";
}

bool HasRow(const odaAuditReportList& rows, const QString& name, const QString& value) {
    for (const odaAuditReport& r : rows)
        if (r.name == name && r.value == value)
            return true;
    return false;
}

odaImportOptions Recover() {
    odaImportOptions options;
    options.recover = true;
    return options;
}

struct CountCase {
    const char* name;
    const char* declared;
};

class DeclaredVertexCount : public ::testing::TestWithParam<CountCase> {};

// A count the file cannot hold made dxflib allocate without bound (and throw out of memory); an
// under-declared one made it drop the vertices beyond.  The normal read stops with a message;
// the recover read takes the vertices present and reports the repair.
TEST_P(DeclaredVertexCount, NormalReadStopsRecoverReadTakesTheVerticesPresent) {
    const QByteArray dxf = Entities(LwSquare(GetParam().declared));
    odaDwgImporter normal;
    EXPECT_FALSE(normal.ImportDxfData(dxf, {}));
    EXPECT_EQ(normal.Status(), odaImportStatus::Damaged);
    EXPECT_TRUE(normal.ErrorText().contains(QStringLiteral("vertex count")))
        << normal.ErrorText().toStdString();

    odaDwgImporter recovered;
    ASSERT_TRUE(recovered.ImportDxfData(dxf, Recover())) << recovered.ErrorText().toStdString();
    const auto all = AllContours(*recovered.GetLayerManager());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetSpanCount(), 4);
    EXPECT_TRUE(all[0]->IsClosed());
    EXPECT_TRUE(HasRow(recovered.AuditReports(), QStringLiteral("LWPOLYLINE vertex count"),
                       QString::fromLatin1(GetParam().declared)));
}

INSTANTIATE_TEST_SUITE_P(Counts, DeclaredVertexCount,
                         ::testing::Values(CountCase{"Huge", "2000000000"},
                                           CountCase{"Overflowing", "1073741825"},
                                           CountCase{"UnderDeclared", "2"}, CountCase{"Negative", "-5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ioDxfScanner, SplineCountsFollowTheItemsPresent) {
    const QByteArray spline = "0\nSPLINE\n8\nC\n70\n8\n71\n1\n72\n999999999\n73\n2\n74\n0\n"
                              "40\n0\n40\n0\n40\n1\n40\n1\n10\n0\n20\n0\n30\n0\n10\n5\n20\n5\n30\n0\n";
    odaDwgImporter recovered;
    ASSERT_TRUE(recovered.ImportDxfData(Entities(spline), Recover()));
    EXPECT_TRUE(
        HasRow(recovered.AuditReports(), QStringLiteral("SPLINE knot count"), QStringLiteral("999999999")));
    const geBox2 box = recovered.Extents();
    EXPECT_NEAR(box.max.x, 5.0, 1e-9);
    EXPECT_NEAR(box.max.y, 5.0, 1e-9);
}

const QByteArray kLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n";

// A block that inserts itself (directly or through another) used to recurse without end.
TEST(ioDxfVectoriser, SelfInsertingBlocksAreDrawnOnceAndReported) {
    const QByteArray blocks =
        "0\nBLOCK\n8\n0\n2\nSELF\n70\n0\n10\n0\n20\n0\n" + kLine +
        "0\nINSERT\n8\n0\n2\nSELF\n10\n5\n20\n0\n0\nENDBLK\n"
        "0\nBLOCK\n8\n0\n2\nPING\n70\n0\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\npong\n10\n0\n20\n1\n0\nENDBLK\n"
        "0\nBLOCK\n8\n0\n2\nPONG\n70\n0\n10\n0\n20\n0\n" +
        kLine + "0\nINSERT\n8\n0\n2\nPING\n10\n0\n20\n1\n0\nENDBLK\n";
    const QByteArray body =
        "0\nINSERT\n8\nA\n2\nSELF\n10\n0\n20\n0\n0\nINSERT\n8\nB\n2\nPING\n10\n0\n20\n10\n";
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(Entities(body, blocks), Recover()))
        << importer.ErrorText().toStdString();
    // SELF draws its line, then its inner SELF is refused; PING draws PONG's line, whose PING
    // is refused.  Block names compare ignoring case ("pong").
    EXPECT_EQ(Contours(*importer.GetLayerManager()->FindLayerByName(QStringLiteral("A"))).size(), 1u);
    EXPECT_EQ(Contours(*importer.GetLayerManager()->FindLayerByName(QStringLiteral("B"))).size(), 1u);
    EXPECT_TRUE(HasRow(importer.AuditReports(), QStringLiteral("INSERT"), QStringLiteral("SELF")));
    EXPECT_TRUE(HasRow(importer.AuditReports(), QStringLiteral("INSERT"), QStringLiteral("PING")));
}

// An array of a block that refuses its own insert met the refusal at every instance, and the
// audit listed it as often (a 10 KB drawing gave a million rows): each finding is listed once.
TEST(ioDxfVectoriser, EachFindingIsReportedOnceHoweverOftenItsBlockIsDrawn) {
    const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nSELF\n70\n0\n10\n0\n20\n0\n" + kLine +
                              "0\nINSERT\n8\n0\n2\nSELF\n10\n5\n20\n0\n"
                              "0\nINSERT\n8\n0\n2\nNOWHERE\n10\n5\n20\n0\n0\nENDBLK\n";
    const QByteArray body = "0\nINSERT\n8\nA\n2\nSELF\n10\n0\n20\n0\n70\n30\n71\n30\n44\n20\n45\n20\n";
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(Entities(body, blocks), Recover()))
        << importer.ErrorText().toStdString();
    EXPECT_EQ(Contours(*importer.GetLayerManager()->FindLayerByName(QStringLiteral("A"))).size(), 900u);
    int selfRows = 0, missingRows = 0;
    for (const odaAuditReport& row : importer.AuditReports()) {
        selfRows += row.value == QStringLiteral("SELF");
        missingRows += row.value == QStringLiteral("NOWHERE");
    }
    EXPECT_EQ(selfRows, 1);
    EXPECT_EQ(missingRows, 1);
}

TEST(ioDxfVectoriser, NestingBeyondTheDepthLimitIsCutAndReported) {
    QByteArray blocks;
    const int chain = kIoMaxInsertDepth + 8;
    for (int i = 0; i < chain; ++i) {
        blocks += "0\nBLOCK\n8\n0\n2\nB" + QByteArray::number(i) + "\n70\n0\n10\n0\n20\n0\n" + kLine;
        if (i + 1 < chain)
            blocks += "0\nINSERT\n8\n0\n2\nB" + QByteArray::number(i + 1) + "\n10\n0\n20\n1\n";
        blocks += "0\nENDBLK\n";
    }
    odaDwgImporter importer;
    ASSERT_TRUE(
        importer.ImportDxfData(Entities("0\nINSERT\n8\nN\n2\nB0\n10\n0\n20\n0\n", blocks), Recover()));
    EXPECT_EQ(Contours(*importer.GetLayerManager()->FindLayerByName(QStringLiteral("N"))).size(),
              size_t(kIoMaxInsertDepth));
    EXPECT_FALSE(importer.AuditReports().empty());
}

TEST(ioDxfVectoriser, ArraysBeyondTheInstanceBudgetAreRefused) {
    const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nDOT\n70\n0\n10\n0\n20\n0\n" + kLine + "0\nENDBLK\n";
    ioDxfDrawing drawing;
    ioDxfReader reader(nullptr, false);
    ASSERT_TRUE(reader.Read(Entities("0\nINSERT\n8\nX\n2\nDOT\n10\n0\n20\n0\n70\n30000\n71\n30000\n", blocks),
                            drawing));
    gxCadLayerManager manager;
    OdGiConveyorGeometryDumper sink(&manager, true);
    ioVectoriseOptions options;
    options.limits.maxInsertInstances = 1000;
    ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
    EXPECT_FALSE(vectoriser.Run());
    EXPECT_TRUE(vectoriser.ErrorText().contains(QStringLiteral("block instances")));
}

// Inserts whose nesting and arrays multiply past a budget are refused before anything is drawn,
// with the message a drawing that fills the budget gets; the drawing's own entities count too.
TEST(ioDxfVectoriser, InsertsExpandingPastABudgetAreRefusedBeforeDrawing) {
    const QByteArray dot = "0\nBLOCK\n8\n0\n2\nDOT\n70\n0\n10\n0\n20\n0\n" + kLine + "0\nENDBLK\n";
    // ROW: 100 columns of DOT; GRID: 100 rows of ROW.  One GRID is 10,101 instances (itself,
    // 100 ROWs, 10,000 DOTs) and 20,000 points.
    const QByteArray nested = dot + "0\nBLOCK\n8\n0\n2\nROW\n70\n0\n10\n0\n20\n0\n"
                                    "0\nINSERT\n8\n0\n2\nDOT\n10\n0\n20\n0\n70\n100\n44\n1\n0\nENDBLK\n"
                                    "0\nBLOCK\n8\n0\n2\nGRID\n70\n0\n10\n0\n20\n0\n"
                                    "0\nINSERT\n8\n0\n2\nROW\n10\n0\n20\n0\n71\n100\n45\n1\n0\nENDBLK\n";
    const QByteArray grid = "0\nINSERT\n8\nX\n2\nGRID\n10\n0\n20\n0\n";
    // LOOP inserts itself; ROWS draws an array of DOT and a LOOP.  The array counts although ROWS
    // inserts a block on a cycle: one ROWS is 1 + columns x rows + 1 instances.
    const auto loopAndRows = [&dot](int side) {
        return dot + "0\nBLOCK\n8\n0\n2\nLOOP\n70\n0\n10\n0\n20\n0\n" + kLine +
               "0\nINSERT\n8\n0\n2\nLOOP\n10\n0\n20\n0\n0\nENDBLK\n"
               "0\nBLOCK\n8\n0\n2\nROWS\n70\n0\n10\n0\n20\n0\n"
               "0\nINSERT\n8\n0\n2\nDOT\n10\n0\n20\n0\n70\n" +
               QByteArray::number(side) + "\n71\n" + QByteArray::number(side) +
               "\n0\nINSERT\n8\n0\n2\nLOOP\n10\n0\n20\n0\n0\nENDBLK\n";
    };
    const QByteArray rows = "0\nINSERT\n8\nX\n2\nROWS\n10\n0\n20\n0\n";
    // PING draws a line and an array of PONG; PONG draws a line and PING, which is on the path
    // then: one PING is 1 + columns x rows instances.
    const auto pingPong = [](int side) {
        return "0\nBLOCK\n8\n0\n2\nPING\n70\n0\n10\n0\n20\n0\n" + kLine +
               "0\nINSERT\n8\n0\n2\nPONG\n10\n0\n20\n0\n70\n" + QByteArray::number(side) + "\n71\n" +
               QByteArray::number(side) +
               "\n0\nENDBLK\n"
               "0\nBLOCK\n8\n0\n2\nPONG\n70\n0\n10\n0\n20\n0\n" +
               kLine + "0\nINSERT\n8\n0\n2\nPING\n10\n0\n20\n0\n0\nENDBLK\n";
    };
    const QByteArray ping = "0\nINSERT\n8\nX\n2\nPING\n10\n0\n20\n0\n";
    struct Case {
        const char* what;
        QByteArray blocks, body, tables;
        long long maxInstances, maxPoints;
        const char* refusal; // null: drawn
    };
    const Case cases[] = {
        {"an array of 30,000 x 30,000",
         dot,
         "0\nINSERT\n8\nX\n2\nDOT\n10\n0\n20\n0\n70\n30000\n71\n30000\n",
         {},
         kIoMaxInsertInstances,
         kIoMaxOutputPoints,
         "block instances"},
        {"nested arrays past the instances", nested, grid, {}, 10'100, kIoMaxOutputPoints, "block instances"},
        {"nested arrays past the points", nested, grid, {}, kIoMaxInsertInstances, 19'999, "points"},
        {"nested arrays within both", nested, grid, {}, 10'101, 20'000, nullptr},
        {"an array beside a self-inserting block",
         loopAndRows(1000),
         rows,
         {},
         kIoMaxInsertInstances,
         kIoMaxOutputPoints,
         "block instances"},
        {"an array beside a self-inserting block, within both", loopAndRows(10), rows, {}, 102, 202, nullptr},
        {"an array of a block that inserts the first",
         pingPong(1000),
         ping,
         {},
         kIoMaxInsertInstances,
         kIoMaxOutputPoints,
         "block instances"},
        {"an array of a block that inserts the first, past the points",
         pingPong(10),
         ping,
         {},
         101,
         201,
         "points"},
        {"an array of a block that inserts the first, within both",
         pingPong(10),
         ping,
         {},
         101,
         202,
         nullptr},
        // An insert on a frozen layer draws nothing, so its arrays count nothing.
        {"nested arrays on a frozen layer", nested, grid,
         "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nX\n70\n1\n62\n7\n0\nENDTAB\n", 10, 10, nullptr},
    };
    for (const Case& c : cases) {
        ioDxfDrawing drawing;
        ioDxfReader reader(nullptr, false);
        ASSERT_TRUE(reader.Read(Entities(c.body, c.blocks, c.tables), drawing)) << c.what;
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioVectoriseOptions options;
        options.limits.maxInsertInstances = c.maxInstances;
        options.limits.maxOutputPoints = c.maxPoints;
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
        const bool drawn = vectoriser.Run();
        sink.FlushPending();
        if (!c.refusal) {
            EXPECT_TRUE(drawn) << c.what << ": " << vectoriser.ErrorText().toStdString();
            continue;
        }
        EXPECT_FALSE(drawn) << c.what;
        EXPECT_TRUE(vectoriser.ErrorText().contains(QString::fromLatin1(c.refusal))) << c.what;
        EXPECT_EQ(vectoriser.OutputPoints(), 0) << c.what << ": refused before drawing";
        EXPECT_TRUE(AllContours(manager).empty()) << c.what;
    }
}

// The test drawing, read with and without recovery, is refused by the vectoriser with the refusal
// before it draws anything (or by the reader).
void ExpectRefusedBeforeDrawing(const char* name, const char* refusal) {
    QFile file(TestData(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    int read = 0;
    for (const bool recover : {false, true}) {
        ioDxfDrawing drawing;
        ioDxfReader reader(nullptr, recover);
        if (!reader.Read(bytes, drawing))
            continue; // refused by the reader: nothing drawn either
        ++read;
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, {});
        EXPECT_FALSE(vectoriser.Run()) << name << " " << recover;
        EXPECT_TRUE(vectoriser.ErrorText().contains(QString::fromLatin1(refusal))) << name << " " << recover;
        EXPECT_EQ(vectoriser.OutputPoints(), 0) << name << " " << recover;
    }
    EXPECT_GE(read, 1) << name;
}

// A 7 KB drawing whose block inserts itself through nested arrays: refused at once, not after
// filling the output budget.
// An import's limits reach the drawing: a caller that asks for smaller ones (the fuzz targets)
// has the same drawing refused by the same checks, and the defaults still draw it.
TEST(odaDwgImporter, TheImportsLimitsReachTheDrawing) {
    const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nDOT\n70\n0\n10\n0\n20\n0\n" + kLine + "0\nENDBLK\n";
    const QByteArray drawing =
        Entities("0\nINSERT\n8\nX\n2\nDOT\n10\n0\n20\n0\n70\n20\n71\n20\n" // 400 lines
                 "0\nELLIPSE\n8\nX\n10\n0\n20\n0\n11\n1000\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307\n",
                 blocks);
    struct Case {
        const char* what;
        long long maxPoints, maxInstances;
        const char* refusal; // null: drawn
    };
    const Case cases[] = {
        {"the defaults", kIoMaxOutputPoints, kIoMaxInsertInstances, nullptr},
        {"fewer instances", kIoMaxOutputPoints, 100, "more than 100 block instances"},
        {"fewer points under the inserts", 500, kIoMaxInsertInstances, "more than 500 points"},
        {"fewer points at the top level", 1000, kIoMaxInsertInstances, "more than 1000 points"},
    };
    for (const bool fromDwg : {false, true}) {
        for (const Case& c : cases) {
            odaDwgImporter importer;
            odaImportOptions options;
            options.jobInMM = true;
            options.limits.maxOutputPoints = c.maxPoints;
            options.limits.maxInsertInstances = c.maxInstances;
            const bool imported = importer.ImportDxfData(
                drawing, options, fromDwg ? odaDxfOrigin::DwgConversion : odaDxfOrigin::DxfFile);
            if (!c.refusal) {
                EXPECT_TRUE(imported) << c.what << ": " << importer.ErrorText().toStdString();
                continue;
            }
            EXPECT_FALSE(imported) << c.what;
            EXPECT_EQ(importer.Status(), odaImportStatus::TooLarge) << c.what;
            EXPECT_TRUE(importer.ErrorText().contains(QLatin1String(c.refusal)))
                << c.what << ": " << importer.ErrorText().toStdString();
        }
    }
}

TEST(ioDxfVectoriser, MutatedDrawingOfNestedArraysIsRefusedBeforeDrawing) {
    ExpectRefusedBeforeDrawing("dwg/mutated-nested-arrays.dxf", "it is not imported");
}

// Drawings the fuzzer made whose self-inserting blocks lie beside arrays, or insert each other
// in groups through arrays, that expand past the budget along the path the drawing takes: they
// took half a minute to refuse (the first listing a million audit rows).  Refused at once.
TEST(ioDxfVectoriser, MutatedDrawingsOfArraysAmongSelfInsertingBlocksAreRefusedBeforeDrawing) {
    for (const char* name : {"dwg/mutated-self-inserting-arrays.dxf", "dwg/mutated-self-inserting-groups.dxf",
                             "dwg/mutated-self-inserting-group-arrays.dxf"}) {
        QFile file(TestData(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        int read = 0;
        for (const bool recover : {false, true}) {
            ioDxfDrawing drawing;
            odaAuditReportCollector collector;
            odaAuditInfo audit(&collector);
            ioDxfReader reader(&audit, recover);
            if (!reader.Read(bytes, drawing))
                continue; // refused by the reader: nothing drawn either
            ++read;
            const size_t readRows = collector.Reports().size();
            gxCadLayerManager manager;
            OdGiConveyorGeometryDumper sink(&manager, true);
            ioDxfVectoriser vectoriser(drawing, sink, &audit, {});
            EXPECT_FALSE(vectoriser.Run()) << name << " " << recover;
            EXPECT_TRUE(vectoriser.ErrorText().contains(QStringLiteral("it is not imported")))
                << name << " " << recover;
            EXPECT_EQ(vectoriser.OutputPoints(), 0) << name << " " << recover;
            EXPECT_EQ(collector.Reports().size(), readRows)
                << name << " " << recover << ": nothing drawn to report";
        }
        EXPECT_GE(read, 1) << name;
    }
}

// A drawing the fuzzer made whose insert draws copies of a block scaled unevenly (1 x 0.2): its
// arcs become ellipses cut into thousands of chords each.  Counted as two points an arc, it
// passed the reckoning and drew 5,000,000 points before the budget stopped it (half a minute
// in the fuzz build).  Refused at once.
TEST(ioDxfVectoriser, MutatedDrawingOfUnevenlyScaledArcsIsRefusedBeforeDrawing) {
    ExpectRefusedBeforeDrawing("dwg/budget/mutated-unevenly-scaled-arcs.dxf", "points; it is not imported");
}

// Circles and arcs an insert scales unevenly count the chords they are cut into, and no more:
// a drawing at the budget under that scale is still drawn, one point over it is refused before
// anything is drawn.
TEST(ioDxfVectoriser, UnevenlyScaledArcsCountTheirChordsBeforeDrawing) {
    const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nRING\n70\n0\n10\n0\n20\n0\n"
                              "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n100\n"
                              "0\nARC\n8\n0\n10\n0\n20\n0\n40\n100\n50\n0\n51\n90\n0\nENDBLK\n";
    const QByteArray body = "0\nINSERT\n8\n0\n2\nRING\n10\n0\n20\n0\n41\n1\n42\n0.2\n70\n3\n71\n2\n";
    // What the drawing makes when drawn without a budget.
    long long drawn = 0;
    {
        ioDxfDrawing drawing;
        ASSERT_TRUE(ioDxfReader(nullptr, false).Read(Entities(body, blocks), drawing));
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, {});
        ASSERT_TRUE(vectoriser.Run());
        drawn = vectoriser.OutputPoints();
    }
    ASSERT_GT(drawn, 6 * 100) << "sampled, not kept as circles and arcs";
    // What the reckoning counts: the chords, a lower bound of what is drawn, far above the
    // 6 x (4 + 2) points of circles and arcs kept whole.
    ioDxfDrawing counted;
    ASSERT_TRUE(ioDxfReader(nullptr, false).Read(Entities(body, blocks), counted));
    ioDxfInsertExpansion expansion(
        counted, [](std::string_view) { return true; }, kIoMaxInsertDepth, 1.0, kIoCurveDeviationMM,
        double(kIoMaxOutputPoints));
    const double reckoned = expansion.OfModelSpace().points;
    EXPECT_LE(reckoned, double(drawn));
    EXPECT_GT(reckoned, 0.9 * double(drawn));
    for (const long long budget : {drawn, (long long)reckoned - 1}) {
        ioDxfDrawing drawing;
        ASSERT_TRUE(ioDxfReader(nullptr, false).Read(Entities(body, blocks), drawing));
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioVectoriseOptions options;
        options.limits.maxOutputPoints = budget;
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
        EXPECT_EQ(vectoriser.Run(), budget == drawn) << budget;
        if (budget != drawn) {
            EXPECT_EQ(vectoriser.OutputPoints(), 0) << "refused before drawing";
        }
    }
}

// Drawings whose inserts draw 10 x 10 copies of 10 x 10 copies of a block scaled 1 x 0.2 that
// holds an ellipse, a bulged polyline or two splines: each copy is cut into thousands of chords.
// Counted at their fewest points they passed the reckoning and drew 5,000,000 points before the
// budget stopped them.  Refused at once, read as a drawing and as the DWG converter's result.
TEST(ioDxfVectoriser, DrawingsOfUnevenlyScaledEllipsesBulgesAndSplinesAreRefusedBeforeDrawing) {
    for (const char* name :
         {"dwg/budget/unevenly-scaled-ellipses.dxf", "dwg/budget/unevenly-scaled-bulged-polylines.dxf",
          "dwg/budget/unevenly-scaled-splines.dxf"}) {
        ExpectRefusedBeforeDrawing(name, "points; it is not imported");
        QFile file(TestData(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        odaDwgImporter converted;
        odaImportOptions options;
        options.jobInMM = true;
        EXPECT_FALSE(converted.ImportDxfData(file.readAll(), options, odaDxfOrigin::DwgConversion)) << name;
        EXPECT_EQ(converted.Status(), odaImportStatus::TooLarge) << name;
        EXPECT_TRUE(converted.ErrorText().contains(QStringLiteral("points; it is not imported"))) << name;
    }
}

// The drawing of `body` with `blocks`, drawn and reckoned: the reckoning is at most what is
// drawn and close to it, a drawing at the budget is still drawn, one just over the reckoning is
// refused before drawing.
void ExpectReckonedAsDrawn(const char* what, const QByteArray& body, const QByteArray& blocks) {
    const auto read = [&](ioDxfDrawing& drawing) {
        return ioDxfReader(nullptr, false).Read(Entities(body, blocks), drawing);
    };
    // What the drawing makes when drawn without a budget.
    long long drawn = 0;
    {
        ioDxfDrawing drawing;
        ASSERT_TRUE(read(drawing)) << what;
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, {});
        ASSERT_TRUE(vectoriser.Run()) << what;
        drawn = vectoriser.OutputPoints();
    }
    ioDxfDrawing counted;
    ASSERT_TRUE(read(counted)) << what;
    ioDxfInsertExpansion expansion(
        counted, [](std::string_view) { return true; }, kIoMaxInsertDepth, 1.0, kIoCurveDeviationMM,
        double(kIoMaxOutputPoints));
    const double reckoned = expansion.OfModelSpace().points;
    EXPECT_LE(reckoned, double(drawn)) << what;
    EXPECT_GT(reckoned, 0.9 * double(drawn)) << what;
    for (const long long budget : {drawn, (long long)reckoned - 1}) {
        ioDxfDrawing drawing;
        ASSERT_TRUE(read(drawing)) << what;
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioVectoriseOptions options;
        options.limits.maxOutputPoints = budget;
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
        EXPECT_EQ(vectoriser.Run(), budget == drawn) << what << " " << budget;
        if (budget != drawn) {
            EXPECT_EQ(vectoriser.OutputPoints(), 0) << what << ": refused before drawing";
        }
    }
}

// Ellipses, polylines and splines count the points they are drawn with under the scale and turn
// of their inserts.
TEST(ioDxfVectoriser, CurvesUnderInsertsCountThePointsTheyAreDrawnWith) {
    struct Case {
        const char* what;
        QByteArray entity; // in block S, on layer 0
        QByteArray scale;  // the insert's groups of scale and turn
    };
    const QByteArray ellipse = "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n40\n0.5\n";
    const QByteArray bulged = "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n0\n20\n0\n42\n0.5\n10\n100\n20\n0\n"
                              "10\n100\n20\n100\n42\n-1\n";
    const QByteArray square = "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n"
                              "10\n10\n20\n10\n10\n0\n20\n10\n";
    const QByteArray spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n10\n73\n6\n40\n0\n40\n0\n40\n0\n40\n0\n"
                              "40\n1\n40\n2\n40\n3\n40\n3\n40\n3\n40\n3\n10\n0\n20\n0\n10\n100\n20\n200\n"
                              "10\n200\n20\n-150\n10\n300\n20\n100\n10\n400\n20\n-50\n10\n500\n20\n0\n";
    const QByteArray fitted = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n74\n4\n11\n0\n21\n0\n11\n100\n21\n150\n"
                              "11\n200\n21\n150\n11\n300\n21\n0\n";
    const Case cases[] = {
        {"an ellipse scaled unevenly", ellipse, "41\n1\n42\n0.2\n"},
        {"an ellipse scaled up", ellipse, "41\n20\n42\n20\n"},
        {"an elliptic arc mirrored, stretched and turned",
         "0\nELLIPSE\n8\n0\n10\n5\n20\n5\n11\n30\n21\n40\n40\n0.3\n41\n0.5\n42\n4\n",
         "41\n-3\n42\n0.5\n50\n30\n"},
        {"a bulged polyline scaled unevenly", bulged, "41\n1\n42\n0.2\n"},
        {"a bulged polyline mirrored, stretched and turned", bulged, "41\n-0.4\n42\n3\n50\n100\n"},
        {"a closed polyline scaled evenly", square, "41\n2\n42\n2\n"},
        {"a spline scaled unevenly", spline, "41\n1\n42\n0.2\n"},
        {"a spline scaled up", spline, "41\n30\n42\n30\n"},
        {"a spline through fit points scaled unevenly", fitted, "41\n0.2\n42\n3\n50\n15\n"},
    };
    for (const Case& c : cases) {
        const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nS\n70\n0\n10\n0\n20\n0\n" + c.entity + "0\nENDBLK\n";
        const QByteArray body = "0\nINSERT\n8\n0\n2\nS\n10\n0\n20\n0\n" + c.scale + "70\n3\n71\n2\n";
        ExpectReckonedAsDrawn(c.what, body, blocks);
    }
}

// A polyface mesh counts the words of the face list it is handed on with (each face's corner
// count and vertex numbers), reckoned and drawn: the reckoning counted one a face, and a mesh
// past the budget was handed on whole.
TEST(ioDxfVectoriser, PolyfaceMeshesCountTheirFaceListsAgainstTheBudget) {
    // Four corners; faces 1 2 3 4 and 1 -2 3 (an invisible edge): 5 + 4 words.
    const QByteArray mesh =
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n71\n4\n72\n2\n"
        "0\nVERTEX\n8\n0\n10\n0\n20\n0\n70\n192\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n70\n192\n"
        "0\nVERTEX\n8\n0\n10\n10\n20\n10\n70\n192\n0\nVERTEX\n8\n0\n10\n0\n20\n10\n70\n192\n"
        "0\nVERTEX\n8\n0\n70\n128\n71\n1\n72\n2\n73\n3\n74\n4\n"
        "0\nVERTEX\n8\n0\n70\n128\n71\n1\n72\n-2\n73\n3\n0\nSEQEND\n8\n0\n";
    ExpectReckonedAsDrawn("a polyface mesh in an array",
                          "0\nINSERT\n8\n0\n2\nS\n10\n0\n20\n0\n70\n3\n71\n2\n",
                          "0\nBLOCK\n8\n0\n2\nS\n70\n0\n10\n0\n20\n0\n" + mesh + "0\nENDBLK\n");
    auto draw = [](const QByteArray& body, long long budget, long long& points) {
        ioDxfDrawing drawing;
        EXPECT_TRUE(ioDxfReader(nullptr, false).Read(Entities(body), drawing));
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioVectoriseOptions options;
        options.limits.maxOutputPoints = budget;
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
        const bool drawn = vectoriser.Run();
        points = vectoriser.OutputPoints();
        return drawn;
    };
    // At the top level the mesh is counted before it is drawn: one point over, nothing is drawn.
    long long points = 0;
    EXPECT_TRUE(draw(mesh, 9, points));
    EXPECT_EQ(points, 9);
    EXPECT_FALSE(draw(mesh, 8, points));
    EXPECT_EQ(points, 0);
    // Behind a spline, which is counted only as it is drawn, the drawing of the mesh counts it.
    const QByteArray spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n40\n0\n40\n0\n40\n0\n40\n0\n"
                              "40\n1\n40\n1\n40\n1\n40\n1\n10\n0\n20\n0\n10\n30\n20\n60\n10\n60\n20\n-60\n"
                              "10\n90\n20\n0\n";
    long long splinePoints = 0;
    ASSERT_TRUE(draw(spline, kIoMaxOutputPoints, splinePoints));
    ASSERT_GT(splinePoints, 9);
    for (const long long budget : {splinePoints + 9, splinePoints + 8}) {
        EXPECT_EQ(draw(spline + mesh, budget, points), budget == splinePoints + 9) << budget;
        EXPECT_EQ(points, splinePoints + 9) << budget;
    }
}

// A polyline an insert stretches unevenly is sampled; each of its points counts once.  It
// counted its vertices twice, once as handed on whole and once as sampled.
TEST(ioDxfVectoriser, UnevenlyScaledPolylinesCountEachPointOnce) {
    struct Case {
        const char* what;
        QByteArray entity; // in block S, on layer 0
        long long points;
    };
    const Case cases[] = {
        {"an open polyline of three vertices",
         "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n", 3},
        {"a closed square",
         "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n",
         5},
    };
    for (const Case& c : cases) {
        const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nS\n70\n0\n10\n0\n20\n0\n" + c.entity + "0\nENDBLK\n";
        const QByteArray body = "0\nINSERT\n8\n0\n2\nS\n10\n0\n20\n0\n41\n1\n42\n0.2\n";
        ioDxfDrawing drawing;
        ASSERT_TRUE(ioDxfReader(nullptr, false).Read(Entities(body, blocks), drawing)) << c.what;
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, {});
        ASSERT_TRUE(vectoriser.Run()) << c.what;
        EXPECT_EQ(vectoriser.OutputPoints(), c.points) << c.what;
        ASSERT_EQ(AllContours(manager).size(), 1u) << c.what;
    }
}

// Curves at the top level of a drawing count before anything is drawn, as those under inserts
// do: a few kilobytes of huge ellipses or tilted circles drew up to the point budget before the
// budget refused them.  A drawing within the budget is drawn, with no fewer points than counted.
TEST(ioDxfVectoriser, TopLevelCurvesOverTheBudgetAreRefusedBeforeDrawing) {
    const QByteArray ellipse =
        "0\nELLIPSE\n8\nX\n10\n0\n20\n0\n11\n1000\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307\n";
    const QByteArray tilted = "0\nCIRCLE\n8\nX\n10\n0\n20\n0\n40\n1000\n210\n0\n220\n0.6\n230\n0.8\n";
    struct Case {
        const char* what;
        QByteArray curve;
        int copies;
        bool refused;
    };
    const Case cases[] = {
        {"20 huge ellipses", ellipse, 20, true},
        {"20 huge tilted circles", tilted, 20, true},
        {"2 huge ellipses", ellipse, 2, false},
        {"2 huge tilted circles", tilted, 2, false},
    };
    constexpr long long kBudget = 20'000;
    for (const Case& c : cases) {
        QByteArray body;
        for (int i = 0; i < c.copies; ++i)
            body += c.curve;
        ioDxfDrawing drawing;
        ASSERT_TRUE(ioDxfReader(nullptr, false).Read(Entities(body), drawing)) << c.what;
        ioDxfInsertExpansion expansion(
            drawing, [](std::string_view) { return true; }, kIoMaxInsertDepth, 1.0, kIoCurveDeviationMM,
            double(kBudget));
        const double counted = expansion.OfModelSpace().points;
        gxCadLayerManager manager;
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioVectoriseOptions options;
        options.limits.maxOutputPoints = kBudget;
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
        const bool drawn = vectoriser.Run();
        sink.FlushPending();
        if (c.refused) {
            EXPECT_FALSE(drawn) << c.what;
            EXPECT_EQ(vectoriser.OutputPoints(), 0) << c.what << ": drawn before the refusal";
            EXPECT_TRUE(AllContours(manager).empty()) << c.what;
            EXPECT_TRUE(vectoriser.ErrorText().contains(QStringLiteral("more than 20000 points")))
                << c.what << ": " << vectoriser.ErrorText().toStdString();
        } else {
            EXPECT_TRUE(drawn) << c.what << ": " << vectoriser.ErrorText().toStdString();
            EXPECT_FALSE(AllContours(manager).empty()) << c.what;
            EXPECT_GT(counted, 0.0) << c.what;
            EXPECT_LE(counted, double(vectoriser.OutputPoints())) << c.what;
        }
    }
}

// A spline of many spans, each sampled into thousands of points, stops sampling once it is past
// the budget: it held all its points (millions for a drawing of kilobytes) before the budget
// refused them.
TEST(ioDxfVectoriser, SplineSamplingStopsOncePastTheBudget) {
    QByteArray spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n204\n73\n200\n40\n0\n40\n0\n40\n0\n";
    for (int k = 0; k <= 200; ++k)
        spline += "40\n" + QByteArray::number(k) + "\n";
    for (int i = 0; i < 200; ++i)
        spline += "10\n" + QByteArray::number(i * 1000) + "\n20\n" +
                  QByteArray::number(i % 2 ? 1500 : -1500) + "\n";
    constexpr long long kBudget = 1000;
    ioDxfDrawing drawing;
    ASSERT_TRUE(ioDxfReader(nullptr, false).Read(Entities(spline), drawing));
    gxCadLayerManager manager;
    OdGiConveyorGeometryDumper sink(&manager, true);
    ioVectoriseOptions options;
    options.limits.maxOutputPoints = kBudget;
    ioDxfVectoriser vectoriser(drawing, sink, nullptr, options);
    EXPECT_FALSE(vectoriser.Run());
    EXPECT_TRUE(vectoriser.ErrorText().contains(QStringLiteral("points; it is not imported")));
    // Past the budget by one span at most: degree + 1 chords, each bisected 14 times at most.
    EXPECT_LE(vectoriser.OutputPoints(), kBudget + 4 * (1 << 14));
    EXPECT_TRUE(AllContours(manager).empty());
}

// A curve stretched so far by an insert that its chord step rounds to nothing lies beyond any
// coordinate: it is reported and not drawn, never sampled by an infinite count.
TEST(ioDxfVectoriser, CurvesStretchedBeyondRangeAreReportedAndNotDrawn) {
    struct Case {
        const char* kind;
        QByteArray entity; // in block S, on layer 0
    };
    const Case cases[] = {
        {"CIRCLE", "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n"},
        {"ARC", "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"},
        {"POLYLINE", "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n1\n20\n0\n"},
    };
    for (const Case& c : cases) {
        const QByteArray blocks = "0\nBLOCK\n8\n0\n2\nS\n70\n0\n10\n0\n20\n0\n" + c.entity + "0\nENDBLK\n";
        const QByteArray body = "0\nINSERT\n8\nX\n2\nS\n10\n0\n20\n0\n41\n1e150\n42\n1\n";
        odaDwgImporter importer;
        ASSERT_TRUE(importer.ImportDxfData(Entities(body, blocks), Recover()))
            << c.kind << ": " << importer.ErrorText().toStdString();
        EXPECT_TRUE(HasRow(importer.AuditReports(), QString::fromLatin1(c.kind), QStringLiteral("inf")))
            << c.kind;
        EXPECT_TRUE(AllContours(*importer.GetLayerManager()).empty()) << c.kind;
    }
}

// Audit texts stay UTF-16: a missing block with a Greek name reads back in Greek.
TEST(odaAuditInfo, TextsKeepTheirCharacters) {
    const QString name = QStringLiteral("Ωμέγα-Ж-€");
    const QByteArray body = "0\nINSERT\n8\n0\n2\n" + name.toUtf8() + "\n10\n0\n20\n0\n" + kLine;
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(Entities(body), Recover()));
    EXPECT_TRUE(HasRow(importer.AuditReports(), QStringLiteral("INSERT"), name));

    odaAuditReportCollector collector;
    odaAuditInfo audit(&collector);
    audit.ReportError(name, QStringLiteral("值"), QStringLiteral("≤ 1"), QStringLiteral("ø"));
    audit.ReportInfo(QStringLiteral("Ελληνικά"));
    ASSERT_EQ(collector.Reports().size(), 2u);
    EXPECT_EQ(collector.Reports()[0].name, name);
    EXPECT_EQ(collector.Reports()[0].value, QStringLiteral("值"));
    EXPECT_TRUE(collector.Reports()[0].error);
    EXPECT_EQ(collector.Reports()[1].name, QStringLiteral("Ελληνικά"));
    EXPECT_FALSE(collector.Reports()[1].error);
    EXPECT_TRUE(collector.Reports()[1].value.isEmpty());
}

// A header naming its code page twice used to leak the first converter (the sanitizer run's
// leak check fails on it); the last code page holds.
TEST(ioDxfScanner, RepeatedCodePageTakesTheLastOne) {
    const QByteArray dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1253\n"
        "9\n$DWGCODEPAGE\n3\nANSI_1251\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n\xC6\n"
        "10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n";
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(dxf, {}));
    EXPECT_EQ(FilledLayers(*importer.GetLayerManager()), std::vector<QString>{QStringLiteral("Ж")});
}

TEST(ioDxfScanner, ByteOrderMarkIsSkipped) {
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData("\xEF\xBB\xBF" + Entities(kLine), {}))
        << importer.ErrorText().toStdString();
    EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), 1u);
}

// Lines end in LF, CR LF or a lone CR (older writers), mixed in one file too; blanks and tabs
// around a value are not part of it.  Each form reads as the same drawing.
TEST(ioDxfScanner, EveryLineEndReadsTheSameDrawing) {
    const QByteArray lf = Entities(LwSquare("4") + kLine);
    QByteArray mixed;
    int line = 0;
    for (const QByteArray& text : lf.split('\n'))
        mixed += text + (line++ % 3 == 0 ? "\r\n" : line % 3 == 0 ? "\r" : "\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray padded = lf;
    padded.replace("\nLINE\n", "\n \tLINE\t \n");
    const Case cases[] = {{"LF", lf},
                          {"CR LF", QByteArray(lf).replace("\n", "\r\n")},
                          {"CR", QByteArray(lf).replace("\n", "\r")},
                          {"mixed", mixed},
                          {"padded", padded}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        odaDwgImporter importer;
        ASSERT_TRUE(importer.ImportDxfData(c.bytes, {})) << importer.ErrorText().toStdString();
        EXPECT_EQ(AllContours(*importer.GetLayerManager()).size(), 2u);
        const geBox2 box = importer.Extents();
        EXPECT_EQ(box.min.x, 0.0);
        EXPECT_EQ(box.min.y, 0.0);
        EXPECT_EQ(box.max.x, 10.0);
        EXPECT_EQ(box.max.y, 10.0);
    }
}

TEST(ioDxfScanner, NormalReadOfACleanFileKeepsTheAuditEmpty) {
    odaDwgImporter importer;
    ASSERT_TRUE(importer.ImportDxfData(Entities(kLine), Recover()));
    EXPECT_TRUE(importer.AuditReports().empty());
}

// A damaged value that is not UTF-8 (binary, another code page) reaches the audit readable:
// control characters and undecodable bytes as \xNN, never as replacement characters.
TEST(ioDxfScanner, DamagedValuesAreQuotedReadably) {
    odaDwgImporter importer;
    const QByteArray garbage("\xff\xfe\x01"
                             "4",
                             4);
    ASSERT_TRUE(importer.ImportDxfData(Entities(LwSquare(garbage)), Recover()));
    bool found = false;
    for (const odaAuditReport& r : importer.AuditReports())
        if (r.name.startsWith(QStringLiteral("Integer of group 90"))) {
            found = true;
            EXPECT_EQ(r.value, QStringLiteral("\\xFF\\xFE\\x014"));
        }
    EXPECT_TRUE(found);
}

TEST(ioDxfScanner, BinaryAndForeignFilesGiveAClearMessage) {
    odaDwgImporter importer;
    EXPECT_FALSE(importer.ImportDxfData(QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), Recover()));
    EXPECT_TRUE(importer.ErrorText().contains(QStringLiteral("Binary DXF")));
    EXPECT_FALSE(importer.ImportDxfData("%PDF-1.4\nhello\n", Recover()));
    EXPECT_TRUE(importer.ErrorText().contains(QStringLiteral("not a DXF")));
}

} // namespace

namespace {

struct NumberCase {
    const char* line; // the group code line, or the value of a LINE's start x (group 10)
    bool read;        // whether a normal read takes it
};

QByteArray LineStartingAtX(const QByteArray& x) {
    return "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n11\n1\n21\n1\n";
}

bool NormalReadTakes(const QByteArray& dxf) {
    odaDwgImporter importer;
    return importer.ImportDxfData(dxf, odaImportOptions());
}

} // namespace

// Numbers are read as the C library reads them, whatever path the scanner takes to read them
// quickly: a sign, exponents, hexadecimal, and every kind of value out of range.
TEST(ioDxfScanner, ValuesAreReadAsTheCLibraryReadsThem) {
    const NumberCase cases[] = {
        {"5", true},      {"+5", true},      {"-5.25", true},  {".5", true},   {"5.", true},
        {"1e3", true},    {"1E+03", true},   {"0x10", true},   {"0", true},    {"-0.0", true},
        {"1e-300", true}, {"1e-400", false}, {"1e400", false}, {"nan", false}, {"inf", false},
        {"5x", false},    {"", false},       {"1e13", false},  {"- 5", false},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(NormalReadTakes(Entities(LineStartingAtX(c.line))), c.read) << "x " << c.line;
}

TEST(ioDxfScanner, GroupCodesAndIntegersAreReadAsTheCLibraryReadsThem) {
    const NumberCase codes[] = {
        {"10", true},    {"+10", true}, {"010", true},   {"\v10", true},
        {"10.0", false}, {"-1", false}, {"1072", false}, {"99999999999999999999", false},
        {"1 0", false},
    };
    for (const NumberCase& c : codes)
        EXPECT_EQ(
            NormalReadTakes(Entities("0\nLINE\n8\n0\n" + QByteArray(c.line) + "\n1\n20\n0\n11\n1\n21\n1\n")),
            c.read)
            << "code " << c.line;
    // Colour numbers (group 62): 32-bit integers, or reals taken to their integer part.
    const NumberCase colours[] = {
        {"7", true},           {"-2147483648", true},  {"2147483647", true}, {"7.9", true},
        {"2147483648", false}, {"-2147483649", false}, {"7x", false},        {"", false},
    };
    for (const NumberCase& c : colours)
        EXPECT_EQ(NormalReadTakes(Entities("0\nLINE\n8\n0\n62\n" + QByteArray(c.line) +
                                           "\n10\n0\n20\n0\n11\n1\n21\n1\n")),
                  c.read)
            << "colour " << c.line;
}
