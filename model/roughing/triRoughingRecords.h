#pragma once
// The settings records of a 3D roughing: keyed hints of a machined side, margins around a model,
// the side's own data and a block of machining depths.  Plain values; the roughing manager reads
// them.  Each stored record writes its version first; reading a newer version throws
// WrongVersionError ("<class>::Serialize - wrong version"), short data ArchiveError.
#include "platform/SerialObject.h"
#include "util/utParameterObject.h"

#include <memory>
#include <utility>
#include <vector>

class Archive;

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

    // Version 1: the pair count, then each key (int) and value (double).  Read pairs are appended;
    // those of a key outside 0..4 are dropped.
    void Serialize(Archive& ar);

private:
    std::vector<std::pair<int, double>> m_pairs;
};

// Margins grown around a model's grid (job units).
struct triModelMargins {
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    double storedMargins[2] = {0.0, 0.0}; // kept with the record; nothing reads them
    bool uniform = true;
    double uniformMargin = 0.0;
    bool storedFlags[2] = {false, false}; // the same
    bool HasMargins() const {
        return uniform ? uniformMargin != 0.0 : (xMin != 0.0 || xMax != 0.0 || yMin != 0.0 || yMax != 0.0);
    }
    // Version 2: the six margins, uniform, the uniform margin, the two flags.  Version 1 has no
    // second flag and reads it as true.
    void Serialize(Archive& ar);
};

// A stored block of machining depth settings; no calculation reads it.
struct triMachiningDepths {
    int mode = 0;
    double depths[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    bool flag = true;
    // Version 2: the int, the six depths, the flag; version 1 has no flag and keeps the default.
    void Serialize(Archive& ar);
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

// The settings of one machined side: its hints, a parameter list, the side code and two values.
class triMC_SideData : public SerialObject, public utParameterObject {
    GX_DECLARE_SERIAL(triMC_SideData)
public:
    triMC_HintList hints;
    int side = kSideTop;
    double firstValue = 0.0;
    double homeA = 0.0; // degrees: the A-axis home of the side's toolpath

    // The hint list's form, the parameter list's form, then version 2: the side and the two
    // values.  Version 1 has no second value and takes the first for it.
    void Serialize(Archive& ar) override;
};

// Side data of several sides.  Version 1: the count, then the elements (objects); reading empties
// the array first and skips null elements.
class triMC_SideDataArray : public SerialObject {
    GX_DECLARE_SERIAL(triMC_SideDataArray)
public:
    std::vector<std::unique_ptr<triMC_SideData>> sides;
    void Serialize(Archive& ar) override;
};
