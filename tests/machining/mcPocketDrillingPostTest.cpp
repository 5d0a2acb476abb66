// A pocket and a drilling toolpath written through the shipped LinuxCNC and Grbl definitions are
// accepted by an independent G-code interpreter (LinuxCNC's rs274), cut to their depths and never
// move rapidly below the material's surface.
#include "PocketTestShapes.h"
#include "PostTestSupport.h"
#include "Rs274Runner.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"

#include "machining/mcCutter.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>

namespace mcPocketDrillingPostTest {

struct Definition {
    const char* file;
    double scale; // program units per millimetre
};

// Drops the diagram's messages; the test asks the diagram itself whether it failed.
class QuietSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
};

// Runs each toolpath through the whole chain: Write makes the program with the definition under
// test, Interpret has it read back as plain motions, and CheckMotions judges those, so the
// expectations do not depend on a definition's wording.
class PocketDrillingPost : public PostTest, public ::testing::WithParamInterface<Definition> {
protected:
    // The program written through the definition; empty after a failure.
    QString Write(mcToolpath& toolpath, const QString& name) {
        const Definition& d = GetParam();
        mcPostPInfo post;
        post.name = QString::fromLatin1(d.file);
        post.definitionPath = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/") + post.name;
        const QString path = Path(name + QStringLiteral(".ngc"));
        mcToolpathOutputInfo record;
        utParameterList postParameters;
        if (!mcToolpathWriter({{&toolpath}, 0}, postParameters, nullptr, nullptr, QString(),
                              GetAppMaterialBlock())
                 .RunPostProcessor(path, post, true, record))
            return QString();
        return path;
    }

    std::vector<Rs274Motion> Interpret(const QString& program) {
        // The interpreter gets its own tool table with a tool 1 in it.
        const QString table = WriteFile(QStringLiteral("tools.tbl"), "T1 P1 Z0 D6 ;end mill\n");
        const Rs274Runner runner(dir.path(), table);
        const Rs274Runner::Result result = runner.Run(program);
        // Asked after the run because the explanation comes with its result. A missing interpreter
        // fails the test instead of skipping it, so the check cannot drop out unnoticed.
        if (!runner.Available()) {
            ADD_FAILURE() << result.messages.toStdString();
            return {};
        }
        // An EXPECT, since GoogleTest's ASSERT macros can only be used in functions that return
        // nothing. Motions are therefore parsed even from a rejected program.
        EXPECT_TRUE(result.accepted) << result.messages.toStdString();
        return Rs274Runner::ParseCanonical(result.canonical);
    }

    // The deepest feed, and that no traverse goes below the surface (rapids in uncut material).
    void CheckMotions(const std::vector<Rs274Motion>& motions, double expectedDepthMM) {
        // Ends only this function, not the test that called it.
        ASSERT_FALSE(motions.empty());
        const double scale = GetParam().scale;
        double deepest = 0.0;
        for (const Rs274Motion& m : motions) {
            if (m.kind == Rs274Motion::traverse) {
                // The small allowance is for rounding around the surface at 0.
                EXPECT_GE(m.z, -1e-9) << "rapid below the surface at (" << m.x << ", " << m.y << ")";
            }
            deepest = std::min(deepest, m.z);
        }
        // Compared in the program's own units: 4 mm are -4 in a millimetre program and about
        // -0.1575 in an inch one. The allowance is not scaled, so it is 0.002 inch there.
        EXPECT_NEAR(deepest, -expectedDepthMM * scale, 0.002);
    }
};

TEST_P(PocketDrillingPost, PocketIsAccepted) {
    PocketShape shape = LetterD();
    std::unique_ptr<zdContourGroup> group = shape.Group(0.01);
    QuietSink sink;
    // The diagram is given the addresses of the group and the sink, so both are declared before it
    // and outlive it.
    zdVoronoiDiagram diagram(group.get(), {.job = utJobContext::Millimetres(), .diagnostics = &sink});
    ASSERT_FALSE(diagram.IsFailed());
    mcPocketParameterData record{utJobContext::FromApp()};
    record.Name = QStringLiteral("Pocket 1");
    record.CutDepth = 4.0;
    record.Tolerance = 0.01;
    mcToolData data = TestTool();
    data.ToolDia = 6.0;
    // Half the cutting depth, so the pocket takes more than one level and the program has to move
    // between them.
    data.Stepdown = 2.0;
    data.Stepover = 2.4;
    mcEndMillTool mill(data);
    mcPocketInputs in;
    in.diagram = &diagram;
    // The inputs hold only addresses, so cutter, record and diagram must stay alive until the
    // toolpath has been made.
    const mcCutter cutter = mcCutter::ForJob(mill, utJobContext::Millimetres());
    in.tool = &cutter;
    in.record = &record;
    in.posData = TestPosition();
    in.material = &GetAppMaterialBlock();
    mcPocketResult pocket = mcPocketGenerator(in).CreatePocketToolpath();
    ASSERT_EQ(pocket.status, mcPocketStatus::Done) << pocket.MessageId();
    const QString program = Write(*pocket.toolpath, QStringLiteral("pocket"));
    ASSERT_FALSE(program.isEmpty());
    CheckMotions(Interpret(program), 4.0);
}

// From the top at 0 in pecks of at most 2.5, the two holes 7.5 deep take three pecks each and the
// one 3 deep takes two.
TEST_P(PocketDrillingPost, PeckDrillingIsAccepted) {
    mcDrillingToolpath drill(QStringLiteral("Drill 1"), std::make_unique<mcEndMillTool>(TestTool()),
                             {gePoint3(10, 10, -7.5), gePoint3(40, 10, -7.5), gePoint3(40, 30, -3)},
                             TestPosition(), {.topZ = 0.0, .peckDepth = 2.5, .retractZ = 1.0}, nullptr,
                             GetAppMaterialBlock());
    ASSERT_FALSE(drill.IsEmpty());
    const QString program = Write(drill, QStringLiteral("drill"));
    ASSERT_FALSE(program.isEmpty());
    const std::vector<Rs274Motion> motions = Interpret(program);
    CheckMotions(motions, 7.5);
    // The retracts between pecks come up to the retract height, not to the safe Z.
    int atRetract = 0;
    // The retract height of 1 mm is about 0.0394 in an inch program, hence the scale.
    for (const Rs274Motion& m : motions)
        if (m.kind == Rs274Motion::traverse && std::fabs(m.z - 1.0 * GetParam().scale) < 0.002)
            ++atRetract;
    // One retract fewer than pecks in each hole: 2, 2 and 1. The count is exact, so any further
    // rapid ending at this height would fail it as well.
    EXPECT_EQ(atRetract, 2 + 2 + 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, PocketDrillingPost,
                         ::testing::Values(Definition{"LinuxCNC_mm.pp", 1.0},
                                           Definition{"LinuxCNC_inch.pp", 1 / 25.4},
                                           Definition{"Grbl_mm.pp", 1.0},
                                           Definition{"Grbl_inch.pp", 1 / 25.4}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the file name is cut at its first dot: LinuxCNC_mm.pp
                             // gives LinuxCNC_mm. What remains must differ between definitions.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace mcPocketDrillingPostTest
