// Prisms written through every shipped post-processor, read back by LinuxCNC's interpreter and cut
// into the independent height grid with the V-bit's exact shape: no face is cut below the
// prism's surface by more than the job's tolerance, whether the post writes arcs or the lines
// that stand for them.  Random closed shapes of lines and arcs, millimetre jobs, bits of several
// angles.  GRAVIX_PRISM_CASES (a number) runs that many shapes instead of the few that keep CI fast.
#include "calc/calcPrism.h"

#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "GougeChecker.h"
#include "MachiningFixture.h"
#include "Rs274Runner.h"
#include "geometry/zdArcSpan.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcConfigPostProcessor.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "machining/mcVBitTool.h"
#include "support/ShippedPosts.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>

namespace calcPrismPostTest {

namespace {

constexpr int kCiCases = 3;
// The job's tolerance, mm: the faces may lie this much lower where a post writes an arc's lines.
constexpr double kJobTolMM = 0.001;
// The grid's cells, mm, and the slack of its float heights and of the written decimals.
constexpr double kCellMM = 1.0;
constexpr double kSlackMM = 0.003;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_PRISM_CASES", kCiCases);
}

struct PrismJob {
    std::unique_ptr<zdContourGroup> shape;
    double angle = 90.0;    // the V-bit's included angle
    double diameter = 20.0; // mm
    double depth = 3.0;     // mm
    double stepdown = 2.0;  // mm
};

// A closed shape of 2 to 5 vertices with arcs bulging out or in.
std::unique_ptr<zdContourGroup> RandomShape(std::mt19937& random) {
    auto c = std::make_unique<zdContour>(0.001);
    const int count = 2 + int(random() % 4);
    const double cx = 60, cy = 50, r = Uniform(random, 12, 35);
    std::vector<gePoint2> points;
    for (int k = 0; k < count; ++k) {
        const double a = 2 * std::numbers::pi * (k + Uniform(random, -0.2, 0.2)) / count;
        points.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    c->AppendPoint(points[0]);
    for (int k = 1; k <= count; ++k) {
        const gePoint2 to = points[size_t(k % count)];
        // A two-vertex shape needs its arcs to bulge out; others bulge out or a little in.
        const double bulge = count == 2 ? Uniform(random, 0.05, 1.0) : Uniform(random, -0.15, 0.6);
        if (std::fabs(bulge) > 0.02)
            c->ArcTo(gePoint3(to, 0.0), bulge);
        else
            c->LineTo(to);
    }
    auto group = std::make_unique<zdContourGroup>(true);
    group->AddTail(std::move(c));
    return group;
}

PrismJob RandomJob(int index, unsigned seed) {
    std::mt19937 random = PropertyJobRandom(1500, index, seed);
    PrismJob job;
    job.shape = RandomShape(random);
    const double angles[] = {60.0, 90.0, 120.0};
    job.angle = angles[random() % 3];
    job.diameter = Uniform(random, 10, 30);
    const double cone = 0.5 * job.diameter / std::tan(0.5 * job.angle * std::numbers::pi / 180.0);
    job.depth = Uniform(random, 0.2, 0.9) * std::min(cone, 6.0);
    job.stepdown = Uniform(random, 0.4, 1.0) * job.depth;
    return job;
}

// The distance from p to the shape's boundary, and whether p lies inside it.
class ShapeField {
public:
    explicit ShapeField(const zdContourGroup& shape) {
        for (const zdContour* c : shape.Contours())
            c->PolygonizeWith(
                [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                    m_points.push_back(p.XY());
                    return true;
                },
                false, 2e-4);
    }
    double Inside(const gePoint2& p) const {
        bool inside = false;
        double best = 1e300;
        for (size_t k = 0; k < m_points.size(); ++k) {
            const gePoint2 a = m_points[k], b = m_points[(k + 1) % m_points.size()];
            if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y))
                if (a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y) > p.x)
                    inside = !inside;
            const geVector2 ab = b - a;
            const double len = ab.LengthSq();
            const double t =
                len > 0 ? std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / len, 0.0, 1.0) : 0.0;
            best = std::min(best, (p - gePoint2(a.x + ab.x * t, a.y + ab.y * t)).Length());
        }
        return inside ? best : -best;
    }

private:
    std::vector<gePoint2> m_points;
};

// How near a move comes to p, mm: an arc by its circle, or its ends where the circle is nearer
// than the arc may be (enough to choose the moves to show beside a fault).
double Approach(const Rs274Motion& m, const gePoint2& from, const gePoint2& p) {
    const double ends = std::min(std::hypot(p.x - from.x, p.y - from.y), std::hypot(p.x - m.x, p.y - m.y));
    if (m.kind == Rs274Motion::arc) {
        const double radius = std::hypot(from.x - m.cx, from.y - m.cy);
        return std::min(ends, std::fabs(std::hypot(p.x - m.cx, p.y - m.cy) - radius));
    }
    const double dx = m.x - from.x, dy = m.y - from.y, lengthSq = dx * dx + dy * dy;
    const double t =
        lengthSq > 0 ? std::clamp(((p.x - from.x) * dx + (p.y - from.y) * dy) / lengthSq, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (from.x + dx * t), p.y - (from.y + dy * t));
}

class PrismThroughPosts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(m_posts.empty());
        for (const ShippedPost& shipped : m_posts)
            ASSERT_GE(shipped.decimals, 0) << shipped.file << " gives no units or X format";
        QFile table(m_dir.filePath(QStringLiteral("tools.tbl")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("T1 P1 Z0 D20 ;v-bit\n");
    }

    // The deepest any face is cut below the prism's surface, mm, over every shipped post; the
    // post and place in `where`.
    double WorstGouge(const PrismJob& job, std::string& where) {
        mcMaterialBlock block;
        block.Setup(true, 140, 110, 20, BLC, gePoint2(-10, -10), Z_TOP);
        mcToolData data;
        data.InMM = true;
        data.ToolDia = job.diameter;
        data.Stepdown = job.stepdown;
        data.Stepover = 0.3 * job.diameter;
        data.FeedRate = 1000;
        data.PlungeRate = 500;
        data.SpindleSpeed = 12000;
        data.ToolNumber = 1;
        const mcVBitTool tool(job.angle, data);
        mcBevelCarveParameterData record{utJobContext::Millimetres()};
        record.Name = QStringLiteral("Prism");
        record.CutDepth = job.depth;
        calcPrismRequest request;
        request.block = &block;
        request.posData = mcToolpathPosData{utJobContext::Millimetres()};
        request.posData.InMM = true;
        request.posData.SafeZGap = 5.0f;
        request.posData.StartZGap = 2.0f;
        request.posData.HomeZ = 40.0f;
        request.cutter = calcResolveCutter(&tool, request.job);
        request.record = &record;
        RecordingSink sink{IDYES};
        request.diagnostics = &sink;
        const calcPrismResult made = CalculateBevelCarveToolpath(*job.shape, request);
        if (!made.toolpath) {
            where = std::string("no prism: ") + made.messageId;
            return 1e9;
        }
        const ShapeField field(*job.shape);
        const double slope = 1.0 / std::tan(0.5 * job.angle * std::numbers::pi / 180.0);
        const GougeTool vbit = GougeTool::VBit(job.angle, job.diameter);
        double worst = 0.0;
        for (const ShippedPost& shipped : m_posts) {
            const std::string& file = shipped.file;
            const bool mm = shipped.mm;
            // The decimals written, and those the interpreter prints them back with, move the tip
            // by up to half a unit of the last one in X, Y and Z, which the bit's flank turns into
            // depth in X and Y.
            const int decimals = std::min(shipped.decimals, Rs274Runner::kCanonicalDecimals);
            const double rounding =
                0.5 * std::pow(10.0, -decimals) * (mm ? 1.0 : 25.4) * (1.0 + std::sqrt(2.0) * slope);
            mcPostPInfo post;
            post.name = QString::fromStdString(file);
            post.definitionPath = shipped.path;
            const QString path =
                m_dir.filePath(QStringLiteral("prism%1.%2.nc").arg(++m_outputs).arg(post.name));
            std::vector<mcToolpathMoveSource*> list{made.toolpath.get()};
            static utParameterList parameters;
            mcToolpathWriter writer({list, 0}, parameters, nullptr, nullptr, QString(), block);
            mcToolpathOutputInfo info;
            if (!writer.RunPostProcessor(path, post, false, info)) {
                where = file + " wrote nothing";
                return 1e9;
            }
            const Rs274Runner runner(m_dir.path(), m_dir.filePath(QStringLiteral("tools.tbl")));
            const Rs274Runner::Result result = runner.Run(path);
            if (!result.accepted) {
                where = file + ": rs274 refused: " + result.messages.toStdString();
                return 1e9;
            }
            std::vector<Rs274Motion> motions = Rs274Runner::ParseCanonical(result.canonical);
            if (!mm)
                for (Rs274Motion& m : motions)
                    m.x *= 25.4, m.y *= 25.4, m.z *= 25.4, m.cx *= 25.4, m.cy *= 25.4;
            if (motions.empty())
                continue;
            GougeGrid grid(-5, -5, 125, 105, kCellMM, 0.0);
            grid.Replay(motions, vbit, motions.front().x, motions.front().y, motions.front().z);
            // The faces rise from the prism's depth at the boundary at the bit's slope.
            const GougeGrid::Worst below =
                grid.CutBelow([&](double x, double y) { return field.Inside(gePoint2(x, y)) > 2 * kCellMM; },
                              [&](double x, double y) {
                                  return std::min(0.0, -job.depth + field.Inside(gePoint2(x, y)) * slope);
                              },
                              kJobTolMM + kSlackMM + rounding);
            if (std::getenv("GRAVIX_PRISM_ONLY") && below.cells) {
                printf("%s: %d cells %.6f at %.3f %.3f\n", file.c_str(), below.cells, below.excess, below.x,
                       below.y);
                // The moves that pass within the bit's reach (an arc's ends may lie far from it).
                gePoint2 prev(motions.front().x, motions.front().y);
                for (const Rs274Motion& m : motions) {
                    if (Approach(m, prev, gePoint2(below.x, below.y)) < 0.5 * job.diameter + 2)
                        printf("  %d %.5f %.5f %.5f c %.5f %.5f r %d\n", int(m.kind), m.x, m.y, m.z, m.cx,
                               m.cy, m.rotation);
                    prev = gePoint2(m.x, m.y);
                }
            }
            if (below.cells && below.excess > worst) {
                worst = below.excess;
                std::ostringstream text;
                text << file << ": " << below.cells << " cells, " << below.excess << " mm below the face at "
                     << below.x << ", " << below.y;
                where = text.str();
            }
        }
        return worst;
    }

    const std::vector<ShippedPost> m_posts = ShippedPosts();
    QTemporaryDir m_dir;
    int m_outputs = 0;
};

} // namespace

TEST_F(PrismThroughPosts, EveryShippedPostKeepsTheFacesOfRandomPrisms) {
    if (!Rs274Runner(m_dir.path(), QString()).Available())
        GTEST_SKIP() << "rs274 not found: install linuxcnc-uspace";
    int failed = 0;
    double worst = 0.0;
    std::ostringstream report;
    const auto check = [&](const PrismJob& job, int index) {
        std::string where;
        const double gouge = WorstGouge(job, where);
        if (gouge > 0.0) {
            ++failed;
            worst = std::max(worst, gouge);
            report << "\n  job " << index << " (" << job.angle << " degrees, " << job.diameter
                   << " mm, depth " << job.depth << "): " << where;
        }
    };
    for (int index = 0; index < CaseCount(); ++index) {
        if (const char* only = std::getenv("GRAVIX_PRISM_ONLY"); only && std::atoi(only) != index)
            continue;
        check(RandomJob(index, PropertySeed()), index);
    }
    // Former failures of runs with another seed (seed, job): a prism whose inch arcs, written to
    // four decimals, had their centres picked for the closest radii alone, which moved a
    // near-semicircle's middle 0.005 mm into its face (137, 27).
    if (!std::getenv("GRAVIX_PRISM_ONLY") && PropertySeed() == 0)
        for (const auto& [seed, index] : {std::pair<unsigned, int>{137, 27}})
            check(RandomJob(index, seed), index);
    EXPECT_EQ(failed, 0) << failed << " of " << CaseCount() << " prisms cut below their faces, worst "
                         << worst << " mm" << report.str();
}

// A long shape of two flat arcs carved with a 120 degree bit of an inch.
TEST_F(PrismThroughPosts, TheRecordedPrismKeepsItsFacesOnEveryPost) {
    if (!Rs274Runner(m_dir.path(), QString()).Available())
        GTEST_SKIP() << "rs274 not found: install linuxcnc-uspace";
    const std::optional<MachiningFixture> fixture = LoadMachiningFixture("t4-prism-gouge-chords");
    ASSERT_TRUE(fixture);
    PrismJob job;
    job.shape = fixture->Contours(0.001);
    job.angle = fixture->Number("vAngle");
    job.diameter = fixture->Length("toolDia");
    job.depth = fixture->Length("cutDepth");
    job.stepdown = fixture->Length("stepDown");
    std::string where;
    EXPECT_EQ(WorstGouge(job, where), 0.0) << where;
}

} // namespace calcPrismPostTest
