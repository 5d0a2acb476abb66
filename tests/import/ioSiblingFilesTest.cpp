// The 3D sibling's ".z3m" files, written by the test's own writer: what is read, placed and
// scaled, the material check and names of an import, and damaged or hostile files.
#include "import/ioSiblingFiles.h"

#include "SiblingFileWriter.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "model/ioZ3dFile.h"
#include "model/rlfDrawableRelief.h"
#include "platform/Archive.h"
#include "support/AllocationCounter.h"
#include "support/RecordingSink.h"
#include "util/utSSFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ioSiblingFilesTest {

using namespace siblingfiles;

// Hands out pointers into the map, so the map must outlive the result. A call such as
// View(Streams(fixture)) inside a read is fine, since the temporary lives until the whole
// expression ends. A name that is not in the map becomes a null pointer, which is how an absent
// stream is told from one that is present but empty.
ioZ3mStreams View(const std::map<QString, QByteArray>& s, bool jobInMM = true) {
    const auto at = [&s](const char* name) {
        const auto it = s.find(QString::fromLatin1(name));
        return it == s.end() ? nullptr : &it->second;
    };
    // The streams are matched by position, not by name: a change of order in ioZ3mStreams has to
    // be repeated here.
    return {at("Position"), at("Version"), at("ViewData"), at("Boundary"), at("Toolpath"), jobInMM};
}

TEST(ioZ3mFile, ReadsTheWholeFileAndNamesItsToolpaths) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Eagle.z3m"));
    ASSERT_TRUE(WriteZ3m(path, Z3mFixture{}));
    ioZ3mContents read;
    QString reason;
    ASSERT_TRUE(ioReadZ3mFile(path, true, read, &reason)) << reason.toStdString();
    EXPECT_DOUBLE_EQ(read.block.GetThickness(), 10.0);
    ASSERT_TRUE(read.relief && read.boundary);
    ASSERT_EQ(read.toolpaths.size(), 2u) << "the null object is skipped";
    EXPECT_TRUE(read.hasToolpathData);
    std::vector<QString> names;
    // Looks at the names given so far through a reference, so it sees the list grow as the loop
    // below runs. The comparison ignores case.
    const auto taken = [&names](const QString& name) {
        return std::any_of(names.begin(), names.end(),
                           [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    };
    // The name is made before it is pushed, so a toolpath never collides with itself. The first
    // finds an empty list and gets "Eagle - R"; the second finds that name taken and gets " - 0"
    // appended.
    for (const auto& toolpath : read.toolpaths)
        names.push_back(ioMakeImportedToolpathName(path, toolpath->GetName(), taken));
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Eagle - R"), QStringLiteral("Eagle - R - 0")}));
    // The file name is cut to twelve characters and the toolpath's name to its first letter. The
    // twelfth character here is the blank after "long", hence the two blanks before the dash. The
    // braces pass no check for taken names at all.
    EXPECT_EQ(ioMakeImportedToolpathName(QStringLiteral("/jobs/A very long file name.z3m"),
                                         QStringLiteral("Finish"), {}),
              QStringLiteral("A very long  - F"));
    // Without a path there is no file name to build on, and the fixed word comes back instead.
    EXPECT_EQ(ioMakeImportedToolpathName(QString(), QStringLiteral("Finish"), {}), QStringLiteral("Error"));
}

// Flag 0: the bytes are unscrambled and the relief centred on the origin; else as stored.
TEST(ioZ3mFile, LayoutFlagDecidesScrambleAndPlace) {
    struct Case {
        int32_t flag;
        float originX, originY, originZ;
    };
    // The relief is 30 wide, so centring puts its left edge at -30 / 2 = -15, and the lower edge
    // at -10 likewise means a height of 20. With flag 1 the stored origin 5, 6, 0.5 comes through
    // untouched, Z included.
    for (const Case& c : {Case{0, -15.0f, -10.0f, 0.0f}, Case{1, 5.0f, 6.0f, 0.5f}}) {
        SCOPED_TRACE(c.flag);
        Z3mFixture fixture;
        fixture.layoutFlag = c.flag;
        ioZ3mContents read;
        ASSERT_TRUE(ioReadZ3mStreams(View(Streams(fixture)), read, nullptr));
        ASSERT_TRUE(read.relief);
        // The heights must be the same under both flags: only the bytes' form and the place
        // differ, never the relief itself.
        EXPECT_EQ(read.relief->At(2, 1), 6.0f);
        EXPECT_EQ(read.relief->At(0, 0), 1.0f);
        EXPECT_EQ(read.relief->GetOriginX(), c.originX);
        EXPECT_EQ(read.relief->GetOriginY(), c.originY);
        EXPECT_EQ(read.relief->GetOriginZ(), c.originZ);
    }
}

TEST(ioZ3mFile, AnInchFileInAMillimetreJobScalesEverythingBy25_4) {
    Z3mFixture fixture;
    fixture.inMM = false;
    ioZ3mContents read;
    ASSERT_TRUE(ioReadZ3mStreams(View(Streams(fixture), true), read, nullptr));
    // 30 inches become 762 mm. The relief and the toolpath bounds are allowed 1e-3, the boundary
    // 1e-9: a float near 762 is only exact to some 6e-5, so the tighter bound would not hold for
    // single precision values.
    EXPECT_NEAR(read.relief->GetWidth(), 30.0 * 25.4, 1e-3);
    const geBox2 boundary = read.boundary->BoundingBox2D();
    EXPECT_NEAR(boundary.min.x, 5.0 * 25.4, 1e-9);
    EXPECT_NEAR(boundary.max.y, 36.0 * 25.4, 1e-9);
    for (const auto& toolpath : read.toolpaths)
        EXPECT_NEAR(toolpath->GetXYBounds().max.x, 30.0 * 25.4, 1e-3);
    ioZ3mContents same;
    ASSERT_TRUE(ioReadZ3mStreams(View(Streams(fixture), false), same, nullptr));
    EXPECT_NEAR(same.boundary->BoundingBox2D().min.x, 5.0, 1e-12) << "inches into inches: as stored";
}

// Every cut of every stream fails with a reason and hands back nothing.
TEST(ioZ3mFile, EveryTruncationFailsAndGivesNothing) {
    const auto whole = Streams(Z3mFixture{});
    for (const auto& [name, bytes] : whole) {
        // Starts with an empty stream and ends one byte short of the whole, so even the last byte
        // of each stream has to be missed by the reader.
        for (qsizetype size = 0; size < bytes.size(); ++size) {
            auto cut = whole;
            cut[name] = bytes.left(size);
            // A new result for each cut: whatever it holds afterwards was put there by this read.
            // A relief read in full must not be handed out when a later stream turns out to be
            // short.
            ioZ3mContents read;
            QString reason;
            ASSERT_FALSE(ioReadZ3mStreams(View(cut), read, &reason)) << name.toStdString() << " " << size;
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_TRUE(!read.relief && !read.boundary && read.toolpaths.empty());
        }
    }
}

// Sizes a few bytes announce are refused against the stream before anything is allocated.
TEST(ioZ3mFile, AnnouncedSizesBeyondTheirStreamAreRefused) {
    const auto whole = Streams(Z3mFixture{});
    struct Case {
        const char* stream;
        qsizetype at;
        int32_t value;
    };
    // Relief byte count; columns; rows (the header's two ints before the units).
    const qsizetype columnsAt = whole.at(QStringLiteral("Version")).size() - 20 - 12;
    // The first two values replace the relief's byte count: the largest int, and -1, which must
    // not pass as a huge unsigned size. The largest int as a row count would overflow a 32-bit
    // product with the columns. Four columns is a harmless number by itself and is refused only
    // because it does not agree with the rest of the fixture's data.
    for (const Case& c :
         {Case{"ViewData", 0, INT32_MAX}, Case{"ViewData", 0, -1}, Case{"Version", columnsAt, 65536},
          Case{"Version", columnsAt + 4, INT32_MAX}, Case{"Version", columnsAt, 4}}) {
        SCOPED_TRACE(std::string(c.stream) + " " + std::to_string(c.value));
        auto hostile = whole;
        QByteArray& bytes = hostile[QString::fromLatin1(c.stream)];
        // Writes through a reference into the copied map. QByteArray detaches on data(), so the
        // bytes shared with the whole set stay as they were for the next case.
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        ioZ3mContents read;
        EXPECT_FALSE(ioReadZ3mStreams(View(hostile), read, nullptr));
    }
}

TEST(ioSiblingFiles, TheReaderIsChosenByTheSuffix) {
    // Only the end of the path counts: neither a folder called "old.lmx" nor an inner ".lmx"
    // decides. Case is ignored, a longer suffix that merely begins with "z3m" is not taken, and
    // "lmx" without a dot is a bare name, not a suffix.
    const std::pair<const char*, ioSiblingKind> cases[] = {{"/jobs/old.lmx/sign.z3m", ioSiblingKind::Z3m},
                                                           {"eagle.lmx.z3m", ioSiblingKind::Z3m},
                                                           {"PHOTO.LMX", ioSiblingKind::Lmx},
                                                           {"relief.z3d", ioSiblingKind::Z3d},
                                                           {"notes.z3mx", ioSiblingKind::None},
                                                           {"lmx", ioSiblingKind::None}};
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(ioSiblingKindOf(QString::fromLatin1(path)), kind) << path;
}

// One file block against a job block that is 10.0 thick in each case; only the Z origins and the
// file's thickness vary.
struct MaterialCase {
    const char* name;
    int fileZ, jobZ;
    double fileThickness;
    // Empty when the two blocks are accepted as matching.
    const char* messageId;
    // Empty when the wording is not checked.
    const char* firstOrigin; // named first in the message
};

class SiblingMaterial : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(SiblingMaterial, IsCheckedForEveryZOriginButTheSurface) {
    mcMaterialBlock file;
    mcMaterialBlock job;
    file.Setup(true, 100, 50, GetParam().fileThickness, BLC, gePoint2(0, 0), GetParam().fileZ);
    // Size, units and XY origin equal the file block's, so a mismatch can only come from the Z
    // origin or the thickness.
    job.Setup(true, 100, 50, 10.0, BLC, gePoint2(0, 0), GetParam().jobZ);
    const ioMaterialMismatch mismatch = ioCheckSiblingMaterial(file, job);
    EXPECT_STREQ(mismatch.messageId, GetParam().messageId);
    // Tests the first character, so an empty string skips the check of the text.
    if (*GetParam().firstOrigin) {
        const QString first = QString::fromLatin1(GetParam().firstOrigin);
        EXPECT_TRUE(
            mismatch.text.contains(QStringLiteral("have the Z Zero origin ") + first + QLatin1Char('.')))
            << mismatch.text.toStdString();
    }
}

// Differing origins are reported even at equal thickness, and the file's origin is the one named
// first. With the origin on the surface, 12 against 10 passes; from the centre or the bed the same
// 2 mm is a mismatch. The last case shows the tolerance: 10.0005 against 10 still counts as the
// same thickness. The names become part of the test names, so they must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiblingMaterial,
    ::testing::Values(MaterialCase{"BedIntoSurface", Z_BOTTOM, Z_TOP, 10.0, kSiblingZOriginsId,
                                   "on the machine bed"},
                      MaterialCase{"SurfaceThicker", Z_TOP, Z_TOP, 12.0, "", ""},
                      MaterialCase{"CentreThicker", Z_CENTRE, Z_CENTRE, 12.0, kSiblingThicknessId, ""},
                      MaterialCase{"BedThicker", Z_BOTTOM, Z_BOTTOM, 12.0, kSiblingThicknessId, ""},
                      MaterialCase{"BedSame", Z_BOTTOM, Z_BOTTOM, 10.0005, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a boundary the relief keeps its data and two cells around it; the zero background that
// touches the border becomes undefined, a zero hole inside the data stays.
TEST(ioZ3mFile, TheReliefUnderABoundaryIsCroppedToItsData) {
    struct Case {
        const char* name;
        int dataLeft, dataBottom, dataRight, dataTop; // cells of height 2
        int columns, rows;                            // after the crop
        float originX, originY;
    };
    // In "Middle" the data covers columns 8 to 10; two cells on either side make 6 to 12, which is
    // 7 columns with the origin at 6. In "Corner" there is no room to the left or below, so
    // columns 0 to 3 remain, 4 in all. In "Whole" the data reaches every border and nothing is
    // cut.
    for (const Case& c :
         {Case{"Middle", 8, 6, 10, 8, 7, 7, 6.0f, 4.0f}, Case{"Corner", 0, 0, 1, 1, 4, 4, 0.0f, 0.0f},
          Case{"Whole", 0, 0, 19, 14, 20, 15, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        // Twenty cells over 20.0 and fifteen over 15.0 make each cell one unit wide. The checks
        // below rely on it when they use origins as cell offsets and compare the width with the
        // column count.
        cmMeshModel relief(20, 15, 20.0, 15.0);
        relief.FillHeights(0.0f);
        for (int j = c.dataBottom; j <= c.dataTop; ++j)
            for (int i = c.dataLeft; i <= c.dataRight; ++i)
                relief.At(i, j) = 2.0f;
        // A hole needs data on all sides, so the block must be at least three cells wide; the two
        // by two block of "Corner" has no inner cell.
        if (c.dataRight - c.dataLeft >= 2)
            relief.At(c.dataLeft + 1, c.dataBottom + 1) = 0.0f; // a hole inside the data
        ioTrimSiblingRelief(relief);
        EXPECT_EQ(relief.GetNX(), c.columns);
        EXPECT_EQ(relief.GetNY(), c.rows);
        EXPECT_FLOAT_EQ(relief.GetOriginX(), c.originX);
        EXPECT_FLOAT_EQ(relief.GetOriginY(), c.originY);
        EXPECT_FLOAT_EQ(relief.GetWidth(), float(c.columns));
        // "Whole" has no background to look at. In the other cases the top right cell lies in the
        // margin: in "Middle" it is cell (6, 6), which was (12, 10) before the crop.
        if (c.columns < 20) {
            EXPECT_EQ(relief.At(c.columns - 1, c.rows - 1), cmMeshModel::kNoHeight) << "the background";
            // Old cell indices are shifted by the new origin: in "Middle" the data's first cell
            // moves from (8, 6) to (2, 2).
            EXPECT_EQ(relief.At(c.dataLeft - int(c.originX), c.dataBottom - int(c.originY)), 2.0f);
        }
        // The hole of "Middle" moves from (9, 7) to (3, 3) and keeps its height of zero, since
        // data separates it from the border.
        if (c.dataRight - c.dataLeft >= 2) {
            EXPECT_EQ(relief.At(c.dataLeft + 1 - int(c.originX), c.dataBottom + 1 - int(c.originY)), 0.0f);
        }
    }
}

class SiblingFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QTemporaryDir folder;
    // Collects reports over the whole test. A test that counts the reports of a single read has to
    // clear it first.
    RecordingSink sink;
};

// The 3D sibling's ".z3d": its set's toolpaths, boundary and relief, the relief's lowest level
// cleared where it touches the border, lengths in the job's units.
TEST_F(SiblingFiles, AZ3dFileGivesItsToolpathsInTheJobsUnits) {
    struct Case {
        bool fileInMM, jobInMM;
        double factor;
    };
    // The factor is the number of job units in one file unit: a file in inches in a millimetre job
    // gives 25.4, the reverse 1 / 25.4, and equal units leave lengths as they are.
    for (const Case& c : {Case{true, true, 1.0}, Case{false, true, 25.4}, Case{true, false, 1 / 25.4},
                          Case{false, false, 1.0}}) {
        SCOPED_TRACE(c.factor);
        siblingfiles::Z3dFixture fixture;
        fixture.inMM = c.fileInMM;
        ASSERT_TRUE(siblingfiles::WriteZ3d(Path("Relief.z3d"), fixture));
        ioZ3mContents read;
        ASSERT_TRUE(ioReadZ3dFile(Path("Relief.z3d"), c.jobInMM, read, sink))
            << sink.Texts().join(' ').toStdString();
        ASSERT_EQ(read.toolpaths.size(), 2u);
        EXPECT_EQ(read.toolpaths[1]->GetName(), QStringLiteral("Finishing_0"));
        ASSERT_TRUE(read.relief && read.boundary);
        EXPECT_EQ(read.relief->At(0, 0), cmMeshModel::kNoHeight) << "the background is cleared";
        EXPECT_NEAR(read.relief->At(3, 2), 4.0 * c.factor, 1e-4);
        EXPECT_NEAR(read.relief->GetWidth(), 30.0 * c.factor, 1e-4);
        EXPECT_NEAR(read.boundary->BoundingBox2D().max.x, 35.0 * c.factor, 1e-9);
        EXPECT_NEAR(read.toolpaths[0]->GetXYBounds().max.x, 30.0 * c.factor, 1e-3);
        // Safe Z and home are read against the job's block: in the job's units too.
        mcToolpathPosData made(utJobContext::InUnits(c.fileInMM));
        // The expected values start in the file's units and are then switched to the job's, so the
        // mixed cases compare the lengths as well as the unit flag.
        made.SetInMM(c.jobInMM);
        const mcToolpathPosData& posData = read.toolpaths[0]->GetPosData();
        EXPECT_EQ(posData.InMM, c.jobInMM);
        EXPECT_NEAR(posData.SafeZGap, made.SafeZGap, 1e-4);
        EXPECT_NEAR(posData.HomeZ, made.HomeZ, 1e-4);
    }
    // The sink is never cleared in this test, so this covers all four reads: a successful one
    // reports nothing.
    EXPECT_TRUE(sink.reports.empty());
}

// A failure is reported once, naming the file, and gives nothing.
TEST_F(SiblingFiles, AZ3dFileThatFailsGivesNothingAndSaysWhy) {
    siblingfiles::Z3dFixture bare;
    bare.toolpaths = false;
    ASSERT_TRUE(siblingfiles::WriteZ3d(Path("Bare.z3d"), bare));
    QFile broken(Path("Broken.z3d"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a compound file");
    broken.close();
    // A sound file without toolpaths counts as a failure too and is told by its own text; for the
    // one that cannot be opened as a compound file the report must contain the file's name.
    const std::pair<const char*, const char*> cases[] = {{"Bare.z3d", kSiblingNoToolpathsText},
                                                         {"Broken.z3d", "Broken.z3d"}};
    for (const auto& [name, said] : cases) {
        sink.reports.clear();
        ioZ3mContents read;
        EXPECT_FALSE(ioReadZ3dFile(Path(name), true, read, sink));
        EXPECT_TRUE(!read.relief && !read.boundary && read.toolpaths.empty());
        ASSERT_EQ(sink.reports.size(), 1u) << name;
        EXPECT_TRUE(sink.reports[0].text.contains(QString::fromLatin1(said)))
            << sink.reports[0].text.toStdString();
    }
}

// A relief grid record of 0.6 MB announcing a 4.29 GB block is refused at once, reported once as a
// failed read of the machining data, and gives nothing.
TEST_F(SiblingFiles, AZ3dReliefAnnouncingGigabytesIsRefusedWithoutAllocatingThem) {
    for (const oversized::Stream stream :
         {oversized::Stream::SmallGridHeader, oversized::Stream::HeaderOfTheSize}) {
        siblingfiles::Z3dFixture fixture;
        fixture.oversizedRelief = stream;
        ASSERT_TRUE(siblingfiles::WriteZ3d(Path("Oversized.z3d"), fixture));
        // Under 1 MiB on disk, so the gigabytes exist only as an announced size.
        ASSERT_LT(QFileInfo(Path("Oversized.z3d")).size(), 1 << 20);
        sink.reports.clear();
        ioZ3mContents read;
        // Placed directly before the read, so that what writing the fixture allocated is not
        // counted.
        ResetLargestAllocation();
        EXPECT_FALSE(ioReadZ3dFile(Path("Oversized.z3d"), true, read, sink));
        // 64 MiB is far more than a file under 1 MiB needs and far less than the announced block,
        // so the bound does not depend on the reader's small buffers.
        EXPECT_LT(LargestAllocation(), size_t(64) << 20);
        EXPECT_TRUE(!read.relief && !read.boundary && read.toolpaths.empty());
        ASSERT_EQ(sink.reports.size(), 1u);
        EXPECT_TRUE(sink.reports[0].text.endsWith(QStringLiteral("[%1]").arg(ioZ3dCode::kMachining)))
            << sink.reports[0].text.toStdString();
    }
}

// The counterpart of View for the ".lmx" streams, with the same rules: pointers into a map that
// must stay alive, null for a missing name, and members filled by position. The closing flag is
// fixed at true.
ioLmxStreams LmxView(const std::map<QString, QByteArray>& s) {
    const auto at = [&s](const char* name) {
        const auto it = s.find(QString::fromLatin1(name));
        return it == s.end() ? nullptr : &it->second;
    };
    return {at("Data"),  at("MaterialSize"), at("Simulation"), at("ToolpathParameters"),
            at("Tools"), at("ImageRelief"),  at("Image"),      at("Toolpath"),
            true};
}

TEST_F(SiblingFiles, ALmxFileGivesItsPhotoMaskAndToolpathWithItsOutline) {
    ASSERT_TRUE(siblingfiles::WriteLmx(Path("Portrait.lmx"), {}));
    ioLmxContents read;
    QString reason;
    ASSERT_TRUE(ioReadLmxFile(Path("Portrait.lmx"), true, read, &reason)) << reason.toStdString();
    EXPECT_DOUBLE_EQ(read.block.GetThickness(), 10.0);
    EXPECT_EQ(read.photo.width, 4);
    EXPECT_EQ(read.photo.height, 3);
    // One byte a pixel for grey and three for colour, so 12 or 36 bytes for 4 x 3 pixels. The size
    // is asserted before the first byte is read.
    ASSERT_EQ(read.photo.pixels.size(), 4u * 3u * (read.photo.grey ? 1u : 3u));
    EXPECT_EQ(read.photo.pixels[0], 255) << "the top row is red";
    ASSERT_TRUE(read.mask);
    EXPECT_EQ(read.mask->GetNX(), 4);
    ASSERT_TRUE(read.toolpath);
    EXPECT_EQ(read.toolpath->GetName(), QStringLiteral("Photo"));
    ASSERT_TRUE(read.toolpathOutline);
    const geBox2 box = read.toolpathOutline->BoundingBox2D();
    EXPECT_NEAR(box.min.x, 10.0, 1e-9);
    EXPECT_NEAR(box.min.y, 20.0, 1e-9);
    EXPECT_NEAR(box.max.x, 30.0, 1e-9);
    EXPECT_NEAR(box.max.y, 40.0, 1e-9);

    // The product writes its cut in segments: they come as one, the rapid between them a feed.
    siblingfiles::LmxFixture segmented;
    segmented.segmented = true;
    ASSERT_TRUE(siblingfiles::WriteLmx(Path("Segments.lmx"), segmented));
    // Reads into the result that the first file already filled, so the new contents must replace
    // the old ones.
    ASSERT_TRUE(ioReadLmxFile(Path("Segments.lmx"), true, read, &reason)) << reason.toStdString();
    ASSERT_TRUE(read.toolpath);
    std::vector<int32_t> kinds;
    // Walks the raw move records by their byte count and keeps only the kind of each, in order.
    for (mcMoveWalker walk(read.toolpath->GetMoveData(), size_t(read.toolpath->GetMoveByteCount()));
         !walk.AtEnd(); walk.Next())
        kinds.push_back(ReadRecordKind(walk.Current()));
    // One start and one end of a segment are left around four feeds, and no rapid appears among
    // them.
    EXPECT_EQ(kinds, (std::vector<int32_t>{kMoveStart, kMoveSegmentStart, kMoveFeed, kMoveFeed, kMoveFeed,
                                           kMoveFeed, kMoveSegmentEnd}));

    siblingfiles::LmxFixture without;
    // The toolpath is the one stream a file may lack: the read succeeds. As the result still holds
    // the toolpath of the previous file, this also shows that a read clears what its own file does
    // not have.
    without.toolpath = false;
    ASSERT_TRUE(siblingfiles::WriteLmx(Path("Plain.lmx"), without));
    ASSERT_TRUE(ioReadLmxFile(Path("Plain.lmx"), true, read, &reason));
    EXPECT_FALSE(read.hasToolpathData);
    EXPECT_FALSE(read.toolpath);
}

TEST_F(SiblingFiles, ALmxMaskAnnouncingGigabytesIsRefusedWithoutAllocatingThem) {
    // The two forms are caught by different checks, so each case expects its own message;
    // otherwise one check could hide the loss of the other.
    const std::pair<oversized::Stream, const char*> cases[] = {
        {oversized::Stream::SmallGridHeader,
         "cmMeshModel::ReadFromArchive - the block's header does not match its announced size"},
        {oversized::Stream::HeaderOfTheSize,
         "cmMeshModel::ReadFromArchive - the packed block is too short for its size"},
    };
    for (const auto& [stream, message] : cases) {
        siblingfiles::LmxFixture fixture;
        fixture.oversizedMask = stream;
        ASSERT_TRUE(siblingfiles::WriteLmx(Path("Oversized.lmx"), fixture));
        ASSERT_LT(QFileInfo(Path("Oversized.lmx")).size(), 1 << 20);
        ioLmxContents read;
        QString reason;
        ResetLargestAllocation();
        EXPECT_FALSE(ioReadLmxFile(Path("Oversized.lmx"), true, read, &reason));
        EXPECT_LT(LargestAllocation(), size_t(64) << 20);
        EXPECT_TRUE(reason.contains(QString::fromLatin1(message))) << reason.toStdString();
        // The photo has to be empty as well, although only the mask is damaged.
        EXPECT_TRUE(!read.mask && !read.toolpath && read.photo.pixels.empty());
    }
}

// Every required stream missing, every cut of a stream read, and a photo that does not decode:
// a reason and nothing.
TEST_F(SiblingFiles, EveryDamagedLmxFailsAndGivesNothing) {
    const auto whole = siblingfiles::LmxStreams({});
    std::vector<std::map<QString, QByteArray>> damaged;
    // "Toolpath" is left out because a file without it is valid. Erasing a name makes LmxView pass
    // a null pointer for it.
    for (const char* name :
         {"Data", "MaterialSize", "Simulation", "ToolpathParameters", "Tools", "ImageRelief", "Image"}) {
        auto missing = whole;
        missing.erase(QString::fromLatin1(name));
        damaged.push_back(missing);
    }
    // Here "Toolpath" does belong: it may be absent, but once present it must be complete, and
    // zero bytes are not the same as no stream. The remaining streams are tested for their
    // presence only.
    for (const char* name : {"MaterialSize", "ImageRelief", "Image", "Toolpath"}) {
        const QByteArray& bytes = whole.at(QString::fromLatin1(name));
        for (qsizetype size = 0; size < bytes.size(); ++size) {
            // Copying the map shares the bytes of its streams; only the shortened one gets storage
            // of its own, which keeps the long list of variants affordable.
            auto cut = whole;
            cut[QString::fromLatin1(name)] = bytes.left(size);
            damaged.push_back(cut);
        }
    }
    auto garbled = whole;
    // Two bytes are overwritten by two, so the stream keeps its length and the failure cannot come
    // from a size that no longer fits.
    garbled[QStringLiteral("Image")].replace(8, 2, "Q9"); // no longer a picture the bytes name
    damaged.push_back(garbled);
    for (size_t i = 0; i < damaged.size(); ++i) {
        ioLmxContents read;
        QString reason;
        // The index tells which variant was accepted: 0 to 6 are the missing streams in the order
        // listed above, then come the cuts by stream and size, and the last is the garbled photo.
        ASSERT_FALSE(ioReadLmxStreams(LmxView(damaged[i]), read, &reason)) << i;
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(!read.mask && !read.toolpath && read.photo.pixels.empty());
    }
}

} // namespace ioSiblingFilesTest
