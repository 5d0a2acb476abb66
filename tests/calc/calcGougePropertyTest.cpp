// Random jobs of every operation, cut into the gouge checker's independent height grid: letters,
// shapes with holes and shapes inside them, touching shapes and arcs, in millimetres and inches,
// with Z zero on the material's top and on the table.  Every job is checked for cuts into what must
// stay, for material left where the tool fits, and for the tabs that hold the part; pockets also
// for material standing proud of their walls beyond the tolerance.  Some pocket jobs are also
// written through the shipped post-processor without arcs and read back by LinuxCNC's
// interpreter; some profile jobs are cut as the lines such a post writes for arcs.
//
// Each job has its own seed, from its operation and index.  GRAVIX_GOUGE_CASES (a number) runs that
// many jobs of each operation instead of the few that keep CI fast; scripts/gouge-property-run.sh
// runs the large set and prints the figures.  GRAVIX_GOUGE_ONLY (an index) runs that job alone and
// prints its shapes, tools and moves.  GRAVIX_PROPERTY_SEED (a number other than 0) draws
// other jobs from the same generators, to check that a class of faults is closed beyond the
// jobs it was mended on.
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "CalcPostSupport.h"
#include "CalcRandomDrilling.h"
#include "GougeChecker.h"
#include "MachiningFixture.h"
#include "support/ShippedPosts.h"

#include "cad/gxCadContour.h"
#include "calc/calcCutThrough.h"
#include "calc/calcDrilling.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdSpan.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcDrillTool.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcRampingData.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "machining/mcVBitTool.h"
#include "text/txtChar.h"
#include "text/txtTtfFont.h"
#include "util/utParameterList.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>

namespace calcGougePropertyTest {

// Jobs of each operation in the CI run.
constexpr int kCiCases = 48;
// Jobs of the squeezed shapes in the CI run: letters are slow to carve.
constexpr int kCiSqueezedCases = 24;
// Jobs of the pockets at step-overs just under the tool's width in the CI run.
constexpr int kCiCloseStepCases = 16;
// Jobs of the shapes drawn about the tool's width in the CI run.
constexpr int kCiFittedCases = 16;
// One job in this many of the other pocket classes is also written through the post-processor
// without arcs and read back: each costs a run of the interpreter.
constexpr int kWrittenEvery = 8;
// Grid cell, mm: fine enough to see a tolerance-sized gouge at the cell centres, coarse enough for
// hundreds of jobs in seconds.
constexpr double kCellMM = 0.2;
// The block: 120 x 100 x 20 mm, shapes drawn within 10..90 x 10..90 mm.
constexpr double kBlockThicknessMM = 20.0;
// The grid reaches this far beyond the shape's box, mm: farther than any tool of these jobs.
constexpr double kGridMarginMM = 14.0;
// Checks allow the job's toolpath tolerance plus this, mm (the float heights of the grid).
constexpr double kCheckSlackMM = 0.002;

int CaseCount(int ciCases = kCiCases) {
    return PropertyCaseCount("GRAVIX_GOUGE_CASES", ciCases);
}

// One job's units and Z zero, with lengths given in mm turned into its units.
struct Job {
    bool inMM = true;
    int zOrigin = Z_TOP;
    double thicknessMM = kBlockThicknessMM;
    mcMaterialBlock block;
    double U(double mm) const { return inMM ? mm : mm / 25.4; }
    utJobContext Context() const { return utJobContext::InUnits(inMM); }
    double Surface() const { return zOrigin == Z_TOP ? 0.0 : U(thicknessMM); }
    mcToolpathPosData Position() const {
        mcToolpathPosData pos(Context());
        pos.InMM = inMM;
        pos.SafeZGap = float(U(5.0));
        pos.StartZGap = float(U(2.0));
        pos.HomeX = pos.HomeY = pos.HomeA = 0.0f;
        pos.HomeZ = float(U(40.0));
        return pos;
    }
    std::string Name() const {
        return std::string(inMM ? "mm" : "inch") + (zOrigin == Z_TOP ? ", Z top" : ", Z table");
    }
};

Job MakeJob(std::mt19937& random) {
    Job job;
    job.inMM = random() % 2 == 0;
    job.zOrigin = random() % 2 == 0 ? Z_TOP : Z_BOTTOM;
    job.block.Setup(job.inMM, job.U(120), job.U(100), job.U(kBlockThicknessMM), BLC, gePoint2(0, 0),
                    job.zOrigin);
    return job;
}

// ---- Shapes -------------------------------------------------------------------------------------

enum class ShapeKind { Circle, RoundedRectangle, LetterO, LetterD, Nested, TwoShapes, Touching, Count };

const char* KindName(ShapeKind kind) {
    static const char* names[] = {"circle", "rounded rectangle", "letter O", "letter D",
                                  "nested", "two shapes",        "touching"};
    return names[int(kind)];
}

struct Shape {
    ShapeKind kind = ShapeKind::Circle;
    std::string name;                         // given instead of the kind's name
    std::unique_ptr<zdContourGroup> contours; // job units
    double narrowest = 0.0;                   // the smallest width of the region, job units
    double gap = 1e9;                         // the narrowest waste between two contours, job units
};

constexpr double kContourTol = 0.001;
// Arcs are followed this closely by the region's inside test, job units.
constexpr double kFieldTol = 1e-5;
// How far the clearance at a tool's axis may fall short of the tool's reach for the tool to fit
// there, job units: rounding only.  Where two walls close in at a slight angle, any larger slack
// puts the place the tool fits that much divided by the angle farther along between them.
constexpr double kFitSlack = 1e-9;

std::unique_ptr<zdContour> Circle(double cx, double cy, double r) {
    return zdContour::CreateCircle(cx, cy, r, kContourTol, 0.0);
}

// Contours drawn in mm turned into the job's units, each given an id of its own.
void InJobUnitsWithIds(zdContourGroup& contours, const Job& job) {
    if (!job.inMM) {
        const geMatrix3 scale = ScalingMatrix2D(geVector2(1.0 / 25.4, 1.0 / 25.4));
        for (zdContour* c : contours.Contours())
            c->Transform(scale);
    }
    for (zdContour* c : contours.Contours()) {
        GUID id;
        utUuidCreate(&id);
        c->SetUuid(id);
    }
}

Shape MakeShape(ShapeKind kind, std::mt19937& random, const Job& job) {
    Shape shape;
    shape.kind = kind;
    shape.contours = std::make_unique<zdContourGroup>(true);
    const double cx = Uniform(random, 40, 60), cy = Uniform(random, 40, 60);
    auto add = [&](std::unique_ptr<zdContour> c) { shape.contours->AddTail(c.release()); };
    switch (kind) {
    case ShapeKind::Circle: {
        const double r = Uniform(random, 6, 20);
        add(Circle(cx, cy, r));
        shape.narrowest = 2 * r;
        break;
    }
    case ShapeKind::RoundedRectangle: {
        const double w = Uniform(random, 14, 50), h = Uniform(random, 14, 40);
        const double rr = Uniform(random, 0, 0.4) * std::min(w, h);
        add(RoundedRectangle(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, rr));
        shape.narrowest = std::min(w, h);
        break;
    }
    case ShapeKind::LetterO: {
        const double r = Uniform(random, 12, 25), stroke = Uniform(random, 5, 0.5 * r);
        add(Circle(cx, cy, r));
        const double dy = Uniform(random, -1, 1); // drawn before dx, as GCC evaluated the call
        const double dx = Uniform(random, -1, 1);
        add(Circle(cx + dx, cy + dy, r - stroke));
        shape.narrowest = stroke - 1.0;
        break;
    }
    case ShapeKind::LetterD: {
        // The counter's bowl has the outline's centre: the stroke is even all round.
        const double h = Uniform(random, 25, 50), stroke = Uniform(random, 5, h / 4);
        const double a = stroke + Uniform(random, 1, 12);
        add(DOutline(cx - h / 2, cy - h / 2, a, h));
        add(DOutline(cx - h / 2 + stroke, cy - h / 2 + stroke, a - stroke, h - 2 * stroke));
        shape.narrowest = stroke;
        break;
    }
    case ShapeKind::Nested: {
        // A frame with a hole, and a shape inside the hole.
        const double w = Uniform(random, 60, 80), stroke = Uniform(random, 6, 10);
        add(RoundedRectangle(cx - w / 2, cy - w / 2, cx + w / 2, cy + w / 2, Uniform(random, 0, 5)));
        add(RoundedRectangle(cx - w / 2 + stroke, cy - w / 2 + stroke, cx + w / 2 - stroke,
                             cy + w / 2 - stroke, 0.0));
        const double gap = Uniform(random, 6, 18);
        const double inner = w / 2 - stroke - gap;
        shape.gap = gap;
        if (random() % 2)
            add(Circle(cx, cy, inner));
        else
            add(RoundedRectangle(cx - inner, cy - inner, cx + inner, cy + inner, 0.0));
        shape.narrowest = std::min(stroke, 6.0);
        break;
    }
    case ShapeKind::TwoShapes: {
        const double r = Uniform(random, 6, 14), gap = Uniform(random, 6, 18);
        add(Circle(cx - r - gap / 2, cy, r));
        add(RoundedRectangle(cx + gap / 2, cy - r, cx + gap / 2 + 2 * r, cy + r, 0.0));
        shape.narrowest = 2 * r;
        shape.gap = gap;
        break;
    }
    case ShapeKind::Touching: {
        // Two rectangles side by side, one taller, touching along part of a side: one region.
        const double w = Uniform(random, 12, 25), h = Uniform(random, 12, 25), h2 = Uniform(random, 8, h - 2);
        auto c = std::make_unique<zdContour>(kContourTol);
        const double x0 = cx - w, y0 = cy - h / 2;
        c->AppendPoint(x0, y0);
        c->LineTo(gePoint3(x0 + w, y0, 0));
        c->LineTo(gePoint3(x0 + 2 * w, y0, 0));
        c->LineTo(gePoint3(x0 + 2 * w, y0 + h2, 0));
        c->LineTo(gePoint3(x0 + w, y0 + h2, 0));
        c->LineTo(gePoint3(x0 + w, y0 + h, 0));
        c->LineTo(gePoint3(x0, y0 + h, 0));
        c->LineTo(gePoint3(x0, y0, 0));
        add(std::move(c));
        shape.narrowest = std::min(w, h2);
        break;
    }
    case ShapeKind::Count:
        break;
    }
    InJobUnitsWithIds(*shape.contours, job);
    if (!job.inMM) {
        shape.narrowest /= 25.4;
        shape.gap /= 25.4;
    }
    return shape;
}

// ---- Shapes that squeeze the tool ---------------------------------------------------------------

// Letters of a few faces (outlines followed by lines within 0.005 mm), and drawn shapes whose
// parts narrow to necks and corners: where a step between passes, or the band one tool leaves to
// another, meets a width of its own size.  `unit`: the size of the tools the job uses, mm; `band`:
// how much wider than that each wall makes a dumbbell's neck and discs, mm (a V-bit's band along
// the walls before its flat area starts).
enum class SqueezeKind { Glyph, Dumbbell, Comb, Islands, Small, Count };

const char* SqueezeName(SqueezeKind kind) {
    static const char* names[] = {"letter", "dumbbell", "comb", "islands", "small regions"};
    return names[int(kind)];
}

// The faces and letters drawn: strokes thick and thin, counters, bowls and crossings.
const char* const kGlyphFaces[] = {"Liberation Sans", "Liberation Serif", "DejaVu Sans"};
constexpr char16_t kGlyphLetters[] = u"ABDEGKMNOPQRSWXaegs8&%@";

// The glyph's contours as lines, scaled to `height` and centred on (cx, cy), mm.
void AddGlyph(zdContourGroup& out, const char* face, char16_t code, double height, double cx, double cy) {
    txtLogicalFont font;
    font.faceName = QString::fromUtf8(face);
    txtTtfFont ttf(font);
    if (ttf.IsFailed() || !ttf.SetHeight(height))
        return;
    const std::unique_ptr<txtChar> glyph = ttf.CreateChar(code, nullptr);
    if (!glyph || !glyph->Outline())
        return;
    const geBox2 box = glyph->Outline()->BoundingBox2D();
    const gePoint2 centre((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
    for (const zdContour* c : glyph->Outline()->Contours()) {
        std::vector<gePoint2> points;
        c->GetPolygon(points, 0.005);
        auto contour = std::make_unique<zdContour>(kContourTol);
        for (const gePoint2& p : points)
            if (contour->IsEmpty())
                contour->AppendPoint(p.x - centre.x + cx, p.y - centre.y + cy);
            else
                contour->LineTo(gePoint3(p.x - centre.x + cx, p.y - centre.y + cy, 0));
        if (!contour->IsClosed() && !contour->IsEmpty())
            contour->LineTo(gePoint3(points.front().x - centre.x + cx, points.front().y - centre.y + cy, 0));
        if (contour->Count() >= 3)
            out.AddTail(contour.release());
    }
}

Shape MakeSqueezedShape(SqueezeKind kind, std::mt19937& random, const Job& job, double unit,
                        double band = 0.0) {
    Shape shape;
    shape.name = SqueezeName(kind);
    shape.contours = std::make_unique<zdContourGroup>(true);
    const double cx = Uniform(random, 45, 55), cy = Uniform(random, 45, 55);
    auto add = [&](std::unique_ptr<zdContour> c) { shape.contours->AddTail(c.release()); };
    switch (kind) {
    case SqueezeKind::Glyph: {
        const char* face = kGlyphFaces[random() % std::size(kGlyphFaces)];
        const char16_t code = kGlyphLetters[random() % (std::size(kGlyphLetters) - 1)];
        shape.name = std::string("letter ") + char(code) + " of " + face;
        AddGlyph(*shape.contours, face, code, Uniform(random, 25, 75), cx, cy);
        break;
    }
    case SqueezeKind::Dumbbell: {
        // Two discs joined by a bar whose width lies about the tool's size.
        const double r1 = Uniform(random, 0.6, 4.0) * unit + 2 + band,
                     r2 = Uniform(random, 0.6, 4.0) * unit + 2 + band;
        const double neck = std::min({Uniform(random, 0.5, 2.5) * unit + 2 * band, 1.6 * r1, 1.6 * r2});
        const double gap = Uniform(random, 0.2, 3.0) * unit + 2;
        const double x1 = cx - r1 - gap / 2, x2 = cx + r2 + gap / 2;
        // Where the bar meets each disc.
        const double h = neck / 2, a1 = std::sqrt(r1 * r1 - h * h), a2 = std::sqrt(r2 * r2 - h * h);
        const double sweep1 = 2 * std::numbers::pi - 2 * std::asin(h / r1);
        const double sweep2 = 2 * std::numbers::pi - 2 * std::asin(h / r2);
        auto c = std::make_unique<zdContour>(kContourTol);
        c->AppendPoint(x1 + a1, cy - h);
        c->LineTo(gePoint3(x2 - a2, cy - h, 0));
        c->ArcTo(gePoint2(x2 - a2, cy + h), std::tan(sweep2 / 4));
        c->LineTo(gePoint3(x1 + a1, cy + h, 0));
        c->ArcTo(gePoint2(x1 + a1, cy - h), std::tan(sweep1 / 4));
        add(std::move(c));
        break;
    }
    case SqueezeKind::Comb: {
        // A back with teeth of about the tool's width, gaps between them of about a step.
        const int teeth = 2 + int(random() % 5);
        const double back = Uniform(random, 0.5, 3.0) * unit + 1,
                     length = Uniform(random, 1.0, 5.0) * unit + 3;
        std::vector<double> starts, widths;
        double x = cx - Uniform(random, 10, 20);
        for (int k = 0; k < teeth; ++k) {
            starts.push_back(x);
            widths.push_back(Uniform(random, 0.6, 2.5) * unit + 0.5);
            x += widths.back() + Uniform(random, 0.3, 2.0) * unit + 0.5;
        }
        const double y0 = cy - (back + length) / 2, yBack = y0 + back, yTop = yBack + length;
        std::vector<gePoint2> points = {{starts.front(), y0}, {starts.back() + widths.back(), y0}};
        for (int k = teeth - 1; k >= 0; --k) {
            points.emplace_back(starts[size_t(k)] + widths[size_t(k)], yTop);
            points.emplace_back(starts[size_t(k)], yTop);
            if (k > 0) {
                points.emplace_back(starts[size_t(k)], yBack);
                points.emplace_back(starts[size_t(k - 1)] + widths[size_t(k - 1)], yBack);
            }
        }
        auto c = std::make_unique<zdContour>(kContourTol);
        c->AppendPoint(points.front());
        for (size_t k = 1; k <= points.size(); ++k)
            c->LineTo(gePoint3(points[k % points.size()], 0));
        add(std::move(c));
        break;
    }
    case SqueezeKind::Islands: {
        // A frame round small regions and islands: some no larger than the tool and a step.
        const double w = Uniform(random, 40, 70);
        add(RoundedRectangle(cx - w / 2, cy - w / 2, cx + w / 2, cy + w / 2, Uniform(random, 0, 6)));
        const int count = 2 + int(random() % 3);
        for (int k = 0; k < count; ++k) {
            const double px = cx + (k % 2 ? 1 : -1) * w / 4 + Uniform(random, -3, 3);
            const double py = cy + (k / 2 % 2 ? 1 : -1) * w / 4 + Uniform(random, -3, 3);
            const double size = Uniform(random, 0.3, 2.5) * unit + 1.0;
            if (random() % 2)
                add(Circle(px, py, std::min(size, w / 5 - 3.5)));
            else
                add(RoundedRectangle(px - std::min(size, w / 5 - 3.5), py - std::min(size, w / 5 - 3.5) / 2,
                                     px + std::min(size, w / 5 - 3.5), py + std::min(size, w / 5 - 3.5) / 2,
                                     0.0));
        }
        break;
    }
    case SqueezeKind::Small: {
        // Separate regions, circles, squares and slots, from the tool's size to a few steps.
        for (int k = 0; k < 6; ++k) {
            const double px = cx - 30 + 12 * k + Uniform(random, -1, 1), py = cy + Uniform(random, -20, 20);
            const double size = std::min(Uniform(random, 0.5, 1.6) * unit + 0.3, 4.5);
            switch (random() % 3) {
            case 0:
                add(Circle(px, py, size));
                break;
            case 1:
                add(RoundedRectangle(px - size, py - size, px + size, py + size, Uniform(random, 0, size)));
                break;
            default:
                add(RoundedRectangle(px - size, py - 3 * size, px + size, py + 3 * size, 0.0));
                break;
            }
        }
        break;
    }
    case SqueezeKind::Count:
        break;
    }
    InJobUnitsWithIds(*shape.contours, job);
    return shape;
}

// ---- Shapes of the tool's width -----------------------------------------------------------------

// Shapes whose narrow places are drawn from the tool that must pass them rather than from a size
// of their own: islands a gap off the walls and off each other, letters whose stems are a gap wide,
// and dumbbells whose neck is.  A gap is `band` (mm) by each wall, what a V-bit takes off it before
// its flat area starts (0 in a pocket), and between them a fifth to two and a half times `unit`,
// the tool's width, mm: the tool fits some gaps and not others, and a pass meets necks narrower
// than its step.
enum class FitKind { IslandsNearTheWalls, ThinLetter, Neck, Count };
// The kinds the squeezed pockets above lack: their necks already lie about the tool's width.
constexpr unsigned kPocketFitKinds = 2;
// A letter's stem as a share of the height it is drawn at: 0.12 to 0.13 in the faces drawn (a
// serif face's hairlines are thinner).
constexpr double kStemShare = 0.12;

Shape MakeFittedShape(FitKind kind, std::mt19937& random, const Job& job, double unit, double band) {
    const auto gap = [&] { return 2 * band + Uniform(random, 0.2, 2.5) * unit; };
    if (kind == FitKind::Neck)
        return MakeSqueezedShape(SqueezeKind::Dumbbell, random, job, unit, band);
    Shape shape;
    shape.contours = std::make_unique<zdContourGroup>(true);
    const double cx = Uniform(random, 45, 55), cy = Uniform(random, 45, 55);
    if (kind == FitKind::ThinLetter) {
        const char* face = kGlyphFaces[random() % std::size(kGlyphFaces)];
        const char16_t code = kGlyphLetters[random() % (std::size(kGlyphLetters) - 1)];
        const double height = std::clamp(gap() / kStemShare, 8.0, 80.0);
        shape.name =
            std::string("letter ") + char(code) + " of " + face + " " + std::to_string(height) + " mm high";
        AddGlyph(*shape.contours, face, code, height, cx, cy);
    } else {
        // A frame with a row of islands along its bottom wall from the left and another along its
        // top wall from the right: each a gap off its wall and off the island before it, the first
        // a gap off the side wall too.  An island that would come nearer another than a millimetre
        // or leave the frame is left out.
        shape.name = "islands near the walls";
        const double w = Uniform(random, 45, 80), h = Uniform(random, 35, 70);
        const double x0 = cx - w / 2, y0 = cy - h / 2, x1 = x0 + w, y1 = y0 + h;
        shape.contours->AddTail(RoundedRectangle(x0, y0, x1, y1, Uniform(random, 0, 4)).release());
        std::vector<geBox2> placed;
        for (const bool bottom : {true, false}) {
            double along = gap();
            for (int k = 0; k < 4; ++k) {
                const double size = Uniform(random, 0.5, 3.0) * unit + 1.0;
                const bool square = random() % 2;
                const double tall = square ? size : std::min(Uniform(random, 1.0, 2.5) * size, h / 2);
                const double off = gap();
                geBox2 box;
                box.min =
                    gePoint2(bottom ? x0 + along : x1 - along - size, bottom ? y0 + off : y1 - off - tall);
                box.max = gePoint2(box.min.x + size, box.min.y + tall);
                along += size + gap();
                const bool inside =
                    box.min.x > x0 + 1 && box.max.x < x1 - 1 && box.min.y > y0 + 1 && box.max.y < y1 - 1;
                if (!inside || std::any_of(placed.begin(), placed.end(), [&](const geBox2& other) {
                        return box.min.x < other.max.x + 1 && other.min.x < box.max.x + 1 &&
                               box.min.y < other.max.y + 1 && other.min.y < box.max.y + 1;
                    }))
                    continue;
                placed.push_back(box);
                if (square && random() % 2)
                    shape.contours->AddTail(
                        Circle(box.min.x + size / 2, box.min.y + size / 2, size / 2).release());
                else
                    shape.contours->AddTail(
                        RoundedRectangle(box.min.x, box.min.y, box.max.x, box.max.y, 0.0).release());
            }
        }
    }
    InJobUnitsWithIds(*shape.contours, job);
    return shape;
}

// ---- The region and the cut ---------------------------------------------------------------------

// The shape's region (inside an odd number of contours): its clearance, the distance to the
// nearest contour, positive inside and negative outside, at a point and sampled at the grid's cell
// centres.  Distances come from the spans themselves; the inside test from polygons that follow the
// arcs within kFieldTol (the contours' own tolerance is the drawing's, whose facets would put
// points near an arc on the wrong side).
class RegionField {
public:
    explicit RegionField(const zdContourGroup& contours) : m_contours(contours) {
        for (const zdContour* c : contours.Contours()) {
            std::vector<gePoint2> polygon;
            c->PolygonizeWith(
                [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                    polygon.push_back(p.XY());
                    return true;
                },
                false, kFieldTol);
            for (size_t k = 0; k + 1 < polygon.size(); ++k)
                m_edges.push_back({polygon[k], polygon[k + 1]});
            if (!polygon.empty())
                m_edges.push_back({polygon.back(), polygon.front()});
        }
        for (const zdContour* c : contours.Contours())
            for (zdSpanPosition pos = c->GetHeadPosition(); pos;) {
                const zdSpan* span = c->GetNext(pos);
                Piece piece;
                piece.a = span->StartPoint2D();
                piece.b = span->EndPoint2D();
                if (const auto* arc = dynamic_cast<const zdArcSpan*>(span)) {
                    gePoint3 centre;
                    piece.radius = arc->RadiusAndCentre(&centre);
                    piece.centre = centre.XY();
                    piece.turn = arc->Bulge() > 0 ? 1.0 : -1.0;
                    piece.sweep = 4.0 * std::atan(std::fabs(arc->Bulge()));
                }
                m_pieces.push_back(piece);
            }
        // The edges by the horizontal strips they cross, for a fast crossing test.
        m_y0 = 1e300;
        double y1 = -1e300;
        for (const auto& [a, b] : m_edges)
            m_y0 = std::min({m_y0, a.y, b.y}), y1 = std::max({y1, a.y, b.y});
        m_strip = std::max((y1 - m_y0) / kStrips, 1e-9);
        m_strips.resize(kStrips + 1);
        for (size_t k = 0; k < m_edges.size(); ++k) {
            const auto& [a, b] = m_edges[k];
            for (int s = Strip(std::min(a.y, b.y)); s <= Strip(std::max(a.y, b.y)); ++s)
                m_strips[size_t(s)].push_back(k);
        }
    }
    double SignedClearance(const gePoint2& p) const {
        bool inside = false;
        if (p.y >= m_y0 && p.y <= m_y0 + kStrips * m_strip)
            for (size_t k : m_strips[size_t(Strip(p.y))]) {
                const auto& [a, b] = m_edges[k];
                if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y))
                    if (a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y) > p.x)
                        inside = !inside;
            }
        double best = 1e300;
        for (const Piece& piece : m_pieces)
            best = std::min(best, piece.DistSq(p));
        return inside ? std::sqrt(best) : -std::sqrt(best);
    }
    // Samples the clearance at the grid's cell centres.
    void Sample(const GougeGrid& grid) {
        m_grid = &grid;
        m_clearance.resize(size_t(grid.CellsX()) * size_t(grid.CellsY()));
        for (int j = 0; j < grid.CellsY(); ++j)
            for (int i = 0; i < grid.CellsX(); ++i)
                m_clearance[Index(i, j)] = float(SignedClearance(gePoint2(grid.CellX(i), grid.CellY(j))));
    }
    // The sampled clearance at a cell centre of the grid.
    double At(double x, double y) const {
        const int i = int(std::floor((x - m_grid->CellX(0)) / m_grid->Cell() + 0.5));
        const int j = int(std::floor((y - m_grid->CellY(0)) / m_grid->Cell() + 0.5));
        return m_clearance[Index(i, j)];
    }
    double MaxClearance() const { return *std::max_element(m_clearance.begin(), m_clearance.end()); }
    // Samples the walls the pass along them reaches: at each cell inside the region nearer a wall
    // than `ring` (how far that pass keeps the tool's axis off the walls), the distance to the
    // nearest wall when the tool there, its axis `ring` off the wall on the line through the
    // cell, keeps that far off every other wall too; -1 at every other cell (and in corners the
    // tool cannot reach into).
    void SampleWalls(double ring) {
        m_wall.assign(m_clearance.size(), -1.0f);
        for (int j = 0; j < m_grid->CellsY(); ++j)
            for (int i = 0; i < m_grid->CellsX(); ++i) {
                const double d = m_clearance[Index(i, j)];
                if (!(d > 0.0 && d < ring))
                    continue;
                const gePoint2 p(m_grid->CellX(i), m_grid->CellY(j));
                const gePoint2 q = Nearest(p);
                const double away = (p - q).Length();
                if (!(away > 0.0))
                    continue;
                const gePoint2 axis(q.x + (p.x - q.x) * ring / away, q.y + (p.y - q.y) * ring / away);
                if (SignedClearance(axis) >= ring - kFitSlack)
                    m_wall[Index(i, j)] = float(d);
            }
    }
    // The sampled wall distance at a cell centre (-1: none).
    double WallAt(double x, double y) const {
        const int i = int(std::floor((x - m_grid->CellX(0)) / m_grid->Cell() + 0.5));
        const int j = int(std::floor((y - m_grid->CellY(0)) / m_grid->Cell() + 0.5));
        return m_wall[Index(i, j)];
    }

private:
    // A span as a line, or an arc about its centre turning `sweep` radians from a.
    struct Piece {
        gePoint2 a, b;
        double radius = 0.0; // 0: a line
        gePoint2 centre;
        double turn = 1.0; // 1 anticlockwise, -1 clockwise
        double sweep = 0.0;
        // Whether p lies in the arc's sector: turning the arc's way it comes after a and before b.
        bool InSector(const gePoint2& p) const {
            const geVector2 u = a - centre, w = b - centre, v = p - centre;
            const double afterA = turn * (u.x * v.y - u.y * v.x), beforeB = turn * (v.x * w.y - v.y * w.x);
            if (sweep <= std::numbers::pi)
                return afterA >= 0 && beforeB >= 0;
            return !(afterA < 0 && beforeB < 0);
        }
        double DistSq(const gePoint2& p) const { return (p - Nearest(p)).LengthSq(); }
        gePoint2 Nearest(const gePoint2& p) const {
            if (radius > 0.0) {
                const double out = (p - centre).Length();
                if (InSector(p) && out > 0.0)
                    return gePoint2(centre.x + (p.x - centre.x) * radius / out,
                                    centre.y + (p.y - centre.y) * radius / out);
                return (p - a).LengthSq() <= (p - b).LengthSq() ? a : b;
            }
            const geVector2 ab = b - a;
            const double len = ab.LengthSq();
            const double t =
                len > 0 ? std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / len, 0.0, 1.0) : 0.0;
            return gePoint2(a.x + ab.x * t, a.y + ab.y * t);
        }
    };
    gePoint2 Nearest(const gePoint2& p) const {
        gePoint2 best = p;
        double bestSq = 1e300;
        for (const Piece& piece : m_pieces) {
            const gePoint2 q = piece.Nearest(p);
            if (const double sq = (p - q).LengthSq(); sq < bestSq)
                bestSq = sq, best = q;
        }
        return best;
    }
    static constexpr int kStrips = 512;
    size_t Index(int i, int j) const { return size_t(j) * size_t(m_grid->CellsX()) + size_t(i); }
    int Strip(double y) const { return std::clamp(int((y - m_y0) / m_strip), 0, kStrips); }
    const zdContourGroup& m_contours;
    std::vector<std::pair<gePoint2, gePoint2>> m_edges;
    std::vector<Piece> m_pieces;
    std::vector<std::vector<size_t>> m_strips;
    double m_y0 = 0.0, m_strip = 1.0;
    const GougeGrid* m_grid = nullptr;
    std::vector<float> m_clearance;
    std::vector<float> m_wall;
};

// The shape's box and a margin beyond which no tool of these jobs reaches.
GougeGrid MakeGrid(const Job& job, const zdContourGroup& contours) {
    geBox2 box;
    for (const zdContour* c : contours.Contours())
        box.Merge(c->BoundingBox2D());
    const double margin = job.U(kGridMarginMM);
    return GougeGrid(box.min.x - margin, box.min.y - margin, box.max.x + margin, box.max.y + margin,
                     job.U(kCellMM), job.Surface());
}

int OnlyCase() {
    return PropertyOnlyCase("GRAVIX_GOUGE_ONLY");
}
bool Skip(int index) {
    return OnlyCase() >= 0 && index != OnlyCase();
}

// The jobs of a run: the first CaseCount(), and beyond them the given jobs that once failed in a
// larger run (each a reproducer of its own fault).
std::vector<int> JobIndices(std::initializer_list<int> formerFailures, int ciCases = kCiCases) {
    std::vector<int> indices;
    for (int index = 0; index < CaseCount(ciCases); ++index)
        indices.push_back(index);
    for (int index : formerFailures)
        if (index >= CaseCount(ciCases))
            indices.push_back(index);
    if (OnlyCase() >= CaseCount(ciCases))
        indices.push_back(OnlyCase());
    return indices;
}

void Dump(const Shape& shape) {
    if (OnlyCase() < 0)
        return;
    for (const zdContour* c : shape.contours->Contours()) {
        const geBox2 b = c->BoundingBox2D();
        printf("contour %.4f %.4f .. %.4f %.4f (%d spans)\n", b.min.x, b.min.y, b.max.x, b.max.y, c->Count());
        for (zdSpanPosition pos = c->GetHeadPosition(); pos;) {
            const zdSpan* span = c->GetNext(pos);
            const auto* arc = dynamic_cast<const zdArcSpan*>(span);
            printf("span %.17g %.17g %.17g %.17g %.17g\n", span->StartPoint2D().x, span->StartPoint2D().y,
                   span->EndPoint2D().x, span->EndPoint2D().y, arc ? arc->Bulge() : 0.0);
        }
    }
}

// The shipped post-processor without arcs for the job's units; null when it is not shipped.
const ShippedPost* ArclessPost(const Job& job) {
    static const std::vector<ShippedPost> posts = ShippedPosts();
    const std::string file = job.inMM ? "Generic_GCode_mm.pp" : "Generic_GCode_inch.pp";
    for (const ShippedPost& post : posts)
        if (post.file == file && post.mm == job.inMM && post.decimals >= 0)
            return &post;
    return nullptr;
}

// The toolpath written through the post-processor without arcs and read back by LinuxCNC's
// interpreter: each arc comes as the lines of its pieces, at the decimals the post writes.  Empty,
// with `error` set, when either step gives nothing.
std::vector<Rs274Motion> WrittenWithoutArcs(mcToolpath& toolpath, const Job& job, const ShippedPost& shipped,
                                            std::string& error) {
    std::vector<Rs274Motion> motions = ReadBackThroughPost(toolpath, job.block, shipped, error);
    if (!error.empty())
        error = "post: " + error;
    if (std::any_of(motions.begin(), motions.end(),
                    [](const Rs274Motion& m) { return m.kind == Rs274Motion::arc; })) {
        error = "post: " + shipped.file + " wrote arcs";
        motions.clear();
    }
    return motions;
}

// Cuts the motions into the grid, from the first.
void Replay(GougeGrid& grid, const std::vector<Rs274Motion>& motions, const GougeTool& tool) {
    if (OnlyCase() >= 0) {
        printf("moves of a tool %.4f across\n", 2 * tool.radius);
        for (const Rs274Motion& m : motions)
            printf("%d %.4f %.4f %.4f  c %.4f %.4f r %d\n", int(m.kind), m.x, m.y, m.z, m.cx, m.cy,
                   m.rotation);
    }
    if (!motions.empty())
        grid.Replay(motions, tool, motions.front().x, motions.front().y, motions.front().z);
}

// Cuts the toolpath's moves (arcs whole, or as the lines of a post-processor without arcs) into the
// grid and returns them.
std::vector<Rs274Motion> Cut(GougeGrid& grid, const mcToolpath& toolpath, const GougeTool& tool,
                             bool arcsAsLines = false) {
    std::vector<Rs274Motion> motions = ToolpathMotions(toolpath, arcsAsLines);
    Replay(grid, motions, tool);
    return motions;
}

// The failures of one operation's run, described for the report: each job's lines, and per kind
// of failure (the description's first word) the jobs it hit and the worst amount.
class Failures {
public:
    void Add(int index, const Job& job, const Shape& shape, const std::string& what, double amountMM = 0.0) {
        std::ostringstream text;
        text << "job " << index << " (" << (shape.name.empty() ? KindName(shape.kind) : shape.name) << ", "
             << job.Name() << "): " << what;
        m_lines.push_back(text.str());
        Kind& kind = m_kinds[what.substr(0, what.find(' '))];
        if (kind.lastJob != index)
            ++kind.jobs, kind.lastJob = index;
        kind.worstMM = std::max(kind.worstMM, amountMM);
    }
    void Count() { ++m_cases; }
    // Tabs the program refused and said so, `cutInto` of them cut into by another path.
    void Refuse(int tabs, int cutInto) { m_refusedTabs += tabs, m_cutIntoTabs += cutInto, ++m_refusingJobs; }
    std::string Refusals() const {
        return std::to_string(m_refusedTabs) + " tabs refused and reported (" +
               std::to_string(m_cutIntoTabs) + " of them cut into by another path) in " +
               std::to_string(m_refusingJobs) + " of " + std::to_string(m_cases) + " jobs";
    }
    std::string Report() const {
        std::ostringstream text;
        text << m_lines.size() << " failures in " << m_cases << " jobs";
        for (const auto& [name, kind] : m_kinds)
            text << "; " << name << ": " << kind.jobs << " jobs, worst " << kind.worstMM << " mm";
        for (size_t i = 0; i < m_lines.size() && i < 20; ++i)
            text << "\n  " << m_lines[i];
        return text.str();
    }
    bool Empty() const { return m_lines.empty(); }

private:
    struct Kind {
        int jobs = 0;
        int lastJob = -1;
        double worstMM = 0.0;
    };
    std::vector<std::string> m_lines;
    std::map<std::string, Kind> m_kinds;
    int m_cases = 0;
    int m_refusedTabs = 0, m_cutIntoTabs = 0, m_refusingJobs = 0;
};

double InMM(const Job& job, double length) {
    return job.inMM ? length : length * 25.4;
}

std::string At(const char* what, const GougeGrid::Worst& worst, const Job& job) {
    std::ostringstream text;
    text << what << " " << worst.excess << (job.inMM ? " mm" : " in") << " at " << worst.x << ", " << worst.y
         << " (" << worst.cells << " cells)";
    return text.str();
}

ShapeKind RandomKind(std::mt19937& random) {
    return ShapeKind(random() % unsigned(ShapeKind::Count));
}

// ---- Pockets ------------------------------------------------------------------------------------

// One pocket job: the shape, the tool and the pocket's settings.
struct PocketCase {
    Job job;
    Shape shape;
    bool ball = false;
    mcToolData data;
    double cutDepth = 0.0; // job units
    bool raster = false;
    double rasterAngle = 0.0;
    int profilePass = mcPocketFields::PROFILE_LAST;
    // Zig-zag ramps of this length into every pass (0: none); ramped jobs are also checked
    // against each move's bite into the material.
    double rampDistance = 0.0;
    // Written through a post-processor without arcs and read back.
    bool arcsAsLines = false;
};

// The deepest step between passes: the start depth and the pass depths below it, in cutting order.
double PassStep(double startDepth, const std::vector<double>& depths) {
    double step = 0.0, last = startDepth;
    for (const double depth : depths)
        step = std::max(step, depth - last), last = depth;
    return step;
}

// No move bites deeper into the material than one pass's step: a ramp or plunge that overshoots
// its pass, or a lead or ramp that reaches into material no earlier pass took down, cuts more
// than its step at once.
void CheckPassBites(int index, const Job& job, const Shape& shape, const GougeGrid& grid, double step,
                    double tol, Failures& failures) {
    if (!(step > 0.0)) {
        failures.Add(index, job, shape, "no pass depths");
        return;
    }
    const GougeGrid::Worst bite = grid.BitDeeperThan(step + tol);
    if (bite.cells)
        failures.Add(index, job, shape,
                     At(("deeper than a pass step of " + std::to_string(step)).c_str(), bite, job),
                     InMM(job, bite.excess));
}

// Cuts the pocket into the grid and adds what it finds: cuts outside the region or below the
// floor, and material left where the tool fits.
void CheckPocket(int index, const PocketCase& pocket, Failures& failures) {
    const Job& job = pocket.job;
    const Shape& shape = pocket.shape;
    const mcToolData& data = pocket.data;
    const bool ball = pocket.ball;
    std::unique_ptr<mcTool> tool = ball ? std::unique_ptr<mcTool>(std::make_unique<mcBallNoseTool>(data))
                                        : std::unique_ptr<mcTool>(std::make_unique<mcEndMillTool>(data));
    mcPocketParameterData record{job.Context()};
    record.Name = QStringLiteral("Pocket");
    record.CutDepth = pocket.cutDepth;
    record.Tolerance = job.U(0.01);
    record.DoRasterClearance = pocket.raster;
    record.RasterAngle = pocket.rasterAngle;
    record.ProfilePassType = static_cast<enum mcPocketFields::ProfilePassType>(pocket.profilePass);
    record.DoRamping = pocket.rampDistance > 0.0;
    record.RampDistance = pocket.rampDistance;
    calcPocketRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.cutter = calcResolveCutter(tool.get(), request.job);
    request.record = &record;
    request.threads = 1;
    RecordingSink sink;
    request.diagnostics = &sink;
    failures.Count();
    Dump(shape);
    if (OnlyCase() >= 0)
        printf("tool %s %.4f step %.4f down %.4f depth %.4f%s %.1f profile %d ramp %.4f\n",
               ball ? "ball" : "end mill", data.ToolDia, data.Stepover, data.Stepdown, record.CutDepth,
               pocket.raster ? " raster" : "", pocket.rasterAngle, pocket.profilePass, record.RampDistance);
    calcPocketResult result = CalculatePocketToolpath(*shape.contours, request);
    GougeGrid grid = MakeGrid(job, *shape.contours);
    const double r = data.ToolDia / 2;
    RegionField region(*shape.contours);
    region.Sample(grid);
    // A tool that fits nowhere rightly makes nothing.
    if (!result.toolpath && region.MaxClearance() < r + grid.Cell())
        return;
    if (!result.toolpath) {
        failures.Add(index, job, shape, std::string("no toolpath: ") + result.messageId);
        return;
    }
    const GougeTool cutter = ball ? GougeTool::BallNose(data.ToolDia) : GougeTool::EndMill(data.ToolDia);
    // The pass along the walls keeps the tool's axis as far off them as its edge reaches at the
    // pocket's top: a ball nose shallower than its radius less than the radius.
    const double ring =
        ball && record.CutDepth < r ? std::sqrt(r * r - (r - record.CutDepth) * (r - record.CutDepth)) : r;
    region.SampleWalls(ring);
    double step = 0.0;
    if (record.DoRamping)
        for (int k = 0; k < result.toolpath->GetMemberCount(); ++k)
            if (const auto* member =
                    dynamic_cast<const mcContourGroupToolpath*>(result.toolpath->GetMember(k))) {
                std::vector<double> depths;
                for (int i = 0; i < member->Depths().GetCount(); ++i)
                    depths.push_back(member->Depths().GetDepth(i));
                step = std::max(step, PassStep(member->Depths().GetStartDepth(), depths));
            }
    // The moves cut into a grid like the region's, checked; `written`: how far the decimals of a
    // written program may move a point across, `how` names the output in the report.
    const auto check = [&](GougeGrid& cut, const std::vector<Rs274Motion>& motions, double written,
                           const std::string& how) {
        if (record.DoRamping)
            cut.WatchBites();
        Replay(cut, motions, cutter);
        const double floor = job.Surface() - record.CutDepth;
        const double tol = record.Tolerance + job.U(kCheckSlackMM) + written;
        if (record.DoRamping)
            CheckPassBites(index, job, shape, cut, step, tol, failures);
        // A ball nose cutting shallower than its radius meets the walls with its flank, which rises
        // by its slope there for every step across: the path's tolerance across is that much in
        // height.
        const double depth = record.CutDepth;
        const double flank =
            ball && depth < r ? std::sqrt(r * r - (r - depth) * (r - depth)) / (r - depth) : 0.0;
        const double wallTol = (record.Tolerance + written) * std::max(1.0, flank) + job.U(kCheckSlackMM);
        // Farther outside the region than the tolerance nothing is cut; inside nothing below the
        // floor.
        const GougeGrid::Worst gouge = cut.CutBelow(
            [&](double x, double y) { return region.At(x, y) > 0 || region.At(x, y) < -tol; },
            [&](double x, double y) { return region.At(x, y) > 0 ? floor : job.Surface(); }, wallTol);
        if (gouge.cells)
            failures.Add(index, job, shape, At("gouge", gouge, job) + how, InMM(job, gouge.excess));
        // Two passes a step apart that overlap by less than the written decimals move them may
        // leave a thread that thin standing: what is left is measured from a cutter that much
        // wider, as the walls' distance allows for the tolerance.
        std::optional<GougeGrid> wider;
        if (written > 0.0) {
            wider.emplace(MakeGrid(job, *shape.contours));
            Replay(*wider, motions,
                   ball ? GougeTool::BallNose(data.ToolDia + 2.0 * written)
                        : GougeTool::EndMill(data.ToolDia + 2.0 * written));
        }
        const GougeGrid& reach = wider ? *wider : cut;
        // Where the tool fits, the floor is cut but for the step-over's cusp (a ball nose's).
        const double across = data.Stepover;
        // A ball nose leaves the cusp of a full step at the middle of the innermost ring.
        const double cusp = ball ? r - std::sqrt(r * r - std::min(r, across) * std::min(r, across)) : 0.0;
        const GougeGrid::Worst left =
            reach.LeftAbove([&](double x, double y) { return region.At(x, y) >= r + 2 * reach.Cell(); },
                            [&](double, double) { return floor; }, cusp + tol + reach.Cell());
        if (left.cells)
            failures.Add(index, job, shape, At("material left", left, job) + how, InMM(job, left.excess));
        // Along the walls that pass reaches nothing stands proud of them by more than the
        // tolerance: each cell there is cut as low as the tool's edge would cut it with its axis
        // that much farther off the wall.  Reported by the least the axis must have stood off its
        // place to leave the cell as high as it is (an end mill that missed it: the cell's distance
        // from the wall).
        const double allow = record.Tolerance + written + job.U(kCheckSlackMM);
        const auto strayFor = [&](double d, double height) {
            double lo = 0.0, hi = cutter.radius;
            for (int k = 0; k < 50; ++k)
                (cutter.EdgeHeight(0.5 * (lo + hi)) <= height ? lo : hi) = 0.5 * (lo + hi);
            return lo - (ring - d);
        };
        GougeGrid::Worst proud;
        for (int j = 0; j < cut.CellsY(); ++j)
            for (int i = 0; i < cut.CellsX(); ++i) {
                const double x = cut.CellX(i), y = cut.CellY(j), d = region.WallAt(x, y);
                if (d <= allow || ring - d + allow >= cutter.radius)
                    continue;
                const double height = cut.HeightAt(x, y);
                if (height <= floor + cutter.EdgeHeight(ring - d + allow) + job.U(kCheckSlackMM))
                    continue;
                ++proud.cells;
                if (const double stray = strayFor(d, height - floor); stray > proud.excess)
                    proud = {proud.cells, stray, x, y};
            }
        if (proud.cells)
            failures.Add(index, job, shape, At("proud of the wall", proud, job) + how,
                         InMM(job, proud.excess));
    };
    check(grid, ToolpathMotions(*result.toolpath), 0.0, "");
    if (!pocket.arcsAsLines)
        return;
    const ShippedPost* post = ArclessPost(job);
    if (!post) {
        failures.Add(index, job, shape, "post: no post-processor without arcs shipped for the job's units");
        return;
    }
    std::string error;
    const std::vector<Rs274Motion> motions = WrittenWithoutArcs(*result.toolpath, job, *post, error);
    if (motions.empty()) {
        failures.Add(index, job, shape, error);
        return;
    }
    GougeGrid cut = MakeGrid(job, *shape.contours);
    check(cut, motions, std::sqrt(2.0) * ReadBackRounding(*post), ", written without arcs");
}

void RunPockets(bool raster, Failures& failures) {
    for (int index = 0; index < CaseCount(); ++index) {
        if (Skip(index))
            continue;
        std::mt19937 random = PropertyJobRandom(raster ? 1201 : 1200, index);
        PocketCase pocket;
        pocket.job = MakeJob(random);
        pocket.shape = MakeShape(RandomKind(random), random, pocket.job);
        pocket.ball = random() % 4 == 0;
        const double diameter =
            Uniform(random, 3.0, std::min(12.0, 0.8 * pocket.shape.narrowest * (pocket.job.inMM ? 1 : 25.4)));
        // Drawn one statement each: the order of a call's arguments is the compiler's choice, and
        // the cases must not change with it (these are drawn in the order GCC evaluated them).
        const double stepoverShare = Uniform(random, 0.3, 0.6);
        const double stepdown = Uniform(random, 2, 6);
        pocket.data = RandomJobToolData(pocket.job, diameter, stepdown, stepoverShare);
        pocket.cutDepth = pocket.job.U(Uniform(random, 2, 8));
        pocket.raster = raster;
        pocket.rasterAngle = raster ? double(random() % 4) * 30.0 : 0.0;
        pocket.arcsAsLines = index % kWrittenEvery == kWrittenEvery - 1;
        CheckPocket(index, pocket, failures);
    }
}

TEST(calcGougeProperty, OffsetPocketsCutTheWholeFloorAndNothingElse) {
    Failures failures;
    RunPockets(false, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

TEST(calcGougeProperty, RasterPocketsCutTheWholeFloorAndNothingElse) {
    Failures failures;
    RunPockets(true, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// One job of the pockets below, drawn whole whatever its strategy.
PocketCase SqueezedPocket(int index, unsigned seed = PropertySeed()) {
    std::mt19937 random = PropertyJobRandom(1202, index, seed);
    PocketCase pocket;
    pocket.job = MakeJob(random);
    const double diameter = Uniform(random, 1.5, 10.0);
    pocket.shape =
        MakeSqueezedShape(SqueezeKind(random() % unsigned(SqueezeKind::Count)), random, pocket.job, diameter);
    pocket.ball = random() % 4 == 0;
    const double share = random() % 2 ? Uniform(random, 0.8, 1.0) : Uniform(random, 0.3, 0.8);
    pocket.data = RandomJobToolData(pocket.job, diameter, Uniform(random, 2, 6), share);
    pocket.cutDepth = pocket.job.U(Uniform(random, 2, 15));
    pocket.raster = random() % 2 == 0;
    pocket.rasterAngle = pocket.raster ? Uniform(random, 0, 180) : 0.0;
    pocket.profilePass = int(random() % 3);
    pocket.shape.name += pocket.raster ? ", raster" : ", offset";
    pocket.arcsAsLines = index % kWrittenEvery == kWrittenEvery - 1;
    return pocket;
}

// Pockets where the step-over meets the shape: necks narrower than a step, regions smaller than
// one, teeth and islands about the tool's size, letters; step-overs up to the tool's diameter,
// raster lines at any angle, with and without the profile pass.  Each job is drawn whole and then
// run when its strategy is the one asked for, so that both runs together are one set of jobs.
// Former failures: raster lines that never reached a lobe or the bulge of a side between two
// lines (26, 200, 267); offset rings that stopped short of the centre of a round lobe beyond a
// neck, or of a small circle (94, 104, 256); the arc of a corner region's outline about an
// island, flatter than the tool's build tolerance, cut as its chord into the island (317); an
// inch offset pocket once seen leaving a cell standing (724).
void RunSqueezedPockets(bool raster, Failures& failures) {
    for (const int index : JobIndices({26, 94, 104, 200, 256, 267, 317, 724}, kCiSqueezedCases)) {
        if (Skip(index))
            continue;
        const PocketCase pocket = SqueezedPocket(index);
        if (pocket.raster == raster)
            CheckPocket(index, pocket, failures);
    }
    // Former failures of runs with another seed (seed, job): a letter G in inches, a ball nose at a
    // step-over 0.0002 in under its width, whose second ring's simplified copy bent its chords the
    // tolerance inwards where the first ring kept its vertices: a thread the full depth stood
    // between the two passes (271, 33); round holes a hair wider than the tool, whose chords left
    // no ring and so no plunge at the centre (491, 957); a letter M in inches whose middle strokes,
    // a ball nose's width to within a thousandth of an inch, close in along their length: where the
    // check took the tool to fit lay 0.023 in past the end of each stroke's pass, which ends where
    // the tool fits, for a slack of 1e-5 in in the clearance at the axis (509, 786); a 9 mm circle
    // and an end mill 0.003 mm narrower, raster, whose boundary at the tool's radius collapsed
    // within the chords' sagitta and left no line and no plunge at the centre (523, 278); two
    // straight 9 mm slots and an end mill 0.0006 mm narrower, raster, whose boundary at the tool's
    // radius lay within the arcs' chord depth of the largest clearance, taken for closed up and left
    // out: the slots got no move (659, 895).
    if (OnlyCase() < 0 && PropertySeed() == 0)
        for (const auto& [seed, index] :
             {std::pair<unsigned, int>{271, 33}, std::pair<unsigned, int>{491, 957},
              std::pair<unsigned, int>{509, 786}, std::pair<unsigned, int>{523, 278},
              std::pair<unsigned, int>{659, 895}})
            if (const PocketCase pocket = SqueezedPocket(index, seed); pocket.raster == raster)
                CheckPocket(index, pocket, failures);
}

TEST(calcGougeProperty, RasterPocketsWithNecksAndSmallRegionsCutEveryPointTheToolFits) {
    Failures failures;
    RunSqueezedPockets(true, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

TEST(calcGougeProperty, OffsetPocketsWithNecksAndSmallRegionsCutEveryPointTheToolFits) {
    Failures failures;
    RunSqueezedPockets(false, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// Offset pockets whose step-over falls short of the tool's width by a hundredth to a
// ten-thousandth of it: the passes overlap by less than any tolerance, so a ring that strays from
// its place away from the next one by more than the overlap (its simplified copy, or the pieces a
// post-processor without arcs writes for its arcs) leaves a thread standing the full depth between
// the two.  Shapes with arcs and islands, and those that squeeze the tool but letters; every other
// job is written through a post-processor without arcs.
PocketCase CloseStepPocket(int index, unsigned seed = PropertySeed()) {
    std::mt19937 random = PropertyJobRandom(1203, index, seed);
    PocketCase pocket;
    pocket.job = MakeJob(random);
    const Job& job = pocket.job;
    if (random() % 2) {
        pocket.shape = MakeShape(RandomKind(random), random, job);
        const double narrowestMM = job.inMM ? pocket.shape.narrowest : 25.4 * pocket.shape.narrowest;
        pocket.data =
            RandomJobToolData(job, Uniform(random, 3.0, std::min(12.0, 0.8 * narrowestMM)), 4.0, 1.0);
    } else {
        const double diameter = Uniform(random, 1.5, 10.0);
        const auto kind = SqueezeKind(1 + random() % (unsigned(SqueezeKind::Count) - 1));
        pocket.shape = MakeSqueezedShape(kind, random, job, diameter);
        pocket.data = RandomJobToolData(job, diameter, 4.0, 1.0);
    }
    pocket.ball = random() % 4 == 0;
    pocket.data.Stepover = (1.0 - std::pow(10.0, Uniform(random, -4.0, -2.0))) * pocket.data.ToolDia;
    pocket.data.Stepdown = job.U(Uniform(random, 2, 6));
    pocket.cutDepth = job.U(Uniform(random, 2, 10));
    pocket.profilePass = int(random() % 3);
    pocket.arcsAsLines = index % 2 == 1;
    pocket.shape.name = (pocket.shape.name.empty() ? KindName(pocket.shape.kind) : pocket.shape.name) +
                        ", step " + std::to_string(pocket.data.Stepover / pocket.data.ToolDia) +
                        " of the tool";
    return pocket;
}

// Former failures of runs with another seed (seed, job): an inch pocket round an island, whose
// ring left the island's circle for the wall's offset and ran up the axis between them from the
// diagram's own point; joined half way, the ring's arc moved off its circle by more than the
// overlap (467, 22); an inch ball nose round two round islands of four arcs each, whose rings took
// the thin cells at the arcs' joints for corners and bent about the joints off the islands'
// circles: a cell the full depth stood between two rings (523, 259).
TEST(calcGougeProperty, OffsetPocketsAtStepOversJustUnderTheToolsWidthLeaveNoThread) {
    Failures failures;
    for (const int index : JobIndices({}, kCiCloseStepCases))
        if (!Skip(index))
            CheckPocket(index, CloseStepPocket(index), failures);
    if (OnlyCase() < 0 && PropertySeed() == 0)
        for (const auto& [seed, index] :
             {std::pair<unsigned, int>{467, 22}, std::pair<unsigned, int>{523, 259}})
            CheckPocket(index, CloseStepPocket(index, seed), failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// Pockets round islands a gap off the walls and off each other, and letters whose stems are a gap
// wide, the gaps from a fifth of the tool's width to two and a half: offset and raster, step-overs
// up to the tool's width, with and without the profile pass.
PocketCase FittedPocket(int index) {
    std::mt19937 random = PropertyJobRandom(1204, index);
    PocketCase pocket;
    pocket.job = MakeJob(random);
    const double diameter = Uniform(random, 1.5, 10.0);
    pocket.shape = MakeFittedShape(FitKind(random() % kPocketFitKinds), random, pocket.job, diameter, 0.0);
    pocket.ball = random() % 4 == 0;
    const double share = random() % 2 ? Uniform(random, 0.8, 1.0) : Uniform(random, 0.3, 0.8);
    const double stepdown = Uniform(random, 2, 6);
    pocket.data = RandomJobToolData(pocket.job, diameter, stepdown, share);
    pocket.cutDepth = pocket.job.U(Uniform(random, 2, 15));
    pocket.raster = random() % 2 == 0;
    pocket.rasterAngle = pocket.raster ? Uniform(random, 0, 180) : 0.0;
    pocket.profilePass = int(random() % 3);
    pocket.shape.name += pocket.raster ? ", raster" : ", offset";
    pocket.arcsAsLines = index % kWrittenEvery == kWrittenEvery - 1;
    return pocket;
}

TEST(calcGougeProperty, PocketsRoundIslandsNearTheWallsAndOfThinLettersCutEveryPointTheToolFits) {
    Failures failures;
    for (const int index : JobIndices({}, kCiFittedCases))
        if (!Skip(index))
            CheckPocket(index, FittedPocket(index), failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// ---- Profiles with tabs -------------------------------------------------------------------------

// The drawing's side of tabs: each source contour's tabs, found by the path contour's id.
class VectorTabs : public calcTabTransfer {
public:
    void Add(const zdContour& source, int count) {
        auto vector = std::make_unique<gxCadContour>(source.Clone());
        vector->AddEquallySpacedTabs(0.0, count, count, false);
        m_vectors[utUuidToString(source.GetUuid()).toStdString()] = std::move(vector);
    }
    // `count` tabs at the contour's vertices (sharp corners and the joints of arcs) and the middles
    // of its arcs, spread over them from the `first`.
    void AddAtCornersAndArcs(const zdContour& source, int count, unsigned first) {
        auto vector = std::make_unique<gxCadContour>(source.Clone());
        std::vector<gePoint2> places;
        for (zdSpanPosition pos = source.GetHeadPosition(); pos;) {
            const zdSpan* span = source.GetNext(pos);
            places.push_back(span->StartPoint2D());
            if (const auto* arc = dynamic_cast<const zdArcSpan*>(span))
                places.push_back(arc->ArcMidPoint().XY());
        }
        const size_t n = places.size();
        for (size_t k = 0; k < size_t(count) && k < n; ++k)
            vector->AddTabAt(places[(first + k * n / size_t(count)) % n]);
        m_vectors[utUuidToString(source.GetUuid()).toStdString()] = std::move(vector);
    }
    bool SourceHasTabs() const override { return !m_vectors.empty(); }
    bool TransferTabs(zdContourGroup& paths, double offset, double searchWidth, double thickness, bool tabs3d,
                      double cutterRadius) const override {
        bool all = true;
        m_refused.clear();
        m_paths.clear();
        for (zdContour* path : paths.Contours()) {
            const auto found = m_vectors.find(utUuidToString(path->GetUuid()).toStdString());
            if (found == m_vectors.end())
                return false;
            std::vector<size_t> refused;
            found->second->ApplyTabsTo(path, offset, searchWidth, thickness, tabs3d ? 1 : 0, cutterRadius,
                                       &refused);
            all = all && refused.empty();
            m_paths.emplace(found->first, path->Clone());
            for (const size_t i : refused)
                m_refused.push_back(std::next(found->second->Tabs().begin(), std::ptrdiff_t(i))
                                        ->get()
                                        ->Position(found->second->GetContour()));
        }
        return all;
    }
    // The sharp corner of its contour a tab's point is at, as the profile lays the tab (within
    // the path's tolerance of it): the path's whole arc round the corner, not one point of the
    // path, is nearest to it.  None off the sharp corners.
    std::optional<gePoint2> CornerAt(const gePoint2& point) const {
        const auto [vector, path] = OwnVectorAndPath(point);
        if (!vector || !path)
            return std::nullopt;
        return zdContour::TabCornerAt(*vector, point, path->Tolerance());
    }
    // The direction square to the contour at a tab's point off its sharp corners (unit length),
    // as the profile lays the tab: at a vertex where it barely turns, square to the mean of both
    // ways; on a corner rounded more tightly than the path's tolerance, or at an end of its
    // rounding, along the corner's bisector.  The cut across such a tab runs that way: where the
    // path turns within its tolerance of the tab's distance, its distances from the point differ
    // by less than its own deviation, and its nearest point may lie anywhere round the turn.
    std::optional<geVector2> SquareTo(const gePoint2& point) const {
        const auto [vector, path] = OwnVectorAndPath(point);
        if (!vector || !path)
            return std::nullopt;
        const std::optional<geVector2> way = zdContour::TabSquareWayAt(*vector, point, path->Tolerance());
        return way ? std::optional(geVector2(-way->y, way->x)) : std::nullopt;
    }
    // The tabs the last transfer refused.
    const std::vector<gePoint2>& Refused() const { return m_refused; }
    // The tab whose middle lies at `middle` on one of the paths the tabs were last laid on (within
    // `tolerance` of it): of that path's vector's tabs, the nearest; none off every path.
    std::optional<gePoint2> TabWithMiddle(const gePoint2& middle, double tolerance) const {
        std::optional<gePoint2> best;
        double distance = 1e300;
        for (const auto& [id, path] : m_paths) {
            const auto vector = m_vectors.find(id);
            if (vector == m_vectors.end() || DistanceTo(*path, middle) > tolerance)
                continue;
            for (const auto& tab : vector->second->Tabs()) {
                const gePoint2 point = tab->Position(vector->second->GetContour());
                if (const double d = (point - middle).Length(); d < distance)
                    distance = d, best = point;
            }
        }
        return best;
    }
    // The contour of the vector a tab's point lies on, and the path of those the tabs were last
    // laid on that lies nearest it (null without).
    // The contour of the vector with a tab at `point`, and of the paths laid from it the one
    // nearest the point (nulls without).
    std::pair<const zdContour*, const zdContour*> OwnVectorAndPath(const gePoint2& point) const {
        for (const auto& [id, vector] : m_vectors)
            for (const auto& tab : vector->Tabs()) {
                if (tab->Position(vector->GetContour()) != point)
                    continue;
                const zdContour* best = nullptr;
                double distance = 1e300;
                const auto [from, to] = m_paths.equal_range(id);
                for (auto it = from; it != to; ++it)
                    if (const double d = DistanceTo(*it->second, point); d < distance)
                        distance = d, best = it->second.get();
                return {vector->GetContour(), best};
            }
        return {nullptr, nullptr};
    }
    const zdContour* VectorOf(const gePoint2& point) const {
        const zdContour* best = nullptr;
        double distance = 1e300;
        for (const auto& [id, vector] : m_vectors)
            if (const double d = DistanceTo(*vector->GetContour(), point); d < distance)
                distance = d, best = vector->GetContour();
        return best;
    }
    const zdContour* PathOf(const gePoint2& point) const {
        const zdContour* best = nullptr;
        double distance = 1e300;
        for (const auto& [id, path] : m_paths)
            if (const double d = DistanceTo(*path, point); d < distance)
                distance = d, best = path.get();
        return best;
    }
    static double DistanceTo(const zdContour& contour, const gePoint2& point) {
        gePoint2 foot;
        contour.FindClosestPoint(foot, point, nullptr, nullptr, contour.Tolerance());
        return foot.IsInvalid() ? 1e300 : (foot - point).Length();
    }
    std::vector<gePoint2> Points() const {
        std::vector<gePoint2> points;
        for (const auto& [id, vector] : m_vectors)
            for (const auto& tab : vector->Tabs())
                points.push_back(tab->Position(vector->GetContour()));
        return points;
    }

    // The tabs of `source` that sit on a path too short for its tabs (or on no path), by the
    // rule `fits` on a path's length and the number of the source's tabs nearest to it (a contour
    // the offset splits gives each piece the tabs beside it).
    template <class Fits> std::vector<gePoint2> OnPathsTooShort(const zdContour& source, Fits fits) const {
        const std::string id = utUuidToString(source.GetUuid()).toStdString();
        const auto vector = m_vectors.find(id);
        if (vector == m_vectors.end())
            return {};
        const auto [from, to] = m_paths.equal_range(id);
        std::vector<const zdContour*> paths;
        for (auto it = from; it != to; ++it)
            paths.push_back(it->second.get());
        std::vector<std::pair<gePoint2, int>> tabs;
        std::vector<int> counts(paths.size(), 0);
        for (const auto& tab : vector->second->Tabs()) {
            const gePoint2 point = tab->Position(vector->second->GetContour());
            int nearest = -1;
            double distance = 1e300;
            for (size_t k = 0; k < paths.size(); ++k) {
                gePoint2 foot;
                int span = -1;
                double parameter = 0;
                paths[k]->FindClosestPoint(foot, point, &span, &parameter, paths[k]->Tolerance());
                if (!foot.IsInvalid() && (foot - point).Length() < distance)
                    distance = (foot - point).Length(), nearest = int(k);
            }
            if (nearest >= 0)
                ++counts[size_t(nearest)];
            tabs.emplace_back(point, nearest);
        }
        std::vector<gePoint2> tooShort;
        for (const auto& [point, path] : tabs)
            if (path < 0 || !fits(paths[size_t(path)]->Length(), counts[size_t(path)]))
                tooShort.push_back(point);
        return tooShort;
    }

private:
    std::map<std::string, std::unique_ptr<gxCadContour>> m_vectors;
    mutable std::vector<gePoint2> m_refused;
    // The paths the tabs were last laid on, by their source's id.
    mutable std::multimap<std::string, std::unique_ptr<zdContour>> m_paths;
};

// The plan of the moves that reach into the tabs' height: runs of feeds between `low` and `high`,
// sampled every `step` with the length walked from the run's start.  A 3D tab's triangle is laid
// along the path, so where the path turns, the cutter beyond the turn comes nearer the peak than
// the length along the path: the height the triangle leaves at its peak is found from this plan
// and the triangle asked for, not from the heights of the moves.
class PassPlan {
public:
    static constexpr double kReversal = 0.999;
    // A run also ends where the moves turn back on themselves: a pass walks its path once, while
    // a zig-zag ramp runs along it and back, and as one run its stretch round a tab would fold.
    // A turn counts as that within a few degrees of a half turn (a ramp retraces its last piece
    // exactly); a pass's sharp corner turns less.
    PassPlan(const std::vector<Rs274Motion>& motions, double low, double high, double step) {
        bool open = false;
        geVector2 heading(0, 0);
        const auto within = [&](const Rs274Motion& m) { return m.z >= low && m.z <= high; };
        for (size_t k = 1; k < motions.size(); ++k) {
            const Rs274Motion &a = motions[k - 1], &b = motions[k];
            if (b.kind == Rs274Motion::traverse || !within(a) || !within(b)) {
                open = false;
                continue;
            }
            // An arc heads along its tangents: square to its radius, the way it turns.
            const auto tangent = [&](double x, double y) {
                return b.rotation > 0 ? geVector2(b.cy - y, x - b.cx) : geVector2(y - b.cy, b.cx - x);
            };
            const bool arc = b.kind == Rs274Motion::arc;
            const geVector2 way = arc ? tangent(a.x, a.y) : geVector2(b.x - a.x, b.y - a.y);
            if (open && way.x * heading.x + way.y * heading.y < -kReversal * way.Length() * heading.Length())
                open = false;
            if (!open)
                m_runs.push_back({{gePoint2(a.x, a.y), 0.0}}), heading = geVector2(0, 0);
            open = true;
            if (arc)
                heading = tangent(b.x, b.y);
            else if (way.LengthSq() > 0.0)
                heading = way;
            Append(m_runs.back(), a, b, step);
        }
    }
    struct Sample {
        gePoint2 at;
        double length; // along the run from its start
    };
    // The sample nearest `p`, its run and index (run -1 without samples); where a stretch of the
    // run lies within `slack` of the nearest distance (the path's arc round a corner at `p`), the
    // middle of that stretch.
    // Of several visits that come that near (a ramp along the path, passes at the tab's height,
    // or the laps of one spiral run), the one with the longest such stretch: a ramp's leg may end
    // within it, and a spiral may reach the tab's height partway round the corner.
    std::pair<int, size_t> Nearest(const gePoint2& p, double slack) const {
        double bestSq = 1e300;
        for (const std::vector<Sample>& run : m_runs)
            for (const Sample& sample : run)
                bestSq = std::min(bestSq, (sample.at - p).LengthSq());
        const double reach = std::sqrt(bestSq) + slack;
        std::pair<int, size_t> best{-1, 0};
        size_t longest = 0;
        double nearestSq = 1e300;
        for (size_t run = 0; run < m_runs.size(); ++run) {
            const std::vector<Sample>& samples = m_runs[run];
            for (size_t k = 0; k < samples.size(); ++k) {
                // Each visit once, from its first sample within reach, with its nearest sample.
                if ((samples[k].at - p).Length() > reach ||
                    (k > 0 && (samples[k - 1].at - p).Length() <= reach))
                    continue;
                double visitSq = 1e300;
                for (size_t j = k; j < samples.size() && (samples[j].at - p).Length() <= reach; ++j)
                    visitSq = std::min(visitSq, (samples[j].at - p).LengthSq());
                const auto [middle, length] = Stretch(run, k, p, reach);
                if (best.first < 0 || length > longest || (length == longest && visitSq < nearestSq))
                    best = {int(run), middle}, longest = length, nearestSq = visitSq;
            }
        }
        return best;
    }
    // The stretch round sample `at` of `runIndex` that stays within reach of p, walked sample by
    // sample each way (round the end of a closed run): its middle by the length walked and its
    // count of samples.  Each piece of the moves has at least one sample, so where a path arc
    // comes in pieces shorter than the step and of unequal length (a post's lines for it) the
    // samples crowd unevenly: their middle by count lies off the arc's middle.
    std::pair<size_t, size_t> Stretch(size_t runIndex, size_t at, const gePoint2& p, double reach) const {
        const std::pair<int, size_t> best{int(runIndex), at};
        const std::vector<Sample>& run = m_runs[runIndex];
        const size_t n = run.size();
        const bool closed = Closed(run);
        const auto step = [&](size_t k, bool forward) -> std::optional<size_t> {
            if (forward)
                return k + 1 < n ? std::optional<size_t>(k + 1)
                       : closed  ? std::optional<size_t>(1)
                                 : std::nullopt;
            return k > 0    ? std::optional<size_t>(k - 1)
                   : closed ? std::optional<size_t>(n - 2)
                            : std::nullopt;
        };
        size_t counts[2] = {0, 0};
        for (const bool forward : {false, true}) {
            size_t k = best.second;
            while (counts[forward] < n) {
                const std::optional<size_t> next = step(k, forward);
                if (!next || (run[*next].at - p).Length() > reach)
                    break;
                k = *next;
                ++counts[forward];
            }
        }
        // The length walked from sample k to the next one forward (round the end of a closed run
        // from its last sample, the same point as its first).
        const auto gap = [&](size_t k, size_t next) {
            return next > k ? run[next].length - run[k].length : run[1].length - run[0].length;
        };
        size_t first = best.second;
        for (size_t k = 0; k < counts[0]; ++k)
            first = *step(first, false);
        double length = 0.0;
        for (size_t k = 0, at = first; k < counts[0] + counts[1]; ++k) {
            const size_t next = *step(at, true);
            length += gap(at, next);
            at = next;
        }
        size_t middle = first;
        for (double walked = 0.0; walked < 0.5 * length;) {
            const size_t next = *step(middle, true);
            const double piece = gap(middle, next);
            if (walked + piece - 0.5 * length > 0.5 * length - walked)
                break;
            walked += piece;
            middle = next;
        }
        return {middle, counts[0] + counts[1]};
    }
    const Sample& At(std::pair<int, size_t> where) const { return m_runs[size_t(where.first)][where.second]; }
    // Whether the ray from `from` along `way` (unit length) crosses a run within `reach` of
    // `from`.
    bool MeetsRay(const gePoint2& from, const geVector2& way, double reach) const {
        const auto side = [&](const gePoint2& p) { return way.x * (p.y - from.y) - way.y * (p.x - from.x); };
        for (const std::vector<Sample>& run : m_runs)
            for (size_t k = 1; k < run.size(); ++k) {
                const gePoint2 a = run[k - 1].at, b = run[k].at;
                const double sa = side(a), sb = side(b);
                if ((sa > 0) == (sb > 0) || sa == sb)
                    continue;
                const double t = sa / (sa - sb);
                const gePoint2 q(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
                const geVector2 to = q - from;
                if (to.x * way.x + to.y * way.y > 0 && to.Length() <= reach)
                    return true;
            }
        return false;
    }
    // The sample, or where a piece of the run next to it comes nearer `p` by more than `slack`
    // (a straight path, sampled coarser than the tab's position), that nearer point.
    gePoint2 Foot(std::pair<int, size_t> where, const gePoint2& p, double slack) const {
        const std::vector<Sample>& run = m_runs[size_t(where.first)];
        gePoint2 best = run[where.second].at;
        const double start = (best - p).Length();
        double bestDistance = start;
        const size_t from = where.second > 2 ? where.second - 2 : 0;
        for (size_t k = from; k + 1 < run.size() && k < where.second + 2; ++k) {
            const gePoint2 a = run[k].at, b = run[k + 1].at;
            const geVector2 ab = b - a;
            const double len = ab.LengthSq();
            const double t =
                len > 0 ? std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / len, 0.0, 1.0) : 0.0;
            const gePoint2 q(a.x + ab.x * t, a.y + ab.y * t);
            if (const double d = (q - p).Length(); d < bestDistance)
                bestDistance = d, best = q;
        }
        return bestDistance < start - slack ? best : run[where.second].at;
    }

private:
    static bool Closed(const std::vector<Sample>& run) {
        return (run.back().at - run.front().at).Length() < 1e-6 * std::max(1.0, run.back().length);
    }
    static void Append(std::vector<Sample>& run, const Rs274Motion& a, const Rs274Motion& b, double step) {
        const gePoint2 from(a.x, a.y), to(b.x, b.y);
        double walked = run.back().length;
        if (b.kind == Rs274Motion::arc) {
            const gePoint2 centre(b.cx, b.cy);
            const double radius = (from - centre).Length();
            const double start = std::atan2(from.y - centre.y, from.x - centre.x);
            double sweep = std::atan2(to.y - centre.y, to.x - centre.x) - start;
            if (b.rotation > 0)
                while (sweep <= 1e-12)
                    sweep += 2 * std::numbers::pi;
            else
                while (sweep >= -1e-12)
                    sweep -= 2 * std::numbers::pi;
            const int n = std::max(1, int(std::ceil(std::fabs(sweep) * radius / step)));
            for (int i = 1; i <= n; ++i) {
                const double angle = start + sweep * i / n;
                walked += std::fabs(sweep) * radius / n;
                run.push_back(
                    {gePoint2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)),
                     walked});
            }
            return;
        }
        const double length = (to - from).Length();
        const int n = std::max(1, int(std::ceil(length / step)));
        for (int i = 1; i <= n; ++i)
            run.push_back({gePoint2(from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n),
                           walked + length * i / n});
    }
    std::vector<std::vector<Sample>> m_runs;
};

// Nothing is cut below the floor, anywhere, and no move bites deeper than a pass's step.
void CheckFloorAndPasses(int index, const Job& job, const Shape& shape, const GougeGrid& grid, double floor,
                         double step, double tol, Failures& failures) {
    const GougeGrid::Worst below =
        grid.CutBelow([](double, double) { return true; }, [&](double, double) { return floor; }, tol);
    if (below.cells)
        failures.Add(index, job, shape, At("below the floor", below, job), InMM(job, below.excess));
    CheckPassBites(index, job, shape, grid, step, tol, failures);
}

// One profile job with tabs: its units, shape, cutter and settings, and whether it is written
// through a post-processor without arcs.
struct ProfileJob {
    Job job;
    Shape shape;
    double diameter = 0.0; // job units
    double stepdown = 0.0; // job units
    bool outside = true;
    int tabCount = 2;
    bool arcsAsLines = false;
    // Tabs at the contours' corners and on their arcs from this place on, instead of equally
    // spaced ones.
    std::optional<unsigned> firstCornerTab;
    mcProfileParameterData record{utJobContext::Millimetres()};
    // Ramps and leads; with either, the cut is also checked against the floor and the passes.
    std::optional<mcRampingData> ramping;
    std::optional<mcLeadInOutData> leads;
};

// Former failures with flat tabs: a path round one contour cutting through the tab of the path
// round the next one (87 nested, 93 two shapes).  With 3D tabs: tabs picked at a corner whose
// path arc came back from the offset in two pieces centred a little off the corner, peaking at
// the arc's end (221, 319, 396, two shapes each); tabs in a letter D's hole, whose path leaves
// the cutter's reach of a tab's middle round a corner and comes back into it, or stays within it
// so far round that the tab was laid short and cut away (381, 511, 512, 814).
//
// 3D tab jobs vary the tab count, length and thickness (up to most of the cut depth) and the
// cutter (wider than the tab is long too); flat tab jobs keep two tabs.
ProfileJob RandomProfileJob(bool tabs3d, int index, unsigned seed = PropertySeed(), bool atCorners = false) {
    std::mt19937 random = PropertyJobRandom(atCorners ? 1302 : tabs3d ? 1301 : 1300, index, seed);
    ProfileJob spec;
    spec.job = MakeJob(random);
    spec.shape = MakeShape(RandomKind(random), random, spec.job);
    const Job& job = spec.job;
    spec.outside = spec.shape.kind != ShapeKind::Circle || random() % 2 == 0;
    // The cutter fits between two contours; the paths round them may come within a cutter's
    // width of each other, where one would cut the other's tabs.
    const double gapMM = spec.shape.gap * (job.inMM ? 1 : 25.4);
    double diameter = Uniform(random, 3.0, std::min(8.0, 0.9 * gapMM));
    const double stepdown = Uniform(random, 2, 6);
    mcProfileParameterData& record = spec.record;
    record = mcProfileParameterData{job.Context()};
    record.Name = QStringLiteral("Profile");
    record.ProfileSide = spec.outside ? PROFILE_OUTSIDE : PROFILE_INSIDE;
    record.CutDepth = job.U(Uniform(random, 6, 12));
    record.Tolerance = job.U(0.01);
    record.UseTabs = true;
    record.Use3dTabs = tabs3d;
    record.TabLength = job.U(Uniform(random, 6, 12));
    record.TabThickness = job.U(Uniform(random, 1.5, 4));
    if (tabs3d) {
        diameter = Uniform(random, 3.0, std::min(12.0, 0.9 * gapMM));
        spec.tabCount = 1 + int(random() % 4);
        record.TabLength = job.U(Uniform(random, 2, 12));
        record.TabThickness = Uniform(random, 0.15, 0.85) * record.CutDepth;
    }
    spec.diameter = job.U(diameter);
    spec.stepdown = job.U(stepdown);
    // Every other job is written through a post-processor without arcs.
    spec.arcsAsLines = index % 2 == 1;
    if (atCorners)
        spec.firstCornerTab = unsigned(random());
    return spec;
}

// The way a path heads at its point nearest `p` (unit length): the mean of its ways over `reach`
// before and after that point, so that at a sharp corner of the path it runs square to the
// corner's bisector.  Zero without a path.
geVector2 WayOfPath(const zdContour* path, const gePoint2& p, double reach) {
    if (!path)
        return geVector2(0, 0);
    const zdContourCarriage at(path, p);
    zdContourCarriage back = at, ahead = at;
    if (at.IsInvalid() || !back.Move(path, -reach) || !ahead.Move(path, reach))
        return geVector2(0, 0);
    const gePoint2 middle = at.Position(path);
    geVector2 way(0, 0);
    for (const geVector2 piece : {middle - back.Position(path), ahead.Position(path) - middle})
        if (piece.Length() > 0)
            way = way + piece / piece.Length();
    return way.Length() > 0 ? way / way.Length() : way;
}

// The points of a flat tab's top that stand by the way the tab is laid: along its path, within
// half the tab's length of its middle (the path's point across from the tab's point; round a
// sharp corner, the middle of the path's arc round it), across the cut from near the part's edge
// to as far beyond the path, that no cutter on the path beyond the laid tab (a cutter's width
// longer than asked) reaches within `margin`.  Round a tight convex turn the top's corners at
// the part's edge fall to the cutter beside the tab: they are left out.
std::vector<gePoint2> FlatTabTop(const VectorTabs& tabs, const gePoint2& tab, double radius, double tabLength,
                                 double step, double tolerance, double margin) {
    const zdContour* path = tabs.PathOf(tab);
    const zdContour* vector = tabs.VectorOf(tab);
    if (!path || !vector)
        return {};
    // The path every `step`, with the length walked to each point.
    std::vector<std::pair<gePoint2, double>> line;
    path->PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            if (line.empty()) {
                line.push_back({p.XY(), 0.0});
                return true;
            }
            const auto [from, walked] = line.back();
            const double length = (p.XY() - from).Length();
            const int n = std::max(1, int(std::ceil(length / step)));
            for (int k = 1; k <= n; ++k)
                line.push_back({from + (p.XY() - from) * (double(k) / n), walked + length * k / n});
            return true;
        },
        false, 0.1 * path->Tolerance());
    if (line.size() < 2)
        return {};
    const size_t n = line.size();
    const double total = line.back().second;
    const bool closed = path->IsClosed();
    // The middle: off a sharp corner where the line square to the part through the tab's point
    // meets the path, else the middle of the samples round the corner within the tolerance of
    // the nearest distance (the facets of the path's arc keep to a tenth of it), measured from
    // the corner itself.
    const std::optional<gePoint2> corner = tabs.CornerAt(tab);
    const gePoint2 picked = corner.value_or(tab);
    size_t middle = 0;
    double nearest = 1e300;
    for (size_t k = 0; k < n; ++k)
        if (const double d = (line[k].first - picked).Length(); d < nearest)
            nearest = d, middle = k;
    const size_t nearestAt = middle;
    if (corner) {
        // The run of samples within, walked each way from the nearest (round the start of a
        // closed path), by the lengths walked: the samples need not lie evenly.
        const auto within = [&](size_t k) {
            return (line[k].first - picked).Length() <= nearest + tolerance;
        };
        double first = line[middle].second, last = first;
        for (size_t k = middle, count = 0; count < n && within(k); ++count) {
            first = line[k].second - (line[k].second > line[middle].second ? total : 0.0);
            if (k == 0 && !closed)
                break;
            k = k > 0 ? k - 1 : n - 2;
        }
        for (size_t k = middle, count = 0; count < n && within(k); ++count) {
            last = line[k].second + (line[k].second < line[middle].second ? total : 0.0);
            if (k + 1 == n && !closed)
                break;
            k = k + 1 < n ? k + 1 : 1;
        }
        double at = 0.5 * (first + last);
        if (closed)
            at = std::fmod(at + total, total);
        double best = 1e300;
        for (size_t k = 0; k < n; ++k)
            if (const double d = std::fabs(line[k].second - at); d < best)
                best = d, middle = k;
    } else if (const std::optional<geVector2> square = tabs.SquareTo(tab)) {
        // Where that line misses the path (a tab beside the corner of a hole, whose path turns
        // sharply short of it), the nearest point.
        double best = tolerance + step;
        for (size_t k = 0; k < n; ++k) {
            const geVector2 to = line[k].first - tab;
            const double off = std::fabs(square->x * to.y - square->y * to.x);
            if (to.Length() < 1.5 * radius && off < best)
                best = off, middle = k;
        }
    }
    // Off a sharp corner where the line square to the part meets the path near a sharp turn of
    // the path (a hole's corner rounded more tightly than the cutter), the tab may be centred on
    // the turn instead: the top is what stands either way.
    std::vector<double> centres{line[middle].second};
    if (!corner && middle != nearestAt)
        centres.push_back(line[nearestAt].second);
    const auto along = [&](double length, double centre) {
        const double d = std::fabs(length - centre);
        return closed ? std::min(d, total - d) : d;
    };
    const auto farthest = [&](double length) {
        double d = 0.0;
        for (const double centre : centres)
            d = std::max(d, along(length, centre));
        return d;
    };
    std::vector<gePoint2> beyond; // the path beyond the laid tab, from a sample before its end
    for (const auto& [p, length] : line)
        if (farthest(length) > radius + 0.5 * tabLength - step)
            beyond.push_back(p);
    std::vector<gePoint2> top;
    for (const auto& [q, length] : line) {
        if (farthest(length) > 0.5 * tabLength)
            continue;
        gePoint2 foot;
        vector->FindClosestPoint(foot, q, nullptr, nullptr, vector->Tolerance());
        const double apart = (q - foot).Length();
        if (foot.IsInvalid() || !(apart > 0.5 * radius))
            continue;
        const geVector2 out = (q - foot) / apart;
        for (double e = 0.3 * radius; e <= 1.7 * radius + 1e-9; e += 0.1 * radius) {
            const gePoint2 p = foot + out * e;
            const bool reached = std::any_of(beyond.begin(), beyond.end(), [&](const gePoint2& b) {
                return (b - p).Length() < radius + margin;
            });
            if (!reached)
                top.push_back(p);
        }
    }
    return top;
}

void CheckProfile(int index, const ProfileJob& spec, Failures& failures) {
    const Job& job = spec.job;
    const Shape& shape = spec.shape;
    const mcProfileParameterData& record = spec.record;
    const mcToolData data = RandomJobToolData(job, InMM(job, spec.diameter), InMM(job, spec.stepdown), 0.4);
    const mcEndMillTool tool(data);
    VectorTabs tabs;
    for (const zdContour* c : shape.contours->Contours())
        if (!record.UseTabs)
            break;
        else if (spec.firstCornerTab)
            tabs.AddAtCornersAndArcs(*c, spec.tabCount, *spec.firstCornerTab);
        else
            tabs.Add(*c, spec.tabCount);
    Dump(shape);
    if (OnlyCase() >= 0)
        printf("tool %.4f depth %.4f tab %.4f x %.4f%s %s\n", data.ToolDia, record.CutDepth, record.TabLength,
               record.TabThickness, record.Use3dTabs ? " 3D" : "", spec.outside ? "outside" : "inside");
    calcProfileRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.cutter = calcResolveCutter(&tool, request.job);
    request.record = &record;
    request.tabTransfer = record.UseTabs ? &tabs : nullptr;
    request.ramping = spec.ramping ? &*spec.ramping : nullptr;
    request.leads = spec.leads ? &*spec.leads : nullptr;
    // A 3D tab whose top the path cannot keep (with the other tabs it would cover the path whole)
    // is refused and the user asked whether to go on without it: the test goes on.
    RecordingSink sink(record.Use3dTabs ? IDOK : IDCANCEL);
    request.interactive = record.Use3dTabs;
    request.diagnostics = &sink;
    failures.Count();
    calcProfileResult result = CalculateProfileToolpath(*shape.contours, request);
    // The tabs refused on their own paths, and those another path cuts into where no crossing
    // could keep them, told by their middles on their paths.
    std::vector<gePoint2> refused = tabs.Refused();
    for (const gePoint2& middle : result.tabsCutInto) {
        if (OnlyCase() >= 0)
            printf("tab cut into, its middle at %.4f %.4f\n", middle.x, middle.y);
        if (const std::optional<gePoint2> tab =
                tabs.TabWithMiddle(middle, 2.0 * record.Tolerance + job.U(kCheckSlackMM))) {
            if (std::find(refused.begin(), refused.end(), *tab) == refused.end())
                refused.push_back(*tab);
        } else {
            std::ostringstream text;
            text << "cut-into tab told at " << middle.x << ", " << middle.y << ", off every path";
            failures.Add(index, job, shape, text.str());
        }
    }
    if (OnlyCase() >= 0)
        for (const gePoint2& at : refused)
            printf("tab refused at %.4f %.4f\n", at.x, at.y);
    if (!refused.empty()) {
        if (std::find(sink.asked.begin(), sink.asked.end(), kCalcTabsNotTransferredId) == sink.asked.end() &&
            std::string(result.messageId) != kCalcTabsNotTransferredId)
            failures.Add(index, job, shape, "refused tabs not reported");
        failures.Refuse(int(refused.size()), int(refused.size() - tabs.Refused().size()));
    }
    // A path too short for its tabs (a hole the cutter nearly fills): each tab takes its length
    // and a cutter's width of the path (its top reaches a radius beyond where the cutter crosses
    // its middle, farther round a turn), and a lone tab's ramps meet round a path shorter than two
    // of those.  There tabs that would cover the path whole are refused, rightly, and 3D tabs,
    // capped at a share of the path or run into each other, are laid short and cannot keep their
    // top.  What decides is the path the tab sits on: a short path elsewhere in the job changes
    // nothing on the others, whose tabs and the crossings laid over them for the short path's
    // cuts must keep their tops.
    const auto fits = [&](double pathLength, int count) {
        return pathLength > std::max(2, count) * (record.TabLength + data.ToolDia);
    };
    std::vector<gePoint2> tooShort;
    for (const zdContour* c : shape.contours->Contours()) {
        const std::vector<gePoint2> on = tabs.OnPathsTooShort(*c, fits);
        tooShort.insert(tooShort.end(), on.begin(), on.end());
    }
    if (OnlyCase() >= 0)
        for (const gePoint2& at : tooShort)
            printf("tab on a path too short for its tabs at %.4f %.4f\n", at.x, at.y);
    if (!result.toolpath && !tooShort.empty() && std::string(result.messageId) == kCalcTabsNotTransferredId)
        return;
    if (!result.toolpath) {
        failures.Add(index, job, shape, std::string("no toolpath: ") + result.messageId);
        return;
    }
    GougeGrid grid = MakeGrid(job, *shape.contours);
    const GougeTool cutter = GougeTool::EndMill(data.ToolDia);
    const bool rampsOrLeads = spec.ramping || spec.leads;
    if (rampsOrLeads)
        grid.WatchBites();
    const std::vector<Rs274Motion> motions = Cut(grid, *result.toolpath, cutter, spec.arcsAsLines);
    const double tol = record.Tolerance + job.U(kCheckSlackMM);
    if (rampsOrLeads) {
        const auto* profile = dynamic_cast<const mcProfileToolpath*>(result.toolpath.get());
        const mcProfileToolpathData* passes = profile ? &profile->ProfileData() : nullptr;
        CheckFloorAndPasses(index, job, shape, grid, job.Surface() - record.CutDepth,
                            passes ? PassStep(passes->StartDepth, passes->Depths) : 0.0, tol, failures);
    }
    // On the vector the tool cuts either side: there is no part to keep.
    if (record.ProfileSide == PROFILE_ON)
        return;
    RegionField region(*shape.contours);
    region.Sample(grid);
    const bool outside = spec.outside;
    // The part: the region for an outside profile, what lies outside it for an inside one.
    const auto inPart = [&](double x, double y) {
        const double c = region.At(x, y);
        return outside ? c > 0 : c < 0;
    };
    // Nothing is cut into the part, not even within the tolerance: the facets written for
    // arcs lie on the waste side.
    const GougeGrid::Worst gouge = grid.CutBelow(
        [&](double x, double y) { return inPart(x, y) && std::fabs(region.At(x, y)) > job.U(kCheckSlackMM); },
        [&](double, double) { return job.Surface(); }, job.U(kCheckSlackMM));
    if (gouge.cells)
        failures.Add(index, job, shape, At("gouge", gouge, job), InMM(job, gouge.excess));
    // Every tab holds its top across the cut's whole width at the tab's middle.
    const double r = data.ToolDia / 2;
    const double bottom = job.Surface() - record.CutDepth;
    const double held = record.TabThickness;
    if (record.Use3dTabs) {
        // A 3D tab peaks at its middle: there, across the cut from near the part's edge to as far
        // beyond the path, the moves themselves (not the cells, which would blur the peak) leave
        // the tab's top.  The cut crosses the tab along the line from the tab's point to the
        // nearest pass at the tab's height (round a corner, the middle of the path's arc).
        const PassPlan plan(motions, bottom - tol, bottom + held + tol, 0.5 * grid.Cell());
        for (const gePoint2& tab : tabs.Points()) {
            if (std::find(refused.begin(), refused.end(), tab) != refused.end() ||
                std::find(tooShort.begin(), tooShort.end(), tab) != tooShort.end())
                continue;
            // At a sharp corner (the tab's point within the path's tolerance of it) the tab is
            // centred on the middle of the path's arc round the corner, whose facets (tab lines
            // over arcs, a post's lines for them) stray from it by up to the tolerance: the middle
            // of the stretch within that of the nearest distance from the corner.
            const std::optional<gePoint2> corner = tabs.CornerAt(tab);
            const gePoint2 at = corner.value_or(tab);
            const double slack = corner ? record.Tolerance : 0.05 * record.Tolerance;
            const auto peak = plan.Nearest(at, slack);
            if (peak.first < 0) {
                failures.Add(index, job, shape, "3D tab without a pass at its height", InMM(job, held));
                continue;
            }
            const gePoint2 top = plan.Foot(peak, at, 0.05 * record.Tolerance);
            const double apart = (top - at).Length();
            geVector2 across = apart > 0.5 * r ? (top - at) / apart : geVector2(0, 0);
            // Off a sharp corner the cut runs square to the contour, where the path crosses that
            // line within the tolerance of the tab's distance; elsewhere (a step's corner holding
            // the path off) the tab lies at the path's nearest point.
            if (const std::optional<geVector2> square = tabs.SquareTo(tab); square && apart > 0.5 * r) {
                const geVector2 out =
                    square->x * across.x + square->y * across.y > 0 ? *square : *square * -1.0;
                if (plan.MeetsRay(at, out, apart + record.Tolerance))
                    across = out;
            }
            // Beyond the path the line across runs on square to the path where it meets it (at
            // a sharp corner of the path, along its bisector) to the cut's far side.  The way is
            // taken over no more of the path than the moves stray from it: over more, a corner
            // the path turns just past the crossing would tilt the line towards its bisector and
            // into the reach of the path's other side.
            const gePoint2 cross = apart > 0.5 * r ? at + across * apart : top;
            const geVector2 way = WayOfPath(tabs.PathOf(tab), cross, 2.0 * tol);
            geVector2 beyond(-way.y, way.x);
            if (beyond.x * across.x + beyond.y * across.y < 0)
                beyond = beyond * -1.0;
            double lowest = 1e300;
            gePoint2 where = top;
            for (double s = 0.3 * r; s <= 1.7 * r + 1e-9; s += 0.05 * r) {
                const gePoint2 q = apart <= 0.5 * r ? top
                                   : s <= r         ? at + across * s
                                                    : cross + beyond * (s - r);
                const double h = GougeGrid::LowestAt(motions, cutter, q.x, q.y, job.Surface());
                if (h < lowest)
                    lowest = h, where = q;
            }
            if (lowest < bottom + held - tol) {
                std::ostringstream text;
                text << "3D tab at " << tab.x << ", " << tab.y << " cut to " << lowest - bottom
                     << " above the bottom at " << where.x << ", " << where.y << " (holds " << held << ")";
                failures.Add(index, job, shape, text.str(), InMM(job, bottom + held - lowest));
            }
        }
        return;
    }
    // A flat tab holds its top across the cut, from near the part's edge to as far beyond the
    // path, over its whole length, wherever it stands by the way it is laid.
    for (const gePoint2& tab : tabs.Points()) {
        if (std::find(refused.begin(), refused.end(), tab) != refused.end() ||
            std::find(tooShort.begin(), tooShort.end(), tab) != tooShort.end())
            continue;
        const std::vector<gePoint2> top = FlatTabTop(tabs, tab, r, record.TabLength, 0.5 * grid.Cell(),
                                                     record.Tolerance, tol + grid.Cell());
        if (top.empty()) {
            failures.Add(index, job, shape, "tab without a top", InMM(job, held));
            continue;
        }
        double height = 1e300;
        gePoint2 where = tab;
        for (const gePoint2& p : top)
            if (const double h = grid.HeightAt(p.x, p.y); h < height)
                height = h, where = p;
        if (height < bottom + held - tol) {
            std::ostringstream text;
            text << "tab at " << tab.x << ", " << tab.y << " cut to " << height - bottom
                 << " above the bottom at " << where.x << ", " << where.y << " (holds " << held << ")";
            failures.Add(index, job, shape, text.str(), InMM(job, bottom + held - height));
        }
    }
}

void RunProfiles(bool tabs3d, Failures& failures) {
    for (const int index :
         JobIndices(tabs3d ? std::initializer_list<int>{221, 319, 381, 396, 511, 512, 724, 732, 814}
                           : std::initializer_list<int>{87, 93})) {
        if (Skip(index))
            continue;
        CheckProfile(index, RandomProfileJob(tabs3d, index), failures);
    }
    // Former failures of runs with another seed (seed, job): a 3D tab picked at a sharp corner
    // whose path arc another tab had split, one piece so short it was left flat (7, 1428); a tab
    // in a D's hole whose top the cutter reached from past the longest tab, laid at that length
    // with its ramp within reach of its top (53, 266); a tab at a square's corner whose path arc
    // the offset left in two pieces meeting at a slight kink, one piece taken for the whole arc
    // (97, 589).  Tabs on a side next to a step's corner, which holds the path off the line
    // square to the side, measured by a version of this check along that line (131, 530; 131,
    // 906).  A tab on a hole's side whose middle the path round the island inside reached at a
    // slant, on the ramp its crossing laid from where it first came within reach of the tab
    // (241, 289).  An island's path within reach of a hole's four tabs all round, whose last
    // crossing, laid as found, would have closed it and was refused, cutting that tab through;
    // the island's own tabs ended a run of tabs over three quarters of the path, whose ramps,
    // made at least a fiftieth of the run long, cut into their tops (283, 255).  The same
    // refused crossing cut all four tabs of a hole through to the bottom where the island's path
    // was too short for the island's own tabs, jobs this check once skipped whole (241, 254; 732
    // above).  Two parts side by side, the one's path too short for its own tabs, one refused:
    // the refusal on the copies the crossings are found on left every path without crossings,
    // and the other part's tab next to it was cut to the bottom as far as that path's cutter
    // reached (257, 784; 724 above).  An island's path within reach of a hole's tabs all round,
    // too short for its own tabs, whose crossings with their ramps ran into one that would have
    // taken it whole and was refused, cutting two of the hole's tabs through with no word: the
    // crossings ramp more steeply between the tops (241, 908).  Letters D whose hole's path, too
    // small to leave a core, turns a sharp corner 0.3 to 0.4 mm past where the cut crosses a tab
    // on the hole's side: the line across, tilted towards the corner's bisector, left the tab's
    // middle for the reach of the same path below the tabs, its ramp up to them or its start at
    // the bottom (521, 923; 521, 667).  A tab laid 0.9 um short of a step's convex corner, within
    // the tolerance of it and so at it: the path's arc round the corner, measured from the tab's
    // point, kept to its distance on a last sliver only, and the tab, centred on the sliver at the
    // arc's end, had its top cut across the corner's bisector by the ramp beyond the arc (523, 519).
    // A square hole's tab off its side's middle, whose top the round island's path reached: the
    // island path's crossing, ramping beyond the tops, would have closed it with its crossing at the
    // hole's corner tab and was refused, and laid as found it ramped under the top (661, 242).
    if (tabs3d && OnlyCase() < 0 && PropertySeed() == 0)
        for (const auto& [seed, index] : {std::pair<unsigned, int>{7, 1428},
                                          {53, 266},
                                          {97, 589},
                                          {131, 530},
                                          {131, 906},
                                          {241, 254},
                                          {241, 289},
                                          {241, 908},
                                          {257, 784},
                                          {283, 255},
                                          {521, 667},
                                          {521, 923},
                                          {523, 519},
                                          {661, 242}})
            CheckProfile(index, RandomProfileJob(tabs3d, index, seed), failures);
}

TEST(calcGougeProperty, ProfilesKeepThePartAndItsFlatTabs) {
    Failures failures;
    RunProfiles(false, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// 3D tabs on arcs and at corners keep their top where the cut crosses their middle, or are
// refused with a message where the path cannot keep it.
TEST(calcGougeProperty, ProfilesKeepTheTopOf3dTabs) {
    Failures failures;
    RunProfiles(true, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
    if (CaseCount() != kCiCases)
        printf("%s\n", failures.Refusals().c_str());
}

// 3D tabs placed where the path turns: at sharp corners, at the joints of arcs and in the middle
// of arcs, of every shape the other profile jobs cut.  Former failures: a tab at the corner of a
// step in the outline, whose path arc the next span cut short, its clipped end up to a quarter of
// the tolerance inside the circle, centred at that end instead of the arc's middle, its top cut
// across the middle (249, 421, 657, 919; with seed 89: 96, 119, 324, 839; with seed 97: 254).
// A tab where a letter D's bowl meets its straight, whose path arc the next span cut short at its
// other end, taken for an arc round the tab though centred on the bowl (seed 89: 818; seed 97:
// 182, 684).  A tab at the corner of a step whose side the offset took into the arc round the
// corner, that arc's clipped end outside the circle, centred on the arc's sliver (seed 97: 509;
// seed 127: 796, 987; seed 131: 326; seed 139: 22; seed 149: 681).
// A tab on a corner rounded more tightly than the tolerance, whose path arcs put the nearest point
// 21 degrees off the corner's bisector (seed 113: 307), or at the end of such a rounding (seed
// 131: 868).  A tab at a corner whose path arc another tab's end had cut into, the piece a
// straight tab line nearer the corner than the arc (seed 131: 632).  A hole's tabs that the
// island's path, too short for the island's own tabs, cut through where the crossing over them
// was refused (seed 283: 838).  A hole's corner tab whose top, across the corner's bisector, the
// island's path reached short of the lines square to the hole path's sides, the only ones the
// crossings looked across: no top was found and the crossing, laid as found, was refused (seed
// 353: 553).  A tab at a step's corner whose path arc the post's lines gave in pieces of unequal
// length, which the check once centred by its count of samples, two to four degrees off the
// arc's middle, within reach of the ramp up to the top (seed 471: 77; seed 487: 231).  Jobs that failed on
// the fix's intermediate versions: 686; seed 137: 841; seed 139: 708; seed 149: 811.
TEST(calcGougeProperty, ProfilesKeepTheTopOf3dTabsAtCornersAndOnArcs) {
    Failures failures;
    for (const int index : JobIndices({249, 421, 657, 686, 919})) {
        if (Skip(index))
            continue;
        CheckProfile(index, RandomProfileJob(true, index, PropertySeed(), true), failures);
    }
    if (OnlyCase() < 0 && PropertySeed() == 0)
        for (const auto& [seed, index] : {std::pair<unsigned, int>{89, 96},
                                          {89, 119},
                                          {89, 324},
                                          {89, 818},
                                          {89, 839},
                                          {97, 182},
                                          {97, 254},
                                          {97, 509},
                                          {97, 684},
                                          {113, 307},
                                          {127, 796},
                                          {127, 987},
                                          {131, 326},
                                          {131, 632},
                                          {131, 868},
                                          {137, 841},
                                          {283, 838},
                                          {353, 553},
                                          {139, 22},
                                          {139, 708},
                                          {149, 681},
                                          {149, 811},
                                          {471, 77},
                                          {487, 231}})
            CheckProfile(index, RandomProfileJob(true, index, seed, true), failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
    if (CaseCount() != kCiCases)
        printf("%s\n", failures.Refusals().c_str());
}

// A letter O cut outside in an inch job with two 3D tabs on each ring, a 10 mm cutter and tabs
// shorter than it is wide.
TEST(calcGougeProperty, ThreeDTabsOfTheRecordedLetterOKeepTheirTop) {
    const std::optional<MachiningFixture> fixture = LoadMachiningFixture("t3-profile-tab3d-cut");
    ASSERT_TRUE(fixture);
    ProfileJob spec;
    Job& job = spec.job;
    job.inMM = fixture->InMM();
    job.zOrigin = int(fixture->Number("zOrigin")) == 0 ? Z_TOP : Z_BOTTOM;
    job.block.Setup(job.inMM, job.U(260), job.U(160), fixture->Length("thickness"), BLC, gePoint2(0, 0),
                    job.zOrigin);
    spec.shape.kind = ShapeKind::LetterO;
    spec.shape.contours = fixture->Contours(kContourTol);
    spec.diameter = fixture->Length("toolDia");
    spec.stepdown = fixture->Length("stepDown");
    spec.outside = true; // as the job was recorded
    spec.tabCount = int(fixture->Number("tabCount"));
    spec.record = mcProfileParameterData{job.Context()};
    spec.record.Name = QStringLiteral("Profile");
    spec.record.ProfileSide = PROFILE_OUTSIDE;
    spec.record.CutDepth = fixture->Length("cutDepth");
    spec.record.Tolerance = job.U(0.01);
    spec.record.UseTabs = true;
    spec.record.Use3dTabs = fixture->Flag("tabs3d");
    spec.record.TabLength = fixture->Length("tabLength");
    spec.record.TabThickness = fixture->Length("tabThickness");
    for (const bool arcsAsLines : {false, true}) {
        spec.arcsAsLines = arcsAsLines;
        Failures failures;
        CheckProfile(0, spec, failures);
        EXPECT_TRUE(failures.Empty()) << (arcsAsLines ? "lines: " : "arcs: ") << failures.Report();
    }
}

// ---- Ramps and leads ----------------------------------------------------------------------------

// A ramp length: none, shorter than a millimetre or a step, about a side, or longer than the
// whole contour (the ramp then runs round it again or is cut short at its end).
double RandomRampLength(std::mt19937& random, const Job& job) {
    switch (random() % 5) {
    case 0:
        return 0.0;
    case 1:
        return job.U(Uniform(random, 0.3, 3));
    case 2:
        return job.U(Uniform(random, 3, 40));
    case 3:
        return job.U(Uniform(random, 40, 400));
    default:
        return job.U(Uniform(random, 0.5, 60));
    }
}

// Profile jobs with every kind of ramp and lead: linear, zig-zag and spiral ramps by distance and
// by angle (steep, shallow, out of range), on the lead-in or along the path, longer and shorter
// than the contours; straight leads at any angle and arc leads of any radius and length, lead-outs
// and overcuts; outside, inside and on closed vectors, and on open ones; no tabs, flat tabs and 3D
// tabs; several passes.  The settings keep the profile form's rules: with leads on a spiral ramp
// is a zig-zag one, and a ramp runs on the lead-in only with leads on and not for a spiral.
ProfileJob RandomRampedProfileJob(int index, unsigned seed = PropertySeed()) {
    std::mt19937 random = PropertyJobRandom(1310, index, seed);
    ProfileJob spec;
    spec.job = MakeJob(random);
    spec.shape = MakeShape(RandomKind(random), random, spec.job);
    const Job& job = spec.job;
    const double mm = job.inMM ? 1.0 : 25.4;
    mcProfileParameterData& record = spec.record;
    record = mcProfileParameterData{job.Context()};
    record.Name = QStringLiteral("Profile");
    const int side = int(random() % 3);
    const bool open = random() % 2 == 0;
    // The cutter passes between two contours outside and fits the region inside.
    const double fits = side == PROFILE_INSIDE ? 0.8 * spec.shape.narrowest * mm : 0.9 * spec.shape.gap * mm;
    const double diameter = Uniform(random, 1.5, std::max(1.6, std::min(10.0, fits)));
    record.ProfileSide = mcProfileSide(side == PROFILE_INSIDE && diameter > fits ? PROFILE_OUTSIDE : side);
    spec.outside = record.ProfileSide != PROFILE_INSIDE;
    record.CutDirection = random() % 2 ? CLIMB_DIRECTION : CONVENTIONAL_DIRECTION;
    record.KeepStartPoints = random() % 2 == 0;
    record.CutDepth = job.U(Uniform(random, 3, 12));
    record.Tolerance = job.U(0.01);
    const int tabs = int(random() % 3);
    // Tabs inside a region at least two cutters wide: in a narrower one the paths along its two
    // sides cut each other's tabs away, and the cut leaves no waste round them to hold.
    record.UseTabs = tabs > 0 && record.ProfileSide != PROFILE_ON &&
                     (spec.outside || diameter <= 0.45 * spec.shape.narrowest * mm);
    record.Use3dTabs = record.UseTabs && tabs == 2;
    spec.tabCount = record.Use3dTabs ? 1 + int(random() % 4) : 2;
    record.TabLength = job.U(Uniform(random, 2, 12));
    record.TabThickness = Uniform(random, 0.15, 0.85) * record.CutDepth;
    // A flat tab shorter than the cutter is wide is left only as a sliver along the part's edge,
    // where the cutter's ends of the tab reach: the check looks for it farther out.
    if (!record.Use3dTabs) {
        record.TabThickness = std::min(record.TabThickness, job.U(4.0));
        record.TabLength = std::max(record.TabLength, job.U(1.5 * diameter));
    }
    spec.diameter = job.U(diameter);
    spec.stepdown = job.U(Uniform(random, 1.5, 6));
    spec.arcsAsLines = index % 2 == 1;

    mcRampingData ramping(job.Context());
    ramping.DoRamping = random() % 5 != 0;
    ramping.RampType = mcRampType(random() % 3);
    ramping.RampConstraint = mcRampConstraint(random() % 2);
    ramping.RampDistance = RandomRampLength(random, job);
    const int angle = int(random() % 6);
    ramping.RampAngle = angle == 0 ? 95.0 : angle == 1 ? Uniform(random, 60, 89) : Uniform(random, 1, 60);
    ramping.RampMaxAngleDist = RandomRampLength(random, job);
    ramping.RampOnLeadIn = random() % 2 == 0;
    mcLeadInOutData leads(job.Context());
    leads.DoLeadIn = random() % 3 != 0;
    leads.DoLeadOut = random() % 2 == 0;
    leads.LeadType = random() % 2 ? CIRCULAR_LEAD : LINEAR_LEAD;
    leads.LeadLength = job.U(random() % 4 == 0 ? Uniform(random, 0.2, 2) : Uniform(random, 2, 40));
    const int lead = int(random() % 5);
    leads.LinearLeadAngle = lead == 0 ? 90.0 : lead == 1 ? 0.0 : lead == 2 ? 120.0 : Uniform(random, 0, 90);
    leads.CircularLeadRadius = job.U(Uniform(random, 0.5, 30));
    leads.OvercutDistance = random() % 2 ? 0.0 : job.U(Uniform(random, 0.2, 60));
    if (leads.DoLeadIn && ramping.RampType == RAMP_SPIRAL)
        ramping.RampType = RAMP_ZIG_ZAG;
    if (!leads.DoLeadIn || ramping.RampType == RAMP_SPIRAL)
        ramping.RampOnLeadIn = false;
    spec.ramping = ramping;
    spec.leads = leads;

    // Open vectors, cut on: each contour without its last span.
    if (record.ProfileSide == PROFILE_ON && open) {
        auto opened = std::make_unique<zdContourGroup>(true);
        for (const zdContour* c : spec.shape.contours->Contours()) {
            std::unique_ptr<zdContour> copy = c->Clone();
            if (copy->Count() > 1)
                copy->RemoveTail();
            opened->AddTail(copy.release());
        }
        spec.shape.contours = std::move(opened);
        spec.shape.name = std::string(KindName(spec.shape.kind)) + " opened";
    }
    return spec;
}

void PrintRampsAndLeads(const ProfileJob& spec) {
    if (OnlyCase() < 0)
        return;
    const mcRampingData& r = *spec.ramping;
    const mcLeadInOutData& l = *spec.leads;
    printf("side %d direction %d keep starts %d down %.4f arcs as lines %d\n", int(spec.record.ProfileSide),
           int(spec.record.CutDirection), int(spec.record.KeepStartPoints), spec.stepdown,
           int(spec.arcsAsLines));
    printf("ramp %d type %d constraint %d distance %.4f angle %.4f max %.4f on lead-in %d\n",
           int(r.DoRamping), int(r.RampType), int(r.RampConstraint), r.RampDistance, r.RampAngle,
           r.RampMaxAngleDist, int(r.RampOnLeadIn));
    printf("lead in %d out %d type %d length %.4f angle %.4f radius %.4f overcut %.4f\n", int(l.DoLeadIn),
           int(l.DoLeadOut), int(l.LeadType), l.LeadLength, l.LinearLeadAngle, l.CircularLeadRadius,
           l.OvercutDistance);
}

// Ramps and leads stay on the waste side (outside the part, inside a hole's waste), hold the tabs,
// never go below the floor and never bite deeper than one pass's step.  Former failures: a spiral
// ramp, or a linear one over the whole contour, on a contour that starts where a tab ends, measured
// to the tab's top: the pass before ended on that top, the ramp had nothing to drop and its pass
// was left out, and the next pass cut two steps at once (78; seed 7: 77, 600, 794).  A lead-in
// of a letter D's hole that ran up to the outline's path at a 3D tab of it, raised only for the
// tabs of its own contour, cutting that tab's top at the pass's depth (seed 13: 985).  A zig-zag
// ramp along a 3D tab at a corner, whose legs the check once took for a pass folded back on
// itself, measuring the tab off its middle (seed 13: 501).  A spiral ramp that reached a corner
// tab's height partway round the corner's arc, all its laps one run to the check, which took the
// tail of that first lap for the arc and measured the tab near its end, within reach of the
// tab's own slope down, which leaves the same there without the ramp (seed 311: 759).  A linear
// ramp on a lead-in raised over a tab nearby, which ended at the tab's top where the lead joins
// the contour: the pass sloped from there down to its level along the contour's first span, and
// the next pass cut the wedge beside it more than a step deep (seed 463: 84).  A linear ramp on
// the lead-in over the whole length of a circle with a lead-out along the lead-in, which ended
// back at the lead's start: the last pass left the lead-in out and cut from there to the circle at
// the full depth (seed 467: 870).
TEST(calcGougeProperty, ProfilesWithRampsAndLeadsKeepThePartAndItsTabs) {
    Failures failures;
    for (const int index : JobIndices({78})) {
        if (Skip(index))
            continue;
        const ProfileJob spec = RandomRampedProfileJob(index);
        PrintRampsAndLeads(spec);
        CheckProfile(index, spec, failures);
    }
    if (OnlyCase() < 0 && PropertySeed() == 0)
        for (const auto& [seed, index] : {std::pair<unsigned, int>{7, 77},
                                          {7, 600},
                                          {7, 794},
                                          {13, 501},
                                          {13, 985},
                                          {311, 759},
                                          {463, 84},
                                          {467, 870}})
            CheckProfile(index, RandomRampedProfileJob(index, seed), failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
    if (CaseCount() != kCiCases)
        printf("%s\n", failures.Refusals().c_str());
}

// Offset and raster pockets ramped into every pass: ramps shorter than a ring, longer than the
// smallest rings and longer than any, along raster lines (open: the ramp comes back along them)
// and the profile pass; several passes.
TEST(calcGougeProperty, PocketsWithRampsCutNothingElse) {
    Failures failures;
    for (const int index : JobIndices({}, kCiSqueezedCases)) {
        if (Skip(index))
            continue;
        std::mt19937 random = PropertyJobRandom(1210, index);
        PocketCase pocket;
        pocket.job = MakeJob(random);
        pocket.shape = MakeShape(RandomKind(random), random, pocket.job);
        pocket.ball = random() % 4 == 0;
        const double mm = pocket.job.inMM ? 1 : 25.4;
        const double diameter =
            Uniform(random, 1.5, std::max(1.6, std::min(12.0, 0.8 * pocket.shape.narrowest * mm)));
        const double stepoverShare = Uniform(random, 0.3, 0.6);
        const double stepdown = Uniform(random, 1.5, 6);
        pocket.data = RandomJobToolData(pocket.job, diameter, stepdown, stepoverShare);
        pocket.cutDepth = pocket.job.U(Uniform(random, 2, 12));
        pocket.raster = random() % 2 == 0;
        pocket.rasterAngle = Uniform(random, 0, 180);
        pocket.profilePass = int(random() % 3);
        pocket.rampDistance = RandomRampLength(random, pocket.job);
        if (!(pocket.rampDistance > 0.0))
            pocket.rampDistance = pocket.job.U(Uniform(random, 0.2, 20));
        pocket.shape.name =
            std::string(KindName(pocket.shape.kind)) + (pocket.raster ? ", raster" : ", offset");
        CheckPocket(index, pocket, failures);
    }
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// ---- V-carving ----------------------------------------------------------------------------------

// One V-carving job: the shape, the V-bit, the flat bottom and the flat-area tool.
struct CarveCase {
    Job job;
    Shape shape;
    double angle = 90.0; // included, degrees
    mcToolData vData;
    bool flatBottom = false;
    double flatDepth = 0.0; // job units
    bool flatTool = false;
    mcToolData flatData;
    bool flatRaster = false;
    double flatRasterAngle = 0.0;
};

// Carves the job into the grid and adds what it finds: cuts below the depth the clearance asks
// for (or outside the region), and material left above it.
void CheckCarve(int index, const CarveCase& carve, Failures& failures) {
    const Job& job = carve.job;
    const Shape& shape = carve.shape;
    const mcToolData& vData = carve.vData;
    const mcVBitTool vbit(carve.angle, vData);
    const double slope = 1.0 / std::tan(carve.angle / 2 * std::numbers::pi / 180);
    mcGravixParameterData record{job.Context()};
    record.Name = QStringLiteral("V-Carve");
    record.Tolerance = job.U(0.01);
    record.DoFlatBottom = carve.flatBottom;
    record.FlatDepth = carve.flatBottom ? carve.flatDepth : 0.0;
    const mcEndMillTool mill(carve.flatData);
    mcPocketParameterData flatArea{job.Context()};
    flatArea.Tolerance = record.Tolerance;
    flatArea.DoRasterClearance = carve.flatRaster;
    flatArea.RasterAngle = carve.flatRasterAngle;
    calcGravixRequest request;
    request.job = job.Context();
    request.block = &job.block;
    request.posData = job.Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.flatCutter = calcResolveCutter(carve.flatTool ? &mill : nullptr, request.job);
    request.flatArea = carve.flatTool ? &flatArea : nullptr;
    request.record = &record;
    request.threads = 1;
    RecordingSink sink;
    request.diagnostics = &sink;
    std::vector<std::unique_ptr<zdContourGroup>> regions = calcRegionsOfShape(*shape.contours, job.U(0.1));
    failures.Count();
    Dump(shape);
    if (OnlyCase() >= 0)
        printf("vbit %.0f %.4f step %.4f flat %.4f mill %.4f%s\n", carve.angle, vData.ToolDia, vData.Stepover,
               record.FlatDepth, carve.flatTool ? carve.flatData.ToolDia : 0.0,
               flatArea.DoRasterClearance ? " raster" : "");
    calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
    // A bit whose cutting edge reaches below the block may be refused the cut through, rightly.
    const double edge = vData.ToolDia / 2 * slope;
    const double floorDepth = carve.flatBottom ? std::min(edge, record.FlatDepth) : edge;
    const bool mayCutThrough = floorDepth >= job.U(job.thicknessMM);
    if (!result.carving && mayCutThrough && std::string(result.messageId) == kCalcCutThroughMessageId)
        return;
    if (!result.carving) {
        failures.Add(index, job, shape, std::string("no toolpath: ") + result.messageId);
        return;
    }
    GougeGrid grid = MakeGrid(job, *shape.contours);
    Cut(grid, *result.carving, GougeTool::VBit(carve.angle, vData.ToolDia));
    // The flat tool's raster lines are clipped by chords within the tolerance of a boundary that
    // is itself an offset within it: its edge may stray by two tolerances more than a path's.
    if (result.flatArea)
        Cut(grid, *result.flatArea, GougeTool::EndMill(carve.flatData.ToolDia - 4 * record.Tolerance));
    RegionField region(*shape.contours);
    region.Sample(grid);
    // The depth asked for at each point: the V-bit's for the clearance, down to the flat depth,
    // or without one to the deepest the region allows; never below the bit's cutting edge.
    const double deepest = std::min(floorDepth, region.MaxClearance() * slope);
    const auto wanted = [&](double x, double y) {
        const double c = region.At(x, y);
        return c > 0 ? job.Surface() - std::min(c * slope, deepest) : job.Surface();
    };
    // The path may stray by the tolerance across or in height, whichever moves the surface more:
    // across it for a steep bit, in height for a flat one.
    const double tol = record.Tolerance * std::max(slope, 1.0) + job.U(kCheckSlackMM);
    const GougeGrid::Worst gouge = grid.CutBelow([](double, double) { return true; }, wanted, tol);
    if (gouge.cells)
        failures.Add(index, job, shape, At("gouge", gouge, job), InMM(job, gouge.excess));
    if (OnlyCase() >= 0) {
        GougeGrid alone = MakeGrid(job, *shape.contours);
        Cut(alone, *result.carving, GougeTool::VBit(carve.angle, vData.ToolDia));
        const GougeGrid::Worst carving = alone.CutBelow([](double, double) { return true; }, wanted, tol);
        printf("the carving alone: %s\n", At("gouge", carving, job).c_str());
    }
    // Material left: a V-bit's ring ridges are half its step times its slope; the grid's samples
    // along a move may miss a quarter cell of the V.
    const double ridge = 0.5 * vData.Stepover * slope + 0.25 * grid.Cell() * slope;
    const auto materialLeft = [&](const GougeGrid& cut) {
        return cut.LeftAbove([&](double x, double y) { return region.At(x, y) > grid.Cell(); }, wanted,
                             ridge + tol);
    };
    GougeGrid::Worst left = materialLeft(grid);
    // The flat tool narrowed for the gouges may miss the crest between two of its paths that the
    // whole tool takes (the last rings either side of an axis lie up to its width apart): what is
    // left is judged again with its whole width.
    if (left.cells && result.flatArea) {
        GougeGrid whole = MakeGrid(job, *shape.contours);
        Cut(whole, *result.carving, GougeTool::VBit(carve.angle, vData.ToolDia));
        Cut(whole, *result.flatArea, GougeTool::EndMill(carve.flatData.ToolDia));
        left = materialLeft(whole);
    }
    if (left.cells)
        failures.Add(index, job, shape, At("material left", left, job), InMM(job, left.excess));
}

// Former failures: an O whose first ring's pass ran up the axis in open pieces only, which ended
// the rings (187, without a flat-area tool); a circle whose last ring was due at its centre, too
// small to cut, its cone left standing (947, without a flat-area tool).
void RunCarvings(bool flatTool, Failures& failures) {
    for (const int index :
         JobIndices(flatTool ? std::initializer_list<int>{} : std::initializer_list<int>{187, 947})) {
        if (Skip(index))
            continue;
        std::mt19937 random = PropertyJobRandom(flatTool ? 1401 : 1400, index);
        CarveCase carve;
        carve.job = MakeJob(random);
        const Job& job = carve.job;
        carve.shape = MakeShape(RandomKind(random), random, job);
        carve.angle = std::array{60.0, 90.0, 120.0}[random() % 3];
        const double vDiameter = Uniform(random, 6.0, 25.4);
        carve.vData = RandomJobToolData(job, vDiameter, 50.0, Uniform(random, 0.05, 0.2));
        carve.flatBottom = flatTool || random() % 2 == 0;
        carve.flatDepth = carve.flatBottom ? job.U(Uniform(random, 1.0, 4.0)) : 0.0;
        carve.flatTool = flatTool;
        carve.flatData = RandomJobToolData(job, Uniform(random, 2.0, 6.0), 3.0, 0.4);
        carve.flatRaster = random() % 2 == 0;
        CheckCarve(index, carve, failures);
    }
}

TEST(calcGougeProperty, VCarvingsFollowTheClearanceDepth) {
    Failures failures;
    RunCarvings(false, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

TEST(calcGougeProperty, VCarvingsWithAFlatAreaToolFollowTheClearanceDepth) {
    Failures failures;
    RunCarvings(true, failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

struct CarveTools {
    double vDiameter;
    double vShare; // the V-bit's step-over, a share of its diameter
    double flatDiameter;
};

// A carving's V-bit angle, its V-bit (3 mm to `widestV` across) and its flat tool (1 mm to
// `widestFlat`), drawn in that order, one draw a statement, in the order GCC evaluates a call's
// arguments (the last first).
CarveTools DrawCarveTools(CarveCase& carve, std::mt19937& random, double widestV, double widestFlat) {
    const Job& job = carve.job;
    carve.angle = std::array{30.0, 60.0, 90.0, 120.0, 150.0}[random() % 5];
    const double vDiameter = Uniform(random, 3.0, widestV);
    const double vShare = Uniform(random, 0.05, 0.3);
    const double vStepdown = Uniform(random, 0.5, 6.0);
    carve.vData = RandomJobToolData(job, vDiameter, vStepdown, vShare);
    const double flatDiameter = Uniform(random, 1.0, widestFlat);
    const double flatShare = Uniform(random, 0.3, 0.7);
    const double flatStepdown = Uniform(random, 1.0, 6.0);
    carve.flatData = RandomJobToolData(job, flatDiameter, flatStepdown, flatShare);
    return {vDiameter, vShare, flatDiameter};
}

// Flat-area carvings where the V-bit's band and the flat tool meet: letters, necks, teeth and
// islands about the flat tool's size; V angles from 30 to 150 degrees, bits up to an inch, several
// passes down, flat depths beyond the bit's cutting edge, offset and raster flat areas.
CarveCase SqueezedCarve(std::mt19937& random) {
    CarveCase carve;
    carve.job = MakeJob(random);
    const Job& job = carve.job;
    const CarveTools tools = DrawCarveTools(carve, random, 25.4, 8.0);
    const double vDiameter = tools.vDiameter, flatDiameter = tools.flatDiameter;
    carve.shape = random() % 4 == 0 ? MakeShape(RandomKind(random), random, job)
                                    : MakeSqueezedShape(SqueezeKind(random() % unsigned(SqueezeKind::Count)),
                                                        random, job, flatDiameter);
    const double edge = vDiameter / 2 / std::tan(carve.angle / 2 * std::numbers::pi / 180);
    carve.flatBottom = true;
    carve.flatDepth = job.U(std::min(Uniform(random, 0.1, 1.3) * edge, 15.0));
    carve.flatTool = true;
    carve.flatRaster = random() % 2 == 0;
    carve.flatRasterAngle = carve.flatRaster ? Uniform(random, 0, 180) : 0.0;
    return carve;
}

// Former failures of runs with other seeds: the job's number in its run and the seed it ran with,
// or for a run made before the seeds were mixed as they are now, the generator's own seed.
struct SeededCarve {
    int index;
    unsigned propertySeed;
    unsigned generatorSeed; // 0: drawn as PropertyJobRandom draws
    // stream: the random stream of the jobs' kind.
    std::mt19937 Random(unsigned stream) const {
        return generatorSeed ? std::mt19937(generatorSeed) : PropertyJobRandom(stream, index, propertySeed);
    }
};
// The random streams of the squeezed and the fitted carvings.
constexpr unsigned kSqueezedCarveStream = 1402;
constexpr unsigned kFittedCarveStream = 1403;
// 1299: a letter D and a 30 degree bit, every stroke 0.0003 mm narrower than the bit at the flat
// depth, so the last pass's distance lay within the arcs' chord sagitta of the strokes' half width;
// the walk's spurious crossings were joined straight across the arc's axis at the full depth.
// 791: a letter K whose last flat-area rings either side of a leg's axis lie just under the flat
// tool's width apart; the check's narrowed flat tool left the crest between them.
// 270: a letter O of two off-centre circles whose axis loop at one level was linked straight to
// the tip of a thin sliver ring, across a stretch narrower than the bit at that depth.
// 222: a letter @ in inches, a ring linked to its parent's start across the parent's bend.
// 167: a circle whose largest clearance lay within the tolerance under the flat tool's nearest
// ring, which closed up to nothing, its centre left to the flat tool and so never cut.
// 90: islands in inches, a round one beside a square corner; a short piece of the flat tool's ring
// round the round island, too flat for an arc record at the tool's own tolerance, was cut as its
// chord, 0.025 mm into the island's wall.
constexpr SeededCarve kSeededSqueezedCarves[] = {{1299, 7, 4102814855u}, {791, 11, 0}, {270, 31, 0},
                                                 {222, 8401, 0},         {167, 61, 0}, {90, 131, 0}};

// Former failures: a small circle the flat tool does not fit, whose centre the band's rings left
// (165); dumbbells whose last pass jumped from a disc's centre onto the bar's axis, the axis
// between the arc's end chords taken for the centre alone (240, 292, 336, 642, 888); islands where
// the flat tool fits nowhere, whose carving alone failed its walk at the deepest point (272, 785).
void RunSqueezedCarvings(Failures& failures) {
    for (const int index : JobIndices({165, 240, 272, 292, 336, 642, 785, 888}, kCiSqueezedCases)) {
        if (Skip(index))
            continue;
        std::mt19937 random = PropertyJobRandom(kSqueezedCarveStream, index);
        CheckCarve(index, SqueezedCarve(random), failures);
    }
    if (PropertySeed() != 0)
        return;
    for (const SeededCarve& seeded : kSeededSqueezedCarves) {
        if (Skip(seeded.index))
            continue;
        std::mt19937 random = seeded.Random(kSqueezedCarveStream);
        CheckCarve(seeded.index, SqueezedCarve(random), failures);
    }
}

TEST(calcGougeProperty, FlatAreaCarvingsOfLettersAndNecksKeepTheirWallsAndFloors) {
    Failures failures;
    RunSqueezedCarvings(failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// Flat-bottomed carvings whose flat areas are drawn about the tool that clears them: islands, necks
// and letters' stems the V-bit's band either side and a fifth to two and a half tool widths
// between.  With a flat tool half the jobs, its width the measure; without, the V-bit clears the
// floor itself and the measure is one to six of its steps.  Flat depths reach past the bit's
// cutting edge, where the band is the bit's radius.
CarveCase FittedCarve(std::mt19937 random) {
    CarveCase carve;
    carve.job = MakeJob(random);
    const Job& job = carve.job;
    const CarveTools tools = DrawCarveTools(carve, random, 16.0, 6.0);
    const double vDiameter = tools.vDiameter, vShare = tools.vShare, flatDiameter = tools.flatDiameter;
    carve.flatTool = random() % 2 == 0;
    carve.flatBottom = true;
    const double halfAngle = carve.angle / 2 * std::numbers::pi / 180;
    const double edge = vDiameter / 2 / std::tan(halfAngle);
    const double flatDepth = std::min(Uniform(random, 0.1, 1.3) * edge, 15.0);
    carve.flatDepth = job.U(flatDepth);
    const double band = std::min(flatDepth, edge) * std::tan(halfAngle);
    const double unit = carve.flatTool ? flatDiameter : Uniform(random, 1.0, 6.0) * vShare * vDiameter;
    carve.shape = MakeFittedShape(FitKind(random() % unsigned(FitKind::Count)), random, job, unit, band);
    carve.shape.name += carve.flatTool ? ", flat tool" : ", no flat tool";
    carve.flatRaster = random() % 2 == 0;
    carve.flatRasterAngle = carve.flatRaster ? Uniform(random, 0, 180) : 0.0;
    return carve;
}

// Former failures of runs with other seeds.  547: islands near the walls and a 60 degree bit with
// no flat tool; the last pass round a round island ran on from where the square island's offset
// crosses its ring down to the ring's point on the radius of a joint of its arcs, nearer the square
// island than the bit's radius, and cut into its wall.
constexpr SeededCarve kSeededFittedCarves[] = {{547, 659, 0}};

TEST(calcGougeProperty, FlatBottomCarvingsOfTheToolsWidthKeepTheirWallsAndFloors) {
    Failures failures;
    for (const int index : JobIndices({}, kCiFittedCases))
        if (!Skip(index))
            CheckCarve(index, FittedCarve(PropertyJobRandom(kFittedCarveStream, index)), failures);
    if (PropertySeed() == 0)
        for (const SeededCarve& seeded : kSeededFittedCarves)
            if (!Skip(seeded.index))
                CheckCarve(seeded.index, FittedCarve(seeded.Random(kFittedCarveStream)), failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// ---- Drilling -----------------------------------------------------------------------------------

TEST(calcGougeProperty, DrillingCutsHolesAtTheCentresOnly) {
    Failures failures;
    for (int index = 0; index < CaseCount(); ++index) {
        if (Skip(index))
            continue;
        std::mt19937 random = PropertyJobRandom(1500, index);
        Job job = MakeJob(random);
        Shape shape;
        shape.kind = ShapeKind::Circle;
        shape.contours = std::make_unique<zdContourGroup>(true);
        const double diameter = Uniform(random, 2.0, 10.0);
        std::vector<std::pair<gePoint2, double>> holes;
        for (int k = 0; k < 3; ++k) {
            const gePoint2 centre(job.U(20 + 25 * k + Uniform(random, -3, 3)),
                                  job.U(Uniform(random, 20, 80)));
            const double r = job.U(diameter / 2 + Uniform(random, 0.0, 3.0));
            shape.contours->AddTail(Circle(centre.x, centre.y, r).release());
            holes.emplace_back(centre, r);
        }
        const CalcRandomDrilling drilling(random, job, diameter);
        const mcToolData& data = drilling.data;
        const mcDrillParameterData& record = drilling.record;
        const double pointAngle = CalcRandomDrilling::kPointAngle;
        failures.Count();
        Dump(shape);
        calcDrillingResult result = CalculateDrillingToolpath(*shape.contours, drilling.request);
        if (!result.toolpath) {
            failures.Add(index, job, shape, std::string("no toolpath: ") + result.messageId);
            continue;
        }
        GougeGrid grid = MakeGrid(job, *shape.contours);
        Cut(grid, *result.toolpath, GougeTool::VBit(pointAngle, data.ToolDia));
        const double tol = job.U(0.01);
        const double r = data.ToolDia / 2;
        // Nothing is cut farther from a centre than the drill's radius, and each hole is as deep as
        // asked at its centre.
        const GougeGrid::Worst gouge = grid.CutBelow(
            [&](double x, double y) {
                for (const auto& [c, hr] : holes)
                    if (std::hypot(x - c.x, y - c.y) <= r + grid.Cell())
                        return false;
                return true;
            },
            [&](double, double) { return job.Surface(); }, tol);
        if (gouge.cells)
            failures.Add(index, job, shape, At("cut outside the holes", gouge, job), InMM(job, gouge.excess));
        for (const auto& [c, hr] : holes) {
            const double tipSlack = grid.Cell() / std::tan(pointAngle / 2 * std::numbers::pi / 180);
            const double depth = job.Surface() - grid.HeightAt(c.x, c.y);
            if (std::fabs(depth - record.CutDepth) > tipSlack + tol) {
                std::ostringstream text;
                text << "hole at " << c.x << ", " << c.y << " " << depth << " deep, not " << record.CutDepth;
                failures.Add(index, job, shape, text.str());
            }
        }
    }
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

// ---- Jobs an outside check failed -------------------------------------------------------------

// Each folder of tests/data/machining holds one job: shape.json, its loops of [x, y, bulge]
// vertices in mm (the bulge of the span starting at the vertex; nesting tells outlines from
// islands), and settings.json, the operation's settings with lengths in mm.
struct FixtureJob {
    QJsonObject settings;
    Job job;
    Shape shape;
    double Length(const char* key) const { return job.U(settings[QLatin1String(key)].toDouble()); }
};

QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

FixtureJob LoadFixture(const std::string& name) {
    const QString folder = QStringLiteral(GRAVIX_TEST_DATA_DIR "/machining/") + QString::fromStdString(name);
    FixtureJob fixture;
    fixture.settings = ReadJson(folder + QStringLiteral("/settings.json"));
    Job& job = fixture.job;
    job.inMM = fixture.settings[QLatin1String("inMM")].toBool();
    job.zOrigin = fixture.settings[QLatin1String("zOrigin")].toInt() == 0 ? Z_TOP : Z_BOTTOM;
    job.thicknessMM = fixture.settings[QLatin1String("thickness")].toDouble();
    Shape& shape = fixture.shape;
    shape.name = name;
    shape.contours = std::make_unique<zdContourGroup>(true);
    geBox2 box;
    for (const QJsonValue& loop :
         ReadJson(folder + QStringLiteral("/shape.json"))[QLatin1String("loops")].toArray()) {
        const QJsonArray vertices = loop.toArray();
        const auto at = [&](qsizetype k) {
            const QJsonArray v = vertices[k % vertices.size()].toArray();
            return gePoint2(job.U(v[0].toDouble()), job.U(v[1].toDouble()));
        };
        auto contour = std::make_unique<zdContour>(job.U(kContourTol));
        contour->AppendPoint(at(0));
        for (qsizetype k = 0; k < vertices.size(); ++k) {
            const double bulge = vertices[k].toArray()[2].toDouble();
            if (bulge == 0.0)
                contour->LineTo(gePoint3(at(k + 1), 0.0));
            else
                contour->ArcTo(at(k + 1), bulge);
        }
        GUID id;
        utUuidCreate(&id);
        contour->SetUuid(id);
        box.Merge(contour->BoundingBox2D());
        shape.contours->AddTail(contour.release());
    }
    job.block.Setup(job.inMM, box.max.x + job.U(kGridMarginMM), box.max.y + job.U(kGridMarginMM),
                    job.U(job.thicknessMM), BLC, gePoint2(0, 0), job.zOrigin);
    return fixture;
}

mcToolData FixtureToolData(const FixtureJob& fixture, double diameter, double stepover) {
    mcToolData data = RandomJobToolData(fixture.job, 1.0, 1.0, 1.0);
    data.ToolDia = diameter;
    data.Stepdown = fixture.Length("stepDown");
    data.Stepover = stepover;
    return data;
}

void CheckFixture(int index, const std::string& name, Failures& failures) {
    const FixtureJob fixture = LoadFixture(name);
    ASSERT_FALSE(fixture.shape.contours->IsEmpty()) << name;
    const QJsonObject& settings = fixture.settings;
    const auto flag = [&](const char* key) { return settings[QLatin1String(key)].toBool(); };
    const QString op = settings[QLatin1String("op")].toString();
    if (op == QLatin1String("vcarve")) {
        CarveCase carve;
        carve.job = fixture.job;
        carve.shape.name = fixture.shape.name;
        carve.shape.contours = fixture.shape.contours->Clone();
        carve.angle = settings[QLatin1String("vAngle")].toDouble();
        carve.vData = FixtureToolData(fixture, fixture.Length("toolDia"), fixture.Length("stepOver"));
        carve.flatBottom = flag("flatBottom");
        carve.flatDepth = fixture.Length("flatDepth");
        carve.flatTool = flag("flatTool");
        // The flat tool's step-over is not among the settings: the usual 40 %.
        carve.flatData =
            FixtureToolData(fixture, fixture.Length("flatToolDia"), 0.4 * fixture.Length("flatToolDia"));
        carve.flatRaster = flag("raster");
        carve.flatRasterAngle = settings[QLatin1String("rasterAngle")].toDouble();
        CheckCarve(index, carve, failures);
        return;
    }
    ASSERT_EQ(op, QLatin1String("pocket")) << name;
    PocketCase pocket;
    pocket.job = fixture.job;
    pocket.shape.name = fixture.shape.name;
    pocket.shape.contours = fixture.shape.contours->Clone();
    pocket.ball = settings[QLatin1String("tool")].toInt() == 1;
    pocket.data = FixtureToolData(fixture, fixture.Length("toolDia"), fixture.Length("stepOver"));
    pocket.cutDepth = fixture.Length("cutDepth");
    pocket.raster = flag("raster");
    pocket.rasterAngle = settings[QLatin1String("rasterAngle")].toDouble();
    pocket.profilePass = settings[QLatin1String("profilePass")].toInt();
    CheckPocket(index, pocket, failures);
}

TEST(calcGougeProperty, JobsAnOutsideCheckFailedCutTheirDrawing) {
    const std::vector<std::string> names = {"t3-vcarve-flattool-carving-plunge",
                                            "t4-vcarve-flattool-uncut-floor", "t3-pocket-raster-uncut-spot"};
    Failures failures;
    for (size_t i = 0; i < names.size(); ++i)
        if (!Skip(int(i)))
            CheckFixture(int(i), names[i], failures);
    EXPECT_TRUE(failures.Empty()) << failures.Report();
}

} // namespace calcGougePropertyTest
