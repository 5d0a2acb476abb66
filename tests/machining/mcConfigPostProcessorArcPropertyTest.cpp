// Random arcs of every size and turn, in millimetre and inch jobs, written through every shipped
// definition at its own decimals: with the numbers as written, every arc's end lies on the circle
// through its start closely enough for Grbl (its rule computed in single precision, as Grbl
// does) and for LinuxCNC (its interpreter runs the file), and its middle keeps within two units of
// the last decimal of the drawn circle.  GRAVIX_ARC_CASES (a number) runs that
// many jobs instead of the few that keep CI fast; GRAVIX_PROPERTY_SEED (a number other than 0) draws
// other arcs for a longer run by hand.
#include "PostTestSupport.h"
#include "Rs274Runner.h"
#include "support/PropertySeed.h"
#include "support/ShippedPosts.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>

namespace mcConfigPostProcessorArcPropertyTest {

namespace {

constexpr int kCiCases = 8;
// Arcs in one job.
constexpr int kArcsPerJob = 1000;
// How far a written arc's middle may stray from the drawn circle, in units of the last decimal:
// its ends are each rounded by up to 0.71 of one, its centre lies on the grid of one.
constexpr double kStrayUnits = 2.0;

int CaseCount() {
    return PropertyCaseCount("GRAVIX_ARC_CASES", kCiCases);
}

// An arc as drawn, mm.
struct DrawnArc {
    double cx, cy, radius;
    double endX, endY;
};

// A chain of random arcs (job units): radii from a tenth of a millimetre to 80 mm, most of them
// below 3 mm (where a rounded end's error is not within the radius's tenth of a percent), turns
// from a degree to almost a whole circle, either way, some helical.
mcMoveListSource RandomArcs(int index, bool inMM, std::vector<DrawnArc>& drawn) {
    std::mt19937 random(MixedPropertySeed(unsigned(1600 * 100000 + index)));
    const double u = inMM ? 1.0 : 1.0 / 25.4;
    mcToolpathPosData position = TestPosition();
    position.InMM = inMM;
    position.SafeZGap = float(6 * u);
    position.StartZGap = float(2 * u);
    position.HomeZ = float(20 * u);
    mcToolData tool = TestTool();
    tool.InMM = inMM;
    tool.ToolDia = 6 * u;
    mcMoveListSource source(QStringLiteral("Arcs"), tool, position);
    double x = Uniform(random, 0, 100) * u, y = Uniform(random, 0, 60) * u, z = -1 * u;
    source.AddRapid(x, y, 6 * u);
    source.AddPlunge(x, y, z);
    for (int k = 0; k < kArcsPerJob; ++k) {
        const double largest = random() % 10 < 7 ? 3.0 : 80.0;
        const double radius = std::exp(Uniform(random, std::log(0.1), std::log(largest))) * u;
        const double from = Uniform(random, 0, 2 * std::numbers::pi);
        const double cx = x - radius * std::cos(from), cy = y - radius * std::sin(from);
        const bool clockwise = random() % 2 == 0;
        const double sweep = Uniform(random, std::numbers::pi / 180, 1.95 * std::numbers::pi);
        const double to = from + (clockwise ? -sweep : sweep);
        x = cx + radius * std::cos(to);
        y = cy + radius * std::sin(to);
        if (random() % 4 == 0)
            z = -Uniform(random, 0.5, 3) * u;
        source.AddArc(x, y, z, cx, cy, clockwise);
        const double toMM = inMM ? 1.0 : 25.4;
        drawn.push_back({cx * toMM, cy * toMM, radius * toMM, x * toMM, y * toMM});
        // Now and then a straight move elsewhere, so that arcs start at every kind of number.
        if (random() % 8 == 0) {
            x = Uniform(random, 0, 100) * u, y = Uniform(random, 0, 60) * u;
            source.AddFeed(x, y, z);
        }
    }
    return source;
}

struct ArcTally {
    int arcs = 0, grbl = 0, linuxcnc = 0;
    double worstMM = 0.0; // the largest difference of the two radii
    // Arcs whose middle, as written, strays from the drawn circle by more than kStrayUnits, and
    // the largest stray in units of the last decimal.
    int strays = 0;
    double worstStray = 0.0;
    std::vector<std::string> lines;
};

// Checks every G2/G3 line of a program in the definition's units.
void CheckArcs(const ShippedPost& shipped, const Lines& lines, const std::vector<DrawnArc>& drawn,
               ArcTally& tally) {
    const double toMM = shipped.mm ? 1.0 : 25.4;
    // LinuxCNC's default centre-format tolerance, and its relative share.
    const double spiral = shipped.mm ? 0.02 * std::sqrt(2.0) : 0.002 * std::sqrt(2.0);
    static const QRegularExpression word(QStringLiteral("([GXYIJ])(-?\\d+(?:\\.\\d+)?)"));
    const double unitMM = (shipped.mm ? 1.0 : 25.4) * std::pow(10.0, -shipped.decimals);
    size_t arcIndex = 0;
    double x = 0, y = 0;
    for (const std::string& line : lines) {
        if (line.find('(') != std::string::npos)
            continue;
        double nx = x, ny = y, i = 0, j = 0;
        bool arc = false, clockwise = false;
        for (const QRegularExpressionMatch& match : word.globalMatch(QString::fromStdString(line))) {
            const double value = match.captured(2).toDouble();
            switch (match.captured(1).front().toLatin1()) {
            case 'G':
                arc = arc || value == 2.0 || value == 3.0;
                clockwise = clockwise || value == 2.0;
                break;
            case 'X':
                nx = value;
                break;
            case 'Y':
                ny = value;
                break;
            case 'I':
                i = value;
                break;
            case 'J':
                j = value;
                break;
            default:
                break;
            }
        }
        if (arc) {
            ++tally.arcs;
            // Grbl: in millimetres and single precision.
            const float gx = float(nx * toMM) - float(x * toMM) - float(i * toMM);
            const float gy = float(ny * toMM) - float(y * toMM) - float(j * toMM);
            const float target = std::hypot(gx, gy), radius = std::hypot(float(i * toMM), float(j * toMM));
            const float delta = std::fabs(target - radius);
            const bool grblRefuses = delta > 0.005f && (delta > 0.5f || delta > 0.001f * radius);
            // LinuxCNC, in the program's units.
            const double r1 = std::hypot(i, j), r2 = std::hypot(nx - x - i, ny - y - j);
            const double err = std::fabs(r1 - r2);
            const bool linuxRefuses = err > 100 * spiral || (err / std::max(r1, r2) > 0.001 && err > spiral);
            tally.worstMM = std::max(tally.worstMM, double(delta));
            // The written arc's middle on its start radius, where a replay of the file puts the
            // tool, against the drawn circle: a cut beside a face goes no deeper than the ends'
            // rounding allows.
            // The drawn arc that ends where this one does, a few ahead at most (an arc whose ends
            // round together is dropped); a full circle's first half ends elsewhere and is
            // measured against the circle to come.
            size_t match = arcIndex;
            for (size_t k = arcIndex; k < std::min(drawn.size(), arcIndex + 3); ++k)
                if (std::hypot(drawn[k].endX - nx * toMM, drawn[k].endY - ny * toMM) <= unitMM) {
                    match = k;
                    break;
                }
            double strayUnits = 0.0;
            if (match < drawn.size()) {
                const double ccx = (x + i) * toMM, ccy = (y + j) * toMM;
                const double a0 = std::atan2(y * toMM - ccy, x * toMM - ccx);
                double sweep = std::atan2(ny * toMM - ccy, nx * toMM - ccx) - a0;
                if (clockwise && sweep >= 0)
                    sweep -= 2 * std::numbers::pi;
                if (!clockwise && sweep <= 0)
                    sweep += 2 * std::numbers::pi;
                const double mx = ccx + r1 * toMM * std::cos(a0 + 0.5 * sweep);
                const double my = ccy + r1 * toMM * std::sin(a0 + 0.5 * sweep);
                const DrawnArc& d = drawn[match];
                strayUnits = std::fabs(std::hypot(mx - d.cx, my - d.cy) - d.radius) / unitMM;
                if (std::hypot(d.endX - nx * toMM, d.endY - ny * toMM) <= unitMM)
                    arcIndex = match + 1;
            }
            tally.worstStray = std::max(tally.worstStray, strayUnits);
            tally.strays += strayUnits > kStrayUnits;
            tally.grbl += grblRefuses;
            tally.linuxcnc += linuxRefuses;
            if ((grblRefuses || linuxRefuses || strayUnits > kStrayUnits) && tally.lines.size() < 10) {
                std::ostringstream text;
                text << shipped.file << ": " << line << " from " << x << ", " << y << ": radii differ by "
                     << delta << " mm, middle " << strayUnits << " units off the circle";
                tally.lines.push_back(text.str());
            }
        }
        x = nx, y = ny;
    }
}

class ArcsThroughShippedPosts : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        toolTable = WriteFile(QStringLiteral("tools.tbl"), "T1 P1 Z0 D6 ;end mill\n");
    }
    void TearDown() override { SetTestMaterial(true); }

    QString Write(const ShippedPost& shipped, mcMoveListSource& source, const QString& name) {
        mcPostPInfo post;
        post.name = QString::fromStdString(shipped.file);
        post.definitionPath = shipped.path;
        const QString path = Path(name + QLatin1Char('.') + post.name + QStringLiteral(".nc"));
        std::vector<mcToolpathMoveSource*> list{&source};
        mcToolpathOutputInfo record;
        if (!WriterShowingBoxes({list, 0}, nullptr, nullptr, QString(), GetAppMaterialBlock())
                 .RunPostProcessor(path, post, true, record))
            return QString();
        return path;
    }

    QString toolTable;
};

} // namespace

TEST_F(ArcsThroughShippedPosts, EveryArcPassesGrblsAndLinuxCncsRadiusChecks) {
    const Rs274Runner runner(dir.path(), toolTable);
    const std::vector<ShippedPost> posts = ShippedPosts();
    ASSERT_FALSE(posts.empty());
    for (const ShippedPost& shipped : posts)
        ASSERT_GE(shipped.decimals, 0) << shipped.file << " gives no units or X format";
    ArcTally tally;
    int refusedFiles = 0;
    std::string refusal;
    for (int index = 0; index < CaseCount(); ++index) {
        const bool inMM = index % 2 == 0;
        SetTestMaterial(inMM);
        std::vector<DrawnArc> drawn;
        mcMoveListSource source = RandomArcs(index, inMM, drawn);
        for (const ShippedPost& shipped : posts) {
            const QString path = Write(shipped, source, QString::number(index));
            ASSERT_FALSE(path.isEmpty()) << shipped.file;
            CheckArcs(shipped, ReadLines(path), drawn, tally);
            // The interpreter reads the first job's files; the rules are checked on every arc.
            if (runner.Available() && index == 0) {
                const Rs274Runner::Result result = runner.Run(path);
                if (!result.accepted && refusedFiles++ == 0)
                    refusal = shipped.file + ": " + result.messages.toStdString();
            }
        }
    }
    EXPECT_GT(tally.arcs, 0);
    EXPECT_EQ(tally.grbl + tally.linuxcnc + refusedFiles + tally.strays, 0)
        << tally.arcs << " arcs: " << tally.grbl << " refused by Grbl's rule, " << tally.linuxcnc
        << " by LinuxCNC's; " << refusedFiles << " files refused by rs274 (" << refusal
        << "); radii differ by up to " << tally.worstMM << " mm; " << tally.strays
        << " arcs stray from their circle by more than " << kStrayUnits << " units, up to "
        << tally.worstStray << " units\n  " << [&] {
               std::string all;
               for (const std::string& line : tally.lines)
                   all += line + "\n  ";
               return all;
           }();
}

} // namespace mcConfigPostProcessorArcPropertyTest
