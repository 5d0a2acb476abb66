/*
 * Tests how a post-processor turns values into program text. A bracketed format string gives a
 * variable its short name, output flag, prefix, number field and optional scale, and asking for
 * the text of a value applies them. A line joins literals, single characters and references to
 * such variables, and a modal variable compares its text with the one last written, so that a
 * repeated one is left out. Variables are built on a registry, which is also told of values that
 * cannot be written, so the registry is created before them.
 */
#include "machining/mcPP_Line.h"
#include "machining/mcPP_MasterNumericVariable.h"
#include "machining/mcPP_MasterStringVariable.h"
#include "machining/mcPP_NumberFormat.h"
#include "machining/mcPP_PostVariables.h"
#include "machining/mcPP_VariableRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mcPP_VariablesTest {

namespace {

// Takes a whole bracketed format, not a bare number field, so prefix and scale are covered along
// with the digits. Each call has its own registry, so no case sees another's state.
std::string Format(const char* format, double value) {
    mcPP_VariableRegistry registry;
    mcPP_MasterNumericVariable variable(registry, "X_POSITION", format);
    variable.SetValue(value);
    return variable.GetText();
}

struct FormatCase {
    const char* format;
    double value;
    const char* text;
};

} // namespace

// The parts between the bars are short name, flag, prefix, number field and an optional scale that
// multiplies the value first: 1.0 with scale 25.4 gives 25.400. The width counts sign and point,
// so -5.0 in 08.3 becomes -005.000, eight characters.
TEST(mcPP_NumberFormat, WritesValuesAsTheFormatSays) {
    const FormatCase cases[] = {
        {"[X|A||1.3]", 12.3456, "12.346"},
        {"[X|A||1.3]", -0.0004, "0.000"}, // a rounded zero has no sign
        {"[X|A||1.3]", -0.4, "-0.400"},
        {"[X|A||1.0]", -0.4, "-0"},        // without decimals the sign stays
        {"[X|A||1,3]", 12.3456, "12,346"}, // decimal comma
        {"[X|A|X|1.3]", 5.0, "X5.000"},
        {"[X|A| X|1.2]", 5.0, " X5.00"},
        {"[X|A||1.3|-1]", 5.0, "-5.000"}, // scale
        {"[X|A||1.3|25.4]", 1.0, "25.400"},
        {"[X|A||+1.3]", 5.0, "+5.000"},
        {"[X|A||+1.3]", -0.0001, "+0.000"},
        {"[X|A||08.3]", -5.0, "-005.000"},
        {"[X|A||8.3]", 5.0, "   5.000"},
        {"[X|A||-8.3]", 5.0, "5.000   "},
        {"[X|A|| 1.1]", 5.0, " 5.0"},
        {"[X|A||#1.0]", 5.0, "5."},
        {"[X|A||1]", 1.5, "1.500000"}, // no point: six decimals, as %f
        {"[X|A||1.10]", 0.1, "0.1000000000"},
        {"[X|A||1.3]", 1e31, "0.000"}, // beyond +/-1e30 (and reported, see below)
        {"[X|A||1.0]", 2.5, "2"},      // ties to even, as printf
        {"[X|A||1.0]", 3.5, "4"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Format(c.format, c.value), c.text) << c.format << " " << c.value;
}

// Holds the two writers against each other: Write fills a character buffer and serves as the
// reference, WriteShort builds prefix and number directly in two words.
TEST(mcPP_NumberFormat, ShortTextsAreTheWrittenTextsAsWords) {
    // Every flag, widths around the text's own length, no decimals to ten, after prefixes up to
    // the short text's whole size; values with signs, rounded zeros, ties and many digits.
    const char* const fields[] = {"1.3",   ".3",    "1.0",   "1",         "6.1",   "3.1",  "1.10", "+1.3",
                                  " 1.2",  "08.3",  "-8.3",  "8.3",       "#1.0",  "#5.0", "1,3",  "+09,2",
                                  "- 7.1", "016.3", "-16.0", "+-#0 12.4", "20.10", "2.0",  "+06.0"};
    // Chosen for their edges: 2.5 and 0.125 are exact in binary and so true ties at no and at two
    // decimals, 5e-324 is the smallest positive double, and 1e12 outgrows the short text at many
    // precisions.
    const double values[] = {0.0,   -0.0,   12.3456, -12.3456, -0.0004, -0.04,       0.5,         2.5,
                             -2.5,  0.125,  99990.0, -1.499,   1e7,     -98765.4321, 123456789.0, 1e12,
                             -1e14, 5e-324, 0.0005,  7.0,      -7.0,    1234.5678,   33.3335};
    // Fifteen characters leave room for one more: 7.0 without decimals still fits as 7, while -7.0
    // needs two characters and does not. Sixteen leave no room at all.
    const std::string prefixes[] = {"", "X", " Z", "XYZ", std::string(15, 'P'), std::string(16, 'P')};
    for (const char* field : fields) {
        // Dereferenced unchecked, so a field added to the list must be one that Parse accepts.
        const mcPP_NumberFormat format = *mcPP_NumberFormat::Parse(field);
        for (const std::string& prefix : prefixes)
            for (const double value : values) {
                // The first 64 characters are for the prefix, at most 16 here, and the rest holds
                // the longest number text. A longer prefix in the list needs a larger buffer.
                char buffer[64 + mcPP_NumberFormat::kMaxText];
                std::copy(prefix.begin(), prefix.end(), buffer);
                // Write returns the end of what it wrote, so the string runs from the prefix's
                // first character to the number's last.
                const std::string written(buffer, format.Write(value, buffer + prefix.size()));
                mcShortText words;
                words.words[0] = words.words[1] = ~uint64_t(0); // no trace of these may stay
                const bool isShort = format.WriteShort(value, mcShortText::From(prefix), words);
                SCOPED_TRACE(std::string(field) + " '" + prefix + "' " + std::to_string(value));
                // The limit applies to prefix and number together, and the answer must be exact
                // both ways: a refusal of a text that fits fails as well.
                EXPECT_EQ(isShort, written.size() <= mcShortText::kMaxSize) << written;
                if (isShort) {
                    EXPECT_EQ(words.View(), written);
                    // View alone would not show leftovers after the text's end. Comparing whole
                    // texts does, and modal output relies on such comparisons to tell whether a
                    // text has changed.
                    EXPECT_TRUE(words == mcShortText::From(written)) << "zeros past the end";
                }
            }
    }
}

TEST(mcPP_NumberFormat, RefusesNumberFieldsThatAreNotFlagsWidthAndPrecision) {
    // Width ends at 20 and precision at 10, so 21.3 and 1.11 are just outside. Conversion letters,
    // percent signs and stars are refused, as is anything after the precision, even a space.
    for (const char* field : {"", "%1.3", "1.3f", "1.3%s", "%n", "21.3", "1.11", "100.3", "1.3.2", "1.3 ",
                              "*.3", "1.*", "l1.3", "1.3e", "1..3"})
        EXPECT_FALSE(mcPP_NumberFormat::Parse(field).has_value()) << '"' << field << '"';
    // Width and decimals may each be missing, a flag may come in any order, and a point with no
    // digits after it is accepted.
    for (const char* field : {"1.3", "20.10", "-+ 0#20.10", ".3", "1", "1,3", "1."})
        EXPECT_TRUE(mcPP_NumberFormat::Parse(field).has_value()) << '"' << field << '"';
}

// Such a value still yields a text, a plain zero, so the text alone does not reveal the problem;
// the registry's pointer to the variable does.
TEST(mcPP_NumberFormat, ValuesBeyondTheLimitOrNotNumbersAreReported) {
    for (double bad : {1e31, -1e31, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // A fresh registry for each value, so a report left by the one before cannot pass for this
        // one's.
        mcPP_VariableRegistry registry;
        mcPP_MasterNumericVariable variable(registry, "Z_POSITION", "[Z|A||1.3]");
        variable.SetValue(bad);
        EXPECT_EQ(variable.GetText(), "0.000");
        EXPECT_EQ(registry.GetInvalidValue(), &variable) << bad;
    }
    mcPP_VariableRegistry registry;
    // The scale of 1e20 takes 1e11 to 1e31, beyond the limit, and 1e10 to 1e30, which is exactly
    // on it and still written.
    mcPP_MasterNumericVariable variable(registry, "Z_POSITION", "[Z|A||1.3|1e20]");
    variable.SetValue(1e11); // the scaled value counts
    variable.GetText();
    EXPECT_EQ(registry.GetInvalidValue(), &variable);
    variable.SetValue(1e10);
    // Cleared before the text is asked for, so that the final check sees only what writing 1e30
    // reports.
    registry.ClearInvalidValue();
    // 1e30 is written as printf writes it: the double's exact digits.
    EXPECT_EQ(variable.GetText(), "1000000000000000019884624838656.000");
    EXPECT_EQ(registry.GetInvalidValue(), nullptr);
}

// SetFormat answers with the message of the first check that fails, or with an empty text on
// success. Several cases break more than one rule, so changing the order of the checks changes the
// expected messages.
TEST(mcPP_MasterNumericVariable, FormatMessagesInTheirOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"X|A||1.3]", kFormatNoOpening},
        {"[X|A||1.3", kFormatNoClosing},
        {"[XA1.3]", kFormatNoBar},
        {"[|A||1.3]", kFormatInvalidName},
        {"[X|B||1.3]", kFormatBadFlag},
        {"[X|]", kFormatBadFlag},
        {"[X|AA||1.3]", kFormatNoBarAfterFlag},
        {"[X|A|1.3]", kFormatNoBarAfterPrefix},
        {"[X|A||1.3|abc]", kFormatInvalidScale},
        {"[X|A||1.3|0]", kFormatInvalidScale},
        {"[X|A|||abc]", kFormatInvalidScale}, // the scale is checked before the number
        {"[X|A|||2]", kFormatInvalidNumber},
        {"[X|A||%s]", kFormatInvalidNumber},
    };
    for (const auto& [format, message] : cases) {
        mcPP_VariableRegistry registry;
        // Starts from a valid format, so that there is a short name to keep when the next one is
        // refused.
        mcPP_MasterNumericVariable variable(registry, "X_POSITION", "[X|A||1.3]");
        EXPECT_EQ(variable.SetFormat(format), message) << format;
        EXPECT_EQ(variable.GetShortName(), "X") << "a refused format changes nothing";
    }
}

TEST(mcPP_MasterNumericVariable, FormatGivesShortNameFlagPrefixAndScale) {
    mcPP_VariableRegistry registry;
    mcPP_MasterNumericVariable variable(registry, "X_POSITION", "[X|A||1.3]");
    // Replaces name, flag and prefix together: the variable was always written under X and is now
    // modal under XP.
    EXPECT_TRUE(variable.SetFormat("[XP|C| X|1.2]").empty());
    EXPECT_EQ(variable.GetShortName(), "XP");
    EXPECT_FALSE(variable.IsAlwaysOutput());
    variable.SetValue(3.14159);
    EXPECT_EQ(variable.GetText(), " X3.14");
    // The letters count in either case, and each flag has a sign of equal meaning: @ for always, #
    // for modal.
    for (const char* flag : {"a", "@"}) {
        EXPECT_TRUE(variable.SetFormat(std::string("[X|") + flag + "||1.3]").empty());
        EXPECT_TRUE(variable.IsAlwaysOutput());
    }
    for (const char* flag : {"c", "#"}) {
        EXPECT_TRUE(variable.SetFormat(std::string("[X|") + flag + "||1.3]").empty());
        EXPECT_FALSE(variable.IsAlwaysOutput());
    }
}

// GetString returns the text, sets the flag to whether it needs writing, and counts as the writing
// itself, so a second call at once reports no change. The steps below build on each other's last
// written text and cannot be reordered.
TEST(mcPP_MasterNumericVariable, ModalValueIsWrittenWhenItsTextDiffersFromTheLastWritten) {
    mcPP_VariableRegistry registry;
    mcPP_MasterNumericVariable z(registry, "Z_POSITION", "[Z|C||1.3]");
    bool changed = false;
    z.SetValue(1.0);
    EXPECT_EQ(z.GetString(changed, 0), "1.000");
    EXPECT_TRUE(changed);
    z.GetString(changed, 0);
    EXPECT_FALSE(changed);
    // Set twice before it is written: still pending.
    z.SetValue(2.0);
    // This call changes nothing in the value, but 1.000 is still the last written text, so the
    // 2.000 remains due.
    z.SetValue(2.0);
    z.GetString(changed, 0);
    EXPECT_TRUE(changed);
    // A new value that writes the same text is not repeated ...
    z.SetValue(2.0001);
    z.GetString(changed, 0);
    EXPECT_FALSE(changed);
    // ... unless marked changed, or after the start of a new file.
    z.MarkChanged();
    z.GetString(changed, 0);
    EXPECT_TRUE(changed);
    // The call before has just written 2.000, so only forgetting it can make the same text due
    // again.
    z.ForgetWritten();
    z.GetString(changed, 0);
    EXPECT_TRUE(changed);
    // Away and back before writing: nothing to write.
    z.SetValue(5.0);
    // The 5.000 was never asked for, so the last written text is still 2.000.
    z.SetValue(2.0);
    z.GetString(changed, 0);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(z.SetValue(2.0)) << "SetValue answers whether the value changed";
    EXPECT_TRUE(z.SetValue(2.5));
}

TEST(mcPP_MasterNumericVariable, ShortAndLongTextsAreComparedAndWrittenAlike) {
    // Texts of up to 16 bytes are held as words, longer ones as strings: a modal value moving
    // across that size, and a prefix longer than it, write and compare as texts do.
    struct Step {
        double value;
        const char* line; // what the line writes
    };
    struct Case {
        std::string format;
        std::vector<Step> steps;
    };
    // With the two characters of the prefix, 9999999999.000 makes 16 bytes and just fits the
    // words, 99999999999.000 makes 17 and does not. The steps cross that size in both directions,
    // and repeat a text on either side of it.
    const Case cases[] = {
        {"[Z|C| Z|1.3]",
         {{1.0, "G1 Z1.000"},
          {1.0004, "G1"},
          {123456789012.0, "G1 Z123456789012.000"},
          {123456789012.0001, "G1"},
          {9999999999.0, "G1 Z9999999999.000"},
          {9999999999.0, "G1"},
          {99999999999.0, "G1 Z99999999999.000"},
          {-0.0001, "G1 Z0.000"},
          {0.0, "G1"},
          {-0.4, "G1 Z-0.400"}}},
        {"[Z|C| VERY_LONG_PREFIX=|1.1]",
         {{1.0, "G1 VERY_LONG_PREFIX=1.0"}, {1.01, "G1"}, {-2.0, "G1 VERY_LONG_PREFIX=-2.0"}}},
        {"[Z|A| Z|1.0]",
         {{5.0, "G1 Z5"}, {5.0, "G1 Z5"}, {1e15, "G1 Z1000000000000000"}, {1e15, "G1 Z1000000000000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        mcPP_VariableRegistry registry;
        mcPP_MasterNumericVariable z(registry, "Z_POSITION", "[Z|C||1.3]");
        // Set after construction so that a mistyped format in the table stops the test with a
        // message.
        ASSERT_TRUE(z.SetFormat(c.format).empty());
        mcPP_Line line;
        line.Append(std::make_unique<mcPP_ConstantVariable>("G1"));
        line.Append(std::make_unique<mcPP_InstanceVariable>(&z));
        line.Append(std::make_unique<mcPP_CharVariable>(10));
        mcTextBuffer out;
        std::string expected;
        mcPP_NumberText previous;
        for (const Step& step : c.steps) {
            z.SetValue(step.value);
            // Asking for the text this way does not count as writing it; otherwise the line below
            // would leave every modal value out.
            const std::string text = z.GetText();
            // A copy of the held text equals it until the text changes.
            EXPECT_EQ(z.GetFormatted() == previous, text == previous.String()) << text;
            // Copied only after the comparison, which needs the text of the step before.
            previous.CopyFrom(z.GetFormatted());
            EXPECT_EQ(previous.String(), text);
            line.Write(out, false, 0);
            expected += step.line;
            expected += '\n';
        }
        EXPECT_EQ(out.View(), expected);
    }
}

// Carriage returns vanish, empty lines between others are dropped, and a final line feed adds no
// line. Yet an empty or null value still counts as one line, and other control characters become
// spaces.
TEST(mcPP_MasterStringVariable, MultiLineValuesSplitAtLineFeeds) {
    mcPP_VariableRegistry registry;
    mcPP_MasterStringVariable notes(registry, "FILE_NOTES", "FILE_NOTES", true);
    notes.SetValue("one\r\ntwo");
    EXPECT_EQ(notes.GetLines(), (std::vector<std::string>{"one", "two"}));
    notes.SetValue("one\n\ntwo");
    EXPECT_EQ(notes.GetLines(), (std::vector<std::string>{"one", "two"}));
    notes.SetValue("");
    EXPECT_EQ(notes.GetLines(), (std::vector<std::string>{""}));
    notes.SetValue(nullptr);
    EXPECT_EQ(notes.GetNumLines(), 1);
    notes.SetValue("a\tb\x1b[0m\n");
    EXPECT_EQ(notes.GetLines(), (std::vector<std::string>{"a b [0m"}));
    bool changed = false;
    notes.SetValue("one\ntwo");
    // Lines are numbered from 0, and an index past the last one gives an empty text.
    EXPECT_EQ(notes.GetString(changed, 1), "two");
    EXPECT_EQ(notes.GetString(changed, 2), "");
}

// Each control character becomes one space, hence two after the bracket for the carriage return
// and line feed. Kept as they are, they would put the rest of a name on a program line of its own,
// where it reads as a command.
TEST(mcPP_MasterStringVariable, SingleLineValuesLoseControlCharacters) {
    mcPP_VariableRegistry registry;
    mcPP_MasterStringVariable name(registry, "TOOLPATH_NAME", "TOOLPATH_NAME");
    name.SetValue("Pocket)\r\nG0 Z-50\n(");
    EXPECT_EQ(name.GetLines(), (std::vector<std::string>{"Pocket)  G0 Z-50 ("}));
    EXPECT_EQ(name.GetValue(), "Pocket)\r\nG0 Z-50\n(") << "the value itself is kept";
}

// Each pair replaces its first character by its second over the whole text, and the next pair
// works on that result: abc becomes bbc by the first pair and aac by the second.
TEST(mcPP_MasterStringVariable, SubstitutionPairsApplyInOrder) {
    mcPP_VariableRegistry registry;
    mcPP_MasterStringVariable name(registry, "TOOLPATH_NAME", "TOOLPATH_NAME");
    name.SetValue("abc");
    name.SetSubstitution("abba");
    EXPECT_EQ(name.GetLines().front(), "aac");
    name.SetSubstitution("xyz"); // odd length: ignored
    EXPECT_EQ(name.GetSubstitution(), "abba");
    name.SetSubstitution("(<)>");
    name.SetValue("a (b) c");
    EXPECT_EQ(name.GetLines().front(), "a <b> c");
    // Null removes the pairs. The text is derived again from the value kept, so the original
    // brackets return without setting it anew.
    name.SetSubstitution(nullptr);
    EXPECT_EQ(name.GetLines().front(), "a (b) c");
}

TEST(mcPP_Line, WritesChangedAlwaysAndForcedPieces) {
    mcPP_VariableRegistry registry;
    mcPP_MasterNumericVariable x(registry, "X_POSITION", "[X|A|X|1.1]");
    mcPP_MasterNumericVariable z(registry, "Z_POSITION", "[Z|C| Z|1.1]");
    mcPP_MasterStringVariable notes(registry, "FILE_NOTES", "FILE_NOTES", true);
    mcPP_Line line;
    line.Append(std::make_unique<mcPP_ConstantVariable>("G1 "));
    line.Append(std::make_unique<mcPP_InstanceVariable>(&x));
    line.Append(std::make_unique<mcPP_InstanceVariable>(&z));
    line.Append(std::make_unique<mcPP_CharVariable>(10));
    x.SetValue(1);
    z.SetValue(2);
    mcTextBuffer out;
    // The count returned includes the line feed: 3 for the literal, 4 for X1.0, 5 for the modal
    // piece with its space, and 1.
    EXPECT_EQ(line.Write(out, false, 0), 13);
    line.Write(out, false, 0);
    // The second argument forces modal pieces out although their text has not changed.
    line.Write(out, true, 0);
    EXPECT_EQ(out.View(), "G1 X1.0 Z2.0\nG1 X1.0\nG1 X1.0 Z2.0\n");
    EXPECT_EQ(line.Render(7), "G1 X1.0");

    mcPP_Line notesLine;
    notesLine.Append(std::make_unique<mcPP_ConstantVariable>("("));
    notesLine.Append(std::make_unique<mcPP_InstanceVariable>(&notes));
    notesLine.Append(std::make_unique<mcPP_ConstantVariable>(")"));
    notes.SetValue("a\nb\nc");
    EXPECT_EQ(notesLine.GetNumLines(), 3);
    notes.SetValue("a");
    EXPECT_EQ(notesLine.GetNumLines(), 1) << "a multi-line value is counted again on each use";
}

// The marker counts only at the very start of the first literal and is not part of the command;
// neither is the line feed piece that follows.
TEST(mcPP_Line, ScriptCommandIsTheRestOfTheFirstLiteral) {
    mcPP_Line line;
    line.Append(std::make_unique<mcPP_ConstantVariable>("<!>OutputLine('x')"));
    line.Append(std::make_unique<mcPP_CharVariable>(10));
    EXPECT_EQ(line.GetScriptCommand(), std::optional<std::string>("OutputLine('x')"));
    mcPP_Line plain;
    plain.Append(std::make_unique<mcPP_ConstantVariable>("G0 <!>"));
    EXPECT_FALSE(plain.GetScriptCommand().has_value());
}

// Compares addresses, not names, since both sets hold equal names and only the address tells whose
// variable was found. Lookups by long and by short name ignore case.
TEST(mcPP_VariableRegistry, EachPostProcessorHasItsOwnVariables) {
    mcPP_PostVariables first;
    mcPP_PostVariables second;
    EXPECT_EQ(first.Registry().GetVariables().size(), size_t(mcPP_PostVariables::kCount));
    EXPECT_EQ(second.Registry().GetVariables().size(), size_t(mcPP_PostVariables::kCount));
    EXPECT_EQ(first.Registry().FindByName("x_position"), &first.Get(mcPP_PostVariables::X_POSITION));
    EXPECT_EQ(second.Registry().FindByShortName("x"), &second.Get(mcPP_PostVariables::X_POSITION));
    EXPECT_EQ(first.Registry().FindByShortName("ArcMidXI"),
              &first.Get(mcPP_PostVariables::ARC_MID_X_INC_POSITION));
    // The first match in registry order wins when two share a short name.
    first.Number(mcPP_PostVariables::X_POSITION).SetFormat("[S|A||1.3]");
    EXPECT_EQ(first.Registry().FindByShortName("S"), &first.Get(mcPP_PostVariables::SPINDLE_SPEED));
    EXPECT_FALSE(first.Registry().Register(&second.Get(mcPP_PostVariables::X_POSITION)))
        << "a long name is registered once";
}

} // namespace mcPP_VariablesTest
