#pragma once
// The nearest element start to a point, among the groups not yet removed: a kd-tree over the
// starts' XY with live counts, for the nearest-cell walk of the grid ordering.  Distances are
// squared 3D distances computed in float exactly as the grid compares them; among equal
// distances the lowest group number wins, so the answer is the one a full scan in group order
// gives.  Building costs O(n log n); a query typically O(log n); removing a group O(k log n)
// for its k starts.
#include "geometry/mcTPO_Segment.h"

#include <vector>

class mcTPO_StartIndex {
public:
    struct Entry {
        mcTPO_Point start;
        int group = 0;
    };
    // The group count bounds the group numbers, which must lie in [0, groupCount).  Starts
    // without finite XY are left out: no finite distance can be measured to them.
    mcTPO_StartIndex(std::vector<Entry> entries, int groupCount);

    // The group holding the nearest live start whose squared distance lies below `bound`;
    // -1 when there is none.
    int NearestGroup(const mcTPO_Point& point, double bound) const;
    void RemoveGroup(int group);

    // The squared 3D distance the grid ordering compares, in float.
    static float Distance2(const mcTPO_Point& a, const mcTPO_Point& b);

private:
    struct Node {
        double minX, minY, maxX, maxY;
        int first, last; // entry range [first, last)
        int left = -1, right = -1, parent = -1;
        int live = 0;
    };
    int Build(int first, int last, int parent);
    void Search(int node, const mcTPO_Point& point, float& bestDistance, int& bestGroup) const;
    static double BoxDistance2(const Node& node, const mcTPO_Point& point);

    std::vector<Entry> m_entries; // in tree order
    std::vector<bool> m_alive;
    std::vector<int> m_leafOf; // leaf node of each entry
    std::vector<std::vector<int>> m_entriesOfGroup;
    std::vector<Node> m_nodes;
};
