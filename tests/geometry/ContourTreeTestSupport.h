#pragma once
// Letters, rings and checks shared by the containment tree, sorter and rejoiner tests.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourTree.h"
#include "geometry/zdSampledPolygon.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace treetest {

inline constexpr double kTol = 0.001;

// A closed chain through the points (lines; a bulge of b after a point makes the next piece an
// arc), anticlockwise when the points are.
struct Vertex {
    double x, y;
    double bulge = 0.0;
};
inline std::unique_ptr<zdContour> Loop(std::initializer_list<Vertex> vertices, double x0 = 0.0,
                                       double y0 = 0.0) {
    auto c = std::make_unique<zdContour>(-1, kTol);
    std::vector<Vertex> v(vertices);
    v.push_back(v.front());
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const gePoint2 a(v[i].x + x0, v[i].y + y0), b(v[i + 1].x + x0, v[i + 1].y + y0);
        if (v[i].bulge != 0.0)
            EXPECT_TRUE(c->AddArc(a, b, v[i].bulge));
        else
            EXPECT_TRUE(c->AddLine(a, b));
    }
    return c;
}

inline std::unique_ptr<zdContour> Rect(double x0, double y0, double x1, double y1) {
    return Loop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

inline std::unique_ptr<zdContour> Circle(double cx, double cy, double r) {
    return zdContour::CreateCircle(cx, cy, r, kTol, 0.0);
}

// The contours of a letter placed at (x, y), in drawing order, all anticlockwise (as drawn,
// not yet oriented).
inline std::vector<std::unique_ptr<zdContour>> LetterO(double x = 0.0, double y = 0.0) {
    std::vector<std::unique_ptr<zdContour>> c;
    c.push_back(Circle(x + 3, y + 5, 3));
    c.push_back(Circle(x + 3, y + 5, 2));
    return c;
}
inline std::vector<std::unique_ptr<zdContour>> LetterB(double x = 0.0, double y = 0.0) {
    std::vector<std::unique_ptr<zdContour>> c;
    c.push_back(Loop({{0, 0}, {3, 0, 1.0}, {3, 5, 1.0}, {3, 10}, {0, 10}}, x, y));
    c.push_back(Rect(x + 1, y + 1, x + 3, y + 4));
    c.push_back(Rect(x + 1, y + 6, x + 3, y + 9));
    return c;
}
inline std::vector<std::unique_ptr<zdContour>> Letter8(double x = 0.0, double y = 0.0) {
    std::vector<std::unique_ptr<zdContour>> c;
    c.push_back(Loop({{0, 3, 1.0}, {6, 3}, {6, 9, 1.0}, {0, 9}}, x, y));
    c.push_back(Circle(x + 3, y + 3.5, 1.8));
    c.push_back(Circle(x + 3, y + 8.5, 1.8));
    return c;
}
// Three rings, each inside the previous one: six concentric circles.
inline std::vector<std::unique_ptr<zdContour>> NestedRings(double cx = 0.0, double cy = 0.0) {
    std::vector<std::unique_ptr<zdContour>> c;
    for (double r : {10.0, 9.0, 7.0, 6.0, 4.0, 3.0})
        c.push_back(Circle(cx, cy, r));
    return c;
}

// An owning group taking the contours.
inline std::unique_ptr<zdContourGroup> Group(std::vector<std::unique_ptr<zdContour>> contours) {
    auto g = std::make_unique<zdContourGroup>(true);
    for (auto& c : contours)
        g->AddTail(c.release());
    return g;
}
inline void Add(zdContourGroup& g, std::vector<std::unique_ptr<zdContour>> contours) {
    for (auto& c : contours)
        g.AddTail(c.release());
}

inline int Depth(const zdContourTreeNode* n) {
    int d = 0;
    for (; n && n->Parent(); n = n->Parent())
        ++d;
    return d;
}

inline const zdContourTreeNode* NodeOf(const zdContourTree& tree, const zdContour* c) {
    for (int i = 0; i < tree.NodeCount(); ++i) {
        if (tree.Node(i)->Contour() == c)
            return tree.Node(i);
    }
    return nullptr;
}

// Depth of each contour of the group, in group order.
inline std::vector<int> Depths(const zdContourTree& tree, const zdContourGroup& g) {
    std::vector<int> depths;
    for (const zdContour* c : g.Contours())
        depths.push_back(Depth(NodeOf(tree, c)));
    return depths;
}

// Structural checks after a build: every node hangs in the tree exactly once; a parent is a
// closed contour that holds the child's test point, and no smaller closed contour that holds
// it lies between them; children come in ascending area.
inline void ExpectValidTree(const zdContourTree& tree) {
    ASSERT_FALSE(tree.Failed());
    std::set<const zdContourTreeNode*> seen;
    std::vector<const zdContourTreeNode*> stack{tree.Root()};
    while (!stack.empty()) {
        const zdContourTreeNode* n = stack.back();
        stack.pop_back();
        double previousArea = -1.0;
        for (const zdContourTreeNode* c = n->FirstChild(); c; c = c->NextSibling()) {
            EXPECT_TRUE(seen.insert(c).second) << "node reached twice";
            EXPECT_EQ(c->Parent(), n);
            EXPECT_GE(c->AbsArea(), previousArea) << "children not in ascending area";
            previousArea = c->AbsArea();
            stack.push_back(c);
        }
    }
    EXPECT_EQ(int(seen.size()), tree.NodeCount());
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const zdContourTreeNode* n = tree.Node(i);
        const zdContourTreeNode* parent = n->Parent();
        if (!parent || parent == tree.Root() || !n->Contour()->IsClosed())
            continue;
        const gePoint2 p = n->TestPoint();
        zdSampledPolygon outline;
        ASSERT_TRUE(outline.Build(parent->Contour(), tree.Tolerance(), 0.0));
        EXPECT_TRUE(parent->Contour()->IsClosed());
        EXPECT_TRUE(outline.IsPointInside(p));
        EXPECT_GE(parent->AbsArea(), n->AbsArea());
        for (int j = 0; j < tree.NodeCount(); ++j) {
            const zdContourTreeNode* o = tree.Node(j);
            if (o == n || o == parent || !o->Contour()->IsClosed() || o->AbsArea() <= n->AbsArea() ||
                o->AbsArea() >= parent->AbsArea())
                continue;
            zdSampledPolygon between;
            ASSERT_TRUE(between.Build(o->Contour(), tree.Tolerance(), 0.0));
            EXPECT_FALSE(between.IsPointInside(p)) << "a smaller contour around the node was passed over";
        }
    }
}

// Outermost contours anticlockwise, alternating with depth.
inline void ExpectOriented(const zdContourTree& tree) {
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const zdContourTreeNode* n = tree.Node(i);
        EXPECT_EQ(n->Contour()->IsClockwise(), Depth(n) % 2 == 0) << "node at depth " << Depth(n);
    }
}

} // namespace treetest
