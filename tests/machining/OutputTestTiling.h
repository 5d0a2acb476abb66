/*
 * Shares a stream of moves among strips lying side by side along X. While counting, a tile accepts
 * every call and only tallies the moves that end in its strip; otherwise it passes calls on to the
 * target, which must be set first. The tiling owns its tiles and lends out raw pointers that last
 * as long as it does.
 */
#pragma once
// A tiling for tests: tiles side by side along X, each passing on the moves that end in it.
#include "machining/mcOutputTiling.h"

#include <memory>
#include <vector>

class XRangeTile : public mcOutputTile {
public:
    XRangeTile(int number, double fromX, double toX) : m_number(number), m_from(fromX), m_to(toX) {}

    void SetTarget(mcToolpathOutput* target) override { m_target = target; }
    // Turning counting on starts the tally afresh; turning it off keeps it, so HasCounted still
    // answers afterwards.
    void SetCounting(bool counting) override {
        m_counting = counting;
        if (counting)
            m_counted = 0;
    }
    bool HasCounted() const override { return m_counted > 0; }
    QString GetName() const override { return QStringLiteral("T%1").arg(m_number); }

    // Arcs are refused whatever the target takes, and without a target nothing is supported.
    bool SupportsFeature(int32_t feature) const override {
        return feature != kFeatureArcs && m_target && m_target->SupportsFeature(feature);
    }
    bool BeginOutput(mcToolpathOutputInfo* record, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override {
        return m_counting || (m_target && m_target->BeginOutput(record, toolpath, parameters));
    }
    bool BeginToolpath(mcToolpathOutputInfo* record) override {
        return m_counting || (m_target && m_target->BeginToolpath(record));
    }
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override {
        // The range is half open: with width 50, a move ending at X 50 belongs to the second tile
        // alone.
        const bool inside = move->x >= m_from && move->x < m_to;
        if (m_counting) {
            m_counted += inside ? 1 : 0;
            return true;
        }
        // A move outside the strip is skipped but reported as success, so the run goes on.
        return !inside || (m_target && m_target->OutputMove(move, forcePosition));
    }
    bool EndOutput() override { return m_counting || (m_target && m_target->EndOutput()); }

private:
    int m_number;
    double m_from, m_to;
    mcToolpathOutput* m_target = nullptr;
    bool m_counting = false;
    int m_counted = 0;
};

class XRangeTiling : public mcOutputTiling {
public:
    // Tiles of the given width from X = 0.
    XRangeTiling(int count, double width) {
        for (int i = 0; i < count; ++i)
            m_tiles.push_back(std::make_unique<XRangeTile>(i + 1, i * width, (i + 1) * width));
    }
    bool IsTileToolpaths() const override { return m_on; }
    int GetTileCount() const override { return int(m_tiles.size()); }
    mcOutputTile* GetTile(int index) override { return m_tiles.at(size_t(index)).get(); }
    void SetOn(bool on) { m_on = on; }

private:
    std::vector<std::unique_ptr<XRangeTile>> m_tiles;
    bool m_on = true;
};
