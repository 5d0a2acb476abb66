#pragma once
// Winged-edge records of a computed Voronoi diagram, in kernel coordinates.

enum class zdSiteType : int { Segment = 0, Arc = 1, Point = 2 };

// Three integers a caller keeps with a point or segment site (the curve library's side flag and curve
// identifiers); the kernel only carries them through the input repair.
struct zdSiteData {
    int side = 0;
    int curve1 = -1;
    int curve2 = -1;
};

struct VNode {
    double x = 0.0;
    double y = 0.0;
    double clearance = 0.0;
    int edge = -1;  // one incident edge
    int point = -1; // input point at the node, -1 for none
    bool deleted = false;
    bool standIn = false; // the far end of an unbounded edge, standing in for infinity
};

struct VEdge {
    int start = -1;
    int end = -1;
    int left = -1; // site index into the kernel's points or segments, by type
    int right = -1;
    zdSiteType leftType = zdSiteType::Point;
    zdSiteType rightType = zdSiteType::Point;
    int ccwStart = -1; // neighbours around the start node, -1 for none
    int cwStart = -1;
    int ccwEnd = -1; // neighbours around the end node
    int cwEnd = -1;
    bool infinite = false; // runs off to infinity; its far node is a stand-in
    bool deleted = false;
};

struct VPoint {
    double x = 0.0;
    double y = 0.0;
    int arc = -1;
    int edge = -1; // one edge of the site's cell, -1 for none
    zdSiteData data;
};

struct VSegment {
    int start = -1; // point indices
    int end = -1;
    double a = 0.0, b = 0.0, c = 0.0; // a x + b y + c, positive on the left, (a, b) of unit length
    int arc = -1;
    int edge = -1; // one edge of the site's cell, -1 for none
    zdSiteData data;
    bool twoSided = false; // the region lies on both sides (a piece of side shared by two outlines)
};

// An input arc that reaches the diagram as tagged chords: its circle, in kernel coordinates after
// ComputeVD (world coordinates before).
struct VArc {
    double x = 0.0; // centre
    double y = 0.0;
    double radius = 0.0;
    int orientation = 1; // +1 anticlockwise, -1 clockwise
};
