/*
 * Checks that pocket, profile and roughing records survive the trip through a utParameterObject
 * holder: WriteParameters stores a record's fields there under fixed keys, and ReadParameters
 * takes them back into another record. The Fill functions set the fields, the Expect functions
 * compare two records with a scale between their units, and the key lists fix names and order. A
 * record takes its units from the utJobContext it is built with, so a test that uses FromApp must
 * call SetAppInMM before it constructs the record. Reading can also add missing keys to the
 * holder, which is why several tests inspect the holder again afterwards.
 */
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRoughMachineData.h"
#include "mcRecordTestSupport.h"
#include "util/utJobContext.h"
#include "util/utUuid.h"

#include <string>
#include <vector>

namespace mcOperationRecordsTest {

namespace {

// The order is part of the check, because WriteParameters must produce the keys in this sequence.
// The list also runs in parallel with kPocketSince, 29 entries each, so a new key needs its
// version at the same index there. For example _pkpdPocketMode, the 24th key, pairs with 6, and
// _pkpdUseSelectionOrder, the last, pairs with 9.
const QStringList kPocketKeys = {"_pkpdVersion",          "_pkpdInMM",
                                 "_pkpdToolpathName",     "_pkpdStartDepth",
                                 "_pkpdCutDepth",         "_pkpdCutDirection",
                                 "_pkpdAllowance",        "_pkpdTolerance",
                                 "_pkpdPreserveArcs",     "_pkpdDoRaster",
                                 "_pkpdRasterAngle",      "_pkpdDo2ndRaster",
                                 "_pkpdProfileType",      "_pkpdRasterAllowance",
                                 "_pkpdDoRamping",        "_pkpdRampDistance",
                                 "_pkpdDoEngraving",      "_pkpdEngravingStepover",
                                 "_pkpdUseNoseCone",      "_pkpdNumNoseConePasses",
                                 "_pkpdNoseConeDepth",    "_pkpdProjectToolpath",
                                 "_pkpdUseAreaClearTool", "_pkpdPocketMode",
                                 "_pkpdSimColourMode",    "_pkpdSimColour",
                                 "_pkpd2ndSimColourMode", "_pkpd2ndSimColour",
                                 "_pkpdUseSelectionOrder"};
// The version from which each of kPocketKeys is read (0: always).
const std::vector<int> kPocketSince = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
                                       2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 7, 8, 8, 9};

// These names are compared letter for letter with what WriteParameters stores, _ppdKeepStatrPoints
// included, so a respelling on one side alone breaks the match.
const QStringList kProfileKeys = {"_ppdVersion",
                                  "_ppdInMM",
                                  "_ppdToolpathName",
                                  "_ppdStartDepth",
                                  "_ppdCutDepth",
                                  "_ppdCutDirection",
                                  "_ppdProfileType",
                                  "_ppdAllowance",
                                  "_ppdTolerance",
                                  "_ppdPreserveArcs",
                                  "_ppdKeepStatrPoints",
                                  "_ppdSquareCorners",
                                  "_ppdCornerSharpen",
                                  "_ppdUseTabs",
                                  "_ppdTabLength",
                                  "_ppdTabThickness",
                                  "_ppd3dTabs",
                                  "_ppdDoEngraving",
                                  "_ppdEngravingStepover",
                                  "_ppdUseNoseCone",
                                  "_ppdNumNoseConePasses",
                                  "_ppdNoseConeDepth",
                                  "_ppdProjectToolpath",
                                  "_ppdDoFluting",
                                  "_ppdProfileMode",
                                  "_ppdInlayStepDepth",
                                  "_ppdInlayStepWidth"};

// Roughing shares the _pkpd prefix with the pocket, and even some whole keys such as _pkpdVersion
// and _pkpdStartDepth. Writing both records to one holder therefore overwrites the shared values.
const QStringList kRoughingKeys = {"_pkpdVersion",          "_pkpdInMM",
                                   "_pkpdToolpathName",     "_pkpdStartDepth",
                                   "_pkpdAllowance",        "_pkpdTolerance",
                                   "_pkpdPreserveArcs",     "_pkpdDoRamping",
                                   "_pkpdRampDistance",     "_pkpdRoughingAllowance",
                                   "_pkpdDoZLevelRoughing", "_pkpdZLevelStrategy",
                                   "_pkpdZLevelProfile",    "_pkpdRoughingRasterAngle"};

// Every field away from its default; lengths are multiples of 2.54 so that inch values are round.
void FillBase(mcToolpathParameterData& r) {
    // With these numbers 2.54 becomes 0.1 inch, 12.7 becomes 0.5 and 0.254 becomes 0.01, so
    // expected inch values can be written down as short literals.
    r.Name = "Pocket 1";
    r.StartDepth = 2.54;
    r.CutDepth = 12.7;
    r.CutDirection = CONVENTIONAL_DIRECTION;
    r.ProfileSide = PROFILE_INSIDE;
    r.Allowance = 0.254;
    r.Tolerance = 0.0254;
    r.PreserveArcs = false;
    r.DoEngraving = true;
    r.EngravingStepover = 1.27;
    r.UseNoseCone = true;
    r.NumNoseConePasses = 3;
    r.NoseConeDepth = 5.08;
    // The colours appear among the pocket keys but not among the profile or roughing keys, so
    // ExpectPocketEq compares them and ExpectBaseEq leaves them out. ProfileSide is likewise
    // compared in ExpectProfileEq.
    r.SimColourMode = 2;
    r.SimColour = 0x00336699;
}

void FillPocket(mcPocketParameterData& r) {
    FillBase(r);
    r.PocketMode = POCKET_INLAY;
    r.DoRasterClearance = true;
    r.RasterAngle = 30;
    r.Do2ndRaster = true;
    r.ProfilePassType = mcPocketParameterData::PROFILE_FIRST;
    r.RasterAllowance = 0.508;
    r.DoRamping = true;
    r.RampDistance = 50.8;
    r.ProjectToolpath = true;
    r.UseSelectionOrder = true;
    r.UseAreaClearTool = true;
    // Mode and colour differ from the first pair set in FillBase (1 against 2, 0x00112233 against
    // 0x00336699). A reader that fell back to the first pair would be noticed in the round trip.
    r.SecondSimColourMode = 1;
    r.SecondSimColour = 0x00112233;
}

void FillProfile(mcProfileParameterData& r) {
    FillBase(r);
    r.ProfileMode = PROFILE_STEPPED_MALE_INLAY;
    r.KeepStartPoints = true;
    r.CreateSquareCorners = true;
    r.CornerSharpen = true;
    r.UseTabs = true;
    r.TabLength = 7.62;
    r.TabThickness = 2.54;
    r.Use3dTabs = true;
    r.ProjectToolpath = true;
    r.DoFluting = true;
    r.InlayStepDepth = 0.762;
    r.InlayStepWidth = 1.524;
}

void FillRoughing(mcRoughMachineData& r) {
    FillBase(r);
    r.RoughingAllowance = 2.54;
    // The roughing defaults are true, strategy 0, profile 1 and ramp distance 0.0, as
    // DefaultsFollowTheJobUnits checks, so each of these assignments departs from them.
    r.DoZLevelRoughing = false;
    r.ZLevelStrategy = 2;
    r.ZLevelProfile = 0;
    r.RoughingRasterAngle = 90;
    r.DoRamping = true;
    r.RampDistance = 25.4;
}

// `scale` takes a's lengths into b's units.
void ExpectBaseEq(const mcToolpathParameterData& a, const mcToolpathParameterData& b, double scale,
                  bool stored = true) {
    EXPECT_EQ(a.Name, b.Name);
    // EXPECT_DOUBLE_EQ tolerates a few units in the last place, which absorbs the rounding of the
    // multiplication by 1/25.4. Counts, flags and enums are compared exactly and without the
    // scale.
    EXPECT_DOUBLE_EQ(a.StartDepth * scale, b.StartDepth);
    EXPECT_DOUBLE_EQ(a.Allowance * scale, b.Allowance);
    EXPECT_DOUBLE_EQ(a.Tolerance * scale, b.Tolerance);
    EXPECT_EQ(a.PreserveArcs, b.PreserveArcs);
    if (!stored)
        return; // the roughing record keeps no more of the base
    EXPECT_DOUBLE_EQ(a.CutDepth * scale, b.CutDepth);
    EXPECT_EQ(a.CutDirection, b.CutDirection);
    EXPECT_EQ(a.DoEngraving, b.DoEngraving);
    EXPECT_DOUBLE_EQ(a.EngravingStepover * scale, b.EngravingStepover);
    EXPECT_EQ(a.UseNoseCone, b.UseNoseCone);
    EXPECT_EQ(a.NumNoseConePasses, b.NumNoseConePasses);
    EXPECT_DOUBLE_EQ(a.NoseConeDepth * scale, b.NoseConeDepth);
}

void ExpectPocketEq(const mcPocketParameterData& a, const mcPocketParameterData& b, double scale) {
    ExpectBaseEq(a, b, scale);
    EXPECT_EQ(a.SimColourMode, b.SimColourMode);
    EXPECT_EQ(a.SimColour, b.SimColour);
    EXPECT_EQ(a.PocketMode, b.PocketMode);
    EXPECT_EQ(a.DoRasterClearance, b.DoRasterClearance);
    // An angle has no length unit, so it must come through a unit change unscaled.
    EXPECT_EQ(a.RasterAngle, b.RasterAngle);
    EXPECT_EQ(a.Do2ndRaster, b.Do2ndRaster);
    EXPECT_EQ(a.ProfilePassType, b.ProfilePassType);
    EXPECT_DOUBLE_EQ(a.RasterAllowance * scale, b.RasterAllowance);
    EXPECT_EQ(a.DoRamping, b.DoRamping);
    EXPECT_DOUBLE_EQ(a.RampDistance * scale, b.RampDistance);
    EXPECT_EQ(a.ProjectToolpath, b.ProjectToolpath);
    EXPECT_EQ(a.UseSelectionOrder, b.UseSelectionOrder);
    EXPECT_EQ(a.UseAreaClearTool, b.UseAreaClearTool);
    EXPECT_EQ(a.SecondSimColourMode, b.SecondSimColourMode);
    EXPECT_EQ(a.SecondSimColour, b.SecondSimColour);
}

void ExpectProfileEq(const mcProfileParameterData& a, const mcProfileParameterData& b, double scale) {
    ExpectBaseEq(a, b, scale);
    // The base comparison does not look at the side, and the pocket and roughing key lists have no
    // key for it, so it is checked here.
    EXPECT_EQ(a.ProfileSide, b.ProfileSide);
    EXPECT_EQ(a.ProfileMode, b.ProfileMode);
    EXPECT_EQ(a.KeepStartPoints, b.KeepStartPoints);
    EXPECT_EQ(a.CreateSquareCorners, b.CreateSquareCorners);
    EXPECT_EQ(a.CornerSharpen, b.CornerSharpen);
    EXPECT_EQ(a.UseTabs, b.UseTabs);
    EXPECT_DOUBLE_EQ(a.TabLength * scale, b.TabLength);
    EXPECT_DOUBLE_EQ(a.TabThickness * scale, b.TabThickness);
    EXPECT_EQ(a.Use3dTabs, b.Use3dTabs);
    EXPECT_EQ(a.ProjectToolpath, b.ProjectToolpath);
    EXPECT_EQ(a.DoFluting, b.DoFluting);
    EXPECT_DOUBLE_EQ(a.InlayStepDepth * scale, b.InlayStepDepth);
    EXPECT_DOUBLE_EQ(a.InlayStepWidth * scale, b.InlayStepWidth);
}

void ExpectRoughingEq(const mcRoughMachineData& a, const mcRoughMachineData& b, double scale) {
    // Passing false ends the base comparison after the name, start depth, allowance, tolerance and
    // arc flag, the base fields that kRoughingKeys contains.
    ExpectBaseEq(a, b, scale, false);
    EXPECT_DOUBLE_EQ(a.RoughingAllowance * scale, b.RoughingAllowance);
    EXPECT_EQ(a.DoZLevelRoughing, b.DoZLevelRoughing);
    EXPECT_EQ(a.ZLevelStrategy, b.ZLevelStrategy);
    EXPECT_EQ(a.ZLevelProfile, b.ZLevelProfile);
    EXPECT_EQ(a.RoughingRasterAngle, b.RoughingRasterAngle);
    EXPECT_EQ(a.DoRamping, b.DoRamping);
    EXPECT_DOUBLE_EQ(a.RampDistance * scale, b.RampDistance);
}

// Scale for comparing a millimetre record with an inch one: 2.54 * kToInch is 0.1.
constexpr double kToInch = 1.0 / 25.4;

} // namespace

using mcOperationRecords = mcRecordTest;

TEST_F(mcOperationRecords, DefaultsFollowTheJobUnits) {
    for (bool inMM : {true, false}) {
        SCOPED_TRACE(inMM ? "mm" : "inch");
        // The flag must be set before the records below are built, since FromApp hands them the
        // units in force at that moment.
        SetAppInMM(inMM);
        const mcPocketParameterData pocket{utJobContext::FromApp()};
        // The unit systems have their own round defaults rather than converted ones: 25 mm is not
        // exactly 1 inch, nor is the tab length of 12 mm exactly 0.5 inch.
        EXPECT_EQ(pocket.RampDistance, inMM ? 25.0 : 1.0);
        EXPECT_EQ(pocket.Tolerance, GetDefaultToolpathTolerance(inMM, kTolerance2d));
        EXPECT_TRUE(pocket.PreserveArcs);
        EXPECT_EQ(pocket.ProfilePassType, mcPocketParameterData::PROFILE_LAST);
        EXPECT_EQ(pocket.NumNoseConePasses, 1);
        EXPECT_EQ(pocket.SimColour, 0x20100);
        EXPECT_EQ(pocket.SecondSimColour, 0x20100);
        // A new record has nil ids. The tests that need a real one create it with utUuidCreate.
        EXPECT_TRUE(utUuidIsNil(&pocket.ToolpathId));
        EXPECT_TRUE(utUuidIsNil(&pocket.GroupId));

        const mcProfileParameterData profile{utJobContext::FromApp()};
        EXPECT_EQ(profile.TabLength, inMM ? 12.0 : 0.5);
        EXPECT_EQ(profile.TabThickness, inMM ? 3.0 : 0.125);
        EXPECT_EQ(profile.Tolerance, GetDefaultToolpathTolerance(inMM, kTolerance2d));
        EXPECT_EQ(profile.ProfileSide, PROFILE_OUTSIDE);
        EXPECT_EQ(profile.CutDirection, CLIMB_DIRECTION);

        const mcRoughMachineData roughing{utJobContext::FromApp()};
        EXPECT_EQ(roughing.Tolerance, GetDefaultToolpathTolerance(inMM, kTolerance3d));
        EXPECT_TRUE(roughing.DoZLevelRoughing);
        EXPECT_EQ(roughing.ZLevelStrategy, 0);
        EXPECT_EQ(roughing.ZLevelProfile, 1);
        // Roughing starts with no ramp distance in both unit systems, unlike the pocket with its
        // 25 mm or 1 inch.
        EXPECT_EQ(roughing.RampDistance, 0.0);
    }
}

TEST_F(mcOperationRecords, TheRecordsJobWinsOverTheProcessUnits) {
    for (const JobUnitsCase& c : kJobAgainstFlag) {
        SCOPED_TRACE(c.name);
        // The source holder is written in millimetres in both cases, so that the read below has a
        // known input of 25.4 mm.
        SetAppInMM(true);
        mcProfileParameterData mmProfile{utJobContext::FromApp()};
        mmProfile.StartDepth = 25.4;
        utParameterObject mmHolder;
        mmProfile.WriteParameters(&mmHolder);

        // The process flag is now the opposite of the job's units. A default, read or write that
        // consulted the flag instead of the record's own job would give the other unit's number.
        SetAppInMM(!c.jobInMM);
        const utJobContext job = utJobContext::InUnits(c.jobInMM);
        mcProfileParameterData profile(job);
        EXPECT_EQ(profile.TabLength, c.jobInMM ? 12.0 : 0.5);
        EXPECT_EQ(profile.TabThickness, c.jobInMM ? 3.0 : 0.125);
        EXPECT_EQ(profile.Tolerance, GetDefaultToolpathTolerance(c.jobInMM, kTolerance2d));
        const mcPocketParameterData pocket(job);
        EXPECT_EQ(pocket.RampDistance, c.jobInMM ? 25.0 : 1.0);
        EXPECT_EQ(pocket.Tolerance, GetDefaultToolpathTolerance(c.jobInMM, kTolerance2d));
        const mcRoughMachineData roughing(job);
        EXPECT_EQ(roughing.Tolerance, GetDefaultToolpathTolerance(c.jobInMM, kTolerance3d));

        // An inch job converts the stored 25.4 mm to 1.0, and a millimetre job keeps 25.4,
        // whatever the process flag says.
        ASSERT_TRUE(profile.ReadParameters(&mmHolder));
        EXPECT_DOUBLE_EQ(profile.StartDepth, c.jobInMM ? 25.4 : 1.0);
        utParameterObject written;
        ASSERT_TRUE(pocket.WriteParameters(&written));
        // The fallback passed is the opposite of the expected value, so a units key that was not
        // written fails the check too.
        EXPECT_EQ(written.GetBool(QStringLiteral("_pkpdInMM"), !c.jobInMM, false), c.jobInMM);
        const mcPocketParameterData copy(pocket);
        EXPECT_EQ(copy.Job(), job) << "a copy keeps the record's units";
    }
}

TEST_F(mcOperationRecords, WritingPutsTheOwnVisibleParametersFirstThenEveryKeyInOrder) {
    struct Case {
        const char* name;
        std::function<bool(utParameterObject*)> write;
        QStringList keys;
    };
    mcPocketParameterData pocket{utJobContext::FromApp()};
    mcProfileParameterData profile{utJobContext::FromApp()};
    mcRoughMachineData roughing{utJobContext::FromApp()};
    // Each record gets one visible parameter and one whose name starts with an underscore. The
    // second must stay out of the holder.
    for (mcToolpathParameterData* r :
         std::initializer_list<mcToolpathParameterData*>{&pocket, &profile, &roughing}) {
        r->SetString("EditingDialog", "uiPocketForm");
        r->SetInt("_hiddenOwn", 5);
    }
    const Case cases[] = {
        {"pocket", [&](utParameterObject* h) { return pocket.WriteParameters(h); }, kPocketKeys},
        {"profile", [&](utParameterObject* h) { return profile.WriteParameters(h); }, kProfileKeys},
        {"roughing", [&](utParameterObject* h) { return roughing.WriteParameters(h); }, kRoughingKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utParameterObject holder;
        // A parameter already in the holder must survive and stay in front: writing appends and
        // does not clear.
        holder.SetDouble("Earlier", 1.0);
        ASSERT_TRUE(c.write(&holder));
        // The expected order is the holder's earlier entry, then the record's visible parameter,
        // then the fixed keys. _hiddenOwn would show up here as an extra name.
        EXPECT_EQ(NamesOf(holder), QStringList({"Earlier", "EditingDialog"}) + c.keys);
        // The first four keys have the same types in all three lists: version as integer, units as
        // flag, name as string and start depth as double.
        EXPECT_EQ(TypeOf(holder, c.keys[0]), UTP_INT);
        EXPECT_EQ(TypeOf(holder, c.keys[1]), UTP_BOOL);
        EXPECT_EQ(TypeOf(holder, c.keys[2]), UTP_STRING);
        EXPECT_EQ(TypeOf(holder, c.keys[3]), UTP_DOUBLE);
        EXPECT_FALSE(c.write(nullptr));
    }
    // The three records go into one holder in turn. The profile has its own prefix and adds
    // version 6 beside the pocket's 9, while roughing then replaces the 9 under the shared
    // _pkpdVersion with its own 1.
    utParameterObject holder;
    pocket.WriteParameters(&holder);
    EXPECT_EQ(holder.GetInt("_pkpdVersion", 0, false), 9);
    EXPECT_TRUE(holder.GetBool("_pkpdInMM", false, false));
    profile.WriteParameters(&holder);
    EXPECT_EQ(holder.GetInt("_ppdVersion", 0, false), 6);
    roughing.WriteParameters(&holder);
    EXPECT_EQ(holder.GetInt("_pkpdVersion", 0, false), 1);
}

TEST_F(mcOperationRecords, RecordsComeBackUnchangedInTheSameUnits) {
    mcPocketParameterData pocket{utJobContext::FromApp()};
    FillPocket(pocket);
    mcProfileParameterData profile{utJobContext::FromApp()};
    FillProfile(profile);
    mcRoughMachineData roughing{utJobContext::FromApp()};
    FillRoughing(roughing);
    utParameterObject pocketHolder, profileHolder, roughingHolder;
    pocket.WriteParameters(&pocketHolder);
    profile.WriteParameters(&profileHolder);
    roughing.WriteParameters(&roughingHolder);
    // Taken before reading, because ReadParameters adds to the holder the keys it does not find.
    // After a full write there must be nothing left to add.
    const int pocketCount = pocketHolder.m_parameters.GetCount();

    mcPocketParameterData pocketRead{utJobContext::FromApp()};
    ASSERT_TRUE(pocketRead.ReadParameters(&pocketHolder));
    ExpectPocketEq(pocket, pocketRead, 1.0);
    EXPECT_EQ(pocketHolder.m_parameters.GetCount(), pocketCount) << "a complete holder gains nothing";
    mcProfileParameterData profileRead{utJobContext::FromApp()};
    ASSERT_TRUE(profileRead.ReadParameters(&profileHolder));
    ExpectProfileEq(profile, profileRead, 1.0);
    mcRoughMachineData roughingRead{utJobContext::FromApp()};
    ASSERT_TRUE(roughingRead.ReadParameters(&roughingHolder));
    ExpectRoughingEq(roughing, roughingRead, 1.0);
}

TEST_F(mcOperationRecords, MillimetreRecordsReadIntoAnInchJobAndBack) {
    mcPocketParameterData pocket{utJobContext::FromApp()};
    FillPocket(pocket);
    mcProfileParameterData profile{utJobContext::FromApp()};
    FillProfile(profile);
    mcRoughMachineData roughing{utJobContext::FromApp()};
    FillRoughing(roughing);
    utParameterObject mmPocket, mmProfile, mmRoughing;
    pocket.WriteParameters(&mmPocket);
    profile.WriteParameters(&mmProfile);
    roughing.WriteParameters(&mmRoughing);

    // The inch records below are built after this switch and so have inch units, while the holders
    // still carry millimetre values and say so in their units keys.
    SetAppInMM(false);
    mcPocketParameterData pocketInch{utJobContext::FromApp()};
    mcProfileParameterData profileInch{utJobContext::FromApp()};
    mcRoughMachineData roughingInch{utJobContext::FromApp()};
    ASSERT_TRUE(pocketInch.ReadParameters(&mmPocket));
    ASSERT_TRUE(profileInch.ReadParameters(&mmProfile));
    ASSERT_TRUE(roughingInch.ReadParameters(&mmRoughing));
    ExpectPocketEq(pocket, pocketInch, kToInch);
    ExpectProfileEq(profile, profileInch, kToInch);
    ExpectRoughingEq(roughing, roughingInch, kToInch);
    // Literal results back up the scaled comparison: 2.54 mm is 0.1 inch and 7.62 mm is 0.3 inch.
    EXPECT_DOUBLE_EQ(profileInch.StartDepth, 0.1);
    EXPECT_DOUBLE_EQ(profileInch.TabLength, 0.3);
    EXPECT_DOUBLE_EQ(roughingInch.RoughingAllowance, 0.1);
    EXPECT_EQ(pocketInch.RasterAngle, 30.0);

    utParameterObject inchPocket, inchProfile, inchRoughing;
    pocketInch.WriteParameters(&inchPocket);
    profileInch.WriteParameters(&inchProfile);
    roughingInch.WriteParameters(&inchRoughing);
    // A record writes in its own units and not in those of the holder it was read from, so the
    // units key is now false and the start depth is stored as 0.1.
    EXPECT_FALSE(inchProfile.GetBool("_ppdInMM", true, false));
    EXPECT_DOUBLE_EQ(inchProfile.GetDouble("_ppdStartDepth", 0, false), 0.1);

    // The way back reads the inch holders into millimetre records. Comparing with scale 1.0 shows
    // that the two conversions cancel out within the tolerance of EXPECT_DOUBLE_EQ.
    SetAppInMM(true);
    mcPocketParameterData pocketBack{utJobContext::FromApp()};
    mcProfileParameterData profileBack{utJobContext::FromApp()};
    mcRoughMachineData roughingBack{utJobContext::FromApp()};
    ASSERT_TRUE(pocketBack.ReadParameters(&inchPocket));
    ASSERT_TRUE(profileBack.ReadParameters(&inchProfile));
    ASSERT_TRUE(roughingBack.ReadParameters(&inchRoughing));
    ExpectPocketEq(pocket, pocketBack, 1.0);
    ExpectProfileEq(profile, profileBack, 1.0);
    ExpectRoughingEq(roughing, roughingBack, 1.0);
}

TEST_F(mcOperationRecords, MissingKeysTakeTheCurrentValuesAndAreAdded) {
    utParameterObject holder;
    // With the version alone present, version 9 admits the whole key list and each lookup but this
    // one has to fall back.
    holder.SetInt("_pkpdVersion", 9);
    mcPocketParameterData pocket{utJobContext::FromApp()};
    FillPocket(pocket);
    // The expectation is copied before the read, so it holds the filled values and not what
    // reading leaves behind.
    mcPocketParameterData expected = pocket;
    // Holders from before the area-clearance colours give it the pocket's own.
    expected.SecondSimColourMode = pocket.SimColourMode;
    expected.SecondSimColour = pocket.SimColour;
    ASSERT_TRUE(pocket.ReadParameters(&holder));
    ExpectPocketEq(expected, pocket, 1.0);
    // A record with a name keeps it and does not look for the name key.
    QStringList added = NamesOf(holder);
    QStringList keys = kPocketKeys;
    keys.removeOne("_pkpdToolpathName");
    // Both lists are sorted because this test checks which keys are added and not in what order.
    added.sort();
    keys.sort();
    EXPECT_EQ(added, keys);
    // The fallback is the record's current 50.8 and not the default of 25.
    EXPECT_DOUBLE_EQ(holder.GetDouble("_pkpdRampDistance", 0, false), 50.8);
    EXPECT_TRUE(holder.GetBool("_pkpdInMM", false, false));

    // A record read from that holder is the record that filled it.
    mcPocketParameterData again{utJobContext::FromApp()};
    // The holder has no name key, as the filling record already had a name, so the name has to be
    // set by hand for the two records to match.
    again.Name = expected.Name;
    ASSERT_TRUE(again.ReadParameters(&holder));
    ExpectPocketEq(expected, again, 1.0);
}

// A holder in millimetres that lacks a length, read into an inch job: the missing length keeps
// the record's inch value (it is not taken for millimetres and scaled), and the holder gains it
// in millimetres, matching its units key.
TEST_F(mcOperationRecords, AMissingLengthInTheOtherUnitsIsNotScaled) {
    SetAppInMM(false);
    utParameterObject holder;
    holder.SetInt("_pkpdVersion", 9);
    holder.SetBool("_pkpdInMM", true);
    holder.SetDouble("_pkpdStartDepth", 25.4);
    mcPocketParameterData pocket{utJobContext::FromApp()};
    // The missing length starts from the inch default of 1.0, which the checks below rely on.
    ASSERT_EQ(pocket.RampDistance, 1.0);
    ASSERT_TRUE(pocket.ReadParameters(&holder));
    EXPECT_DOUBLE_EQ(pocket.StartDepth, 1.0);
    EXPECT_DOUBLE_EQ(pocket.RampDistance, 1.0);
    // The holder declares millimetres, so the record's 1.0 inch is added as 25.4.
    EXPECT_DOUBLE_EQ(holder.GetDouble("_pkpdRampDistance", 0, false), 25.4);
    EXPECT_TRUE(holder.GetBool("_pkpdInMM", false, false));

    // A second reader proves that the holder is consistent. Had 1.0 been stored under the
    // millimetre flag, this record would get about 0.039 inch.
    mcPocketParameterData fresh{utJobContext::FromApp()};
    ASSERT_TRUE(fresh.ReadParameters(&holder));
    EXPECT_DOUBLE_EQ(fresh.RampDistance, 1.0);
}

TEST_F(mcOperationRecords, PocketAndRoughingNeedTheirVersionKey) {
    // The first round has no version key, and the second has one of the wrong type. Both must be
    // refused in the same way.
    for (bool asDouble : {false, true}) {
        utParameterObject holder;
        if (asDouble)
            holder.SetDouble("_pkpdVersion", 9); // only an integer counts
        holder.SetDouble("_pkpdStartDepth", 5.0);
        holder.SetString("EditingDialog", "uiPocketForm");
        // A refused read must leave both sides alone: the count shows that no keys were added, the
        // start depth stays 0.0 instead of 5.0, and EditingDialog does not reach the record's own
        // list.
        const int count = holder.m_parameters.GetCount();
        EXPECT_FALSE(mcPocketParameterData::HasParameters(&holder));
        EXPECT_FALSE(mcRoughMachineData::HasParameters(&holder));

        mcPocketParameterData pocket{utJobContext::FromApp()};
        EXPECT_FALSE(pocket.ReadParameters(&holder));
        EXPECT_EQ(pocket.StartDepth, 0.0);
        EXPECT_TRUE(pocket.m_parameters.IsEmpty());
        mcRoughMachineData roughing{utJobContext::FromApp()};
        EXPECT_FALSE(roughing.ReadParameters(&holder));
        EXPECT_EQ(roughing.StartDepth, 0.0);
        EXPECT_TRUE(roughing.m_parameters.IsEmpty());
        EXPECT_EQ(holder.m_parameters.GetCount(), count);
        EXPECT_FALSE(pocket.ReadParameters(nullptr));
        EXPECT_FALSE(roughing.ReadParameters(nullptr));
    }
    EXPECT_FALSE(mcPocketParameterData::HasParameters(nullptr));
}

TEST_F(mcOperationRecords, AProfileWithoutVersionKeyIsReadAsTheNewest) {
    utParameterObject holder;
    holder.SetDouble("_ppdCutDepth", 3.0);
    mcProfileParameterData profile{utJobContext::FromApp()};
    // Differs from the 12.0 default, so the later checks show that a missing key takes the
    // record's present value.
    profile.TabLength = 7.0;
    // Unlike the pocket and roughing records, a profile can be read although HasParameters returns
    // false, so a false result here does not mean that ReadParameters will fail.
    EXPECT_FALSE(mcProfileParameterData::HasParameters(&holder));
    ASSERT_TRUE(profile.ReadParameters(&holder));
    EXPECT_EQ(profile.CutDepth, 3.0);
    EXPECT_EQ(profile.TabLength, 7.0);
    // The missing version is added to the holder as 999, which lies above the 6 that
    // WriteParameters stores and so admits each key of the list.
    EXPECT_EQ(holder.GetInt("_ppdVersion", 0, false), 999);
    // The name key is among those added, because this record has no name of its own and therefore
    // looks for it.
    for (const QString& key : kProfileKeys)
        EXPECT_NE(TypeOf(holder, key), UTP_UNSET) << key.toStdString();
    EXPECT_EQ(holder.GetDouble("_ppdTabLength", 0, false), 7.0);
    EXPECT_FALSE(profile.ReadParameters(nullptr));
}

TEST_F(mcOperationRecords, AnOlderVersionReadsOnlyItsKeys) {
    for (int version = 1; version <= 9; ++version) {
        SCOPED_TRACE(version);
        utParameterObject holder;
        holder.SetInt("_pkpdVersion", version);
        // These two keys are stored whatever the version. With version 5 neither may be read, from
        // 6 on the pocket mode counts, and with 9 the selection order does too.
        holder.SetBool("_pkpdUseSelectionOrder", true);
        holder.SetInt("_pkpdPocketMode", POCKET_INLAY);
        mcPocketParameterData pocket{utJobContext::FromApp()};
        ASSERT_TRUE(pocket.ReadParameters(&holder));
        EXPECT_EQ(pocket.UseSelectionOrder, version >= 9);
        EXPECT_EQ(pocket.PocketMode, version >= 6 ? POCKET_INLAY : POCKET_NORMAL);
        for (qsizetype i = 0; i < kPocketKeys.size(); ++i) {
            const bool admitted = kPocketSince[size_t(i)] <= version;
            // The two keys stored above are present in any case, so their presence says nothing
            // about the version. For the others, presence after the read means that the version
            // let the reader look for them and add them.
            const bool preset =
                kPocketKeys[i] == "_pkpdUseSelectionOrder" || kPocketKeys[i] == "_pkpdPocketMode";
            EXPECT_EQ(TypeOf(holder, kPocketKeys[i]) != UTP_UNSET, admitted || preset)
                << kPocketKeys[i].toStdString();
        }
    }
}

TEST_F(mcOperationRecords, TheSecondColoursDefaultToTheFirst) {
    utParameterObject holder;
    // Version 8 is the first that reads the second colours, and the holder deliberately lacks
    // them. They must take the first pair just read, 0x123456, and not the default 0x20100.
    holder.SetInt("_pkpdVersion", 8);
    holder.SetInt("_pkpdSimColourMode", 2);
    holder.SetInt("_pkpdSimColour", 0x123456);
    mcPocketParameterData pocket{utJobContext::FromApp()};
    ASSERT_TRUE(pocket.ReadParameters(&holder));
    EXPECT_EQ(pocket.SecondSimColourMode, 2);
    EXPECT_EQ(pocket.SecondSimColour, 0x123456);
    // The derived colour is also stored, so a later read finds the key in the holder.
    EXPECT_EQ(holder.GetInt("_pkpd2ndSimColour", 0, false), 0x123456);
}

TEST_F(mcOperationRecords, TheNameIsReadOnlyIntoAnEmptyName) {
    const struct {
        const char* own;
        const char* stored; // null: no name key
        // The three cases are: an own name beats the stored one, an empty name takes the stored
        // one, and an empty name without a stored one stays empty.
        const char* expected;
    } cases[] = {{"Outline", "Old", "Outline"}, {"", "Old", "Old"}, {"", nullptr, ""}};
    for (const auto& c : cases) {
        utParameterObject holder;
        holder.SetInt("_ppdVersion", 6);
        if (c.stored)
            holder.SetString("_ppdToolpathName", c.stored);
        mcProfileParameterData profile{utJobContext::FromApp()};
        profile.Name = c.own;
        ASSERT_TRUE(profile.ReadParameters(&holder));
        EXPECT_EQ(profile.Name, c.expected);
    }
}

TEST_F(mcOperationRecords, ReadingTakesTheHolderVisibleParametersIntoTheOwnList) {
    // No version key is needed here, since a profile is read without one.
    utParameterObject holder;
    holder.SetString("EditingDialog", "uiProfileMachineForm");
    holder.SetInt("ToolpathType", 3);
    mcProfileParameterData profile{utJobContext::FromApp()};
    // The holder's value must replace this one of the same name, while Kept, which the holder
    // lacks, must survive: reading merges and does not clear the list.
    profile.SetString("EditingDialog", "stale");
    profile.SetBool("Kept", true);
    ASSERT_TRUE(profile.ReadParameters(&holder));
    EXPECT_EQ(profile.GetString("EditingDialog", "", false), "uiProfileMachineForm");
    EXPECT_EQ(profile.GetInt("ToolpathType", 0, false), 3);
    EXPECT_TRUE(profile.ParameterExists("Kept", UTP_BOOL));
    // This read adds underscore keys to the holder, but none of them may reach the record's own
    // list.
    for (const auto& parameter : profile.m_parameters)
        EXPECT_FALSE(parameter->NameStartsWith('_')) << parameter->GetName().toStdString();
}

TEST_F(mcOperationRecords, AssignmentCopiesTheFieldsAndMergesTheVisibleParameters) {
    mcProfileParameterData source{utJobContext::FromApp()};
    FillProfile(source);
    utUuidCreate(&source.ToolpathId);
    source.SetString("EditingDialog", "new");
    // The leading underscore marks a parameter that copying must leave out, both by assignment and
    // by construction.
    source.SetInt("_hidden", 1);

    mcProfileParameterData target{utJobContext::FromApp()};
    target.SetString("EditingDialog", "old");
    target.SetInt("Kept", 2);
    target = source;
    ExpectProfileEq(source, target, 1.0);
    EXPECT_EQ(target.ProfileSide, source.ProfileSide);
    // The id and the colour have no profile key and are not covered by ExpectProfileEq, so they
    // need their own checks here.
    EXPECT_EQ(target.ToolpathId, source.ToolpathId);
    EXPECT_EQ(target.SimColour, source.SimColour);
    EXPECT_EQ(target.GetString("EditingDialog", "", false), "new");
    EXPECT_EQ(target.GetInt("Kept", 0, false), 2);
    EXPECT_FALSE(target.ParameterExists("_hidden", UTP_INT));

    const mcProfileParameterData copy(source);
    ExpectProfileEq(source, copy, 1.0);
    EXPECT_FALSE(copy.ParameterExists("_hidden", UTP_INT));

    mcPocketParameterData pocket{utJobContext::FromApp()};
    FillPocket(pocket);
    utUuidCreate(&pocket.GroupId);
    // The notes and the group id are not stored under a pocket key either. A copy has to carry
    // them over directly, not by way of a holder.
    pocket.Notes = "area clearance";
    mcPocketParameterData pocketCopy{utJobContext::FromApp()};
    pocketCopy = pocket;
    ExpectPocketEq(pocket, pocketCopy, 1.0);
    EXPECT_EQ(pocketCopy.GroupId, pocket.GroupId);
    EXPECT_EQ(pocketCopy.Notes, pocket.Notes);

    mcRoughMachineData roughing{utJobContext::FromApp()};
    FillRoughing(roughing);
    mcRoughMachineData roughingCopy(roughing);
    ExpectRoughingEq(roughing, roughingCopy, 1.0);
}

namespace {

// Moves every stored value of the holder off what it was (numbers up, flags flipped, names
// extended), but for the version and units keys; reading it back sets every stored field.
void ShiftStoredValues(utParameterObject& holder) {
    for (const auto& parameter : holder.m_parameters) {
        const QString& name = parameter->GetName();
        // Another version would change which keys are read, and flipped units would scale the
        // lengths, so both stay as written. Names without the underscore are skipped because they
        // are not record fields.
        if (!name.startsWith('_') || name.endsWith("Version") || name.endsWith("InMM"))
            continue;
        if (parameter->IsType(UTP_DOUBLE))
            parameter->SetDouble(parameter->GetDouble() + 1.25);
        else if (parameter->IsType(UTP_INT))
            parameter->SetInt(parameter->GetInt() + 1);
        else if (parameter->IsType(UTP_BOOL))
            parameter->SetBool(!parameter->GetBool());
        else if (parameter->IsType(UTP_STRING))
            parameter->SetString(parameter->GetString() + "+");
    }
}

// The record as its own serialisation writes it: one line per parameter.
std::vector<std::string> WrittenForm(const mcToolpathParameterData& record) {
    // Writing to an empty holder leaves nothing in the result but what this record puts there, in
    // its writing order.
    utParameterObject holder;
    EXPECT_TRUE(record.WriteParameters(&holder));
    // Doubles are printed with 17 significant digits, enough to tell any two different doubles
    // apart, so equal lines mean equal values and not merely close ones.
    std::vector<std::string> lines;
    for (const auto& parameter : holder.m_parameters)
        lines.push_back(QString("%1 %2 %3 %4 %5 %6")
                            .arg(parameter->GetName())
                            .arg(parameter->GetType())
                            .arg(parameter->GetDouble(), 0, 'g', 17)
                            .arg(parameter->GetInt())
                            .arg(parameter->GetBool())
                            .arg(parameter->GetString())
                            .toStdString());
    return lines;
}

// A record with every stored field off its default, copied by construction and by assignment:
// each copy writes what the original writes.  A field left out of a copy fails here.
template <class Record> void ExpectCopiesWriteEveryField() {
    Record original{utJobContext::FromApp()};
    utParameterObject holder;
    ASSERT_TRUE(original.WriteParameters(&holder));
    ShiftStoredValues(holder);
    // The record is still unnamed at this point, so it accepts the shifted name "+". With a name
    // of its own it would ignore the stored one.
    ASSERT_TRUE(original.ReadParameters(&holder));
    const std::vector<std::string> written = WrittenForm(original);
    // Without this check the test could pass on defaults alone: a copy that lost a field would
    // still write the same as an original whose fields had never moved.
    ASSERT_NE(written, WrittenForm(Record(utJobContext::FromApp())))
        << "the shifted values did not reach the record";
    // The id is not among the stored keys, so WrittenForm cannot show it. It is set and compared
    // apart from the written lines.
    utUuidCreate(&original.ToolpathId);

    const Record constructed(original);
    EXPECT_EQ(WrittenForm(constructed), written);
    EXPECT_EQ(constructed.ToolpathId, original.ToolpathId);
    // The target starts with default values, so a field that the assignment misses keeps its
    // default and changes a line of the written form.
    Record assigned{utJobContext::FromApp()};
    assigned = original;
    EXPECT_EQ(WrittenForm(assigned), written);
    EXPECT_EQ(assigned.ToolpathId, original.ToolpathId);
}

} // namespace

// The Expect functions above list the fields by hand. This test works from whatever the record
// writes, so a new field that is both written and read is covered with no change here.
TEST_F(mcOperationRecords, CopiesWriteEveryStoredFieldOfTheOriginal) {
    ExpectCopiesWriteEveryField<mcPocketParameterData>();
    ExpectCopiesWriteEveryField<mcProfileParameterData>();
    ExpectCopiesWriteEveryField<mcRoughMachineData>();
}

} // namespace mcOperationRecordsTest
