#pragma once
// How far a drawing's block insertions expand, reckoned from the blocks before anything is drawn,
// so that a few kilobytes of nested inserts and row x column arrays announcing billions of
// instances are refused at once instead of after the output budget has filled.  The top-level
// curves but splines count too: a few dozen huge ellipses filled the budget as well.
//
// The figures are lower bounds of what the vectoriser makes (instances it counts, points it emits
// or counts), under its own rules: undrawn layers, missing blocks, zero scales and the depth limit
// draw nothing, and an insert of a block already on the path being drawn draws nothing, followed
// along the same paths the vectoriser takes.  Curves count their fewest points under the scale and
// turn of the inserts that draw them (a large scale cuts ellipses and splines into more chords, an
// uneven one circles, arcs and bulged polyline spans too), so a drawing over a budget here is over
// it when drawn too.
//
// Cost: each block's contents once per (layer it inherits, depth left, blocks of its cycles on the
// path, scale and turn it is drawn at) that is reached, at most kIoMaxExpansionVisits entity
// visits (a spline, counted by sampling it, takes one a point); past that the reckoning counts no
// further, and what it counted so far still stands as a lower bound.
#include "import/ioDxfDrawing.h"
#include "import/ioDxfVectoriser.h"

#include <array>
#include <cstdint>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
    // vectoriser's nesting limit; unitScale and deviation: its scale of the drawing and its chord
    // deviation; pointBudget: its points at most (no curve is counted far past it).
    ioDxfInsertExpansion(const ioDxfDrawing& drawing, std::function<bool(std::string_view)> layerIsDrawn,
                         int maxDepth, double unitScale, double deviation, double pointBudget);

    // The drawing's model space: its inserts, and its other top-level entities but splines; what
    // was counted when the reckoning stopped at its visits.
    ioDxfExpansion OfModelSpace();

private:
    struct Key {
        const ioDxfBlock* block;
        std::string layer;
        int depth;
        // The blocks on the path that share the block's cycles, in address order: only these can
        // be met again below it, so only they change what it draws.
        std::vector<const ioDxfBlock*> pathInPart;
        // The scale and turn the block is drawn at (the linear part of its map), as bits: a
        // hostile drawing's map may hold NaNs, which would break the order.
        std::array<uint64_t, 4> linear;
        bool operator<(const Key& o) const {
            return std::tie(block, depth, layer, linear, pathInPart) <
                   std::tie(o.block, o.depth, o.layer, o.linear, o.pathInPart);
        }
    };
    using Affine = ioDxfVectoriser::Affine;

    // What one insert entity draws at `depth` under the map `t` of its parent; `layer` is its own
    // layer as drawn (its parent's when it lies on layer "0").
    ioDxfExpansion OfInsert(const ioDxfEntity& entity, std::string_view layer, int depth, const Affine& t);
    // What a block's contents draw once, at `depth` under the map `t`, with layer "0" meaning
    // `layer`; the block is the last on the path.
    ioDxfExpansion OfBlock(const ioDxfBlock& block, std::string_view layer, int depth, const Affine& t);
    Key KeyOf(const ioDxfBlock& block, std::string_view layer, int depth, const Affine& t) const;
    // The block an insert draws when any: found, its scales not 0, its insertion point given.
    const ioDxfBlock* DrawnTarget(const ioDxfEntity& e) const;
    void FindCycles();

    const ioDxfDrawing& m_drawing;
    std::function<bool(std::string_view)> m_layerIsDrawn;
    int m_maxDepth;
    double m_unitScale;
    double m_deviation;
    double m_pointBudget;
    long long m_visits = 0;
    bool m_cyclesFound = false;
    // Each block's strongly connected part of the graph of drawn inserts: two blocks share one
    // when each inserts the other through some chain.
    std::unordered_map<const ioDxfBlock*, int> m_part;
    // The blocks being drawn, outermost first, as the vectoriser's path of inserts.
    std::vector<const ioDxfBlock*> m_path;
    std::map<Key, ioDxfExpansion> m_known;
};

// The fewest points the vectoriser makes of one entity other than an insert, drawn under the map t
// (a spline's counted no further than a little past pointBudget).
double ioDxfFewestPoints(const ioDxfEntity& entity, const ioDxfVectoriser::Affine& t, double deviation,
                         double pointBudget);
