// The drawable list's paint pass, scene bounds and 3D cursor pick.
#include "geometry/z3dDrawableList.h"
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z3dDrawableListTest {

namespace {

class LogView : public z3dGraphicsView {
public:
    void DrawBackground() override { log.push_back("background"); }
    void Invalidate() override { ++invalidations; }
    bool IsShaded() const override { return shaded; }
    void ShowCoordinates(double a, double b, double c, bool withoutZ) override {
        // Stores -1 in place of the third value when the view is told to leave out Z, so one
        // comparison covers both the numbers and the flag.
        shown.push_back({a, b, withoutZ ? -1.0 : c});
    }
    void ClearCoordinates() override { ++cleared; }
    z3dModifierKeys GetModifierKeys() const override { return keys; }

    std::vector<std::string> log;
    std::vector<std::vector<double>> shown;
    int invalidations = 0;
    int cleared = 0;
    bool shaded = true;
    z3dModifierKeys keys;
};

// Logs its drawing into the view; a surface answers hits at its own point.
class Named : public z3dDrawable {
public:
    Named(std::string name, bool surface, geBox3 box = geBox3(gePoint3(0, 0, 0), gePoint3(1, 1, 1)))
        : m_name(std::move(name)), m_surface(surface), m_box(box) {}
    bool IsSurface() const override { return m_surface; }
    bool Draw(z3dGraphicsView* view) override {
        // Logged before the answer is returned, so a drawable that stops the pass still appears in
        // the log. The cast requires the tests to draw into a LogView.
        static_cast<LogView*>(view)->log.push_back(m_name);
        return !stopsPass;
    }
    bool CalculateBounds() override {
        m_bounds = m_box;
        return true;
    }
    bool HitTest(z3dGraphicsView*, int x, int y, gePoint3& point, int& column, int& row,
                 bool* nearest) override {
        // A null nearest asks for an exact hit, a non-null one for a near hit. The separate flags
        // let a test make one succeed while the other fails.
        if (nearest) {
            *nearest = false;
            if (!nearHit)
                return false;
            *nearest = true;
        } else if (!exactHit) {
            return false;
        }
        // Fixed values for Z, column and row that differ from the cursor positions used, so a
        // read-out shows which numbers were chosen.
        point = gePoint3(x, y, 7.0);
        column = 3;
        row = 4;
        return true;
    }

    bool stopsPass = false;
    bool exactHit = false;
    bool nearHit = false;

private:
    std::string m_name;
    bool m_surface;
    geBox3 m_box;
};

using Log = std::vector<std::string>;

} // namespace

TEST(z3dDrawableListDraw, EmptyListDrawsOnlyTheBackgroundWhenAskedForSurfaces) {
    z3dDrawableList list;
    LogView view;
    // The flag asks for the surfaces too. With no surface to draw, the list paints the background
    // in their place; without the flag it must leave what is already there.
    list.Draw(&view, true);
    EXPECT_EQ(view.log, Log{"background"});
    view.log.clear();
    list.Draw(&view, false);
    EXPECT_TRUE(view.log.empty());
}

TEST(z3dDrawableListDraw, SurfacesFirstThenTheOthersInListOrder) {
    z3dDrawableList list;
    LogView view;
    Named a("a", false), s("s", true), b("b", false), t("t", true);
    for (z3dDrawable* d : {static_cast<z3dDrawable*>(&a), static_cast<z3dDrawable*>(&s),
                           static_cast<z3dDrawable*>(&b), static_cast<z3dDrawable*>(&t)})
        list.Add(d, true, false);
    list.Draw(&view, true);
    // Surfaces move to the front, but within both groups the order of adding is kept. No
    // background is logged, since a surface was drawn.
    EXPECT_EQ(view.log, (Log{"s", "t", "a", "b"}));
    view.log.clear();
    list.Draw(&view, false);
    EXPECT_EQ(view.log, (Log{"a", "b"})) << "surfaces come from the frame cache";
}

TEST(z3dDrawableListDraw, HiddenOnlySurfaceGivesTheBackgroundThenTheOthers) {
    z3dDrawableList list;
    LogView view;
    Named s("s", true), a("a", false);
    // Added as hidden, so it is not drawn and does not count as a surface that would replace the
    // background.
    list.Add(&s, false, false);
    list.Add(&a, true, false);
    list.Draw(&view, true);
    EXPECT_EQ(view.log, (Log{"background", "a"}));
}

TEST(z3dDrawableListDraw, SurfaceAnsweringFalseEndsTheWholePass) {
    z3dDrawableList list;
    LogView view;
    Named s("s", true), t("t", true), a("a", false);
    // The false answer ends more than the surfaces: neither the second surface nor the ordinary
    // drawable after it is reached.
    s.stopsPass = true;
    list.Add(&s, true, false);
    list.Add(&t, true, false);
    list.Add(&a, true, false);
    list.Draw(&view, true);
    EXPECT_EQ(view.log, Log{"s"});
}

TEST(z3dDrawableListDraw, RemovedDrawableIsNotDrawnAndRedrawIsOptional) {
    z3dDrawableList list;
    LogView view;
    list.SetView(&view);
    // Declared after the list and the view, so they are destroyed first, while both can still
    // react to a held drawable going away.
    Named a("a", false), b("b", false);
    EXPECT_TRUE(list.Add(&a, z3dDrawableList::AddOptions{.redraw = true}));
    EXPECT_EQ(view.invalidations, 1);
    EXPECT_FALSE(list.Add(&a, z3dDrawableList::AddOptions{.redraw = true})) << "already held";
    EXPECT_EQ(view.invalidations, 1) << "a refused add does not redraw";
    list.Add(&b, true, false);
    EXPECT_TRUE(list.Remove(&a, true));
    // The count rises by just one since the first add, which also shows that adding b did not
    // redraw.
    EXPECT_EQ(view.invalidations, 2);
    EXPECT_FALSE(list.Remove(&a, true));
    EXPECT_EQ(view.invalidations, 2);
    list.Draw(&view, false);
    EXPECT_EQ(view.log, Log{"b"});
}

TEST(z3dDrawableListDraw, DestroyedDrawableRedrawsTheView) {
    z3dDrawableList list;
    LogView view;
    list.SetView(&view);
    {
        // Goes out of scope while still in the list, which must drop its pointer and redraw once
        // without a call to Remove.
        Named a("a", false);
        list.Add(&a, true, false);
    }
    EXPECT_EQ(view.invalidations, 1);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(z3dDrawableListBounds, SurfacesCountOnlyWhenAsked) {
    z3dDrawableList list;
    Named relief("relief", true, geBox3(gePoint3(0, 0, -5), gePoint3(10, 20, 0)));
    list.Add(&relief, true, false);
    int count = -1;
    // Leaving out surfaces leaves nothing to measure, which gives an invalid box and a count of 0
    // rather than a box at the origin.
    EXPECT_TRUE(list.GetBounds(false, &count).IsInvalid());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list.GetBounds(true, &count), geBox3(gePoint3(0, 0, -5), gePoint3(10, 20, 0)));
    EXPECT_EQ(count, 1);

    Named block("block", false, geBox3(gePoint3(-1, 2, 3), gePoint3(4, 5, 6)));
    Named hidden("hidden", false, geBox3(gePoint3(-100, -100, -100), gePoint3(100, 100, 100)));
    list.Add(&block, true, false);
    list.Add(&hidden, false, false);
    // The union takes x from -1 (block) to 10 (relief), y from 0 to 20 (relief) and z from -5
    // (relief) to 6 (block). The hidden box, which would swallow both, adds neither to the size
    // nor to the count.
    EXPECT_EQ(list.GetBounds(true, &count), geBox3(gePoint3(-1, 0, -5), gePoint3(10, 20, 6)));
    EXPECT_EQ(count, 2);
}

TEST(z3dDrawableListPick, PointStaysInvalidWithoutASurfaceUnderTheCursor) {
    z3dDrawableList list;
    LogView view;
    Named s("s", true), a("a", false);
    a.exactHit = true; // not a surface: never asked
    list.Add(&s, true, false);
    list.Add(&a, true, false);
    // Valid on entry, so the pick has to invalidate it when no surface is hit.
    gePoint3 point(1, 2, 3);
    list.PickPoint(&view, 10, 20, &point);
    EXPECT_TRUE(point.IsInvalid());

    s.exactHit = true;
    list.PickPoint(&view, 10, 20, &point);
    EXPECT_EQ(point, gePoint3(10, 20, 7));
    EXPECT_TRUE(view.shown.empty()) << "a pick with a point shows no read-out";
}

TEST(z3dDrawableListPick, ReadOutChoosesItsNumbersByTheModifierKeys) {
    z3dDrawableList list;
    LogView view;
    Named s("s", true);
    list.Add(&s, true, false);
    s.exactHit = true;
    list.PickPoint(&view, 10, 20, nullptr);
    view.keys = {.shift = true, .ctrl = true};
    list.PickPoint(&view, 10, 20, nullptr);
    s.exactHit = false;
    s.nearHit = true;
    list.PickPoint(&view, 10, 20, nullptr);
    view.keys = {};
    list.PickPoint(&view, 10, 20, nullptr);
    // In the order of the calls: an exact hit shows x, y and Z; with shift and ctrl it shows
    // column, row and Z; a near hit with the keys shows column and row without Z; without the keys
    // it shows x and y without Z.
    const std::vector<std::vector<double>> expected{{10, 20, 7}, {3, 4, 7}, {3, 4, -1}, {10, 20, -1}};
    EXPECT_EQ(view.shown, expected);
    EXPECT_EQ(view.cleared, 0);

    s.nearHit = false;
    list.PickPoint(&view, 10, 20, nullptr);
    EXPECT_EQ(view.cleared, 1) << "no hit clears the read-out";
    // The exact hit is switched back on below, so the second clearing can come only from the
    // shading mode.
    view.shaded = false;
    s.exactHit = true;
    list.PickPoint(&view, 10, 20, nullptr);
    EXPECT_EQ(view.cleared, 2) << "nothing is picked in non-shaded mode";
    EXPECT_EQ(view.shown.size(), 4u);
}

} // namespace z3dDrawableListTest
