/*
 * Builds a containment tree over the contours of a group and offers operations on it. Build ranks
 * contours by area and hangs each under the smallest closed contour that surrounds it, or under a
 * contourless root; BoxGrid narrows the candidates before the exact outline test. Nodes live in
 * one array, and the tree links and the contour pointers refer to shared objects, so operations
 * that change the source group, the nodes or the links must keep all three in step. Most
 * operations need the root from Build and answer false or null without it.
 */
#include "geometry/zdContourTree.h"

#include "geometry/mcTPO_Optimiser.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdSampledPolygon.h"
#include "geometry/zdSpan.h"
#include "util/utDiagnostics.h"
#include "util/utProgressBar.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

// A box covering more grid cells than this is kept in a separate list that every query scans
// (a frame around a page of letters), so no box fills the whole grid.
constexpr int kLargeBoxCellCount = 64;
// Grid cells per indexed box, about.
constexpr double kCellsPerBox = 1.0;

// The boxes of the candidate parents, by their rank in area order.  A query lists, in ascending
// rank, the entries above a rank whose box holds a point.
class BoxGrid {
public:
    // Ranks must arrive in ascending order, and every Add must come before Finish. The cell lists
    // store entry indices, and both the binary search and the merge in ForEachCandidate rely on
    // index order being rank order.
    void Add(int rank, const geBox2& box) { m_entries.push_back({rank, box}); }

    // Sizes the grid so that its cells roughly match the shape of the extent. With 100 boxes over
    // an extent of 200 by 50, m_nx is sqrt(100 * 200 / 50) = 20 and m_ny is 100 / 20 = 5. An
    // extent flat in one direction is split only along the other, and a single point gets one
    // cell.
    void Finish() {
        for (const Entry& e : m_entries)
            m_extent.Merge(e.box);
        // Without entries m_cells stays empty, which is why ForEachCandidate has to check for
        // entries before it indexes a cell.
        if (m_entries.empty())
            return;
        const double w = m_extent.XLength();
        const double h = m_extent.YLength();
        const double cells = std::max(1.0, double(m_entries.size()) * kCellsPerBox);
        if (w > 0.0 && h > 0.0) {
            m_nx = int(std::clamp(std::sqrt(cells * w / h), 1.0, 4096.0));
            m_ny = int(std::clamp(cells / m_nx, 1.0, 4096.0));
        } else if (w > 0.0) {
            m_nx = int(std::clamp(cells, 1.0, 4096.0));
        } else if (h > 0.0) {
            m_ny = int(std::clamp(cells, 1.0, 4096.0));
        }
        m_cells.resize(size_t(m_nx) * size_t(m_ny));
        // Entries were added in ascending rank, so every list stays sorted.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            const int x0 = CellX(e.box.min.x), x1 = CellX(e.box.max.x);
            const int y0 = CellY(e.box.min.y), y1 = CellY(e.box.max.y);
            // A box over 8 by 8 cells makes 64 and is still indexed; 9 by 8 makes 72 and goes to
            // m_large. An entry lands in the cells or in m_large, not both, so a query can't
            // report it twice.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kLargeBoxCellCount) {
                m_large.push_back(int(i));
                continue;
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    m_cells[size_t(y) * size_t(m_nx) + size_t(x)].push_back(int(i));
        }
    }

    // Calls f(rank) for the entries of rank above `above` whose box holds p, in ascending rank,
    // until f answers true.
    template <class F> void ForEachCandidate(const gePoint2& p, int above, F&& f) const {
        if (m_entries.empty() || p.IsInvalid() || !m_extent.IsInsideOrOn(p, 0.0))
            return;
        // One cell is enough, because an indexed box is listed in every cell it touches, and the
        // point is mapped to its cell by the same functions as the box corners.
        const std::vector<int>& cell = m_cells[size_t(CellY(p.y)) * size_t(m_nx) + size_t(CellX(p.x))];
        const auto after = [&](const std::vector<int>& list) {
            // Finds the first entry whose rank is strictly greater than `above`, so a contour is
            // never offered itself or anything ranked below it.
            return std::upper_bound(list.begin(), list.end(), above,
                                    [&](int rank, int i) { return rank < m_entries[size_t(i)].rank; });
        };
        auto a = after(cell);
        auto b = after(m_large);
        // Merges the two sorted lists on the fly. Ascending rank matters to Build, which takes the
        // first hit as the closest parent.
        while (a != cell.end() || b != m_large.end()) {
            int i;
            if (b == m_large.end() || (a != cell.end() && *a < *b))
                i = *a++;
            else
                i = *b++;
            const Entry& e = m_entries[size_t(i)];
            if (e.box.IsInsideOrOn(p, 0.0) && f(e.rank))
                return;
        }
    }

private:
    struct Entry {
        int rank;
        geBox2 box;
    };
    int CellX(double x) const {
        // The far edge of the extent would compute to m_nx, one past the last column, and the
        // clamp brings it back in. A zero width maps everything to column 0 and avoids the
        // division.
        const double w = m_extent.XLength();
        return w > 0.0 ? std::clamp(int((x - m_extent.min.x) / w * m_nx), 0, m_nx - 1) : 0;
    }
    int CellY(double y) const {
        const double h = m_extent.YLength();
        return h > 0.0 ? std::clamp(int((y - m_extent.min.y) / h * m_ny), 0, m_ny - 1) : 0;
    }

    std::vector<Entry> m_entries;
    geBox2 m_extent;
    int m_nx = 1;
    int m_ny = 1;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_large;
};

// EnterNode runs on the way down and VisitNode on the way up, after the whole subtree. The first
// false answer ends the entire walk, not just the current branch.
bool WalkChildrenFirst(zdContourTreeNode* first, int depth, zdContourTreeVisitor& visitor) {
    for (zdContourTreeNode* n = first; n; n = n->NextSibling()) {
        if (!visitor.EnterNode(n, depth))
            return false;
        if (n->FirstChild() && !WalkChildrenFirst(n->FirstChild(), depth + 1, visitor))
            return false;
        if (!visitor.VisitNode(n, depth))
            return false;
    }
    return true;
}

// Visits a complete sibling list before going any deeper, then descends into the siblings from
// last to first. For siblings A and B with children a and b the order is A, B, b, a.
bool WalkParentsFirst(zdContourTreeNode* first, int depth, zdContourTreeVisitor& visitor) {
    std::vector<zdContourTreeNode*> chain;
    for (zdContourTreeNode* n = first; n; n = n->NextSibling()) {
        if (!visitor.EnterNode(n, depth) || !visitor.VisitNode(n, depth))
            return false;
        chain.push_back(n);
    }
    // Each sibling walks its successors before its own children.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->FirstChild() && !WalkParentsFirst((*it)->FirstChild(), depth + 1, visitor))
            return false;
    }
    return true;
}

// Works on a copy of the child list, so relinking through SetChildOrder doesn't disturb the
// recursion. Children of equal height keep their relative order.
void SortChildrenByHeight(zdContourTreeNode* node, bool descending) {
    std::vector<zdContourTreeNode*> children = node->Children();
    if (children.size() > 1) {
        std::stable_sort(children.begin(), children.end(), [&](const auto* a, const auto* b) {
            return descending ? a->Height() > b->Height() : a->Height() < b->Height();
        });
        node->SetChildOrder(children);
    }
    for (zdContourTreeNode* c : children)
        SortChildrenByHeight(c, descending);
}

// `outer` flips at each level: the root is level 0 and not outer, its children at level 1 are
// outer, their children are holes, and contours at level 3 are outer again. Each outer contour
// forms one region with its direct children. Deeper regions are added to the list before the
// region that encloses them.
bool CollectRegions(zdContourTreeNode* first, int level, bool outer, zdContourGroupList& list,
                    utDiagnosticSink& diagnostics) {
    for (zdContourTreeNode* n = first; n; n = n->NextSibling()) {
        // Checked before descending, so this also bounds the recursion depth. Regions already
        // added stay in the list, and CreateGroupList drops the whole list on a false answer.
        if (level > kZdMaxRegionNesting) {
            diagnostics.Report(
                {"ZdNestingLevelMessage", {}, QString::fromUtf8(kZdNestingLevelMessage), MB_OK});
            return false;
        }
        if (n->FirstChild() && !CollectRegions(n->FirstChild(), level + 1, !outer, list, diagnostics))
            return false;
        if (!outer)
            continue;
        auto region = std::make_unique<zdContourGroup>(false);
        region->AddTail(n->Contour());
        for (zdContourTreeNode* c = n->FirstChild(); c; c = c->NextSibling())
            region->AddTail(c->Contour());
        if (!region->IsEmpty())
            list.AddTail(region.release());
    }
    return true;
}

// Joins the childless same-direction descendants of `parent` into it, innermost first.
void JoinChildren(zdContourTreeNode* parent, double radius, bool searchAllSpans) {
    for (zdContourTreeNode* child = parent->FirstChild(); child;) {
        // Fetched first, since a successful join unlinks the child and its sibling link can no
        // longer be followed.
        zdContourTreeNode* next = child->NextSibling();
        // Joining the deeper levels first can leave this child without children, which is what
        // makes it eligible below. A child that keeps any children of its own is not joined.
        JoinChildren(child, radius, searchAllSpans);
        zdContour* inner = child->Contour();
        zdContour* outer = parent->Contour();
        if (!child->HasChildren() && inner && outer && !outer->IsEmpty() &&
            inner->IsClockwise() == outer->IsClockwise()) {
            std::unique_ptr<zdContour> island(inner);
            if (outer->BridgeContour(std::move(island), radius, searchAllSpans)) {
                // The node stays in the m_nodes array after it leaves the tree, and its contour
                // has been consumed by the bridge, so the pointer must be cleared here.
                child->SetContour(nullptr);
                child->FreeSampledPolygon();
                parent->RemoveChild(child);
            } else {
                // A refused bridge leaves the contour with its owner, the source group.
                (void)island.release();
            }
        }
        child = next;
    }
}

// Reorders the children of each node with the path optimiser, one sibling list at a time.
// `sourcePositions` may be null; when given, it sets the order in which segments are handed over
// and serves as the fallback order if the optimiser fails. Without it, a failure leaves the
// children as they were.
bool OrderVisit(zdContourTreeNode* first, const mcTPO_Point& start, const mcSequencingData* data,
                const std::unordered_map<const zdContour*, int>* sourcePositions) {
    for (zdContourTreeNode* n = first; n; n = n->NextSibling()) {
        const std::vector<zdContourTreeNode*> children = n->Children();
        if (children.size() >= 2) {
            std::vector<std::unique_ptr<mcTPO_SegmentContourTreeNode>> elements;
            elements.reserve(children.size());
            for (zdContourTreeNode* c : children) {
                auto e = std::make_unique<mcTPO_SegmentContourTreeNode>();
                if (const zdContour* contour = c->Contour()) {
                    e->m_start = mcTPO_Point::FromPoint3(contour->StartPoint3D());
                    e->m_end = mcTPO_Point::FromPoint3(contour->EndPoint3D());
                    e->m_box = contour->BoundingBox2D();
                    if (sourcePositions) {
                        const auto it = sourcePositions->find(contour);
                        // A contour absent from the source gets -1 and therefore sorts ahead of
                        // those that are present.
                        e->m_sourcePosition = it == sourcePositions->end() ? -1 : it->second;
                    }
                }
                e->m_node = c;
                elements.push_back(std::move(e));
            }
            if (sourcePositions) {
                std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
                    return a->m_sourcePosition < b->m_sourcePosition;
                });
            }
            // These are bare pointers into `elements`, which has to stay alive until the node
            // order has been read back below.
            std::vector<mcTPO_Segment*> segments;
            for (const auto& e : elements)
                segments.push_back(e.get());
            mcTPO_Optimiser optimiser;
            std::optional<std::vector<mcTPO_Segment*>> ordered;
            if (optimiser.Optimise(&segments, data, start))
                ordered = optimiser.GetOrderedSegments();
            if (!ordered && sourcePositions)
                ordered = segments;
            // A result of another length would lose or repeat children when relinked, so the
            // existing order is kept in that case.
            if (ordered && ordered->size() == children.size()) {
                std::vector<zdContourTreeNode*> order;
                for (mcTPO_Segment* s : *ordered)
                    order.push_back(static_cast<mcTPO_SegmentContourTreeNode*>(s)->m_node);
                n->SetChildOrder(order);
            }
        }
        if (n->FirstChild()) {
            // Children are ordered starting from the x and y of their parent's start point, while
            // the remaining components carry over from the caller. The root has no contour, so the
            // outer contours are ordered from the start given by the user of the tree.
            mcTPO_Point childStart = start;
            if (const zdContour* contour = n->Contour(); contour && !contour->IsEmpty()) {
                childStart.v[0] = float(contour->StartPoint3D().x);
                childStart.v[1] = float(contour->StartPoint3D().y);
            }
            if (!OrderVisit(n->FirstChild(), childStart, data, sourcePositions))
                return false;
        }
    }
    return true;
}

// Follows runs of joinable contours downwards and gathers each run in one group. A child goes to
// the head, so a parent P with joinable child C and joinable grandchild G gives G, C, P. A group
// stays open only while the first child can join; every leaf closes it, so the next sibling begins
// a new group.
void CollectChains(zdContourTreeNode* first, std::unique_ptr<zdContourGroup>& current,
                   zdContourGroupList& list) {
    const auto endChain = [&] {
        if (current && !current->IsEmpty())
            list.AddTail(current.release());
        current.reset();
    };
    for (zdContourTreeNode* n = first; n; n = n->NextSibling()) {
        if (zdContour* contour = n->Contour()) {
            if (!current) {
                current = std::make_unique<zdContourGroup>(false);
                current->AddTail(contour);
            } else if (contour->CanJoinToParent()) {
                current->AddHead(contour);
            }
        }
        bool keepOpen = false;
        if (zdContourTreeNode* firstChild = n->FirstChild()) {
            const auto canJoin = [](const zdContourTreeNode* c) {
                return c->Contour() && c->Contour()->CanJoinToParent();
            };
            if (canJoin(firstChild)) {
                keepOpen = true;
            } else {
                std::vector<zdContourTreeNode*> children = n->Children();
                for (size_t k = 1; k < children.size(); ++k) {
                    if (!canJoin(children[k]))
                        continue;
                    if (!keepOpen) {
                        // Only the first child continues the open group, so the first joinable one
                        // is moved to the front and the others keep their order. With children A,
                        // B, C where B and C can join, the order becomes B, A, C, and C loses its
                        // join flag and starts a group of its own.
                        std::rotate(children.begin(), children.begin() + std::ptrdiff_t(k),
                                    children.begin() + std::ptrdiff_t(k) + 1);
                        n->SetChildOrder(children);
                        keepOpen = true;
                    } else {
                        children[k]->Contour()->SetCanJoinToParent(false);
                    }
                }
            }
        }
        // Must run before the recursion: otherwise a first child that can't join would meet its
        // parent's open group and be left out of every group.
        if (!keepOpen)
            endChain();
        if (n->FirstChild())
            CollectChains(n->FirstChild(), current, list);
    }
}

} // namespace

// Refills the source in children-first order after joining.
class zdContourTree::RefillVisitor : public zdContourTreeVisitor {
public:
    explicit RefillVisitor(const zdContourTree& tree) : m_tree(tree) {}
    // Refuses to run unless the tree owns its source and the source has been emptied, since
    // refilling a group that still holds contours would list them twice.
    bool BeginVisit() override {
        return m_tree.m_ownsSource && m_tree.m_source && m_tree.m_source->IsEmpty();
    }
    bool VisitNode(zdContourTreeNode* node, int) override {
        m_tree.m_source->AddTail(node->Contour());
        return true;
    }

private:
    const zdContourTree& m_tree;
};

// With ownsSource set, the tree takes over the source even if the build fails. An empty source, a
// progress step that answers false, or running out of memory sets m_failed instead of throwing,
// and orientation is then skipped.
zdContourTree::zdContourTree(zdContourGroup* source, bool ownsSource, const zdContourTreeOptions& options,
                             double tolerance, utProgressBar* progress)
    : m_source(source), m_ownsSource(ownsSource), m_tolerance(tolerance), m_diagnostics(options.diagnostics) {
    try {
        m_failed = !Build(options, progress);
    } catch (const std::bad_alloc&) {
        m_failed = true;
    }
    if (!m_failed && options.orient && !options.keepOrientation)
        Orient(m_root->FirstChild(), false);
}

zdContourTree::~zdContourTree() {
    Clear();
}

// Leaves the tree empty, with a node count of zero, so Node answers null and the operations that
// check the root turn away. The source is deleted only if it is owned.
void zdContourTree::Clear() {
    m_root.reset();
    m_nodes.reset();
    m_nodeCount = 0;
    if (m_ownsSource)
        delete m_source;
    m_source = nullptr;
    m_ownsSource = false;
}

// The index is the contour's position in the source at build time, not its place in the tree. Out
// of range answers null.
zdContourTreeNode* zdContourTree::Node(int index) const {
    return index >= 0 && index < m_nodeCount ? &m_nodes[size_t(index)] : nullptr;
}

int zdContourTree::GetOuterCount() const {
    return m_root ? m_root->CountChildren() : 0;
}

bool zdContourTree::Build(const zdContourTreeOptions& options, utProgressBar* progress) {
    if (!m_source || m_source->IsEmpty())
        return false;
    m_root = std::make_unique<zdContourTreeNode>();
    m_nodeCount = m_source->Count();
    m_nodes = std::make_unique<zdContourTreeNode[]>(size_t(m_nodeCount));
    int index = 0;
    for (zdContour* contour : m_source->Contours())
        m_nodes[size_t(index++)].SetContour(contour);

    // Steps the progress bar once per block of kContoursBetweenSteps contours, on the last of the
    // block; a block size of 10 would step at i = 9, 19 and so on. Without a progress bar it
    // always answers true.
    const auto measuring = [progress](int i) {
        return !progress || i % kContoursBetweenSteps != kContoursBetweenSteps - 1 || progress->Step();
    };
    std::vector<double> areas(static_cast<size_t>(m_nodeCount));
    std::vector<int> order(static_cast<size_t>(m_nodeCount));
    for (int i = 0; i < m_nodeCount; ++i) {
        if (!measuring(i))
            return false;
        areas[size_t(i)] = m_nodes[size_t(i)].AbsArea();
        order[size_t(i)] = i;
    }
    // Turns `order` into a map from rank to node index. For nested contours of area 100, 25 and 4,
    // the smallest gets rank 0 and the largest rank 2. Contours of equal area keep source order,
    // so of two identical rings the later one becomes the parent.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return areas[size_t(a)] < areas[size_t(b)]; });

    // Only closed contours can be parents.  An outline's points lie on the curve and the
    // contour's box is made of facet points, which lie within the contour's tolerance of it.
    std::vector<char> closed(static_cast<size_t>(m_nodeCount));
    BoxGrid grid;
    for (int rank = 0; rank < m_nodeCount; ++rank) {
        if (!measuring(rank))
            return false;
        const zdContour* contour = m_nodes[size_t(order[size_t(rank)])].Contour();
        closed[size_t(rank)] = contour->IsClosed();
        // A lone point counts as closed but surrounds nothing.
        if (!closed[size_t(rank)] || contour->IsSinglePoint())
            continue;
        geBox2 box = contour->BoundingBox2D();
        // The box only preselects, so it must not exclude a point that the exact outline test
        // would accept. The margin covers the gap between facet points and curve.
        box.Expand(2.0 * std::max(contour->Tolerance(), m_tolerance));
        grid.Add(rank, box);
    }
    grid.Finish();

    // Candidates come in ascending area, so the first outline that holds the test point belongs to
    // the direct parent. With areas 4, 25 and 100 nested, the smallest tries 25 first and stops
    // there. Contours without a parent, and open ones unless nestOpenContours is set, go under the
    // root.
    for (int rank = 0; rank < m_nodeCount; ++rank) {
        if (progress && !progress->Step())
            return false;
        zdContourTreeNode& node = m_nodes[size_t(order[size_t(rank)])];
        zdContourTreeNode* parent = nullptr;
        if (closed[size_t(rank)] || options.nestOpenContours) {
            const gePoint2 p = node.TestPoint();
            grid.ForEachCandidate(p, rank, [&](int candidate) {
                zdContourTreeNode& other = m_nodes[size_t(order[size_t(candidate)])];
                const zdSampledPolygon* outline = other.GetSampledPolygon(m_tolerance, 0.0);
                if (!outline || !IsInsideOutline(node, p, *outline))
                    return false;
                parent = &other;
                return true;
            });
        }
        (parent ? parent : m_root.get())->AddChild(&node);
    }

    if (options.absorbCrossingOuterContours && m_root->CountChildren() > 1)
        AbsorbCrossingOuterContours();
    // The outlines were needed only for the search, so their memory is released here; later
    // operations sample again when they need one.
    for (int i = 0; i < m_nodeCount; ++i)
        m_nodes[size_t(i)].FreeSampledPolygon();
    return true;
}

// An open contour is judged by its test point alone. For a closed one, say a triangle whose start
// vertex touches the wall, that point is on the outline, so the middle of the first span is tried
// next, then its end, and so on until a point is clearly inside or outside.
bool zdContourTree::IsInsideOutline(const zdContourTreeNode& node, const gePoint2& testPoint,
                                    const zdSampledPolygon& outline) const {
    const zdContour* contour = node.Contour();
    if (!contour || !contour->IsClosed())
        return outline.IsPointInside(testPoint);
    // A closed contour touching the outline at its start (an island touching the wall at a
    // vertex) is placed by the first of its vertices and span middles off the outline, so that
    // where a ring starts does not decide its place.
    const double margin = std::max(outline.Tolerance(), m_tolerance);
    using Location = zdSampledPolygon::Location;
    Location at = outline.Locate(testPoint, margin);
    for (zdSpanPosition pos = contour->GetHeadPosition(); pos && at == Location::OnOutline;) {
        const zdSpan* span = contour->GetNext(pos);
        at = outline.Locate(span->PointAtParameter(0.5, m_tolerance), margin);
        if (at == Location::OnOutline)
            at = outline.Locate(span->EndPoint2D(), margin);
    }
    // Every point on the outline: the same ring twice, decided at the start as before.
    return at == Location::OnOutline ? outline.IsPointInside(testPoint) : at == Location::Inside;
}

// Ties the sampling distance for crossing tests to the contour's size, using the longer side of
// its box. A missing contour or an invalid box gives 0.
double zdContourTree::CrossingSpacing(const zdContourTreeNode* node) const {
    const zdContour* contour = node->Contour();
    if (!contour)
        return 0.0;
    const geBox2 box = contour->BoundingBox2D();
    return box.IsInvalid() ? 0.0 : kZdCrossingSpacingFactor * box.MaxLength();
}

// Moves an outer contour under the next larger one that it crosses. Each contour can only move
// below one later in area order, so no cycle can form. If areas 4, 9 and 25 cross in sequence, 4
// goes under 9, and 9 then goes under 25 and takes 4 along.
void zdContourTree::AbsorbCrossingOuterContours() {
    std::vector<zdContourTreeNode*> outers = m_root->Children();
    std::stable_sort(outers.begin(), outers.end(),
                     [](const auto* a, const auto* b) { return a->AbsArea() < b->AbsArea(); });
    // The parent search sampled these outlines with spacing 0.0. Dropping them lets the crossing
    // test get outlines sampled at CrossingSpacing.
    for (zdContourTreeNode* n : outers)
        n->FreeSampledPolygon();
    const auto isClosed = [](const zdContourTreeNode* n) { return n->Contour() && n->Contour()->IsClosed(); };
    for (size_t i = 0; i < outers.size(); ++i) {
        zdContourTreeNode* a = outers[i];
        if (!isClosed(a))
            continue;
        const geBox2 boxA = a->Contour()->BoundingBox2D();
        for (size_t j = i + 1; j < outers.size(); ++j) {
            zdContourTreeNode* b = outers[j];
            if (!isClosed(b))
                continue;
            // Without overlapping boxes no point of a lies inside b.
            if (!boxA.Intersects(b->Contour()->BoundingBox2D(), true, m_tolerance))
                continue;
            const zdSampledPolygon* outlineA = a->GetSampledPolygon(m_tolerance, CrossingSpacing(a));
            const zdSampledPolygon* outlineB = b->GetSampledPolygon(m_tolerance, CrossingSpacing(b));
            if (!outlineA || !outlineB || !outlineA->CrossesPolygon(*outlineB))
                continue;
            if (a->Parent() == m_root.get()) {
                m_root->RemoveChild(a);
                b->AddChild(a);
            }
            break;
        }
    }
}

// The wanted direction alternates by level. The constructor passes false, so outer contours become
// counterclockwise, their holes clockwise, and islands in those holes counterclockwise again.
void zdContourTree::Orient(zdContourTreeNode* first, bool clockwiseWanted) {
    for (zdContourTreeNode* n = first; n; n = n->NextSibling()) {
        if (zdContour* contour = n->Contour(); contour && contour->IsClockwise() != clockwiseWanted)
            contour->Reverse();
        Orient(n->FirstChild(), !clockwiseWanted);
    }
}

// The walk begins at the root, so visitors also receive that contourless node at depth 0, and
// outer contours come at depth 1. EndVisit runs only if no callback stopped the walk.
bool zdContourTree::Accept(zdContourTreeVisitor& visitor, bool childrenFirst) {
    if (!visitor.BeginVisit())
        return false;
    if (m_root) {
        const bool walked = childrenFirst ? WalkChildrenFirst(m_root.get(), 0, visitor)
                                          : WalkParentsFirst(m_root.get(), 0, visitor);
        if (!walked)
            return false;
    }
    return visitor.EndVisit();
}

bool zdContourTree::SortByHeight(bool descending) {
    if (!m_root)
        return false;
    if (descending)
        m_root->ComputeHeight();
    SortChildrenByHeight(m_root.get(), descending);
    return true;
}

std::unique_ptr<zdContourGroupList> zdContourTree::CreateGroupList() {
    if (!m_root)
        return nullptr;
    auto list = std::make_unique<zdContourGroupList>(true);
    if (!CollectRegions(m_root.get(), 0, false, *list, utSinkOrLog(m_diagnostics)) || list->IsEmpty())
        return nullptr;
    return list;
}

std::unique_ptr<zdContourGroup> zdContourTree::DetachSource() {
    if (!m_ownsSource)
        return nullptr;
    std::unique_ptr<zdContourGroup> source(m_source);
    // Ownership must be given up before Clear, which would otherwise delete the group being
    // returned. The tree is empty afterwards.
    m_ownsSource = false;
    Clear();
    return source;
}

// The source is emptied first because a successful bridge consumes the inner contour, and a group
// still listing it would hold a dead pointer. The contours that survive in the tree are then put
// back children first, followed by those without a node. Outer contours are never joined to each
// other, as joining starts below them.
bool zdContourTree::JoinSameOrientedChildren(double radius, bool searchAllSpans) {
    if (!m_ownsSource || !m_root || !m_source || !m_source->OwnsContours())
        return false;
    // Contours added to the source after the build have no node; they are put back at the end.
    std::unordered_set<const zdContour*> inTree;
    for (int i = 0; i < m_nodeCount; ++i)
        inTree.insert(m_nodes[size_t(i)].Contour());
    std::vector<zdContour*> strangers;
    while (!m_source->IsEmpty()) {
        zdContour* contour = m_source->RemoveHead();
        if (!inTree.count(contour))
            strangers.push_back(contour);
    }
    for (zdContourTreeNode* outer = m_root->FirstChild(); outer; outer = outer->NextSibling())
        JoinChildren(outer, radius, searchAllSpans);
    RefillVisitor refill(*this);
    Accept(refill, true);
    for (zdContour* contour : strangers)
        m_source->AddTail(contour);
    return true;
}

bool zdContourTree::OrderChildrenForMachining(const mcSequencingData* data, const gePoint3& start) {
    if (!m_root)
        return false;
    // Source positions are consulted when no sequencing is given, when its list of types is empty,
    // or when selection order is among the types.
    const bool consultSource =
        !data || data->GetSequenceTypeCount() == 0 || data->HasSequenceType(kSequenceSelectionOrder);
    std::unordered_map<const zdContour*, int> positions;
    if (consultSource && m_source) {
        int position = 0;
        for (const zdContour* contour : m_source->Contours())
            positions.emplace(contour, position++);
    }
    const mcTPO_Point start4(float(start.x), float(start.y), float(start.z), 0.0f);
    try {
        return OrderVisit(m_root.get(), start4, data, consultSource ? &positions : nullptr);
    } catch (const std::bad_alloc&) {
        // Levels handled before memory ran out keep their new order.
        return false;
    }
}

bool zdContourTree::CollectJoinChains(zdContourGroupList* list) {
    if (!m_root || !list)
        return false;
    std::unique_ptr<zdContourGroup> current;
    CollectChains(m_root->FirstChild(), current, *list);
    if (current && !current->IsEmpty())
        list->AddTail(current.release());
    return true;
}

// The copies belong to the returned group and are independent of the tree. A contour that yields
// no copy is skipped, and the answer is null if nothing was copied.
std::unique_ptr<zdContourGroup> zdContourTree::CloneOuterContours() const {
    if (!m_root)
        return nullptr;
    auto group = std::make_unique<zdContourGroup>(true);
    for (const zdContourTreeNode* n = m_root->FirstChild(); n; n = n->NextSibling()) {
        if (const zdContour* contour = n->Contour()) {
            if (std::unique_ptr<zdContour> copy = contour->Clone())
                group->AddTail(std::move(copy));
        }
    }
    return group->IsEmpty() ? nullptr : std::move(group);
}

// Compares pointers, so a clone from CloneOuterContours is not recognised as an outer contour.
bool zdContourTree::IsOuterContour(const zdContour* contour) const {
    if (!m_root || !contour)
        return false;
    for (const zdContourTreeNode* n = m_root->FirstChild(); n; n = n->NextSibling()) {
        if (n->Contour() == contour)
            return true;
    }
    return false;
}

// Keeps only the contours directly under the root. Any other contour in the source is discarded,
// including one added after the build.
bool zdContourTree::DeleteInnerContours() {
    if (!m_root || !m_root->FirstChild() || !m_source)
        return false;
    std::unordered_set<const zdContour*> outer;
    for (zdContourTreeNode* n = m_root->FirstChild(); n; n = n->NextSibling()) {
        n->DetachChildren();
        outer.insert(n->Contour());
    }
    // Nodes let go of their contours before the loop below discards them, so no node is left
    // pointing at a deleted contour.
    for (int i = 0; i < m_nodeCount; ++i) {
        zdContourTreeNode& node = m_nodes[size_t(i)];
        if (!outer.count(node.Contour())) {
            node.DetachChildren();
            node.FreeSampledPolygon();
            node.SetContour(nullptr);
        }
    }
    for (zdContourPosition pos = m_source->GetHeadPosition(); pos;) {
        const zdContourPosition here = pos;
        // GetNext moves `pos` on before the entry at `here` is discarded, which keeps the
        // iteration valid.
        const zdContour* contour = m_source->GetNext(pos);
        if (outer.count(contour))
            continue;
        m_source->DiscardAt(here);
    }
    return true;
}

// Replaces an outer contour by a rectangle when direct children cross it. With an outer box from
// (0,0) to (10,10) and a crossing child from (8,2) to (14,6), the rectangle runs from (0,0) to
// (14,10). Children that don't cross have no influence on its size.
bool zdContourTree::BoxOverlappingOutlines() {
    if (!m_root || !m_root->FirstChild())
        return false;
    for (zdContourTreeNode* n = m_root->FirstChild(); n; n = n->NextSibling()) {
        zdContour* contour = n->Contour();
        if (!contour || !n->HasChildren())
            continue;
        const zdSampledPolygon* outline = n->GetSampledPolygon(m_tolerance, CrossingSpacing(n));
        if (!outline)
            continue;
        geBox2 box = contour->BoundingBox2D();
        bool merged = false;
        for (zdContourTreeNode* c = n->FirstChild(); c; c = c->NextSibling()) {
            const zdSampledPolygon* childOutline = c->GetSampledPolygon(m_tolerance, CrossingSpacing(c));
            if (childOutline && outline->CrossesPolygon(*childOutline)) {
                box.Merge(c->Contour()->BoundingBox2D());
                merged = true;
            }
        }
        if (!merged)
            continue;
        // The cached outline describes the old curve and must go before the contour is rewritten.
        // The contour object itself is kept, so the pointers in the node and the source remain
        // valid.
        n->FreeSampledPolygon();
        contour->RemoveAll();
        // The box was taken before RemoveAll, as the contour has no geometry left to measure. The
        // corners run counterclockwise with y pointing up, whatever the earlier direction, and the
        // last line returns to the first corner to close the ring.
        contour->AppendPoint(box.min.x, box.min.y);
        contour->LineTo(box.max.x, box.min.y);
        contour->LineTo(box.max.x, box.max.y);
        contour->LineTo(box.min.x, box.max.y);
        contour->LineTo(box.min.x, box.min.y);
    }
    return true;
}
