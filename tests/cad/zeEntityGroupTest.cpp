// Entity groups: references by UUID and by old 32-bit id, selecting them again (directly or
// through the object-id index), contour copies, clones and the stored form.
#include "CadTestSupport.h"

#include "cad/gxObjectUuidIndex.h"
#include "cad/gxSelectionMonitor.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "util/utUuid.h"

namespace zeEntityGroupTest {

using namespace cadtest;

namespace {
// A document with `count` small squares on one layer.
struct Drawing {
    // Squares of side 1 start at x = 0, 2, 4 and so on, so they do not touch. Object i gets the
    // old id 1000 + i, which the tests by integer id count on.
    explicit Drawing(int count) {
        layer = document.manager.CreateDefaultLayer();
        for (int i = 0; i < count; ++i) {
            gxCadContour* object = ContourObject(Square(i * 2.0, 0, 1)).release();
            object->SetIntId(1000 + i);
            layer->AddObject(object, false);
            objects.push_back(object);
        }
    }
    TestDocument document;
    gxCadLayer* layer = nullptr;
    // Borrowed; the layer owns the objects.
    std::vector<gxCadContour*> objects;
};

// Hears nothing until it is attached to a selection, so a test can prepare the selection first
// without disturbing the counts.
class CountingMonitor : public gxSelectionMonitor {
public:
    void OnObjectAdded(gxCadObject*) override { ++added; }
    void OnObjectRemoved(gxCadObject*) override { ++removed; }
    void OnSelectionChanged() override { ++changed; }
    int added = 0, removed = 0, changed = 0;
};
} // namespace

TEST(zeEntityGroup, FormsAndReferences) {
    zeEntityGroup group;
    // An empty group starts in id form, and adding does not look for duplicates: 5, 5 and 7 make
    // three references.
    EXPECT_TRUE(group.IsIdForm());
    group.AddId(5);
    group.AddId(5);
    group.AddId(7);
    EXPECT_EQ(group.GetCount(), 3);
    EXPECT_TRUE(group.ContainsId(7));
    EXPECT_EQ(group.GetUuid(0), UUID{});

    // Cloning in id form drops repeated ids, so 5, 5, 7 becomes 5, 7 and the clone's count can
    // differ from the original's.
    std::unique_ptr<zeEntityGroup> clone = group.Clone();
    ASSERT_EQ(clone->GetCount(), 2);
    EXPECT_EQ(clone->GetId(0), 5u);
    EXPECT_EQ(clone->GetId(1), 7u);

    const UUID id = Uuid("01020304-0506-0708-090a-0b0c0d0e0f10");
    EXPECT_FALSE(group.ContainsUuid(id));
    // The first UUID switches the form and discards the three ids, which is why the count falls to
    // 1.
    group.AddUuid(id);
    EXPECT_FALSE(group.IsIdForm());
    EXPECT_EQ(group.GetCount(), 1);
    group.AddUuid(id);
    EXPECT_EQ(group.GetCount(), 2);
    EXPECT_TRUE(group.ContainsUuid(id));
    EXPECT_EQ(group.GetUuid(1), id);
    // An index past the end gives a zero UUID, as does asking for a UUID in id form.
    EXPECT_EQ(group.GetUuid(2), UUID{});
    group.AddId(9); // ignored in UUID form
    EXPECT_EQ(group.GetCount(), 2);
    // A clone in UUID form keeps the duplicate, unlike one in id form.
    EXPECT_EQ(group.Clone()->GetCount(), 2);
}

TEST(zeEntityGroup, FillsFromTheSelectionAndSelectsAgain) {
    Drawing drawing(5);
    gxSelectionList& selection = drawing.document.selection;
    selection.Add(drawing.objects[3], true, false);
    selection.Add(drawing.objects[1], true, false);
    zeEntityGroup group(&drawing.document, false);
    ASSERT_EQ(group.GetCount(), 2);
    // The group keeps the order of selection, not that of the layer: object 3 was selected before
    // object 1.
    EXPECT_EQ(group.GetUuid(0), drawing.objects[3]->GetId());

    CountingMonitor monitor;
    monitor.Attach(&selection);
    // Already selected: nothing changes, nobody hears anything.
    EXPECT_EQ(group.SetSelected(&drawing.document, true), 0);
    EXPECT_EQ(monitor.changed, 0);

    selection.Clear();
    // Clear sends notices of its own, so the count is reset to measure the next call alone.
    monitor.changed = 0;
    EXPECT_EQ(group.SetSelected(&drawing.document, true), 2);
    EXPECT_EQ(monitor.added, 2);
    EXPECT_EQ(monitor.changed, 2); // each with its own closing notice
    EXPECT_EQ(selection.GetHead(), drawing.objects[3]);
    EXPECT_EQ(group.SetSelected(&drawing.document, false), 2);
    EXPECT_TRUE(selection.IsEmpty());
    // A null document changes nothing and counts as 0.
    EXPECT_EQ(group.SetSelected(nullptr, true), 0);

    // References that match nothing are skipped.
    group.AddUuid(UUID{});
    EXPECT_EQ(group.SetSelected(&drawing.document, true), 2);
}

TEST(zeEntityGroup, SelectsByOldIntegerIds) {
    Drawing drawing(3);
    zeEntityGroup group;
    // Id 1002 belongs to object 2, and 4242 to no object, so one of the two references has an
    // effect.
    group.AddId(1002);
    group.AddId(4242);
    EXPECT_EQ(group.SetSelected(&drawing.document, true), 1);
    EXPECT_TRUE(drawing.objects[2]->IsSelected());
    zdContourGroup contours;
    bool complete = true;
    // The unmatched id does not make the call fail. The copy carries the UUID of its object, so it
    // can be traced back to the drawing.
    EXPECT_TRUE(group.AddContourCopies(&drawing.document, &contours, 0.01, &complete));
    ASSERT_EQ(contours.Count(), 1);
    EXPECT_EQ(contours.GetHead()->GetUuid(), drawing.objects[2]->GetId());
    // The completeness flag is required: a null pointer for it makes the call fail, as a null
    // document does.
    EXPECT_FALSE(group.AddContourCopies(&drawing.document, &contours, 0.01, nullptr));
    EXPECT_FALSE(group.AddContourCopies(nullptr, &contours, 0.01, &complete));
}

TEST(zeEntityGroup, AMonitorsVetoIsNotCountedAsAChange) {
    Drawing drawing(3);
    class Veto : public gxSelectionMonitor {
    public:
        bool CanSelect(gxCadObject* o) override { return o != refused; }
        gxCadObject* refused = nullptr;
    } veto;
    veto.refused = drawing.objects[0];
    veto.Attach(&drawing.document.selection);
    zeEntityGroup group;
    for (gxCadContour* o : drawing.objects)
        group.AddUuid(o->GetId());
    // Three references, one refused: the result counts objects whose state really changed, not
    // references found.
    EXPECT_EQ(group.SetSelected(&drawing.document, true), 2);
    EXPECT_FALSE(drawing.objects[0]->IsSelected());
}

TEST(zeEntityGroup, LargeGroupsAndDrawingsGoThroughTheIndex) {
    // Both roads give the same answer for selecting, contour copies and the group's layer;
    // 101 objects and 2 references take the index.  One reference names nothing.
    for (int count : {100, 101, 400}) {
        SCOPED_TRACE(count);
        Drawing drawing(count);
        zeEntityGroup group;
        // Every third object is referenced: 34 of 100, 34 of 101 and 134 of 400. The UUID that
        // matches nothing comes on top.
        for (int i = 0; i < count; i += 3)
            group.AddUuid(drawing.objects[size_t(i)]->GetId());
        const int found = group.GetCount();
        UUID gone;
        utUuidCreate(&gone);
        group.AddUuid(gone);

        const std::vector<gxCadObject*> objects = group.FindObjects(drawing.document.manager);
        // FindObjects gives one entry per reference, in the same order, with null for one that
        // matches nothing. Callers can pair the entries with the references but must check for
        // null.
        ASSERT_EQ(int(objects.size()), found + 1);
        for (int i = 0; i < found; ++i)
            EXPECT_EQ(objects[size_t(i)], drawing.objects[size_t(3 * i)]);
        EXPECT_EQ(objects.back(), nullptr);

        zdContourGroup contours;
        bool complete = true;
        EXPECT_TRUE(group.AddContourCopies(&drawing.document, &contours, 0.01, &complete));
        EXPECT_EQ(contours.Count(), found);
        // The reference without an object does not spoil the answer; the layer is the one shared
        // by the objects that were found.
        EXPECT_EQ(GetEntityGroupLayer(group, &drawing.document, zeGroupLayerRule::AllObjects), drawing.layer);

        EXPECT_EQ(group.SetSelected(&drawing.document, true), found);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(drawing.objects[size_t(i)]->IsSelected(), i % 3 == 0);
    }
}

TEST(gxObjectUuidIndex, FindsEveryTopLevelObject) {
    Drawing drawing(300);
    gxCadLayer* second = drawing.document.manager.GetLayerWithName("Second");
    // A plain object and not a contour, on a second layer, to show that the index covers more than
    // one layer and kind of object.
    gxCadObject* extra = new gxCadObject;
    second->AddObject(extra, false);

    gxObjectUuidIndex index;
    // Before a build, after a refused one or after Clear, a lookup gives null.
    EXPECT_EQ(index.Find(extra->GetId()), nullptr);
    EXPECT_FALSE(index.Build(nullptr));
    ASSERT_TRUE(index.Build(&drawing.document.manager));
    EXPECT_EQ(index.GetCount(), 301);
    for (gxCadContour* o : drawing.objects)
        ASSERT_EQ(index.Find(o->GetId()), o);
    EXPECT_EQ(index.Find(extra->GetId()), extra);
    EXPECT_EQ(index.Find(UUID{}), nullptr);
    index.Clear();
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.Find(extra->GetId()), nullptr);
}

// ---- Stored form --------------------------------------------------------------------------------

TEST(zeEntityGroupArchive, ThreeUuidsTakeFiftySevenBytes) {
    zeEntityGroup group;
    group.AddUuid(Uuid("01020304-0506-0708-090a-0b0c0d0e0f10"));
    group.AddUuid(Uuid("11121314-1516-1718-191a-1b1c1d1e1f20"));
    group.AddUuid(Uuid("21222324-2526-2728-292a-2b2c2d2e2f30"));
    const QByteArray bytes = Store(group);
    // Version, a one-byte form flag and the count, then 16 bytes for each UUID: 4 + 1 + 4 + 3 * 16
    // = 57.
    EXPECT_EQ(bytes.size(), 4 + 1 + 4 + 48);
    // The first three fields of a UUID are stored with the low byte first, so 01020304 becomes
    // 04030201; the last eight bytes keep their order.
    EXPECT_EQ(bytes.toHex(' '), Hex("02000000 00 03000000"
                                    "04030201 0605 0807 090A0B0C0D0E0F10"
                                    "14131211 1615 1817 191A1B1C1D1E1F20"
                                    "24232221 2625 2827 292A2B2C2D2E2F30")
                                    .toHex(' '));
    zeEntityGroup read;
    Load(read, bytes);
    EXPECT_FALSE(read.IsIdForm());
    EXPECT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetUuid(2), group.GetUuid(2));
}

TEST(zeEntityGroupArchive, VersionOneHoldsIds) {
    zeEntityGroup read;
    // Version 1 has no form flag: the count follows the version directly. Ids are unsigned, so
    // FFFFFFFF is a valid one and not -1.
    Load(read, Hex("01000000 02000000 05000000 FFFFFFFF"));
    EXPECT_TRUE(read.IsIdForm());
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetId(1), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetUuid(0), UUID{});
    // Reading appends.
    Load(read, Hex("02000000 01 01000000 07000000"));
    // Two ids from the first load and one from the second; a caller who wants just the stored
    // content has to start with an empty group.
    EXPECT_EQ(read.GetCount(), 3);

    zeEntityGroup ids;
    ids.AddId(5);
    // Writing uses version 2 for ids as well, with the form flag set to 1.
    EXPECT_EQ(Store(ids).toHex(' '), Hex("02000000 01 01000000 05000000").toHex(' '));

    EXPECT_EQ(LoadError<zeEntityGroup>(Hex("03000000 00 00000000")),
              "zeEntityGroup::Serialize - wrong version");
    // Counts are bounded by the data left before anything is allocated.
    EXPECT_NE(LoadError<zeEntityGroup>(Hex("02000000 00 FFFFFF7F")).find("Corrupt archive"),
              std::string::npos);
    // Two UUIDs need 32 bytes and 31 are there, so the check must compare bytes and not merely
    // find that some data is left.
    EXPECT_NE(
        LoadError<zeEntityGroup>(Hex("02000000 00 02000000") + QByteArray(31, '\0')).find("Corrupt archive"),
        std::string::npos);
    // The count is read as a signed number, so FFFFFFFF is -1 and is refused as negative before it
    // is compared with the data left.
    EXPECT_NE(LoadError<zeEntityGroup>(Hex("02000000 01 FFFFFFFF")).find("negative"), std::string::npos);
}

TEST(zeEntityGroup, DocumentSelectsAGroupInPlaceOfTheSelection) {
    Drawing drawing(3);
    gxSelectionList& selection = drawing.document.selection;
    selection.Add(drawing.objects[0], true, false);
    zeEntityGroup group;
    group.AddUuid(drawing.objects[2]->GetId());

    // A null group is refused before the selection is touched, so the user's selection survives
    // the failed call.
    EXPECT_FALSE(drawing.document.SelectEntityGroup(nullptr));
    EXPECT_TRUE(drawing.objects[0]->IsSelected());

    EXPECT_TRUE(drawing.document.SelectEntityGroup(&group));
    EXPECT_FALSE(drawing.objects[0]->IsSelected());
    EXPECT_TRUE(drawing.objects[2]->IsSelected());
    // The old selection is cleared first; merely adding the group would leave a count of 2.
    EXPECT_EQ(selection.GetCount(), 1);
}

} // namespace zeEntityGroupTest
