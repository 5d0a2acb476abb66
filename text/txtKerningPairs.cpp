/*
 * Looks up the kerning of a code pair and reads or writes the pair table.
 */
#include "text/txtKerningPairs.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(txtKerningPairs, SerialObject, 1)

namespace {
constexpr int32_t kKerningVersion = 1;
constexpr size_t kKerningRecordBytes = 8;
} // namespace

txtKerningPairs::txtKerningPairs(std::vector<txtKerningPair> pairs, double scale)
    : m_pairs(std::move(pairs)), m_scale(scale) {}

double txtKerningPairs::GetKerning(uint16_t first, uint16_t second) const {
    for (const txtKerningPair& p : m_pairs) {
        // For example, scale 0.01 and amount -50 give -0.5 model units.
        if (p.first == first && p.second == second)
            return m_scale * p.amount;
    }
    return 0.0;
}

void txtKerningPairs::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kKerningVersion << int32_t(m_pairs.size()) << m_scale;
        for (const txtKerningPair& p : m_pairs)
            ar << p.first << p.second << p.amount;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version != kKerningVersion)
        ThrowWrongVersion("txtKerningPairs::Serialize");
    const int32_t count = ar.ReadBoundedCount(0);
    m_scale = ar.ReadFinite("txtKerningPairs::scale");
    // A record takes 2 + 2 + 4 = 8 bytes; the count is checked before the vector is sized from it.
    ar.CheckCount(uint64_t(count), kKerningRecordBytes);
    // Filled separately and moved in last, so a read that throws leaves the old pairs in place.
    std::vector<txtKerningPair> pairs(static_cast<size_t>(count));
    for (txtKerningPair& p : pairs)
        ar >> p.first >> p.second >> p.amount;
    m_pairs = std::move(pairs);
}
