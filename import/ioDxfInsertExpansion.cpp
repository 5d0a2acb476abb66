/*
 * Adds up instances and points by walking the blocks instead of drawing them. OfModelSpace hands
 * each drawn insert to OfInsert, which finds the block, works out its map and calls OfBlock;
 * OfBlock walks the contents and goes back to OfInsert for nested inserts. They share the path of
 * blocks being walked, the results already known and the count of visits. FindCycles must have run
 * before the first OfBlock, whose key needs each block's part. The visit count is not reset, so a
 * second reckoning on the same object starts with what the first one left.
 */
#include "import/ioDxfInsertExpansion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

// A line with fewer than two points counts nothing. Inserts give 0 because OfInsert reckons them,
// with their copies and nested contents.
double ioDxfFewestPoints(const ioDxfEntity& e, const ioDxfVectoriser::Affine& t, double deviation,
                         double pointBudget) {
    switch (e.kind) {
    case ioDxfEntityKind::Line:
        return e.points.size() >= 2 ? double(e.points.size()) : 0.0;
    case ioDxfEntityKind::Circle:
    case ioDxfEntityKind::Arc:
        return ioDxfFewestArcPoints(e, t, deviation);
    case ioDxfEntityKind::Ellipse:
        return ioDxfFewestEllipsePoints(e, t, deviation);
    case ioDxfEntityKind::Polyline:
        return ioDxfFewestPolylinePoints(e, t, deviation);
    case ioDxfEntityKind::Spline:
        return ioDxfSplinePoints(e, t, deviation, pointBudget);
    case ioDxfEntityKind::Insert:
        return 0.0;
    }
    return 0.0;
}

// The drawing is held by reference, and pointers to its blocks serve as keys, so it must outlive
// this object and its blocks must not change meanwhile.
ioDxfInsertExpansion::ioDxfInsertExpansion(const ioDxfDrawing& drawing,
                                           std::function<bool(std::string_view)> layerIsDrawn, int maxDepth,
                                           double unitScale, double deviation, double pointBudget)
    : m_drawing(drawing), m_layerIsDrawn(std::move(layerIsDrawn)), m_maxDepth(maxDepth),
      m_unitScale(unitScale), m_deviation(deviation), m_pointBudget(pointBudget) {}

// Accepts an entity of whatever kind and gives null for one that is not an insert, so FindCycles
// can pass a block's contents through unfiltered. The layer is not looked at: FindCycles may
// therefore link blocks through undrawn inserts, which can only make a part larger and the keys
// finer.
const ioDxfBlock* ioDxfInsertExpansion::DrawnTarget(const ioDxfEntity& e) const {
    if (e.kind != ioDxfEntityKind::Insert || !e.insert || e.insert->scaleX == 0.0 ||
        e.insert->scaleY == 0.0 || e.points.empty())
        return nullptr;
    return m_drawing.FindBlock(e.insert->block);
}

// The strongly connected parts of the graph of drawn inserts (Tarjan's algorithm, without
// recursion: a hostile drawing nests blocks thousands deep).
void ioDxfInsertExpansion::FindCycles() {
    // Every block gets an entry, even one without inserts, so the lookups during the walk below
    // add nothing to the map.
    std::unordered_map<const ioDxfBlock*, std::vector<const ioDxfBlock*>> children;
    for (const auto& [key, block] : m_drawing.blocks) {
        std::vector<const ioDxfBlock*>& inserted = children[&block];
        for (const ioDxfEntity& e : block.entities)
            if (const ioDxfBlock* child = DrawnTarget(e))
                inserted.push_back(child);
    }
    struct Visit {
        const ioDxfBlock* block;
        size_t next = 0; // the next of its children to follow
    };
    std::unordered_map<const ioDxfBlock*, int> order, lowest;
    std::vector<const ioDxfBlock*> open;
    std::unordered_set<const ioDxfBlock*> isOpen;
    int counter = 0, part = 0;
    // Gives a block its number on first sight and opens it. For A and B inserting each other,
    // entered from A, A gets 0 and B gets 1; B then finds A open and its lowest becomes 0, so B
    // closes no part. Back at A, lowest and order are both 0, and A and B leave the stack together
    // as one part.
    const auto enter = [&](const ioDxfBlock* block, std::vector<Visit>& visits) {
        order[block] = lowest[block] = counter++;
        open.push_back(block);
        isOpen.insert(block);
        visits.push_back({block});
    };
    for (const auto& [key, root] : m_drawing.blocks) {
        if (order.count(&root))
            continue;
        std::vector<Visit> visits;
        enter(&root, visits);
        while (!visits.empty()) {
            const ioDxfBlock* block = visits.back().block;
            const std::vector<const ioDxfBlock*>& next = children[block];
            if (visits.back().next < next.size()) {
                // The position is advanced before enter is called, because enter pushes onto
                // visits and may move its elements.
                const ioDxfBlock* child = next[visits.back().next++];
                if (!order.count(child))
                    enter(child, visits);
                else if (isOpen.count(child))
                    lowest[block] = std::min(lowest[block], order[child]);
                continue;
            }
            visits.pop_back();
            // Hands the result up to the block that inserted this one, as the return from a
            // recursive call would.
            if (!visits.empty())
                lowest[visits.back().block] = std::min(lowest[visits.back().block], lowest[block]);
            // The block reaches one numbered earlier, so it stays open until that one closes the
            // part.
            if (lowest[block] != order[block])
                continue;
            const ioDxfBlock* member = nullptr;
            do {
                member = open.back();
                open.pop_back();
                isOpen.erase(member);
                m_part[member] = part;
            } while (member != block);
            ++part;
        }
    }
}

ioDxfExpansion ioDxfInsertExpansion::OfModelSpace() {
    ioDxfExpansion total;
    Affine top; // as the vectoriser starts: the drawing's units scaled to the job's
    top.a = m_unitScale;
    top.e = m_unitScale;
    for (const ioDxfEntity& e : m_drawing.entities) {
        // Once the visits are spent the nested figures are cut short anyway, so the total so far
        // is returned as the lower bound.
        if (m_visits > kIoMaxExpansionVisits)
            break;
        if (e.paperSpace || !m_layerIsDrawn(e.layer))
            continue;
        if (e.kind == ioDxfEntityKind::Insert) {
            const ioDxfExpansion one = OfInsert(e, e.layer, 0, top);
            total.instances += one.instances;
            total.points += one.points;
        } else if (e.kind != ioDxfEntityKind::Spline) {
            // A count in closed form; a spline is counted by sampling it, which drawing it would
            // then do a second time.
            total.points += ioDxfFewestPoints(e, top, m_deviation, m_pointBudget);
        }
    }
    return total;
}

ioDxfExpansion ioDxfInsertExpansion::OfInsert(const ioDxfEntity& e, std::string_view layer, int depth,
                                              const Affine& t) {
    if (depth >= m_maxDepth)
        return {};
    // A block already on the path draws nothing, which is what ends the recursion for blocks that
    // insert themselves through others.
    const ioDxfBlock* block = DrawnTarget(e);
    if (!block || std::find(m_path.begin(), m_path.end(), block) != m_path.end())
        return {};
    if (!m_cyclesFound) {
        // Only once an insert is drawn: most drawings read have none in model space.
        FindCycles();
        m_cyclesFound = true;
    }
    // Rows or columns of 0 or less count as 1, so 3 columns and 0 rows make 3 copies. Multiplying
    // as doubles keeps 100000 by 100000 from overflowing an int.
    const double copies = double(std::max(1, e.insert->columns)) * double(std::max(1, e.insert->rows));
    // The block's scale and turn, as the vectoriser maps it; every copy of an array shares them.
    const ioDxfInsertData& insert = *e.insert;
    const double angle = insert.rotationDegrees * std::numbers::pi / 180.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    Affine local;
    // The scale comes before the turn: with scales 2 and 3 and a turn of 90 degrees, the x axis
    // maps to (0, 2) and the y axis to (-3, 0), apart from rounding.
    local.a = cs * insert.scaleX;
    local.b = -sn * insert.scaleY;
    local.d = sn * insert.scaleX;
    local.e = cs * insert.scaleY;
    Affine inner = local.Then(ioOcsToWcs(e.normal, 0.0)).Then(t);
    // Where a copy lies changes how many points it makes only by rounding (a spline's samples are
    // tested against their chords where they lie).
    inner.c = inner.f = 0.0;
    // The block must be on the path before OfBlock runs, since KeyOf reads the path and nested
    // inserts are tested against it.
    m_path.push_back(block);
    const ioDxfExpansion drawn = OfBlock(*block, layer, depth + 1, inner);
    m_path.pop_back();
    // Each copy is one instance plus those nested in it: 3 copies of a block that draws 2
    // instances and 10 points give 9 instances and 30 points.
    return {copies * (1.0 + drawn.instances), copies * drawn.points};
}

// Gathers what can change a block's result. Comparing bits keeps 0.0 and -0.0 apart, which costs a
// second walk but no wrong answer. The offset is left out because OfInsert clears it, so copies at
// different places share a result.
ioDxfInsertExpansion::Key ioDxfInsertExpansion::KeyOf(const ioDxfBlock& block, std::string_view layer,
                                                      int depth, const Affine& t) const {
    Key key{&block,
            std::string(layer),
            depth,
            {},
            {std::bit_cast<uint64_t>(t.a), std::bit_cast<uint64_t>(t.b), std::bit_cast<uint64_t>(t.d),
             std::bit_cast<uint64_t>(t.e)}};
    // Throws if FindCycles has not run; after it, every block of the drawing has a part.
    const int part = m_part.at(&block);
    for (const ioDxfBlock* onPath : m_path)
        if (m_part.at(onPath) == part)
            key.pathInPart.push_back(onPath);
    // Only which blocks are on the path matters, not their order, so sorting lets different orders
    // meet on one key.
    std::sort(key.pathInPart.begin(), key.pathInPart.end());
    return key;
}

ioDxfExpansion ioDxfInsertExpansion::OfBlock(const ioDxfBlock& block, std::string_view layer, int depth,
                                             const Affine& t) {
    Key key = KeyOf(block, layer, depth, t);
    // A known block takes no visits. Thirty blocks in a chain, each inserting the next twice at
    // the same map and layer, stand for over a billion instances but take only 58 visits to
    // inserts, if the depth limit allows them.
    if (const auto it = m_known.find(key); it != m_known.end())
        return it->second;
    ioDxfExpansion sum;
    for (const ioDxfEntity& e : block.entities) {
        if (++m_visits > kIoMaxExpansionVisits)
            return sum; // cut short: less than the block draws, still a lower bound
        const bool onLayerZero = e.layer.empty() || e.layer == "0";
        // Contents on layer "0" or without a layer take the insert's layer, which is then passed
        // down to nested inserts; other contents keep their own. With no layer to inherit, the
        // entity's own name stands.
        const std::string_view own = onLayerZero && !layer.empty() ? layer : std::string_view(e.layer);
        if (!m_layerIsDrawn(own))
            continue;
        if (e.kind == ioDxfEntityKind::Insert) {
            const ioDxfExpansion inner = OfInsert(e, own, depth, t);
            sum.instances += inner.instances;
            sum.points += inner.points;
        } else {
            const double points = ioDxfFewestPoints(e, t, m_deviation, m_pointBudget);
            sum.points += points;
            if (e.kind == ioDxfEntityKind::Spline)
                m_visits += (long long)points; // counted by sampling it: each point is work
        }
    }
    if (m_visits > kIoMaxExpansionVisits)
        return sum; // a block below was cut short: not what this one draws
    // Stored only after a complete walk, as a partial sum would be reused as if it were the
    // block's full figure.
    m_known.emplace(std::move(key), sum);
    return sum;
}
