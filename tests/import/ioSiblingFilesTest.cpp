// The 3D sibling's ".z3m" files, written by the test's own writer: what is read, placed and
// scaled, the material check and names of an import, and damaged or hostile files.
#include "import/ioSiblingFiles.h"

#include "SiblingFileWriter.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "platform/Archive.h"
#include "util/utSSFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ioSiblingFilesTest {

using namespace siblingfiles;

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
    ASSERT_TRUE(WriteZ3m(path, Z3mFixture{}));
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
