// Reading ".pp" definitions: every statement, its checks and messages.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"

#include "util/utMessageBox.h"

#include <QFileInfo>

namespace mcPostDefinitionTest {

namespace {

// Turns post-processor definitions, written here as text, into mcConfigPostProcessor objects
// through Load and compares what they report with what the text asked for. The tests with valid
// text look at names, features, variables, sections and the script; the table of broken text looks
// at the message boxes, down to title, message, line number and quoted line. Load returns an
// object even when reading failed, so LoadFailed has to be asked before the other results mean
// anything. The boxes gather in hooks.boxes across loads, so the loop over the broken cases
// empties it before each load.
const std::string kFeed = "begin FEED_MOVE\n\"G1 [X]\"\n";

// What one message box should say, before escaping. Expected turns it into the full text, so the
// rows of the table can be written as they read in the definition.
struct Box {
    std::string title;
    std::string message;
    // Counted from 1. A check made at the end of the file carries the number of the last line, so
    // a definition of four lines without UNITS gives 4. A file that could not be opened gives 0.
    int line;
    // The line at fault, without its line ending or trailing blanks. It is empty when the fault
    // shows only at the end of the file, and a fixed notice when the line is too long to quote.
    std::string lineText;
};

struct BrokenCase {
    // Given to SCOPED_TRACE, so that a failure inside the loop says which row it belongs to.
    const char* name;
    std::string definition;
    // In the order they appear. A wrong token count in SPINDLE_SPEED_RANGE, TAPE_SPLITTING or
    // RUN_SCRIPT_AFTER gives two boxes: the general message, then one with the syntax of the
    // statement.
    std::vector<Box> boxes;
};

// A count of zero or less gives an empty string, because the loop is not entered.
std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Adds to the shared fixture the exact text of a message box, so that the tests can compare whole
// boxes instead of searching them for fragments.
class mcPostDefinitionTest : public PostTest {
protected:
    // The title, message, path and line text are escaped because the box text is HTML; definitions
    // are full of quotes, which would otherwise not match.
    QString Expected(const Box& box, const QString& path) const {
        // The paired arg calls fill two places at once, so text put in for the first is not
        // searched for the second. The later calls do search the title and message, so a new row
        // must not have a percent sign followed by a digit there; %s and %d are no place markers
        // and pass through.
        return QStringLiteral("%1\n%2\nOn line %3 of file\n%4\n%5")
            .arg(QString::fromStdString(box.title).toHtmlEscaped(),
                 QString::fromStdString(box.message).toHtmlEscaped())
            .arg(box.line)
            .arg(path.toHtmlEscaped(), QString::fromStdString(box.lineText).toHtmlEscaped());
    }
};

} // namespace

TEST_F(mcPostDefinitionTest, SmallestDefinitionLoadsWithTheDefaults) {
    // Name, extension, units and a FEED_MOVE section are the least a definition can hold; the
    // table of broken definitions drops each in turn. The units are in small letters here on
    // purpose.
    std::unique_ptr<mcConfigPostProcessor> post =
        Load("POST_NAME = \"Smallest\"\nFILE_EXTENSION = \"tap\"\nunits = inches\n" + kFeed);
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_EQ(post->GetPostName(), QStringLiteral("Smallest"));
    EXPECT_EQ(post->GetFileExtension(), QStringLiteral("tap"));
    EXPECT_FALSE(post->IsOutputInMM());
    // The value is stored in capitals, whatever the case in the file.
    EXPECT_EQ(post->Variables().Text(mcPP_PostVariables::UNITS).GetValue(), "INCHES");
    // No LINE_ENDING statement was given, so this is the default.
    EXPECT_EQ(post->Variables().Text(mcPP_PostVariables::LINE_ENDING).GetValue(), "\r\n");
    // The one feature that is on unless a statement turns it off; the next test does so with
    // RAPID_PLUNGE_TO_STARTZ = NO.
    EXPECT_TRUE(post->SupportsFeature(kFeatureRapidPlungeToStartZ));
    // The number left out of the row is 9. The feature expected above cannot be one of those
    // listed, or the two checks would contradict each other. The -1 shows that an unknown number
    // is answered with false.
    for (int feature : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, -1})
        EXPECT_FALSE(post->SupportsFeature(feature)) << feature;
    // Without SPINDLE_SPEED_RANGE the speed passes through unscaled.
    EXPECT_EQ(post->MapSpindleSpeed(12345), 12345);
}

TEST_F(mcPostDefinitionTest, EveryDirectiveIsRead) {
    // The order matters in places: POST_NAME stands twice to show that the later one wins,
    // LINE_ENDING and VAR come before the sections that depend on them, and the number of lines
    // before SCRIPT fixes the start line checked below. Adding or removing a line above SCRIPT
    // changes that number.
    const std::string text =
        "+ comment\n# comment\n| comment\n\n"
        "POST_NAME = \"First\"\nPOST_NAME = \"All directives\"\n"
        "FILE_EXTENSION = \"nc\"\nUNITS = MM\nLINE_ENDING = \"[13][10]\"\n"
        "LINE_NUMBER_START = 5\nLINE_NUMBER_INCREMENT = 5\nLINE_NUMBER_MAXIMUM = 100\n"
        "PRINT_DIRECT = YES\nRAPID_PLUNGE_TO_STARTZ = NO\nROTARY_SUPPORT = YES\n"
        "ROTARY_WRAP_Y = \"-B\"\nSPINDLE_SPEED_RANGE = 1 100 1000 24000\n"
        "DIRECT_OUTPUT = \"Controller|ctl.exe\"\n"
        "TAPE_SPLITTING = 1000 400 %s_%d.tap 1 NO\nRUN_SCRIPT_AFTER = \"After.lua\"\n"
        "RUN_EXE_AFTER = \"Send|send.bat\"\nSUBSTITUTE = \"([91])[93]\"\n"
        "VAR X_POSITION = [XP|C| X|1.2]\n"
        "SCRIPT\nfunction main()\n  return true\nend\nENDSCRIPT\n"
        "begin HEADER\n\"([POST_NAME])\"\nbegin TOOLCHANGE\n\"T\"\nbegin ROTARY_A_INDEX\n\"A\"\n"
        "begin CW_ARC_MOVE\n\"G2\"\nbegin CCW_ARC_MOVE\n\"G3\"\n" +
        kFeed.substr(0, kFeed.find('\n') + 1) + "\"G1[XP]\"\n";
    // The last section takes only the begin line of kFeed. Its usual line uses [X], which is
    // unknown here because the VAR statement has renamed X_POSITION to XP.
    std::unique_ptr<mcConfigPostProcessor> post = Load(text);
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_EQ(post->GetPostName(), QStringLiteral("All directives"));
    EXPECT_TRUE(post->SupportsFeature(kFeatureToolChange));
    // Both arc sections are present, so it is the wrap axis that turns arcs off.
    EXPECT_FALSE(post->SupportsFeature(kFeatureArcs)) << "no arcs through a wrapping post-processor";
    EXPECT_TRUE(post->SupportsFeature(kFeaturePrintDirect));
    EXPECT_TRUE(post->SupportsFeature(kFeatureRotary));
    EXPECT_FALSE(post->SupportsFeature(kFeatureWrapX));
    EXPECT_TRUE(post->SupportsFeature(kFeatureWrapY));
    EXPECT_TRUE(post->SupportsFeature(kFeatureRotaryIndex));
    EXPECT_TRUE(post->SupportsFeature(kFeatureDirectOutput));
    EXPECT_FALSE(post->SupportsFeature(kFeatureRapidPlungeToStartZ));
    EXPECT_TRUE(post->SupportsFeature(kFeatureTapeSplitting));
    EXPECT_TRUE(post->SupportsFeature(kFeatureRunProgramAfter));
    EXPECT_EQ(post->GetDirectOutput(), QStringLiteral("Controller|ctl.exe"));
    // The output text is the same as the DIRECT_OUTPUT string when that statement is given.
    EXPECT_EQ(post->GetOutputText(), QStringLiteral("Controller|ctl.exe"));
    EXPECT_EQ(post->GetRunExeAfter(), QStringLiteral("Send|send.bat"));
    EXPECT_EQ(post->GetRunScriptAfter(), QStringLiteral("After.lua"));
    // The range maps 1000 to 24000 rpm onto 1 to 100. For 12500 the share is 11500 / 23000 = 0.5,
    // times 99 is 49.5, rounded to 50, plus the minimum of 1 gives 51.
    EXPECT_EQ(post->MapSpindleSpeed(12500), 1 + int(std::floor(11500.0 / 23000.0 * 99 + 0.5)));
    ASSERT_NE(post->GetScriptSection(), nullptr);
    EXPECT_EQ(post->GetScriptSection()->startLine, 25);
    EXPECT_EQ(post->GetScriptSection()->lines,
              (std::vector<QByteArray>{"function main()", "return true", "end"}));
    // The wrap axis text becomes the prefix of Y, and its minus sign negates Y.
    mcPP_MasterNumericVariable& y = post->Variables().Number(mcPP_PostVariables::Y_POSITION);
    // The text is \"-B\": the B is written in front of the number and the minus turns 2 into -2.
    y.SetValue(2.0);
    EXPECT_EQ(y.GetText(), "B-2.000");
    // The home position shares the axis letter, so both variables have to be changed by the wrap
    // statement.
    EXPECT_EQ(post->Variables().Number(mcPP_PostVariables::Y_HOME_POSITION).GetPrefix(), "B");
    // The substitution applies to the text variables.
    EXPECT_EQ(post->Variables().Text(mcPP_PostVariables::POST_NAME).GetLines().front(), "All directives");
    // The string \"([91])[93]\" is decoded first, 91 and 93 being the codes of the square
    // brackets, and then read in pairs: an opening parenthesis becomes [ and a closing one becomes
    // ].
    post->Variables().Text(mcPP_PostVariables::TOOLPATH_NAME).SetValue("a(b)");
    EXPECT_EQ(post->Variables().Text(mcPP_PostVariables::TOOLPATH_NAME).GetLines().front(), "a[b]");
    EXPECT_EQ(post->Variables().Text(mcPP_PostVariables::SUBSTITUTE).GetValue(), "([)]");
    // The extension of the given path is dropped and the format supplies its own. The number is
    // the start index 1 plus the file index 1, hence 2.
    EXPECT_EQ(post->MakeSplitPath("/jobs/sign.nc", 1), QStringLiteral("/jobs/sign_2.tap"));
    // Each section line carries the line ending in force when it was read.
    const mcPP_Paragraph* header = post->GetSection(mcConfigPostProcessor::HEADER);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->GetLines().size(), 1u);
    // The parentheses typed in the section stay as they are, since the substitution changes only
    // the values of text variables.
    EXPECT_EQ(header->GetLines().front()->Render(100), "(All directives)\r\n");
}

TEST_F(mcPostDefinitionTest, KeywordsAndUnitsIgnoreCaseAndLaterStatementsWin) {
    // FEED_MOVE is begun twice to show what happens to a repeated section, and the keywords mix
    // capitals and small letters.
    std::unique_ptr<mcConfigPostProcessor> post =
        Load("post_name = \"a\"\nFile_Extension = \"b\"\nUnits = Inches\nunits = mm\n"
             "BEGIN feed_move\n\"one\"\nbegin FEED_MOVE\n\"two\"\n");
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_TRUE(post->IsOutputInMM());
    // One line, not two: a second begin for the same section replaces its lines instead of adding
    // to them.
    ASSERT_EQ(post->GetSection(mcConfigPostProcessor::FEED_MOVE)->GetLines().size(), 1u);
    EXPECT_EQ(post->GetSection(mcConfigPostProcessor::FEED_MOVE)->GetLines().front()->Render(10), "two\r\n");
}

TEST_F(mcPostDefinitionTest, ScriptWordInsideASectionIsALine) {
    // SCRIPT opens a script block only outside a section. Here, alone on its line after begin, it
    // is taken as text to write, so no ENDSCRIPT is needed; with a second word it is refused, as
    // the table of broken definitions shows.
    std::unique_ptr<mcConfigPostProcessor> post = Load(Head() + "begin FEED_MOVE\nSCRIPT\n\"[255]\"\n");
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    EXPECT_FALSE(post->HasScriptSection());
    EXPECT_EQ(post->GetSection(mcConfigPostProcessor::FEED_MOVE)->GetLines().size(), 2u);
}

TEST_F(mcPostDefinitionTest, SecondWrapStatementWarnsAndWins) {
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "ROTARY_WRAP_X = YES\nROTARY_WRAP_Y = YES\nROTARY_WRAP_X = NO\n" + kFeed);
    // The clash is only a warning, so the definition stays usable.
    ASSERT_FALSE(post->LoadFailed());
    EXPECT_EQ(post->GetWrapAxis(), mcConfigPostProcessor::kWrapY);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text,
              Expected({"ROTARY_WRAP_Y", "ROTARY_WRAP_Y must be specified alone", 6, "ROTARY_WRAP_Y = YES"},
                       QFileInfo(post->GetDefinitionPath()).filePath()));
}

TEST_F(mcPostDefinitionTest, BrokenDefinitionsAreReportedWithTheirLineAndWriteNoFile) {
    // Every row that starts with this has its first own line at 5, which is where most of the
    // expected line numbers come from.
    const std::string head = Head(); // four lines
    // Over 300 characters, so the box shows a notice in place of the line. The message itself is
    // still the one for an unknown statement.
    const std::string tooLong = "FOO " + std::string(300, 'x');
    // Reading stops at the first bad line, so a row with only a faulty POST_NAME does not complain
    // about UNITS as well. The checks for missing parts run at the end and also stop at the first:
    // a file lacking everything reports only UNITS. In the TAPE_SPLITTING rows, a tolerance of 501
    // fails because 2 * 501 = 1002 exceeds 1000, while 401 passes that check but leaves 1000 - 401
    // = 599 lines, one short of 600.
    const std::vector<BrokenCase> cases = {
        {"no units",
         "POST_NAME = \"a\"\nFILE_EXTENSION = \"b\"\n" + kFeed,
         {{"Config File", "No UNITS = directive found in file", 4, ""}}},
        {"no post name",
         "FILE_EXTENSION = \"b\"\nUNITS = MM\n" + kFeed,
         {{"Config File", "No POST_NAME = directive found in file", 4, ""}}},
        {"no extension",
         "POST_NAME = \"a\"\nUNITS = MM\n" + kFeed,
         {{"Config File", "No FILE_EXTENSION = directive found in file", 4, ""}}},
        {"no feed move",
         head + "begin RAPID_MOVE\n\"G0\"\n",
         {{"Config File", "No FEED_MOVE section found in file", 6, ""}}},
        {"units checked first",
         "begin RAPID_MOVE\n\"G0\"\n",
         {{"Config File", "No UNITS = directive found in file", 2, ""}}},
        {"unknown statement",
         head + "FOO = 1\n" + kFeed,
         {{"Config File", "Unknown statement found in file", 5, "FOO = 1"}}},
        {"text on line too long",
         head + tooLong + "\n",
         {{"Config File", "Unknown statement found in file", 5,
           "Text on line is too long - is file in correct format?"}}},
        {"no blanks round =",
         "POST_NAME=\"a\"\n",
         {{"POST_NAME", "Wrong number of tokens", 1, "POST_NAME=\"a\""}}},
        {"no = sign",
         "POST_NAME : \"a\"\n",
         {{"POST_NAME", "No = sign in correct position", 1, "POST_NAME : \"a\""}}},
        {"units", "UNITS = FEET\n", {{"UNITS", "Units must be either MM or INCHES", 1, "UNITS = FEET"}}},
        {"negative line number",
         head + "LINE_NUMBER_START = -5\n",
         {{"LINE_NUMBER_START", "Invalid integer", 5, "LINE_NUMBER_START = -5"}}},
        {"line number increment",
         head + "LINE_NUMBER_INCREMENT = 1x\n",
         {{"LINE_NUMBER_INCREMENT", "Invalid integer", 5, "LINE_NUMBER_INCREMENT = 1x"}}},
        {"line number too large",
         head + "LINE_NUMBER_MAXIMUM = 99999999999\n",
         {{"LINE_NUMBER_MAXIMUM", "Invalid integer", 5, "LINE_NUMBER_MAXIMUM = 99999999999"}}},
        {"print direct",
         head + "PRINT_DIRECT = MAYBE\n",
         {{"PRINT_DIRECT", "PRINT_DIRECT must be either YES or NO", 5, "PRINT_DIRECT = MAYBE"}}},
        {"rapid plunge",
         head + "RAPID_PLUNGE_TO_STARTZ = 1\n",
         {{"RAPID_PLUNGE_TO_STARTZ", "RAPID_PLUNGE_TO_STARTZ must be either YES or NO", 5,
           "RAPID_PLUNGE_TO_STARTZ = 1"}}},
        {"rotary support",
         head + "ROTARY_SUPPORT = Y\n",
         {{"ROTARY_SUPPORT", "ROTARY_SUPPORT must be either YES or NO", 5, "ROTARY_SUPPORT = Y"}}},
        {"direct output tokens",
         head + "DIRECT_OUTPUT = a b\n",
         {{"DIRECT_OUTPUT", "Wrong number of tokens", 5, "DIRECT_OUTPUT = a b"}}},
        {"var tokens",
         head + "VAR X_POSITION [X|A||1.3]\n",
         {{"VAR", "Wrong number of tokens", 5, "VAR X_POSITION [X|A||1.3]"}}},
        {"var = sign",
         head + "VAR X_POSITION : [X|A||1.3]\n",
         {{"var", "No = sign in correct position", 5, "VAR X_POSITION : [X|A||1.3]"}}},
        {"var unknown",
         head + "VAR X_POS = [X|A||1.3]\n",
         {{"var =", "Unknown variable name specified", 5, "VAR X_POS = [X|A||1.3]"}}},
        {"var text variable",
         head + "VAR TOOL_NAME = [T|A||1.3]\n",
         {{"var =", "Format can not be specified for this variable", 5, "VAR TOOL_NAME = [T|A||1.3]"}}},
        {"var format",
         head + "VAR X_POSITION = [X|Q||1.3]\n",
         {{"var =", kFormatBadFlag, 5, "VAR X_POSITION = [X|Q||1.3]"}}},
        {"var printf field",
         head + "VAR X_POSITION = [X|A||%n%s]\n",
         {{"var =", kFormatInvalidNumber, 5, "VAR X_POSITION = [X|A||%n%s]"}}},
        {"var width",
         head + "VAR X_POSITION = [X|A||99.3]\n",
         {{"var =", kFormatInvalidNumber, 5, "VAR X_POSITION = [X|A||99.3]"}}},
        {"var precision",
         head + "VAR X_POSITION = [X|A||1.99]\n",
         {{"var =", kFormatInvalidNumber, 5, "VAR X_POSITION = [X|A||1.99]"}}},
        {"var scale",
         head + "VAR X_POSITION = [X|A||1.3|x]\n",
         {{"var =", kFormatInvalidScale, 5, "VAR X_POSITION = [X|A||1.3|x]"}}},
        {"spindle range tokens",
         head + "SPINDLE_SPEED_RANGE = 0 1000 0\n",
         {{"SPINDLE_SPEED_RANGE", "Wrong number of tokens", 5, "SPINDLE_SPEED_RANGE = 0 1000 0"},
          {"SPINDLE_SPEED_RANGE must be 4 integers seperated by spaces",
           "\ne.g.\n\n   SPINDLE_SPEED_RANGE = min_output_value max_output_value min_real_rpm max_real_rpm\n",
           5, "SPINDLE_SPEED_RANGE = 0 1000 0"}}},
        {"spindle outputs",
         head + "SPINDLE_SPEED_RANGE = 10 10 0 24000\n",
         {{"SPINDLE_SPEED_RANGE", "Max output value must be greater than min output value", 5,
           "SPINDLE_SPEED_RANGE = 10 10 0 24000"}}},
        {"spindle rpm",
         head + "SPINDLE_SPEED_RANGE = 0 10 24000 0\n",
         {{"SPINDLE_SPEED_RANGE", "Max real rpm must be greater than min real rpm", 5,
           "SPINDLE_SPEED_RANGE = 0 10 24000 0"}}},
        {"tape tokens",
         head + "TAPE_SPLITTING = 1000 400 %s_%d.tap 1\n",
         {{"TAPE_SPLITTING", "Wrong number of tokens", 5, "TAPE_SPLITTING = 1000 400 %s_%d.tap 1"},
          {"TAPE_SPLITTING must be 2 integers seperated by spaces then a string, an integer and YES/NO",
           "\ne.g.\n\n   TAPE_SPLITTING = MAX_NUM_LINES LINE_TOL FILENAME_FORMAT START_INDEX "
           "INDEX_ON_FIRST_FILE\n",
           5, "TAPE_SPLITTING = 1000 400 %s_%d.tap 1"}}},
        {"tape tolerance",
         head + "TAPE_SPLITTING = 1000 501 %s_%d.tap 1 NO\n",
         {{"TAPE_SPLITTING", "Max number of lines must be more than 2 * line tolerance", 5,
           "TAPE_SPLITTING = 1000 501 %s_%d.tap 1 NO"}}},
        {"tape minimum",
         head + "TAPE_SPLITTING = 1000 401 %s_%d.tap 1 NO\n",
         {{"TAPE_SPLITTING", "Minimum nunber of lines supported before spliting is 600", 5,
           "TAPE_SPLITTING = 1000 401 %s_%d.tap 1 NO"}}},
        {"tape no name",
         head + "TAPE_SPLITTING = 1000 400 part_%d.tap 1 NO\n",
         {{"TAPE_SPLITTING", "Filename Format fields does not contain %s for filename", 5,
           "TAPE_SPLITTING = 1000 400 part_%d.tap 1 NO"}}},
        {"tape no number",
         head + "TAPE_SPLITTING = 1000 400 %s.tap 1 NO\n",
         {{"TAPE_SPLITTING", "Filename Format fields does not contain %d for file number", 5,
           "TAPE_SPLITTING = 1000 400 %s.tap 1 NO"}}},
        {"tape other field",
         head + "TAPE_SPLITTING = 1000 400 %s_%d%n.tap 1 NO\n",
         {{"TAPE_SPLITTING",
           "Filename Format must contain exactly one %s and one %d and no other % field (write %% for a "
           "percent "
           "sign)",
           5, "TAPE_SPLITTING = 1000 400 %s_%d%n.tap 1 NO"}}},
        {"tape two names",
         head + "TAPE_SPLITTING = 1000 400 %s_%d_%s 1 NO\n",
         {{"TAPE_SPLITTING",
           "Filename Format must contain exactly one %s and one %d and no other % field (write %% for a "
           "percent "
           "sign)",
           5, "TAPE_SPLITTING = 1000 400 %s_%d_%s 1 NO"}}},
        {"tape folder",
         head + "TAPE_SPLITTING = 1000 400 ../%s_%d 1 NO\n",
         {{"TAPE_SPLITTING", "Filename Format must not contain a folder separator", 5,
           "TAPE_SPLITTING = 1000 400 ../%s_%d 1 NO"}}},
        {"tape index",
         head + "TAPE_SPLITTING = 1000 400 %s_%d.tap 1000 NO\n",
         {{"TAPE_SPLITTING", "Invalid index for first file index", 5,
           "TAPE_SPLITTING = 1000 400 %s_%d.tap 1000 NO"}}},
        {"tape first file",
         head + "TAPE_SPLITTING = 1000 400 %s_%d.tap 1 MAYBE\n",
         {{"TAPE_SPLITTING", "INDEX_ON_FIRST_FILE field must be either YES or NO", 5,
           "TAPE_SPLITTING = 1000 400 %s_%d.tap 1 MAYBE"}}},
        {"script after tokens",
         head + "RUN_SCRIPT_AFTER = a b\n",
         {{"RUN_SCRIPT_AFTER", "Wrong number of tokens", 5, "RUN_SCRIPT_AFTER = a b"},
          {"RUN_SCRIPT_AFTER must be a single string specifying the script name",
           "\ne.g.\n\n   RUN_SCRIPT_AFTER = \"CreateFileList.Lua\"\n", 5, "RUN_SCRIPT_AFTER = a b"}}},
        {"script after path",
         head + "RUN_SCRIPT_AFTER = \"../x.lua\"\n",
         {{"RUN_SCRIPT_AFTER", "RUN_SCRIPT_AFTER must name a script file in the folder of the post processor",
           5, "RUN_SCRIPT_AFTER = \"../x.lua\""}}},
        {"substitute pairs",
         head + "SUBSTITUTE = \"abc\"\n",
         {{"TRANSLATION", "the translation string must consist of pairs of characters", 5,
           "SUBSTITUTE = \"abc\""}}},
        {"begin tokens", head + "BEGIN\n", {{"BEGIN", "Wrong number of tokens", 5, "BEGIN"}}},
        {"begin unknown",
         head + "BEGIN FEED\n",
         {{"begin", "Unknown section name for begin", 5, "BEGIN FEED"}}},
        {"statement after begin",
         head + kFeed + "VAR X_POSITION = [X|A||1.3]\n",
         {{"begin", "Expected 'begin SECTION' to terminate current section", 7,
           "VAR X_POSITION = [X|A||1.3]"}}},
        {"script after begin",
         head + kFeed + "SCRIPT x\nENDSCRIPT\n",
         {{"begin", "Expected 'begin SECTION' to terminate current section", 7, "SCRIPT x"}}},
        {"duplicate script",
         head + "SCRIPT\nx = 1\nENDSCRIPT\nSCRIPT\nx = 2\nENDSCRIPT\n" + kFeed,
         {{"Script", "Duplicate script section in file", 8, "SCRIPT"}}},
        {"script without end",
         head + "SCRIPT\nx = 1\n",
         {{"Script", "Expected 'ENDSCRIPT' to terminate SCRIPT section", 6, ""}}},
        {"empty script",
         head + "SCRIPT\nENDSCRIPT\n" + kFeed,
         {{"Script", "No script data read from file", 6, "ENDSCRIPT"}}},
        {"script line that does not tokenize",
         head + "SCRIPT\n\"x = 1\nENDSCRIPT\n",
         {{"Config File", "No closing quote found on line", 6, "\"x = 1"}}},
        {"unclosed quote",
         head + "POST_NAME = \"a\n",
         {{"Config File", "No closing quote found on line", 5, "POST_NAME = \"a"}}},
        {"unclosed bracket",
         head + "VAR X_POSITION = [X|A||1.3\n",
         {{"Config File", "No closing bracket found on line", 5, "VAR X_POSITION = [X|A||1.3"}}},
        {"too many tokens",
         head + Repeat("a ", 99) + "\n",
         {{"Config File", "Too many tokens on line", 5, Repeat("a ", 98) + "a"}}},
        {"variable not closed",
         head + "begin FEED_MOVE\n\"G1 [X\"\n",
         {{"line", "No closing ] for variable instance", 6, "\"G1 [X\""}}},
        {"character 0",
         head + "begin FEED_MOVE\n\"[0]\"\n",
         {{"line", "Invalid value for character constant", 6, "\"[0]\""}}},
        {"character 256",
         head + "begin FEED_MOVE\n\"[256]\"\n",
         {{"line", "Invalid value for character constant", 6, "\"[256]\""}}},
        {"unknown variable",
         head + "begin FEED_MOVE\n\"G1 [XX]\"\n",
         {{"XX", "Unknown variable name", 6, "\"G1 [XX]\""}}},
        {"renamed variable",
         head + "VAR X_POSITION = [XP|A||1.3]\nbegin FEED_MOVE\n\"G1 [X]\"\n",
         {{"X", "Unknown variable name", 7, "\"G1 [X]\""}}},
        {"line too long",
         head + "begin FEED_MOVE\n\"" + std::string(997, 'x') + "\"\n",
         {{"line", "Line is too long: a line with its line ending may hold at most 999 characters", 6,
           "Text on line is too long - is file in correct format?"}}},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes of the previous row would otherwise be counted with this one.
        hooks.boxes.clear();
        std::unique_ptr<mcConfigPostProcessor> post = Load(c.definition);
        EXPECT_TRUE(post->LoadFailed());
        // Has to be an ASSERT, as the loop below indexes hooks.boxes by the expected count. A
        // mismatch therefore ends the test and leaves the remaining rows unchecked.
        ASSERT_EQ(hooks.boxes.size(), c.boxes.size()) << Messages();
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(hooks.boxes[i].text, Expected(c.boxes[i], post->GetDefinitionPath()));
        // A definition that failed writes nothing.
        mcMoveListSource source = MakeSource();
        // With a real move in the source, a refusal cannot be put down to an empty toolpath.
        source.AddFeed(1, 2, 3);
        const QString target = Path(QStringLiteral("broken.txt"));
        mcToolpathOutputInfo record;
        // The record is filled as for a normal run, so that the failed load is the only reason
        // left for BeginOutput to refuse.
        ASSERT_TRUE(record.SetFromToolpath(source, utJobContext::FromApp(), GetAppMaterialBlock()));
        record.SetText(target);
        EXPECT_FALSE(post->BeginOutput(&record, &source, nullptr));
        // The rows share this file name, so a file written for one row makes the later ones fail
        // too; look at the first failure.
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(mcPostDefinitionTest, MissingFileIsReported) {
    const QString path = Path(QStringLiteral("none.pp"));
    // Built directly, because Load takes the text of a definition and this test needs a path with
    // no file behind it.
    mcConfigPostProcessor post(path, nullptr, &utDefaultDiagnosticSink(), utJobContext::FromApp());
    EXPECT_TRUE(post.LoadFailed());
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, Expected({"Configurable PP", "Failed to open file", 0, ""}, path));
}

TEST_F(mcPostDefinitionTest, SplittingLimitsAtTheirEdges) {
    // Each statement sits on a limit. 1000 - 400 and 600 - 0 both leave exactly 600 lines, the
    // start index may run from 0 to 999, and YES or NO may be in small letters. %d may come before
    // %s, and %% does not count as a field.
    for (const char* accepted :
         {"TAPE_SPLITTING = 1000 400 %s_%d.tap 1 NO\n", "TAPE_SPLITTING = 600 0 %s%d 0 yes\n",
          "TAPE_SPLITTING = 1000 400 %d-%%-%s 999 NO\n"}) {
        std::unique_ptr<mcConfigPostProcessor> post = Load(Head() + accepted + kFeed);
        EXPECT_FALSE(post->LoadFailed()) << accepted << Messages();
    }
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "TAPE_SPLITTING = 1000 400 %d-%%-%s 999 NO\n" + kFeed);
    // The limit of 999 applies only to the start index: 999 + 2 gives 1001. The folder is kept
    // with its backslashes and joined with a slash, %% becomes a single percent sign, and no
    // extension is added because the format has none.
    EXPECT_EQ(post->MakeSplitPath("C:\\Jobs\\sign.tap", 2), QStringLiteral("C:\\Jobs/1001-%-sign"));
    // A path without a folder gets none in the result, and file index 0 gives the start index
    // itself.
    EXPECT_EQ(post->MakeSplitPath("sign", 0), QStringLiteral("999-%-sign"));
}

TEST_F(mcPostDefinitionTest, CharacterCodesFromOneTo255) {
    // LINE_ENDING must come before the section, because a line keeps the ending that was in force
    // when it was read.
    std::unique_ptr<mcConfigPostProcessor> post =
        Load(Head() + "LINE_ENDING = \"[59][10]\"\nbegin FEED_MOVE\n\"[1][255]x\"\n");
    ASSERT_FALSE(post->LoadFailed()) << Messages();
    // In the C++ literal the escape \\xFF ends at the x, which is not a hexadecimal digit, so this
    // is byte 1, byte 255, x, then the ending made of codes 59 and 10.
    EXPECT_EQ(post->GetSection(mcConfigPostProcessor::FEED_MOVE)->GetLines().front()->Render(10),
              std::string("\x01\xFFx;\n"));
    EXPECT_EQ(post->Variables().Text(mcPP_PostVariables::LINE_ENDING).GetValue(), ";\n");
}

} // namespace mcPostDefinitionTest
