#pragma once
// A font's kerning pairs: (first code, second code, amount in font units), scaled to model
// units on look-up.  Look-up is a linear search in stored order (the first matching record
// wins); fonts hold a few hundred pairs at most.
//
// Archive form (class "txtKerningPairs", schema 1), version 1: int32 version, int32 count,
// double scale, then count records of uint16 first, uint16 second, int32 amount.
#include "platform/SerialObject.h"

#include <cstdint>
#include <vector>

struct txtKerningPair {
    uint16_t first = 0;
    uint16_t second = 0;
    int32_t amount = 0; // font units; negative brings the pair closer
};

class txtKerningPairs : public SerialObject {
    GX_DECLARE_SERIAL(txtKerningPairs)
public:
    // Empty, scale 1 (for reading).
    txtKerningPairs() = default;
    // scale: model units per font unit.
    txtKerningPairs(std::vector<txtKerningPair> pairs, double scale);

    void Serialize(Archive& ar) override;

    // scale x the amount of the first record for the pair; 0 without one.
    double GetKerning(uint16_t first, uint16_t second) const;
    int Count() const { return int(m_pairs.size()); }
    double Scale() const { return m_scale; }
    const std::vector<txtKerningPair>& Pairs() const { return m_pairs; }

private:
    std::vector<txtKerningPair> m_pairs;
    double m_scale = 1.0;
};
