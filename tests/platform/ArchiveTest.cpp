#include "platform/Archive.h"
#include "support/ByteFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ArchiveTest {

namespace {

QByteArray Ascii(const char* text) {
    return QByteArray(text);
}

// A small archived class: a value and an optional reference to another node.
class gxTestNode : public SerialObject {
    GX_DECLARE_SERIAL(gxTestNode)
public:
    int32_t value = 0;
    gxTestNode* next = nullptr;
    bool ownsNext = false;

    ~gxTestNode() override {
        if (ownsNext)
            delete next;
    }
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar << int32_t(1) << value;
            ar.WriteObject(next);
        } else {
            ar.ReadVersion(1, "gxTestNode::Serialize");
            ar >> value;
            next = ar.ReadSharedObject<gxTestNode>();
        }
    }
};
GX_IMPLEMENT_SERIAL(gxTestNode, SerialObject, 1)

class gxOtherNode : public SerialObject {
    GX_DECLARE_SERIAL(gxOtherNode)
};
GX_IMPLEMENT_SERIAL(gxOtherNode, SerialObject, 1)

// Owns a node it reads, then refuses itself when its flag is set.
class gxFailingOwner : public SerialObject {
    GX_DECLARE_SERIAL(gxFailingOwner)
public:
    std::unique_ptr<gxTestNode> child;
    int32_t fail = 0;
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteObject(child.get());
            ar << fail;
            return;
        }
        child.reset(ar.ReadObject<gxTestNode>());
        ar >> fail;
        if (fail)
            throw ArchiveError("refused");
    }
};
GX_IMPLEMENT_SERIAL(gxFailingOwner, SerialObject, 1)

// Reads a node and, when its flag is set, drops it at once (as a form drops a part it finds
// useless).
class gxDroppingOwner : public SerialObject {
    GX_DECLARE_SERIAL(gxDroppingOwner)
public:
    std::unique_ptr<gxTestNode> child;
    int32_t drop = 0;
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar << drop;
            ar.WriteObject(child.get());
            return;
        }
        ar >> drop;
        child.reset(ar.ReadObject<gxTestNode>());
        if (drop)
            child.reset();
    }
};
GX_IMPLEMENT_SERIAL(gxDroppingOwner, SerialObject, 1)

QByteArray Store(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    write(ar);
    return bytes;
}

} // namespace

TEST(Archive, ScalarsAreLittleEndian) {
    const QByteArray bytes = Store([](Archive& ar) {
        ar << int32_t(0x01020304) << uint16_t(0xBEEF) << true << false << int8_t(-1) << 1.0 << 0.5f;
    });
    EXPECT_EQ(bytes, Bytes({0x04, 0x03, 0x02, 0x01, 0xEF, 0xBE, 0x01, 0x00, 0xFF, 0,   0,
                            0,    0,    0,    0,    0xF0, 0x3F, 0,    0,    0,    0x3F}));
}

// Storing appends to whatever buffer it is given: an empty one, one shared with a copy (which must
// keep its bytes), one over raw data it does not own, one whose room is nearly used up.  Scalars,
// blocks and strings run past several growths; after every write the buffer's size, bytes and
// terminating zero are right.
TEST(Archive, StoringAppendsInPlaceOnlyToABufferItOwnsAlone) {
    const char raw[] = "raw";
    QByteArray full(4096, 'f');
    full.squeeze();
    const QByteArray filled = Ascii("ab");
    struct Case {
        const char* name;
        QByteArray start;
    };
    const Case cases[] = {{"empty", QByteArray()},
                          {"shared with a copy", filled},
                          {"over raw data", QByteArray::fromRawData(raw, 3)},
                          {"room used up", full}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray copy = c.start;
        const QByteArray before(c.start.constData(), c.start.size());
        QByteArray buffer = c.start;
        QByteArray expected = before;
        Archive ar(buffer, Archive::Mode::Store);
        auto check = [&] {
            ASSERT_EQ(buffer.size(), expected.size());
            ASSERT_EQ(buffer, expected);
            ASSERT_EQ(buffer.constData()[buffer.size()], '\0');
        };
        for (int32_t i = 0; i < 3000; ++i) {
            ar << i;
            expected.append(reinterpret_cast<const char*>(&i), sizeof i);
            check();
            if (i % 500 == 0) {
                const QByteArray block(700 + i, char('a' + i % 26));
                ar.Write(block.constData(), size_t(block.size()));
                expected.append(block);
                check();
                ar << QStringLiteral("x");
                expected.append(Bytes({0xFF, 0xFE, 0xFF, 0x01, 'x', 0x00}));
                check();
            }
        }
        EXPECT_EQ(copy, before);
        EXPECT_EQ(QByteArray(raw), Ascii("raw"));
    }
}

// A storing archive that spills hands its bytes on in pieces of at least the spill size, and the
// pieces with what is left make exactly the bytes of an archive that never spills; its buffer
// stays small however much is written.  A spill that fails is an ArchiveError.
TEST(Archive, SpilledPiecesMakeTheSameBytesAndTheBufferStaysSmall) {
    const auto writeAll = [](Archive& ar) {
        for (int32_t i = 0; i < 20000; ++i) {
            ar << i << double(i) * 0.5;
            if (i % 2000 == 0) {
                const QByteArray block(9000 + i, char('a' + i % 26));
                ar.Write(block.constData(), size_t(block.size()));
                ar << QStringLiteral("piece");
            }
        }
    };
    const QByteArray whole = Store(writeAll);
    for (const size_t spillBytes : {size_t(1), size_t(100), size_t(65536)}) {
        SCOPED_TRACE(spillBytes);
        QByteArray buffer, spilled;
        int pieces = 0;
        Archive ar(buffer, Archive::Mode::Store);
        ar.SpillEvery(spillBytes, [&] {
            EXPECT_GE(size_t(buffer.size()), spillBytes);
            spilled += buffer;
            buffer.resize(0);
            ++pieces;
            return true;
        });
        writeAll(ar);
        EXPECT_GT(pieces, 1);
        EXPECT_EQ(spilled + buffer, whole);
        EXPECT_LE(buffer.capacity(), 2 * qsizetype(spillBytes) + 4 * 47000);
    }
    QByteArray buffer;
    Archive failing(buffer, Archive::Mode::Store);
    failing.SpillEvery(16, [] { return false; });
    EXPECT_THROW(writeAll(failing), ArchiveError);
}

TEST(Archive, NonZeroByteReadsAsTrue) {
    const QByteArray bytes = Bytes({0x02, 0x00});
    Archive ar(bytes, Archive::Mode::Load);
    EXPECT_TRUE(ar.Read<bool>());
    EXPECT_FALSE(ar.Read<bool>());
}

TEST(Archive, GuidIsStoredInWindowsLayout) {
    const GUID g{0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
    const QByteArray expected = Bytes(
        {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00});
    EXPECT_EQ(Store([&](Archive& ar) { ar << g; }), expected);
    Archive in(expected, Archive::Mode::Load);
    EXPECT_EQ(in.Read<GUID>(), g);
}

struct StringCase {
    const char* name;
    int length;
    QByteArray header;
};

class ArchiveStringForm : public ::testing::TestWithParam<StringCase> {};

TEST_P(ArchiveStringForm, LengthPrefixMatchesWideForm) {
    const StringCase& c = GetParam();
    const QString text(c.length, u'x');
    const QByteArray bytes = Store([&](Archive& ar) { ar.WriteString(text); });
    ASSERT_EQ(bytes.size(), c.header.size() + 2 * c.length);
    EXPECT_EQ(bytes.left(c.header.size()), c.header);
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_EQ(in.ReadString(), text);
    EXPECT_EQ(in.BytesLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveStringForm,
    ::testing::Values(StringCase{"Empty", 0, Bytes({0xFF, 0xFE, 0xFF, 0x00})},
                      StringCase{"Short", 3, Bytes({0xFF, 0xFE, 0xFF, 0x03})},
                      StringCase{"LongestOneByte", 254, Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
                      StringCase{"FirstWordLength", 255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
                      StringCase{"LongestWord", 0xFFFD, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
                      StringCase{"DoubleWord", 0xFFFE,
                                 Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Archive, WideStringIsUtf16LittleEndian) {
    const QByteArray expected = Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0xAC, 0x20});
    EXPECT_EQ(Store([](Archive& ar) { ar << QString::fromUtf8("A\u20ac"); }), expected);
}

TEST(Archive, ReadsSingleByteStringsOfOlderFiles) {
    const QByteArray bytes = Bytes({0x02, 'H', 'i', 0xFF, 0x03, 0x01}) + QByteArray(0x103, 'a');
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_EQ(in.ReadString(), QStringLiteral("Hi"));
    EXPECT_EQ(in.ReadString(), QString(0x103, u'a'));
}

TEST(Archive, ObjectReferencesUseClassAndObjectTags) {
    gxTestNode first, second;
    first.value = 7;
    first.next = &second;
    second.value = 8;
    second.next = &first; // back reference to an object already written
    const QByteArray bytes = Store([&](Archive& ar) {
        ar.WriteObject(&first);
        ar.WriteObject(nullptr);
        ar.WriteObject(&second);
    });
    const QByteArray expected = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}) + Ascii("gxTestNode") +
                                Bytes({1, 0, 0, 0, 7, 0, 0, 0}) +             // first: class 1, object 2
                                Bytes({0x01, 0x80, 1, 0, 0, 0, 8, 0, 0, 0}) + // second: class tag, object 3
                                Bytes({0x02, 0x00}) +                         // second.next -> object 2
                                Bytes({0x00, 0x00}) +                         // null
                                Bytes({0x03, 0x00});                          // second again
    EXPECT_EQ(bytes, expected);

    Archive in(bytes, Archive::Mode::Load);
    std::unique_ptr<gxTestNode> a(in.ReadSharedObject<gxTestNode>());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->value, 7);
    ASSERT_TRUE(a->next);
    std::unique_ptr<gxTestNode> b(a->next);
    EXPECT_EQ(b->value, 8);
    EXPECT_EQ(b->next, a.get());
    EXPECT_EQ(in.ReadSharedObject<gxTestNode>(), nullptr);
    EXPECT_EQ(in.ReadSharedObject<gxTestNode>(), b.get());
    EXPECT_EQ(in.BytesLeft(), 0u);
}

// Classes and objects share one numbering, whichever class comes first or again.
TEST(Archive, ClassesMetLaterTakeTheNumberBeforeTheirFirstObject) {
    gxTestNode a, b;
    gxOtherNode other, another;
    b.next = &a;
    const QByteArray bytes = Store([&](Archive& ar) {
        ar.WriteObject(&a);       // class 1, object 2
        ar.WriteObject(&other);   // class 3, object 4
        ar.WriteObject(&b);       // class tag 1, object 5; b.next -> 2
        ar.WriteObject(&another); // class tag 3, object 6
        ar.WriteObject(&other);   // -> 4
        ar.WriteObject(&another); // -> 6
    });
    const QByteArray expected = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}) + Ascii("gxTestNode") +
                                Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}) + // a, no next
                                Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}) + Ascii("gxOtherNode") +
                                Bytes({0x01, 0x80, 1, 0, 0, 0, 0, 0, 0, 0}) + // b
                                Bytes({0x02, 0x00}) +                         // b.next -> a
                                Bytes({0x03, 0x80}) +                         // another
                                Bytes({0x04, 0x00, 0x06, 0x00});
    EXPECT_EQ(bytes, expected);
}

// Objects packed side by side in memory (as a save meets them) and written again in another
// order: every one keeps its own number.
TEST(Archive, ObjectsSideBySideKeepTheirNumbersWhenWrittenAgain) {
    constexpr int kCount = 20000;
    std::vector<gxTestNode> nodes(kCount);
    const QByteArray bytes = Store([&](Archive& ar) {
        for (auto& n : nodes)
            ar.WriteObject(&n);
        for (int k = kCount - 1; k >= 0; k -= 7)
            ar.WriteObject(&nodes[size_t(k)]);
    });
    Archive in(bytes, Archive::Mode::Load);
    std::vector<std::unique_ptr<gxTestNode>> loaded;
    for (int i = 0; i < kCount; ++i)
        loaded.emplace_back(in.ReadObject<gxTestNode>());
    for (int k = kCount - 1; k >= 0; k -= 7)
        ASSERT_EQ(in.ReadSharedObject<gxTestNode>(), loaded[size_t(k)].get()) << k;
    EXPECT_EQ(in.BytesLeft(), 0u);
}

// Objects written as owned (every other one here, a new class among them) and room reserved in
// the table of written objects, before or part way through, change neither the numbers nor the
// bytes; the table counts each referable object once and no owned one.
TEST(Archive, OwnedObjectsAndAReservedTableKeepTheNumbersAndTheBytes) {
    constexpr size_t kCount = 5000;
    std::vector<gxTestNode> nodes(kCount);
    gxOtherNode other;
    struct Case {
        bool owned;
        size_t reserveAfter, reserve;
    };
    const auto write = [&](const Case& c, size_t* referable) {
        return Store([&](Archive& ar) {
            for (size_t k = 0; k < kCount; ++k) {
                if (k == c.reserveAfter)
                    ar.ReserveObjects(c.reserve);
                if (k == kCount / 2)
                    c.owned ? ar.WriteOwnedObject(&other) : ar.WriteObject(&other);
                c.owned&& k % 2 ? ar.WriteOwnedObject(&nodes[k]) : ar.WriteObject(&nodes[k]);
            }
            for (size_t k = 0; k < kCount; k += 4)
                ar.WriteObject(&nodes[k]);
            *referable = ar.ReferableObjects();
        });
    };
    size_t plainReferable = 0;
    const QByteArray plain = write({false, kCount, 0}, &plainReferable);
    EXPECT_EQ(plainReferable, kCount + 1);
    for (const Case c : {Case{false, 0, 1}, Case{false, 0, kCount}, Case{false, 700, kCount},
                         Case{false, 3000, 10 * kCount}, Case{true, kCount, 0}, Case{true, 0, kCount / 2}}) {
        size_t referable = 0;
        EXPECT_EQ(write(c, &referable), plain) << c.owned << " " << c.reserveAfter << " " << c.reserve;
        EXPECT_EQ(referable, c.owned ? kCount / 2 : kCount + 1);
    }
}

TEST(Archive, ReferenceToAnObjectReadBeforeNeedsTheSharedRead) {
    // Two list entries naming one object: an owning reader must refuse the second, or the
    // object would get two owners (or the reader might already have deleted it).
    gxTestNode node;
    const QByteArray bytes = Store([&](Archive& ar) {
        ar.WriteObject(&node);
        ar.WriteObject(&node);
    });
    Archive in(bytes, Archive::Mode::Load);
    std::unique_ptr<gxTestNode> first(in.ReadObject<gxTestNode>());
    ASSERT_TRUE(first);
    first.reset();
    EXPECT_THROW(in.ReadObject<gxTestNode>(), ArchiveError);
}

// An object that fails after reading a child deletes the child with it; a reader that goes on
// (a paste skipping a damaged part) was handed the deleted child by a later reference to it.
TEST(Archive, ObjectsReadInsideAFailedObjectAreNeverHandedOutAgain) {
    gxFailingOwner owner;
    owner.child = std::make_unique<gxTestNode>();
    owner.fail = 1;
    const QByteArray bytes = Store([&](Archive& ar) {
        ar.WriteObject(&owner);
        ar.WriteObject(owner.child.get()); // a reference to the child read before
    });
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_THROW(in.ReadObject<gxFailingOwner>(), ArchiveError);
    EXPECT_THROW(in.ReadSharedObject<gxTestNode>(), ArchiveError);
}

// A reader that drops an object it read hands it back: a later reference to it finds it alive.
TEST(Archive, AnObjectItsReaderDiscardsStaysAliveForLaterReferences) {
    gxTestNode first, second;
    first.value = 7;
    second.next = &first;
    const QByteArray bytes = Store([&](Archive& ar) {
        ar.WriteObject(&first);
        ar.WriteObject(&second); // refers back to the first
    });
    Archive in(bytes, Archive::Mode::Load);
    std::unique_ptr<gxTestNode> dropped(in.ReadObject<gxTestNode>());
    ASSERT_TRUE(dropped);
    const gxTestNode* kept = dropped.get();
    in.Discard(std::move(dropped));
    const std::unique_ptr<gxTestNode> later(in.ReadObject<gxTestNode>());
    ASSERT_TRUE(later);
    ASSERT_EQ(later->next, kept);
    EXPECT_EQ(later->next->value, 7);
}

// An object read inside another belongs to it, which may have deleted it by now: a later
// reference to it is refused, whether its owner kept it or not.
TEST(Archive, AnObjectReadInsideAnotherIsNeverHandedOutAgain) {
    for (const int32_t drop : {1, 0}) {
        SCOPED_TRACE(drop ? "dropped by its owner" : "kept by its owner");
        gxDroppingOwner owner;
        owner.drop = drop;
        owner.child = std::make_unique<gxTestNode>();
        gxTestNode later;
        later.next = owner.child.get();
        const QByteArray bytes = Store([&](Archive& ar) {
            ar.WriteObject(&owner);
            ar.WriteObject(&later); // refers back to the owner's child
        });
        Archive in(bytes, Archive::Mode::Load);
        const std::unique_ptr<gxDroppingOwner> read(in.ReadObject<gxDroppingOwner>());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->child == nullptr, drop != 0);
        EXPECT_THROW(in.ReadObject<gxTestNode>(), ArchiveError);
    }
}

TEST(Archive, WrongClassUnknownClassAndBadIndexAreArchiveErrors) {
    gxOtherNode other;
    const QByteArray otherBytes = Store([&](Archive& ar) { ar.WriteObject(&other); });
    {
        Archive in(otherBytes, Archive::Mode::Load);
        EXPECT_THROW(in.ReadObject<gxTestNode>(), ArchiveError);
    }
    const QByteArray unknown = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00}) + Ascii("Nope");
    {
        Archive in(unknown, Archive::Mode::Load);
        EXPECT_THROW(in.ReadObject(nullptr), ArchiveError);
    }
    const QByteArray badIndex = Bytes({0x05, 0x00});
    {
        Archive in(badIndex, Archive::Mode::Load);
        EXPECT_THROW(in.ReadObject(nullptr), ArchiveError);
    }
    const QByteArray badSchema = Bytes({0xFF, 0xFF, 0x02, 0x00, 0x0A, 0x00}) + Ascii("gxTestNode");
    {
        Archive in(badSchema, Archive::Mode::Load);
        EXPECT_THROW(in.ReadObject(nullptr), ArchiveError);
    }
}

TEST(Archive, NewerVersionThrowsTheClassAndMethodText) {
    const QByteArray bytes =
        Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}) + Ascii("gxTestNode") + Bytes({2, 0, 0, 0});
    Archive in(bytes, Archive::Mode::Load);
    try {
        in.ReadObject<gxTestNode>();
        FAIL() << "no exception";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "gxTestNode::Serialize - wrong version");
    }
}

TEST(Archive, EveryTruncationIsAnArchiveError) {
    gxTestNode first, second;
    first.next = &second;
    const QByteArray bytes = Store([&](Archive& ar) {
        ar << QStringLiteral("name");
        ar.WriteObject(&first);
    });
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const QByteArray cut = bytes.left(length);
        Archive in(cut, Archive::Mode::Load);
        EXPECT_THROW(
            {
                in.ReadString();
                delete in.ReadObject<gxTestNode>();
            },
            ArchiveError)
            << "length " << length;
    }
}

TEST(Archive, BigIndicesUseTheEscapeTag) {
    constexpr int kCount = 0x7FFF + 10;
    std::vector<gxTestNode> nodes(kCount);
    const QByteArray bytes = Store([&](Archive& ar) {
        for (auto& n : nodes)
            ar.WriteObject(&n);
        ar.WriteObject(&nodes.back()); // index 1 + kCount, beyond 0x7FFE
    });
    // The last reference: 7FFF then the 32-bit index.
    const uint32_t lastIndex = 1 + kCount;
    const QByteArray tail = bytes.right(6);
    EXPECT_EQ(tail, Bytes({0xFF, 0x7F, int(lastIndex & 0xFF), int((lastIndex >> 8) & 0xFF), 0, 0}));

    Archive in(bytes, Archive::Mode::Load);
    std::vector<std::unique_ptr<gxTestNode>> loaded;
    for (int i = 0; i < kCount; ++i)
        loaded.emplace_back(in.ReadObject<gxTestNode>());
    EXPECT_EQ(in.ReadSharedObject<gxTestNode>(), loaded.back().get());
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST(Archive, CountsAreBoundedByTheDataLeft) {
    const QByteArray bytes = Store([](Archive& ar) {
        ar.WriteCount(3);
        ar.WriteCount(0x12345);
        ar << int32_t(1000000) << int32_t(-1);
    });
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_EQ(in.ReadCount(1), 3u);
    EXPECT_THROW(in.ReadCount(1), ArchiveError); // 0x12345 elements of a byte each
    Archive again(bytes, Archive::Mode::Load);
    again.ReadCount(1);
    again.Read<uint16_t>();
    again.Read<uint32_t>();
    EXPECT_THROW(again.ReadBoundedCount(8), ArchiveError);
    EXPECT_THROW(again.ReadBoundedCount(1), ArchiveError);
}

TEST(Archive, ReadBytesChecksTheLengthBeforeAllocating) {
    const QByteArray bytes = Store([](Archive& ar) { ar.Write("abcdef", 6); });
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_EQ(in.ReadBytes(2), QByteArray("ab"));
    EXPECT_THROW(in.ReadBytes(size_t(1) << 40), ArchiveError); // a terabyte announced
    EXPECT_THROW(in.ReadBytes(5), ArchiveError);
    EXPECT_EQ(in.ReadBytes(4), QByteArray("cdef"));
}

TEST(Archive, HugeStringLengthIsRefusedBeforeAllocating) {
    const QByteArray bytes = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 0});
    Archive in(bytes, Archive::Mode::Load);
    EXPECT_THROW(in.ReadString(), ArchiveError);
}

TEST(Archive, PooledObjectsStayWithTheArchiveUntilTaken) {
    gxTestNode first, second;
    first.value = 1;
    second.value = 2;
    const QByteArray bytes = Store([&](Archive& ar) {
        ar.WriteObject(&first);
        ar.WriteObject(&second);
        ar.WriteObject(&first);
    });
    std::unique_ptr<SerialObject> kept;
    {
        Archive in(bytes, Archive::Mode::Load);
        gxTestNode* a = in.ReadPooledObject<gxTestNode>();
        gxTestNode* b = in.ReadPooledObject<gxTestNode>();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(in.ReadPooledObject<gxTestNode>(), a) << "a back reference names the same object";
        EXPECT_TRUE(in.IsPooled(a));
        kept = in.TakePooledObject(a);
        EXPECT_EQ(kept.get(), a);
        EXPECT_FALSE(in.IsPooled(a));
        EXPECT_EQ(in.TakePooledObject(a), nullptr) << "taken once only";
        EXPECT_EQ(b->value, 2); // left with the archive, deleted with it
    }
    EXPECT_EQ(static_cast<gxTestNode*>(kept.get())->value, 1);
}

} // namespace ArchiveTest
