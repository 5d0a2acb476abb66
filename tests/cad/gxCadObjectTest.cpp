// The drawing object base: defaults, attributes, attribute copies, pens and the stored record
// against hand-written byte fixtures.
#include "CadTestSupport.h"

#include "cad/gxCadMarker.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContourGroup.h"
#include "util/utParameterList.h"

#include <QtEndian>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gxCadObjectTest {

using namespace cadtest;

namespace {
const char* const kIdText = "01020304-0506-0708-090a-0b0c0d0e0f10";
const char* const kLayerText = "11121314-1516-1718-191a-1b1c1d1e1f20";
const char* const kIdBytes = "04030201 0605 0807 090A0B0C0D0E0F10";
const char* const kLayerBytes = "14131211 1615 1817 191A1B1C1D1E1F20";

// Colour 0x336699, reserved 0, draw flags 0x80, state flags 0x2E, modification count 3.
QByteArray CommonFields() {
    return Hex(kIdBytes) + Hex(kLayerBytes) + Hex("99663300 00000000 80000000 2E000000 03000000");
}

// One int attribute "Mark" = 7.
QByteArray MarkAttributes() {
    return NewClass("utParameterList") + Hex("01000000 01000000") + NewClass("utParameter") +
           Hex("02000000") + Hex("FFFEFF04 4D00 6100 7200 6B00") + Hex("01000000 07000000");
}

QByteArray Version5Fixture() {
    return Hex("05000000") + CommonFields() + Hex("2A000000") + MarkAttributes() + Hex("02000000");
}
} // namespace

TEST(gxCadObject, FreshObjectDefaults) {
    gxCadObject o;
    EXPECT_EQ(o.GetDrawFlags(), 0x82u);
    EXPECT_EQ(o.GetStateFlags(), 0x2Au);
    EXPECT_EQ(o.GetIntId(), -1);
    EXPECT_EQ(o.GetSheetIndex(), 0);
    EXPECT_TRUE(utUuidIsNil(&o.GetLayerId()));
    EXPECT_FALSE(utUuidIsNil(&o.GetId()));
    EXPECT_TRUE(o.GetBoundingBox().IsInvalid());
    EXPECT_EQ(o.GetParameterList(), nullptr);
    EXPECT_EQ(o.GetModificationCount(), 0);
    EXPECT_TRUE(o.IsComplete());
    EXPECT_FALSE(o.IsSelected());
    EXPECT_EQ(o.Clone(), nullptr);

    gxCadObject other;
    EXPECT_FALSE(o.GetId() == other.GetId());
}

// A drawing holds a million objects, every imported one with its height as a lone double: the
// attributes' place in an object is one pointer and that double, the name shared; the base keeps
// no box (a vector's is its contour's), its layer's UUID is shared with the layer's other
// objects, and what few objects carry (a script's watch, an attribute list) is one pointer.
TEST(gxCadObject, ALoneDoubleTakesAPointerAndItsValue) {
    EXPECT_LE(sizeof(gxCadObject), 80u);
}

// Objects of many layers, set from two threads at once, each answer the layer they were given.
TEST(gxCadObject, EveryObjectAnswersItsOwnLayer) {
    const std::vector<UUID> layers = {Uuid(kLayerText), Uuid(kIdText), UUID{}, Uuid(kLayerText)};
    auto fill = [&](std::vector<gxCadObject>& objects, size_t shift) {
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i].SetLayerId(layers[(i + shift) % layers.size()]);
    };
    std::vector<gxCadObject> a(400), b(400);
    std::thread other([&] { fill(b, 1); });
    fill(a, 0);
    other.join();
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].GetLayerId(), layers[i % layers.size()]) << i;
        EXPECT_EQ(b[i].GetLayerId(), layers[(i + 1) % layers.size()]) << i;
    }
    // Moving one object leaves the others of its old layer where they were.
    a[0].SetLayerId(Uuid(kIdText));
    EXPECT_EQ(a[0].GetLayerId(), Uuid(kIdText));
    EXPECT_EQ(a[3].GetLayerId(), Uuid(kLayerText));
    a[0].SetLayerId(UUID{});
    EXPECT_TRUE(utUuidIsNil(&a[0].GetLayerId()));
}

namespace {
// Remembers the tokens it was told ended.
class RecordingWatcher final : public utLifetimeWatcher {
public:
    void LifetimeEnded(uint32_t token) override { ended.push_back(token); }
    std::vector<uint32_t> ended;
};
} // namespace

// The watch is made on first use beside whatever else the object carries: it neither disturbs
// those nor misses the object's end.
TEST(gxCadObject, ItsWatchHearsItsEndWhateverElseItCarries) {
    struct Case {
        const char* name;
        std::function<void(gxCadObject&)> before; // done before the watch is asked for
        std::function<void(gxCadObject&)> after;  // after it
    };
    const auto none = [](gxCadObject&) {};
    const Case cases[] = {
        {"nothing", none, none},
        {"a lone double", [](gxCadObject& o) { o.SetDouble("DXF_Z", 2.0); }, none},
        {"a list", [](gxCadObject& o) { o.SetInt("Mark", 7); }, none},
        {"a list made after", none, [](gxCadObject& o) { o.SetInt("Mark", 7); }},
        {"a lone double set after", none, [](gxCadObject& o) { o.SetDouble("DXF_Z", 4.0); }},
        {"a lone double, then a list after", [](gxCadObject& o) { o.SetDouble("DXF_Z", 2.0); },
         [](gxCadObject& o) { o.SetInt("Mark", 7); }},
        {"a list dropped after", [](gxCadObject& o) { o.SetInt("Mark", 7); },
         [](gxCadObject& o) { EXPECT_TRUE(o.GetParameterList()->DeleteParameter("Mark", UTP_INT)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWatcher watcher;
        auto object = std::make_unique<gxCadObject>();
        c.before(*object);
        const double height = object->GetDouble("DXF_Z", -1.0);
        const int mark = object->GetInt("Mark", -1);
        const QByteArray record = Store(*object);
        object->LifetimeWatch().Watch(watcher, {5, 0});
        EXPECT_EQ(Store(*object), record);
        EXPECT_EQ(&object->LifetimeWatch(), &object->LifetimeWatch());
        EXPECT_EQ(object->GetDouble("DXF_Z", -1.0), height);
        EXPECT_EQ(object->GetInt("Mark", -1), mark);
        c.after(*object);
        EXPECT_EQ(object->LifetimeWatch().TicketOf(watcher).token, 5u);
        object.reset();
        EXPECT_EQ(watcher.ended, std::vector<uint32_t>{5});
    }
}

// The record's reserved word is kept as read, stored again as it was, and copied with the other
// attributes, whether 0 (as every object this program makes) or not.
TEST(gxCadObjectArchive, TheReservedWordIsKeptAsRead) {
    for (const int32_t reserved : {0, 5, -1}) {
        SCOPED_TRACE(reserved);
        QByteArray reservedBytes(4, 0);
        qToLittleEndian(reserved, reservedBytes.data());
        const QByteArray record = Hex("05000000") + Hex(kIdBytes) + Hex(kLayerBytes) + Hex("99663300") +
                                  reservedBytes + Hex("80000000 2E000000 03000000") + Hex("2A000000") +
                                  MarkAttributes() + Hex("02000000");
        gxCadObject o;
        Load(o, record);
        EXPECT_EQ(o.GetReserved(), reserved);
        EXPECT_EQ(o.GetInt("Mark", 0), 7);
        EXPECT_EQ(Store(o).toHex(' '), record.toHex(' '));

        gxCadObject copy;
        copy.CopyAttributes(&o);
        EXPECT_EQ(copy.GetReserved(), reserved);
        EXPECT_EQ(copy.GetParameterList(), nullptr);
        // Copying an object whose word is 0 clears it.
        gxCadObject plain;
        copy.CopyAttributes(&plain);
        EXPECT_EQ(copy.GetReserved(), 0);
        // Reading a record again replaces the word.
        Load(o, Version5Fixture());
        EXPECT_EQ(o.GetReserved(), 0);
    }
}

TEST(gxCadObject, AttributesAreCreatedOnFirstWriteOnly) {
    gxCadObject o;
    EXPECT_TRUE(o.GetBool("x", true));
    EXPECT_EQ(o.GetInt("n", 5), 5);
    EXPECT_FALSE(o.ParameterExists("x", UTP_BOOL));
    EXPECT_EQ(o.GetParameterList(), nullptr);

    o.SetBool("x", false);
    ASSERT_NE(o.GetParameterList(), nullptr);
    EXPECT_FALSE(o.GetBool("X", true)); // names ignore case
    EXPECT_TRUE(o.ParameterExists("x", UTP_BOOL));
    EXPECT_FALSE(o.ParameterExists("x", UTP_INT));
    o.SetDouble("d", 2.5);
    o.SetString("s", "text");
    const UUID id = Uuid(kIdText);
    o.SetUUID("u", id);
    EXPECT_EQ(o.GetDouble("d", 0), 2.5);
    EXPECT_EQ(o.GetString("s", ""), "text");
    EXPECT_EQ(o.GetUUID("u", UUID{}), id);
}

// An object whose only attribute is a double keeps it without a list; it must read, change,
// store and load exactly as an object that holds the same attributes in a list from the start.
TEST(gxCadObject, ALoneDoubleBehavesAsTheListItStandsFor) {
    struct Case {
        const char* name;
        std::function<void(gxCadObject&)> steps;
    };
    const Case cases[] = {
        {"one height", [](gxCadObject& o) { o.SetDouble("DXF_Z", 2.5); }},
        {"height 0", [](gxCadObject& o) { o.SetDouble("DXF_Z", 0.0); }},
        {"set again in other case",
         [](gxCadObject& o) {
             o.SetDouble("DXF_Z", 1.0);
             o.SetDouble("dxf_z", 3.0);
         }},
        {"a double, then an int of that name",
         [](gxCadObject& o) {
             o.SetDouble("H", 1.0);
             o.SetInt("H", 2);
         }},
        {"two doubles",
         [](gxCadObject& o) {
             o.SetDouble("A", 1.0);
             o.SetDouble("B", 2.0);
         }},
        {"an int, then a double",
         [](gxCadObject& o) {
             o.SetInt("I", 4);
             o.SetDouble("H", 2.0);
         }},
        {"empty names",
         [](gxCadObject& o) {
             o.SetDouble("", 1.0);
             o.SetDouble("", 2.0);
         }},
        {"set, then deleted through the list",
         [](gxCadObject& o) {
             o.SetDouble("DXF_Z", 1.0);
             EXPECT_TRUE(o.GetParameterList()->DeleteParameter("dxf_z", UTP_DOUBLE));
         }},
        {"set, then written through the list",
         [](gxCadObject& o) {
             o.SetDouble("DXF_Z", 1.0);
             o.GetParameterList()->SetDouble("DXF_Z", 5.0);
         }},
    };
    const char* const names[] = {"DXF_Z", "dxf_z", "H", "A", "B", "I", "", "other"};
    auto expectSameReads = [&](gxCadObject& a, gxCadObject& b) {
        for (const char* n : names) {
            SCOPED_TRACE(n);
            EXPECT_EQ(a.ParameterExists(n, UTP_DOUBLE), b.ParameterExists(n, UTP_DOUBLE));
            EXPECT_EQ(a.ParameterExists(n, UTP_INT), b.ParameterExists(n, UTP_INT));
            EXPECT_EQ(a.GetDouble(n, -1.0), b.GetDouble(n, -1.0));
            EXPECT_EQ(a.GetInt(n, -1), b.GetInt(n, -1));
            EXPECT_EQ(a.GetString(n, "none"), b.GetString(n, "none"));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxCadObject lone, listed;
        lone.SetId(Uuid(kIdText));
        listed.SetId(Uuid(kIdText));
        listed.GetOrCreateParameterList();
        c.steps(lone);
        c.steps(listed);
        expectSameReads(lone, listed);
        const QByteArray bytes = Store(lone);
        EXPECT_EQ(bytes.toHex(' '), Store(listed).toHex(' '));

        gxCadObject loaded;
        Load(loaded, bytes);
        expectSameReads(loaded, listed);
        EXPECT_EQ(Store(loaded).toHex(' '), bytes.toHex(' '));
        // Asking for the list gives the same entries, in order.
        ASSERT_NE(lone.GetParameterList(), nullptr);
        EXPECT_EQ(Store(*lone.GetParameterList()).toHex(' '), Store(*listed.GetParameterList()).toHex(' '));
    }
}

// Objects written one after another into one archive each get their own new list and entries,
// never a reference back to an earlier object's (the lone double's list is made for the write).
TEST(gxCadObjectArchive, ManyLoneDoublesInOneArchiveLoadBack) {
    constexpr int kObjects = 50;
    QByteArray bytes;
    {
        std::vector<std::unique_ptr<gxCadObject>> objects;
        Archive ar(bytes, Archive::Mode::Store);
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<gxCadObject>());
            objects.back()->SetDouble("DXF_Z", double(i));
            ar.WriteObject(objects.back().get());
        }
    }
    Archive ar(bytes, Archive::Mode::Load);
    for (int i = 0; i < kObjects; ++i) {
        std::unique_ptr<gxCadObject> o(ar.ReadObject<gxCadObject>());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetDouble("DXF_Z", -1.0), double(i));
    }
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(gxCadObject, CopyAttributesLeavesTheCopyUnselected) {
    gxCadObject source;
    source.SetColour(0x123456);
    source.SetLocked(true);
    source.SetSelected(true);
    source.SetLayerId(Uuid(kLayerText));
    source.SetSheetIndex(4);
    source.SetIntId(9);
    source.SetInt("a", 1);
    source.IncrementModificationCount();

    gxCadObject copy;
    copy.CopyAttributes(&source);
    EXPECT_EQ(copy.GetColour(), 0x123456u);
    EXPECT_TRUE(copy.IsLocked());
    EXPECT_FALSE(copy.IsSelected());
    EXPECT_TRUE(source.IsSelected());
    EXPECT_EQ(copy.GetLayerId(), source.GetLayerId());
    EXPECT_EQ(copy.GetModificationCount(), 1);
    // Not copied: identity, sheet, old id, attributes.
    EXPECT_FALSE(copy.GetId() == source.GetId());
    EXPECT_EQ(copy.GetSheetIndex(), 0);
    EXPECT_EQ(copy.GetIntId(), -1);
    EXPECT_EQ(copy.GetParameterList(), nullptr);

    copy.CopyAttributes(nullptr);
    EXPECT_EQ(copy.GetColour(), 0x123456u);
}

// A copy keeps the object's named attributes (an imported height among them), in the lone form
// and in a list, and owns them apart from the original.
TEST(gxCadObject, ClonesKeepTheNamedAttributes) {
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<gxCadObject>()> make;
    };
    const Kind kinds[] = {
        {"contour", [] { return ContourObject(Square(0, 0, 10)); }},
        {"marker",
         [] {
             return std::make_unique<gxCadMarker>(QStringLiteral("m"), gePoint2{1, 2}, 5);
         }},
        {"group",
         [] {
             auto group = std::make_unique<gxCadObjectGroup>();
             group->AddObject(ContourObject(Square(0, 0, 10)));
             return group;
         }},
    };
    const std::pair<const char*, bool> forms[] = {{"lone height", false}, {"list", true}};
    for (const Kind& kind : kinds)
        for (const auto& [form, withList] : forms) {
            SCOPED_TRACE(std::string(kind.name) + ", " + form);
            std::unique_ptr<gxCadObject> source = kind.make();
            source->SetDouble("DXF_Z", 2.5);
            if (withList)
                source->SetInt("Mark", 7);
            const std::unique_ptr<gxCadObject> copy = std::as_const(*source).Clone();
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetDouble("DXF_Z", -1.0), 2.5);
            EXPECT_EQ(copy->GetInt("Mark", -1), withList ? 7 : -1);
            copy->SetDouble("DXF_Z", 9.0);
            copy->SetInt("Mark", 8);
            EXPECT_EQ(source->GetDouble("DXF_Z", -1.0), 2.5);
            EXPECT_EQ(source->GetInt("Mark", -1), withList ? 7 : -1);
        }
}

// A copy of an object without attributes has none, and one of an empty list has an empty list
// (the two store apart).
TEST(gxCadObject, ClonesKeepNoAttributesAndEmptyLists) {
    const std::unique_ptr<gxCadObject> bare = ContourObject(Square(0, 0, 10));
    const std::unique_ptr<gxCadObject> bareCopy = std::as_const(*bare).Clone();
    ASSERT_NE(bareCopy, nullptr);
    EXPECT_EQ(bareCopy->GetParameterList(), nullptr);

    const std::unique_ptr<gxCadObject> emptied = ContourObject(Square(0, 0, 10));
    emptied->GetOrCreateParameterList();
    const std::unique_ptr<gxCadObject> emptiedCopy = std::as_const(*emptied).Clone();
    ASSERT_NE(emptiedCopy, nullptr);
    ASSERT_NE(emptiedCopy->GetParameterList(), nullptr);
    EXPECT_EQ(emptiedCopy->GetParameterList()->GetCount(), 0);
}

TEST(gxCadObject, AddContourCopyWithoutContourChangesNothing) {
    gxCadObject o;
    o.SetComplete(false);
    zdContourGroup group;
    bool allComplete = true;
    EXPECT_FALSE(o.AddContourCopy(group, 0.01, &allComplete));
    EXPECT_TRUE(group.IsEmpty());
    EXPECT_TRUE(allComplete);
}

TEST(gxCadObject, DrawPenFollowsLayerColourAndSelection) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    gxCadLayer layer("L");
    layer.SetColour(gxRGB(1, 2, 3));
    gxCadObject o;
    o.SetColour(gxRGB(9, 9, 9));

    o.SelectDrawPen(view, &layer); // draw flag 0x80: the layer's colour
    o.SetDrawFlag(kGxDrawInLayerColour, false);
    o.SelectDrawPen(view, &layer);
    view.SetSelectionColour(int32_t(gxRGB(255, 0, 0)));
    o.SetSelected(true);
    o.SelectDrawPen(view, &layer);
    view.SetSelectionColour(kGxSelectionUsesObjectColour);
    o.SelectDrawPen(view, &layer);
    // The same pen again is not set again.
    o.SelectDrawPen(view, &layer);

    ASSERT_EQ(canvas.Count("pen"), 4);
    EXPECT_EQ(canvas.PenColours(),
              (std::vector<COLORREF>{gxRGB(1, 2, 3), gxRGB(9, 9, 9), gxRGB(255, 0, 0), gxRGB(9, 9, 9)}));
    EXPECT_EQ(canvas.calls[0].style, gxPenStyle::Solid);
    EXPECT_EQ(canvas.calls[2].style, gxPenStyle::Dotted); // the selection pen
}

// ---- Stored record ------------------------------------------------------------------------------

TEST(gxCadObjectArchive, ReadsVersion5) {
    gxCadObject o;
    Load(o, Version5Fixture());
    EXPECT_EQ(o.GetId(), Uuid(kIdText));
    EXPECT_EQ(o.GetLayerId(), Uuid(kLayerText));
    EXPECT_EQ(o.GetColour(), 0x336699u);
    EXPECT_EQ(o.GetDrawFlags(), 0x80u);
    EXPECT_EQ(o.GetStateFlags(), 0x2Eu);
    EXPECT_EQ(o.GetModificationCount(), 3);
    EXPECT_EQ(o.GetIntId(), 42);
    EXPECT_EQ(o.GetInt("Mark", 0), 7);
    EXPECT_EQ(o.GetSheetIndex(), 2);
}

TEST(gxCadObjectArchive, WritesTheVersion5Fixture) {
    gxCadObject o;
    o.SetId(Uuid(kIdText));
    o.SetLayerId(Uuid(kLayerText));
    o.SetColour(0x336699);
    o.SetDrawFlag(0x02, false);
    o.SetStateFlag(kGxStateLocked, true);
    for (int i = 0; i < 3; ++i)
        o.IncrementModificationCount();
    o.SetIntId(42);
    o.SetInt("Mark", 7);
    o.SetSheetIndex(2);
    EXPECT_EQ(Store(o).toHex(' '), Version5Fixture().toHex(' '));
}

TEST(gxCadObjectArchive, ReadsOlderVersions) {
    struct Case {
        const char* name;
        QByteArray bytes;
        uint32_t drawFlags;
        int32_t intId;
    };
    const Case cases[] = {
        {"v1: no IntId, draw flags gain 0x82", Hex("01000000") + CommonFields(), 0x82, -1},
        {"v2: IntId", Hex("02000000") + CommonFields() + Hex("2A000000"), 0x82, 42},
        {"v3: null attribute list", Hex("03000000") + CommonFields() + Hex("2A000000 0000"), 0x82, 42},
        {"v4: draw flags kept", Hex("04000000") + CommonFields() + Hex("2A000000 0000"), 0x80, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxCadObject o;
        o.SetSheetIndex(6);
        Load(o, c.bytes);
        EXPECT_EQ(o.GetDrawFlags(), c.drawFlags);
        EXPECT_EQ(o.GetIntId(), c.intId);
        EXPECT_EQ(o.GetSheetIndex(), 6); // no sheet before version 5
        EXPECT_EQ(o.GetParameterList(), nullptr);
        EXPECT_EQ(o.GetColour(), 0x336699u);
    }
}

TEST(gxCadObjectArchive, RefusesANewerVersion) {
    EXPECT_EQ(LoadError<gxCadObject>(Hex("06000000") + CommonFields()),
              "gxCadObject::Serialize - wrong version");
    EXPECT_EQ(LoadError<gxCadObject>(Hex("FFFFFFFF") + CommonFields()),
              "gxCadObject::Serialize - wrong version");
}

TEST(gxCadObjectArchive, SelectionIsNeverStored) {
    gxCadObject o;
    o.SetSelected(true);
    const QByteArray bytes = Store(o);
    EXPECT_TRUE(o.IsSelected());
    // State flags follow version, two UUIDs, colour, reserved and draw flags.
    EXPECT_EQ(bytes.mid(4 + 32 + 12, 4).toHex(), "2a000000");

    // A stored selected bit (an odd file) does not select the object read.
    QByteArray odd = bytes;
    odd[4 + 32 + 12] = char(0x3A);
    gxCadObject read;
    Load(read, odd);
    EXPECT_FALSE(read.IsSelected());
    EXPECT_EQ(read.GetStateFlags(), 0x2Au);
}

TEST(gxCadObjectArchive, ObjectReferenceRoundTrip) {
    gxCadObject o;
    o.SetString("Name", "vector");
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(&o);
    }
    EXPECT_TRUE(bytes.startsWith(NewClass("gxCadObject")));
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<gxCadObject> read(ar.ReadObject<gxCadObject>());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetId(), o.GetId());
    EXPECT_EQ(read->GetString("Name", ""), "vector");
}

} // namespace gxCadObjectTest
