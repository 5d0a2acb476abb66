// Object lists: owning lists delete their objects, viewing lists never do; list operations,
// layer and kind queries, and the stored form.
#include "CadTestSupport.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxHitTestRequest.h"
#include "geometry/zdContour.h"
#include "tests/support/AllocationCounter.h"

#include <type_traits>
#include <utility>

namespace gxCadObjectListTest {

using namespace cadtest;

TEST(gxCadObjectList, OwningListDeletesItsObjectsViewingListNever) {
    int deletions = 0;
    auto* a = new CountedObject(&deletions);
    auto* b = new CountedObject(&deletions);
    {
        gxCadObjectList owner(true);
        ASSERT_TRUE(owner.AddTail(a));
        ASSERT_TRUE(owner.AddTail(b));
        {
            gxCadObjectList viewer(false);
            viewer.AddTail(a);
            viewer.AddTail(b);
            viewer.DeleteAll();
            const gxCadObjectList copy(owner); // a copy is a viewing list
            EXPECT_FALSE(copy.OwnsObjects());
            EXPECT_EQ(copy.GetCount(), 2);
        }
        EXPECT_EQ(deletions, 0);
        // Removal only unlinks, even from an owning list.
        gxCadObject* removed = owner.RemoveHead();
        EXPECT_EQ(removed, a);
        EXPECT_EQ(deletions, 0);
        delete removed;
        EXPECT_EQ(deletions, 1);
    }
    EXPECT_EQ(deletions, 2);
}

// A drawing holds an object, its contour and a list node per vector: all three take slots of
// their own size, so an object made where one was freed takes no heap block.  Under
// AddressSanitizer the general heap serves them instead.
TEST(gxCadObjectList, AnObjectItsContourAndItsNodeReuseFreedSlots) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the general heap serves objects under AddressSanitizer";
#else
    auto makeVector = [] { return new gxCadContour(std::make_unique<zdContour>(0, 0.01)); };
    gxCadObjectList layer(true);
    ASSERT_TRUE(layer.AddTail(makeVector()));
    gxCadObject* object = layer.GetHead();
    const void* objectSlot = object;
    const void* contourSlot = object->GetContour();
    delete layer.RemoveHead();
    const long before = AllocationCount();
    ASSERT_TRUE(layer.AddTail(makeVector()));
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_EQ(static_cast<const void*>(layer.GetHead()), objectSlot);
    EXPECT_EQ(static_cast<const void*>(layer.GetHead()->GetContour()), contourSlot);
#endif
}

// What a const list hands out cannot edit the objects; the list itself can.
static_assert(std::is_same_v<decltype(std::declval<const gxCadObjectList&>().GetHead()), const gxCadObject*>);
static_assert(std::is_same_v<decltype(*std::declval<const gxCadObjectList&>().begin()), const gxCadObject*>);
static_assert(std::is_same_v<decltype(std::declval<gxCadObjectList&>().GetHead()), gxCadObject*>);
static_assert(std::is_same_v<
              decltype(std::declval<const gxCadObjectList&>().GetNext(std::declval<gxCadObjectPosition&>())),
              const gxCadObject*>);

TEST(gxCadObjectList, ConstListWalksReadOnlyObjectsThatStillMeasureAndHit) {
    gxCadObjectList owner(true);
    ASSERT_TRUE(owner.AddTail(ContourObject(Square(0, 0, 2)).release()));
    ASSERT_TRUE(owner.AddTail(ContourObject(Square(10, 0, 1)).release()));
    const gxCadObjectList& view = owner;

    geBox2 bounds;
    int walked = 0;
    for (const gxCadObject* object : view) {
        bounds.Merge(object->GetBoundingBox());
        ++walked;
    }
    EXPECT_EQ(walked, 2);
    EXPECT_EQ(bounds.min, gePoint2(0, 0));
    EXPECT_EQ(bounds.max, gePoint2(11, 2));

    gxCadObjectPosition pos = view.GetHeadPosition();
    const gxCadObject* first = view.GetNext(pos);
    EXPECT_EQ(first, owner.GetHead());
    EXPECT_EQ(view.GetAt(pos), owner.GetTail());
    gxHitTestRequest request(gePoint2(2.1, 1.0), 0.2, kGxHitSpans);
    EXPECT_TRUE(first->HitTest(request));
    ASSERT_NE(request.hit, nullptr);
    EXPECT_EQ(request.hit->Object(), first);

    // Editing goes through the list itself: moved, the object's bounds follow.
    owner.GetHead()->Transform(TranslationMatrix2D(geVector2(5, 0)));
    EXPECT_EQ(view.GetHead()->GetBoundingBox().min, gePoint2(5, 0));
}

TEST(gxCadObjectList, DeleteAllDeletesOnlyWhenOwning) {
    int deletions = 0;
    CountedObject kept(nullptr);
    gxCadObjectList viewer(false);
    viewer.AddTail(&kept);
    viewer.DeleteAll();
    EXPECT_TRUE(viewer.IsEmpty());

    gxCadObjectList owner;
    EXPECT_TRUE(owner.OwnsObjects()); // the default, as the archive makes it
    owner.AddTail(new CountedObject(&deletions));
    owner.DeleteAll();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(owner.IsEmpty());
}

TEST(gxCadObjectList, InsertionsAndPositions) {
    gxCadObject a, b, c, d;
    gxCadObjectList list(false);
    EXPECT_FALSE(list.AddTail(nullptr));
    list.AddTail(&b);
    list.AddHead(&a);
    list.InsertAfter(list.Find(&b), &d);
    list.InsertBefore(list.Find(&d), &c);
    list.InsertBefore({}, nullptr);

    std::vector<gxCadObject*> order;
    for (gxCadObjectPosition pos = list.GetHeadPosition(); pos;)
        order.push_back(list.GetNext(pos));
    EXPECT_EQ(order, (std::vector<gxCadObject*>{&a, &b, &c, &d}));

    std::vector<gxCadObject*> backwards;
    for (gxCadObjectPosition pos = list.GetTailPosition(); pos;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<gxCadObject*>{&d, &c, &b, &a}));

    // Null positions: after means the tail, before means the head.
    gxCadObject e, f;
    list.InsertAfter({}, &e);
    list.InsertBefore({}, &f);
    EXPECT_EQ(list.GetHead(), &f);
    EXPECT_EQ(list.GetTail(), &e);

    EXPECT_EQ(list.SetAt(list.Find(&f), &a), &f);
    EXPECT_EQ(list.RemoveAt(list.Find(&c)), &c);
    EXPECT_EQ(list.RemoveTail(), &e);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_FALSE(list.Find(&c));
}

TEST(gxCadObjectList, AddListMovesOrCopiesTheOtherListsObjects) {
    gxCadObject a, b;
    gxCadObjectList source(false);
    source.AddTail(&a);
    source.AddTail(&b);
    gxCadObjectList target(false);
    EXPECT_FALSE(target.AddList(nullptr, false));
    EXPECT_FALSE(target.AddList(&target, false));
    EXPECT_TRUE(target.AddList(&source, false));
    EXPECT_EQ(source.GetCount(), 2);
    EXPECT_TRUE(target.AddList(&source, true));
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(target.GetCount(), 4);
}

TEST(gxCadObjectList, TransformKindsAndCommonLayer) {
    gxCadObjectList list(false);
    EXPECT_TRUE(list.CanTransform(kGxTransformRotate));
    UUID common = Uuid("01020304-0506-0708-090a-0b0c0d0e0f10");
    EXPECT_FALSE(list.GetCommonLayerId(common));
    EXPECT_TRUE(utUuidIsNil(&common));
    EXPECT_FALSE(list.ContainsKindOf(&gxCadObject::classInfo, false));

    gxCadObject a, b;
    gxCadObjectGroup g;
    const UUID layer = Uuid("11121314-1516-1718-191a-1b1c1d1e1f20");
    a.SetLayerId(layer);
    b.SetLayerId(layer);
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_TRUE(list.GetCommonLayerId(common));
    EXPECT_EQ(common, layer);
    list.AddTail(&g);
    EXPECT_FALSE(list.GetCommonLayerId(common));
    EXPECT_EQ(common, layer); // the head's

    EXPECT_TRUE(list.ContainsKindOf(&gxCadObjectGroup::classInfo, false));
    EXPECT_FALSE(list.ContainsKindOf(&gxCadObjectGroup::classInfo, true));
    EXPECT_TRUE(list.ContainsKindOf(&gxCadObject::classInfo, true));

    const UUID before = a.GetId();
    list.CreateNewIds();
    EXPECT_FALSE(a.GetId() == before);
}

TEST(gxCadObjectListArchive, StoredFormAndOwnership) {
    gxCadObjectList list(false);
    gxCadObject a;
    list.AddTail(&a);
    const QByteArray bytes = Store(list);
    // Version 1, owns 0, count 1, then the object.
    EXPECT_EQ(bytes.left(9).toHex(' '), Hex("01000000 00 01000000").toHex(' '));
    EXPECT_EQ(bytes.mid(9, 17), NewClass("gxCadObject"));

    // A list stored as viewing loads as owning.
    gxCadObjectList read(false);
    Load(read, bytes);
    EXPECT_TRUE(read.OwnsObjects());
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetHead()->GetId(), a.GetId());
}

TEST(gxCadObjectListArchive, ErrorsAndMisuse) {
    EXPECT_EQ(LoadError<gxCadObjectList>(Hex("02000000 01 00000000")),
              "gxCadObjectList::Serialize - wrong version");
    EXPECT_EQ(LoadError<gxCadObjectList>(Hex("00000000 01 00000000")),
              "gxCadObjectList::Serialize - wrong version");
    // A count far beyond the data is refused before anything is read or allocated.
    EXPECT_NE(LoadError<gxCadObjectList>(Hex("01000000 01 FFFFFF7F")).find("Corrupt archive"),
              std::string::npos);
    // A null element, and an element that refers back to one read before.
    const QByteArray padding(100, '\0'); // so that the counts pass their bound
    EXPECT_NE(LoadError<gxCadObjectList>(Hex("01000000 01 01000000 0000") + padding).find("null"),
              std::string::npos);
    gxCadObject a;
    gxCadObjectList twice(false);
    twice.AddTail(&a);
    twice.AddTail(&a);
    EXPECT_NE(LoadError<gxCadObjectList>(Store(twice) + padding).find("stored twice"), std::string::npos);

    // A list viewing objects has nobody to hand loaded objects to.
    gxCadObjectList viewer(false);
    viewer.AddTail(&a);
    Archive ar(Hex("01000000 01 00000000"), Archive::Mode::Load);
    EXPECT_THROW(viewer.Serialize(ar), std::logic_error);
}

} // namespace gxCadObjectListTest
