// Vector undo states on a real layer manager: objects leave and come back with their UUIDs,
// layers and sheets, and a step that cannot complete leaves the drawing as it was.
#include "CadTestSupport.h"

#include "cad/gxCadObjectGroup.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/geMatrix3.h"

#include <stdexcept>

namespace umVectorUndoRedoStateTest {

using namespace cadtest;

// A drawing object whose archive form can be made to fail, to stand for a snapshot that cannot
// be written (out of memory) or read back.
class umVectorTestObject : public gxCadObject {
    GX_DECLARE_SERIAL(umVectorTestObject)
public:
    // Static because reading a snapshot creates objects to which the test has no pointer; one
    // switch reaches those too. It outlives a test, so TearDown has to reset it.
    static inline bool failWrites = false;
    static inline bool failReads = false;
    // Throws before the base class runs, so nothing of the object is written or read. The states
    // are expected to turn the exception into a false result, since one that escaped would fail
    // the test.
    void Serialize(Archive& ar) override {
        if ((ar.IsStoring() && failWrites) || (ar.IsLoading() && failReads))
            throw std::runtime_error("snapshot failure");
        gxCadObject::Serialize(ar);
    }
};
GX_IMPLEMENT_SERIAL(umVectorTestObject, gxCadObject, 1)

namespace {
class VectorStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C"}) {
            auto layer = std::make_unique<gxCadLayer>(name);
            // The raw pointer is taken before the move hands the layer to the manager, and it
            // dangles once a test removes that layer.
            layers.push_back(layer.get());
            ASSERT_TRUE(doc.manager.AddLayer(std::move(layer), -1));
        }
        // Three sheets cover the indexes 0 to 2 that the tests use.
        ASSERT_TRUE(doc.manager.SetupSheets(3, geBox2(gePoint2(0, 0), gePoint2(100, 100)), false));
    }
    void TearDown() override {
        umVectorTestObject::failWrites = false;
        umVectorTestObject::failReads = false;
    }
    // The layer takes the object over, so the pointer returned is borrowed. x becomes the left
    // edge of the bounding box, which MinX reads back.
    gxCadObject* AddSquare(int layer, double x, int sheet = 0) {
        gxCadObject* object = ContourObject(Square(x, 0, 10)).release();
        EXPECT_TRUE(layers[size_t(layer)]->AddObject(object, false));
        object->SetSheetIndex(sheet);
        return object;
    }
    gxCadObject* AddTestObject(int layer) {
        auto* object = new umVectorTestObject;
        EXPECT_TRUE(layers[size_t(layer)]->AddObject(object, false));
        return object;
    }
    // Where the object with that UUID is: "layer/sheet", or "gone".
    std::string Where(const UUID& id) const {
        for (const gxCadLayer* layer : layers) {
            for (const gxCadObject* object : layer->Objects()) {
                if (object->GetId() == id)
                    return layer->GetName().toStdString() + "/" + std::to_string(object->GetSheetIndex());
            }
        }
        return "gone";
    }
    // Gives the places in the order of the ids, so that one comparison covers them all.
    std::vector<std::string> WhereAll(const std::vector<UUID>& ids) const {
        std::vector<std::string> places;
        for (const UUID& id : ids)
            places.push_back(Where(id));
        return places;
    }
    // Deletes the objects as a delete command does: the state takes them out.
    std::unique_ptr<umVectorDeleteState> DeleteObjects(const std::vector<gxCadObject*>& objects) {
        // A list built with false does not own its objects: the create test calls DeleteAll on
        // such a list and the objects stay in their layers.
        gxCadObjectList view(false);
        for (gxCadObject* object : objects)
            view.AddTail(object);
        return std::make_unique<umVectorDeleteState>(kUmDeleteVectorsId, &doc, view);
    }
    // The UUIDs of a layer's objects in order.
    std::vector<UUID> Order(int layer) const {
        // Records UUIDs and not pointers, so that an order can still be compared after objects
        // were replaced by copies.
        std::vector<UUID> ids;
        for (const gxCadObject* object : std::as_const(*layers[size_t(layer)]).Objects())
            ids.push_back(object->GetId());
        return ids;
    }
    // The object must be in the drawing, because the result of the lookup is used without a check.
    double MinX(const UUID& id) const { return doc.manager.FindObjectById(id)->GetBoundingBox().min.x; }

    TestDocument doc;
    std::vector<gxCadLayer*> layers;
};
} // namespace

TEST_F(VectorStateTest, ABatchOfTwoDeletesIsOneStepThatRestoresIdsLayersAndSheets) {
    const UUID a = AddSquare(0, 0, 0)->GetId();
    const UUID b = AddSquare(1, 20, 2)->GetId();
    const UUID c = AddSquare(2, 40, 1)->GetId();
    umUndoRedoManager undo;
    {
        // The inner braces end the guard's life, and with it the batch, before the undo count is
        // looked at.
        umUndoBatch batch(undo, kUmDeleteVectorsId);
        undo.AddState(DeleteObjects({doc.manager.FindObjectById(a)}));
        undo.AddState(DeleteObjects({doc.manager.FindObjectById(b), doc.manager.FindObjectById(c)}));
    }
    ASSERT_EQ(undo.GetUndoCount(), 1);
    EXPECT_EQ(undo.GetUndoMenuText(), QStringLiteral("Undo Delete Vectors"));
    EXPECT_EQ(WhereAll({a, b, c}), (std::vector<std::string>{"gone", "gone", "gone"}));
    ASSERT_TRUE(undo.Undo(&doc));
    // The three objects sit on different layers and sheets, so an undo that put them all in one
    // place would be noticed.
    EXPECT_EQ(WhereAll({a, b, c}), (std::vector<std::string>{"A/0", "B/2", "C/1"}));
    ASSERT_TRUE(undo.Redo(&doc));
    EXPECT_EQ(WhereAll({a, b, c}), (std::vector<std::string>{"gone", "gone", "gone"}));
    EXPECT_EQ(doc.manager.GetObjectCount(), 0);
}

TEST_F(VectorStateTest, CreateUndoRedoBringsTheSameObjectsBack) {
    gxCadObjectList created(false);
    created.AddTail(AddSquare(0, 0, 1));
    created.AddTail(AddSquare(2, 20, 2));
    const std::vector<UUID> ids = {created.GetHead()->GetId(), created.GetTail()->GetId()};
    umVectorCreateState state(kUmMoveId, &created);
    // Emptying the list shows that the state took what it needs in its constructor and does not go
    // back to the caller's list.
    created.DeleteAll();
    ASSERT_TRUE(state.Undo(&doc));
    // Undo stores the objects in a second snapshot before they leave the drawing, and redo reads
    // them back and lets it go. The snapshot therefore exists just while the step is undone.
    EXPECT_TRUE(state.HasSecondSnapshot());
    EXPECT_EQ(WhereAll(ids), (std::vector<std::string>{"gone", "gone"}));
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_FALSE(state.HasSecondSnapshot());
    EXPECT_EQ(WhereAll(ids), (std::vector<std::string>{"A/1", "C/2"}));
}

TEST_F(VectorStateTest, UndoOfCreatedObjectsDeletedMeanwhileFails) {
    gxCadObject* object = AddSquare(0, 0);
    umVectorCreateState state(kUmMoveId, object);
    // Detaching hands ownership to the caller, who deletes the object. The state looks for its
    // UUID, finds nothing and has to report failure.
    delete doc.manager.DetachObjectById(object->GetId()).release();
    EXPECT_FALSE(state.Undo(&doc));
}

// Regression: create-undo deleted the objects and reported success although their snapshot
// could not be written, so redo had nothing to bring back.
TEST_F(VectorStateTest, CreateUndoThatCannotKeepTheObjectsLeavesThemInTheDrawing) {
    const UUID id = AddTestObject(1)->GetId();
    umVectorCreateState state(kUmMoveId, doc.manager.FindObjectById(id));
    // Set after the state is built, so the write that fails is the one Undo makes to keep the
    // object for redo.
    umVectorTestObject::failWrites = true;
    EXPECT_FALSE(state.Undo(&doc));
    EXPECT_EQ(Where(id), "B/0");
}

TEST_F(VectorStateTest, ModifyUndoAndRedoSwapTheOldAndNewObjects) {
    gxCadObject* object = AddSquare(0, 5);
    const UUID id = object->GetId();
    // Built before the change, because the constructor stores the old form. Undo then keeps the
    // new form for redo: the left edge goes from 105 to 5 and back to 105.
    umVectorModifyState state(kUmMoveId, object);
    object->Transform(TranslationMatrix2D(geVector2(100, 0)));
    ASSERT_DOUBLE_EQ(MinX(id), 105);
    ASSERT_TRUE(state.Undo(&doc));
    // Looked up by UUID, since undo puts in a copy read back from the snapshot and the pointer
    // from above no longer names the object in the drawing.
    EXPECT_DOUBLE_EQ(MinX(id), 5);
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_DOUBLE_EQ(MinX(id), 105);
    EXPECT_EQ(Where(id), "A/0");
}

// Regression: modify-undo deleted the changed objects before reading the old ones back; when
// that read failed the objects were lost.
TEST_F(VectorStateTest, ModifyUndoWithAnUnreadableSnapshotKeepsTheChangedObjects) {
    gxCadObject* object = AddTestObject(2);
    const UUID id = object->GetId();
    umVectorModifyState state(kUmMoveId, object);
    // The snapshot was already written by the constructor; what fails is reading it back. The old
    // objects have to be read before the changed ones are removed.
    umVectorTestObject::failReads = true;
    EXPECT_FALSE(state.Undo(&doc));
    EXPECT_EQ(Where(id), "C/0");
}

TEST_F(VectorStateTest, TransformUndoAppliesTheInverseAndRedoTheMatrix) {
    gxCadObject* object = AddSquare(0, 10);
    const UUID id = object->GetId();
    const geMatrix3 move = TranslationMatrix2D(geVector2(-30, 0));
    object->Transform(move);
    // Unlike a modify state, this one is built after the change and keeps the matrix instead of
    // the objects. The left edge is at 10 - 30 = -20, undo brings it to 10 and redo to -20 again.
    umVectorTransformState state(kUmMoveId, object, move);
    // 32 is the size of a bare state and 16 that of one UUID.
    EXPECT_EQ(state.GetSize(), 32 + 16 + 144);
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_DOUBLE_EQ(MinX(id), 10);
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_DOUBLE_EQ(MinX(id), -20);
    delete doc.manager.DetachObjectById(id).release();
    // With its object gone the state must fail rather than report an undo that moved nothing.
    EXPECT_FALSE(state.Undo(&doc));
}

TEST_F(VectorStateTest, TransformOfManyObjectsFindsEveryOne) {
    // Three times kLinearLookupIds keeps the list longer than that constant if its value changes.
    // The objects are spread over all three layers.
    gxCadObjectList many(false);
    for (int i = 0; i < 3 * int(umVectorUndoRedoState::kLinearLookupIds); ++i)
        many.AddTail(AddSquare(i % 3, 20.0 * i));
    const geMatrix3 move = TranslationMatrix2D(geVector2(7, 0));
    umVectorTransformState state(kUmMoveId, &many, move);
    // Nothing was moved beforehand, so redo comes first here: object 0 goes from 0 to 7, object 1
    // from 20 to 27. Undo then has to hit the same objects.
    ASSERT_TRUE(state.Redo(&doc));
    int i = 0;
    // The pointers in the list can still be used because a transform changes the objects in place
    // and does not replace them.
    for (const gxCadObject* object : many)
        EXPECT_DOUBLE_EQ(MinX(object->GetId()), 20.0 * i++ + 7);
    ASSERT_TRUE(state.Undo(&doc));
    i = 0;
    for (const gxCadObject* object : many)
        EXPECT_DOUBLE_EQ(MinX(object->GetId()), 20.0 * i++);
}

TEST_F(VectorStateTest, DeleteStateSizeCountsIdsAndTheObjectsItHolds) {
    gxCadObjectList two(false);
    two.AddTail(AddSquare(0, 0));
    two.AddTail(AddSquare(0, 20));
    // Counted while both squares are still in the drawing; building the state takes them out.
    const int spans = two.GetHead()->GetContour()->Count() + two.GetTail()->GetContour()->Count();
    umVectorDeleteState state(kUmDeleteVectorsId, &doc, two);
    EXPECT_EQ(state.GetHeldCount(), 2);
    // The second 32 is two UUIDs of 16 bytes. The rest is a fixed amount for each object held and
    // for each span of its contour, so that heavy contours count towards the manager's limit.
    EXPECT_EQ(state.GetSize(), 32 + 32 + 2 * umVectorDeleteState::kHeldObjectBytes +
                                   spans * umVectorDeleteState::kHeldSpanBytes);
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(state.GetSize(), 32 + 32) << "nothing held while the objects are back";
}

TEST_F(VectorStateTest, DeleteUndoPutsObjectsBackInTheirPlacesLayersAndSelection) {
    // Layer A: a0 a1 a2 a3 a4; layer B: b0 b1.  Delete a0, a2, a4 (a2 and a4 selected) and b1.
    std::vector<gxCadObject*> a;
    for (int i = 0; i < 5; ++i)
        a.push_back(AddSquare(0, 20.0 * i));
    gxCadObject* b0 = AddSquare(1, 0);
    gxCadObject* b1 = AddSquare(1, 20, 2);
    gxCadObject* kept = a[1];
    for (gxCadObject* object : {a[2], kept, a[4]})
        ASSERT_TRUE(doc.selection.Add(object, true, false));
    // Taken before the delete, as the reference for the order, with the UUID of b1, whose sheet is
    // checked later.
    const std::vector<UUID> orderA = Order(0), orderB = Order(1);
    const UUID b1Id = b1->GetId();

    umUndoRedoManager undo;
    // Passed out of layer order and with the two layers mixed, so the places have to come from the
    // layers and not from the order of the list. a1 and a3 remain in A, b0 in B.
    undo.AddState(DeleteObjects({a[4], b1, a[0], a[2]}));
    EXPECT_EQ(Order(0), (std::vector<UUID>{orderA[1], orderA[3]}));
    EXPECT_EQ(Order(1), (std::vector<UUID>{b0->GetId()}));
    // The deleted a2 and a4 must leave the selection too, or it would point at objects that are
    // not in the drawing.
    ASSERT_EQ(doc.selection.GetCount(), 1);
    EXPECT_EQ(doc.selection.GetHead(), kept);

    ASSERT_TRUE(undo.Undo(&doc));
    EXPECT_EQ(Order(0), orderA);
    EXPECT_EQ(Order(1), orderB);
    EXPECT_EQ(Where(b1Id), "B/2") << "the sheet comes back too";
    ASSERT_EQ(doc.selection.GetCount(), 3) << "the deleted members of the selection are selected again";
    // Membership is checked, not order: a1 stayed selected throughout, while a2 and a4 were added
    // again by the undo.
    for (const gxCadObject* object : doc.selection.Objects()) {
        EXPECT_TRUE(object->IsSelected());
        EXPECT_TRUE(object->GetId() == orderA[1] || object->GetId() == orderA[2] ||
                    object->GetId() == orderA[4]);
    }

    ASSERT_TRUE(undo.Redo(&doc));
    EXPECT_EQ(Order(0), (std::vector<UUID>{orderA[1], orderA[3]}));
    EXPECT_EQ(Order(1), (std::vector<UUID>{b0->GetId()}));
    EXPECT_EQ(doc.selection.GetCount(), 1);
    // Redo has to note the places afresh or keep them, so that a second undo works like the first.
    ASSERT_TRUE(undo.Undo(&doc));
    EXPECT_EQ(Order(0), orderA) << "the same places the second time";
    EXPECT_EQ(Order(1), orderB);
}

TEST_F(VectorStateTest, DeleteRedoFindsObjectsReplacedByOthersWithTheirIds) {
    gxCadObject* first = AddSquare(0, 0);
    AddSquare(0, 20);
    const UUID id = first->GetId();
    umUndoRedoManager undo;
    undo.AddState(DeleteObjects({first}));
    ASSERT_TRUE(undo.Undo(&doc));
    // A modify state undone and redone meanwhile swaps the object for a copy read back.
    umVectorModifyState modify(kUmDeleteVectorsId, doc.manager.FindObjectById(id));
    // Run by hand and not added to the manager, because AddState would empty the redo list that
    // the next step needs. From here on the first pointer no longer names the object in the
    // drawing, so redo must search by UUID.
    ASSERT_TRUE(modify.Undo(&doc));
    ASSERT_TRUE(undo.Redo(&doc));
    EXPECT_EQ(Where(id), "gone");
    // The other square is the one left.
    EXPECT_EQ(doc.manager.GetObjectCount(), 1);
}

TEST_F(VectorStateTest, GroupUndoRedo) {
    gxCadObject* first = AddSquare(0, 0);
    gxCadObject* second = AddSquare(0, 20);
    const std::vector<UUID> loose = {first->GetId(), second->GetId()};
    gxCadObjectList view(false);
    view.AddTail(first);
    view.AddTail(second);
    auto group = std::make_unique<gxCadObjectGroup>();
    const UUID groupId = group->GetId();
    // Built while the two squares are still loose on their layer; the group's UUID is passed
    // separately because the group is still empty and not in the drawing.
    umVectorGroupState state(kUmGroupVectorsId, groupId, &view);
    for (const UUID& id : loose)
        group->AddObject(doc.manager.DetachObjectById(id));
    ASSERT_TRUE(layers[0]->AddObject(group.release(), false));

    ASSERT_TRUE(state.Undo(&doc));
    // Where looks at the objects lying directly on a layer, so a member of a group counts as
    // "gone" just like the group itself after an undo.
    EXPECT_EQ(Where(groupId), "gone");
    EXPECT_EQ(WhereAll(loose), (std::vector<std::string>{"A/0", "A/0"}));
    ASSERT_TRUE(state.Redo(&doc));
    // Redo makes a group with the same UUID, so other states that refer to it can still find it.
    EXPECT_EQ(Where(groupId), "A/0");
    EXPECT_EQ(WhereAll(loose), (std::vector<std::string>{"gone", "gone"}));
    // Ungrouped by other means: the group's UUID is gone.
    delete doc.manager.DetachObjectById(groupId).release();
    EXPECT_FALSE(state.Undo(&doc));
}

TEST_F(VectorStateTest, UngroupUndoRedo) {
    auto group = std::make_unique<gxCadObjectGroup>();
    const UUID groupId = group->GetId();
    std::vector<UUID> members;
    for (double x : {0.0, 20.0}) {
        auto member = ContourObject(Square(x, 0, 10));
        // The members go straight into the group and not through a layer, so their layer is set by
        // hand.
        member->SetLayer(layers[1]);
        members.push_back(member->GetId());
        group->AddObject(std::move(member));
    }
    gxCadObjectGroup* placed = group.get();
    ASSERT_TRUE(layers[1]->AddObject(group.release(), false));
    // Needs the group while it is still whole. The pointer was saved before release because the
    // layer owns the group by now.
    umVectorUnGroupState state(kUmUngroupVectorsId, placed, false);
    std::unique_ptr<gxCadObject> taken = doc.manager.DetachObjectById(groupId);
    ASSERT_TRUE(static_cast<gxCadObjectGroup*>(taken.get())->Ungroup(layers[1], false, false, nullptr));
    // Destroys the group that Ungroup has emptied; its members now belong to layer B.
    taken.reset();
    ASSERT_EQ(WhereAll(members), (std::vector<std::string>{"B/0", "B/0"}));

    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(Where(groupId), "B/0");
    EXPECT_EQ(WhereAll(members), (std::vector<std::string>{"gone", "gone"}));
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_EQ(Where(groupId), "gone");
    EXPECT_EQ(WhereAll(members), (std::vector<std::string>{"B/0", "B/0"}));
}

TEST_F(VectorStateTest, LayerMoveFromThreeLayersSendsEachBack) {
    gxCadObjectList view(false);
    for (int layer : {0, 1, 2})
        view.AddTail(AddSquare(layer, 10.0 * layer));
    std::vector<UUID> ids;
    for (const gxCadObject* object : view)
        ids.push_back(object->GetId());
    // No source layer is given, so the state must note the layer of each object itself, before the
    // moves below. The third object is already on the target and has to stay there after the undo.
    umVectorLayerMoveState state(kUmMoveId, &view, layers[2]);
    for (const UUID& id : ids) {
        // Both layers are tried for each id, and the result is ignored because at most one of them
        // holds the object.
        for (gxCadLayer* layer : {layers[0], layers[1]})
            layer->MoveObjectTo(id, layers[2]);
    }
    ASSERT_EQ(WhereAll(ids), (std::vector<std::string>{"C/0", "C/0", "C/0"}));
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(WhereAll(ids), (std::vector<std::string>{"A/0", "B/0", "C/0"}));
}

TEST_F(VectorStateTest, SingleSourceLayerMoveRoundTrip) {
    gxCadObjectList view(false);
    view.AddTail(AddSquare(0, 0));
    const UUID id = view.GetHead()->GetId();
    // This form names source and target and is built before any move, so redo makes the first one.
    umVectorLayerMoveState state(kUmMoveId, &view, layers[0], layers[1]);
    ASSERT_TRUE(state.Redo(&doc));
    EXPECT_EQ(Where(id), "B/0");
    ASSERT_TRUE(state.Undo(&doc));
    EXPECT_EQ(Where(id), "A/0");
    // The object is on A at this point, so removing B takes away the target and not the object.
    doc.manager.RemoveLayer(layers[1]);
    EXPECT_FALSE(state.Redo(&doc));
}

// A move to the front or back of the drawing order comes undone to the object's own place, between
// the same neighbours; redo moves it again.
TEST_F(VectorStateTest, OrderUndoPutsTheObjectBackBetweenItsNeighbours) {
    std::vector<UUID> ids;
    for (double x : {0.0, 20.0, 40.0})
        ids.push_back(AddSquare(0, x)->GetId());
    // The front is the end of the layer's list and the back its start: moving object 1 to the
    // front gives 0 2 1, to the back 1 0 2.
    const struct {
        size_t moved;
        bool toBack;
        std::vector<size_t> after;
    } rows[] = {{1, false, {0, 2, 1}}, {1, true, {1, 0, 2}}, {2, true, {2, 0, 1}}, {0, false, {1, 2, 0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.moved << (row.toBack ? " to back" : " to front"));
        gxCadObject* object = doc.manager.FindObjectById(ids[row.moved]);
        // Must come before ReorderObject, because it records the place from which the object
        // starts.
        umVectorOrderState state(kUmMoveId, *layers[0], *object, row.toBack);
        ASSERT_TRUE(layers[0]->ReorderObject(object, row.toBack));
        std::vector<UUID> after;
        for (size_t i : row.after)
            after.push_back(ids[i]);
        EXPECT_EQ(Order(0), after);
        EXPECT_TRUE(state.OrderChanged(*layers[0]));
        ASSERT_TRUE(state.Undo(&doc));
        EXPECT_EQ(Order(0), ids);
        EXPECT_FALSE(state.OrderChanged(*layers[0]));
        ASSERT_TRUE(state.Redo(&doc));
        EXPECT_EQ(Order(0), after);
        // Brings the starting order back for the next row.
        ASSERT_TRUE(state.Undo(&doc));
    }
    gxCadObject* last = doc.manager.FindObjectById(ids[2]);
    umVectorOrderState state(kUmMoveId, *layers[0], *last, false);
    // Once the layer is removed the state must notice that it is missing and change nothing;
    // layers[0] may not be used after this either.
    doc.manager.RemoveLayer(layers[0]);
    EXPECT_FALSE(state.Undo(&doc)) << "the layer is gone";
    EXPECT_FALSE(state.Redo(&doc));
}

TEST(umVectorSnapshot, NullAndEmptyListsGiveNoSnapshotAndBadBytesReadAsNothing) {
    // No objects means no snapshot at all, so a caller has to expect null and not an empty byte
    // array.
    EXPECT_EQ(umVectorUndoRedoState::Snapshot(nullptr), nullptr);
    gxCadObjectList empty(true);
    EXPECT_EQ(umVectorUndoRedoState::Snapshot(&empty), nullptr);
    EXPECT_EQ(umVectorUndoRedoState::ReadSnapshot(nullptr), nullptr);
    const QByteArray wrongMark = QByteArray::fromHex("02000000");
    // Unreadable bytes have to come back as null, not as an exception or a partly filled list; the
    // undo steps rely on this to leave the drawing alone.
    EXPECT_EQ(umVectorUndoRedoState::ReadSnapshot(&wrongMark), nullptr);
    const QByteArray truncated = QByteArray::fromHex("01000000ffff");
    EXPECT_EQ(umVectorUndoRedoState::ReadSnapshot(&truncated), nullptr);
}

} // namespace umVectorUndoRedoStateTest
