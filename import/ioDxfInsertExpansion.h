#pragma once
// How far a drawing's block insertions expand, reckoned from the blocks before anything is drawn,
// so that a few kilobytes of nested inserts and row x column arrays announcing billions of
// instances are refused at once instead of after the output budget has filled.
//
// The figures are lower bounds of what the vectoriser makes (instances it counts, points it emits
// or counts), under its own rules: undrawn layers, missing blocks, zero scales and the depth limit
// draw nothing; inside a block, an insert of a block on a cycle of inserts with it counts nothing
// (the path check refuses it on some paths), every other insert counts what its block draws.  Curves count
// their fewest points, so a drawing over a budget here is over it when drawn too.
//
// Cost: each block's contents once per (layer it inherits, depth left) that is reached, at most
// kIoMaxExpansionVisits entity visits; past that the reckoning gives up (nothing refused here).
#include "import/ioDxfDrawing.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

// Entity visits the reckoning may take before it gives up.
inline constexpr long long kIoMaxExpansionVisits = 2'000'000;

struct ioDxfExpansion {
    // Doubles: a hostile drawing's figures pass any integer (they saturate at infinity).
    double instances = 0.0;
    double points = 0.0;
};

class ioDxfInsertExpansion {
public:
    // layerIsDrawn: whether entities of that (effective) layer are drawn.  maxDepth: the
    // vectoriser's nesting limit.
    ioDxfInsertExpansion(const ioDxfDrawing& drawing, std::function<bool(std::string_view)> layerIsDrawn,
                         int maxDepth);

    // The top-level inserts of the drawing's model space; zero when the reckoning gave up.
    ioDxfExpansion OfModelSpaceInserts();

private:
    struct Key {
        const ioDxfBlock* block;
        std::string layer;
        int depth;
        bool operator<(const Key& o) const {
            return std::tie(block, depth, layer) < std::tie(o.block, o.depth, o.layer);
        }
    };

    // What one insert entity draws at `depth`; `layer` is its own layer as drawn (its parent's
    // when it lies on layer "0").
    ioDxfExpansion OfInsert(const ioDxfEntity& entity, std::string_view layer, int depth);
    // What a block's contents draw once, at `depth`, with layer "0" meaning `layer`.
    ioDxfExpansion OfBlock(const ioDxfBlock& block, std::string_view layer, int depth);
    // The block an insert draws when any: found, its scales not 0, its insertion point given.
    const ioDxfBlock* DrawnTarget(const ioDxfEntity& e) const;
    void FindCycles();

    const ioDxfDrawing& m_drawing;
    std::function<bool(std::string_view)> m_layerIsDrawn;
    int m_maxDepth;
    long long m_visits = 0;
    bool m_cyclesFound = false;
    // Each block's strongly connected part of the graph of drawn inserts: two blocks share one
    // when each inserts the other through some chain.
    std::unordered_map<const ioDxfBlock*, int> m_part;
    std::map<Key, ioDxfExpansion> m_known;
};

// The fewest points the vectoriser makes of one entity other than an insert.
double ioDxfFewestPoints(const ioDxfEntity& entity);
