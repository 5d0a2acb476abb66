// Random flutes along lines with corners, arcs, circles and rounded rectangles, open and closed, in
// millimetres and inches, with every kind and shape of ramp and in one or more passes, read back
// as the moves an interpreter would: the tip never leaves the drawn vector by more than the
// flute's tolerance, its deepest pass reaches the flute's depth, and that pass follows the ramp's
// depth along the vector.  GRAVIX_FLUTE_CASES (a number) runs that many jobs instead of the few that
// keep CI fast.
#include "calc/calcFluting.h"

#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "MachiningFixture.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcFlutingParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "util/utDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>

namespace calcFlutingPropertyTest {

namespace {

constexpr int kCiCases = 60;
// Moves are stored as floats: their coordinates are this much off, relative.
constexpr double kFloatShare = 4e-7;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_FLUTE_CASES", kCiCases);
}

// One flute job: its units, vector and settings.
struct FluteJob {
    bool inMM = true;
    std::unique_ptr<zdContour> vector;
    mcFlutingParameterData record{utJobContext::Millimetres()};
    bool ball = true;
    double diameter = 6.0; // job units
    double stepdown = 3.0; // job units
    std::string kind;
};

// A polyline through `count` points, turning at random corners, with bulges on some of its spans.
std::unique_ptr<zdContour> RandomPath(std::mt19937& random, double scale, bool arcs, bool closed) {
    auto c = std::make_unique<zdContour>(0.001 * scale);
    const int count = 3 + int(random() % 4);
    std::vector<gePoint2> points;
    for (int k = 0; k < count; ++k) {
        // One draw a statement, in the order GCC evaluates a call's arguments (the last first), so
        // that the cases are the same whichever compiler builds the test.
        const double y = Uniform(random, 10, 90) * scale;
        const double x = Uniform(random, 10, 90) * scale;
        points.emplace_back(x, y);
    }
    c->AppendPoint(points[0]);
    const size_t spans = closed ? points.size() : points.size() - 1;
    for (size_t k = 1; k <= spans; ++k) {
        const gePoint2 to = points[k % points.size()];
        if (arcs && random() % 2 == 0)
            c->ArcTo(gePoint3(to, 0.0), Uniform(random, 0.05, 1.0) * (random() % 2 ? 1 : -1));
        else
            c->LineTo(to);
    }
    return c;
}

std::unique_ptr<zdContour> Circle(std::mt19937& random, double scale) {
    const double cx = Uniform(random, 35, 65) * scale, cy = Uniform(random, 35, 65) * scale;
    const double r = Uniform(random, 2, 30) * scale;
    auto c = std::make_unique<zdContour>(0.001 * scale);
    c->AppendPoint(cx + r, cy);
    c->ArcTo(gePoint3(cx - r, cy, 0.0), 1.0);
    c->ArcTo(gePoint3(cx + r, cy, 0.0), 1.0);
    return c;
}

std::unique_ptr<zdContour> RandomRoundedRectangle(std::mt19937& random, double scale) {
    const double x0 = Uniform(random, 10, 40) * scale, y0 = Uniform(random, 10, 40) * scale;
    const double w = Uniform(random, 10, 50) * scale, h = Uniform(random, 10, 50) * scale;
    const double rr = Uniform(random, 0, 0.45) * std::min(w, h);
    return RoundedRectangle(x0, y0, x0 + w, y0 + h, rr, 0.001 * scale);
}

FluteJob RandomJob(int index) {
    std::mt19937 random = PropertyJobRandom(1400, index);
    FluteJob job;
    job.inMM = random() % 2 == 0;
    const double scale = job.inMM ? 1.0 : 1.0 / 25.4;
    switch (random() % 5) {
    case 0:
        job.kind = "corners";
        job.vector = RandomPath(random, scale, false, random() % 2 == 0);
        break;
    case 1:
        job.kind = "arcs and corners";
        job.vector = RandomPath(random, scale, true, random() % 2 == 0);
        break;
    case 2:
        job.kind = "circle";
        job.vector = Circle(random, scale);
        break;
    case 3:
        job.kind = "rounded rectangle";
        job.vector = RandomRoundedRectangle(random, scale);
        break;
    default:
        job.kind = "line";
        job.vector = std::make_unique<zdContour>(0.001 * scale);
        {
            // Drawn the last coordinate first, as GCC evaluates a call's arguments.
            const double y0 = Uniform(random, 10, 90) * scale;
            const double x0 = Uniform(random, 10, 90) * scale;
            job.vector->AppendPoint(x0, y0);
            const double y1 = Uniform(random, 10, 90) * scale;
            const double x1 = Uniform(random, 10, 90) * scale;
            job.vector->LineTo(gePoint2(x1, y1));
        }
        break;
    }
    mcFlutingParameterData& record = job.record;
    record = mcFlutingParameterData(utJobContext::InUnits(job.inMM));
    record.Name = QStringLiteral("Flute");
    record.CutDepth = Uniform(random, 0.5, 6.0) * scale;
    record.FluteType = int(random() % 3);
    record.RampType = int(random() % 2);
    record.UseRampRatio = random() % 2 == 0;
    record.RampRatio = Uniform(random, 0.05, 1.0);
    record.RampLength = Uniform(random, 2, 60) * scale;
    job.ball = random() % 2 == 0;
    job.diameter = Uniform(random, 1, 12) * scale;
    job.stepdown = Uniform(random, 0.3, 1.2) * record.CutDepth;
    return job;
}

// The drawn vector's own spans, lines and arcs: the tip's distance to it, and its point at a length.
class VectorDistance {
public:
    explicit VectorDistance(const zdContour& vector) {
        double walked = 0.0;
        for (zdSpanPosition pos = vector.GetHeadPosition(); pos;) {
            const zdSpan* span = vector.GetNext(pos);
            Piece piece;
            piece.a = span->StartPoint2D();
            piece.b = span->EndPoint2D();
            piece.from = walked;
            if (const auto* arc = dynamic_cast<const zdArcSpan*>(span); arc && arc->Bulge() != 0.0) {
                gePoint3 centre;
                piece.radius = arc->RadiusAndCentre(&centre);
                piece.centre = centre.XY();
                piece.sweep = 4.0 * std::atan(arc->Bulge());
                piece.start = std::atan2(piece.a.y - piece.centre.y, piece.a.x - piece.centre.x);
                walked += std::fabs(piece.sweep) * piece.radius;
            } else {
                walked += (piece.b - piece.a).Length();
            }
            m_pieces.push_back(piece);
        }
        m_length = walked;
    }
    double Distance(const gePoint2& p) const {
        double best = 1e300;
        for (const Piece& piece : m_pieces)
            best = std::min(best, piece.Distance(p));
        return best;
    }
    gePoint2 At(double s) const {
        for (const Piece& piece : m_pieces) {
            const double length =
                piece.radius > 0 ? std::fabs(piece.sweep) * piece.radius : (piece.b - piece.a).Length();
            if (s <= piece.from + length || &piece == &m_pieces.back()) {
                const double t = length > 0 ? std::clamp((s - piece.from) / length, 0.0, 1.0) : 0.0;
                if (piece.radius > 0) {
                    const double angle = piece.start + piece.sweep * t;
                    return gePoint2(piece.centre.x + piece.radius * std::cos(angle),
                                    piece.centre.y + piece.radius * std::sin(angle));
                }
                return gePoint2(piece.a.x + (piece.b.x - piece.a.x) * t,
                                piece.a.y + (piece.b.y - piece.a.y) * t);
            }
        }
        return gePoint2(0, 0);
    }
    double Length() const { return m_length; }

private:
    struct Piece {
        gePoint2 a, b, centre;
        double radius = 0.0, sweep = 0.0, start = 0.0, from = 0.0;
        double Distance(const gePoint2& p) const {
            if (radius > 0.0) {
                // Within the arc's sector: the distance to its circle; else to its nearer end.
                double angle = std::atan2(p.y - centre.y, p.x - centre.x) - start;
                const double turn = 2.0 * std::numbers::pi;
                if (sweep > 0)
                    angle = std::fmod(std::fmod(angle, turn) + turn, turn);
                else
                    angle = -std::fmod(std::fmod(-angle, turn) + turn, turn);
                if (std::fabs(angle) <= std::fabs(sweep))
                    return std::fabs((p - centre).Length() - radius);
                return std::min((p - a).Length(), (p - b).Length());
            }
            const geVector2 ab = b - a;
            const double len = ab.LengthSq();
            const double t =
                len > 0 ? std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / len, 0.0, 1.0) : 0.0;
            return (p - gePoint2(a.x + ab.x * t, a.y + ab.y * t)).Length();
        }
    };
    std::vector<Piece> m_pieces;
    double m_length = 0.0;
};

struct Outcome {
    double offPath = 0.0;   // the farthest the tip strays from the vector beyond the tolerance
    double shortfall = 0.0; // the most the deepest pass stays above the depth it should reach
    std::string what;
};

Outcome Check(const FluteJob& job) {
    Outcome outcome;
    const utJobContext units = utJobContext::InUnits(job.inMM);
    const double u = job.inMM ? 1.0 : 1.0 / 25.4;
    mcMaterialBlock block;
    block.Setup(job.inMM, 120 * u, 120 * u, 20 * u, BLC, gePoint2(0, 0), Z_TOP);
    mcToolpathPosData pos(units);
    pos.InMM = job.inMM;
    pos.SafeZGap = float(5 * u);
    pos.StartZGap = float(2 * u);
    pos.HomeZ = float(40 * u);
    mcToolData data;
    data.InMM = job.inMM;
    data.ToolDia = job.diameter;
    data.Stepdown = job.stepdown;
    data.Stepover = 0.4 * job.diameter;
    data.FeedRate = 1000 * u;
    data.PlungeRate = 500 * u;
    std::unique_ptr<mcTool> tool = job.ball ? std::unique_ptr<mcTool>(std::make_unique<mcBallNoseTool>(data))
                                            : std::unique_ptr<mcTool>(std::make_unique<mcEndMillTool>(data));
    calcFlutingRequest request;
    request.job = units;
    request.block = &block;
    request.posData = pos;
    request.cutter = calcResolveCutter(tool.get(), units);
    request.record = &job.record;
    RecordingSink sink;
    request.diagnostics = &sink;
    zdContourGroup vectors;
    vectors.AddTail(job.vector->Clone());
    const calcFlutingResult result = CalculateFlutingToolpath(vectors, request);
    if (!result.toolpath) {
        outcome.what = std::string("no toolpath: ") + result.messageId;
        outcome.offPath = 1.0;
        return outcome;
    }
    const double tol = calcFluteTolerance(units);
    const double depth = job.record.CutDepth;
    const std::vector<Rs274Motion> motions = ToolpathMotions(*result.toolpath);
    const VectorDistance vector(*job.vector);
    const double slack = kFloatShare * 120 * u;
    std::ostringstream text;
    // Every cutting move stays on the vector: its ends and points along it.
    double deepest = 0.0;
    for (size_t k = 1; k < motions.size(); ++k) {
        const Rs274Motion &a = motions[k - 1], &b = motions[k];
        if (b.kind == Rs274Motion::traverse || (a.z >= -slack && b.z >= -slack))
            continue;
        deepest = std::min({deepest, a.z, b.z});
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0;
            const gePoint2 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            const double off = vector.Distance(p) - tol - slack;
            if (off > outcome.offPath) {
                outcome.offPath = off;
                text.str("");
                text << "the tip leaves the vector by " << off + tol << " at " << p.x << ", " << p.y;
            }
        }
    }
    // The deepest pass reaches the depth.
    if (const double shortBy = deepest + depth; shortBy > tol + slack) {
        outcome.shortfall = shortBy;
        text << "; the deepest cut is " << -deepest << " of " << depth;
    }
    // A ramp over the whole length or at the start reaches the depth at the vector's end, and a flute
    // ramped at the start or at both ends runs at the depth between its ramps.
    const double length = vector.Length();
    double ramp = job.record.UseRampRatio ? length * job.record.RampRatio : job.record.RampLength;
    if (job.record.FluteType == 2)
        ramp = std::min(job.record.UseRampRatio ? 0.5 * ramp : ramp, 0.5 * length);
    else if (job.record.FluteType == 0)
        ramp = length;
    ramp = std::min(ramp, length);
    const double fullTo = job.record.FluteType == 2 ? length - ramp : length;
    const bool closed = job.vector->IsClosed();
    // Along the full-depth stretch, the deepest the tool goes near each point of it.
    const int samples = 200;
    for (int i = 0; i <= samples; ++i) {
        const double s = ramp + (fullTo - ramp) * i / samples;
        if (fullTo - ramp < 10 * tol && i > 0)
            break;
        if (closed && (s < 20 * tol || s > length - 20 * tol))
            continue; // the start of a closed vector is its end too
        // The deepest any move passes over the vector's point there.
        const gePoint2 v = vector.At(s);
        double lowest = 0.0;
        for (size_t k = 1; k < motions.size(); ++k) {
            const Rs274Motion &a = motions[k - 1], &b = motions[k];
            if (b.kind == Rs274Motion::traverse)
                continue;
            const geVector2 ab(b.x - a.x, b.y - a.y);
            const double len = ab.LengthSq();
            const double t =
                len > 0 ? std::clamp(((v.x - a.x) * ab.x + (v.y - a.y) * ab.y) / len, 0.0, 1.0) : 0.0;
            if ((gePoint2(a.x + ab.x * t, a.y + ab.y * t) - v).Length() < 10 * tol)
                lowest = std::min(lowest, a.z + (b.z - a.z) * t);
        }
        if (const double shortBy = lowest + depth; shortBy > tol + slack && shortBy > outcome.shortfall) {
            outcome.shortfall = shortBy;
            text << "; at " << s << " of " << length << " the flute is " << -lowest << " deep of " << depth;
        }
    }
    outcome.what = text.str();
    return outcome;
}

struct Tally {
    int jobs = 0, failed = 0;
    double worstOff = 0.0, worstShort = 0.0;
    std::vector<std::string> lines;
    void Add(int index, const FluteJob& job, const Outcome& outcome) {
        ++jobs;
        if (outcome.offPath <= 0.0 && outcome.shortfall <= 0.0)
            return;
        ++failed;
        const double mm = job.inMM ? 1.0 : 25.4;
        worstOff = std::max(worstOff, outcome.offPath * mm);
        worstShort = std::max(worstShort, outcome.shortfall * mm);
        std::ostringstream text;
        text << "job " << index << " (" << job.kind << ", " << (job.inMM ? "mm" : "inch") << ", type "
             << job.record.FluteType << (job.record.RampType ? " smooth" : "") << "): " << outcome.what;
        if (lines.size() < 20)
            lines.push_back(text.str());
    }
    std::string Report() const {
        std::ostringstream text;
        text << failed << " of " << jobs << " jobs fail; worst off the vector " << worstOff
             << " mm, worst short of the depth " << worstShort << " mm";
        for (const std::string& line : lines)
            text << "\n  " << line;
        return text.str();
    }
};

} // namespace

TEST(calcFlutingProperty, FlutesFollowTheVectorToTheirDepth) {
    Tally tally;
    for (int index = 0; index < CaseCount(); ++index) {
        const FluteJob job = RandomJob(index);
        tally.Add(index, job, Check(job));
    }
    EXPECT_EQ(tally.failed, 0) << tally.Report();
}

// A circle in millimetres fluted with a 6 mm ball nose, the ramp over its whole length.
TEST(calcFlutingProperty, TheRecordedCircleIsFlutedOnItsVectorToItsDepth) {
    const std::optional<MachiningFixture> fixture = LoadMachiningFixture("t4-flute-off-path");
    ASSERT_TRUE(fixture);
    FluteJob job;
    job.inMM = fixture->InMM();
    job.kind = "recorded circle";
    const std::unique_ptr<zdContourGroup> contours = fixture->Contours(job.inMM ? 0.001 : 0.001 / 25.4);
    job.vector = contours->Contours().front()->Clone();
    job.record = mcFlutingParameterData(utJobContext::InUnits(job.inMM));
    job.record.Name = QStringLiteral("Flute");
    job.record.CutDepth = fixture->Length("cutDepth");
    job.record.FluteType = int(fixture->Number("fluteType"));
    job.record.RampType = fixture->Flag("fluteSmooth") ? 1 : 0;
    job.record.UseRampRatio = fixture->Flag("fluteUseRatio");
    job.record.RampRatio = fixture->Number("fluteRatio");
    job.record.RampLength = fixture->Length("fluteRampLength");
    job.ball = int(fixture->Number("tool")) == 1;
    job.diameter = fixture->Length("toolDia");
    job.stepdown = fixture->Length("stepDown");
    Tally tally;
    tally.Add(0, job, Check(job));
    EXPECT_EQ(tally.failed, 0) << tally.Report();
}

} // namespace calcFlutingPropertyTest
