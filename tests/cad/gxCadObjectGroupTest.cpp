// Groups: members act as one object for drawing, hit testing, bounds, transforms and clones;
// ungrouping hands the members to layers; the stored record and its nesting bound.
#include "CadTestSupport.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContourGroup.h"

namespace gxCadObjectGroupTest {

using namespace cadtest;

namespace {
// A member that is not a contour, used to show how a single one changes the answers of a whole
// group.
class TestBitmap : public gxCadObject {
public:
    bool IsBitmap() const override { return true; }
};

// A group of two squares, (0,0)-(10,10) and (20,0)-(30,10).
std::unique_ptr<gxCadObjectGroup> TwoSquares() {
    auto group = std::make_unique<gxCadObjectGroup>();
    group->AddObject(ContourObject(Square(0, 0, 10)));
    group->AddObject(ContourObject(Square(20, 0, 10)));
    return group;
}

// Steps through the members from the head, so the index has to be below the count. The result is
// null when the member at that place is not a contour.
gxCadContour* Member(const gxCadObjectGroup& group, int index) {
    auto it = group.Members().begin();
    std::advance(it, index);
    return dynamic_cast<gxCadContour*>(it->get());
}
} // namespace

TEST(gxCadObjectGroup, OwnsAndDeletesItsMembers) {
    // Shared by both counted members, one held directly and one inside a nested group.
    int deletions = 0;
    {
        gxCadObjectGroup group;
        group.AddObject(std::make_unique<CountedObject>(&deletions));
        auto inner = std::make_unique<gxCadObjectGroup>();
        inner->AddObject(std::make_unique<CountedObject>(&deletions));
        group.AddObject(std::move(inner));
        // Ownership goes to the caller, so nothing is deleted until the returned pointer is reset.
        std::unique_ptr<gxCadObject> taken = group.RemoveHead();
        EXPECT_EQ(deletions, 0);
        taken.reset();
        EXPECT_EQ(deletions, 1);
    }
    // The second deletion comes from the outer group destroying the inner one, which destroys its
    // own member.
    EXPECT_EQ(deletions, 2);
}

TEST(gxCadObjectGroup, BoundsTransformAndClone) {
    auto group = TwoSquares();
    EXPECT_EQ(group->GetBoundingBox().min, gePoint2(0, 0));
    EXPECT_EQ(group->GetBoundingBox().max, gePoint2(30, 10));

    group->Transform(TranslationMatrix2D({0, 5}));
    // One transform counts once on the group and once on the member, so the change is not counted
    // twice on the way down.
    EXPECT_EQ(group->GetModificationCount(), 1);
    EXPECT_EQ(Member(*group, 1)->GetModificationCount(), 1);
    EXPECT_EQ(group->GetBoundingBox().max, gePoint2(30, 15));

    std::unique_ptr<gxCadObject> copy = group->Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = dynamic_cast<gxCadObjectGroup*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetCount(), 2);
    EXPECT_FALSE(clone->GetId() == group->GetId());
    EXPECT_FALSE(Member(*clone, 0)->GetId() == Member(*group, 0)->GetId());
    // Moving the clone by 100 leaves the original at (0, 5), which shows that the members were
    // copied and not shared.
    clone->Transform(TranslationMatrix2D({100, 0}));
    EXPECT_EQ(group->GetBoundingBox().min, gePoint2(0, 5));
    EXPECT_EQ(clone->GetBoundingBox().min, gePoint2(100, 5));

    // A member that cannot be copied makes the whole copy fail.
    group->AddObject(std::make_unique<gxCadObject>());
    // The result is null and not a group lacking a member, so a caller cannot lose an object
    // without noticing.
    EXPECT_EQ(group->Clone(), nullptr);

    std::vector<UUID> before;
    group->CollectIds(before, false);
    group->CreateNewId();
    std::vector<UUID> after;
    group->CollectIds(after, false);
    // Three ids for three members: the group's own id is not in the list. The order is stable, so
    // old and new ids can be compared by index.
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_FALSE(after[i] == before[i]);
}

TEST(gxCadObjectGroup, AnyMemberHitReportsTheOutermostGroup) {
    auto inner = TwoSquares();
    // Taken before the inner group is moved. Moving the unique_ptr hands over ownership but leaves
    // the objects where they are, so both raw pointers stay valid.
    gxCadContour* target = Member(*inner, 1);
    gxCadObjectGroup outer;
    gxCadObjectGroup* innerGroup = inner.get();
    outer.AddObject(std::move(inner));

    // The point lies on the right edge of the second square, two levels down.
    gxHitTestRequest request({30, 5}, 0.5, kGxHitSpans);
    ASSERT_TRUE(outer.HitTest(request));
    EXPECT_EQ(request.hit->Object(), &outer);
    // The contour record still names the member that was hit.
    auto* contourHit = dynamic_cast<gxCadContourHitInfo*>(request.hit.get());
    ASSERT_NE(contourHit, nullptr);
    EXPECT_EQ(contourHit->ContourObject(), target);
    // Asked directly, the inner group names itself: the group where the request enters is the one
    // reported.
    gxHitTestRequest innerOnly({30, 5}, 0.5, kGxHitSpans);
    ASSERT_TRUE(innerGroup->HitTest(innerOnly));
    EXPECT_EQ(innerOnly.hit->Object(), innerGroup);

    // The point is inside the group's bounds but 5 units from the nearest edge, so being within
    // the bounds is not enough for a hit.
    gxHitTestRequest miss({15, 5}, 0.5, kGxHitSpans);
    EXPECT_FALSE(outer.HitTest(miss));
}

TEST(gxCadObjectGroup, BoxSelectionFindAndStates) {
    auto group = TwoSquares();
    // This window holds the first square and stops short of the second at x = 20. With false every
    // member has to be inside; with true one is enough.
    EXPECT_FALSE(group->IsInBox(geBox2({-1, -1}, {15, 11}), false, nullptr));
    EXPECT_TRUE(group->IsInBox(geBox2({-1, -1}, {15, 11}), true, nullptr));
    EXPECT_TRUE(group->IsInBox(geBox2({-1, -1}, {31, 11}), false, nullptr));

    gxCadContour* second = Member(*group, 1);
    EXPECT_EQ(group->FindById(second->GetId()), second);
    // The search covers the members only, not the group itself.
    EXPECT_EQ(group->FindById(group->GetId()), nullptr);

    EXPECT_TRUE(group->IsComplete());
    second->SetComplete(false);
    // The group's answer comes from its members, so one incomplete member is enough to change it,
    // and setting the group passes the value down to each of them.
    EXPECT_FALSE(group->IsComplete());
    group->SetComplete(true);
    EXPECT_TRUE(second->IsComplete());
    group->SetBeingEdited(true);
    EXPECT_TRUE(group->IsBeingEdited());
    second->SetBeingEdited(false);
    EXPECT_FALSE(group->IsBeingEdited());
    group->SetSheetIndex(3);
    EXPECT_EQ(second->GetSheetIndex(), 3);

    gxCadObjectGroup empty;
    // With no members there is nothing incomplete, but an empty group still does not count as a
    // group of contours.
    EXPECT_TRUE(empty.IsComplete());
    EXPECT_FALSE(empty.IsAllContours());
}

TEST(gxCadObjectGroup, ContoursSnapsAndTabs) {
    auto group = TwoSquares();
    EXPECT_TRUE(group->IsAllContours());
    zdContourGroup contours;
    bool complete = true;
    EXPECT_TRUE(group->AddContourCopy(contours, 0.01, &complete));
    ASSERT_EQ(contours.Count(), 2);
    // The copied contour carries its member's id, so it can be traced back to the object it came
    // from.
    EXPECT_EQ(contours.GetTail()->GetUuid(), Member(*group, 1)->GetId());

    // The point is about 0.22 from the corner (20, 0), well within the distance of 1.
    const std::optional<zdSnapPoint> snap = group->FindSnapPoint({20.2, 0.1}, 1, zdSnapFilter{});
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(snap->position, gePoint2(20, 0));

    group->AddEquallySpacedTabs(0, 2, 0, true);
    // Two tabs on each of the two squares: the count applies to each member, not to the group as a
    // whole.
    EXPECT_EQ(group->CountTabs(), 4);

    group->AddObject(std::make_unique<TestBitmap>());
    EXPECT_FALSE(group->IsAllContours());
    // The same point found a corner before; one bitmap member turns snapping off for the whole
    // group.
    EXPECT_FALSE(group->FindSnapPoint({20.2, 0.1}, 1, zdSnapFilter{}).has_value());
}

TEST(gxCadObjectGroup, DrawsInOnePenChosenByTheGroup) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    view.SetSelectionColour(int32_t(gxRGB(255, 0, 0)));
    auto group = TwoSquares();
    // Group and first member get different colours of their own, so a pen chosen from either would
    // show up among the recorded calls instead of the selection colour.
    group->SetDrawFlag(kGxDrawInLayerColour, false);
    group->SetColour(gxRGB(0, 0, 200));
    Member(*group, 0)->SetColour(gxRGB(0, 200, 0));
    group->SetSelected(true);
    group->Draw(view, nullptr, nullptr);
    EXPECT_EQ(canvas.Count("polyline"), 2);
    // The selection colour, then forced solid: no member chooses its own pen.
    for (const CanvasCall& c : canvas.calls) {
        if (c.what == "pen") {
            EXPECT_EQ(c.colour, gxRGB(255, 0, 0));
        }
    }
    EXPECT_EQ(canvas.calls[1].what, "pen");
    EXPECT_EQ(canvas.calls[1].style, gxPenStyle::Solid);

    canvas.calls.clear();
    group->DrawTransformed(view, TranslationMatrix2D({5, 0}), gxRGB(100, 100, 100));
    EXPECT_EQ(canvas.Count("polyline"), 2);
}

TEST(gxCadObjectGroup, UngroupToTheGivenLayerOrTheMembersOwnLayers) {
    gxCadLayerManager manager;
    gxCadLayer* a = manager.GetLayerWithName("A");
    gxCadLayer* b = manager.GetLayerWithName("B");
    gxCadLayer* gone = manager.GetLayerWithName("Gone");
    b->SetVisible(false);

    // Covers three cases: a member of a layer that exists, one of a layer taken out of the
    // manager, and one inside a nested group with no layer set.
    auto build = [&] {
        auto group = std::make_unique<gxCadObjectGroup>();
        auto first = ContourObject(Square(0, 0, 1));
        first->SetLayer(b);
        auto second = ContourObject(Square(5, 0, 1));
        second->SetLayer(gone);
        auto inner = std::make_unique<gxCadObjectGroup>();
        inner->AddObject(ContourObject(Square(9, 0, 1)));
        group->AddObject(std::move(first));
        group->AddObject(std::move(second));
        group->AddObject(std::move(inner));
        return group;
    };
    // Has to stay in scope: build still passes this layer's pointer to SetLayer after the manager
    // has given it up.
    std::unique_ptr<gxCadLayer> removed = manager.RemoveLayer(gone);

    // Onto own layers, recursively, collecting the members.
    auto group = build();
    // Collects without owning, since the layers own the members after ungrouping.
    gxCadObjectList receiver(false);
    EXPECT_TRUE(group->Ungroup(a, true, true, &receiver));
    EXPECT_TRUE(group->IsEmpty());
    // Three and not two, because the inner group is broken up as well and its member collected in
    // its place.
    EXPECT_EQ(receiver.GetCount(), 3);
    EXPECT_EQ(b->GetCount(), 1); // its own layer, made visible again
    EXPECT_TRUE(b->IsVisible());
    EXPECT_EQ(a->GetCount(), 2); // the missing layer's member and the inner group's member
    EXPECT_EQ(receiver.GetHead()->GetLayerId(), b->GetId());

    // Without recursion the inner group stays whole on the layer.
    auto second = build();
    a->SetVisible(false);
    EXPECT_TRUE(second->Ungroup(a, false, false, nullptr));
    EXPECT_TRUE(a->IsVisible());
    // The two objects from the first round plus three new ones. All three go to the given layer,
    // even the one that names b.
    EXPECT_EQ(a->GetCount(), 5);
    EXPECT_NE(dynamic_cast<gxCadObjectGroup*>(a->GetAt(a->GetTailPosition())), nullptr);

    // A null target layer is refused, although one of the members has an existing layer of its
    // own.
    EXPECT_FALSE(build()->Ungroup(nullptr, true, true, nullptr));
}

TEST(gxCadObjectGroupArchive, RoundTripAndRefusals) {
    auto group = TwoSquares();
    auto inner = std::make_unique<gxCadObjectGroup>();
    inner->AddObject(ContourObject(Square(50, 50, 1)));
    group->AddObject(std::move(inner));
    const QByteArray bytes = Store(*group);

    gxCadObjectGroup read;
    Load(read, bytes);
    EXPECT_EQ(read.GetId(), group->GetId());
    ASSERT_EQ(read.GetCount(), 3);
    // The far corner comes from the square inside the nested group, so that level was read back
    // too.
    EXPECT_EQ(read.GetBoundingBox().max, gePoint2(51, 51));
    std::vector<UUID> ids, readIds;
    group->CollectIds(ids, true);
    read.CollectIds(readIds, true);
    EXPECT_EQ(ids, readIds);

    // The group's own version follows the 66-byte base record (version 5, with null attributes).
    QByteArray newer = bytes;
    // The sum is 66: version, two ids, six 4-byte values, then 2 and 4 bytes. Attributes would
    // make the base record longer and move this offset.
    newer[4 + 32 + 24 + 2 + 4] = 2;
    EXPECT_EQ(LoadError<gxCadObjectGroup>(newer), "gxCadObjectGroup::Serialize - wrong version");
}

TEST(gxCadObjectGroupArchive, DeepNestingIsRefusedNotRecursedInto) {
    // Groups nested a thousand deep, each holding the next.
    std::unique_ptr<gxCadObject> nested = std::make_unique<gxCadObjectGroup>();
    // Each turn wraps the previous group in a new one, so the last is the outermost and owns the
    // whole chain.
    for (int i = 0; i < 1000; ++i) {
        auto outer = std::make_unique<gxCadObjectGroup>();
        outer->AddObject(std::move(nested));
        nested = std::move(outer);
    }
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(nested.get());
    }
    // Opened only after the writing archive has gone out of scope, so the two do not work on the
    // same bytes at once.
    Archive ar(bytes, Archive::Mode::Load);
    try {
        // Held by a unique_ptr so that the groups would be freed if the read did succeed.
        std::unique_ptr<gxCadObject> read(ar.ReadObject<gxCadObject>());
        FAIL() << "a thousand nested groups were read";
    } catch (const ArchiveError& e) {
        // The message is checked because an archive can fail for other reasons, which must not
        // pass for the depth limit.
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos);
    }
}

} // namespace gxCadObjectGroupTest
