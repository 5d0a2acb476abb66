// The toolpath base: identity and caches, statistics, the queries and edits of the move block,
// and the replay of the moves into an output.
#include "app/document/job/AppJob.h"
#include "mcToolpathTestSupport.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadObjectList.h"
#include "cad/zeEntityGroup.h"
#include "geometry/geMatrix3.h"
#include "geometry/z3dGraphicsView.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcToolpathAssociationData.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathOutputState.h"
#include "util/utUuid.h"

#include <cmath>
#include <numbers>

namespace mcToolpathTest {

namespace {

class mcToolpathTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
    // As a member it is constructed before SetUp runs, so it is in place ahead of SetTestMaterial
    // and stays until the test is over.
    AppJobGuard guard;
};

// Gives the kinds in block order. The walker passes over arc headers and stops at the end marker,
// so an arc shows as its feed pieces and a block's last kind is that of the record before the end.
std::vector<int32_t> VisitedKinds(const mcToolpath& toolpath) {
    std::vector<int32_t> kinds;
    for (mcMoveWalker walk(toolpath.GetMoveData(), size_t(toolpath.GetMoveByteCount())); !walk.AtEnd();
         walk.Next())
        kinds.push_back(ReadRecordKind(walk.Current()));
    return kinds;
}

using K = mcMoveKind;

} // namespace

// ---- Identity, colours, caches ----------------------------------------------------------------

TEST_F(mcToolpathTest, NewToolpathHasItsDefaults) {
    mcToolpath toolpath;
    EXPECT_TRUE(toolpath.GetName().isEmpty());
    EXPECT_EQ(toolpath.GetTool(), nullptr);
    EXPECT_FALSE(utUuidIsNil(&toolpath.GetId()));
    EXPECT_FALSE(toolpath.HasGroupId());
    EXPECT_TRUE(toolpath.IsEmpty());
    EXPECT_TRUE(toolpath.GetDrawMoves());
    EXPECT_FALSE(toolpath.GetDrawCutPolylines());
    EXPECT_FALSE(toolpath.IsSourceComplete());
    // The top byte is the preview slot, 0 here; the lower 24 bits, 0x020100, are what
    // GetPreviewColour reports as no colour chosen.
    EXPECT_EQ(toolpath.GetColourWord(), 0x00020100u);
    EXPECT_EQ(toolpath.GetPreviewSlot(), 0);
    EXPECT_TRUE(toolpath.GetBounds().IsInvalid());
    EXPECT_FALSE(toolpath.Edit(GetAppCadDocument()));
    mcToolpath other;
    EXPECT_FALSE(utUuidEqual(&toolpath.GetId(), &other.GetId()));
}

TEST_F(mcToolpathTest, NamesToolsAndGroups) {
    auto toolpath = MakeToolpath();
    toolpath->SetName(QString());
    EXPECT_EQ(toolpath->GetName(), QStringLiteral("Profile 1"));
    EXPECT_FALSE(toolpath->SetTool(nullptr));
    // It is destroyed before toolpath, which was declared earlier, so keeping the pointer instead
    // of a copy would leave it dangling.
    mcEndMillTool other(TestTool(7));
    ASSERT_TRUE(toolpath->SetTool(&other));
    EXPECT_NE(toolpath->GetTool(), &other) << "a copy is kept";
    EXPECT_EQ(toolpath->GetToolData()->ToolNumber, 7);

    GUID group;
    utUuidCreate(&group);
    GUID nil;
    utUuidCreateNil(&nil);
    EXPECT_FALSE(toolpath->IsInGroup(group));
    toolpath->SetGroupId(group);
    EXPECT_TRUE(toolpath->HasGroupId());
    EXPECT_TRUE(toolpath->IsInGroup(group));
    // A nil id takes the toolpath out of its group. IsInGroup has to refuse nil explicitly, since
    // a plain comparison would match here and put the ungrouped toolpaths together in one group.
    toolpath->SetGroupId(nil);
    EXPECT_FALSE(toolpath->IsInGroup(nil)) << "a nil id is never a group";
}

TEST_F(mcToolpathTest, ColourAndSlotShareOneWordWithoutDisturbingEachOther) {
    mcToolpath toolpath;
    toolpath.SetPreviewSlot(200);
    EXPECT_EQ(toolpath.GetPreviewColour(), mcToolpath::kNoPreviewColour);
    // The colour's own top byte, 0xFF, has to be masked off; otherwise it would overwrite the
    // slot, turning 200 into 255.
    toolpath.SetPreviewColour(0xFFABCDEF);
    EXPECT_EQ(toolpath.GetPreviewColour(), 0xABCDEFu);
    EXPECT_EQ(toolpath.GetPreviewSlot(), 200);
    toolpath.SetPreviewSlot(3);
    EXPECT_EQ(toolpath.GetPreviewColour(), 0xABCDEFu);
    EXPECT_EQ(toolpath.GetColourWord(), 0x03ABCDEFu);
}

TEST_F(mcToolpathTest, NotesAreAParameter) {
    mcToolpath toolpath;
    EXPECT_EQ(toolpath.GetToolpathNotes(), QString());
    toolpath.SetToolpathNotes(QStringLiteral("clamp left"));
    EXPECT_EQ(toolpath.GetString(QStringLiteral("ToolpathNotes"), {}, false), QStringLiteral("clamp left"));
    // Clearing the notes keeps the key with an empty text; it does not remove the parameter.
    toolpath.SetToolpathNotes(QString());
    EXPECT_TRUE(toolpath.ParameterExists(QStringLiteral("ToolpathNotes"), UTP_STRING));
    EXPECT_TRUE(toolpath.GetToolpathNotes().isEmpty());
}

TEST_F(mcToolpathTest, CopyFromTakesWhatIsAsked) {
    auto group = std::make_unique<zeEntityGroup>();
    GUID object;
    utUuidCreate(&object);
    group->AddUuid(object);
    mcToolpath source(QStringLiteral("A"), nullptr, TestPosition(), std::move(group));
    source.SetInt(QStringLiteral("Passes"), 3);
    source.SetInt(QStringLiteral("_Hidden"), 1);
    GUID groupId;
    utUuidCreate(&groupId);
    source.SetGroupId(groupId);

    mcToolpath target;
    const GUID targetId = target.GetId();
    EXPECT_FALSE(target.CopyFrom(nullptr, true, true, false, true));
    // The flags stand for entity group, parameters, merging and ids, in that order. With none of
    // them set there is nothing to copy, and the call answers false as it does for a null source.
    EXPECT_FALSE(target.CopyFrom(&source, false, false, false, false));
    EXPECT_TRUE(utUuidEqual(&target.GetId(), &targetId));

    // Asking for ids takes both the toolpath's id and its group's id, so target now answers to the
    // same id as source. The entity group and the parameters stay behind.
    EXPECT_TRUE(target.CopyFrom(&source, false, false, false, true));
    EXPECT_TRUE(utUuidEqual(&target.GetId(), &source.GetId()));
    EXPECT_TRUE(target.IsInGroup(groupId));
    EXPECT_EQ(target.GetEntityGroup(), nullptr);
    EXPECT_EQ(target.m_parameters.GetCount(), 0);

    target.SetInt(QStringLiteral("Passes"), 9);
    target.SetInt(QStringLiteral("Own"), 1);
    // Passes exists on both sides and takes the source's 3; Own exists in target alone and
    // survives. The entity group arrives as a separate copy holding the same object id.
    EXPECT_TRUE(target.CopyFrom(&source, true, true, true, false));
    ASSERT_NE(target.GetEntityGroup(), nullptr);
    EXPECT_NE(target.GetEntityGroup(), source.GetEntityGroup());
    EXPECT_TRUE(target.GetEntityGroup()->ContainsUuid(object));
    EXPECT_EQ(target.GetInt(QStringLiteral("Passes"), 0, false), 3) << "merged with replacement";
    EXPECT_EQ(target.GetInt(QStringLiteral("_Hidden"), 0, false), 1) << "hidden keys too";
    EXPECT_EQ(target.GetInt(QStringLiteral("Own"), 0, false), 1);

    // Without merging the target's parameters do not survive, so Own goes.
    EXPECT_TRUE(target.CopyFrom(&source, false, true, false, false));
    EXPECT_FALSE(target.ParameterExists(QStringLiteral("Own"), UTP_INT)) << "replaced";
}

TEST_F(mcToolpathTest, CopyFromNamedOptionsMatchThePositionalForm) {
    mcToolpath source(QStringLiteral("A"), nullptr, TestPosition(), std::make_unique<zeEntityGroup>());
    source.SetInt(QStringLiteral("Passes"), 3);
    GUID groupId;
    utUuidCreate(&groupId);
    source.SetGroupId(groupId);

    mcToolpath target;
    EXPECT_FALSE(target.CopyFrom(&source, mcToolpath::CopyOptions{}));
    EXPECT_TRUE(target.CopyFrom(&source, {.ids = true}));
    EXPECT_TRUE(utUuidEqual(&target.GetId(), &source.GetId()));
    EXPECT_EQ(target.GetEntityGroup(), nullptr);
    target.SetInt(QStringLiteral("Own"), 1);
    EXPECT_TRUE(target.CopyFrom(&source, {.entityGroup = true, .parameters = true, .mergeParameters = true}));
    EXPECT_NE(target.GetEntityGroup(), nullptr);
    EXPECT_EQ(target.GetInt(QStringLiteral("Passes"), 0, false), 3);
    EXPECT_EQ(target.GetInt(QStringLiteral("Own"), 0, false), 1) << "merged";
    EXPECT_TRUE(target.CopyFrom(&source, {.parameters = true}));
    EXPECT_FALSE(target.ParameterExists(QStringLiteral("Own"), UTP_INT)) << "replaced";
}

TEST_F(mcToolpathTest, EstimatedTimeIsCachedUntilRecomputed) {
    int calls = 0;
    // The estimator belongs to the class, so it serves whichever toolpath asks. It answers 60 on
    // its first call and 61 on its second, which tells a cached value from a new one.
    mcToolpath::SetTimeEstimator([&](mcToolpath&) { return 60 + calls++; });
    mcToolpath toolpath;
    EXPECT_EQ(toolpath.GetEstimatedTime(false), 60);
    EXPECT_EQ(toolpath.GetEstimatedTime(false), 60);
    EXPECT_EQ(toolpath.GetEstimatedTime(true), 61);
    EXPECT_EQ(calls, 2);
    // The lambda refers to the local calls, so it has to be taken out before the test returns.
    // With no estimator the time is -1.
    mcToolpath::SetTimeEstimator({});
    EXPECT_EQ(mcToolpath().GetEstimatedTime(false), -1);
}

TEST_F(mcToolpathTest, FreeFunctionsFollowTheJob) {
    EXPECT_DOUBLE_EQ(MoveTolerance(utJobContext::FromApp()), 0.001);
    SetAppInMM(false);
    // The same 0.001 mm, given in inches.
    EXPECT_DOUBLE_EQ(MoveTolerance(utJobContext::FromApp()), 0.000039370078740000005);
    SetAppInMM(true);
    // The arguments are the position along the axis, the radius and the angle. The axis position
    // becomes Y, and a quarter turn moves the radius of 10 from Z to X.
    const gePoint3 p = RotaryToCartesian(5.0, 10.0, 90.0);
    EXPECT_NEAR(p.x, 10.0, 1e-12);
    EXPECT_DOUBLE_EQ(p.y, 5.0);
    EXPECT_NEAR(p.z, 0.0, 1e-12);
    const gePoint3 q = RotaryToCartesian(0.0, 10.0, 0.0);
    EXPECT_NEAR(q.x, 0.0, 1e-12);
    EXPECT_NEAR(q.z, 10.0, 1e-12);
}

TEST_F(mcToolpathTest, AssociationRecordsTheListedObjectsOfTheEntityGroup) {
    gxCadObjectList objects(true);
    auto* a = new gxCadContour();
    auto* b = new gxCadContour();
    auto* c = new gxCadContour();
    objects.AddTail(a);
    objects.AddTail(b);
    objects.AddTail(c);
    auto group = std::make_unique<zeEntityGroup>();
    // Added as c then a, while the association lists a then c: it follows the object list and
    // picks out the ids the group holds. b is left out.
    group->AddUuid(c->GetId());
    group->AddUuid(a->GetId());
    mcToolpath toolpath(QStringLiteral("A"), nullptr, TestPosition(), std::move(group));
    GUID groupId;
    utUuidCreate(&groupId);
    toolpath.SetGroupId(groupId);

    auto association = std::make_unique<mcToolpathAssociationData>(&toolpath, objects);
    ASSERT_EQ(association->GetObjectIds().size(), 2u);
    EXPECT_TRUE(utUuidEqual(&association->GetObjectIds()[0], &a->GetId())) << "list order";
    EXPECT_TRUE(utUuidEqual(&association->GetObjectIds()[1], &c->GetId()));

    mcToolpath unrelated;
    unrelated.SetEntityGroup(std::make_unique<zeEntityGroup>());
    EXPECT_TRUE(mcToolpathAssociationData(&unrelated, objects).IsEmpty());
    EXPECT_TRUE(mcToolpathAssociationData(nullptr, objects).IsEmpty());

    mcToolpathAssociationList list;
    // The list takes ownership and association is null from here on. The group id it answers to
    // below came from the toolpath.
    list.Append(std::move(association));
    EXPECT_TRUE(list.IsInGroup(groupId));
    GUID other;
    utUuidCreate(&other);
    EXPECT_FALSE(list.IsInGroup(other));
}

// ---- Statistics -------------------------------------------------------------------------------

TEST_F(mcToolpathTest, StatisticsAddUpEachKindAndTheLowestZ) {
    auto toolpath = MakeToolpath();
    const mcToolpathStatistics& stats = toolpath->GetStatistics();
    EXPECT_EQ(stats.valid, 1);
    EXPECT_NEAR(stats.rapidLength, 10.0, 1e-5);
    // From Z 20 down to -3, and later back up from -5 to 20: 23 and 25.
    EXPECT_NEAR(stats.plungeLength, 23.0, 1e-5);
    // The feed of 10, two arc pieces of sqrt(200) each and the sloping feed over 10 in X and 2 in
    // Z, sqrt(104). The arc counts as its chords, 28.28 in all, not as the true 31.42.
    EXPECT_NEAR(stats.feedLength, 10.0 + 2 * std::sqrt(200.0) + std::sqrt(104.0), 1e-4);
    EXPECT_NEAR(stats.retractLength, 25.0, 1e-5);
    EXPECT_DOUBLE_EQ(stats.minZ, -5.0);

    // CalcStatistics adds to a record and only lowers its minimum.
    mcToolpathStatistics twice = stats;
    twice.minZ = -10.0;
    toolpath->CalcStatistics(twice);
    EXPECT_NEAR(twice.rapidLength, 20.0, 1e-5);
    EXPECT_DOUBLE_EQ(twice.minZ, -10.0);
}

TEST_F(mcToolpathTest, StatisticsOfAToolpathWithoutMovesAreZeroAndValid) {
    mcToolpath toolpath;
    const mcToolpathStatistics& stats = toolpath.GetStatistics();
    EXPECT_EQ(stats.valid, 1);
    EXPECT_EQ(stats.feedLength + stats.plungeLength + stats.retractLength + stats.rapidLength, 0.0);
    // With no move to lower it, the minimum has to come out as 0 and not as a starting value left
    // over from the search.
    EXPECT_EQ(stats.minZ, 0.0);
}

TEST_F(mcToolpathTest, StatisticsAreCachedUntilTheMovesChangeInPlace) {
    auto toolpath = MakeToolpath();
    EXPECT_NEAR(toolpath->GetStatistics().rapidLength, 10.0, 1e-5);
    // The reading above filled the cache. Scale edits the moves in place and has to drop it, or
    // the old 10 and -5 would come back.
    toolpath->Scale(2.0);
    EXPECT_EQ(toolpath->GetStatistics().valid, 1);
    EXPECT_NEAR(toolpath->GetStatistics().rapidLength, 20.0, 1e-5);
    EXPECT_DOUBLE_EQ(toolpath->GetStatistics().minZ, -10.0);
}

TEST_F(mcToolpathTest, RotaryStatisticsFollowTheTurn) {
    FixtureBytes b;
    MoveRotary(b, kMoveRotaryStart, 0, 0, 10, 0, 0, 10, 0, 0);
    MoveRotary(b, kMoveRotaryFeed, 0, 0, 10, 0, 0, 10, 0, 90); // a quarter turn at radius 10
    MoveRotary(b, kMoveRotaryEnd, 0, 0, 10, 0, 0, 10, 90, 90);
    auto toolpath = MakeToolpath(b.Bytes());
    toolpath->SetBool(QStringLiteral("IsRotaryToolpath"), true);
    // The tool stays at one X, Y and Z while A turns, so the length is the path round the axis:
    // radius 10 times half pi, about 15.71.
    EXPECT_NEAR(toolpath->GetStatistics().feedLength, 10.0 * M_PI / 2, 1e-3);
    // Drops the cached figures, so that the next reading measures the same moves under the changed
    // flag.
    toolpath->ClearStatistics();
    toolpath->SetBool(QStringLiteral("IsRotaryToolpath"), false);
    EXPECT_NEAR(toolpath->GetStatistics().feedLength, 0.0, 1e-9) << "straight length of a turn in place";
}

// ---- Queries and edits --------------------------------------------------------------------------

TEST_F(mcToolpathTest, EndAndFirstCutPoints) {
    auto toolpath = MakeToolpath();
    EXPECT_EQ(toolpath->GetEndPoint(), (mcMovePoint{20, 30, 20, 0}));
    // The point where the first plunge starts, still at Z 20, not the depth it reaches.
    EXPECT_EQ(toolpath->GetFirstCutPoint(), (mcMovePoint{10, 0, 20, 0}));
    mcToolpath empty;
    EXPECT_TRUE(empty.GetEndPoint().IsNone());
    EXPECT_TRUE(empty.GetFirstCutPoint().IsNone());

    FixtureBytes noCut;
    MoveLine(noCut, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveRotary(noCut, kMoveRotaryRapid, 0, 0, 20, 5, 0, 20, 0, 45);
    // The end marker carries no angle. The 45 expected below comes from the last move, so
    // GetEndPoint has to read that record and not the marker.
    MoveLine(noCut, kMoveEnd, 5, 0, 20, 5, 0, 20);
    auto rotary = MakeToolpath(noCut.Bytes());
    EXPECT_EQ(rotary->GetEndPoint(), (mcMovePoint{5, 0, 20, 45}));
    EXPECT_TRUE(rotary->GetFirstCutPoint().IsNone());
}

TEST_F(mcToolpathTest, SetStartPointMovesTheStartMarkerAndTheFirstRapid) {
    auto toolpath = MakeToolpath();
    // Fills the cache, so that the rapid length checked below shows it was dropped by
    // SetStartPoint.
    toolpath->GetStatistics();
    EXPECT_TRUE(toolpath->SetStartPoint(gePoint3(5, 6, 25)));
    EXPECT_EQ(toolpath->GetPosData().HomeX, 5.0f);
    EXPECT_EQ(toolpath->GetPosData().HomeZ, 25.0f);
    const uint8_t* data = toolpath->GetMoveData();
    EXPECT_EQ(ReadRecordStart(data), gePoint3(5, 6, 25));
    EXPECT_EQ(ReadRecordEnd(data), gePoint3(5, 6, 25));
    // The plain records here are 32 bytes long, so the first rapid follows the start marker at
    // that offset. Its start moves and its end stays, giving a new length of sqrt(86), about 9.27.
    EXPECT_EQ(ReadRecordStart(data + 32), gePoint3(5, 6, 25));
    EXPECT_EQ(ReadRecordEnd(data + 32), gePoint3(10, 0, 20));
    EXPECT_NEAR(toolpath->GetStatistics().rapidLength, std::sqrt(25.0 + 36.0 + 25.0), 1e-5)
        << "statistics recomputed";

    mcToolpath empty;
    EXPECT_TRUE(empty.SetStartPoint(gePoint3(1, 2, 3)));
    EXPECT_EQ(empty.GetPosData().HomeY, 2.0f);

    FixtureBytes noRapid;
    MoveLine(noRapid, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(noRapid, kMovePlunge, 0, 0, 20, 0, 0, 0);
    MoveLine(noRapid, kMoveEnd, 0, 0, 0, 0, 0, 0);
    auto plungeFirst = MakeToolpath(noRapid.Bytes());
    // The answer is false because no rapid leads away from the start, yet the start marker and
    // home have been changed by then. A caller must not read false as nothing done.
    EXPECT_FALSE(plungeFirst->SetStartPoint(gePoint3(1, 1, 30)));
    EXPECT_EQ(ReadRecordStart(plungeFirst->GetMoveData()), gePoint3(1, 1, 30)) << "start marker rewritten";
    EXPECT_EQ(plungeFirst->GetPosData().HomeZ, 30.0f);
}

TEST_F(mcToolpathTest, MergeSegmentsJoinsTheCuts) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveSegmentStart, 0, 0, 0, 0, 0, 0);
    MoveLine(b, kMovePlunge, 0, 0, 5, 0, 0, 0);
    MoveLine(b, kMoveFeed, 0, 0, 0, 5, 0, 0);
    MoveLine(b, kMoveRetract, 5, 0, 0, 5, 0, 5);
    MoveLine(b, kMoveSegmentEnd, 5, 0, 5, 5, 0, 5);
    MoveLine(b, kMoveRapid, 5, 0, 5, 9, 0, 5);
    MoveLine(b, kMoveSegmentStart, 9, 0, 0, 9, 0, 0);
    MoveLine(b, kMovePlunge, 9, 0, 5, 9, 0, 0);
    MoveLine(b, kMoveRetract, 9, 0, 0, 9, 0, 5);
    MoveLine(b, kMoveSegmentEnd, 9, 0, 5, 9, 0, 5);
    MoveLine(b, kMoveEnd, 9, 0, 5, 9, 0, 5);
    auto toolpath = MakeToolpath(b.Bytes());
    // The first segment's end and the second's start are taken out, and the rapid between them
    // becomes a feed. Of twelve records nine remain to visit, since the end marker is not visited
    // either.
    ASSERT_TRUE(toolpath->MergeSegments());
    EXPECT_EQ(VisitedKinds(*toolpath),
              (std::vector<int32_t>{kMoveStart, kMoveSegmentStart, kMovePlunge, kMoveFeed, kMoveRetract,
                                    kMoveFeed, kMovePlunge, kMoveRetract, kMoveSegmentEnd}));
    // Read straight from the last 32 bytes because the walker stops before it. It was written at
    // (9, 0, 5) and has to end up at home.
    const uint8_t* endMarker = toolpath->GetMoveData() + toolpath->GetMoveByteCount() - 32;
    EXPECT_EQ(ReadRecordKind(endMarker), kMoveEnd);
    EXPECT_EQ(ReadRecordEnd(endMarker), gePoint3(0, 0, 20)) << "at the home point";

    auto noMarkers = MakeToolpath();
    EXPECT_FALSE(noMarkers->MergeSegments());
    EXPECT_EQ(VisitedKinds(*noMarkers).size(), 8u);
}

TEST_F(mcToolpathTest, BoundsScaleClampAndTransform) {
    auto toolpath = MakeToolpath();
    const geBox3& box = toolpath->GetBounds();
    // The full box takes in the start marker at (0, 0, 20); the XY bounds below begin at X 10,
    // where the cutting starts.
    EXPECT_EQ(box.min, gePoint3(0, 0, -5));
    EXPECT_EQ(box.max, gePoint3(20, 30, 20));
    const geBox2 xy = toolpath->GetXYBounds();
    EXPECT_EQ(xy.min, gePoint2(10, 0));
    EXPECT_EQ(xy.max, gePoint2(20, 30));
    EXPECT_TRUE(mcToolpath().GetXYBounds().IsInvalid());

    // Raises what lies under -4, here the end at -5, and leaves higher points such as the arc at
    // -3 alone.
    toolpath->ClampMinZ(-4.0);
    EXPECT_DOUBLE_EQ(toolpath->GetStatistics().minZ, -4.0);
    EXPECT_EQ(toolpath->GetEndPoint().z, 20.0f) << "moves above are kept";

    toolpath->Transform(TranslationMatrix2D(geVector2(100, 0)));
    EXPECT_EQ(toolpath->GetXYBounds().min, gePoint2(110, 0));
    const uint8_t* arc = toolpath->GetMoveData() + 4 * 32;
    ASSERT_EQ(ReadRecordKind(arc), kMoveArc);
    EXPECT_EQ(ReadArcCentre(arc), gePoint3(110, 20, -3));
    EXPECT_NEAR(ReadArcRadius(arc), 10.0, 1e-6);

    // A factor of 0 would collapse the moves into one point that no later scaling could undo.
    toolpath->Scale(0.0);
    EXPECT_EQ(toolpath->GetXYBounds().min, gePoint2(110, 0)) << "a factor of 0 does nothing";
}

TEST_F(mcToolpathTest, AMirrorTurnsItsArcsTheOtherWay) {
    struct Case {
        const char* name;
        geMatrix3 matrix;
        bool turns;
    };
    // A mirror in one axis has a negative determinant and reverses the turning sense; two together
    // make a half turn, which keeps it.
    const Case cases[] = {
        {"mirror in X", ScalingMatrix2D(geVector2(-1, 1)), true},
        {"mirror in Y", ScalingMatrix2D(geVector2(1, -1)), true},
        {"half turn", ScalingMatrix2D(geVector2(-1, -1)), false},
        {"move", TranslationMatrix2D(geVector2(5, 5)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto toolpath = MakeToolpath();
        const uint8_t* arc = toolpath->GetMoveData() + 4 * 32;
        ASSERT_EQ(ReadRecordKind(arc), kMoveArc);
        const double bulge = ReadArcBulge(arc), sweep = ReadArcSweepDegrees(arc);
        toolpath->Transform(c.matrix);
        // Fetched again because Transform may have replaced the block.
        arc = toolpath->GetMoveData() + 4 * 32;
        // The sign of the bulge holds the direction and the sweep stays a positive angle, so a
        // mirror changes the first and not the second.
        EXPECT_EQ(ReadArcBulge(arc), c.turns ? -bulge : bulge);
        EXPECT_EQ(ReadArcSweepDegrees(arc), sweep);
        // The direction agrees with the moved points: start, mid and end turn as the bulge says.
        const gePoint3 s = ReadRecordStart(arc), m = ReadArcMidPoint(arc), e = ReadRecordEnd(arc);
        // Cross product of start to mid and start to end, positive for an anticlockwise turn.
        // Unmirrored it is 10 * 20 - 10 * 0 = 200; mirrored in X, -10 * 20 - 10 * 0 = -200.
        const double turn = (m.x - s.x) * (e.y - s.y) - (m.y - s.y) * (e.x - s.x);
        const bool anticlockwise = ReadArcBulge(arc) > 0.0;
        EXPECT_EQ(anticlockwise, turn > 0.0) << "the mid point lies to the right of the chord";
    }
}

TEST_F(mcToolpathTest, ScaleAndClampKeepArcHeadersWithTheirPieces) {
    // An output that takes arcs whole reads the header: after a unit change or a clamp it must
    // describe the same arc as the pieces.
    auto toolpath = MakeToolpath();
    toolpath->Scale(2.0);
    // The pointer is still used after the clamp below, so this test also depends on ClampMinZ
    // editing the block in place.
    const uint8_t* arc = toolpath->GetMoveData() + 4 * 32;
    ASSERT_EQ(ReadRecordKind(arc), kMoveArc);
    EXPECT_EQ(ReadRecordStart(arc), gePoint3(20, 20, -6));
    EXPECT_EQ(ReadRecordEnd(arc), gePoint3(20, 60, -6));
    EXPECT_EQ(ReadArcCentre(arc), gePoint3(20, 40, -6));
    EXPECT_EQ(ReadArcMidPoint(arc), gePoint3(40, 40, -6));
    // Lengths double with the factor, while bulge and sweep do not depend on size and have to
    // stay.
    EXPECT_DOUBLE_EQ(ReadArcRadius(arc), 20.0);
    EXPECT_DOUBLE_EQ(ReadArcBulge(arc), 1.0);
    EXPECT_DOUBLE_EQ(ReadArcSweepDegrees(arc), 180.0);
    // Skips the header and the first of the two pieces; the second has to end where the header
    // ends.
    const uint8_t* lastPiece = arc + kArcHeaderSize + kArcPieceSize;
    EXPECT_EQ(ReadRecordEnd(lastPiece), ReadRecordEnd(arc));

    // The whole arc lies at -6, under the limit, so start, end, centre and mid point of the header
    // rise to -4 with the pieces.
    toolpath->ClampMinZ(-4.0);
    EXPECT_EQ(ReadRecordStart(arc), gePoint3(20, 20, -4));
    EXPECT_EQ(ReadRecordEnd(arc), gePoint3(20, 60, -4));
    EXPECT_EQ(ReadArcCentre(arc), gePoint3(20, 40, -4));
    EXPECT_EQ(ReadArcMidPoint(arc), gePoint3(40, 40, -4));
    EXPECT_EQ(ReadRecordEnd(lastPiece), ReadRecordEnd(arc));
}

TEST_F(mcToolpathTest, UnsoundBlocksAreRefusedAndLeaveNoMoves) {
    auto toolpath = MakeToolpath();
    QByteArray bad = SampleMoves();
    bad.chop(32); // no end marker
    QString error;
    // The refused block does not leave the old moves in place: the toolpath ends up empty. An
    // empty block, tried last, is accepted.
    EXPECT_FALSE(toolpath->SetMoveData(ToBytes(bad), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(toolpath->IsEmpty());
    EXPECT_TRUE(toolpath->SetMoveData(std::vector<uint8_t>{}));
    EXPECT_TRUE(toolpath->IsEmpty());
}

// ---- Replay -------------------------------------------------------------------------------------

TEST_F(mcToolpathTest, ReplayWithoutArcsSendsThePieces) {
    auto toolpath = MakeToolpath();
    MoveRecorder output;
    // Called through the base interface, whose overload takes a material block where the
    // toolpath's other one takes a replay state.
    mcToolpathMoveSource& source = *toolpath;
    ASSERT_TRUE(source.OutputMoves(&output, GetAppMaterialBlock()));
    // Eight records are visited and seven moves sent, as the start marker gives none. The feeds at
    // index 3 and 4 are the arc pieces, the first of them ending at (20, 20).
    EXPECT_EQ(output.Kinds(),
              (std::vector<K>{K::rapid, K::plunge, K::feed, K::feed, K::feed, K::feed, K::retract}));
    EXPECT_EQ(output.forced, (std::vector<bool>{true, false, false, false, false, false, false}));
    EXPECT_EQ(output.moves[3].x, 20.0);
    EXPECT_EQ(output.moves[3].y, 20.0);
    EXPECT_EQ(output.moves[5].z, -5.0);
}

TEST_F(mcToolpathTest, ReplayWithArcsSendsTheArcWhole) {
    auto toolpath = MakeToolpath();
    MoveRecorder output({kFeatureArcs});
    ASSERT_TRUE(toolpath->OutputMoves(&output, nullptr));
    // One ccwArc stands where the two pieces were, so six moves come out. Its values are those of
    // the header.
    ASSERT_EQ(output.Kinds(), (std::vector<K>{K::rapid, K::plunge, K::feed, K::ccwArc, K::feed, K::retract}));
    const mcToolpathMove& arc = output.moves[3];
    EXPECT_EQ(arc.x, 10.0);
    EXPECT_EQ(arc.y, 30.0);
    EXPECT_EQ(arc.z, -3.0);
    EXPECT_EQ(arc.arcStartX, 10.0);
    EXPECT_EQ(arc.arcStartY, 10.0);
    EXPECT_EQ(arc.arcMidX, 20.0);
    EXPECT_EQ(arc.arcCentreY, 20.0);
    EXPECT_EQ(arc.arcRadius, 10.0);
    EXPECT_EQ(arc.arcSweep, 180.0);
}

// Safe Z 6, start height 2 over a Z_TOP block.
TEST_F(mcToolpathTest, PlungesFromAboveTheStartHeightBeginAtRapid) {
    struct Case {
        const char* name;
        float x0, z0, x1, z1;
        std::vector<K> kinds;
        std::vector<double> z;
        std::vector<bool> forced;
    };
    // The plunge from 20 to -3 passes the start height of 2 and is split there. One that ends at 4
    // is rapid all the way. A sloping plunge, or one that starts at 1, is sent as it is.
    const Case cases[] = {
        {"vertical through the start height", 0, 20, 0, -3, {K::rapid, K::plunge}, {2, -3}, {true, false}},
        {"vertical ending above the start height", 0, 20, 0, 4, {K::rapid}, {4}, {true}},
        {"sloped", 0, 20, 1, -3, {K::plunge}, {-3}, {false}},
        {"starting below the start height", 0, 1, 0, -3, {K::plunge}, {-3}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureBytes b;
        MoveLine(b, kMoveStart, c.x0, 0, c.z0, c.x0, 0, c.z0);
        MoveLine(b, kMovePlunge, c.x0, 0, c.z0, c.x1, 0, c.z1);
        MoveLine(b, kMoveEnd, c.x1, 0, c.z1, c.x1, 0, c.z1);
        auto toolpath = MakeToolpath(b.Bytes());
        MoveRecorder output({kFeatureRapidPlungeToStartZ});
        ASSERT_TRUE(toolpath->OutputMoves(&output, nullptr));
        EXPECT_EQ(output.Kinds(), c.kinds);
        std::vector<double> z;
        for (const mcToolpathMove& m : output.moves)
            z.push_back(m.z);
        EXPECT_EQ(z, c.z);
        // A forced position goes with an opening rapid; where the replay opens with a plunge
        // nothing is forced.
        EXPECT_EQ(output.forced, c.forced);

        MoveRecorder plain;
        ASSERT_TRUE(toolpath->OutputMoves(&plain, nullptr));
        EXPECT_EQ(plain.Kinds(), std::vector<K>{K::plunge}) << "without the capability";
    }
}

TEST_F(mcToolpathTest, ARunForTheJobsBlockPlacesTheStartHeightOnIt) {
    // The application's block has Z zero on its surface; the job's 10 thick on the table, so its
    // start height (gap 2) lies at 12.
    mcMaterialBlock job;
    ASSERT_TRUE(job.Setup(true, 120, 70, 10, BLC, gePoint2(-10, -10), Z_BOTTOM));
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 30, 0, 0, 30);
    // The end at 7 tells the two blocks apart: over the application's block, with its start height
    // at 2, the plunge would be a single rapid, while over the job's block it passes 12 and
    // splits.
    MoveLine(b, kMovePlunge, 0, 0, 30, 0, 0, 7);
    MoveLine(b, kMoveEnd, 0, 0, 7, 0, 0, 7);
    auto toolpath = MakeToolpath(b.Bytes());
    MoveRecorder output({kFeatureRapidPlungeToStartZ});
    mcToolpathOutputState state(toolpath.get(), &output, utJobContext::Millimetres(), job);
    ASSERT_FALSE(state.HasFailed());
    ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
    EXPECT_EQ(output.Kinds(), (std::vector<K>{K::rapid, K::plunge}));
    ASSERT_EQ(output.moves.size(), 2u);
    EXPECT_EQ(output.moves[0].z, 12.0) << "rapid down to the start height over the job's block";
    EXPECT_EQ(state.info.material.GetBox(), job.GetBox());
}

TEST_F(mcToolpathTest, AToolpathRunsOverTheBlockOfItsManagersJob) {
    // The application's block has Z zero on its surface; the manager's job is 10 thick with Z
    // zero on the table, so its start height (gap 2) lies at 12.
    mcMaterialBlock job;
    ASSERT_TRUE(job.Setup(true, 120, 70, 10, BLC, gePoint2(-10, -10), Z_BOTTOM));
    // job is declared before the manager, and the manager before the toolpath, so each outlives
    // what is given its address.
    mcToolpathManager manager(nullptr);
    manager.SetMaterialBlock(&job);
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 30, 0, 0, 30);
    MoveLine(b, kMovePlunge, 0, 0, 30, 0, 0, 7);
    MoveLine(b, kMoveEnd, 0, 0, 7, 0, 0, 7);
    auto toolpath = MakeToolpath(b.Bytes());
    toolpath->SetManager(&manager);
    MoveRecorder output({kFeatureRapidPlungeToStartZ});
    // No block is passed here: the state finds it through the toolpath's manager.
    mcToolpathOutputState state(toolpath.get(), &output);
    ASSERT_FALSE(state.HasFailed());
    EXPECT_EQ(state.info.material.GetBox(), job.GetBox());
    ASSERT_TRUE(toolpath->OutputMoves(&output, nullptr));
    ASSERT_EQ(output.moves.size(), 2u);
    EXPECT_EQ(output.moves[0].z, 12.0) << "rapid down to the start height over the manager's block";

    // Outside a manager no block places the heights: no run, nothing drawn.
    toolpath->SetManager(nullptr);
    EXPECT_EQ(toolpath->GetJobBlock(), nullptr);
    EXPECT_TRUE(mcToolpathOutputState(toolpath.get(), &output).HasFailed());
    PolylineRecorder view;
    EXPECT_FALSE(toolpath->Draw(&view));
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(mcToolpathTest, OnlyTheFirstRapidOfAStateForcesItsPosition) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMovePlunge, 0, 0, 20, 0, 0, -1);
    MoveLine(b, kMoveRetract, 0, 0, -1, 0, 0, 6);
    MoveLine(b, kMoveRapid, 0, 0, 6, 5, 0, 6);
    MoveLine(b, kMoveEnd, 5, 0, 6, 5, 0, 6);
    auto toolpath = MakeToolpath(b.Bytes());
    MoveRecorder output({kFeatureRapidPlungeToStartZ});
    // The plunge is split at the start height, and its rapid half opens the replay and is forced.
    // The rapid record later on is then an ordinary one.
    ASSERT_TRUE(toolpath->OutputMoves(&output, nullptr));
    EXPECT_EQ(output.Kinds(), (std::vector<K>{K::rapid, K::plunge, K::retract, K::rapid}));
    EXPECT_EQ(output.forced, (std::vector<bool>{true, false, false, false}));
}

TEST_F(mcToolpathTest, ReplayStopsWhereTheOutputRefuses) {
    auto toolpath = MakeToolpath();
    MoveRecorder output;
    output.failAt = 3;
    mcToolpathOutputState state(toolpath.get(), &output);
    EXPECT_FALSE(toolpath->OutputMoves(&output, &state));
    EXPECT_EQ(output.moves.size(), 3u);
    EXPECT_EQ(state.status, mcToolpathOutputState::kRefused);
}

TEST_F(mcToolpathTest, ReplayOfOnlyMarkersSendsNothingAndFinishes) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveEnd, 0, 0, 20, 0, 0, 20);
    auto toolpath = MakeToolpath(b.Bytes());
    MoveRecorder output;
    mcToolpathOutputState state(toolpath.get(), &output);
    EXPECT_TRUE(toolpath->OutputMoves(&output, &state));
    EXPECT_TRUE(output.moves.empty());
    EXPECT_EQ(state.status, mcToolpathOutputState::kFinished);
    EXPECT_EQ(state.lastPosition, (mcMovePoint{0, 0, 20, 0})) << "the start marker updates the position";

    // A block with no records at all finishes as well, rather than counting as a failure.
    auto empty = MakeToolpath(QByteArray());
    mcToolpathOutputState emptyState(empty.get(), &output);
    EXPECT_TRUE(empty->OutputMoves(&output, &emptyState));
    EXPECT_EQ(emptyState.status, mcToolpathOutputState::kFinished);
}

TEST_F(mcToolpathTest, ReplayNeedsAToolAndRotarySupportForARotaryToolpath) {
    mcToolpath noTool(QStringLiteral("x"), nullptr, TestPosition(), nullptr);
    ASSERT_TRUE(noTool.SetMoveData(ToBytes(SampleMoves())));
    MoveRecorder output({kFeatureRotary});
    // Without a tool the moves are not sent, even though they are sound and the output takes
    // rotary moves.
    EXPECT_FALSE(noTool.OutputMoves(&output, nullptr));
    EXPECT_FALSE(noTool.OutputMoves(nullptr, nullptr));

    FixtureBytes b;
    MoveRotary(b, kMoveRotaryStart, 0, 0, 10, 0, 0, 10, 0, 0);
    MoveRotary(b, kMoveRotaryFeed, 0, 0, 10, 4, 0, 10, 0, 90);
    MoveRotary(b, kMoveRotaryEnd, 4, 0, 10, 4, 0, 10, 90, 90);
    auto rotary = MakeToolpath(b.Bytes());
    // Takes no rotary moves, which does not matter as long as the toolpath is not marked rotary:
    // the feed goes out with A 0.
    MoveRecorder linearOutput;
    EXPECT_TRUE(rotary->OutputMoves(&linearOutput, nullptr)) << "not marked rotary: A is left out";
    ASSERT_EQ(linearOutput.moves.size(), 1u);
    EXPECT_EQ(linearOutput.moves[0].a, 0.0);

    rotary->SetBool(QStringLiteral("IsRotaryToolpath"), true);
    MoveRecorder refusing;
    EXPECT_FALSE(rotary->OutputMoves(&refusing, nullptr));
    EXPECT_TRUE(refusing.moves.empty());
    ASSERT_TRUE(rotary->OutputMoves(&output, nullptr));
    ASSERT_EQ(output.moves.size(), 1u);
    EXPECT_EQ(output.moves[0].a, 90.0);
    EXPECT_EQ(output.moves[0].x, 4.0);
}

TEST_F(mcToolpathTest, RunModeOneStopsBeforeTheRapidThatLeavesACut) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveRapid, 0, 0, 20, 0, 0, 6);
    // Two rapids in a row before the first cut do not pause the run, as there is no cut to leave
    // yet.
    MoveLine(b, kMoveRapid, 0, 0, 6, 5, 0, 6);
    MoveLine(b, kMovePlunge, 5, 0, 6, 5, 0, -1);
    MoveLine(b, kMoveFeed, 5, 0, -1, 9, 0, -1);
    MoveLine(b, kMoveRetract, 9, 0, -1, 9, 0, 6);
    MoveLine(b, kMoveSegmentEnd, 9, 0, 6, 9, 0, 6);
    MoveLine(b, kMoveRapid, 9, 0, 6, 20, 0, 6);
    MoveLine(b, kMovePlunge, 20, 0, 6, 20, 0, -1);
    MoveLine(b, kMoveRetract, 20, 0, -1, 20, 0, 6);
    MoveLine(b, kMoveEnd, 20, 0, 6, 20, 0, 6);
    auto toolpath = MakeToolpath(b.Bytes());
    MoveRecorder output;
    mcToolpathOutputState state(toolpath.get(), &output);
    state.runMode = mcToolpathOutputState::kRunOneCut;
    ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
    EXPECT_EQ(output.Kinds(), (std::vector<K>{K::rapid, K::rapid, K::plunge, K::feed, K::retract}));
    EXPECT_EQ(state.status, mcToolpathOutputState::kPaused);
    // The same state carries on from the rapid it stopped at and sends the remaining rapid, plunge
    // and retract, bringing five moves to eight.
    ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
    EXPECT_EQ(output.moves.size(), 8u);
    EXPECT_EQ(state.status, mcToolpathOutputState::kFinished);
    EXPECT_EQ(state.CurrentRecord(), nullptr);
}

TEST_F(mcToolpathTest, RunModeTwoStepsOneMoveAndAWholeArcAtATime) {
    for (bool arcs : {false, true}) {
        SCOPED_TRACE(arcs ? "output takes arcs" : "arcs as pieces");
        auto toolpath = MakeToolpath();
        MoveRecorder output(arcs ? std::vector<int32_t>{kFeatureArcs} : std::vector<int32_t>{});
        mcToolpathOutputState state(toolpath.get(), &output);
        state.runMode = mcToolpathOutputState::kRunStepBudget;
        std::vector<size_t> perStep;
        // The limit of 20 keeps a replay that does not finish from looping for ever; seven steps
        // are expected.
        for (int guard = 0; guard < 20 && state.status != mcToolpathOutputState::kFinished; ++guard) {
            const size_t before = output.moves.size();
            ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
            perStep.push_back(output.moves.size() - before);
        }
        // The start marker is a step of its own; the arc's pieces go together.
        const std::vector<size_t> expected =
            arcs ? std::vector<size_t>{0, 1, 1, 1, 1, 1, 1} : std::vector<size_t>{0, 1, 1, 1, 2, 1, 1};
        EXPECT_EQ(perStep, expected);
        // A whole arc is visited once through its header, the pieces one by one: seven records
        // against eight.
        EXPECT_EQ(state.visitedRecords, arcs ? 7 : 8);
    }
}

TEST_F(mcToolpathTest, RunModeOneStopsBeforeTheSecondRapidAfterASegmentEnd) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveRapid, 0, 0, 20, 5, 0, 20);
    MoveLine(b, kMovePlunge, 5, 0, 20, 5, 0, -1);
    MoveLine(b, kMoveFeed, 5, 0, -1, 9, 0, -1);
    MoveLine(b, kMoveFeed, 9, 0, -1, 9, 4, -1);
    MoveLine(b, kMoveRetract, 9, 4, -1, 9, 4, 20);
    MoveLine(b, kMoveSegmentEnd, 9, 4, 20, 9, 4, 20);
    MoveLine(b, kMoveRapid, 9, 4, 20, 30, 0, 20);
    MoveLine(b, kMovePlunge, 30, 0, 20, 30, 0, -1);
    MoveLine(b, kMoveFeed, 30, 0, -1, 35, 0, -1);
    MoveLine(b, kMoveRetract, 35, 0, -1, 35, 0, 20);
    MoveLine(b, kMoveEnd, 35, 0, 20, 35, 0, 20);
    auto toolpath = MakeToolpath(b.Bytes());
    MoveRecorder output;
    mcToolpathOutputState state(toolpath.get(), &output);
    state.runMode = mcToolpathOutputState::kRunOneCut;
    ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
    EXPECT_EQ(output.Kinds(), (std::vector<K>{K::rapid, K::plunge, K::feed, K::feed, K::retract}));
    EXPECT_EQ(state.status, mcToolpathOutputState::kPaused);
    // The paused state points at the rapid that was held back, so the next call begins with it.
    ASSERT_NE(state.CurrentRecord(), nullptr);
    EXPECT_EQ(ReadRecordKind(state.CurrentRecord()), kMoveRapid);
}

TEST_F(mcToolpathTest, RunModeTwoTakesAnArcOfEightPiecesInOneStep) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 10, 0, 20);
    MoveLine(b, kMovePlunge, 10, 0, 20, 10, 0, -1);
    // A full circle of radius 10 about the origin in eight pieces.
    MoveArcHeader(b, 10, 0, 10, 0, -1, 0, 0, -10, 0, 10, 1, 360, 8);
    for (int i = 0; i < 8; ++i) {
        // Piece i runs from i to i + 1 times 45 degrees; its end is worked out like the start of
        // the next, so the pieces meet exactly.
        const double a0 = i * std::numbers::pi / 4, a1 = (i + 1) * std::numbers::pi / 4;
        MoveLine(b, kMoveFeed, float(10 * std::cos(a0)), float(10 * std::sin(a0)), -1,
                 float(10 * std::cos(a1)), float(10 * std::sin(a1)), -1);
    }
    MoveLine(b, kMoveRetract, 10, 0, -1, 10, 0, 20);
    MoveLine(b, kMoveEnd, 10, 0, 20, 10, 0, 20);
    auto toolpath = MakeToolpath(b.Bytes());
    MoveRecorder output; // takes no arcs, as the simulation
    mcToolpathOutputState state(toolpath.get(), &output);
    state.runMode = mcToolpathOutputState::kRunStepBudget;
    std::vector<size_t> perStep;
    for (int guard = 0; guard < 20 && state.status != mcToolpathOutputState::kFinished; ++guard) {
        const size_t before = output.moves.size();
        ASSERT_TRUE(toolpath->OutputMoves(&output, &state));
        perStep.push_back(output.moves.size() - before);
    }
    // The start marker, the plunge, the eight pieces together and the retract.
    EXPECT_EQ(perStep, (std::vector<size_t>{0, 1, 8, 1}));
}

TEST_F(mcToolpathTest, OutputInformationIsFilledFromTheToolpath) {
    auto toolpath = MakeToolpath();
    toolpath->SetToolpathNotes(QStringLiteral("note"));
    mcToolpathOutputInfo info;
    ASSERT_TRUE(info.SetFromToolpath(*toolpath, utJobContext::FromApp(), GetAppMaterialBlock()));
    EXPECT_EQ(info.toolpathName, QByteArray("Profile 1"));
    EXPECT_EQ(info.toolpathNotes, QByteArray("note"));
    EXPECT_EQ(info.tool.ToolDia, 6.0);
    EXPECT_DOUBLE_EQ(info.position.SafeZGap, 6.0);
}

TEST_F(mcToolpathTest, DrawsEachKindInItsColourWithTheRapidPartOfAPlunge) {
    auto toolpath = MakeToolpath();
    PolylineRecorder view;
    ASSERT_TRUE(toolpath->Draw(&view));
    std::vector<std::pair<z3dColour, size_t>> drawn;
    for (const auto& line : view.lines)
        drawn.emplace_back(line.colour, line.points.size());
    // Rapid, then the fast part of the plunge from 20 to 2, its slow part, the feeds and the
    // retract. The four feed records run on from one another and make one line of five points.
    EXPECT_EQ(drawn, (std::vector<std::pair<z3dColour, size_t>>{
                         {0x0000F0, 2}, {0x0000F0, 2}, {0xF0F000, 2}, {0xF00000, 5}, {0x33C800, 2}}));
    EXPECT_EQ(view.lines[1].points[1], gePoint3(10, 0, 2)) << "rapid down to the start height";
    EXPECT_EQ(view.lines[2].points[0], gePoint3(10, 0, 2));

    PolylineRecorder hidden;
    hidden.SetMoveDisplay(false, false, false, true);
    ASSERT_TRUE(toolpath->Draw(&hidden));
    ASSERT_EQ(hidden.lines.size(), 1u);
    PolylineRecorder named;
    // Feeds are not named and keep their default of true, so this hides the same kinds as the
    // positional call.
    named.SetMoveDisplay({.rapids = false, .plunges = false, .retracts = false});
    EXPECT_FALSE(named.GetMoveDisplay().rapids);
    EXPECT_TRUE(named.GetMoveDisplay().feeds);
    ASSERT_TRUE(toolpath->Draw(&named));
    EXPECT_EQ(named.lines.size(), hidden.lines.size());
    EXPECT_EQ(hidden.lines[0].colour, 0xF00000u) << "feeds are always drawn";
    EXPECT_FALSE(toolpath->Draw(nullptr));
}

} // namespace mcToolpathTest
