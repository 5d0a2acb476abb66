#pragma once
// Costs of places already measured while one copy moves: the other copies stand still meanwhile,
// so a place's cost is the same whenever it is measured, and the search, which often comes back
// to a place it tried, need not measure it again.  A cost measured against a bound is whole when
// below it; otherwise it may be partial, but no more than the whole.  The table is small enough to
// stay in the cache: a place keeps its slot until another place takes it, and then is measured
// again when it comes back.  Clear before each move (and turn): what was measured before it is
// forgotten.
#include <clipper.hpp>

#include <algorithm>
#include <vector>

class nestMeasuredCosts {
public:
    struct Known {
        double cost = 0.0; // the whole cost, or no more than it when not whole
        bool whole = false;
    };

    nestMeasuredCosts() : m_slots(kSlots) {}

    void Clear() {
        if (++m_stamp == 0) { // the stamps wrapped round: the old ones could look current
            std::fill(m_slots.begin(), m_slots.end(), Slot());
            m_stamp = 1;
        }
    }
    // What was kept for the place since the last Clear; null when nothing is.
    const Known* Find(const ClipperLib::IntPoint& at) const {
        const Slot& slot = m_slots[Hash(at)];
        return slot.stamp == m_stamp && slot.at == at ? &slot.known : nullptr;
    }
    // The place's cost as measured against `bound`: whole when below it.
    void Keep(const ClipperLib::IntPoint& at, double cost, double bound) {
        // Field by field: a whole slot built aside and copied in was read back before its parts
        // were written, which stalled the copy.
        Slot& slot = m_slots[Hash(at)];
        slot.at = at;
        slot.known.cost = cost;
        slot.known.whole = cost < bound;
        slot.stamp = m_stamp;
    }

private:
    static constexpr size_t kSlots = 512; // a power of two
    struct Slot {
        ClipperLib::IntPoint at;
        Known known;
        unsigned stamp = 0;
    };
    static size_t Hash(const ClipperLib::IntPoint& at) {
        const unsigned long long h = (static_cast<unsigned long long>(at.X) * 0x9E3779B97F4A7C15ull) ^
                                     (static_cast<unsigned long long>(at.Y) * 0xC2B2AE3D27D4EB4Full);
        return size_t(h ^ (h >> 29)) % kSlots;
    }

    std::vector<Slot> m_slots;
    unsigned m_stamp = 1; // the slots kept since the last Clear carry it
};
