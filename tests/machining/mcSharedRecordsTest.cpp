/*
 * Checks that the lead, ramp and tab records keep their values when they are stored and read back,
 * either as parameters of a holder or as settings in a named section. Both stores carry a units
 * flag beside the values, and a record read into a job in the other units has its lengths
 * converted while angles, counts and switches stay as they are. Most tests fill records with the
 * Some... helpers, write them, read them into fresh records and compare field by field with the
 * Expect... helpers, which take the expected length scale. The job's units come from the process
 * flag through utJobContext::FromApp, so the order of SetAppInMM and the calls after it matters.
 * The last tests pass a job of their own and set the process flag against it.
 */
#include "geometry/zdContour.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcRampingData.h"
#include "machining/mcTabFormData.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "mcRecordTestSupport.h"
#include "util/utJobContext.h"
#include "util/utProfile.h"
#include "util/utSettings.h"

namespace mcSharedRecordsTest {

namespace {

// Turns the millimetre lengths of the helpers below into the values an inch job should hold.
constexpr double kToInch = 1.0 / 25.4;
// Leads and ramps share this section, so their keys must not clash; the tabs are saved in a
// section of their own.
const QString kSection = QStringLiteral("uiProfileMachineForm");

// The lengths and the angle differ from the defaults, so a field that is not read back shows up.
// The lengths are round in inches too (12.7 is 0.5, 6.35 is 0.25, 2.54 is 0.1), which lets them
// pass through inches and decimal text without loss.
mcLeadInOutData SomeLeads() {
    // The context only sets the defaults, and the fields compared by ExpectLeadsEq are all
    // overwritten below. The helper therefore gives the same numbers in an inch job, and the tests
    // take them as millimetres.
    mcLeadInOutData leads{utJobContext::FromApp()};
    leads.DoLeadIn = true;
    leads.DoLeadOut = true;
    leads.LeadType = CIRCULAR_LEAD;
    leads.LeadLength = 12.7;
    leads.LinearLeadAngle = 45;
    leads.CircularLeadRadius = 6.35;
    leads.OvercutDistance = 2.54;
    return leads;
}

// Filled on the same lines as the leads: 50.8 and 76.2 are 2 and 3 inches, and the lengths and the
// angle are not the defaults.
mcRampingData SomeRamps() {
    mcRampingData ramps{utJobContext::FromApp()};
    ramps.DoRamping = true;
    ramps.RampType = RAMP_ZIG_ZAG;
    ramps.RampConstraint = CONSTRAIN_ANGLE;
    ramps.RampDistance = 50.8;
    ramps.RampAngle = 15;
    ramps.RampMaxAngleDist = 76.2;
    ramps.RampOnLeadIn = true;
    return ramps;
}

// 127 is 5 inches. The counts, the distance and the start switch differ from the defaults, so
// values that were not read cannot pass for stored ones.
mcTabFormData SomeTabs() {
    mcTabFormData tabs{utJobContext::FromApp()};
    tabs.AutoTabTypeIndex = 1;
    tabs.NumTabs = 4;
    tabs.TabDistance = 127;
    tabs.MinNumTabs = 2;
    tabs.MaxNumTabs = 20;
    tabs.TabAtStart = false;
    return tabs;
}

// The scale applies to the lengths of the first record only, so the expected record goes first.
// Angles and switches are compared exactly, since a change of units must not touch them.
void ExpectLeadsEq(const mcLeadInOutData& a, const mcLeadInOutData& b, double scale) {
    EXPECT_EQ(a.DoLeadIn, b.DoLeadIn);
    EXPECT_EQ(a.DoLeadOut, b.DoLeadOut);
    EXPECT_EQ(a.LeadType, b.LeadType);
    EXPECT_NEAR(a.LeadLength * scale, b.LeadLength, 1e-9);
    EXPECT_EQ(a.LinearLeadAngle, b.LinearLeadAngle);
    EXPECT_NEAR(a.CircularLeadRadius * scale, b.CircularLeadRadius, 1e-9);
    EXPECT_NEAR(a.OvercutDistance * scale, b.OvercutDistance, 1e-9);
}

// Both distances are scaled, the one for ramping by angle included; the angle itself has to match
// exactly.
void ExpectRampsEq(const mcRampingData& a, const mcRampingData& b, double scale) {
    EXPECT_EQ(a.DoRamping, b.DoRamping);
    EXPECT_EQ(a.RampType, b.RampType);
    EXPECT_EQ(a.RampConstraint, b.RampConstraint);
    EXPECT_NEAR(a.RampDistance * scale, b.RampDistance, 1e-9);
    EXPECT_EQ(a.RampAngle, b.RampAngle);
    EXPECT_NEAR(a.RampMaxAngleDist * scale, b.RampMaxAngleDist, 1e-9);
    EXPECT_EQ(a.RampOnLeadIn, b.RampOnLeadIn);
}

// The tab distance is the only length here. The counts must come through a change of units
// unaltered.
void ExpectTabsEq(const mcTabFormData& a, const mcTabFormData& b, double scale) {
    EXPECT_EQ(a.AutoTabTypeIndex, b.AutoTabTypeIndex);
    EXPECT_EQ(a.NumTabs, b.NumTabs);
    EXPECT_NEAR(a.TabDistance * scale, b.TabDistance, 1e-9);
    EXPECT_EQ(a.MinNumTabs, b.MinNumTabs);
    EXPECT_EQ(a.MaxNumTabs, b.MaxNumTabs);
    EXPECT_EQ(a.TabAtStart, b.TabAtStart);
}

} // namespace

using mcSharedRecords = mcRecordTest;

TEST_F(mcSharedRecords, DefaultsFollowTheJobUnits) {
    for (bool inMM : {true, false}) {
        SCOPED_TRACE(inMM ? "mm" : "inch");
        // The units have to be set before the records are built, because the constructors pick
        // their defaults from the context they are given.
        SetAppInMM(inMM);
        const mcLeadInOutData leads{utJobContext::FromApp()};
        EXPECT_FALSE(leads.DoLeadIn);
        EXPECT_EQ(leads.LeadType, LINEAR_LEAD);
        // The defaults are round numbers in either unit and not conversions of each other: 1 inch
        // would be 25.4, not 25.
        EXPECT_EQ(leads.LeadLength, inMM ? 25.0 : 1.0);
        // Angles have one default for both units, as have the tab counts further down.
        EXPECT_EQ(leads.LinearLeadAngle, 90.0);
        EXPECT_EQ(leads.CircularLeadRadius, inMM ? 50.0 : 2.0);
        EXPECT_EQ(leads.OvercutDistance, 0.0);
        const mcRampingData ramps{utJobContext::FromApp()};
        EXPECT_FALSE(ramps.DoRamping);
        EXPECT_EQ(ramps.RampDistance, inMM ? 100.0 : 4.0);
        EXPECT_EQ(ramps.RampMaxAngleDist, inMM ? 100.0 : 4.0);
        EXPECT_EQ(ramps.RampAngle, 20.0);
        const mcTabFormData tabs{utJobContext::FromApp()};
        EXPECT_EQ(tabs.NumTabs, 1);
        EXPECT_EQ(tabs.TabDistance, inMM ? 200.0 : 8.0);
        EXPECT_EQ(tabs.MinNumTabs, 1);
        EXPECT_EQ(tabs.MaxNumTabs, 10);
        EXPECT_TRUE(tabs.TabAtStart);
    }
}

TEST_F(mcSharedRecords, ParametersAreWrittenUnderTheirKeysInOrder) {
    utParameterObject holder;
    // The three records go into one holder and are told apart by the prefixes of their keys. The
    // list below depends on the order of these calls.
    ASSERT_TRUE(SomeLeads().WriteParameters(&holder, utJobContext::FromApp()));
    ASSERT_TRUE(SomeRamps().WriteParameters(&holder, utJobContext::FromApp()));
    SomeTabs().WriteParameters(&holder, utJobContext::FromApp());
    // QStringList compares position by position, so a key that is moved, renamed or added makes
    // this fail.
    EXPECT_EQ(NamesOf(holder), QStringList({"_mcldVersion",
                                            "_mcldInMM",
                                            "_mcldDoRamping",
                                            "_mcldDoLeadOut",
                                            "_mcldLeadType",
                                            "_mcldLeadLength",
                                            "_mcldLinearAngle",
                                            "_mcldCircularRadius",
                                            "_mcldOvercutDistance",
                                            "_mcrdVersion",
                                            "_mcrdInMM",
                                            "_mcrdDoRamping",
                                            "_mcrdRampingType",
                                            "_mcrdRampingConstraint",
                                            "_mcrdRampingDistance",
                                            "_mcrdRampingAngle",
                                            "_mcrdRampingAngleMaxDistance",
                                            "_mcrdRampOnLeadIn",
                                            "tabsVersion",
                                            "tabsInMM",
                                            "tabsAutoType",
                                            "tabsNumTabs",
                                            "tabsMinNumTabs",
                                            "tabsMaxNumTabs",
                                            "tabsTabDistance",
                                            "tabsTabAtStart"}));
    // The types belong to the stored form: a version key held as a double, for one, is not
    // accepted when leads or ramps are read.
    EXPECT_EQ(TypeOf(holder, "_mcldVersion"), UTP_INT);
    EXPECT_EQ(TypeOf(holder, "_mcldDoRamping"), UTP_BOOL);
    EXPECT_EQ(TypeOf(holder, "_mcldLeadType"), UTP_INT);
    EXPECT_EQ(TypeOf(holder, "_mcrdRampingAngle"), UTP_DOUBLE);
    EXPECT_EQ(TypeOf(holder, "tabsTabDistance"), UTP_DOUBLE);
    EXPECT_EQ(TypeOf(holder, "tabsTabAtStart"), UTP_BOOL);
    // The lead-in switch lives under the ramping name.
    EXPECT_TRUE(holder.GetBool("_mcldDoRamping", false, false));
    // The fallback of 0 differs from the expected 1, so a missing key cannot pass.
    EXPECT_EQ(holder.GetInt("tabsVersion", 0, false), 1);
    // Without a holder the leads and ramps report failure through their result.
    EXPECT_FALSE(SomeLeads().WriteParameters(nullptr, utJobContext::FromApp()));
    EXPECT_FALSE(SomeRamps().WriteParameters(nullptr, utJobContext::FromApp()));
}

TEST_F(mcSharedRecords, ParametersComeBackInTheSameUnits) {
    utParameterObject holder;
    SomeLeads().WriteParameters(&holder, utJobContext::FromApp());
    SomeRamps().WriteParameters(&holder, utJobContext::FromApp());
    SomeTabs().WriteParameters(&holder, utJobContext::FromApp());
    // Counted before reading, because a read adds the keys it does not find. With a complete
    // holder the count must stay the same.
    const int count = holder.m_parameters.GetCount();
    mcLeadInOutData leads{utJobContext::FromApp()};
    mcRampingData ramps{utJobContext::FromApp()};
    mcTabFormData tabs{utJobContext::FromApp()};
    ASSERT_TRUE(leads.ReadParameters(&holder, utJobContext::FromApp()));
    ASSERT_TRUE(ramps.ReadParameters(&holder, utJobContext::FromApp()));
    tabs.ReadParameters(&holder, utJobContext::FromApp());
    ExpectLeadsEq(SomeLeads(), leads, 1.0);
    ExpectRampsEq(SomeRamps(), ramps, 1.0);
    ExpectTabsEq(SomeTabs(), tabs, 1.0);
    EXPECT_EQ(holder.m_parameters.GetCount(), count);
}

TEST_F(mcSharedRecords, MillimetreParametersReadIntoAnInchJobAndBack) {
    utParameterObject mm;
    SomeLeads().WriteParameters(&mm, utJobContext::FromApp());
    SomeRamps().WriteParameters(&mm, utJobContext::FromApp());
    SomeTabs().WriteParameters(&mm, utJobContext::FromApp());

    // The holder was filled in millimetres and is now read by an inch job, so the lengths have to
    // be converted by the units flag stored with them.
    SetAppInMM(false);
    mcLeadInOutData leads{utJobContext::FromApp()};
    mcRampingData ramps{utJobContext::FromApp()};
    mcTabFormData tabs{utJobContext::FromApp()};
    ASSERT_TRUE(leads.ReadParameters(&mm, utJobContext::FromApp()));
    ASSERT_TRUE(ramps.ReadParameters(&mm, utJobContext::FromApp()));
    tabs.ReadParameters(&mm, utJobContext::FromApp());
    // The helper still gives its millimetre numbers although the job is now in inches, hence the
    // scale of 1 / 25.4.
    ExpectLeadsEq(SomeLeads(), leads, kToInch);
    ExpectRampsEq(SomeRamps(), ramps, kToInch);
    ExpectTabsEq(SomeTabs(), tabs, kToInch);
    // Checked against plain numbers as well, so the test does not rest on the scale alone: 12.7 /
    // 25.4 = 0.5, 50.8 / 25.4 = 2 and 127 / 25.4 = 5.
    EXPECT_DOUBLE_EQ(leads.LeadLength, 0.5);
    EXPECT_DOUBLE_EQ(ramps.RampDistance, 2.0);
    EXPECT_DOUBLE_EQ(tabs.TabDistance, 5.0);

    utParameterObject inch;
    leads.WriteParameters(&inch, utJobContext::FromApp());
    ramps.WriteParameters(&inch, utJobContext::FromApp());
    tabs.WriteParameters(&inch, utJobContext::FromApp());
    // The records came from a millimetre holder but are written by an inch job, so the flags must
    // say inches. The fallback is true, so a missing flag would fail.
    EXPECT_FALSE(inch.GetBool("_mcldInMM", true, false));
    EXPECT_FALSE(inch.GetBool("_mcrdInMM", true, false));
    EXPECT_FALSE(inch.GetBool("tabsInMM", true, false));

    SetAppInMM(true);
    mcLeadInOutData leadsBack{utJobContext::FromApp()};
    mcRampingData rampsBack{utJobContext::FromApp()};
    mcTabFormData tabsBack{utJobContext::FromApp()};
    ASSERT_TRUE(leadsBack.ReadParameters(&inch, utJobContext::FromApp()));
    ASSERT_TRUE(rampsBack.ReadParameters(&inch, utJobContext::FromApp()));
    tabsBack.ReadParameters(&inch, utJobContext::FromApp());
    // After two conversions the lengths are back at the first values, within the 1e-9 that the
    // comparison allows.
    ExpectLeadsEq(SomeLeads(), leadsBack, 1.0);
    ExpectRampsEq(SomeRamps(), rampsBack, 1.0);
    ExpectTabsEq(SomeTabs(), tabsBack, 1.0);
}

TEST_F(mcSharedRecords, AnInchLeadReadsInMillimetres) {
    SetAppInMM(false);
    mcLeadInOutData inch{utJobContext::FromApp()};
    inch.LeadLength = 1.0;
    inch.LinearLeadAngle = 60;
    utParameterObject holder;
    inch.WriteParameters(&holder, utJobContext::FromApp());
    SetAppInMM(true);
    mcLeadInOutData leads{utJobContext::FromApp()};
    ASSERT_TRUE(leads.ReadParameters(&holder, utJobContext::FromApp()));
    // 25.4 can only come from the stored inch, since the millimetre default is 25.
    EXPECT_DOUBLE_EQ(leads.LeadLength, 25.4);
    EXPECT_EQ(leads.LinearLeadAngle, 60.0);
}

TEST_F(mcSharedRecords, LeadsAndRampsNeedTheirVersionKey) {
    utParameterObject holder;
    // A length without a version key must not be enough: the read fails before it takes the 3.0.
    holder.SetDouble("_mcldLeadLength", 3.0);
    holder.SetDouble("_mcrdVersion", 1); // only an integer counts
    holder.SetDouble("_mcrdRampingDistance", 3.0);
    const int count = holder.m_parameters.GetCount();
    mcLeadInOutData leads{utJobContext::FromApp()};
    mcRampingData ramps{utJobContext::FromApp()};
    // HasParameters and ReadParameters have to agree on what counts as stored data, including the
    // refusal of a version of the wrong type.
    EXPECT_FALSE(mcLeadInOutData::HasParameters(&holder));
    EXPECT_FALSE(mcRampingData::HasParameters(&holder));
    EXPECT_FALSE(leads.ReadParameters(&holder, utJobContext::FromApp()));
    EXPECT_FALSE(ramps.ReadParameters(&holder, utJobContext::FromApp()));
    // A refused read leaves the record at its defaults, and the count below shows that the holder
    // gains no keys either.
    EXPECT_EQ(leads.LeadLength, 25.0);
    EXPECT_EQ(ramps.RampDistance, 100.0);
    EXPECT_EQ(holder.m_parameters.GetCount(), count);
    EXPECT_FALSE(leads.ReadParameters(nullptr, utJobContext::FromApp()));
    EXPECT_FALSE(ramps.ReadParameters(nullptr, utJobContext::FromApp()));
    EXPECT_FALSE(mcLeadInOutData::HasParameters(nullptr));
}

TEST_F(mcSharedRecords, MissingKeysTakeTheCurrentValuesAndAreAdded) {
    utParameterObject holder;
    holder.SetInt("_mcldVersion", 1);
    holder.SetInt("_mcrdVersion", 1);
    // The records start from values other than the defaults. That shows a missing key falls back
    // to what the record holds at the time and not to a default.
    mcLeadInOutData leads = SomeLeads();
    mcRampingData ramps = SomeRamps();
    ASSERT_TRUE(leads.ReadParameters(&holder, utJobContext::FromApp()));
    ASSERT_TRUE(ramps.ReadParameters(&holder, utJobContext::FromApp()));
    ExpectLeadsEq(SomeLeads(), leads, 1.0);
    ExpectRampsEq(SomeRamps(), ramps, 1.0);
    // Nine keys for the leads and nine for the ramps: the two versions were there and the reads
    // added the other sixteen.
    EXPECT_EQ(holder.m_parameters.GetCount(), 18);
    EXPECT_DOUBLE_EQ(holder.GetDouble("_mcldCircularRadius", 0, false), 6.35);
    EXPECT_DOUBLE_EQ(holder.GetDouble("_mcrdRampingAngle", 0, false), 15.0);
    // With no units flag in the holder the lengths count as being in the job's units, and the flag
    // that is added says so.
    EXPECT_TRUE(holder.GetBool("_mcrdInMM", false, false));
}

TEST_F(mcSharedRecords, TabParametersFromAToolpathWithoutAnyAreAddedWithoutAVersion) {
    utParameterObject holder;
    mcTabFormData tabs = SomeTabs();
    // Tabs need no version key, unlike leads and ramps: an empty holder is read all the same and
    // filled from the record.
    tabs.ReadParameters(&holder, utJobContext::FromApp());
    ExpectTabsEq(SomeTabs(), tabs, 1.0);
    // The units flag comes last here but second when the tabs are written, and no version is
    // added.
    EXPECT_EQ(NamesOf(holder), QStringList({"tabsAutoType", "tabsNumTabs", "tabsMinNumTabs", "tabsMaxNumTabs",
                                            "tabsTabDistance", "tabsTabAtStart", "tabsInMM"}));
    EXPECT_EQ(holder.GetDouble("tabsTabDistance", 0, false), 127.0);
    EXPECT_TRUE(holder.GetBool("tabsInMM", false, false));
    // Without a holder the read changes nothing in the record.
    tabs.ReadParameters(nullptr, utJobContext::FromApp());
    ExpectTabsEq(SomeTabs(), tabs, 1.0);
}

// A holder in millimetres that lacks the length, read into an inch job: the record keeps its
// own value, and the holder gains it in millimetres.
TEST_F(mcSharedRecords, AMissingLengthInTheOtherUnitsIsNotScaled) {
    SetAppInMM(false);
    utParameterObject holder;
    holder.SetBool("tabsInMM", true);
    holder.SetInt("_mcldVersion", 1);
    holder.SetBool("_mcldInMM", true);
    holder.SetInt("_mcrdVersion", 1);
    holder.SetBool("_mcrdInMM", true);
    // The one length that is present, so that a converted value and a missing one can be compared
    // within the same record.
    holder.SetDouble("_mcrdRampingDistance", 50.8);
    mcTabFormData tabs{utJobContext::FromApp()};
    tabs.ReadParameters(&holder, utJobContext::FromApp());
    EXPECT_DOUBLE_EQ(tabs.TabDistance, 8.0);
    // The value is added in the holder's units, 8 * 25.4 = 203.2. An unconverted 8 would be read
    // as 8 millimetres the next time.
    EXPECT_DOUBLE_EQ(holder.GetDouble("tabsTabDistance", 0, false), 8.0 * 25.4);
    mcLeadInOutData leads{utJobContext::FromApp()};
    ASSERT_TRUE(leads.ReadParameters(&holder, utJobContext::FromApp()));
    EXPECT_DOUBLE_EQ(leads.LeadLength, 1.0);
    EXPECT_DOUBLE_EQ(holder.GetDouble("_mcldLeadLength", 0, false), 25.4);
    mcRampingData ramps{utJobContext::FromApp()};
    ASSERT_TRUE(ramps.ReadParameters(&holder, utJobContext::FromApp()));
    // This one was in the holder and is converted, 50.8 / 25.4 = 2, while the missing one below
    // keeps the inch default of 4.
    EXPECT_DOUBLE_EQ(ramps.RampDistance, 2.0);
    EXPECT_DOUBLE_EQ(ramps.RampMaxAngleDist, 4.0);

    // Read again, the holder gives the same values.
    mcTabFormData again{utJobContext::FromApp()};
    // A value that is neither the default nor the stored one, so the 8 below must come from the
    // holder: 203.2 / 25.4.
    again.TabDistance = 99;
    again.ReadParameters(&holder, utJobContext::FromApp());
    EXPECT_DOUBLE_EQ(again.TabDistance, 8.0);
}

TEST_F(mcSharedRecords, SettingsAreWrittenUnderTheirNames) {
    // In the settings the version and units keys of the leads start with "leads" while their other
    // keys keep the parameter names. The ramps use a "ramping" prefix throughout.
    SomeLeads().SaveSettings(kSection, utJobContext::FromApp());
    SomeRamps().SaveSettings(kSection, utJobContext::FromApp());
    SomeTabs().SaveSettings("uiTabForm", utJobContext::FromApp());
    for (const char* key :
         {"leadsVersion", "leadsInMM", "_mcldDoRamping", "_mcldDoLeadOut", "_mcldLeadType", "_mcldLeadLength",
          "_mcldLinearAngle", "_mcldCircularRadius", "_mcldOvercutDistance", "rampingVersion", "rampingInMM",
          "rampingDoRamping", "rampingRampingType", "rampingRampingConstraint", "rampingRampingDistance",
          "rampingRampingAngle", "rampingRampingAngleMaxDistance", "rampingRampOnLeadIn"})
        EXPECT_TRUE(utSettings::Contains(kSection, key)) << key;
    for (const char* key : {"tabsInMM", "tabsAutoType", "tabsNumTabs", "tabsMinNumTabs", "tabsMaxNumTabs",
                            "tabsTabDistance", "tabsTabAtStart"})
        EXPECT_TRUE(utSettings::Contains("uiTabForm", key)) << key;
    // Tab settings have no version key, although the tab parameters written to a holder do.
    EXPECT_FALSE(utSettings::Contains("uiTabForm", "tabsVersion"));
    // Lengths are kept as text with ten decimals, so a value that needs more digits would not come
    // back exactly.
    EXPECT_EQ(utGetProfileString(kSection, "rampingRampingDistance", ""), "50.8000000000");
}

TEST_F(mcSharedRecords, MillimetreSettingsLoadIntoAnInchJobAndBack) {
    SomeLeads().SaveSettings(kSection, utJobContext::FromApp());
    SomeRamps().SaveSettings(kSection, utJobContext::FromApp());
    SomeTabs().SaveSettings("uiTabForm", utJobContext::FromApp());

    SetAppInMM(false);
    mcLeadInOutData leads{utJobContext::FromApp()};
    mcRampingData ramps{utJobContext::FromApp()};
    mcTabFormData tabs{utJobContext::FromApp()};
    // Conversion works from the units flag saved in the section, so the section can be loaded by a
    // job in either unit.
    leads.LoadSettings(kSection, utJobContext::FromApp());
    ramps.LoadSettings(kSection, utJobContext::FromApp());
    tabs.LoadSettings("uiTabForm", utJobContext::FromApp());
    ExpectLeadsEq(SomeLeads(), leads, kToInch);
    ExpectRampsEq(SomeRamps(), ramps, kToInch);
    ExpectTabsEq(SomeTabs(), tabs, kToInch);

    // Saved over the millimetre values in the same sections. The units flags have to be replaced
    // along with the lengths, or the next load would take inches for millimetres.
    leads.SaveSettings(kSection, utJobContext::FromApp());
    ramps.SaveSettings(kSection, utJobContext::FromApp());
    tabs.SaveSettings("uiTabForm", utJobContext::FromApp());
    SetAppInMM(true);
    mcLeadInOutData leadsBack{utJobContext::FromApp()};
    mcRampingData rampsBack{utJobContext::FromApp()};
    mcTabFormData tabsBack{utJobContext::FromApp()};
    leadsBack.LoadSettings(kSection, utJobContext::FromApp());
    rampsBack.LoadSettings(kSection, utJobContext::FromApp());
    tabsBack.LoadSettings("uiTabForm", utJobContext::FromApp());
    ExpectLeadsEq(SomeLeads(), leadsBack, 1.0);
    ExpectRampsEq(SomeRamps(), rampsBack, 1.0);
    ExpectTabsEq(SomeTabs(), tabsBack, 1.0);
}

TEST_F(mcSharedRecords, TabSettingsWithoutUnitsAreTakenInTheJobUnits) {
    // Written directly, without the units flag that SaveSettings would put beside it.
    utWriteProfileDouble("uiTabForm", "tabsTabDistance", 150.0);
    SetAppInMM(false);
    mcTabFormData tabs{utJobContext::FromApp()};
    tabs.LoadSettings("uiTabForm", utJobContext::FromApp());
    // With no flag there is nothing to convert from: the 150 is taken as it stands, even in an
    // inch job, and the missing count keeps its default.
    EXPECT_EQ(tabs.TabDistance, 150.0);
    EXPECT_EQ(tabs.NumTabs, 1);
}

TEST_F(mcSharedRecords, MissingSettingsKeepTheCurrentValues) {
    // Only the units are there, in the other units: nothing is scaled.
    utWriteProfileBool(kSection, "rampingInMM", false);
    utWriteProfileBool(kSection, "leadsInMM", false);
    mcRampingData ramps = SomeRamps();
    // A third has no exact form in ten decimals and would also change if it were scaled there and
    // back, so the exact comparison below shows that the value was not touched at all.
    ramps.RampDistance = 1.0 / 3.0;
    ramps.LoadSettings(kSection, utJobContext::FromApp());
    EXPECT_EQ(ramps.RampDistance, 1.0 / 3.0);
    EXPECT_EQ(ramps.RampMaxAngleDist, SomeRamps().RampMaxAngleDist);
    EXPECT_EQ(ramps.RampAngle, 15.0);
    mcLeadInOutData leads = SomeLeads();
    leads.LoadSettings(kSection, utJobContext::FromApp());
    // The same holds for the leads: an inch flag on its own must not turn the 12.7 in the record
    // into something else.
    ExpectLeadsEq(SomeLeads(), leads, 1.0);
}

TEST_F(mcSharedRecords, AnEmptySectionIsIgnored) {
    SomeLeads().SaveSettings("", utJobContext::FromApp());
    SomeRamps().SaveSettings("", utJobContext::FromApp());
    SomeTabs().SaveSettings("", utJobContext::FromApp());
    EXPECT_FALSE(utSettings::Contains("", "leadsVersion"));
    // A value is put into the section directly. The tab distance staying at 200 then shows that
    // loading passes the section over, and not merely that it holds nothing.
    utWriteProfileDouble("", "tabsTabDistance", 1.0);
    mcTabFormData tabs{utJobContext::FromApp()};
    tabs.LoadSettings("", utJobContext::FromApp());
    EXPECT_EQ(tabs.TabDistance, 200.0);
    mcLeadInOutData leads{utJobContext::FromApp()};
    leads.LoadSettings("", utJobContext::FromApp());
    EXPECT_EQ(leads.LeadLength, 25.0);
    mcRampingData ramps{utJobContext::FromApp()};
    ramps.LoadSettings("", utJobContext::FromApp());
    EXPECT_EQ(ramps.RampDistance, 100.0);
}

TEST_F(mcSharedRecords, RampsCoverTheWholeLength) {
    // Ramps cover the whole length when ramping is on and the type is spiral, or when it is
    // linear, constrained by distance, and the distance is 0 or less. A zig-zag ramp does not,
    // even at distance 0, and for a spiral the constraint makes no difference.
    const struct {
        bool doRamping;
        mcRampType type;
        mcRampConstraint constraint;
        double distance;
        bool expected;
    } cases[] = {
        {true, RAMP_LINEAR, CONSTRAIN_DISTANCE, 0.0, true},
        {true, RAMP_LINEAR, CONSTRAIN_DISTANCE, -1.0, true},
        {true, RAMP_LINEAR, CONSTRAIN_DISTANCE, 10.0, false},
        {true, RAMP_LINEAR, CONSTRAIN_ANGLE, 0.0, false},
        {true, RAMP_SPIRAL, CONSTRAIN_DISTANCE, 10.0, true},
        {true, RAMP_SPIRAL, CONSTRAIN_ANGLE, 10.0, true},
        {true, RAMP_ZIG_ZAG, CONSTRAIN_DISTANCE, 0.0, false},
        {false, RAMP_SPIRAL, CONSTRAIN_DISTANCE, 0.0, false},
        {false, RAMP_LINEAR, CONSTRAIN_DISTANCE, 0.0, false},
    };
    for (const auto& c : cases) {
        mcRampingData ramps{utJobContext::FromApp()};
        ramps.DoRamping = c.doRamping;
        ramps.RampType = c.type;
        ramps.RampConstraint = c.constraint;
        ramps.RampDistance = c.distance;
        // The values are streamed because the rows have no names of their own.
        EXPECT_EQ(ramps.RampsWholeLength(), c.expected) << c.doRamping << " type " << c.type << " constraint "
                                                        << c.constraint << " distance " << c.distance;
    }
}

TEST_F(mcSharedRecords, CopyingRampsLeavesTheFlutingFlag) {
    mcRampingData source = SomeRamps();
    source.DoFluting = true;
    mcRampingData target{utJobContext::FromApp()};
    // Assignment copies the ramp fields but leaves the target's own fluting flag alone, here false
    // against a source that has it set.
    target = source;
    ExpectRampsEq(source, target, 1.0);
    EXPECT_FALSE(target.DoFluting);
    // A copy has no earlier flag to keep, so it starts with false and does not take the source's
    // true.
    const mcRampingData copy(source);
    ExpectRampsEq(source, copy, 1.0);
    EXPECT_FALSE(copy.DoFluting);
    // The other direction: a source with the flag off must not clear it in a target that has it
    // on.
    target.DoFluting = true;
    target = SomeRamps();
    EXPECT_TRUE(target.DoFluting);
}

TEST_F(mcSharedRecords, TheJobWinsOverTheProcessUnits) {
    for (const JobUnitsCase& c : kJobAgainstFlag) {
        SCOPED_TRACE(c.name);
        // The process flag is set against the job, so code that asks the flag and not the context
        // it was given gets the wrong units and fails.
        SetAppInMM(!c.jobInMM);
        const utJobContext job = utJobContext::InUnits(c.jobInMM);
        const mcRampingData ramps(job);
        EXPECT_EQ(ramps.RampDistance, c.jobInMM ? 100.0 : 4.0);
        EXPECT_EQ(ramps.RampMaxAngleDist, c.jobInMM ? 100.0 : 4.0);
        const mcLeadInOutData leads(job);
        EXPECT_EQ(leads.LeadLength, c.jobInMM ? 25.0 : 1.0);
        EXPECT_EQ(leads.CircularLeadRadius, c.jobInMM ? 50.0 : 2.0);
        const mcTabFormData tabs(job);
        EXPECT_EQ(tabs.TabDistance, c.jobInMM ? 200.0 : 8.0);
        // The tolerance is the same distance in both units, 0.001 mm or about 0.0000394 inch,
        // unlike the record defaults, which are round in each unit.
        EXPECT_NEAR(MoveTolerance(job), c.jobInMM ? 0.001 : 0.001 / 25.4, 1e-12);
        const mcToolpathPosData position(job);
        EXPECT_EQ(position.InMM, c.jobInMM);

        // A length written in millimetres comes back in the job's units; the units key written is
        // the job's.
        mcLeadInOutData mmLeads(utJobContext::Millimetres());
        // One inch in millimetres. The defaults of 25 and 1 would hide a failed read in the inch
        // job only, so the millimetre row proves that the stored value was taken.
        mmLeads.LeadLength = 25.4;
        utParameterObject holder;
        ASSERT_TRUE(mmLeads.WriteParameters(&holder, utJobContext::Millimetres()));
        mcLeadInOutData read(job);
        ASSERT_TRUE(read.ReadParameters(&holder, job));
        EXPECT_DOUBLE_EQ(read.LeadLength, c.jobInMM ? 25.4 : 1.0);
        utParameterObject written;
        ASSERT_TRUE(ramps.WriteParameters(&written, job));
        // The fallback is the opposite of the expected flag, so a missing key fails in both rows.
        EXPECT_EQ(written.GetBool(QStringLiteral("_mcrdInMM"), !c.jobInMM, false), c.jobInMM);
    }
}

TEST_F(mcSharedRecords, AShortRampIsMeasuredInTheJobUnits) {
    // 0.5 long with a drop of 0.005: enough for a ramp in inches, under a millimetre's minimum.
    zdContour path(-1, 0.001);
    ASSERT_TRUE(path.AddLine(gePoint2(0.0, 0.0), gePoint2(0.5, 0.0)));
    for (const JobUnitsCase& c : kJobAgainstFlag) {
        SCOPED_TRACE(c.name);
        SetAppInMM(!c.jobInMM);
        // The context is given twice, here for the defaults and again to ComputeRamp, which
        // measures the path by the job it is handed.
        mcRampingData ramps(utJobContext::InUnits(c.jobInMM));
        ramps.DoRamping = true;
        // Set explicitly, since the defaults of 100 and 4 depend on the units. Both rows then run
        // on the same numbers and differ only in the job.
        ramps.RampDistance = 0.25;
        double length = 0.0;
        bool zigzag = false, onLeadIn = false;
        int count = 0;
        // Only the result is checked: true for the inch job and false for the millimetre one. The
        // variables passed by reference are there because the call needs them.
        EXPECT_EQ(ramps.ComputeRamp(&path, 0.005, 0.001, length, zigzag, count, onLeadIn, false,
                                    utJobContext::InUnits(c.jobInMM)),
                  !c.jobInMM);
    }
}

} // namespace mcSharedRecordsTest
