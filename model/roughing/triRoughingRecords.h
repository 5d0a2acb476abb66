#pragma once
// The settings records of a 3D roughing: keyed hints of a machined side, margins around a model
// and the side's own data.  Plain values; the roughing manager reads them.
#include <utility>
#include <vector>

// Keys 0..4 are valid; key 4 asks that undefined cells become the base level.
class triMC_HintList {
public:
    static constexpr int kFillUndefinedKey = 4;
    static bool IsValidKey(int key) { return key >= 0 && key <= 4; }

    bool GetHint(int key, double* value) const {
        for (const auto& [k, v] : m_pairs)
            if (k == key) {
                if (value)
                    *value = v;
                return true;
            }
        return false;
    }
    void SetHint(int key, double value) {
        for (auto& [k, v] : m_pairs)
            if (k == key) {
                v = value;
                return;
            }
        m_pairs.emplace_back(key, value);
    }
    void CopyHints(const triMC_HintList& other) {
        for (const auto& [k, v] : other.m_pairs)
            SetHint(k, v);
    }
    void RemoveAll() { m_pairs.clear(); }
    int Count() const { return int(m_pairs.size()); }

private:
    std::vector<std::pair<int, double>> m_pairs;
};

// Margins grown around a model's grid (job units).
struct triModelMargins {
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    bool uniform = true;
    double uniformMargin = 0.0;
    bool HasMargins() const {
        return uniform ? uniformMargin != 0.0 : (xMin != 0.0 || xMax != 0.0 || yMin != 0.0 || yMax != 0.0);
    }
};

// Side codes of a machined side.
enum triSide : int {
    kSideNone = -1,
    kSideTop = 0,
    kSideBottom = 1,
    kSideFront = 2,
    kSideBack = 3,
    kSideRotary = 4
};

struct triMC_SideData {
    triMC_HintList hints;
    int side = kSideTop;
    double firstValue = 0.0;
    double homeA = 0.0; // degrees: the A-axis home of the side's toolpath
};
