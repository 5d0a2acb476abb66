#pragma once
// How many pairs of copies a kick of a stuck pile makes trade places.  A kick that does not come
// apart is followed by one that trades half as many pairs, one that does by one that trades twice
// as many, between one and the most: a tight pile of awkward parts hardly ever came apart after
// four trades and spent the rest of its budget on kicks that failed, where one trade lets it come
// apart about one kick in four.
#include <algorithm>

class nestKickStrength {
public:
    explicit nestKickStrength(int mostTrades) : m_most(std::max(1, mostTrades)), m_trades(m_most) {}

    int Trades() const { return m_trades; }
    void After(bool cameApart) {
        m_trades = cameApart ? std::min(m_most, 2 * m_trades) : std::max(1, m_trades / 2);
    }

private:
    int m_most;
    int m_trades;
};
