// The tiling manager: tiles laid over the material box whatever its origin, borders by place,
// the active tile, the bounded tile count, its stored form, and a centred job written tile by
// tile without losing a cut.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"

#include "machining/mcDicedPanelManager.h"
#include "machining/mcMoveListSource.h"
#include "machining/mcToolpathWriter.h"
#include "platform/Archive.h"
#include "support/ArchiveLoadError.h"
#include "util/utProfile.h"
#include "util/utTestFolders.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>

namespace mcDicedPanelManagerTest {

namespace {
// Always metric and 10 thick. The origin code decides where the lower left corner falls: a centred
// 1000 by 600 block starts at (-500, -300).
mcMaterialBlock Block(double width, double height, int xyOrigin) {
    mcMaterialBlock block;
    EXPECT_TRUE(block.Setup(true, width, height, 10, xyOrigin, gePoint2(0, 0), Z_TOP));
    return block;
}

// The monitor is never handed to a manager, yet it counts that manager's events. It must be
// created before the manager, or the event sent during construction is missed.
class CountingMonitor : public mcDicedPanelMonitor {
public:
    void OnDicedPanelsChanged(mcDicedPanelManager*) override { ++panelsChanged; }
    void OnActiveDicedPanelChanged(mcDicedPanelManager*) override { ++activeChanged; }
    int panelsChanged = 0;
    int activeChanged = 0;
};
} // namespace

TEST(mcDicedPanelManager, SixTilesOverTheMaterialWhateverItsOrigin) {
    struct Case {
        const char* name;
        int origin;
        gePoint2 corner;
    };
    for (const Case& c : {Case{"bottom-left", BLC, {0, 0}}, Case{"centre", CENTRE, {-500, -300}},
                          Case{"top-right", TRC, {-1000, -600}}}) {
        SCOPED_TRACE(c.name);
        mcDicedPanelManager tiling(Block(1000, 600, c.origin), 400, 400, 0, mcDicedBorders{});
        // 1000 / 400 is 2.5 and 600 / 400 is 1.5; both are rounded up, giving 3 columns and 2
        // rows.
        ASSERT_EQ(tiling.GetPanelCount(), 6);
        EXPECT_EQ(tiling.GetColumns(), 3);
        EXPECT_EQ(tiling.GetRows(), 2);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(tiling.GetPanel(i)->GetName(), QStringLiteral("T%1").arg(i + 1));
        const double x = c.corner.x, y = c.corner.y;
        EXPECT_EQ(tiling.GetPanel(0)->GetTileBox(), geBox2(gePoint2(x, y), gePoint2(x + 400, y + 400)));
        // Tiles run along a row first, then up, so index 5 is column 2 of row 1. The last column
        // and row end at the material, which leaves this tile 200 by 200 instead of 400 by 400.
        EXPECT_EQ(tiling.GetPanel(5)->GetTileBox(),
                  geBox2(gePoint2(x + 800, y + 400), gePoint2(x + 1000, y + 600)));
        // A column edge is the right side of that column and a row edge the top of that row, so
        // the last column edge is the material's own side.
        EXPECT_DOUBLE_EQ(tiling.GetColumnEdge(0), x + 400);
        EXPECT_DOUBLE_EQ(tiling.GetColumnEdge(1), x + 800);
        EXPECT_DOUBLE_EQ(tiling.GetColumnEdge(2), x + 1000);
        EXPECT_DOUBLE_EQ(tiling.GetRowEdge(0), y + 400);
        EXPECT_EQ(tiling.FindPanelAt(gePoint2(x + 900, y + 500)), 5);
        EXPECT_EQ(tiling.GetActivePanelIndex(), 0);
    }
}

TEST(mcDicedPanelManager, AWholeMultipleAddsNoTile) {
    // The width is 2.0000000125 tiles. Plain rounding up would add a third column a few millionths
    // of a millimetre wide.
    mcDicedPanelManager exact(Block(800.000005, 400, BLC), 400, 400, 0, mcDicedBorders{});
    EXPECT_EQ(exact.GetColumns(), 2);
    EXPECT_EQ(exact.GetRows(), 1);
}

TEST(mcDicedPanelManager, OverlapsByPlaceAndMode) {
    // The borders are left, right, top and bottom in that order, as the clip boxes below show. The
    // overlap of 10 applies between columns, and the outer sides keep their own borders.
    mcDicedBorders borders(1, 2, 3, 4);
    borders.columnOverlap = 10;
    borders.useColumnOverlap = true;
    mcDicedPanelManager separate(Block(1200, 400, BLC), 400, 400, 0, borders);
    ASSERT_EQ(separate.GetPanelCount(), 3);
    // The middle tile spans 400 to 800 and has a neighbour on both sides, so it grows by 10 each
    // way, to 390 and 810.
    EXPECT_EQ(separate.GetPanel(1)->GetClipBox(), geBox2(gePoint2(390, -4), gePoint2(810, 403)));
    EXPECT_EQ(separate.GetPanel(0)->GetClipBox(), geBox2(gePoint2(-1, -4), gePoint2(410, 403)));
    mcDicedPanelManager feedThrough(Block(1200, 400, BLC), 400, 400, 1, borders);
    // In mode 1 the left side takes the left border of 1 instead of the overlap, giving 399, while
    // the right side still grows by 10.
    EXPECT_EQ(feedThrough.GetPanel(1)->GetClipBox(), geBox2(gePoint2(399, -4), gePoint2(810, 403)));
}

TEST(mcDicedPanelManager, ActivePanelEvents) {
    CountingMonitor monitor;
    mcDicedPanelManager tiling(Block(1000, 600, BLC), 400, 400, 0, mcDicedBorders{});
    EXPECT_EQ(monitor.panelsChanged, 1);
    // An index of -1 is accepted but sends no event, whereas 6, one past the last tile, is
    // refused.
    EXPECT_TRUE(tiling.SetActivePanel(-1));
    EXPECT_EQ(monitor.activeChanged, 0);
    EXPECT_FALSE(tiling.SetActivePanel(6));
    EXPECT_TRUE(tiling.SetActivePanel(3));
    EXPECT_EQ(monitor.activeChanged, 1);
    EXPECT_EQ(tiling.GetActivePanel(), tiling.GetPanel(3));
}

// Regression: a tiny tile size made millions of panels.
TEST(mcDicedPanelManager, TheTileCountIsBounded) {
    CountingMonitor monitor;
    // This would be 1,000,000 by 600,000 tiles, a product too large for a 32-bit int. The manager
    // stays empty and sends no event.
    mcDicedPanelManager tiling(Block(1000, 600, BLC), 0.001, 0.001, 0, mcDicedBorders{});
    EXPECT_EQ(tiling.GetPanelCount(), 0);
    EXPECT_EQ(monitor.panelsChanged, 0);
    EXPECT_FALSE(tiling.SetTileSettings(0, 400, 0, mcDicedBorders{}));
    // 1000 / 10 by 600 / 6 is 100 by 100 tiles. This is exactly the limit, so the limit itself is
    // still allowed.
    EXPECT_TRUE(tiling.SetTileSettings(10, 6, 0, mcDicedBorders{}));
    EXPECT_EQ(tiling.GetPanelCount(), mcDicedPanelManager::kMaxTiles);
}

namespace {
// The manager is not const because the same Serialize call both stores and loads, depending on the
// archive's mode.
QByteArray Store(mcDicedPanelManager& tiling) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    tiling.Serialize(ar);
    return bytes;
}
} // namespace

TEST(mcDicedPanelManager, StoredFormRoundTripsAndOlderVersionsRead) {
    // The mode, active tile and toolpath flag are set to values other than those a plain new
    // tiling has, so a field that was not restored would show.
    mcDicedPanelManager tiling(Block(1000, 600, CENTRE), 400, 400, 1, mcDicedBorders(1, 2, 3, 4));
    tiling.SetTileToolpaths(true);
    tiling.SetActivePanel(4);
    const QByteArray bytes = Store(tiling);
    mcDicedPanelManager loaded;
    {
        Archive ar(bytes, Archive::Mode::Load);
        loaded.Serialize(ar);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
    EXPECT_EQ(loaded.GetPanelCount(), 6);
    EXPECT_EQ(loaded.GetActivePanelIndex(), 4);
    EXPECT_TRUE(loaded.IsTileToolpaths());
    EXPECT_EQ(loaded.GetMode(), 1);
    EXPECT_EQ(loaded.GetPanel(5)->GetTileBox(), tiling.GetPanel(5)->GetTileBox());
    // Storing the loaded manager again also covers fields that are not compared one by one, such
    // as the borders.
    EXPECT_EQ(Store(loaded), bytes);
    // Version 2: the same without the mode.
    QByteArray version2 = bytes.left(bytes.size() - 4);
    // The version sits in the first byte and the mode in the last four, so cutting those four and
    // writing 2 gives a valid older record. Any field stored after the mode would break this.
    version2[0] = 2;
    mcDicedPanelManager older;
    Archive ar(version2, Archive::Mode::Load);
    older.Serialize(ar);
    EXPECT_EQ(older.GetMode(), 0);
}

TEST(mcDicedPanelManager, DamagedRecordsFailTheLoad) {
    mcDicedPanelManager tiling(Block(1000, 600, BLC), 400, 400, 0, mcDicedBorders{});
    const QByteArray bytes = Store(tiling);
    QByteArray wrongRows = bytes;
    // The offsets here depend on the stored layout: the row count starts at byte 8 and the panel
    // count at byte 12. Moving a field means moving these too.
    wrongRows[8] = 7; // rows 7 with six panels
    EXPECT_NE(LoadError<mcDicedPanelManager>(wrongRows), "");
    QByteArray hugeCount = bytes;
    hugeCount[12] = char(0xFF);
    hugeCount[13] = char(0xFF);
    hugeCount[14] = char(0xFF);
    // With the lowest byte first, the four bytes form 2147483647, the largest 32-bit int, far more
    // panels than the record holds.
    hugeCount[15] = char(0x7F);
    EXPECT_NE(LoadError<mcDicedPanelManager>(hugeCount), "");
    QByteArray newer = bytes;
    newer[0] = 4;
    EXPECT_EQ(LoadError<mcDicedPanelManager>(newer), "mcDicedPanelManager::Serialize - wrong version");
    // Cuts the record short at every seventh length, starting with no bytes at all.
    for (qsizetype n = 0; n < bytes.size(); n += 7)
        EXPECT_NE(LoadError<mcDicedPanelManager>(bytes.left(n)), "") << n;
}

// ---- A centred job written in tiles -------------------------------------------------------------

namespace {
class TiledWriterTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        utClearSettings();
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1000, 600, 10, CENTRE, gePoint2(0, 0), Z_TOP));
    }
    mcPostPInfo Post() {
        // Each move becomes one line with all three coordinates, the form CutLength reads. Feeds
        // and plunges are G1, rapids and retracts G0.
        const std::string text = "POST_NAME = \"XYZ\"\nFILE_EXTENSION = \"txt\"\nUNITS = MM\n"
                                 "LINE_ENDING = \"[10]\"\n"
                                 "begin RAPID_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\n"
                                 "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\n"
                                 "begin PLUNGE_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\n"
                                 "begin RETRACT_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\n";
        mcPostPInfo post;
        post.name = QStringLiteral("XYZ");
        post.definitionPath = WriteFile(QStringLiteral("xyz.pp"), text);
        return post;
    }
};

// The XY length of the G1 moves of a file, each from the position the file reached before it.
double CutLength(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    static const QRegularExpression move(QStringLiteral("^G([01]) X(\\S+) Y(\\S+) Z(\\S+)"));
    double length = 0.0, x = 0.0, y = 0.0;
    bool known = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QRegularExpressionMatch m = move.match(in.readLine());
        if (!m.hasMatch())
            continue;
        const double nx = m.captured(2).toDouble(), ny = m.captured(3).toDouble();
        // The first position has nothing before it to measure from, so it is only remembered. G0
        // lines move the position without adding length, and a vertical plunge adds zero.
        if (m.captured(1) == QLatin1String("1") && known)
            length += std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
        known = true;
    }
    return length;
}
} // namespace

// Regression: tiles were laid from (0, 0), so with the origin at the centre most cuts fell in no
// tile and were never written.
TEST_F(TiledWriterTest, TheTilesOfACentredJobHoldEveryCut) {
    mcMoveListSource job = MakeSource(QStringLiteral("Job"));
    // The cut is a 900 by 500 rectangle, 2800 around. It passes through all six tiles, and none of
    // its sides lies on a tile edge.
    job.AddRapid(-450, -250, 6);
    job.AddPlunge(-450, -250, -2);
    job.AddFeed(450, -250, -2);
    job.AddFeed(450, 250, -2);
    job.AddFeed(-450, 250, -2);
    job.AddFeed(-450, -250, -2);
    job.AddRetract(-450, -250, 6);
    mcDicedPanelManager tiling(GetAppMaterialBlock(), 400, 400, 0, mcDicedBorders{});
    ASSERT_EQ(tiling.GetPanelCount(), 6);
    mcToolpathOutputInfo record;
    const mcPostPInfo post = Post();
    mcToolpathWriter flat({{&job}, 0}, TestPostParameters(), nullptr, nullptr, QString(),
                          GetAppMaterialBlock());
    ASSERT_TRUE(flat.RunPostProcessor(Path(QStringLiteral("flat.txt")), post, true, record)) << Messages();
    const double untiled = CutLength(Path(QStringLiteral("flat.txt")));
    EXPECT_NEAR(untiled, 2800.0, 0.01);
    // Set only after the flat file is written; the second writer is the one that is given the
    // tiling.
    tiling.SetTileToolpaths(true);
    mcToolpathWriter tiled({{&job}, 0}, TestPostParameters(), nullptr, &tiling, QString(),
                           GetAppMaterialBlock());
    ASSERT_TRUE(tiled.RunPostProcessor(Path(QStringLiteral("job.txt")), post, true, record)) << Messages();
    double total = 0.0;
    for (int i = 1; i <= 6; ++i) {
        const QString tile = Path(QStringLiteral("T%1_job.txt").arg(i));
        ASSERT_TRUE(QFile::exists(tile)) << i;
        total += CutLength(tile);
    }
    // With no borders or overlaps the tiles share no area, so each piece is counted once. T1, for
    // example, holds 350 of the bottom side and 350 of the left one, and the six tiles add up to
    // 700 + 400 + 500 + 500 + 400 + 300 = 2800.
    EXPECT_NEAR(total, untiled, 0.01);
}

} // namespace mcDicedPanelManagerTest
