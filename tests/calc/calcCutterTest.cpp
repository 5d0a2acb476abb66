// A calculation request carries its cutters resolved into its job's units; a cutter resolved for
// other units is refused with a reason instead of being cut at the wrong size.
#include "CalcJobSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcCutter.h"
#include "calc/calcDrilling.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcVBitTool.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace calcCutterTest {

// Each kind's calculation of one 40 x 20 mm rectangle, its cutters resolved for `cutterJob` while
// the request's job is `job`; the message id of what it made ("" with a toolpath).
struct KindCase {
    // Shown through SCOPED_TRACE, so a failure inside the loop tells which calculation it came
    // from.
    const char* name;
    // The first argument sets the units of the request and its record; the second is used only to
    // resolve the cutter under test. Passing the same units twice must give "", passing different
    // ones must give kCalcCutterUnitsId.
    std::function<std::string(const utJobContext& job, const utJobContext& cutterJob)> calculate;
};

// The cutters handed to the requests refer to these tools rather than copying them, so the tools
// have to outlive each calculation. The kinds also share the one sink; its entries are not looked
// at, because the tests judge by the message id in the result.
struct Tools {
    std::unique_ptr<mcEndMillTool> mill = CalcEndMill(6.0, 3.0);
    std::unique_ptr<mcEndMillTool> large = CalcEndMill(12.0, 3.0);
    mcVBitTool vbit{90.0, [] {
                        mcToolData data;
                        data.InMM = true;
                        data.ToolDia = 20.0;
                        data.Stepdown = 50.0;
                        data.Stepover = 2.0;
                        return data;
                    }()};
    RecordingSink sink{IDOK};
};

std::vector<KindCase> Kinds() {
    // Static because the lambdas use `tools` without capturing it and run after this function has
    // returned. A plain local would be gone by then.
    static Tools tools;
    // Read as min x, min y, max x, max y: 90 - 50 = 40 wide and 50 - 30 = 20 high.
    const std::array<double, 4> box{50, 30, 90, 50};
    return {
        {"profile",
         [box](const utJobContext& job, const utJobContext& cutterJob) {
             mcProfileParameterData record(job);
             record.CutDepth = 3.0;
             record.Tolerance = 0.01;
             calcProfileRequest request;
             request.job = job;
             request.block = &GetAppMaterialBlock();
             request.posData = CalcJob::Position();
             // The cutter under test. The 6 mm mill has radius 3 in a millimetre job but 3 / 25.4
             // = 0.118 when resolved for inches, which a millimetre calculation would take for a
             // much thinner tool.
             request.cutter = calcResolveCutter(tools.mill.get(), cutterJob);
             // The request holds only a pointer, so the record must stay alive until the
             // calculation below has returned.
             request.record = &record;
             request.diagnostics = &tools.sink;
             calcProfileResult made = CalculateProfileToolpath(*Rectangles({box}), request);
             return made.toolpath ? std::string() : std::string(made.messageId);
         }},
        {"pocket with a clearance tool",
         [box](const utJobContext& job, const utJobContext& cutterJob) {
             mcPocketParameterData record(job);
             record.CutDepth = 3.0;
             record.Tolerance = 0.01;
             record.UseAreaClearTool = true;
             calcPocketRequest request;
             request.job = job;
             request.block = &GetAppMaterialBlock();
             request.posData = CalcJob::Position();
             // The main cutter always matches the job, so a refusal here can only come from the
             // clearance cutter on the next line.
             request.cutter = calcResolveCutter(tools.mill.get(), job);
             request.clearanceCutter = calcResolveCutter(tools.large.get(), cutterJob);
             request.record = &record;
             request.diagnostics = &tools.sink;
             calcPocketResult made = CalculatePocketToolpath(*Rectangles({box}), request);
             return made.toolpath ? std::string() : std::string(made.messageId);
         }},
        {"drilling",
         [box](const utJobContext& job, const utJobContext& cutterJob) {
             mcDrillParameterData record(job);
             record.CutDepth = 3.0;
             calcDrillingRequest request;
             request.job = job;
             request.block = &GetAppMaterialBlock();
             request.posData = CalcJob::Position();
             request.cutter = calcResolveCutter(tools.mill.get(), cutterJob);
             request.record = &record;
             request.diagnostics = &tools.sink;
             calcDrillingResult made = CalculateDrillingToolpath(*Rectangles({box}), request);
             return made.toolpath ? std::string() : std::string(made.messageId);
         }},
        {"v-carve with a flat tool",
         [box](const utJobContext& job, const utJobContext& cutterJob) {
             mcGravixParameterData record(job);
             record.Tolerance = 0.01;
             record.DoFlatBottom = true;
             record.FlatDepth = 3.0;
             calcGravixRequest request;
             request.job = job;
             request.block = &GetAppMaterialBlock();
             request.posData = CalcJob::Position();
             // As with the pocket, the carving cutter fits the job and only the flat cutter
             // varies.
             request.carveCutter = calcResolveCutter(&tools.vbit, job);
             request.flatCutter = calcResolveCutter(tools.mill.get(), cutterJob);
             request.record = &record;
             request.diagnostics = &tools.sink;
             // This calculation takes a vector of groups and is given ownership of it by the move,
             // unlike the other three, which read one group by reference.
             std::vector<std::unique_ptr<zdContourGroup>> regions;
             regions.push_back(Rectangles({box}));
             calcGravixResult made = CalculateGravixToolpath(std::move(regions), request);
             return made.carving ? std::string() : std::string(made.messageId);
         }},
    };
}

TEST(calcCutter, EveryCalculationRefusesACutterResolvedForOtherUnits) {
    CalcJob job;
    const utJobContext mm = utJobContext::Millimetres();
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // The matching units go first: they prove that the setup can make a toolpath, so the
        // refusal below is due to the units and not to a bad record or shape.
        EXPECT_EQ(kind.calculate(mm, mm), "") << "the same units make a toolpath";
        EXPECT_EQ(kind.calculate(mm, utJobContext::Inches()), kCalcCutterUnitsId);
    }
}

TEST(calcCutter, ResolvingKeepsTheToolAndAnswersInTheJobsUnits) {
    // 6.35 mm is a quarter inch, so the radius in an inch job is 0.125.
    const auto mill = CalcEndMill(6.35, 3.0);
    EXPECT_FALSE(calcResolveCutter(nullptr, utJobContext::Inches()));
    const std::optional<mcCutter> cutter = calcResolveCutter(mill.get(), utJobContext::Inches());
    ASSERT_TRUE(cutter);
    // Compares addresses: the cutter points at the tool it was given, so that tool must outlive
    // it.
    EXPECT_EQ(&cutter->Tool(), mill.get());
    EXPECT_NEAR(cutter->Radius(), 0.125, 1e-6);
    EXPECT_TRUE(calcInJobUnits(cutter, utJobContext::Inches()));
    EXPECT_FALSE(calcInJobUnits(cutter, utJobContext::Millimetres()));
    // An absent cutter counts as fitting, which lets a request leave an optional cutter empty
    // without being refused.
    EXPECT_TRUE(calcInJobUnits(std::nullopt, utJobContext::Millimetres()));
    const std::unique_ptr<mcTool> copy = calcToolCopy(*cutter);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->InMM()) << "the toolpath's copy stays in the tool's own units";
    EXPECT_FLOAT_EQ(copy->GetRadius(true), mill->GetRadius(true));
}

} // namespace calcCutterTest
