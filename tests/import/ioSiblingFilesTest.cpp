// The 3D sibling's ".z3m" files, written by the test's own writer: what is read, placed and
// scaled, the material check and names of an import, and damaged or hostile files.
#include "import/ioSiblingFiles.h"

#include "cad/CadTestSupport.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "platform/Archive.h"
#include "util/utSSFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ioSiblingFilesTest {

// What the writer puts into a ".z3m" file.
struct Z3mFixture {
    bool inMM = true;
    int32_t layoutFlag = 1;
    int zOrigin = Z_TOP;
    double thickness = 10.0;
    std::vector<QString> toolpathNames{QStringLiteral("Rough"), QStringLiteral("Rocks")};
    bool relief = true;
    bool boundary = true;
    bool toolpaths = true;
};

QByteArray LineMoves() {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    const auto line = [&ar](int32_t kind, float x0, float y0, float z0, float x1, float y1, float z1) {
        ar << kind << x0 << y0 << z0 << x1 << y1 << z1 << int32_t(32);
    };
    line(kMoveStart, 0, 0, 5, 0, 0, 5);
    line(kMoveRapid, 0, 0, 5, 10, 20, 5);
    line(kMoveFeed, 10, 20, 5, 30, 40, -1);
    line(kMoveEnd, 30, 40, -1, 30, 40, -1);
    return bytes;
}

// The relief: 3 x 2 cells over 30 x 20, heights 1 to 6; the stream's bytes, scrambled for flag 0.
QByteArray ReliefStream(int32_t layoutFlag) {
    cmMeshModel model(3, 2, 30.0, 20.0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            model.At(i, j) = float(1 + i + 3 * j);
    QByteArray block = model.GetBlockData();
    if (layoutFlag == 0)
        for (char& byte : block)
            byte = char(uint8_t(byte) ^ kZ3mReliefScrambleKey);
    QByteArray stream;
    Archive ar(stream, Archive::Mode::Store);
    ar << int32_t(block.size());
    ar.Write(block.constData(), size_t(block.size()));
    return stream;
}

// The streams of a fixture, by the names of the file.
std::map<QString, QByteArray> Streams(const Z3mFixture& f) {
    std::map<QString, QByteArray> streams;
    {
        QByteArray& bytes = streams[QStringLiteral("Position")];
        Archive ar(bytes, Archive::Mode::Store);
        mcMaterialBlock block;
        block.Setup(f.inMM, 100, 50, f.thickness, BLC, gePoint2(0, 0), f.zOrigin);
        ar << int32_t(1);
        block.Serialize(ar);
        ar << uint8_t(0) << 0.0;
    }
    if (f.relief) {
        QByteArray& bytes = streams[QStringLiteral("Version")];
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(1) << QStringLiteral("3D") << int32_t(0) << int32_t(0) << QString() << QString()
           << uint8_t(0);
        ar << f.layoutFlag << int32_t(0) << int32_t(0) << int32_t(3) << int32_t(2) << int32_t(f.inMM ? 0 : 1);
        ar << 30.0f << 20.0f << 5.0f << 6.0f << 0.5f;
        streams[QStringLiteral("ViewData")] = ReliefStream(f.layoutFlag);
    }
    if (f.boundary) {
        QByteArray& bytes = streams[QStringLiteral("Boundary")];
        Archive ar(bytes, Archive::Mode::Store);
        zdContourGroup group;
        group.AddTail(cadtest::Square(5, 6, 30));
        ar << int32_t(1);
        ar.WriteObject(&group);
    }
    if (f.toolpaths) {
        QByteArray& bytes = streams[QStringLiteral("Toolpath")];
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(f.toolpathNames.size() + 1);
        ar.WriteObject(nullptr); // skipped
        std::vector<std::unique_ptr<mcToolpath>> made;
        for (const QString& name : f.toolpathNames) {
            auto toolpath = std::make_unique<mcToolpath>();
            toolpath->SetName(name);
            const QByteArray moves = LineMoves();
            EXPECT_TRUE(toolpath->SetMoveData(std::vector<uint8_t>(moves.begin(), moves.end())));
            ar.WriteObject(toolpath.get());
            made.push_back(std::move(toolpath));
        }
    }
    return streams;
}

// Writes the fixture as a compound file.
void WriteZ3m(const QString& path, const Z3mFixture& f) {
    const auto streams = Streams(f);
    const std::pair<const char*, const char*> layout[] = {{"PositionData", "Position"},
                                                          {"VersionData", "Version"},
                                                          {"ReliefData", "ViewData"},
                                                          {"VectorData", "Boundary"},
                                                          {"ToolpathData", "Toolpath"}};
    utSSFile file;
    ASSERT_TRUE(file.Create(path, STGM_WRITE | STGM_CREATE));
    for (const auto& [storage, name] : layout) {
        const auto it = streams.find(QString::fromLatin1(name));
        if (it == streams.end())
            continue;
        ASSERT_TRUE(file.CreateStorage(QString::fromLatin1(storage), true, STGM_WRITE));
        utSSStream stream;
        ASSERT_TRUE(file.CreateStream(QString::fromLatin1(name), &stream, STGM_WRITE));
        stream.Write(it->second);
        ASSERT_TRUE(stream.Close());
        ASSERT_TRUE(file.CloseStorage());
    }
    ASSERT_TRUE(file.Close());
}

ioZ3mStreams View(const std::map<QString, QByteArray>& s, bool jobInMM = true) {
    const auto at = [&s](const char* name) {
        const auto it = s.find(QString::fromLatin1(name));
        return it == s.end() ? nullptr : &it->second;
    };
    return {at("Position"), at("Version"), at("ViewData"), at("Boundary"), at("Toolpath"), jobInMM};
}

TEST(ioZ3mFile, ReadsTheWholeFileAndNamesItsToolpaths) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Eagle.z3m"));
    WriteZ3m(path, Z3mFixture{});
    ioZ3mContents read;
    QString reason;
    ASSERT_TRUE(ioReadZ3mFile(path, true, read, &reason)) << reason.toStdString();
    EXPECT_DOUBLE_EQ(read.block.GetThickness(), 10.0);
    ASSERT_TRUE(read.relief && read.boundary);
    ASSERT_EQ(read.toolpaths.size(), 2u) << "the null object is skipped";
    EXPECT_TRUE(read.hasToolpathData);
    std::vector<QString> names;
    const auto taken = [&names](const QString& name) {
        return std::any_of(names.begin(), names.end(),
                           [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    };
    for (const auto& toolpath : read.toolpaths)
        names.push_back(ioMakeImportedToolpathName(path, toolpath->GetName(), taken));
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Eagle - R"), QStringLiteral("Eagle - R - 0")}));
    EXPECT_EQ(ioMakeImportedToolpathName(QStringLiteral("/jobs/A very long file name.z3m"),
                                         QStringLiteral("Finish"), {}),
              QStringLiteral("A very long  - F"));
    EXPECT_EQ(ioMakeImportedToolpathName(QString(), QStringLiteral("Finish"), {}), QStringLiteral("Error"));
}

// Flag 0: the bytes are unscrambled and the relief centred on the origin; else as stored.
TEST(ioZ3mFile, LayoutFlagDecidesScrambleAndPlace) {
    struct Case {
        int32_t flag;
        float originX, originY, originZ;
    };
    for (const Case& c : {Case{0, -15.0f, -10.0f, 0.0f}, Case{1, 5.0f, 6.0f, 0.5f}}) {
        SCOPED_TRACE(c.flag);
        Z3mFixture fixture;
        fixture.layoutFlag = c.flag;
        ioZ3mContents read;
        ASSERT_TRUE(ioReadZ3mStreams(View(Streams(fixture)), read, nullptr));
        ASSERT_TRUE(read.relief);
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
        for (qsizetype size = 0; size < bytes.size(); ++size) {
            auto cut = whole;
            cut[name] = bytes.left(size);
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
    for (const Case& c :
         {Case{"ViewData", 0, INT32_MAX}, Case{"ViewData", 0, -1}, Case{"Version", columnsAt, 65536},
          Case{"Version", columnsAt + 4, INT32_MAX}, Case{"Version", columnsAt, 4}}) {
        SCOPED_TRACE(std::string(c.stream) + " " + std::to_string(c.value));
        auto hostile = whole;
        QByteArray& bytes = hostile[QString::fromLatin1(c.stream)];
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        ioZ3mContents read;
        EXPECT_FALSE(ioReadZ3mStreams(View(hostile), read, nullptr));
    }
}

TEST(ioSiblingFiles, TheReaderIsChosenByTheSuffix) {
    const std::pair<const char*, ioSiblingKind> cases[] = {{"/jobs/old.lmx/sign.z3m", ioSiblingKind::Z3m},
                                                           {"eagle.lmx.z3m", ioSiblingKind::Z3m},
                                                           {"PHOTO.LMX", ioSiblingKind::Lmx},
                                                           {"relief.z3d", ioSiblingKind::Z3d},
                                                           {"notes.z3mx", ioSiblingKind::None},
                                                           {"lmx", ioSiblingKind::None}};
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(ioSiblingKindOf(QString::fromLatin1(path)), kind) << path;
}

struct MaterialCase {
    const char* name;
    int fileZ, jobZ;
    double fileThickness;
    const char* messageId;
    const char* firstOrigin; // named first in the message
};

class SiblingMaterial : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(SiblingMaterial, IsCheckedForEveryZOriginButTheSurface) {
    mcMaterialBlock file;
    mcMaterialBlock job;
    file.Setup(true, 100, 50, GetParam().fileThickness, BLC, gePoint2(0, 0), GetParam().fileZ);
    job.Setup(true, 100, 50, 10.0, BLC, gePoint2(0, 0), GetParam().jobZ);
    const ioMaterialMismatch mismatch = ioCheckSiblingMaterial(file, job);
    EXPECT_STREQ(mismatch.messageId, GetParam().messageId);
    if (*GetParam().firstOrigin) {
        const QString first = QString::fromLatin1(GetParam().firstOrigin);
        EXPECT_TRUE(
            mismatch.text.contains(QStringLiteral("have the Z Zero origin ") + first + QLatin1Char('.')))
            << mismatch.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiblingMaterial,
    ::testing::Values(MaterialCase{"BedIntoSurface", Z_BOTTOM, Z_TOP, 10.0, kSiblingZOriginsId,
                                   "on the machine bed"},
                      MaterialCase{"SurfaceThicker", Z_TOP, Z_TOP, 12.0, "", ""},
                      MaterialCase{"CentreThicker", Z_CENTRE, Z_CENTRE, 12.0, kSiblingThicknessId, ""},
                      MaterialCase{"BedThicker", Z_BOTTOM, Z_BOTTOM, 12.0, kSiblingThicknessId, ""},
                      MaterialCase{"BedSame", Z_BOTTOM, Z_BOTTOM, 10.0005, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace ioSiblingFilesTest
