#pragma once
// The job's ordering options as the geometry code reads them: which ordering strategies the
// optimiser tries.  The toolpath record of the same name carries more (it is a parameter record
// of the toolpath forms); these are the fields the contour orderings need.
#include <cstddef>
#include <vector>

// Ordering strategies, as the ordering page of the toolpath forms sets them.
enum mcSequenceType : int {
    kSequenceLeftToRight = 0,
    kSequenceBottomToTop = 2,
    kSequenceGrid = 6,
    kSequenceShortestPath = 8,
    // Keep the order in which the vectors were selected.
    kSequenceSelectionOrder = 10
};

class mcSequencingData {
public:
    mcSequencingData() = default;

    int GetSequenceTypeCount() const { return int(m_types.size()); }
    int GetSequenceType(int index) const { return m_types.at(std::size_t(index)); }
    const std::vector<int>& SequenceTypes() const { return m_types; }
    bool HasSequenceType(int type) const;
    // Appended in the order the strategies are tried; a type already listed is not added twice.
    void AddSequenceType(int type);
    void ClearSequenceTypes() { m_types.clear(); }

private:
    std::vector<int> m_types;
};
