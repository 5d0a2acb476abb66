#pragma once
// An independent cut check for G-code programs: replays the canonical moves that LinuxCNC's rs274
// read from a program (Rs274Runner) into a height grid of its own, stamping the tool's shape at
// every sample along each move, and answers how deep the material was cut where.  It shares no
// code with the program's own simulation: a fault there cannot hide a fault here.  Test support
// only.
//
// Units are the program's.  The grid starts flat at the surface height; a cut only ever lowers a
// cell.  Cost: cells in the tool's footprint for every sample, samples every half cell along the
// moves.
#include "Rs274Runner.h"

#include <algorithm>
#include <functional>
#include <vector>

// A rotationally symmetric cutter: the height of its edge above the tip at a distance from its
// axis.  A V-bit rises by `slope` per unit of radius from a flat of `flatRadius`; an end mill has
// slope 0; a ball nose is a sphere of `radius` (ball set); a radiused end mill rounds an end mill's
// bottom edge by `corner`.  Any other shape is given as `profile`: its edge heights at multiples of
// `profileStep` from the axis (the last at or past `radius`), never falling outwards, straight
// between them.
struct GougeTool {
    double radius = 0.0;
    double flatRadius = 0.0;
    double slope = 0.0;
    bool ball = false;
    double corner = 0.0;
    std::vector<double> profile{};
    double profileStep = 0.0;
    double EdgeHeight(double distance) const;
    // How far from the axis the tool's edge stays below `depth` above its tip (at most its radius);
    // a profile must never fall outwards.
    double Reach(double depth) const;
    static GougeTool EndMill(double diameter) { return {diameter / 2.0, diameter / 2.0, 0.0}; }
    static GougeTool BallNose(double diameter) { return {diameter / 2.0, 0.0, 0.0, true}; }
    // angle: included, degrees.
    static GougeTool VBit(double angle, double diameter);
};

class GougeGrid {
public:
    // The box x0..x1, y0..y1 in cells of `cell`, flat at `surface`.
    GougeGrid(double x0, double y0, double x1, double y1, double cell, double surface = 0.0);

    // Cuts the feeds and arcs (rapids too: a rapid through material is a gouge as well) from
    // `start` on.
    void Replay(const std::vector<Rs274Motion>& motions, const GougeTool& tool, double startX, double startY,
                double startZ);
    // Stamps the tool with its tip at (x, y, z).
    void Stamp(const GougeTool& tool, double x, double y, double z);

    double HeightAt(double x, double y) const;
    // The height the moves leave at exactly (x, y), from the moves themselves rather than the
    // cells: the lowest the tool's edge comes there along each move (arcs followed within a
    // thousandth of the cell).  Exact for end mills; other tools are sampled finely.
    static double LowestAt(const std::vector<Rs274Motion>& motions, const GougeTool& tool, double x, double y,
                           double surface);
    // Cell centres and count, for callers that keep a field of their own on the same cells.
    int CellsX() const { return m_nx; }
    int CellsY() const { return m_ny; }
    double CellX(int i) const { return m_x0 + (i + 0.5) * m_cell; }
    double CellY(int j) const { return m_y0 + (j + 0.5) * m_cell; }
    double Cell() const { return m_cell; }
    double Surface() const { return m_surface; }

    struct Worst {
        int cells = 0;       // cells cut deeper than the limit
        double excess = 0.0; // the deepest cut below the limit (positive)
        double x = 0.0, y = 0.0;
    };
    // Cells whose centre `where` selects cut below limit(x, y) - tolerance.
    Worst CutBelow(const std::function<bool(double, double)>& where,
                   const std::function<double(double, double)>& limit, double tolerance) const;

    // Cells whose centre `where` selects left above limit(x, y) + tolerance: material the cut
    // should have removed (excess: the height above the limit).
    Worst LeftAbove(const std::function<bool(double, double)>& where,
                    const std::function<double(double, double)>& limit, double tolerance) const;

    // From now on every cell keeps the deepest bite the tool took into it: the most material one
    // stamp (one sample of a move, or a whole level move) removed there, a cell or more inside
    // the tool's reach.  A pass that cuts no
    // deeper than its step below the last pass bites at most that step; a plunge or ramp that
    // overshoots its pass bites more.  Costs a second float per cell.
    void WatchBites();
    // Cells whose deepest bite exceeds `limit` (excess: the bite beyond it).
    Worst BitDeeperThan(double limit) const;

private:
    void Segment(const GougeTool& tool, double ax, double ay, double az, double bx, double by, double bz);
    void Level(const GougeTool& tool, double ax, double ay, double bx, double by, double z);
    // `distance`: of the cell from the tool's axis.  Bites are kept a cell inside the tool's
    // reach: a sloped move is stamped at samples half a cell apart, which may miss a cell at the
    // rim that a later level move sweeps exactly, a bite no cut took.
    void Lower(size_t cell, float height, double distance, double reach) {
        float& h = m_heights[cell];
        if (height < h) {
            if (!m_bites.empty() && distance <= reach - m_cell)
                m_bites[cell] = std::max(m_bites[cell], h - height);
            h = height;
        }
    }

    double m_x0, m_y0, m_cell, m_surface;
    int m_nx, m_ny;
    std::vector<float> m_heights;
    std::vector<float> m_bites; // empty unless watched
};
