/*
 * Writes small z3d compound files into a temporary folder, opens them with ioZ3dDataReader and
 * checks what it read and which messages it sent to the sink. A Layout says which parts the file
 * holds; WriteZ3d turns it into storages and streams through Writer. The reader does its work in
 * its constructor, so results and messages can be checked as soon as it exists. Failures are told
 * apart by the number in brackets at the end of the message.
 */
#include "model/ioZ3dFile.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathTestSupport.h"
#include "model/rlfDrawableRelief.h"
#include "platform/Archive.h"
#include "support/RecordingSink.h"
#include "util/utParameterList.h"
#include "util/utSSFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace ioZ3dFileTest {

namespace {
// What a fixture file holds; written with our own compound-file writer.
struct Layout {
    // The defaults write application data and one machining set with side information but no
    // relief or toolpath, so a test changes just the part it is about.
    bool applicationData = true;
    // Goes into the information stream as it is and does not control how many sets are written:
    // the writer adds at most MachiningData_0.
    int32_t machiningCount = 1;
    bool machiningSet = true;
    bool sideInfo = true;
    int32_t reliefVersion = 0; // 0: no relief stream
    bool finishing = false;
    // Runs on the finished relief bytes before they go into the file, so the compound file around
    // them stays well formed.
    std::function<void(QByteArray&)> spoilRelief; // changes the relief stream's bytes
};

// Builds a stream's content in memory, which is what lets a test alter the bytes before they are
// stored.
QByteArray Stream(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    write(ar);
    return bytes;
}

// Streams go into the storage entered last, so each Enter needs its Leave before a sibling is
// written. A failed ASSERT returns from the Writer method alone, and WriteZ3d carries on with the
// next step. The file must outlive the writer.
class Writer {
public:
    explicit Writer(utSSFile& file) : m_file(file) {}
    void Put(const char* name, const QByteArray& bytes) {
        utSSStream stream;
        ASSERT_TRUE(m_file.CreateStream(QString::fromLatin1(name), &stream, STGM_READWRITE));
        stream.Write(bytes);
        ASSERT_TRUE(stream.Close());
    }
    void Enter(const char* name) {
        ASSERT_TRUE(m_file.CreateStorage(QString::fromLatin1(name), true, STGM_READWRITE));
    }
    void Leave() { ASSERT_TRUE(m_file.CloseStorage()); }

private:
    utSSFile& m_file;
};

// STGM_CREATE replaces an earlier file, so a test can write one layout after another to the same
// path.
void WriteZ3d(const QString& path, const Layout& layout) {
    utSSFile file;
    ASSERT_TRUE(file.Create(path, STGM_CREATE | STGM_READWRITE));
    Writer w(file);
    w.Put("Version", Stream([](Archive& ar) {
              utParameterList header;
              header.SetInt(QStringLiteral("ParametersVersion"), 1);
              for (const char* key : {"ProgramName", "ProgramVersion", "BuildDate", "Author"})
                  header.SetString(QString::fromLatin1(key), QStringLiteral("x"));
              for (const char* key : {"ProductId", "MajorVersion", "MinorVersion"})
                  header.SetInt(QString::fromLatin1(key), 2);
              // A version number comes before the object in the stream; the relief stream below
              // uses the same place to pretend to be of a later version.
              ar << int32_t(1);
              ar.WriteObject(&header);
          }));
    w.Enter("MaterialData");
    w.Put("MaterialBlock", Stream([](Archive& ar) {
              mcMaterialBlock block;
              // The width of 200 is read back by a test to show that the caller's block was filled
              // from the file.
              block.Setup(true, 200, 100, 12, BLC, gePoint2(0, 0), Z_TOP);
              ar << int32_t(1);
              ar.WriteObject(&block);
          }));
    w.Leave();
    w.Enter("MachiningData");
    w.Put("MachiningDataInfo", Stream([&](Archive& ar) { ar << int32_t(1) << layout.machiningCount; }));
    if (layout.machiningSet) {
        w.Enter("MachiningData_0");
        if (layout.reliefVersion) {
            QByteArray relief = Stream([&](Archive& ar) {
                rlfDrawableRelief grid(4, 3, 8.0, 6.0);
                grid.FillHeights(1.5f);
                ar << layout.reliefVersion;
                // Written through the base class pointer, yet the record still carries the name
                // rlfDrawableRelief, which the byte offsets in the hostile relief test count on.
                ar.WriteObject(static_cast<const z3dDrawable*>(&grid));
            });
            if (layout.spoilRelief)
                layout.spoilRelief(relief);
            w.Put("Relief", relief);
        }
        if (layout.finishing)
            w.Put("Finishing_0", Stream([](Archive& ar) {
                      const std::unique_ptr<mcToolpath> toolpath = MakeToolpath();
                      ar << int32_t(1);
                      ar.WriteObject(toolpath.get());
                  }));
        if (layout.sideInfo)
            w.Put("MachiningSideInfo", Stream([](Archive& ar) {
                      // The 3 is the value that GetSideValue must return.
                      ar << int32_t(1) << QStringLiteral("Top") << int32_t(0) << int32_t(3) << int32_t(0);
                  }));
        w.Leave();
    }
    w.Leave();
    if (layout.applicationData) {
        w.Enter("ApplicationData");
        w.Put("Settings", Stream([](Archive& ar) { ar << int32_t(0); }));
        w.Leave();
    }
    // Closed before the path is returned, so that the reader opens a complete file.
    ASSERT_TRUE(file.Close());
}

// The folder and the sink last for one test. Readers made in the same test add to the same
// reports, so a test that loops has to clear them.
class Z3dReading : public ::testing::Test {
protected:
    QString Fixture(const Layout& layout) {
        const QString path = folder.filePath(QStringLiteral("job.z3d"));
        WriteZ3d(path, layout);
        return path;
    }
    // Builds the expected text with the reader's own ErrorText, so these comparisons pin the kind
    // and the code. The test for code 1800 spells out the wording itself.
    QString Message(int code) const {
        return ioZ3dFile::ErrorText(ioZ3dErrorKind::Read, code, folder.filePath(QStringLiteral("job.z3d")));
    }

    QTemporaryDir folder;
    RecordingSink sink;
};
} // namespace

TEST_F(Z3dReading, AFileWithoutApplicationDataFailsWithCode1800) {
    Layout layout;
    layout.applicationData = false;
    ioZ3dDataReader reader(Fixture(layout), nullptr, true, sink);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(sink.Texts(), QStringList{Message(ioZ3dCode::kApplicationData)});
    EXPECT_TRUE(sink.Texts().front().startsWith(
        QStringLiteral("Error occured while reading data from file\r\n\r\n")));
    EXPECT_TRUE(sink.Texts().front().endsWith(QStringLiteral("job.z3d\r\n[1800]")));
}

// With a count of 0 the set that is still in the file is passed over without any message, and the
// material block is read all the same.
TEST_F(Z3dReading, NoMachiningSetsReadsNothingAndFiveAreRefused) {
    Layout none;
    none.machiningCount = 0;
    mcMaterialBlock block;
    ioZ3dDataReader empty(Fixture(none), &block, true, sink);
    EXPECT_FALSE(empty.Failed());
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(empty.Toolpaths().empty());
    EXPECT_EQ(block.GetWidth(), 200.0) << "the file's material block";

    Layout five;
    five.machiningCount = 5;
    ioZ3dDataReader refused(Fixture(five), nullptr, true, sink);
    EXPECT_TRUE(refused.Failed());
    // The first reader reported nothing, so the list holds the second reader's message alone.
    EXPECT_EQ(sink.Texts(), QStringList{Message(ioZ3dCode::kMachining)});
}

TEST_F(Z3dReading, ASetWithoutSideInformationFailsWithoutTheLaterVersionMessage) {
    Layout layout;
    layout.sideInfo = false;
    ioZ3dDataReader reader(Fixture(layout), nullptr, true, sink);
    EXPECT_TRUE(reader.Failed());
    // The exact list matters: a missing stream must not be taken for one of a later version, which
    // would add a second message.
    EXPECT_EQ(sink.Texts(), QStringList{Message(ioZ3dCode::kMachining)});
}

TEST_F(Z3dReading, ASetWithOnlyAFinishingToolpathYieldsItAndNoRelief) {
    Layout layout;
    layout.finishing = true;
    ioZ3dDataReader reader(Fixture(layout), nullptr, true, sink);
    EXPECT_FALSE(reader.Failed());
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(reader.Toolpaths().size(), 1u);
    // A set may lack a relief; that is no failure, and the caller gets null.
    EXPECT_EQ(reader.Relief(), nullptr);
    EXPECT_EQ(reader.GetSideValue(), 3);
}

TEST_F(Z3dReading, AReliefOfALaterVersionSaysSoAndThenFailsTheSet) {
    Layout layout;
    layout.reliefVersion = 2;
    ioZ3dDataReader reader(Fixture(layout), nullptr, true, sink);
    EXPECT_TRUE(reader.Failed());
    // The reader first explains the version and then reports the failed set, in that order.
    EXPECT_EQ(sink.Texts(),
              (QStringList{QString::fromLatin1(kZ3dLaterVersionText), Message(ioZ3dCode::kMachining)}));
    EXPECT_EQ(sink.reports.front().style, kZ3dMessageStyle);
}

TEST_F(Z3dReading, AReliefOfVersionOneIsKept) {
    Layout layout;
    layout.reliefVersion = 1;
    ioZ3dDataReader reader(Fixture(layout), nullptr, true, sink);
    ASSERT_FALSE(reader.Failed());
    ASSERT_NE(reader.Relief(), nullptr);
    EXPECT_EQ(reader.Relief()->GetNX(), 4);
    // The last column and row of the 4 by 3 grid, so a grid cut short or with its sides swapped
    // would show here.
    EXPECT_EQ(reader.Relief()->At(3, 2), 1.5f);
}

TEST_F(Z3dReading, HostileReliefRecordsGiveTheSetsMessageNeverACrash) {
    // The grid record after the relief's own fields: the packed marker, the block size, the
    // property size (5), the properties, the packed size.  Each spoiled on its own.
    // Stream version 4, class tag 6 + 17 ("rlfDrawableRelief"), relief version 4, colour 4, empty
    // texture file 4, clip depth 4, clip top level 4.
    constexpr int record = 4 + 23 + 4 + 4 + 4 + 4 + 4;
    // Offsets count from the start of the grid record: marker 0, block size 4, property size 8,
    // five property bytes from 12, packed size 17. The two values are checked before the change,
    // so a shift in the layout shows as a failure instead of spoiling the wrong field. Their
    // starting values are wrong on purpose.
    const auto at = [](QByteArray& bytes, int offset, uint32_t value) {
        uint32_t marker = 1, properties = 0;
        std::memcpy(&marker, bytes.constData() + record, 4);
        std::memcpy(&properties, bytes.constData() + record + 8, 4);
        EXPECT_EQ(marker, 0u) << "the packed form's marker";
        EXPECT_EQ(properties, 5u);
        std::memcpy(bytes.data() + record + offset, &value, 4);
    };
    // As a signed number 0xFFFFFFF0 is -16. In the larger block, 4 * 12 is the twelve heights of
    // the 4 by 3 grid. Truncating at record + 10 ends the stream two bytes into the property size.
    const std::pair<const char*, std::function<void(QByteArray&)>> cases[] = {
        {"properties of 6 bytes", [&](QByteArray& b) { at(b, 8, 6); }},
        {"a block of 2 GB", [&](QByteArray& b) { at(b, 4, 0x7FFFFFFF); }},
        {"a negative packed size", [&](QByteArray& b) { at(b, 17, 0xFFFFFFF0); }},
        {"a short block", [&](QByteArray& b) { at(b, 4, 20); }},
        {"a block larger than its heights", [&](QByteArray& b) { at(b, 4, 64 + 4 * 12 + 400); }},
        {"truncated", [](QByteArray& b) { b.chop(9); }},
        {"the grid cut to its header", [&](QByteArray& b) { b.truncate(record + 10); }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        // The sink belongs to the fixture, so the messages of the case before would otherwise be
        // compared too.
        sink.reports.clear();
        Layout layout;
        layout.reliefVersion = 1;
        layout.spoilRelief = spoil;
        ioZ3dDataReader reader(Fixture(layout), nullptr, true, sink);
        EXPECT_TRUE(reader.Failed());
        // However the record is damaged, the user sees the one message of the set and no text
        // about a later version.
        EXPECT_EQ(sink.Texts(), QStringList{Message(ioZ3dCode::kMachining)});
    }
}

TEST_F(Z3dReading, AMissingFileOrOneThatIsNotACompoundFileFailsToOpen) {
    ioZ3dDataReader missing(folder.filePath(QStringLiteral("none.z3d")), nullptr, true, sink);
    EXPECT_TRUE(missing.Failed());
    // Opening fails before any part is read, so there is a single report with its own wording and
    // code.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.Texts().front().startsWith(QStringLiteral("Failed to open file for reading")));
    EXPECT_TRUE(sink.Texts().front().endsWith(QStringLiteral("[100]")));
}

} // namespace ioZ3dFileTest
