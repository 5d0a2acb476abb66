// Random texture jobs written through a shipped post-processor and read back by LinuxCNC's
// interpreter: in millimetres and inches, Z zero on the top, half way or on the table, the XY
// datum at any corner or the centre, over rectangles, circles, letters, stars with islands and
// several regions (or the whole block), with and without a boundary offset and a start depth,
// random stroke settings and spreads, every allowed kind of tool, and some jobs that cut the
// selected vectors themselves as the pattern.  From the moves read
// back: every cut stays inside the boundary (inset by its offset) or on the pattern's vectors, no
// cut goes below the start depth by more than the nominal depth, every stroke begins and ends at
// the start depth and dips no steeper than its shape allows, rapids run at the safe Z (or straight
// down above the cut), and the strokes leave no gap inside the area wider than the rows' spacing
// and their sideways spread.
//
// Each job has its own seed from its index.  GRAVIX_TEXTURE_CASES (a number) runs that many jobs
// instead of the few that keep CI fast and prints the figures; GRAVIX_TEXTURE_ONLY (an index) runs
// that job alone and prints it.  GRAVIX_PROPERTY_SEED (a number other than 0) draws other jobs.
#include "CalcJobSupport.h"
#include "CalcPostSupport.h"
#include "support/ShippedPosts.h"

#include "calc/calcTexture.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcTextureParameterData.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "machining/mcVBitTool.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "text/txtChar.h"
#include "text/txtTtfFont.h"
#include "util/utParameterList.h"
#include "util/utRandom.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <sstream>

namespace calcTexturePropertyTest {

namespace {

// Jobs in the CI run: each costs a run of the interpreter.
constexpr int kCiCases = 24;
// The block, mm: shapes are drawn within 10..90 x 10..70.
constexpr double kBlockWidthMM = 100.0, kBlockHeightMM = 80.0, kBlockThicknessMM = 20.0;
// About how many strokes a job may cut: beyond it the stroke length and stepover are scaled up, so
// that a thousand jobs read back in minutes.
constexpr double kMostStrokes = 2500.0;
// The float moves and heights: checks allow this much more, mm.
constexpr double kSlackMM = 0.0002;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_TEXTURE_CASES", kCiCases);
}
int OnlyCase() {
    return PropertyOnlyCase("GRAVIX_TEXTURE_ONLY");
}

enum class ToolKind { EndMill, RadiusedEndMill, VBit, BallNose, Engraving, Count };
const char* ToolName(ToolKind k) {
    static const char* names[] = {"end mill", "radiused end mill", "V-bit", "ball nose", "engraving"};
    return names[int(k)];
}

enum class AreaKind { Block, Rectangle, Circle, LetterO, LetterD, Star, Regions, Pattern, Glyph, Count };
const char* AreaName(AreaKind k) {
    static const char* names[] = {"whole block", "rectangle", "circle",  "letter O", "letter D",
                                  "star",        "regions",   "pattern", "glyph"};
    return names[int(k)];
}

struct TextureJob {
    bool inMM = true;
    int zOrigin = Z_TOP;
    // The block's XY datum and where its lower-left corner lies: the selection is drawn with the
    // block's corner at the origin and moved by it; the checks move the program back.
    int xyOrigin = BLC;
    gePoint2 corner{0, 0};
    AreaKind area = AreaKind::Block;
    std::unique_ptr<zdContourGroup> selection; // job units; null: none
    mcTextureParameterData record{utJobContext::Millimetres()};
    ToolKind tool = ToolKind::EndMill;
    double diameter = 6.0; // job units
    std::string post;
    unsigned textureSeed = 1;
    double U(double mm) const { return inMM ? mm : mm / 25.4; }
    double Tol() const { return U(0.001); }
    std::string Describe() const {
        std::ostringstream text;
        const mcTextureParameterData& r = record;
        text << AreaName(area) << ", " << (inMM ? "mm" : "inch")
             << (zOrigin == Z_TOP      ? ", Z top"
                 : zOrigin == Z_CENTRE ? ", Z centre"
                                       : ", Z table")
             << ", XY datum " << xyOrigin << ", " << ToolName(tool) << " " << diameter << ", " << post
             << "; length " << r.Length.GetValue() << " x" << r.Length.MinRatio() << ", depth "
             << r.Depth.GetValue() << " x" << r.Depth.MinRatio() << ", stepover " << r.Stepover.GetValue()
             << " +" << r.Stepover.MaxRatio() << ", overlap " << r.Overlap.GetValue() << " x"
             << r.Overlap.MinRatio() << ", angle " << r.Angle.GetValue() << ", start " << r.StartDepth
             << ", offset " << r.BoundaryOffsetDist;
        return text.str();
    }
};

// ---- Shapes, drawn in mm ------------------------------------------------------------------------

std::unique_ptr<zdContour> Circle(double cx, double cy, double r) {
    return zdContour::CreateCircle(cx, cy, r, 0.001, 0.0);
}

std::unique_ptr<zdContour> Polygon(const std::vector<gePoint2>& points) {
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(points.front());
    for (size_t k = 1; k < points.size(); ++k)
        c->LineTo(gePoint3(points[k], 0.0));
    c->LineTo(gePoint3(points.front(), 0.0));
    return c;
}

std::unique_ptr<zdContour> Rectangle(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

std::unique_ptr<zdContour> Star(double cx, double cy, int points, double outer, double inner, double turn) {
    std::vector<gePoint2> corners;
    for (int k = 0; k < 2 * points; ++k) {
        const double angle = turn + k * std::numbers::pi / points;
        const double r = k % 2 ? inner : outer;
        corners.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    return Polygon(corners);
}

// Open polylines, closed shapes and a point for a pattern.
void AddPattern(zdContourGroup& out, std::mt19937& random) {
    const int count = 1 + int(random() % 5);
    for (int i = 0; i < count; ++i) {
        const int kind = int(random() % 8);
        if (kind < 4) {
            auto c = std::make_unique<zdContour>(0.001);
            const int points = 2 + int(random() % 4);
            for (int k = 0; k < points; ++k) {
                const double y = Uniform(random, 10, 70);
                const double x = Uniform(random, 10, 90);
                if (k == 0)
                    c->AppendPoint(x, y);
                else if (random() % 3 == 0)
                    c->ArcTo(gePoint3(x, y, 0.0), Uniform(random, -0.8, 0.8));
                else
                    c->LineTo(gePoint3(x, y, 0.0));
            }
            out.AddTail(std::move(c));
        } else if (kind < 6) {
            const double r = Uniform(random, 1, 20);
            const double cy = Uniform(random, 30, 50);
            const double cx = Uniform(random, 30, 70);
            out.AddTail(Circle(cx, cy, r));
        } else if (kind == 6) {
            const double x0 = Uniform(random, 10, 50), y0 = Uniform(random, 10, 40);
            // One draw a statement, in the order GCC evaluates a call's arguments (the last first), so
            // that the jobs are the same whichever compiler builds the test.
            const double h = Uniform(random, 0.5, 30);
            const double w = Uniform(random, 0.5, 40);
            out.AddTail(Rectangle(x0, y0, x0 + w, y0 + h));
        } else {
            auto point = std::make_unique<zdContour>(0.001);
            const double y = Uniform(random, 10, 70);
            const double x = Uniform(random, 10, 90);
            point->AppendPoint(x, y);
            out.AddTail(std::move(point));
        }
    }
}

std::unique_ptr<zdContourGroup> MakeArea(AreaKind kind, std::mt19937& random) {
    auto group = std::make_unique<zdContourGroup>(true);
    // An open vector selected with the area bounds nothing; alone, it leaves the whole block.
    if (kind != AreaKind::Pattern && random() % 4 == 0) {
        auto line = std::make_unique<zdContour>(0.001);
        const double y0 = Uniform(random, 10, 70), x0 = Uniform(random, 10, 90);
        const double y1 = Uniform(random, 10, 70), x1 = Uniform(random, 10, 90);
        line->AppendPoint(x0, y0);
        line->LineTo(gePoint3(x1, y1, 0.0));
        group->AddTail(std::move(line));
    }
    if (kind == AreaKind::Block)
        return group->IsEmpty() ? nullptr : std::move(group);
    const double cx = Uniform(random, 45, 55), cy = Uniform(random, 35, 45);
    switch (kind) {
    case AreaKind::Rectangle: {
        const double w = Uniform(random, 10, 80), h = Uniform(random, 10, 60);
        group->AddTail(Rectangle(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2));
        break;
    }
    case AreaKind::Circle:
        group->AddTail(Circle(cx, cy, Uniform(random, 5, 28)));
        break;
    case AreaKind::LetterO: {
        const double r = Uniform(random, 12, 28), stroke = Uniform(random, 4, 0.6 * r);
        group->AddTail(Circle(cx, cy, r));
        const double dy = Uniform(random, -1, 1);
        const double dx = Uniform(random, -1, 1);
        group->AddTail(Circle(cx + dx, cy + dy, r - stroke));
        break;
    }
    case AreaKind::LetterD: {
        const double h = Uniform(random, 25, 55), stroke = Uniform(random, 4, h / 4);
        const double a = stroke + Uniform(random, 1, 12);
        group->AddTail(DOutline(cx - h / 2, cy - h / 2, a, h));
        group->AddTail(DOutline(cx - h / 2 + stroke, cy - h / 2 + stroke, a - stroke, h - 2 * stroke));
        break;
    }
    case AreaKind::Star: {
        // A star with a hole, and within the hole an island of its own.
        const int points = 5 + int(random() % 4);
        const double outer = Uniform(random, 18, 29), inner = outer * Uniform(random, 0.45, 0.75);
        const double turn = Uniform(random, 0, std::numbers::pi);
        group->AddTail(Star(cx, cy, points, outer, inner, turn));
        const double hole = inner * Uniform(random, 0.3, 0.8);
        if (random() % 2)
            group->AddTail(Circle(cx, cy, hole));
        else
            group->AddTail(Star(cx, cy, points, hole, hole * 0.6, turn));
        if (random() % 2)
            group->AddTail(Circle(cx, cy, hole * Uniform(random, 0.2, 0.6)));
        break;
    }
    case AreaKind::Regions: {
        // Apart, side by side: a circle, a rectangle and a small star.
        const double r = Uniform(random, 6, 14);
        group->AddTail(Circle(12 + r, cy, r));
        const double w = Uniform(random, 8, 25);
        group->AddTail(Rectangle(40, cy - w / 2, 40 + w, cy + w / 2));
        if (random() % 2)
            group->AddTail(Star(80, cy, 5, 9, 4, Uniform(random, 0, 1)));
        break;
    }
    case AreaKind::Pattern:
        AddPattern(*group, random);
        break;
    case AreaKind::Glyph: {
        // A letter of a font, its curves as drawn, centred on (cx, cy).
        static const char* faces[] = {"Liberation Sans", "Liberation Serif", "DejaVu Sans"};
        static const char16_t letters[] = u"ABDEGKMNOPQRSWXaegs8&%@";
        txtLogicalFont font;
        font.faceName = QString::fromUtf8(faces[random() % 3]);
        const char16_t code = letters[random() % (std::size(letters) - 1)];
        txtTtfFont ttf(font);
        const double height = Uniform(random, 25, 60);
        if (ttf.IsFailed() || !ttf.SetHeight(height))
            break;
        const std::unique_ptr<txtChar> glyph = ttf.CreateChar(code, nullptr);
        if (!glyph || !glyph->Outline())
            break;
        const geBox2 box = glyph->Outline()->BoundingBox2D();
        const geMatrix3 move = TranslationMatrix2D(geVector2(cx - box.Centre().x, cy - box.Centre().y));
        for (const zdContour* c : glyph->Outline()->Contours())
            if (c->IsClosed()) {
                std::unique_ptr<zdContour> copy = c->Clone();
                copy->Transform(move);
                group->AddTail(std::move(copy));
            }
        break;
    }
    default:
        break;
    }
    return group;
}

TextureJob RandomJob(int index, unsigned seed) {
    std::mt19937 random = PropertyJobRandom(1600, index, seed);
    TextureJob job;
    job.inMM = random() % 2 == 0;
    job.zOrigin = random() % 2 == 0 ? Z_TOP : Z_BOTTOM;
    job.area = AreaKind(random() % int(AreaKind::Count));
    job.selection = MakeArea(job.area, random);
    job.tool = ToolKind(random() % int(ToolKind::Count));
    job.diameter = job.U(Uniform(random, 1, 12));
    mcTextureParameterData& r = job.record;
    r = mcTextureParameterData(utJobContext::InUnits(job.inMM));
    r.Name = QStringLiteral("Texture");
    r.SelectionIsPattern = job.area == AreaKind::Pattern;
    double length = Uniform(random, 2, 30), stepover = Uniform(random, 0.5, 8);
    // The spreads as the form's sliders give them: the length and depth shrink down to 5 %, the
    // stepover pushes ends aside by up to half itself, the overlap shrinks down to nothing.
    r.Length.SetRatios(Uniform(random, 0.05, 1.0), 1.0);
    r.Depth.SetRatios(Uniform(random, 0.05, 1.0), 1.0);
    r.Stepover.SetRatios(0.0, random() % 4 == 0 ? 0.0 : Uniform(random, 0.0, 0.5));
    r.Overlap.SetRatios(Uniform(random, 0.0, 1.0), 1.0);
    const double overlap = Uniform(random, 0.05, 0.9);
    r.Overlap.SetValue(overlap);
    // Strokes over the block: rows a stepover apart, each a mean advance along.
    const double meanLength = length * (1.0 + r.Length.MinRatio()) / 2.0;
    const double advance =
        std::max(meanLength * (1.0 - overlap * (1.0 + r.Overlap.MinRatio()) / 2.0), 0.05 * length);
    const double strokes = kBlockWidthMM * kBlockHeightMM / (stepover * advance);
    if (strokes > kMostStrokes) {
        const double grow = std::sqrt(strokes / kMostStrokes);
        length *= grow;
        stepover *= grow;
    }
    r.Length.SetValue(job.U(length));
    r.Stepover.SetValue(job.U(stepover));
    r.Depth.SetValue(job.U(Uniform(random, 0.1, 6)));
    r.Angle.SetValue(random() % 4 == 0 ? 90.0 * int(random() % 4) : Uniform(random, -180, 180));
    r.StartDepth = random() % 2 ? 0.0 : job.U(Uniform(random, 0.1, 5));
    r.BoundaryOffsetDist = random() % 2 ? 0.0 : job.U(Uniform(random, 0.2, 4));
    const std::string units = job.inMM ? "_mm.pp" : "_inch.pp";
    static const char* posts[] = {"Generic_GCode", "Generic_GCode_Arcs", "Grbl", "LinuxCNC"};
    job.post = posts[random() % 4] + units;
    job.textureSeed = unsigned(random() % 30000) + 1;
    if (!job.inMM && job.selection) {
        for (zdContour* c : job.selection->Contours())
            c->Transform(ScalingMatrix2D(geVector2(1.0 / 25.4, 1.0 / 25.4)));
    }
    // The later kinds, from a stream of their own: a job keeps what the first draw gave it wherever
    // this leaves it alone.  The datum at another corner or the centre (negative coordinates), Z
    // zero half way through the block.
    std::mt19937 later = PropertyJobRandom(1601, index, seed);
    if (later() % 4 == 0) {
        job.xyOrigin = int(1 + later() % 4);
        mcMaterialBlock block;
        block.Setup(job.inMM, job.U(kBlockWidthMM), job.U(kBlockHeightMM), job.U(kBlockThicknessMM),
                    job.xyOrigin, gePoint2(0, 0), job.zOrigin);
        job.corner = block.BlcFromOrigin(job.U(kBlockWidthMM), job.U(kBlockHeightMM), gePoint2(0, 0));
        if (job.selection)
            for (zdContour* c : job.selection->Contours())
                c->Transform(TranslationMatrix2D(geVector2(job.corner.x, job.corner.y)));
    }
    if (later() % 6 == 0)
        job.zOrigin = Z_CENTRE;
    return job;
}

std::unique_ptr<mcTool> MakeTool(const TextureJob& job) {
    mcToolData data;
    data.InMM = job.inMM;
    data.ToolDia = job.diameter;
    data.Stepdown = job.diameter / 2;
    data.Stepover = 0.4 * job.diameter;
    data.FeedRate = job.U(1000);
    data.PlungeRate = job.U(500);
    data.SpindleSpeed = 12000;
    data.ToolNumber = 1;
    switch (job.tool) {
    case ToolKind::EndMill:
        return std::make_unique<mcEndMillTool>(data);
    case ToolKind::RadiusedEndMill:
        return std::make_unique<mcRadiusedEndMillTool>(0.25 * job.diameter, data);
    case ToolKind::VBit:
        return std::make_unique<mcVBitTool>(90.0, data);
    case ToolKind::BallNose:
        return std::make_unique<mcBallNoseTool>(data);
    case ToolKind::Engraving:
        return std::make_unique<mcEngravingTool>(60.0, 0.2 * job.diameter, data);
    case ToolKind::Count:
        break;
    }
    return nullptr;
}

// ---- The drawing as the checker sees it ---------------------------------------------------------

struct Segment {
    gePoint2 a, b;
};

double SegmentDistance(const Segment& s, const gePoint2& p) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, lenSq = dx * dx + dy * dy;
    const double t =
        lenSq > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / lenSq, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - s.a.x - t * dx, p.y - s.a.y - t * dy);
}

// Segments in square cells: the nearest within a reach, fast.
class SegmentIndex {
public:
    SegmentIndex(double minX, double minY, double maxX, double maxY, double cell)
        : m_minX(minX), m_minY(minY), m_cell(cell), m_columns(int((maxX - minX) / cell) + 1),
          m_rows(int((maxY - minY) / cell) + 1), m_cells(size_t(m_columns) * size_t(m_rows)) {}
    void Add(const Segment& s) {
        const int c0 = Column(std::min(s.a.x, s.b.x)), c1 = Column(std::max(s.a.x, s.b.x));
        const int r0 = Row(std::min(s.a.y, s.b.y)), r1 = Row(std::max(s.a.y, s.b.y));
        m_segments.push_back(s);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cells[size_t(r) * size_t(m_columns) + size_t(c)].push_back(int(m_segments.size() - 1));
    }
    // The nearest segment's distance up to `reach` (beyond: a number above it).
    double Nearest(const gePoint2& p, double reach) const {
        double best = 1e300;
        for (int r = Row(p.y - reach); r <= Row(p.y + reach); ++r)
            for (int c = Column(p.x - reach); c <= Column(p.x + reach); ++c)
                for (int i : m_cells[size_t(r) * size_t(m_columns) + size_t(c)])
                    best = std::min(best, SegmentDistance(m_segments[size_t(i)], p));
        return best;
    }
    bool Empty() const { return m_segments.empty(); }

private:
    int Column(double x) const { return std::clamp(int((x - m_minX) / m_cell), 0, m_columns - 1); }
    int Row(double y) const { return std::clamp(int((y - m_minY) / m_cell), 0, m_rows - 1); }
    double m_minX, m_minY, m_cell;
    int m_columns, m_rows;
    std::vector<std::vector<int>> m_cells;
    std::vector<Segment> m_segments;
};

// The area's closed contours as fine polygons (the block's outline without any), even-odd: their
// edges in cells for the distance, and in rows for the inside test.
class Region {
public:
    Region(double width, double height, double cell)
        : m_edges(-cell, -cell, width + cell, height + cell, cell), m_minY(-cell), m_cell(cell),
          m_rows(int((height + 2 * cell) / cell) + 1), m_byRow(size_t(m_rows)) {}
    void Add(const std::vector<gePoint2>& polygon) {
        for (size_t k = 0; k < polygon.size(); ++k) {
            const Segment s{polygon[k], polygon[(k + 1) % polygon.size()]};
            m_edges.Add(s);
            m_all.push_back(s);
            for (int r = Row(std::min(s.a.y, s.b.y)); r <= Row(std::max(s.a.y, s.b.y)); ++r)
                m_byRow[size_t(r)].push_back(int(m_all.size() - 1));
        }
    }
    bool Empty() const { return m_all.empty(); }
    bool Inside(const gePoint2& p) const {
        bool inside = false;
        for (int i : m_byRow[size_t(Row(p.y))]) {
            const Segment& s = m_all[size_t(i)];
            if ((s.a.y > p.y) != (s.b.y > p.y) &&
                p.x < s.a.x + (p.y - s.a.y) / (s.b.y - s.a.y) * (s.b.x - s.a.x))
                inside = !inside;
        }
        return inside;
    }
    // The distance to the boundary, negative inside; exact within `reach`, beyond it at least that.
    double SignedDistance(const gePoint2& p, double reach) const {
        const double d = std::min(m_edges.Nearest(p, reach), 1e9);
        return Inside(p) ? -d : d;
    }

private:
    int Row(double y) const { return std::clamp(int((y - m_minY) / m_cell), 0, m_rows - 1); }
    SegmentIndex m_edges;
    double m_minY, m_cell;
    int m_rows;
    std::vector<std::vector<int>> m_byRow;
    std::vector<Segment> m_all;
};

// ---- The moves read back ----------------------------------------------------------------------

// Points along a motion from `from`, arcs followed, `count` steps.
std::vector<gePoint3> Along(const gePoint3& from, const Rs274Motion& m, int count) {
    std::vector<gePoint3> points;
    if (m.kind != Rs274Motion::arc) {
        for (int i = 0; i <= count; ++i) {
            const double t = double(i) / count;
            points.emplace_back(from.x + (m.x - from.x) * t, from.y + (m.y - from.y) * t,
                                from.z + (m.z - from.z) * t);
        }
        return points;
    }
    const double a0 = std::atan2(from.y - m.cy, from.x - m.cx), a1 = std::atan2(m.y - m.cy, m.x - m.cx);
    const double r0 = std::hypot(from.x - m.cx, from.y - m.cy), r1 = std::hypot(m.x - m.cx, m.y - m.cy);
    double sweep = a1 - a0;
    const double turn = 2.0 * std::numbers::pi;
    if (m.rotation > 0) {
        while (sweep <= 1e-12)
            sweep += turn;
        sweep += turn * (m.rotation - 1);
    } else {
        while (sweep >= -1e-12)
            sweep -= turn;
        sweep -= turn * (-m.rotation - 1);
    }
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count, angle = a0 + sweep * t, r = r0 + (r1 - r0) * t;
        points.emplace_back(m.cx + r * std::cos(angle), m.cy + r * std::sin(angle),
                            from.z + (m.z - from.z) * t);
    }
    return points;
}

// The program written through the post `file` and read back; empty with `error` set when either
// step gives nothing.
std::vector<Rs274Motion> Written(mcToolpath& toolpath, const mcMaterialBlock& block, const std::string& file,
                                 double& rounding, std::string& error) {
    static const std::vector<ShippedPost> posts = ShippedPosts();
    const ShippedPost* shipped = nullptr;
    for (const ShippedPost& post : posts)
        if (post.file == file && post.decimals >= 0)
            shipped = &post;
    if (!shipped) {
        error = file + " is not shipped or gives no decimals";
        return {};
    }
    rounding = ReadBackRounding(*shipped);
    return ReadBackThroughPost(toolpath, block, *shipped, error);
}

// The steepest a stroke's dip falls or rises along its length, per unit of its depth over its
// length: its Bezier halves sampled finely (a chord is never steeper than the curve it spans).
double DipSlope() {
    // The first half: (0, 0), (1/8, -1/8), (1/4, -1), (1/2, -1); the second mirrors it.
    double steepest = 0.0;
    for (int i = 1; i < 100000; ++i) {
        const double t = i / 100000.0, s = 1.0 - t;
        const double dx = 3 * (s * s * 0.125 + 2 * s * t * 0.125 + t * t * 0.25);
        const double dz = 3 * (s * s * 0.125 + 2 * s * t * 0.875);
        steepest = std::max(steepest, dz / dx);
    }
    return steepest;
}

struct Outcome {
    std::vector<std::string> faults; // each "kind: details"
    bool made = false;
};

Outcome Check(const TextureJob& job) {
    Outcome outcome;
    const auto fault = [&](const std::string& text) { outcome.faults.push_back(text); };
    const utJobContext units = utJobContext::InUnits(job.inMM);
    mcMaterialBlock block;
    block.Setup(job.inMM, job.U(kBlockWidthMM), job.U(kBlockHeightMM), job.U(kBlockThicknessMM), job.xyOrigin,
                gePoint2(0, 0), job.zOrigin);
    mcToolpathPosData pos(units);
    pos.InMM = job.inMM;
    pos.SafeZGap = float(job.U(5.0));
    pos.StartZGap = float(job.U(2.0));
    pos.HomeX = pos.HomeY = pos.HomeA = 0.0f;
    pos.HomeZ = float(job.U(40.0));
    const std::unique_ptr<mcTool> tool = MakeTool(job);
    calcTextureRequest request;
    request.job = units;
    request.block = &block;
    request.posData = pos;
    request.cutter = calcResolveCutter(tool.get(), units);
    request.record = &job.record;
    request.selection = job.selection.get();
    RecordingSink sink;
    request.diagnostics = &sink;
    utSRand(job.textureSeed);
    const calcTextureResult result = CalculateTextureToolpath(request);

    const mcTextureParameterData& r = job.record;
    const double slack = job.U(kSlackMM);
    const double tol = job.Tol();
    const double offset = r.SelectionIsPattern ? 0.0 : std::fabs(r.BoundaryOffsetDist);
    const double top = block.CalcAbsoluteZ(0.0);
    const double surface = top - r.StartDepth; // where the strokes begin and end
    const double floor = surface - r.Depth.GetValue() * std::max(1.0, r.Depth.MaxRatio());

    // The area: the selection's closed contours, else the block's outline; the pattern's vectors.
    Region region(job.U(kBlockWidthMM), job.U(kBlockHeightMM), job.U(1.0));
    std::vector<Segment> patternSegments;
    const double fine = job.U(0.0001);
    if (job.selection)
        for (const zdContour* c : job.selection->Contours()) {
            std::vector<gePoint2> points;
            if (c->IsSinglePoint())
                points.push_back(c->StartPoint2D());
            else
                c->GetPolygon(points, fine);
            for (gePoint2& p : points)
                p = gePoint2(p.x - job.corner.x, p.y - job.corner.y);
            if (r.SelectionIsPattern) {
                for (size_t k = 0; k < points.size(); ++k)
                    patternSegments.push_back({points[k], points[std::min(k + 1, points.size() - 1)]});
            } else if (c->IsClosed() && points.size() >= 3) {
                region.Add(points);
            }
        }
    if (!r.SelectionIsPattern && region.Empty())
        region.Add({{0, 0},
                    {job.U(kBlockWidthMM), 0},
                    {job.U(kBlockWidthMM), job.U(kBlockHeightMM)},
                    {0, job.U(kBlockHeightMM)}});
    // Samples over the block for the area's coverage: those inside the inset deeper than the rows reach.
    const double spacing = r.Stepover.GetValue();
    const double reach = spacing * (0.5 + r.Stepover.MaxRatio());
    const double sampleStep = job.U(kBlockWidthMM) / 200.0;
    struct Sample {
        gePoint2 p;
        double depth; // inside the area, beyond the offset
    };
    std::vector<Sample> samples;
    if (!r.SelectionIsPattern)
        for (double y = sampleStep / 2; y < job.U(kBlockHeightMM); y += sampleStep)
            for (double x = sampleStep / 2; x < job.U(kBlockWidthMM); x += sampleStep) {
                const double inside =
                    -region.SignedDistance(gePoint2(x, y), offset + reach + job.U(0.1)) - offset;
                if (inside > reach + job.U(0.05))
                    samples.push_back({gePoint2(x, y), inside});
            }

    if (OnlyCase() >= 0 && job.selection && r.BoundaryOffsetDist != 0.0) {
        zdGroupOffsetOptions options;
        options.distance = -std::fabs(r.BoundaryOffsetDist);
        options.inMM = job.inMM;
        options.tolerance = job.inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
        zdGroupOffsetResult inset = zdContourGroupOffsetting(*job.selection).OffsetWithOptions(options);
        for (const zdContour* c : job.selection->Contours()) {
            const geBox2 b = c->BoundingBox2D();
            printf("drawn %.4f %.4f .. %.4f %.4f closed %d\n", b.min.x, b.min.y, b.max.x, b.max.y,
                   c->IsClosed());
        }
        if (inset.contours)
            for (const zdContour* c : inset.contours->Contours()) {
                const geBox2 b = c->BoundingBox2D();
                printf("inset %.4f %.4f .. %.4f %.4f closed %d spans %d\n", b.min.x, b.min.y, b.max.x,
                       b.max.y, c->IsClosed(), c->Count());
            }
    }
    if (!result.toolpath) {
        // Refused rightly only when the offset leaves no area the rows must reach: a sliver
        // narrower than the stepover may lie between them.
        if (!samples.empty() || r.SelectionIsPattern)
            fault(std::string("none: no toolpath (") + result.messageId + ")");
        return outcome;
    }
    outcome.made = true;
    double rounding = 0.0;
    std::string error;
    std::vector<Rs274Motion> motions = Written(*result.toolpath, block, job.post, rounding, error);
    for (Rs274Motion& m : motions) {
        m.x -= job.corner.x, m.y -= job.corner.y;
        m.cx -= job.corner.x, m.cy -= job.corner.y;
        m.midX -= job.corner.x, m.midY -= job.corner.y;
    }
    if (motions.empty()) {
        fault("post: " + error);
        return outcome;
    }
    const double allow = slack + rounding;
    const double safeZ = pos.GetSafeZ(block);
    // The clipping follows the boundary's curves within ten tolerances, the offsetting within its own.
    const double offsetTolerance = offset > 0.0 ? (job.inMM ? 0.01 : 0.01 / 25.4) : 0.0;
    const double insideAllow = 10 * tol + offsetTolerance + std::sqrt(2.0) * allow;
    // A pattern's open vectors are followed within fifty tolerances, its closed ones within the
    // tool's own build tolerance.
    const double patternAllow = 50 * tol + job.U(0.02) + std::sqrt(2.0) * allow;
    const double slope = DipSlope() * r.Depth.GetValue() / r.Length.GetValue();

    SegmentIndex cuts(-job.U(20), -job.U(20), job.U(kBlockWidthMM + 20), job.U(kBlockHeightMM + 20),
                      std::max(reach, job.U(1.0)));
    double worstOutside = 0.0, worstDeep = 0.0, worstRapid = 0.0, worstEnds = 0.0, worstSteep = 0.0,
           worstOffPattern = 0.0;
    std::string outsideAt, deepAt, rapidAt, endsAt, steepAt, offPatternAt;
    const auto where = [](const gePoint3& p) {
        std::ostringstream text;
        text << p.x << ", " << p.y << ", " << p.z;
        return text.str();
    };
    int strokes = 0;
    // Runs of feeds between rapids: each one stroke (or one pattern vector).
    gePoint3 at(motions.front().x, motions.front().y, motions.front().z);
    for (size_t k = 1; k < motions.size();) {
        const Rs274Motion& m = motions[k];
        if (m.kind == Rs274Motion::traverse) {
            const gePoint3 to(m.x, m.y, m.z);
            const bool across = std::hypot(to.x - at.x, to.y - at.y) > allow;
            // Across at the safe Z; up or down only above the start depth.
            const double low = across ? safeZ - std::min(at.z, to.z) : surface - to.z;
            if (low > allow && low > worstRapid) {
                worstRapid = low;
                rapidAt = where(at) + " to " + where(to);
            }
            at = to;
            ++k;
            continue;
        }
        // One run: its motions up to the next rapid.
        size_t end = k;
        while (end < motions.size() && motions[end].kind != Rs274Motion::traverse)
            ++end;
        ++strokes;
        std::vector<gePoint3> starts; // the start of each motion of the run
        gePoint3 p = at;
        for (size_t i = k; i < end; ++i) {
            starts.push_back(p);
            p = gePoint3(motions[i].x, motions[i].y, motions[i].z);
        }
        const gePoint3 runEnd = p;
        // Its first and last motion across, and its cutting motions.
        size_t first = end, last = end;
        for (size_t i = k; i < end; ++i) {
            const gePoint3& s = starts[i - k];
            const Rs274Motion& mi = motions[i];
            const bool across = mi.kind == Rs274Motion::arc || std::hypot(mi.x - s.x, mi.y - s.y) > allow;
            if (across) {
                if (first == end)
                    first = i;
                last = i;
            }
            const int steps = mi.kind == Rs274Motion::arc ? 32 : 4;
            const std::vector<gePoint3> points = Along(s, mi, steps);
            for (size_t q = 1; q < points.size(); ++q) {
                const gePoint3& a = points[q - 1];
                const gePoint3& b = points[q];
                if (b.z < floor - allow && floor - b.z > worstDeep) {
                    worstDeep = floor - b.z;
                    deepAt = where(b);
                }
                if (b.z >= top + allow && a.z >= top + allow)
                    continue; // in the air
                if (r.SelectionIsPattern) {
                    double off = 1e300;
                    for (const Segment& seg : patternSegments)
                        off = std::min(off, SegmentDistance(seg, b.XY()));
                    if (off > patternAllow && off > worstOffPattern) {
                        worstOffPattern = off;
                        offPatternAt = where(b);
                    }
                } else {
                    const double out = region.SignedDistance(b.XY(), offset + job.U(0.1)) + offset;
                    if (out > insideAllow && out > worstOutside) {
                        worstOutside = out;
                        outsideAt = where(b);
                    }
                    if (across)
                        cuts.Add({a.XY(), b.XY()});
                }
            }
        }
        if (first < end) {
            const gePoint3 begin = starts[first - k];
            const gePoint3 finish = last + 1 < end ? starts[last + 1 - k] : runEnd;
            // A stroke, and a pattern's open vector, begins and ends at the start depth; a pattern's
            // closed vector is cut at one depth.
            const bool loop = std::hypot(begin.x - finish.x, begin.y - finish.y) <= patternAllow;
            if (!(r.SelectionIsPattern && loop)) {
                const double off = std::max(std::fabs(begin.z - surface), std::fabs(finish.z - surface));
                if (off > allow && off > worstEnds) {
                    worstEnds = off;
                    endsAt = where(begin) + " .. " + where(finish);
                }
            }
            // Between them: no plunge, no fall or rise steeper than the dip's.
            if (!r.SelectionIsPattern)
                for (size_t i = first; i <= last; ++i) {
                    const gePoint3& s = starts[i - k];
                    const Rs274Motion& mi = motions[i];
                    const double run = std::hypot(mi.x - s.x, mi.y - s.y);
                    const double excess = std::fabs(mi.z - s.z) - slope * run - 2 * allow;
                    if (excess > 0.0 && excess > worstSteep) {
                        worstSteep = excess;
                        steepAt = where(s) + " to " + where(gePoint3(mi.x, mi.y, mi.z));
                    }
                }
        }
        at = runEnd;
        k = end;
    }
    std::ostringstream text;
    if (worstOutside > 0.0) {
        text << "outside: " << worstOutside << " beyond the inset boundary at " << outsideAt;
        fault(text.str());
    }
    if (worstOffPattern > 0.0) {
        text.str("");
        text << "off the pattern: " << worstOffPattern << " at " << offPatternAt;
        fault(text.str());
    }
    if (worstDeep > 0.0) {
        text.str("");
        text << "deep: " << worstDeep << " below the start depth and the depth at " << deepAt;
        fault(text.str());
    }
    if (worstEnds > 0.0) {
        text.str("");
        text << "ends: a stroke begins or ends " << worstEnds << " off the start depth at " << endsAt;
        fault(text.str());
    }
    if (worstSteep > 0.0) {
        text.str("");
        text << "steep: " << worstSteep << " more than the dip falls from " << steepAt;
        fault(text.str());
    }
    if (worstRapid > 0.0) {
        text.str("");
        text << "rapid: " << worstRapid << " below the safe Z or into the cut from " << rapidAt;
        fault(text.str());
    }
    // Every sample well inside the area has a stroke within the rows' reach.
    if (!r.SelectionIsPattern) {
        int missed = 0;
        double worstGap = 0.0;
        gePoint2 gapAt;
        for (const Sample& s : samples) {
            const double d = cuts.Nearest(s.p, reach + insideAllow);
            if (d > reach + allow) {
                ++missed;
                if (d > worstGap)
                    worstGap = d, gapAt = s.p;
            }
        }
        if (missed) {
            text.str("");
            text << "gap: " << missed << " of " << samples.size() << " samples have no stroke within "
                 << reach << ", the worst " << std::min(worstGap, 1e9) << " from one at " << gapAt.x << ", "
                 << gapAt.y;
            fault(text.str());
        }
    }
    if (OnlyCase() >= 0) {
        printf("%d strokes, %zu motions, %zu coverage samples\n", strokes, motions.size(), samples.size());
        for (const Rs274Motion& m : motions)
            printf("%d %.5f %.5f %.5f\n", int(m.kind), m.x, m.y, m.z);
    }
    return outcome;
}

} // namespace

TEST(calcTextureProperty, StrokesStayInsideTheAreaAtTheirDepthsAndCoverIt) {
    const Rs274Runner probe(QDir::tempPath(), QString());
    if (!probe.Available())
        GTEST_SKIP() << "rs274 not found: install linuxcnc-uspace";
    const bool large = CaseCount() != kCiCases || OnlyCase() >= 0;
    int failed = 0, made = 0, jobs = 0;
    std::map<std::string, int> kinds;
    std::ostringstream report;
    for (int index = 0; index < std::max(CaseCount(), OnlyCase() + 1); ++index) {
        if (OnlyCase() >= 0 && index != OnlyCase())
            continue;
        const TextureJob job = RandomJob(index, PropertySeed());
        ++jobs;
        if (OnlyCase() >= 0)
            printf("job %d: %s\n", index, job.Describe().c_str());
        const Outcome outcome = Check(job);
        made += outcome.made;
        if (outcome.faults.empty())
            continue;
        ++failed;
        report << "\n  job " << index << " (" << job.Describe() << "):";
        for (const std::string& f : outcome.faults) {
            report << "\n    " << f;
            ++kinds[f.substr(0, f.find(':'))];
        }
    }
    std::ostringstream summary;
    summary << failed << " of " << jobs << " jobs fail (" << made << " made a toolpath)";
    for (const auto& [kind, count] : kinds)
        summary << "; " << kind << ": " << count;
    if (large)
        printf("%s%s\n", summary.str().c_str(), report.str().c_str());
    EXPECT_EQ(failed, 0) << summary.str() << report.str();
}

} // namespace calcTexturePropertyTest
