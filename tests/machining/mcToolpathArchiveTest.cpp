// The toolpath's archive form, every version, against hand-written bytes; and the checks made
// on the stored move block.
#include "mcToolpathTestSupport.h"

#include "cad/zeEntityGroup.h"
#include "util/utUuid.h"

namespace mcToolpathArchiveTest {

namespace {

// The value is read back through Archive from the same bytes the fixtures write, so GuidFrom(0x10)
// equals the id that Guid(0x10) puts into ToolpathBytes, whatever the memory layout of GUID.
GUID GuidFrom(uint8_t first) {
    const QByteArray bytes = FixtureBytes().Guid(first).Bytes();
    Archive ar(bytes, Archive::Mode::Load);
    return ar.Read<GUID>();
}

// The toolpath "Profile 1" with the sample moves, no tool, no entity group, the test position
// data, notes "Hi", group id 0x30.., hidden, colour 0x123456 in slot 5, as `version` has it.
QByteArray ToolpathBytes(int32_t version) {
    const QByteArray moves = SampleMoves();
    FixtureBytes b;
    // Each version only appends to the one before, so the items up to the move block are written
    // for all five. A new field belongs at the end behind its own version test; put earlier, it
    // would shift the bytes of the older forms.
    b.I32(version).Guid(0x10).Wide(QStringLiteral("Profile 1")).NullObject();
    b.I32(2).U8(1).F64(6.0).F64(2.0).F32(0).F32(0).F32(20).F32(0); // position data
    b.U8(0);                                                       // no entity group
    // The byte count goes in front of the block, and the loader has to check it against what is
    // left in the archive.
    b.I32(int32_t(moves.size())).Append(moves);
    if (version > 1)
        b.U8(1); // source complete
    // Version 3 brought the parameters and the group id together, so a reader must take both or
    // neither.
    if (version > 2) {
        b.I32(1).I32(1).NewClass("utParameter").I32(2).Wide(QStringLiteral("ToolpathNotes")).I32(3);
        b.Wide(QStringLiteral("Hi"));
        b.Guid(0x30);
    }
    if (version > 3)
        b.U8(0); // hidden
    // A flag comes first, then one word with the slot in the top byte and the colour in the low 24
    // bits: slot 5 and colour 0x123456 give 0x05123456.
    if (version > 4)
        b.I32(1).I32(0x05123456);
    return b.Bytes();
}

// The guard is a member, so it exists before SetUp sets the material and lasts until the test body
// is done.
class mcToolpathArchive : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
    AppJobGuard guard;
};

} // namespace

// Every value set here has its counterpart in ToolpathBytes(5); changing one side alone breaks the
// comparison. The ids are set explicitly because the whole byte string is compared.
TEST_F(mcToolpathArchive, StoresVersionFiveByteForByte) {
    mcToolpath toolpath(QStringLiteral("Profile 1"), nullptr, TestPosition(), nullptr);
    ASSERT_TRUE(toolpath.SetMoveData(ToBytes(SampleMoves())));
    toolpath.SetId(GuidFrom(0x10));
    toolpath.SetGroupId(GuidFrom(0x30));
    toolpath.SetSourceComplete(true);
    toolpath.SetToolpathNotes(QStringLiteral("Hi"));
    toolpath.SetVisible(false, false);
    toolpath.SetPreviewColourSet(true);
    toolpath.SetPreviewColour(0x123456);
    toolpath.SetPreviewSlot(5);

    EXPECT_EQ(Stored([&](Archive& ar) { toolpath.Serialize(ar); }), ToolpathBytes(5));
}

TEST_F(mcToolpathArchive, ReadsEveryVersionWithTheMissingItemsAtTheirDefaults) {
    for (int32_t version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        const QByteArray bytes = ToolpathBytes(version);
        Archive ar(bytes, Archive::Mode::Load);
        mcToolpath toolpath;
        toolpath.Serialize(ar);
        // Nothing may be left over: a field skipped for some version would show here even if every
        // getter gave the right answer.
        EXPECT_EQ(ar.BytesLeft(), 0u);

        const GUID id = GuidFrom(0x10);
        EXPECT_TRUE(utUuidEqual(&toolpath.GetId(), &id));
        EXPECT_EQ(toolpath.GetName(), QStringLiteral("Profile 1"));
        EXPECT_EQ(toolpath.GetTool(), nullptr);
        EXPECT_TRUE(toolpath.GetPosData().IsEqual(TestPosition(), 1e-9));
        EXPECT_EQ(toolpath.GetEntityGroup(), nullptr);
        EXPECT_EQ(toolpath.GetMoveByteCount(), SampleMoves().size());
        EXPECT_EQ(0, std::memcmp(toolpath.GetMoveData(), SampleMoves().data(), size_t(SampleMoves().size())));

        // Each expectation switches at the version that first stored the item. Version 3, for
        // example, gives the notes and the group id, but is still visible and has the default
        // colour word.
        EXPECT_EQ(toolpath.IsSourceComplete(), version > 1);
        EXPECT_EQ(toolpath.GetToolpathNotes(), version > 2 ? QStringLiteral("Hi") : QString());
        EXPECT_EQ(toolpath.HasGroupId(), version > 2);
        EXPECT_EQ(toolpath.IsVisibleFlagSet(), version <= 3);
        EXPECT_EQ(toolpath.IsPreviewColourSet(), version > 4);
        EXPECT_EQ(toolpath.GetColourWord(), version > 4 ? 0x05123456u : mcToolpath::kDefaultColourWord);
    }
}

TEST_F(mcToolpathArchive, VersionOneHasTheConstructorValues) {
    const QByteArray bytes = ToolpathBytes(1);
    Archive ar(bytes, Archive::Mode::Load);
    mcToolpath toolpath;
    toolpath.Serialize(ar);
    EXPECT_FALSE(toolpath.IsSourceComplete());
    EXPECT_EQ(toolpath.m_parameters.GetCount(), 0);
    EXPECT_FALSE(toolpath.HasGroupId());
    // The literal is deliberate in effect: comparing with kDefaultColourWord would still pass if
    // that constant were changed.
    EXPECT_EQ(toolpath.GetColourWord(), 0x00020100u);
    EXPECT_EQ(toolpath.GetPreviewColour(), mcToolpath::kNoPreviewColour);
    EXPECT_FALSE(toolpath.IsPreviewColourSet());
}

// A version 5 archive cut exactly where version 4 ends must fail too, because the version number
// at the front promises the colour items.
TEST_F(mcToolpathArchive, EveryTruncationOfEveryVersionFails) {
    for (int32_t version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        ExpectEveryTruncationFails(ToolpathBytes(version), [](Archive& ar) {
            mcToolpath toolpath;
            toolpath.Serialize(ar);
        });
    }
}

TEST_F(mcToolpathArchive, NewerVersionIsRefusedByName) {
    QByteArray bytes = ToolpathBytes(5);
    // The version is the first item and its low byte is stored first, so this turns 5 into 6 and
    // leaves the rest valid.
    bytes[0] = 6;
    Archive ar(bytes, Archive::Mode::Load);
    mcToolpath toolpath;
    try {
        toolpath.Serialize(ar);
        FAIL() << "version 6 was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcToolpath::Serialize - wrong version");
    }
}

// Stored blocks are checked before they are taken: a walk over a loaded toolpath can trust
// every length it reads.
TEST_F(mcToolpathArchive, UnsoundStoredMoveBlockIsRefused) {
    // The block is found by content, so the offsets below do not depend on the size of the items
    // before it. The result is above 0 because the version precedes the block; -1 would mean not
    // found.
    const qsizetype movesAt = ToolpathBytes(5).indexOf(SampleMoves());
    ASSERT_GT(movesAt, 0);
    struct Case {
        const char* name;
        qsizetype offset; // within the move block
        int32_t value;
    };
    // Offsets are record start plus field position. The first four records take 32 bytes each,
    // with the kind at 0 and the length at 28, so 32 + 28 = 60 is the second record's length. The
    // fifth record, the arc, starts at 128 and has its piece count at 80, which gives 208. A
    // length of 0 matters because a walk would stay on the same record for ever.
    const Case cases[] = {
        {"record length runs past the block", 32 + 28, 4000},
        {"record length too short to advance", 32 + 28, 0},
        {"arc piece count beyond the block", 4 * 32 + 80, 1000000},
        {"negative arc piece count", 4 * 32 + 80, -1},
        {"unknown kind", 32, 77},
        {"first record not a start marker", 0, kMoveFeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = ToolpathBytes(5);
        // Four bytes replace four, so the stored byte count stays right and only the check of the
        // block's contents can refuse it.
        bytes.replace(movesAt + c.offset, 4, QByteArray(reinterpret_cast<const char*>(&c.value), 4));
        Archive ar(bytes, Archive::Mode::Load);
        mcToolpath toolpath;
        try {
            toolpath.Serialize(ar);
            FAIL() << "an unsound block was taken";
        } catch (const ArchiveError& e) {
            // rfind with position 0 matches only at the start, so this tests that the message
            // begins with the prefix.
            EXPECT_EQ(std::string(e.what()).rfind("mcToolpath::Serialize - ", 0), 0u) << e.what();
        }
    }
}

TEST_F(mcToolpathArchive, ByteCountBeyondTheArchiveFailsBeforeAllocating) {
    FixtureBytes b;
    b.I32(5).Guid(0x10).Wide(QStringLiteral("x")).NullObject();
    b.I32(2).U8(1).F64(6.0).F64(2.0).F32(0).F32(0).F32(20).F32(0).U8(0);
    // The count is positive, so a sign check alone lets it through; it has to be compared with the
    // bytes left, which are none. An allocation failure would not be an ArchiveError and would
    // fail the test.
    b.I32(0x7FFFFFF0);
    Archive ar(b.Bytes(), Archive::Mode::Load);
    mcToolpath toolpath;
    EXPECT_THROW(toolpath.Serialize(ar), ArchiveError);
}

TEST_F(mcToolpathArchive, ToolEntityGroupAndParametersSurviveAsObjects) {
    auto group = std::make_unique<zeEntityGroup>();
    group->AddUuid(GuidFrom(0x50));
    mcToolpath toolpath(QStringLiteral("Pocket"), TestEndMill(), TestPosition(), std::move(group));
    ASSERT_TRUE(toolpath.SetMoveData(ToBytes(SampleMoves())));
    toolpath.SetBool(QStringLiteral("IsRotaryToolpath"), false);
    toolpath.SetDouble(QStringLiteral("_SimulationMinZ"), -3.0);

    // WriteObject is used instead of Serialize so that reading creates the toolpath through the
    // pointer, as for an object held by another.
    const QByteArray bytes = Stored([&](Archive& ar) { ar.WriteObject(&toolpath); });
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<mcToolpath> read;
    ar >> read;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    ASSERT_NE(read->GetTool(), nullptr);
    EXPECT_EQ(read->GetTool()->GetType(), END_MILL);
    EXPECT_DOUBLE_EQ(read->GetTool()->GetData().ToolDia, 6.0);
    ASSERT_NE(read->GetEntityGroup(), nullptr);
    EXPECT_TRUE(read->GetEntityGroup()->ContainsUuid(GuidFrom(0x50)));
    // The fallback passed is 0.0, so -3.0 can only come from the stored parameter.
    EXPECT_DOUBLE_EQ(read->GetDouble(QStringLiteral("_SimulationMinZ"), 0.0, false), -3.0);
    // Storing the loaded toolpath again must give the same bytes, which covers items without a
    // check of their own above.
    EXPECT_EQ(Stored([&](Archive& again) { again.WriteObject(read.get()); }), bytes);
    ExpectEveryTruncationFails(bytes, [](Archive& a) {
        std::unique_ptr<mcToolpath> partial;
        a >> partial;
    });
    // A toolpath stored twice would have two owners: refused.
    const QByteArray twice = Stored([&](Archive& out) {
        out.WriteObject(&toolpath);
        out.WriteObject(&toolpath);
    });
    Archive again(twice, Archive::Mode::Load);
    std::unique_ptr<mcToolpath> first, second;
    // The first read stands outside EXPECT_THROW because it must succeed; only the second
    // reference to the same object is refused.
    again >> first;
    EXPECT_THROW(again >> second, ArchiveError);
}

TEST_F(mcToolpathArchive, ToolpathWithoutMovesStoresAZeroCount) {
    mcToolpath toolpath;
    const QByteArray bytes = Stored([&](Archive& ar) { toolpath.Serialize(ar); });
    Archive ar(bytes, Archive::Mode::Load);
    mcToolpath read;
    read.Serialize(ar);
    EXPECT_TRUE(read.IsEmpty());
    // An empty toolpath gives a null pointer, so callers must check for moves before using the
    // data.
    EXPECT_EQ(read.GetMoveData(), nullptr);
}

} // namespace mcToolpathArchiveTest
