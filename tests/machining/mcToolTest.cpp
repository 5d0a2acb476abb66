#include "mcMachiningTestSupport.h"

#include "geometry/BulgePolyline.h"
#include "geometry/zdContour.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

namespace mcToolTest {

namespace {

mcToolData MMData(double diameter) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 2.0;
    data.Stepover = 1.5;
    data.FeedRate = 1000.0;
    data.PlungeRate = 100.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 12000;
    data.ToolNumber = 4;
    return data;
}

// Cutting data of the tool fixtures: millimetres, the diameter, stepdown 2, stepover 1.5,
// the rates, mm/min, 12000 rpm, tool 4, the name, no clearance step-over, no parameters,
// empty texts.
QByteArray DataBytes(double diameter, const char* name, double feed = 1000.0, double plunge = 100.0) {
    FixtureBytes b;
    b.I32(5).U8(1).F64(diameter).F64(2.0).F64(1.5).F64(feed).F64(plunge).I32(MM_MIN).I32(12000).I32(4);
    b.I32(int32_t(std::strlen(name) + 1)).Text(name);
    b.F64(0.0).I32(1).I32(1).I32(0).Wide(QString()).Wide(QString());
    return b;
}

// A bulge-polyline block of two straight segments (0, 0) - (2, 2) - (0, 2), open, UUID bytes
// 0x40.., written field by field: 104-byte header, three records, one spare record.
QByteArray VeeProfileBlock() {
    FixtureBytes b;
    b.I32(328).I32(1).Guid(0x40).I32(2).I32(0).F64(0.0);
    for (int i = 0; i < 7; ++i)
        b.F64(DBL_MAX); // reserved point, box and double
    b.I32(0).I32(0);
    auto record = [&](double x, double y, int32_t kind) {
        b.F64(x).F64(y).F64(0).F64(0).F64(0).F64(0).I32(kind).I32(0);
    };
    record(0, 0, BulgePolyline::StraightRecord);
    record(2, 2, BulgePolyline::StraightRecord);
    record(0, 2, BulgePolyline::OpenEndRecord);
    for (int i = 0; i < 7; ++i)
        b.F64(0.0); // the spare record
    return b;
}

// mcTool's part, version 2: type, radius, height, data, two null samples, the profile block
// (none when empty), GUID bytes from `guid`, a null reserved object.
QByteArray ToolPart(int32_t type, float radius, float height, const QByteArray& data,
                    const QByteArray& profile, uint8_t guid) {
    FixtureBytes b;
    b.I32(2).I32(type).F32(radius).F32(height).Append(data).NullObject().NullObject();
    b.I32(int32_t(profile.size())).Append(profile).Guid(guid).NullObject();
    return b;
}

// A 90 degree V-bit of 12 mm stored without its profile.
QByteArray VBitFixture() {
    return FixtureBytes().Append(ToolPart(VBIT, 6, 6, DataBytes(12, "V"), {}, 0x10)).I32(1).F64(90.0);
}

// A form tool with the vee profile stored byte for byte.
QByteArray FormToolFixture() {
    return FixtureBytes()
        .Append(ToolPart(FORM_TOOL, 2, 2, DataBytes(4, "F"), VeeProfileBlock(), 0x20))
        .I32(1);
}

QByteArray MarkerFixture() {
    return FixtureBytes()
        .Append(ToolPart(TOOL_GROUP_START, 0, 0, DataBytes(0, "New Group"), {}, 0x30))
        .I32(1)
        .U8(1);
}

GUID GuidFrom(uint8_t first) {
    GUID g;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(first + i);
    std::memcpy(&g, bytes, sizeof g);
    return g;
}

void Load(const QByteArray& bytes, mcTool& tool) {
    Archive ar(bytes, Archive::Mode::Load);
    tool.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

std::string ErrorText(const QByteArray& bytes, mcTool& tool) {
    try {
        Archive ar(bytes, Archive::Mode::Load);
        tool.Serialize(ar);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// ---- The common tool ------------------------------------------------------------------------------

TEST(mcTool, CopyIntoInchesKeepsIdentityAndScalesEveryLength) {
    const mcBallNoseTool mm(MMData(6.35));
    const std::unique_ptr<mcTool> inch = mm.Clone(false);
    ASSERT_TRUE(inch);
    EXPECT_EQ(inch->GetId(), mm.GetId());
    EXPECT_FALSE(inch->InMM());
    EXPECT_NEAR(inch->GetRadius(false), 0.125, 1e-7);
    EXPECT_NEAR(inch->FullProfileHeight(), mm.FullProfileHeight() / 25.4, 1e-7);
    EXPECT_NEAR(inch->GetData().ToolDia, 0.25, 1e-15);
    EXPECT_NEAR(inch->GetData().Stepdown, 2.0 / 25.4, 1e-15);
    EXPECT_NEAR(inch->GetData().Stepover, 1.5 / 25.4, 1e-15);
    const gePoint2 corner = inch->GetProfile()->GetRecord(1).point;
    EXPECT_NEAR(corner.x, 0.125, 1e-12);
    EXPECT_NEAR(corner.y, 0.125, 1e-12);
    EXPECT_NEAR(inch->GetHeightSample()->GetLength(), mm.GetHeightSample()->GetLength() / 25.4, 1e-6);
    // Both ask the same question in the same units and answer alike.
    EXPECT_NEAR(inch->GetDepthAtRadius(0.1f, false), mm.GetDepthAtRadius(0.1f, false), 1e-6);
    EXPECT_NEAR(inch->GetDepthAtRadius(2.0f, true), mm.GetDepthAtRadius(2.0f, true), 1e-4);
}

// The sampled tables of straight flanks lie on them from the tip out to the radius: with the
// profile's far end put on the table's last entry, a step short of it, the engraving tool's cone
// read 0.1 % too steep (0.009 mm at 2.99 mm on a 6 mm 30 degree tool with a 1 mm tip), and each
// flank's ends snapped to the nearest entries moved it by up to half a step.
TEST(mcTool, SampledProfileOfAStraightFlankLiesOnIt) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<mcTool>()> make;
        double radius, flat, slope; // the flank rises `slope` per unit from `flat` out to `radius`
        bool inMM;
    };
    const double steep = 1.0 / std::tan(15.0 * M_PI / 180.0), right = 1.0;
    const Case cases[] = {
        {"engraving 6 mm, 30 deg, 1 mm tip",
         [] { return std::make_unique<mcEngravingTool>(30.0, 1.0, MMData(6)); }, 3.0, 0.5, steep, true},
        {"engraving 10 mm, 90 deg, 0.3 mm tip",
         [] { return std::make_unique<mcEngravingTool>(90.0, 0.3, MMData(10)); }, 5.0, 0.15, right, true},
        {"V-bit 6 mm, 30 deg", [] { return std::make_unique<mcVBitTool>(30.0, MMData(6)); }, 3.0, 0.0, steep,
         true},
        {"engraving 1/4 inch, 30 deg, 0.04 inch tip",
         [] {
             mcToolData inch = MMData(0.25);
             inch.InMM = false;
             return std::make_unique<mcEngravingTool>(30.0, 0.04, inch);
         },
         0.125, 0.02, steep, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<mcTool> tool = c.make();
        const double top = (c.radius - c.flat) * c.slope;
        // The tables' entries, a quarter of the sampling step apart: across a kink (the flat's
        // edge, the rim) a table reads the chord between the entries either side.
        const double entry = (c.inMM ? 0.01 : 0.0004) / 4.0;
        for (int k = 0; k <= 1000; ++k) {
            const double d = c.radius * k / 1000.0;
            if (std::fabs(d - c.flat) < 2.0 * entry || c.radius - d < 2.0 * entry)
                continue;
            const double h = std::max(0.0, d - c.flat) * c.slope;
            // Float look-ups of heights up to 11 mm: a few millionths.
            EXPECT_NEAR(tool->GetProfileHeight(float(d), c.inMM), h, 4e-6 * (1.0 + top)) << "at " << d;
            if (d > c.flat) {
                EXPECT_NEAR(tool->GetProfileRadius(float(h), c.inMM), d, 4e-6 * (1.0 + top)) << "at " << h;
            }
        }
    }
}

TEST(mcTool, LookupsBeyondTheProfileHaveNoValueButFallBack) {
    const mcBallNoseTool ball(MMData(6));
    EXPECT_EQ(ball.GetProfileHeight(3.0001f, true), kToolNoValue);
    EXPECT_NEAR(ball.GetHeightAtRadius(3.0001f, true), 3.0, 1e-5);
    EXPECT_NEAR(ball.GetProfileHeight(3.0f, true), 3.0, 1e-5);
    EXPECT_EQ(ball.GetProfileRadius(3.01f, true), kToolNoValue);
    EXPECT_NEAR(ball.GetRadiusAtHeight(3.01f, true), 3.0, 1e-5);
    EXPECT_NEAR(ball.GetRadiusAtHeight(1.0f, true), std::sqrt(9.0 - 4.0), 0.01);

    const mcTool bare;
    EXPECT_EQ(bare.GetProfileHeight(0.0f, true), kToolNoValue);
    EXPECT_EQ(bare.GetProfileRadius(0.0f, true), kToolNoValue);
}

TEST(mcTool, NamesNotesAndLock) {
    mcEndMillTool mill(MMData(6));
    mill.SetName(QString());
    EXPECT_EQ(mill.GetName(), QStringLiteral("End Mill (6 mm)"));
    mill.SetName(QStringLiteral("Fräser"));
    EXPECT_EQ(mill.GetName(), QStringLiteral("Fräser"));
    EXPECT_STREQ(mill.GetData().GetName(), "Fr\xE4ser") << "stored names are code page 1252";
    mill.SetNotes(QStringLiteral("notes"));
    mill.SetGroupPath(QStringLiteral("Group"));
    EXPECT_EQ(mill.GetData().GetNotes(), QStringLiteral("notes"));
    EXPECT_EQ(mill.GetData().GetGroupPath(), QStringLiteral("Group"));
    EXPECT_FALSE(mill.IsLocked());
    mill.SetLocked(true);
    EXPECT_TRUE(mill.IsLocked());

    mcToolData named = MMData(6);
    named.SetName("Mine");
    EXPECT_EQ(mcEndMillTool(named).GetName(), QStringLiteral("Mine"));
    const mcTool bare;
    EXPECT_TRUE(bare.GetName().isNull());
}

TEST(mcTool, StepsRatesAndClearanceStepover) {
    mcToolData data = MMData(6);
    data.Stepover = 3.0;
    data.ClearStepover = 0.0;
    mcEndMillTool mill(data);
    EXPECT_FLOAT_EQ(mill.GetClearStepover(true), 3.0f);
    EXPECT_FLOAT_EQ(mill.GetClearStepover(false), float(3.0 / 25.4));
    mill.GetData().ClearStepover = 2.0;
    EXPECT_FLOAT_EQ(mill.GetClearStepover(true), 2.0f);
    EXPECT_FLOAT_EQ(mill.GetStepover(true), 3.0f);
    EXPECT_FLOAT_EQ(mill.GetStepdown(false), float(2.0 / 25.4));

    mcEndMillTool other(data);
    EXPECT_TRUE(mill.HasSameSteps(&other));
    other.GetData().Stepover = 3.002;
    EXPECT_FALSE(mill.HasSameSteps(&other));
    other.GetData().Stepover = 3.0005;
    EXPECT_TRUE(mill.HasSameSteps(&other));
    EXPECT_FALSE(mill.HasSameSteps(nullptr));

    EXPECT_TRUE(mill.HasSameRates(&other));
    other.GetData().RateUnits = MM_SEC;
    EXPECT_FALSE(mill.HasSameRates(&other));
    other.GetData().RateUnits = MM_MIN;
    other.GetData().SpindleSpeed += 1;
    EXPECT_FALSE(mill.HasSameRates(&other));

    const mcTool bare;
    EXPECT_FALSE(bare.HasSameSteps(&mill)) << "a tool without a profile";
}

TEST(mcTool, BaseToolAnswersTheDefaults) {
    mcTool bare(BRAD_POINT_DRILL, MMData(5));
    EXPECT_EQ(bare.GetType(), BRAD_POINT_DRILL);
    EXPECT_FLOAT_EQ(bare.GetRadius(true), 2.5f);
    EXPECT_TRUE(bare.GetDescription().isEmpty());
    EXPECT_FALSE(bare.Clone(true));
    EXPECT_FALSE(bare.CreateEnlargedCopy(1.0, true));
    EXPECT_EQ(bare.GetAngle(), 0.0);
    EXPECT_EQ(bare.GetFullWidthDepth(true), 0.0f);
    EXPECT_FALSE(bare.IsSameTool(&bare));
    const GUID before = bare.GetId();
    bare.NewId();
    EXPECT_FALSE(bare.GetId() == before);
    EXPECT_EQ(bare.GetPassCount(-1.0, 10.0), 1);
}

TEST(mcTool, RefusedProfileLeavesTheToolAsItWas) {
    mcEndMillTool mill(MMData(6));
    const float radius = mill.GetRadius(true);
    // A profile that does not start at the tip's height cannot be sampled by height.
    const auto raised = BulgePolyline::CreateFromPoints({{0, 1}, {5, 1}, {5, 9}, {0, 9}});
    ASSERT_TRUE(raised);
    EXPECT_FALSE(mill.SetProfile(*raised));
    EXPECT_TRUE(mill.HasProfile());
    EXPECT_EQ(mill.GetRadius(true), radius);
    EXPECT_NEAR(mill.GetProfile()->GetRecord(2).point.y, 25.0, 1e-12);
    EXPECT_FALSE(mill.SetProfile(std::unique_ptr<BulgePolyline>()));

    // An accepted profile sets the radius and profile height from its samples.
    const auto vee = BulgePolyline::CreateFromPoints({{0, 0}, {4, 2}, {4, 6}, {0, 6}});
    EXPECT_TRUE(mill.SetProfile(*vee));
    EXPECT_NEAR(mill.GetRadius(true), 4.0, 1e-5);
    EXPECT_NEAR(mill.FullProfileHeight(), 2.0, 1e-5);
}

// A Bezier profile whose facets would pass the budget is refused from its control points, in
// either unit, and loads from a file as no profile; a plain curved profile still fits.
TEST(mcTool, BezierProfileOfTooManyFacetsIsRefusedFromItsControlPoints) {
    struct Case {
        const char* what;
        double reach; // mm, of the controls across the chord
        bool fits;
    };
    const Case cases[] = {{"controls 1e9 mm out", 1e9, false},
                          {"controls 1e8 mm out", 1e8, false},
                          {"controls 20 mm out", 20.0, true}};
    for (const Case& c : cases) {
        zdContour curve(0, 0.01);
        curve.AppendPoint(0.0, 0.0);
        ASSERT_TRUE(curve.BezierTo(gePoint2(4, 10), gePoint2(c.reach, 2), gePoint2(4 + c.reach, 8)))
            << c.what;
        const auto profile = BulgePolyline::CreateFromContour(&curve);
        ASSERT_TRUE(profile) << c.what;
        EXPECT_EQ(mcTool::ProfileFitsFacetBudget(*profile, true), c.fits) << c.what;
        auto inches = profile->Clone();
        inches->Scale(1.0 / 25.4);
        EXPECT_EQ(mcTool::ProfileFitsFacetBudget(*inches, false), c.fits) << c.what << ", in inches";
        mcEndMillTool mill(MMData(6));
        EXPECT_EQ(mill.SetProfile(*profile), c.fits) << c.what;
        if (c.fits)
            continue;
        mcFormTool form;
        Load(FixtureBytes()
                 .Append(ToolPart(FORM_TOOL, 2, 2, DataBytes(4, "F"), profile->Bytes(), 0x21))
                 .I32(1),
             form);
        EXPECT_FALSE(form.GetHeightSample()) << c.what;
    }
}

// A profile of millions of facets at the profile tolerance is refused before it is flattened or
// sampled: the time and memory those take grow with the facets.
TEST(mcTool, ProfileOfTooManyFacetsIsRefused) {
    struct Case {
        const char* what;
        double radius; // mm, of the half circle from the tip
    };
    const Case cases[] = {{"half circle of 1e9 mm", 1e9}, {"half circle of 2e8 mm", 2e8}};
    for (const Case& c : cases) {
        zdContour arc(0, 0.01);
        ASSERT_TRUE(arc.AddArc(gePoint3(0, 0, 0), gePoint3(0, 2 * c.radius, 0), 1.0, 0.0)) << c.what;
        const auto profile = BulgePolyline::CreateFromContour(&arc);
        ASSERT_TRUE(profile) << c.what;
        mcEndMillTool mill(MMData(6));
        EXPECT_FALSE(mill.SetProfile(*profile)) << c.what;
        EXPECT_NEAR(mill.GetProfile()->GetRecord(2).point.y, 25.0, 1e-12) << c.what << ": kept as it was";

        // Stored with a tool, it loads as no profile.
        mcFormTool form;
        Load(FixtureBytes()
                 .Append(ToolPart(FORM_TOOL, 2, 2, DataBytes(4, "F"), profile->Bytes(), 0x21))
                 .I32(1),
             form);
        EXPECT_FALSE(form.GetHeightSample()) << c.what;
    }
}

// ---- Archives ---------------------------------------------------------------------------------------

TEST(mcToolArchive, VBitWithoutProfileRebuildsItOnLoading) {
    mcVBitTool vbit;
    Load(VBitFixture(), vbit);
    EXPECT_EQ(vbit.GetType(), VBIT);
    EXPECT_EQ(vbit.GetAngle(), 90.0);
    EXPECT_FLOAT_EQ(vbit.GetSlope(), 1.0f);
    EXPECT_EQ(vbit.GetId(), GuidFrom(0x10));
    EXPECT_EQ(vbit.GetName(), QStringLiteral("V"));
    EXPECT_DOUBLE_EQ(vbit.GetData().ToolDia, 12.0);
    ASSERT_TRUE(vbit.HasProfile());
    EXPECT_NEAR(vbit.GetProfile()->GetRecord(1).point.y, 6.0, 1e-12);
    EXPECT_NEAR(vbit.GetDepthAtRadius(2.0f, true), 2.0, 1e-6);
}

TEST(mcToolArchive, FormToolProfileIsKeptByteForByte) {
    mcFormTool tool;
    Load(FormToolFixture(), tool);
    ASSERT_TRUE(tool.HasProfile());
    EXPECT_EQ(tool.GetProfile()->Bytes(), VeeProfileBlock());
    EXPECT_NEAR(tool.GetRadius(true), 2.0, 1e-6);
    EXPECT_NEAR(tool.GetDepthAtRadius(1.0f, true), 1.0, 0.01);
    EXPECT_EQ(Stored([&](Archive& ar) { tool.Serialize(ar); }), FormToolFixture());
}

// Loading samples nothing (a database of a thousand tools spent most of its load building
// tables): the first look-up samples the stored profile, as exactly as building it at once.
TEST(mcToolArchive, LoadedProfileIsSampledOnFirstLookUp) {
    mcFormTool loaded;
    Load(FormToolFixture(), loaded);
    ASSERT_TRUE(loaded.HasProfile());
    EXPECT_FALSE(loaded.IsProfileSampled());
    EXPECT_NEAR(loaded.GetRadius(true), 2.0, 1e-6);

    mcFormTool built; // the same tool, its profile sampled at once
    Load(FormToolFixture(), built);
    ASSERT_TRUE(built.SetProfile(*loaded.GetProfile()));
    EXPECT_TRUE(built.IsProfileSampled());
    for (float r : {0.0f, 0.5f, 1.0f, 1.99f})
        EXPECT_EQ(loaded.GetDepthAtRadius(r, true), built.GetDepthAtRadius(r, true)) << r;
    EXPECT_TRUE(loaded.IsProfileSampled());
    for (float h : {0.0f, 0.7f, 1.5f})
        EXPECT_EQ(loaded.GetProfileRadius(h, true), built.GetProfileRadius(h, true)) << h;
    EXPECT_EQ(Stored([&](Archive& ar) { loaded.Serialize(ar); }), FormToolFixture());

    // A stored profile sampling would refuse (it leaves the axis above the tip) loads as none.
    const auto profile = BulgePolyline::CreateFromPoints({{0, 1}, {2, 3}, {0, 3}});
    ASSERT_TRUE(profile);
    mcFormTool form;
    Load(FixtureBytes().Append(ToolPart(FORM_TOOL, 2, 2, DataBytes(4, "F"), profile->Bytes(), 0x23)).I32(1),
         form);
    EXPECT_FALSE(form.HasProfile());
    EXPECT_FALSE(form.GetHeightSample());
    EXPECT_EQ(form.GetProfileHeight(1.0f, true), kToolNoValue);
}

TEST(mcToolArchive, StoredSamplesAreKeptWithTheProfile) {
    // Older files stored the samples: then the profile and the stored sizes are taken as they are.
    FixtureBytes b;
    b.I32(2).I32(FORM_TOOL).F32(2.5f).F32(1.5f).Append(DataBytes(4, "F"));
    b.NewClass("utCurveInterpolator").I32(1).F32(2.0f).F32(0.5f).I32(4).F32(0).F32(0.5f).F32(1).F32(1.5f);
    b.U16(0x8001).I32(1).F32(2.0f).F32(0.5f).I32(4).F32(0).F32(0.5f).F32(1).F32(1.5f);
    b.I32(328).Append(VeeProfileBlock()).Guid(0x50).NullObject().I32(1);
    mcFormTool tool;
    Load(b, tool);
    EXPECT_FLOAT_EQ(tool.GetRadius(true), 2.5f);
    EXPECT_FLOAT_EQ(tool.FullProfileHeight(), 1.5f);
    ASSERT_TRUE(tool.GetHeightSample());
    EXPECT_EQ(tool.GetHeightSample()->GetCount(), 4);
    EXPECT_EQ(tool.GetProfile()->Bytes(), VeeProfileBlock());
    ExpectEveryTruncationFails(b, [](Archive& ar) {
        mcFormTool t;
        t.Serialize(ar);
    });
}

TEST(mcToolArchive, KindPartsReadAsStored) {
    // Diamond drag: kind version 1 keeps the default width; version 2 stores it.
    const QByteArray dragBody = ToolPart(DIAMOND_DRAG, 1, 1, DataBytes(2, "D"), {}, 0x60);
    mcDiamondDragTool v1;
    Load(FixtureBytes().Append(dragBody).I32(1).F64(90.0).I32(1), v1);
    EXPECT_EQ(v1.GetLineWidth(true), 0.1f);
    mcDiamondDragTool v2;
    Load(FixtureBytes().Append(dragBody).I32(1).F64(90.0).I32(2).F64(0.25), v2);
    EXPECT_FLOAT_EQ(v2.GetLineWidth(true), 0.25f);
    EXPECT_TRUE(v2.HasProfile());
    mcDiamondDragTool v3;
    EXPECT_EQ(ErrorText(FixtureBytes().Append(dragBody).I32(1).F64(90.0).I32(3).F64(0.25), v3),
              "mcDiamondDragTool::Serialize - wrong version");

    // A drill's feed follows its plunge rate, whatever was stored.
    mcDrillTool drill;
    Load(FixtureBytes()
             .Append(ToolPart(THROUGH_DRILL, 5, 0, DataBytes(10, "D", 5.0, 100.0), {}, 0x61))
             .I32(1)
             .F64(118),
         drill);
    EXPECT_NEAR(drill.GetData().FeedRate, 312.3, 1e-9);
    EXPECT_EQ(drill.GetPointAngle(), 118.0);

    // A group marker keeps its flag.
    mcToolGroupMarker marker;
    Load(MarkerFixture(), marker);
    EXPECT_TRUE(marker.GetFlag());
    EXPECT_FALSE(marker.HasProfile());
    EXPECT_EQ(Stored([&](Archive& ar) { marker.Serialize(ar); }), MarkerFixture());

    // The radiused kinds rebuild their profile from their own fields.
    mcRadiusedEndMillTool mill;
    Load(FixtureBytes()
             .Append(ToolPart(RADIUSED_END_MILL, 3, 1, DataBytes(6, "R"), {}, 0x62))
             .I32(1)
             .F32(1.0f),
         mill);
    ASSERT_TRUE(mill.HasProfile());
    EXPECT_NEAR(mill.GetProfile()->GetRecord(2).point.y, 1.0, 1e-12);
    mcEngravingTool engraving;
    Load(FixtureBytes()
             .Append(ToolPart(ENGRAVING, 1.5f, 1.25f, DataBytes(3, "E"), {}, 0x63))
             .I32(1)
             .F64(90.0)
             .F32(0.25f),
         engraving);
    EXPECT_FLOAT_EQ(engraving.GetFlatRadius(true), 0.25f);
    EXPECT_TRUE(engraving.HasProfile());
    mcRadiusedEngravingTool tapered;
    Load(FixtureBytes()
             .Append(ToolPart(RADIUSED_ENGRAVING, 3, 3, DataBytes(6, "T"), {}, 0x64))
             .I32(1)
             .F64(90.0)
             .F32(1.0f)
             .F32(1.0f)
             .F32(0.5f)
             .F32(0.25f),
         tapered);
    EXPECT_TRUE(tapered.HasProfile());
    EXPECT_NEAR(tapered.TangentRadius(), std::sqrt(0.5), 1e-6) << "the rebuilt profile sets the tangent";
}

TEST(mcToolArchive, VersionOneRecordKeepsItsNewGuid) {
    FixtureBytes b;
    b.I32(1).I32(END_MILL).F32(3).F32(0).Append(DataBytes(6, "E")).NullObject().NullObject().I32(0).I32(1);
    mcEndMillTool mill;
    const GUID made = mill.GetId();
    Load(b, mill);
    EXPECT_EQ(mill.GetId(), made);
    EXPECT_FALSE(utUuidIsNil(&made));
}

TEST(mcToolArchive, WrongVersionsAndTypesAreRefused) {
    QByteArray v3 = VBitFixture();
    v3[0] = 3;
    mcVBitTool vbit;
    EXPECT_EQ(ErrorText(v3, vbit), "mcTool::Serialize - wrong version");

    struct Case {
        const char* what;
        std::function<std::unique_ptr<mcTool>()> make;
        QByteArray bytes;
        const char* error;
    };
    const QByteArray millPart = ToolPart(END_MILL, 3, 0, DataBytes(6, "E"), {}, 0x70);
    const Case cases[] = {
        {"end mill kind version 2", [] { return std::make_unique<mcEndMillTool>(); },
         FixtureBytes().Append(millPart).I32(2), "mcEndMillTool::Serialize - wrong version"},
        {"end mill kind version 0", [] { return std::make_unique<mcEndMillTool>(); },
         FixtureBytes().Append(millPart).I32(0), "mcEndMillTool::Serialize - wrong version"},
        {"ball nose kind version 2", [] { return std::make_unique<mcBallNoseTool>(); },
         FixtureBytes().Append(ToolPart(BALL_NOSE, 3, 3, DataBytes(6, "B"), {}, 0x71)).I32(2),
         "mcBallNoseTool::Serialize - wrong version"},
        {"form tool kind version 2", [] { return std::make_unique<mcFormTool>(); },
         FixtureBytes().Append(ToolPart(FORM_TOOL, 3, 3, DataBytes(6, "F"), {}, 0x72)).I32(2),
         "mcFormTool::Serialize - wrong version"},
        {"marker kind version 2", [] { return std::make_unique<mcToolGroupMarker>(); },
         FixtureBytes().Append(ToolPart(TOOL_GROUP_END, 0, 0, DataBytes(0, "G"), {}, 0x73)).I32(2).U8(0),
         "mcToolGroupMarker::Serialize - wrong version"},
        {"V-bit kind version 2", [] { return std::make_unique<mcVBitTool>(); },
         FixtureBytes().Append(ToolPart(VBIT, 6, 6, DataBytes(12, "V"), {}, 0x74)).I32(2).F64(90),
         "mcVBitTool::Serialize - wrong version"},
    };
    for (const Case& c : cases) {
        auto tool = c.make();
        EXPECT_EQ(ErrorText(c.bytes, *tool), c.error) << c.what;
    }

    // A stored type that does not fit the class is a corrupt record.
    mcEndMillTool mill;
    const QByteArray vbitInMill =
        FixtureBytes().Append(ToolPart(VBIT, 3, 0, DataBytes(6, "E"), {}, 0x75)).I32(1);
    Archive ar(vbitInMill, Archive::Mode::Load);
    EXPECT_THROW(mill.Serialize(ar), ArchiveError);
    mcTool bare;
    const QByteArray type13 = ToolPart(13, 3, 0, DataBytes(6, "E"), {}, 0x76);
    Archive ar13(type13, Archive::Mode::Load);
    EXPECT_THROW(bare.Serialize(ar13), ArchiveError);

    // A malformed profile block.
    QByteArray badBlock = VeeProfileBlock();
    badBlock[0] = char(0x30); // its size field no longer matches its length
    mcFormTool form;
    const QByteArray badForm =
        FixtureBytes().Append(ToolPart(FORM_TOOL, 2, 2, DataBytes(4, "F"), badBlock, 0x77)).I32(1);
    Archive arForm(badForm, Archive::Mode::Load);
    EXPECT_THROW(form.Serialize(arForm), ArchiveError);
}

// The kind's version is checked before the stored profile is sampled (a small toolpath file spent
// a second on its tool's profile before it was refused for its version).
TEST(mcToolArchive, ProfileIsNotSampledBeforeTheKindVersionIsChecked) {
    struct Case {
        const char* what;
        int32_t kindVersion;
    };
    for (const Case& c :
         {Case{"kind version 2", 2}, Case{"kind version 0", 0}, Case{"kind version -7", -7}}) {
        mcFormTool form;
        const QByteArray bytes =
            FixtureBytes()
                .Append(ToolPart(FORM_TOOL, 2, 2, DataBytes(4, "F"), VeeProfileBlock(), 0x22))
                .I32(c.kindVersion);
        EXPECT_EQ(ErrorText(bytes, form), "mcFormTool::Serialize - wrong version") << c.what;
        EXPECT_FALSE(form.GetHeightSample()) << c.what;
        EXPECT_FALSE(form.GetRadiusSample()) << c.what;
    }
    mcFormTool good;
    Load(FormToolFixture(), good);
    EXPECT_TRUE(good.GetHeightSample());
}

TEST(mcToolArchive, EveryTruncationFails) {
    ExpectEveryTruncationFails(VBitFixture(), [](Archive& ar) {
        mcVBitTool t;
        t.Serialize(ar);
    });
    ExpectEveryTruncationFails(FormToolFixture(), [](Archive& ar) {
        mcFormTool t;
        t.Serialize(ar);
    });
    ExpectEveryTruncationFails(MarkerFixture(), [](Archive& ar) {
        mcToolGroupMarker t;
        t.Serialize(ar);
    });
}

TEST(mcToolArchive, ToolsAreReadByTheirClassName) {
    QByteArray bytes = FixtureBytes().NewClass("mcVBitTool").Append(VBitFixture()).U16(0x0002);
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<mcTool> tool;
    ar >> tool;
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetRuntimeClass(), &mcVBitTool::classInfo);
    EXPECT_EQ(tool->GetAngle(), 90.0);
    // The same tool again is not a second tool to own.
    std::unique_ptr<mcTool> again;
    EXPECT_THROW(ar >> again, ArchiveError);

    const QByteArray notATool =
        FixtureBytes().NewClass("utParameter").I32(2).Wide(QStringLiteral("x")).I32(1).I32(5);
    Archive arParameter(notATool, Archive::Mode::Load);
    EXPECT_THROW(arParameter >> tool, ArchiveError);

    const QByteArray null = FixtureBytes().NullObject();
    Archive arNull(null, Archive::Mode::Load);
    arNull >> tool;
    EXPECT_FALSE(tool);
}

TEST(mcToolArchive, EveryKindRoundTrips) {
    std::vector<std::unique_ptr<mcTool>> tools;
    const auto vee = BulgePolyline::CreateFromPoints({{0, 0}, {2, 2}, {0, 2}});
    tools.push_back(std::make_unique<mcBallNoseTool>(MMData(6)));
    tools.push_back(std::make_unique<mcEndMillTool>(MMData(6)));
    tools.push_back(std::make_unique<mcRadiusedEndMillTool>(1.0, MMData(6)));
    tools.push_back(std::make_unique<mcVBitTool>(60.0, MMData(12)));
    tools.push_back(std::make_unique<mcEngravingTool>(90.0, 0.5, MMData(3)));
    tools.push_back(std::make_unique<mcRadiusedEngravingTool>(90.0, 1.0, MMData(6)));
    tools.push_back(std::make_unique<mcDrillTool>(MMData(10), 118.0));
    tools.push_back(std::make_unique<mcFormTool>(vee.get(), MMData(4)));
    tools.push_back(std::make_unique<mcDiamondDragTool>(0.2, 90.0, MMData(2)));
    tools.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, MMData(0)));

    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        for (const auto& tool : tools)
            ar.WriteObject(tool.get());
    }
    Archive ar(bytes, Archive::Mode::Load);
    for (const auto& tool : tools) {
        std::unique_ptr<mcTool> read;
        ar >> read;
        ASSERT_TRUE(read);
        const char* kind = tool->GetRuntimeClass()->name;
        EXPECT_EQ(read->GetRuntimeClass(), tool->GetRuntimeClass()) << kind;
        EXPECT_EQ(read->GetType(), tool->GetType()) << kind;
        EXPECT_EQ(read->GetId(), tool->GetId()) << kind;
        EXPECT_EQ(read->GetName(), tool->GetName()) << kind;
        EXPECT_EQ(read->GetDescription(), tool->GetDescription()) << kind;
        EXPECT_EQ(read->GetRadius(true), tool->GetRadius(true)) << kind;
        EXPECT_EQ(read->GetAngle(), tool->GetAngle()) << kind;
        EXPECT_TRUE(read->IsSameTool(tool.get())) << kind;
        EXPECT_EQ(read->HasProfile(), tool->HasProfile()) << kind;
        if (tool->HasProfile()) {
            EXPECT_EQ(read->GetProfile()->Bytes(), tool->GetProfile()->Bytes()) << kind;
            EXPECT_EQ(read->GetDepthAtRadius(0.8f, true), tool->GetDepthAtRadius(0.8f, true)) << kind;
        }
        EXPECT_EQ(Stored([&](Archive& out) { read->Serialize(out); }),
                  Stored([&](Archive& out) { tool->Serialize(out); }))
            << kind;
    }
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

} // namespace mcToolTest
