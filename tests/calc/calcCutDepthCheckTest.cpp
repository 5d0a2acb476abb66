/*
 * Checks which toolpaths are reported as cutting below the material, and what the user is told.
 * Each test sets up a job, fills a manager with drilled toolpaths, runs
 * CheckCutDepthsAgainstMaterial and reads the returned report or the messages caught by a
 * recording sink. The depth test runs once for each Z origin, while the others cover the message
 * wording and the two options that change or silence the check.
 */
#include "RecalcTestSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcCutDepthCheck.h"
#include "machining/mcToolpathManager.h"

#include <gtest/gtest.h>

namespace calcCutDepthCheckTest {

// `name` becomes the suffix of the generated test name, so it must be unique and made of letters
// and digits.
struct ZOriginCase {
    const char* name;
    int zOrigin;
};

class CutDepthCheck : public ::testing::TestWithParam<ZOriginCase> {};

// An 18 thick block: a hole 18.001 below the top is within the slack, one 18.5 below is listed
// with its depth below the top, for every Z origin.
TEST_P(CutDepthCheck, ListsOnlyToolpathsBelowTheSlack) {
    CalcJob job(GetParam().zOrigin);
    // Replaces the job's block with one 18 thick; the origin has to be the same one the job was
    // given.
    GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), GetParam().zOrigin);
    mcToolpathManager manager;
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Just through"), 18.001, {{10, 10, 20, 20}}));
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Too deep"), 18.5, {{30, 10, 40, 20}}));
    ASSERT_EQ(manager.GetCount(), 2);
    RecordingSink sink;
    calcCutDepthOptions options;
    options.diagnostics = &sink;
    const calcCutDepthReport report =
        CheckCutDepthsAgainstMaterial(manager, job.Block(), utJobContext::Millimetres(), options);
    EXPECT_EQ(report.names, QStringList{QStringLiteral("Too deep")});
    // The depth is counted from the top, not taken from Z: with the origin at the centre this hole
    // ends at 9 - 18.5 = -9.5, yet 18.500 is listed.
    EXPECT_EQ(report.depths, QStringList{QStringLiteral("18.500")});
    // One message covers the whole list, whatever the origin.
    ASSERT_EQ(sink.reported, (std::vector<std::string>{kCalcCutsBelowMaterialId}));
}

INSTANTIATE_TEST_SUITE_P(ZOrigins, CutDepthCheck,
                         ::testing::Values(ZOriginCase{"Top", Z_TOP}, ZOriginCase{"Centre", Z_CENTRE},
                                           ZOriginCase{"Table", Z_BOTTOM}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the message texts beside the ids; the base Report is still called so that `reported` goes
// on filling.
class RecordingTextSink : public RecordingSink {
public:
    void Report(const utDiagnostic& d) override {
        RecordingSink::Report(d);
        texts.push_back(d.text);
    }
    std::vector<QString> texts;
};

TEST(CutDepthCheckMessage, NamesTheToolpathDepthAndUnits) {
    CalcJob job;
    GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), Z_TOP);
    mcToolpathManager manager;
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Too deep"), 18.5, {{30, 10, 40, 20}}));
    RecordingTextSink sink;
    calcCutDepthOptions options;
    options.diagnostics = &sink;
    CheckCutDepthsAgainstMaterial(manager, job.Block(), utJobContext::Millimetres(), options);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_TRUE(sink.texts[0].contains(QStringLiteral("material thickness of 18.000 mm\n")));
    EXPECT_TRUE(sink.texts[0].contains(
        QStringLiteral("<font color='red'>Too deep</font> cuts to a depth of 18.500 mm\n")));
}

TEST(CutDepthCheckMessage, MaterialChangeShowsOnlyTheRecalculateNotice) {
    CalcJob job;
    mcToolpathManager manager;
    RecordingSink sink;
    calcCutDepthOptions options;
    // Both calls below share these options, so only the added toolpath can account for the notice.
    options.materialChanged = true;
    options.diagnostics = &sink;
    CheckCutDepthsAgainstMaterial(manager, job.Block(), utJobContext::Millimetres(), options);
    EXPECT_TRUE(sink.reported.empty()) << "nothing for an empty list";
    // 12 deep in the job's default block, which is 10 thick: it would be listed as too deep, but
    // the change notice takes the place of that message.
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Deep"), 12.0, {{30, 10, 40, 20}}));
    CheckCutDepthsAgainstMaterial(manager, job.Block(), utJobContext::Millimetres(), options);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcMaterialChangedId}));
}

TEST(CutDepthCheckMessage, WrappedJobsAreNotChecked) {
    CalcJob job;
    mcToolpathManager manager;
    manager.AddToolpath(DrilledToolpath(QStringLiteral("Deep"), 12.0, {{30, 10, 40, 20}}));
    RecordingSink sink;
    calcCutDepthOptions options;
    // The same 12 deep toolpath again, so the empty report comes from this flag and not from a
    // harmless depth.
    options.wrapped = true;
    options.diagnostics = &sink;
    EXPECT_TRUE(CheckCutDepthsAgainstMaterial(manager, job.Block(), utJobContext::Millimetres(), options)
                    .names.isEmpty());
    EXPECT_TRUE(sink.reported.empty());
}

} // namespace calcCutDepthCheckTest
