/*
 * Checks a tool record through hand-made data: unit conversion on copy, rate conversion,
 * validation, the archive form and the settings form. Two builders supply the common input, a
 * record in inches and the exact bytes of a version 5 archive, and the tests alter a single item
 * to reach each edge. Archive bytes go in through Load and come out through Stored, so reading and
 * writing are both held against the same fixture. Validation results are seen through the returned
 * flag, the appended error text, and the boxes or reports that recording objects collect.
 */
#include "mcMachiningTestSupport.h"
#include "support/RecordingSink.h"

#include "machining/mcToolData.h"
#include "util/utDiagnostics.h"
#include "util/utProfile.h"
#include "util/utRecordingHooks.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

namespace mcToolDataTest {

namespace {

// A quarter-inch cutter as a tool database would hold it.
mcToolData QuarterInchData() {
    // This record passes Validate with both flags set, because its rates and depths are positive
    // and both step-overs are below the diameter. Tests rely on that when they spoil one field and
    // expect exactly one message.
    mcToolData data;
    data.InMM = false;
    data.ToolDia = 0.25;
    data.Stepdown = 0.1;
    data.Stepover = 0.1;
    data.ClearStepover = 0.1;
    data.FeedRate = 100.0;
    data.PlungeRate = 30.0;
    data.RateUnits = INCHES_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 3;
    data.SetName("Quarter");
    return data;
}

// The parameter block of one bool "ToolIsLocked" = true, as ParametersSerialize writes it.
QByteArray LockedParameterBlock() {
    // The parameter name is stored as wide text, unlike the tool name, which is 8-bit text.
    return FixtureBytes()
        .I32(1) // parameter block version
        .I32(1) // list version
        .I32(1) // count
        .NewClass("utParameter")
        .I32(2)
        .Wide(QStringLiteral("ToolIsLocked"))
        .I32(2) // UTP_BOOL
        .U8(1);
}

// Version 5 with every item: the quarter-inch data, name "Bit1", clearance 0.05, locked,
// notes "Sharp", group path "Roughing".
QByteArray Version5Fixture() {
    // The order is the format. The clearance step-over comes after the name, not beside the
    // step-over, and the name length 5 counts the four letters of "Bit1" plus its terminator.
    return FixtureBytes()
        .I32(5)
        .U8(0)
        .F64(0.25)
        .F64(0.1)
        .F64(0.1)
        .F64(100.0)
        .F64(30.0)
        .I32(INCHES_MIN)
        .I32(18000)
        .I32(3)
        .I32(5)
        .Text("Bit1")
        .F64(0.05)
        .Append(LockedParameterBlock())
        .Wide(QStringLiteral("Sharp"))
        .Wide(QStringLiteral("Roughing"));
}

// The check for leftover bytes catches a reader that stops early, which the field values alone
// might not show. Exceptions from Serialize pass through to the caller, which the version test
// depends on.
void Load(const QByteArray& bytes, mcToolData& data) {
    Archive ar(bytes, Archive::Mode::Load);
    data.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

} // namespace

TEST(mcToolData, NewRecordIsEmptyInInches) {
    const mcToolData data;
    EXPECT_FALSE(data.InMM);
    EXPECT_EQ(data.ToolDia, 0.0);
    EXPECT_EQ(data.FeedRate, 0.0);
    // The rate units are independent of InMM: a new record measures lengths in inches while its
    // rates are in mm/sec.
    EXPECT_EQ(data.RateUnits, MM_SEC);
    EXPECT_EQ(data.GetName(), nullptr);
    EXPECT_TRUE(data.GetNotes().isEmpty());
    EXPECT_FALSE(data.IsLocked());
}

TEST(mcToolData, InchDataReadsInMillimetresWithRatesLeftInTheirUnits) {
    mcToolData mm;
    // The second argument is the unit wanted in the target, true for millimetres. Lengths are
    // multiplied by 25.4, so 0.25 becomes 6.35 and 0.1 becomes 2.54.
    mm.CopyFrom(QuarterInchData(), true);
    EXPECT_TRUE(mm.InMM);
    EXPECT_NEAR(mm.ToolDia, 6.35, 1e-12);
    EXPECT_NEAR(mm.Stepdown, 2.54, 1e-12);
    EXPECT_NEAR(mm.Stepover, 2.54, 1e-12);
    EXPECT_NEAR(mm.ClearStepover, 2.54, 1e-12);
    // Compared exactly, because rates are carried over without arithmetic. Scaling them here as
    // well would convert them twice once ConvertRate applies RateUnits.
    EXPECT_EQ(mm.FeedRate, 100.0);
    EXPECT_EQ(mm.PlungeRate, 30.0);
    EXPECT_EQ(mm.RateUnits, INCHES_MIN);
    EXPECT_STREQ(mm.GetName(), "Quarter");
    EXPECT_EQ(mm.SpindleSpeed, 18000);
    EXPECT_EQ(mm.ToolNumber, 3);
    // The rates in millimetre terms go through the rate units.
    EXPECT_NEAR(mcToolData::ConvertRate(mm.FeedRate, mm.RateUnits, MM_MIN), 2540.0, 1e-9);
    // 30 inches/min is 762 mm/min, and divided by 60 that is 12.7 mm/sec.
    EXPECT_NEAR(mcToolData::ConvertRate(mm.PlungeRate, mm.RateUnits, MM_SEC), 12.7, 1e-9);
}

TEST(mcToolData, MillimetresToInchesAndBackIsExact) {
    // The tolerances allow for rounding in the division and multiplication by 25.4. For example,
    // 6.35 goes to 0.25 and returns to 6.35.
    for (double dia : {0.1, 3.175, 6.0, 6.35, 12.7, 25.0, 2500.0}) {
        mcToolData mm;
        mm.InMM = true;
        mm.ToolDia = dia;
        mm.Stepdown = dia / 3.0;
        mm.Stepover = dia * 0.4;
        mm.ClearStepover = dia * 0.45;
        mcToolData inch, back;
        inch.CopyFrom(mm, false);
        EXPECT_FALSE(inch.InMM);
        EXPECT_NEAR(inch.ToolDia, dia / 25.4, 1e-12);
        back.CopyFrom(inch, true);
        EXPECT_NEAR(back.ToolDia, mm.ToolDia, 1e-9) << dia;
        EXPECT_NEAR(back.Stepdown, mm.Stepdown, 1e-9) << dia;
        EXPECT_NEAR(back.Stepover, mm.Stepover, 1e-9) << dia;
        EXPECT_NEAR(back.ClearStepover, mm.ClearStepover, 1e-9) << dia;
    }
}

TEST(mcToolData, CopyIntoTheSameUnitChangesNoNumber) {
    const mcToolData source = QuarterInchData();
    mcToolData copy;
    // Source and target are both in inches, so the numbers must arrive bit for bit; a detour
    // through millimetres could disturb the last digits.
    copy.CopyFrom(source, false);
    EXPECT_EQ(copy.ToolDia, 0.25);
    EXPECT_EQ(copy.Stepdown, 0.1);
    EXPECT_EQ(copy.ClearStepover, 0.1);
    // Copying a record onto itself must keep the name. An implementation that dropped the old name
    // before reading the source would lose it here.
    copy.CopyFrom(copy, false);
    EXPECT_EQ(copy.ToolDia, 0.25);
    EXPECT_STREQ(copy.GetName(), "Quarter");
}

TEST(mcToolData, CopyFromRecordWithoutNameDropsTheName) {
    mcToolData named = QuarterInchData();
    mcToolData unnamed;
    unnamed.SetNotes(QStringLiteral("n"));
    unnamed.SetGroupPath(QStringLiteral("g"));
    unnamed.SetLocked(true);
    // A missing name replaces the existing one instead of leaving "Quarter" behind, while notes,
    // group path and lock state are taken over even though the units change.
    named.CopyFrom(unnamed, true);
    EXPECT_EQ(named.GetName(), nullptr);
    EXPECT_EQ(named.GetNotes(), QStringLiteral("n"));
    EXPECT_EQ(named.GetGroupPath(), QStringLiteral("g"));
    EXPECT_TRUE(named.IsLocked());
}

TEST(mcToolData, FeedRatesConvertBetweenEveryUnit) {
    struct Case {
        const char* name;
        double rate;
        int from, to;
        double expected;
    };
    // Expected values follow from 25.4 mm to the inch, 12 inches to the foot and 60 seconds to the
    // minute: 1 inch/sec is 25.4 * 60 = 1524 mm/min. If either unit is unknown, the rate comes
    // back unchanged.
    const Case cases[] = {
        {"mm/min to mm/sec", 600.0, MM_MIN, MM_SEC, 10.0},
        {"m/min to mm/min", 2.0, METRES_MIN, MM_MIN, 2000.0},
        {"inches/sec to mm/min", 1.0, INCHES_SEC, MM_MIN, 1524.0},
        {"inches/min to mm/min", 100.0, INCHES_MIN, MM_MIN, 2540.0},
        {"feet/min to inches/min", 10.0, FEET_MIN, INCHES_MIN, 120.0},
        {"feet/min to mm/min", 10.0, FEET_MIN, MM_MIN, 3048.0},
        {"mm/min to inches/sec", 600.0, MM_MIN, INCHES_SEC, 0.3937007874015748},
        {"mm/sec to inches/min", 5.0, MM_SEC, INCHES_MIN, 11.811023622047244},
        {"same units", 123.0, FEET_MIN, FEET_MIN, 123.0},
        {"unknown source unit", 77.0, 7, MM_MIN, 77.0},
        {"unknown target unit", 77.0, MM_MIN, -1, 77.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(mcToolData::ConvertRate(c.rate, c.from, c.to), c.expected, 1e-9) << c.name;
        // Only known units are converted back, since an unknown one passes the rate through and a
        // round trip would prove nothing.
        if (mcToolData::IsValidRateUnits(c.from) && mcToolData::IsValidRateUnits(c.to)) {
            EXPECT_NEAR(mcToolData::ConvertRate(mcToolData::ConvertRate(c.rate, c.from, c.to), c.to, c.from),
                        c.rate, 1e-9)
                << c.name;
        }
    }
}

TEST(mcToolData, RateUnitsTexts) {
    const char* texts[] = {"mm/sec", "mm/min", "m/min", "inches/sec", "inches/min", "feet/min"};
    mcToolData data;
    // The unit value is used as the index into texts, so the constants must run without gaps from
    // MM_SEC to FEET_MIN in the order of that array.
    for (int units = MM_SEC; units <= FEET_MIN; ++units) {
        data.RateUnits = units;
        EXPECT_EQ(data.GetRateUnitsText(), QString::fromLatin1(texts[units]));
    }
    data.RateUnits = 7;
    EXPECT_EQ(data.GetRateUnitsText(), QStringLiteral("?"));
    data.RateUnits = -1;
    EXPECT_EQ(data.GetRateUnitsText(), QStringLiteral("?"));
}

TEST(mcToolData, ValidateChecksInOrderAndReportsInOneBox) {
    const QString diameter = QStringLiteral("Diameter must be greater than 0.0\n");
    const QString passDepth = QStringLiteral("Pass depth must be greater than 0.0\n");
    const QString stepover =
        QStringLiteral("Stepover must be greater than zero and less than the tool diameter\n");
    const QString clearance =
        QStringLiteral("Clearance stepover must be greater than zero and less than the tool diameter\n");
    const QString feed = QStringLiteral("Feed rate must be greater than 0.0\n");
    const QString plunge = QStringLiteral("Plunge rate must be greater than 0.0\n");
    const QString spindle = QStringLiteral("Spindle speed must be greater than 0\n");

    // Created before the first Validate call, so that boxes raised through the default sink are
    // collected in hooks.boxes and can be counted.
    utRecordingHooks hooks;
    mcToolData zero;
    QString errors = QStringLiteral("before\n");
    EXPECT_FALSE(zero.Validate(&utDefaultDiagnosticSink(), true, true, &errors));
    // Messages are appended, so the earlier text stays in front. ClearStepover is zero too, yet
    // its message is absent: when the step-over has failed, the clearance step-over is not
    // reported as well.
    EXPECT_EQ(errors, QStringLiteral("before\n") + diameter + passDepth + stepover + feed + plunge + spindle);
    // Six failures in one call give one box, not six.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].style, 0x80u);
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(
        QStringLiteral("<h2><font color='maroon'>Tool data is invalid ...</font></h2><br><hr><br>\n")));
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(spindle));

    mcToolData good = QuarterInchData();
    good.Stepover = good.ToolDia; // equal to the diameter passes
    good.ClearStepover = good.ToolDia;
    errors.clear();
    EXPECT_TRUE(good.Validate(&utDefaultDiagnosticSink(), true, true, &errors));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(hooks.boxes.size(), 1u);

    // 0.251 against a diameter of 0.25 is just over the limit. With a null sink the result and the
    // error text are still delivered, but no box appears.
    good.Stepover = good.ToolDia + 0.001;
    EXPECT_FALSE(good.Validate(nullptr, true, true, &errors));
    EXPECT_EQ(errors, stepover);

    good.Stepover = 0.1;
    // The step-over is valid again, so the clearance step-over is the only failure. The text has
    // to be cleared first because Validate appends to it.
    good.ClearStepover = 0.0;
    errors.clear();
    EXPECT_FALSE(good.Validate(nullptr, true, true, &errors));
    EXPECT_EQ(errors, clearance);
    errors.clear();
    // ClearStepover is still 0.0 in this call and the next, and both pass: it is checked only when
    // both flags are true.
    EXPECT_TRUE(good.Validate(nullptr, true, false, &errors));
    EXPECT_TRUE(good.Validate(nullptr, false, true, &errors));
    EXPECT_EQ(hooks.boxes.size(), 1u);
}

TEST(mcToolData, ValidateReportsToTheGivenSinkWithTheBoxText) {
    utRecordingHooks hooks;
    const mcToolData zero;
    RecordingSink sink;
    QString errors;
    EXPECT_FALSE(zero.Validate(sink, true, true, &errors));
    EXPECT_TRUE(hooks.boxes.empty());
    ASSERT_EQ(sink.Ids(), QStringList{QStringLiteral("ToolDataInvalid")});
    // The report carries the error list as its single argument. It equals errors because that
    // string was empty before the call.
    EXPECT_EQ(sink.reports[0].arguments, QStringList{errors});
    EXPECT_EQ(sink.reports[0].style, 0x80u);

    // The error string may be left out; the box still gets the full text, identical to the one the
    // other sink received.
    EXPECT_FALSE(zero.Validate(&utDefaultDiagnosticSink(), true, true));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, sink.reports[0].text);
    EXPECT_TRUE(QuarterInchData().Validate(sink, true, false));
    EXPECT_EQ(sink.reports.size(), 1u) << "a valid record reports nothing";
}

TEST(mcToolData, Version5FixtureReadsAndWritesBack) {
    mcToolData data;
    Load(Version5Fixture(), data);
    EXPECT_FALSE(data.InMM);
    EXPECT_EQ(data.ToolDia, 0.25);
    EXPECT_EQ(data.Stepdown, 0.1);
    EXPECT_EQ(data.Stepover, 0.1);
    EXPECT_EQ(data.FeedRate, 100.0);
    EXPECT_EQ(data.PlungeRate, 30.0);
    EXPECT_EQ(data.RateUnits, INCHES_MIN);
    EXPECT_EQ(data.SpindleSpeed, 18000);
    EXPECT_EQ(data.ToolNumber, 3);
    EXPECT_STREQ(data.GetName(), "Bit1");
    // 0.05 differs from the step-over of 0.1, which shows that the stored value was read and not
    // derived from the step-over, as happens for version 1.
    EXPECT_EQ(data.ClearStepover, 0.05);
    EXPECT_TRUE(data.IsLocked());
    EXPECT_EQ(data.GetNotes(), QStringLiteral("Sharp"));
    EXPECT_EQ(data.GetGroupPath(), QStringLiteral("Roughing"));

    // Comparing with hand-built bytes catches a mistake made alike in reading and writing, which a
    // plain save and reload would hide.
    EXPECT_EQ(Stored([&](Archive& ar) { data.Serialize(ar); }), Version5Fixture());
}

TEST(mcToolData, NameIsStoredAsEightBitTextWithItsTerminator) {
    mcToolData data;
    data.SetName("V\xC3\xA9"); // UTF-8 of "Vé": three bytes
    const QByteArray bytes = Stored([&](Archive& ar) { data.Serialize(ar); });
    // version, InMM, five doubles, three ints, then the name length and bytes.
    const qsizetype nameAt = 4 + 1 + 5 * 8 + 3 * 4;
    // The name length sits at offset 57. It is 4, three UTF-8 bytes plus the terminator, so it
    // counts bytes and not characters; the eight bytes compared are the length and the text.
    EXPECT_EQ(bytes.mid(nameAt, 8), FixtureBytes().I32(4).Text("V\xC3\xA9").Bytes());

    mcToolData unnamed;
    const QByteArray noName = Stored([&](Archive& ar) { unnamed.Serialize(ar); });
    EXPECT_EQ(noName.mid(nameAt, 4), FixtureBytes().I32(0).Bytes());
    mcToolData back;
    // The preset name proves that a stored length of 0 clears the name instead of leaving the old
    // one.
    back.SetName("old");
    Load(noName, back);
    EXPECT_EQ(back.GetName(), nullptr);
}

TEST(mcToolData, Version1RecordTakesClearStepoverFromStepover) {
    // A version 1 record ends with the name, here of length 0, and has no clearance step-over,
    // parameters, notes or group path.
    const QByteArray v1 = FixtureBytes()
                              .I32(1)
                              .U8(1)
                              .F64(6.0)
                              .F64(2.0)
                              .F64(2.5)
                              .F64(1000.0)
                              .F64(300.0)
                              .I32(MM_MIN)
                              .I32(12000)
                              .I32(1)
                              .I32(0);
    mcToolData data;
    // Set beforehand to show that loading leaves alone what the old record does not contain.
    data.SetNotes(QStringLiteral("kept"));
    Load(v1, data);
    EXPECT_TRUE(data.InMM);
    EXPECT_EQ(data.ClearStepover, 2.5);
    EXPECT_EQ(data.GetName(), nullptr);
    EXPECT_EQ(data.GetNotes(), QStringLiteral("kept"));
    EXPECT_FALSE(data.IsLocked());
}

TEST(mcToolData, BadArchivesAreRefused) {
    mcToolData data;
    QByteArray v6 = Version5Fixture();
    // The version is stored first, so byte 0 turns 5 into 6 while the rest remains a well-formed
    // record. Only the version can then be the cause of the refusal.
    v6[0] = 6;
    try {
        Load(v6, data);
        FAIL() << "version 6 was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcToolData::Serialize - wrong version");
    }

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Builds a version 1 record that is sound except for the two values passed in, so each case
    // fails for one reason.
    auto head = [](int32_t rateUnits, int32_t nameLength) {
        return FixtureBytes()
            .I32(1)
            .U8(1)
            .F64(6.0)
            .F64(2.0)
            .F64(2.5)
            .F64(1000.0)
            .F64(300.0)
            .I32(rateUnits)
            .I32(12000)
            .I32(1)
            .I32(nameLength);
    };
    // Rate units 6 and -1 lie just outside the valid range. The length 1 << 30 promises about a
    // billion bytes with none following, while "AB" with length 2 fits the archive but does not
    // end in a zero byte.
    const Case cases[] = {
        {"rate units 6", head(6, 0)},
        {"rate units -1", head(-1, 0)},
        {"negative name length", head(MM_MIN, -1)},
        {"name longer than the archive", head(MM_MIN, 1 << 30)},
        {"name without terminator", head(MM_MIN, 2).U8('A').U8('B')},
    };
    for (const Case& c : cases) {
        mcToolData bad;
        Archive ar(c.bytes, Archive::Mode::Load);
        EXPECT_THROW(bad.Serialize(ar), ArchiveError) << c.name;
    }
}

TEST(mcToolData, EveryTruncationFails) {
    // Each call starts with a new record, so values from an earlier attempt cannot hide a failed
    // read.
    ExpectEveryTruncationFails(Version5Fixture(), [](Archive& ar) {
        mcToolData data;
        data.Serialize(ar);
    });
}

TEST(mcToolData, SettingsKeepTheTenNumbers) {
    // Qt's test mode redirects the standard paths, and it has to be on before the first profile
    // access to keep the user's own settings out of the test.
    QStandardPaths::setTestModeEnabled(true);
    const QString section = QStringLiteral("ToolDbTestCuttingData");
    mcToolData mm;
    mm.CopyFrom(QuarterInchData(), true);
    mm.SaveToProfile(section);

    mcToolData loaded;
    // The name is not among the stored settings, so loading must leave it as it was.
    loaded.SetName("untouched");
    loaded.LoadFromProfile(section);
    EXPECT_TRUE(loaded.InMM);
    EXPECT_NEAR(loaded.ToolDia, 6.35, 1e-9);
    EXPECT_NEAR(loaded.Stepdown, 2.54, 1e-9);
    EXPECT_NEAR(loaded.ClearStepover, 2.54, 1e-9);
    EXPECT_EQ(loaded.FeedRate, 100.0);
    EXPECT_EQ(loaded.PlungeRate, 30.0);
    EXPECT_EQ(loaded.RateUnits, INCHES_MIN);
    EXPECT_EQ(loaded.SpindleSpeed, 18000);
    EXPECT_EQ(loaded.ToolNumber, 3);
    EXPECT_STREQ(loaded.GetName(), "untouched");

    // Without a stored clearance step-over the step-over read serves.
    const QString older = QStringLiteral("ToolDbTestOlderData");
    // Only the step-over is written. The diameter has no stored value and keeps its preset 4.0,
    // whereas the clearance step-over gives up its preset 9.0 for the 1.5 just read, so the
    // step-over has to be read first.
    utWriteProfileDouble(older, QStringLiteral("Stepover"), 1.5);
    mcToolData partial;
    partial.ToolDia = 4.0;
    partial.ClearStepover = 9.0;
    partial.LoadFromProfile(older);
    EXPECT_EQ(partial.ToolDia, 4.0);
    EXPECT_EQ(partial.Stepover, 1.5);
    EXPECT_EQ(partial.ClearStepover, 1.5);
}

} // namespace mcToolDataTest
