/*
 * Exercises the contour tree from construction to its editing operations. A test fills a group
 * with contours, builds a tree over it, which nests them by containment and may turn them, and
 * then compares depths, sibling order, regions or visit events with values worked out by hand.
 * Many trees are built with false as second argument and only view the group, so the group must
 * outlive them; with true the tree takes the group over. Small helper classes record visitor
 * hooks, progress steps, message boxes and the destruction of groups.
 */
#include "geometry/zdContourTree.h"
#include "ContourTreeTestSupport.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContourGroupList.h"
#include "support/RecordingSink.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace zdContourTreeTest {

using namespace treetest;

namespace {

using Builder = std::function<std::vector<std::unique_ptr<zdContour>>()>;

struct LetterCase {
    const char* name;
    Builder build;
    std::vector<int> depths;      // per contour, in drawing order
    std::vector<int> regionSizes; // contours per region, in list order
    std::vector<int> regionLeads; // drawing index of each region's outer contour
};

// Each odd depth starts a region and takes the contours one level deeper as holes. The six rings
// have depths 1 to 6 and so pair up as 5 with 6, 3 with 4 and 1 with 2; the innermost pair is
// listed first, which gives the leads 4, 2, 0.
const LetterCase kLetters[] = {
    {"O", [] { return LetterO(); }, {1, 2}, {2}, {0}},
    {"B", [] { return LetterB(); }, {1, 2, 2}, {3}, {0}},
    {"8", [] { return Letter8(); }, {1, 2, 2}, {3}, {0}},
    {"RingInRingInRing", [] { return NestedRings(); }, {1, 2, 3, 4, 5, 6}, {2, 2, 2}, {4, 2, 0}},
};

class TreeOfLetter : public ::testing::TestWithParam<LetterCase> {};

TEST_P(TreeOfLetter, NestsOrientsAndMakesRegions) {
    const LetterCase& letter = GetParam();
    auto group = Group(letter.build());
    // Taken before the tree is built, so that regionLeads indexes the drawing order whatever the
    // tree does to the group.
    std::vector<const zdContour*> drawn(group->Contours().begin(), group->Contours().end());
    // Only the first flag, orient, is set. The nested rings are all drawn anticlockwise, so
    // without it the alternating directions checked further down would not come about.
    zdContourTree tree(group.get(), false, zdContourTreeOptions{true, false, false, false}, kTol, nullptr);
    ExpectValidTree(tree);
    EXPECT_EQ(Depths(tree, *group), letter.depths);
    ExpectOriented(tree);
    EXPECT_EQ(tree.GetOuterCount(), 1);

    auto regions = tree.CreateGroupList();
    ASSERT_TRUE(regions);
    ASSERT_EQ(regions->GetCount(), int(letter.regionSizes.size()));
    size_t k = 0;
    for (const zdContourGroup* region : *regions) {
        EXPECT_FALSE(region->OwnsContours());
        EXPECT_EQ(region->Count(), letter.regionSizes[k]);
        EXPECT_EQ(region->GetHead(), drawn[size_t(letter.regionLeads[k])]);
        // A region is an anticlockwise outer contour with clockwise holes.
        bool first = true;
        for (const zdContour* c : region->Contours()) {
            EXPECT_EQ(c->IsClockwise(), !first);
            first = false;
        }
        ++k;
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, TreeOfLetter, ::testing::ValuesIn(kLetters),
                         [](const auto& info) { return std::string(info.param.name); });

// The letters stand 30 apart so that none contains another, and their contours then enter the
// group shuffled. Each contour must still get the depth it has in its letter alone, so nesting may
// not depend on parents being added before children.
TEST(zdContourTree, PageOfLettersNestsAsEachLetterAloneWhateverTheInputOrder) {
    std::vector<std::unique_ptr<zdContour>> all;
    std::vector<int> expected;
    double x = 0.0;
    for (const LetterCase& letter : kLetters) {
        for (auto& c : letter.build()) {
            c->Transform(TranslationMatrix2D(geVector2(x, 0.0)));
            all.push_back(std::move(c));
        }
        expected.insert(expected.end(), letter.depths.begin(), letter.depths.end());
        x += 30.0;
    }
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A fixed seed repeats the same shuffle on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    // Plain pointers in drawing order, collected before the loop below releases the unique_ptrs in
    // all and leaves them null. They match each contour to its entry in expected after the
    // shuffle.
    std::vector<const zdContour*> byIndex;
    for (auto& c : all)
        byIndex.push_back(c.get());
    zdContourGroup group(true);
    for (size_t i : order)
        group.AddTail(all[i].release());

    zdContourTree tree(&group, false, zdContourTreeOptions{true, false, false, false}, kTol, nullptr);
    ExpectValidTree(tree);
    ExpectOriented(tree);
    EXPECT_EQ(tree.GetOuterCount(), 4);
    for (size_t i = 0; i < byIndex.size(); ++i)
        EXPECT_EQ(Depth(NodeOf(tree, byIndex[i])), expected[i]) << "contour " << i;
    // O, B and 8 give one region each and the nested rings three, which makes 6.
    auto regions = tree.CreateGroupList();
    ASSERT_TRUE(regions);
    EXPECT_EQ(regions->GetCount(), 6);
}

TEST(zdContourTree, FrameAroundAGridOfLettersHoldsThemAll) {
    // The frame's box covers the whole grid index; the letters' boxes a cell or two each.
    zdContourGroup group(true);
    std::vector<int> expected;
    zdContour* frame = Rect(-10, -10, 210, 210).release();
    group.AddTail(frame);
    expected.push_back(1);
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const double x = column * 20.0, y = row * 20.0;
            auto letter = (row + column) % 3 == 0   ? LetterO(x, y)
                          : (row + column) % 3 == 1 ? LetterB(x, y)
                                                    : Letter8(x, y);
            // The first contour of a letter is its outline, one level below the frame; the others
            // are its holes at depth 3. This has to run before the letter is moved into the group.
            for (size_t k = 0; k < letter.size(); ++k)
                expected.push_back(k == 0 ? 2 : 3);
            Add(group, std::move(letter));
        }
    }
    zdContourTree tree(&group, false, zdContourTreeOptions{true, false, false, false}, kTol, nullptr);
    ExpectValidTree(tree);
    ExpectOriented(tree);
    EXPECT_EQ(Depths(tree, group), expected);
    EXPECT_EQ(tree.GetOuterCount(), 1);
    EXPECT_EQ(NodeOf(tree, frame)->CountChildren(), 100);
    // The frame at depth 1 and the 100 outlines at depth 2 form one region. Each hole at depth 3
    // starts a region of its own. Of the digits 0 to 9, four leave remainder 0 by 3, three leave 1
    // and three leave 2, so 4*4 + 3*3 + 3*3 = 34 letters are an O with one hole and the other 66
    // have two, 167 regions in all.
    auto regions = tree.CreateGroupList();
    ASSERT_TRUE(regions);
    // The frame with its 100 letter holes comes last, after the holes of the letters as islands.
    EXPECT_EQ(regions->GetCount(), 1 + 34 * 1 + 66 * 2);
    EXPECT_EQ(regions->GetTail()->Count(), 101);
    EXPECT_EQ(regions->GetTail()->GetHead(), frame);
}

TEST(zdContourTree, SquareInSquareInSquareGivesTwoRegionsInnerFirst) {
    zdContourGroup group(true);
    zdContour* outer = Rect(0, 0, 30, 30).release();
    zdContour* middle = Rect(5, 5, 25, 25).release();
    zdContour* inner = Rect(10, 10, 20, 20).release();
    group.AddTail(inner);
    group.AddTail(outer);
    group.AddTail(middle);
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    ExpectValidTree(tree);
    // Depths are listed in group order, which is inner, outer, middle here. Depth 3 is odd, so the
    // inner square becomes a region without holes, while the middle one is the hole of the outer.
    EXPECT_EQ(Depths(tree, group), (std::vector<int>{3, 1, 2}));
    auto regions = tree.CreateGroupList();
    ASSERT_TRUE(regions);
    ASSERT_EQ(regions->GetCount(), 2);
    EXPECT_EQ(std::vector<const zdContour*>(regions->GetHead()->Contours().begin(),
                                            regions->GetHead()->Contours().end()),
              std::vector<const zdContour*>{inner});
    EXPECT_EQ(std::vector<const zdContour*>(regions->GetTail()->Contours().begin(),
                                            regions->GetTail()->Contours().end()),
              (std::vector<const zdContour*>{outer, middle}));
}

TEST(zdContourTree, SeparateSquaresAreOutermostInAscendingArea) {
    zdContourGroup group(true);
    zdContour* big = Rect(0, 0, 10, 10).release();
    zdContour* small = Rect(20, 0, 25, 5).release();
    group.AddTail(big);
    group.AddTail(small);
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    ExpectValidTree(tree);
    // The big square was added first but has area 100 against 25, so the small one leads the
    // sibling chain.
    ASSERT_EQ(tree.GetOuterCount(), 2);
    EXPECT_EQ(tree.Root()->FirstChild()->Contour(), small);
    EXPECT_EQ(tree.Root()->FirstChild()->NextSibling()->Contour(), big);
    auto regions = tree.CreateGroupList();
    ASSERT_TRUE(regions);
    EXPECT_EQ(regions->GetCount(), 2);
}

TEST(zdContourTree, OpenContoursNestOnlyWhenAskedByTheirMidLengthPoint) {
    // The polyline starts outside the square; its mid-length point lies inside.
    auto build = [] {
        zdContourGroup* g = new zdContourGroup(true);
        g->AddTail(Rect(0, 0, 10, 10).release());
        auto open = std::make_unique<zdContour>(-1, kTol);
        // The line is 12 long, from x = -4 to x = 8, so its mid-length point is (2, 5), inside the
        // square, although its start is not.
        EXPECT_TRUE(open->AddLine(gePoint2(-4, 5), gePoint2(8, 5)));
        g->AddTail(open.release());
        return std::unique_ptr<zdContourGroup>(g);
    };
    auto plain = build();
    zdContourTree flat(plain.get(), false, zdContourTreeOptions{}, kTol, nullptr);
    ExpectValidTree(flat);
    EXPECT_EQ(Depths(flat, *plain), (std::vector<int>{1, 1}));
    // An open contour sorts first (area 0).
    EXPECT_EQ(flat.Root()->FirstChild()->Contour(), plain->GetTail());

    auto nested = build();
    // The third flag lets open contours take part in nesting. A second group is built for it, so
    // that this tree shares no contours with the flat one.
    zdContourTree tree(nested.get(), false, zdContourTreeOptions{false, false, true, false}, kTol, nullptr);
    ExpectValidTree(tree);
    EXPECT_EQ(Depths(tree, *nested), (std::vector<int>{1, 2}));
}

TEST(zdContourTree, TouchingContours) {
    zdContourGroup group(true);
    // Side by side, sharing the edge x = 10.
    zdContour* left = Rect(0, 0, 10, 10).release();
    zdContour* right = Rect(10, 0, 20, 10).release();
    // Inside `left`, touching its lower and left edges; it starts at its free corner.
    zdContour* corner = Loop({{5, 5}, {0, 5}, {0, 0}, {5, 0}}).release();
    group.AddTail(left);
    group.AddTail(right);
    group.AddTail(corner);
    zdContourTree tree(&group, false, zdContourTreeOptions{true, false, false, false}, kTol, nullptr);
    ExpectValidTree(tree);
    // Sharing an edge is not containment, so left and right stay siblings. The corner square lies
    // within left and becomes its child although two of its edges run along left's edges.
    EXPECT_EQ(Depths(tree, group), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(NodeOf(tree, corner)->Parent()->Contour(), left);
    ExpectOriented(tree);
}

// Two equal squares give no natural answer as to which one is the parent, so the test does not fix
// their depths. It only asks for a valid, oriented tree and for regions that together hold each
// contour once.
TEST(zdContourTree, CoincidentContoursEachAppearOnce) {
    zdContourGroup group(true);
    group.AddTail(Rect(0, 0, 10, 10).release());
    group.AddTail(Rect(0, 0, 10, 10).release());
    group.AddTail(Rect(3, 3, 6, 6).release());
    zdContourTree tree(&group, false, zdContourTreeOptions{true, false, false, false}, kTol, nullptr);
    ExpectValidTree(tree);
    ExpectOriented(tree);
    auto regions = tree.CreateGroupList();
    ASSERT_TRUE(regions);
    // A multiset rather than a set, so that a contour placed in two regions shows up as a
    // difference instead of being merged away.
    std::multiset<const zdContour*> inRegions;
    for (const zdContourGroup* region : *regions)
        inRegions.insert(region->Contours().begin(), region->Contours().end());
    EXPECT_EQ(inRegions, std::multiset<const zdContour*>(group.Contours().begin(), group.Contours().end()));
}

TEST(zdContourTree, OrientationFollowsTheOptions) {
    const auto directions = [](const zdContourGroup& g) {
        std::vector<bool> cw;
        for (const zdContour* c : g.Contours())
            cw.push_back(c->IsClockwise());
        return cw;
    };
    const std::vector<bool> asDrawn{false, false, false, false, false, false};
    // Orienting leaves odd depths anticlockwise and turns even depths clockwise; the rings are
    // listed from the outermost inwards, so the values alternate.
    const std::vector<bool> oriented{false, true, false, true, false, true};
    // Each build function makes a tree only for what its constructor does to the contours. The
    // tree dies when the function returns, but it does not own the group, so the directions can be
    // read afterwards.
    struct Row {
        const char* name;
        std::function<void(zdContourGroup*)> build;
        std::vector<bool> expected;
    } rows[] = {
        {"orient",
         [](zdContourGroup* g) {
             zdContourTree t(g, false, zdContourTreeOptions{true, false, false, false}, kTol, nullptr);
         },
         oriented},
        {"keep",
         [](zdContourGroup* g) {
             zdContourTree t(g, false, zdContourTreeOptions{true, true, false, false}, kTol, nullptr);
         },
         asDrawn},
        {"orient+confirm",
         [](zdContourGroup* g) {
             zdContourTree t(g, false, zdContourTreeOptions{.orient = true}, kTol, nullptr);
         },
         oriented},
        {"neither",
         [](zdContourGroup* g) { zdContourTree t(g, false, zdContourTreeOptions{}, kTol, nullptr); },
         asDrawn},
    };
    for (const Row& row : rows) {
        // A new group for each row, because orienting turns the contours in place and would carry
        // over into the next row.
        auto group = Group(NestedRings());
        row.build(group.get());
        EXPECT_EQ(directions(*group), row.expected) << row.name;
    }
}

// Records the hooks as "E name depth" / "V name depth".
class Recorder : public zdContourTreeVisitor {
public:
    std::map<const zdContour*, std::string> names;
    std::vector<std::string> events;
    // The text of the event whose hook answers false. The empty default matches no event, since
    // each recorded text begins with its hook letter.
    std::string stopAt;
    bool endAnswer = true;
    bool BeginVisit() override {
        events.push_back("begin");
        return true;
    }
    bool EnterNode(zdContourTreeNode* node, int depth) override { return Record("E", node, depth); }
    bool VisitNode(zdContourTreeNode* node, int depth) override { return Record("V", node, depth); }
    bool EndVisit() override {
        events.push_back("end");
        return endAnswer;
    }

private:
    bool Record(const char* hook, const zdContourTreeNode* node, int depth) {
        // The root node holds no contour and is told apart by that null. Other nodes are looked up
        // by contour address, so names must be filled before the walk.
        const std::string name = node->Contour() ? names[node->Contour()] : "root";
        events.push_back(std::string(hook) + " " + name + " " + std::to_string(depth));
        // The event is stored before the comparison, so the one that stops the walk is the last in
        // the list.
        return events.back() != stopAt;
    }
};

// Gives each walk test the same tree, with A above A1 and B above B1, and a recorder that knows
// the names. The tests differ only in the direction passed to Accept and in what the recorder
// answers.
class VisitorWalk : public ::testing::Test {
protected:
    void SetUp() override {
        // A (larger) and B side by side, each with one child.
        const auto add = [&](std::unique_ptr<zdContour> c, const char* name) {
            // The name is stored while c still holds the contour; after release() its get() would
            // return null and the entry would be filed under the wrong key.
            recorder.names[c.get()] = name;
            group.AddTail(c.release());
        };
        add(Rect(0, 0, 20, 20), "A");
        add(Rect(5, 5, 10, 10), "A1");
        add(Rect(30, 0, 40, 10), "B");
        add(Rect(32, 2, 35, 5), "B1");
        tree = std::make_unique<zdContourTree>(&group, false, zdContourTreeOptions{}, kTol, nullptr);
        ASSERT_FALSE(tree->Failed());
        // Siblings come in ascending area: make the chain A, B.
        tree->SortByHeight(true);
        // A has area 400 and B 100, so the area order is B, A, and both have one level below them,
        // so height does not separate them. Sorting a copy of the child list by name and handing
        // it back to the root fixes the chain the expected events rely on.
        std::vector<zdContourTreeNode*> outer = tree->Root()->Children();
        std::sort(outer.begin(), outer.end(), [&](auto* a, auto* b) {
            return recorder.names[a->Contour()] < recorder.names[b->Contour()];
        });
        tree->Root()->SetChildOrder(outer);
    }
    // Declared before the tree, so it is destroyed after it. The tree only views this group, and
    // the order of these members keeps the group alive for the tree's whole life.
    zdContourGroup group{true};
    std::unique_ptr<zdContourTree> tree;
    Recorder recorder;
};

// EnterNode comes on the way down and VisitNode on the way back up, so the two calls bracket a
// node's subtree: everything between "E A 1" and "V A 1" belongs to A.
TEST_F(VisitorWalk, ChildrenFirstVisitsA1ABeforeB1B) {
    EXPECT_TRUE(tree->Accept(recorder, true));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin", "E root 0", "E A 1", "E A1 2", "V A1 2", "V A 1", "E B 1",
                                        "E B1 2", "V B1 2", "V B 1", "V root 0", "end"}));
}

// Here each node is entered and visited in direct succession, before its children. The pair no
// longer brackets a subtree, so a visitor that keeps state from enter to visit gets something
// different in this direction.
TEST_F(VisitorWalk, ParentsFirstVisitsSiblingsThenTheChildrenOfLaterSiblingsFirst) {
    EXPECT_TRUE(tree->Accept(recorder, false));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin", "E root 0", "V root 0", "E A 1", "V A 1", "E B 1", "V B 1",
                                        "E B1 2", "V B1 2", "E A1 2", "V A1 2", "end"}));
}

TEST_F(VisitorWalk, AFalseHookStopsTheWalk) {
    recorder.stopAt = "V A 1";
    EXPECT_FALSE(tree->Accept(recorder, true));
    // With "V A 1" as the last event, neither B nor EndVisit was reached: a refused hook ends the
    // walk without the closing call.
    EXPECT_EQ(recorder.events.back(), "V A 1");
    recorder.events.clear();
    recorder.stopAt.clear();
    // Now the whole walk runs and only EndVisit refuses, which shows that its answer also decides
    // the result of Accept. The events and stopAt are cleared first because the same recorder is
    // used again.
    recorder.endAnswer = false;
    EXPECT_FALSE(tree->Accept(recorder, false));
    EXPECT_EQ(recorder.events.back(), "end");
}

// Counts the calls of Step and answers false on call number cancelAfter. The default of -1 is
// never met, as the count rises from 0. Cancellation holds only while the count equals
// cancelAfter, so the tests also compare steps to show that no further step was taken.
class CountingProgress : public utProgressBar {
public:
    int steps = 0;
    int cancelAfter = -1;
    bool SetPercent(int) override { return true; }
    bool Step() override { return ++steps != cancelAfter; }
    bool IsCancelled() override { return steps == cancelAfter; }
    bool SetText(const QString&, bool) override { return true; }
};

// Six rings give six steps. The second tree is cancelled on its third step and must neither go on
// nor count as built. Both trees can use the same group because neither owns it.
TEST(zdContourTree, StepsOncePerContourAndFailsWhenCancelled) {
    auto group = Group(NestedRings());
    CountingProgress progress;
    zdContourTree tree(group.get(), false, zdContourTreeOptions{true, false, false, false}, kTol, &progress);
    EXPECT_FALSE(tree.Failed());
    EXPECT_EQ(progress.steps, 6);

    CountingProgress cancelling;
    cancelling.cancelAfter = 3;
    zdContourTree cancelled(group.get(), false, zdContourTreeOptions{}, kTol, &cancelling);
    EXPECT_TRUE(cancelled.Failed());
    EXPECT_EQ(cancelling.steps, 3);
}

// Before it nests thousands of contours the tree measures their areas and boxes, which takes a
// while: it steps the progress then too, and stops there when cancelled.
TEST(zdContourTree, LargeGroupsStepWhileTheirAreasAndBoxesAreMeasured) {
    constexpr int kRings = 3000;
    zdContourGroup group(true);
    // Circles of radius 3 on a pitch of 10, 60 to a row and 50 rows, so none touches or contains
    // another and the tree stays flat.
    for (int i = 0; i < kRings; ++i)
        group.AddTail(zdContour::CreateCircle(10.0 * (i % 60), 10.0 * (i / 60), 3.0, kTol, 0.0).release());
    CountingProgress progress;
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, &progress);
    EXPECT_FALSE(tree.Failed());
    // Two measuring passes, one for areas and one for boxes, each step once per full batch of
    // contours. The integer division leaves out a last batch that is not full. The nesting then
    // adds one step per contour.
    const int measuring = 2 * (kRings / zdContourTree::kContoursBetweenSteps);
    EXPECT_EQ(progress.steps, kRings + measuring);

    CountingProgress cancelling;
    // The very first step falls into the measuring, so this cancels before a single contour is
    // nested.
    cancelling.cancelAfter = 1;
    zdContourTree cancelled(&group, false, zdContourTreeOptions{}, kTol, &cancelling);
    EXPECT_TRUE(cancelled.Failed());
    EXPECT_EQ(cancelling.steps, 1);
}

// The constructor reports an empty or null group through Failed(). The calls on b then answer
// false or null, so a caller that did not check gets a refusal, even when it passes null
// sequencing data as well.
TEST(zdContourTree, EmptyOrMissingSourceFails) {
    zdContourGroup empty(true);
    zdContourTree a(&empty, false, zdContourTreeOptions{}, kTol, nullptr);
    EXPECT_TRUE(a.Failed());
    EXPECT_EQ(a.GetOuterCount(), 0);
    zdContourTree b(nullptr, false, zdContourTreeOptions{}, kTol, nullptr);
    EXPECT_TRUE(b.Failed());
    EXPECT_FALSE(b.CreateGroupList());
    EXPECT_FALSE(b.OrderChildrenForMachining(nullptr, gePoint3(0, 0, 0)));
    EXPECT_FALSE(b.DeleteInnerContours());
    EXPECT_FALSE(b.BoxOverlappingOutlines());
    EXPECT_FALSE(b.CloneOuterContours());
}

// Takes the place of the real message box: it keeps the text and answers OK at once, so a test can
// tell whether a box was asked for without waiting for a user.
class RecordingHooks : public utUiHooks {
public:
    std::vector<QString> texts;
    int MessageBox(const QString& text, unsigned, const QString&) override {
        texts.push_back(text);
        return IDOK;
    }
};

TEST(zdContourTree, RegionsRefuseMoreThanAHundredLevels) {
    for (int levels : {100, 101}) {
        zdContourGroup group(true);
        // Each square is one unit inside the one before on all sides, so every contour adds one
        // level: the last of 101 still runs from 100 to 900.
        for (int i = 0; i < levels; ++i)
            group.AddTail(Rect(i, i, 1000 - i, 1000 - i).release());
        RecordingSink sink;
        zdContourTreeOptions options;
        options.diagnostics = &sink;
        zdContourTree tree(&group, false, options, kTol, nullptr);
        // The depth limit is not a matter of construction: the tree with 101 levels is valid, and
        // only CreateGroupList refuses it.
        ASSERT_FALSE(tree.Failed());
        RecordingHooks hooks;
        // The hooks are a local object behind a global setting. They are removed straight after
        // the call and before any ASSERT, which could leave the function with the setting still
        // pointing at a destroyed object.
        utSetUiHooks(&hooks);
        auto regions = tree.CreateGroupList();
        utSetUiHooks(nullptr);
        if (levels == 100) {
            ASSERT_TRUE(regions);
            // Two levels make one region, an outer contour with its hole, so 100 levels give 50.
            EXPECT_EQ(regions->GetCount(), 50);
            EXPECT_TRUE(sink.reports.empty());
        } else {
            EXPECT_FALSE(regions);
            EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(kZdNestingLevelMessage)});
        }
        EXPECT_TRUE(hooks.texts.empty()) << "core code shows nothing";
    }
}

TEST(zdContourTree, NestingTooDeepIsReportedToTheGivenSink) {
    struct Sink : utDiagnosticSink {
        // Stores a copy of the diagnostic, so that its id and text can be checked after
        // CreateGroupList has returned.
        void Report(const utDiagnostic& d) override { reports.push_back(d); }
        std::vector<utDiagnostic> reports;
    } sink;
    zdContourGroup group(true);
    for (int i = 0; i < 101; ++i)
        group.AddTail(Rect(i, i, 1000 - i, 1000 - i).release());
    zdContourTreeOptions options;
    options.diagnostics = &sink;
    zdContourTree tree(&group, false, options, kTol, nullptr);
    RecordingHooks hooks;
    utSetUiHooks(&hooks);
    EXPECT_FALSE(tree.CreateGroupList());
    utSetUiHooks(nullptr);
    EXPECT_TRUE(hooks.texts.empty()) << "no box when the caller takes the report";
    // An ASSERT, because the lines below index the first report and must not run when there is
    // none.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_STREQ(sink.reports[0].messageId, "ZdNestingLevelMessage");
    EXPECT_EQ(sink.reports[0].text, QString::fromUtf8(kZdNestingLevelMessage));
}

TEST(zdContourTree, SortByHeightOrdersSiblingsBothWays) {
    zdContourGroup group(true);
    zdContour* flat = Rect(1, 1, 3, 3).release();
    zdContour* deep = Rect(10, 10, 40, 40).release();
    group.AddTail(Rect(0, 0, 50, 50).release());
    group.AddTail(flat);
    group.AddTail(deep);
    group.AddTail(Rect(15, 15, 35, 35).release());
    group.AddTail(Rect(20, 20, 30, 30).release());
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    zdContourTreeNode* outer = tree.Root()->FirstChild();
    ASSERT_EQ(outer->CountChildren(), 2);
    // Before any sorting by height the siblings stand in ascending area, 4 for flat and 900 for
    // deep.
    EXPECT_EQ(outer->FirstChild()->Contour(), flat);
    EXPECT_TRUE(tree.SortByHeight(true));
    // Height counts the levels below a node. The longest chain under the outer square is deep,
    // then the square of side 20, then that of side 10, which is 3; flat has nothing below it.
    // Passing true puts the higher subtree first.
    EXPECT_EQ(outer->Height(), 3);
    EXPECT_EQ(outer->FirstChild()->Contour(), deep);
    EXPECT_TRUE(tree.SortByHeight(false));
    EXPECT_EQ(outer->FirstChild()->Contour(), flat);
}

TEST(zdContourTree, AbsorbedCrossingSquareBecomesTheRectangleAroundBoth) {
    zdContourGroup group(true);
    zdContour* large = Rect(0, 0, 10, 10).release();
    // Starts outside the large square, overlaps it.
    zdContour* small = Loop({{14, 2}, {14, 6}, {8, 6}, {8, 2}}).release();
    group.AddTail(large);
    group.AddTail(small);
    zdContourTree plain(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    // The small square sticks out from x = 10 to x = 14, so it is not contained in the large one,
    // and without further options both stay outermost.
    EXPECT_EQ(plain.GetOuterCount(), 2);

    // With the last flag set as well, the overlapping square is hung below the larger one, area 24
    // under area 100, instead of standing beside it. BoxOverlappingOutlines then works on that
    // parent and child.
    zdContourTree tree(&group, false, zdContourTreeOptions{true, false, true, true}, kTol, nullptr);
    ASSERT_EQ(tree.GetOuterCount(), 1);
    EXPECT_EQ(tree.Root()->FirstChild()->Contour(), large);
    EXPECT_EQ(NodeOf(tree, small)->Parent()->Contour(), large);
    EXPECT_TRUE(tree.BoxOverlappingOutlines());
    const geBox2 box = large->BoundingBox2D();
    // The box spans both squares: x from 0 to 14 because of the small one, y from 0 to 10 because
    // of the large one. The large contour itself is changed, so its pointer stays valid and now
    // describes four sides.
    EXPECT_EQ(box, geBox2(gePoint2(0, 0), gePoint2(14, 10)));
    EXPECT_EQ(large->Count(), 4);
    EXPECT_TRUE(large->IsClosed());
}

TEST(zdContourTree, JoiningBridgesSameWayChildrenOnly) {
    // Outer anticlockwise; a clockwise hole with a clockwise child (joined) and a second
    // clockwise hole with an anticlockwise child (left alone).
    auto group = std::make_unique<zdContourGroup>(true);
    zdContour* outer = Rect(0, 0, 100, 50).release();
    zdContour* hole1 = Rect(5, 5, 45, 45).release();
    zdContour* inner1 = Rect(15, 15, 35, 35).release();
    zdContour* hole2 = Rect(55, 5, 95, 45).release();
    zdContour* inner2 = Rect(65, 15, 85, 35).release();
    for (zdContour* c : {hole1, inner1, hole2})
        c->Reverse();
    for (zdContour* c : {outer, hole1, inner1, hole2, inner2})
        group->AddTail(c);
    // Counted before joining, since afterwards inner1 is no longer a contour of its own in the
    // result.
    const int spans = hole1->Count() + inner1->Count();

    zdContourTree viewing(group.get(), false, zdContourTreeOptions{}, kTol, nullptr);
    // Joining removes contours from the source, and a tree that only views its group refuses to do
    // so.
    EXPECT_FALSE(viewing.JoinSameOrientedChildren(1.0, true));

    zdContourTree tree(group.release(), true, zdContourTreeOptions{}, kTol, nullptr);
    ASSERT_FALSE(tree.Failed());
    EXPECT_TRUE(tree.JoinSameOrientedChildren(1.0, true));
    // The release() above left the local pointer null, so the result is reached through the tree
    // that now owns the group.
    const zdContourGroup* result = tree.Source();
    ASSERT_EQ(result->Count(), 4);
    EXPECT_EQ(NodeOf(tree, inner1), nullptr);
    // The hole takes in the 4 spans of its child and gains one bridge in and one bridge out, 4 + 4
    // + 2 = 10.
    EXPECT_EQ(hole1->Count(), spans + 2);
    int bridges = 0;
    hole1->ForEachSpan([&](const zdSpan& s) {
        bridges += s.Type() == zdSpanType::BridgeInLine || s.Type() == zdSpanType::BridgeOutLine;
    });
    EXPECT_EQ(bridges, 2);
    // Children-first order: the inner contours before their holes, the outer last.
    EXPECT_EQ(result->GetTail(), outer);
    EXPECT_NE(std::find(result->Contours().begin(), result->Contours().end(), inner2),
              result->Contours().end());
}

TEST(zdContourTree, OrdersSiblingsFromTheStartAndGrandchildrenFromTheParentStart) {
    zdContourGroup group(true);
    std::vector<zdContour*> squares;
    for (double x : {40.0, 0.0, 20.0, 60.0}) {
        squares.push_back(Rect(x, 0, x + 10, 10).release());
        group.AddTail(squares.back());
    }
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    mcSequencingData nearest;
    nearest.AddSequenceType(kSequenceShortestPath);
    EXPECT_TRUE(tree.OrderChildrenForMachining(&nearest, gePoint3(-5, 0, 0)));
    std::vector<const zdContour*> order;
    for (const zdContourTreeNode* n = tree.Root()->FirstChild(); n; n = n->NextSibling())
        order.push_back(n->Contour());
    // From x = -5 the path meets the squares at 0, 20, 40 and 60, which were added as numbers 1,
    // 2, 0 and 3.
    EXPECT_EQ(order, (std::vector<const zdContour*>{squares[1], squares[2], squares[0], squares[3]}));

    mcSequencingData selection;
    selection.AddSequenceType(kSequenceSelectionOrder);
    // Ordering the same tree again replaces the earlier result: selection order brings back the
    // order in which the squares were added, 40, 0, 20, 60.
    EXPECT_TRUE(tree.OrderChildrenForMachining(&selection, gePoint3(-5, 0, 0)));
    order.clear();
    for (const zdContourTreeNode* n = tree.Root()->FirstChild(); n; n = n->NextSibling())
        order.push_back(n->Contour());
    EXPECT_EQ(order, std::vector<const zdContour*>(squares.begin(), squares.end()));
}

TEST(zdContourTree, GrandchildrenAreOrderedFromTheStartOfTheirGrandparent) {
    // Outer square starting at its lower left corner; a hole; two islands in the hole, the one
    // near the outer start far from the hole's own start.
    zdContourGroup group(true);
    zdContour* outer = Rect(0, 0, 100, 100).release();
    zdContour* hole = Loop({{90, 90}, {10, 90}, {10, 10}, {90, 10}}).release();
    zdContour* nearOuterStart = Rect(15, 15, 20, 20).release();
    zdContour* nearHoleStart = Rect(80, 80, 85, 85).release();
    // The islands have equal areas and the one expected second is added first, so neither area nor
    // input order can produce the expected result by chance.
    for (zdContour* c : {outer, hole, nearHoleStart, nearOuterStart})
        group.AddTail(c);
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    mcSequencingData nearest;
    nearest.AddSequenceType(kSequenceGrid);
    // The island at (15, 15) is the nearer one only from the outer square's start at (0, 0). Seen
    // from the hole's start at (90, 90) or from the point passed here, the island at (80, 80) is
    // nearer.
    EXPECT_TRUE(tree.OrderChildrenForMachining(&nearest, gePoint3(1000, 1000, 0)));
    EXPECT_EQ(NodeOf(tree, hole)->FirstChild()->Contour(), nearOuterStart);
}

TEST(zdContourTree, JoinChainsFollowTheCanJoinFlags) {
    zdContourGroup group(true);
    zdContour* outer = Rect(0, 0, 100, 100).release();
    zdContour* a = Rect(10, 10, 40, 40).release();
    zdContour* aInner = Rect(20, 20, 30, 30).release();
    zdContour* b = Rect(60, 60, 90, 90).release();
    zdContour* bInner = Rect(70, 70, 80, 80).release();
    for (zdContour* c : {outer, a, aInner, b, bInner})
        group.AddTail(c);
    zdContourTree tree(&group, false, zdContourTreeOptions{}, kTol, nullptr);
    // b (the later child) and its inner square join upwards; a does not.
    b->SetCanJoinToParent(true);
    bInner->SetCanJoinToParent(true);
    aInner->SetCanJoinToParent(true);
    zdContourGroupList chains(true);
    EXPECT_TRUE(tree.CollectJoinChains(&chains));
    std::vector<std::vector<const zdContour*>> got;
    for (const zdContourGroup* chain : chains) {
        EXPECT_FALSE(chain->OwnsContours());
        got.emplace_back(chain->Contours().begin(), chain->Contours().end());
    }
    // A chain starts at an innermost flagged contour and climbs while the flag is set; the first
    // contour without it closes the chain. So bInner and b lead up to outer, while aInner stops at
    // a.
    EXPECT_EQ(got, (std::vector<std::vector<const zdContour*>>{{bInner, b, outer}, {aInner, a}}));
    // The chains only refer to the contours, so the source group still holds all five.
    EXPECT_EQ(group.Count(), 5);
}

TEST(zdContourTree, OuterContourQueriesAndInnerDeletion) {
    auto group = Group(LetterB());
    Add(*group, LetterO(20, 0));
    const zdContour* bOuter = group->GetHead();
    zdContourTree tree(group.get(), false, zdContourTreeOptions{}, kTol, nullptr);
    EXPECT_TRUE(tree.IsOuterContour(bOuter));
    // The second contour of the group is a hole of the letter B.
    EXPECT_FALSE(tree.IsOuterContour(*std::next(group->Contours().begin())));
    auto clones = tree.CloneOuterContours();
    ASSERT_TRUE(clones);
    EXPECT_EQ(clones->Count(), 2);
    EXPECT_TRUE(clones->OwnsContours());
    // Unlike joining, this works on a tree that only views its group: the three holes leave the
    // group itself, and any pointer to them is invalid from here on. The tree's nodes are trimmed
    // along with it, as the last check shows.
    EXPECT_TRUE(tree.DeleteInnerContours());
    EXPECT_EQ(group->Count(), 2);
    for (const zdContour* c : group->Contours())
        EXPECT_TRUE(tree.IsOuterContour(c));
    EXPECT_FALSE(tree.Root()->FirstChild()->HasChildren());
}

// Raises the caller's counter on destruction. The base destructor is virtual, so deletion through
// a zdContourGroup pointer counts too. The counter is held by reference and must outlive the
// group.
class CountedGroup : public zdContourGroup {
public:
    explicit CountedGroup(int& deaths) : zdContourGroup(true), m_deaths(deaths) {}
    ~CountedGroup() override { ++m_deaths; }

private:
    int& m_deaths;
};

TEST(zdContourTree, OwnedSourceGoesWithTheTreeUnlessDetached) {
    int deaths = 0;
    {
        auto* group = new CountedGroup(deaths);
        Add(*group, LetterO());
        zdContourTree tree(group, true, zdContourTreeOptions{}, kTol, nullptr);
    }
    EXPECT_EQ(deaths, 1);
    {
        auto* group = new CountedGroup(deaths);
        Add(*group, LetterO());
        zdContourTree tree(group, true, zdContourTreeOptions{}, kTol, nullptr);
        // Declared after the tree and so destroyed before it. The count is still 1 while it lives
        // and must end at 2: a 3 would mean that the tree had deleted the detached group as well.
        std::unique_ptr<zdContourGroup> back = tree.DetachSource();
        EXPECT_EQ(back.get(), group);
        EXPECT_EQ(tree.Root(), nullptr);
        EXPECT_EQ(tree.GetOuterCount(), 0);
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
    CountedGroup kept(deaths);
    Add(kept, LetterO());
    zdContourTree viewing(&kept, false, zdContourTreeOptions{}, kTol, nullptr);
    // A tree that does not own its source has nothing to hand over: it returns null and, unlike
    // the detached tree above, keeps its nodes.
    EXPECT_FALSE(viewing.DetachSource());
    EXPECT_EQ(viewing.GetOuterCount(), 1);
}

} // namespace

} // namespace zdContourTreeTest
