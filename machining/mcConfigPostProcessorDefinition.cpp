// Reading a ".pp" definition: statements, VAR formats, sections and the script section.
#include "machining/mcConfigPostProcessor.h"

#include "machining/mcPP_NumberFormat.h"
#include "machining/mcSplitFileName.h"
#include "machining/mcUtf8Text.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utTextConvert.h"
#include "util/utTokenFile.h"

#include <climits>

namespace {
constexpr const char* kCommentChars = "|+#";
constexpr const char* kTitleConfigFile = "Config File";

constexpr const char* kWrongTokenCount = "Wrong number of tokens";
constexpr const char* kNoEqualsSign = "No = sign in correct position";

constexpr const char* kSpindleUsageTitle = "SPINDLE_SPEED_RANGE must be 4 integers seperated by spaces";
constexpr const char* kSpindleUsage =
    "\ne.g.\n\n   SPINDLE_SPEED_RANGE = min_output_value max_output_value min_real_rpm max_real_rpm\n";
constexpr const char* kTapeUsageTitle =
    "TAPE_SPLITTING must be 2 integers seperated by spaces then a string, an integer and YES/NO";
constexpr const char* kTapeUsage =
    "\ne.g.\n\n   TAPE_SPLITTING = MAX_NUM_LINES LINE_TOL FILENAME_FORMAT START_INDEX INDEX_ON_FIRST_FILE\n";
constexpr const char* kScriptAfterUsageTitle =
    "RUN_SCRIPT_AFTER must be a single string specifying the script name";
constexpr const char* kScriptAfterUsage = "\ne.g.\n\n   RUN_SCRIPT_AFTER = \"CreateFileList.Lua\"\n";

bool Is(const char* token, std::string_view keyword) {
    return mcPP_VariableRegistry::EqualNoCase(token, keyword);
}

// Statements are known by how their first token begins, so that "POST_NAME=x" is taken as a
// POST_NAME statement with too few tokens rather than as an unknown one.
bool StartsWith(const char* token, std::string_view keyword) {
    const std::string_view text(token);
    return text.size() >= keyword.size() &&
           mcPP_VariableRegistry::EqualNoCase(text.substr(0, keyword.size()), keyword);
}

// "YES" or "NO" in any case; none for anything else.
std::optional<bool> YesNo(const char* token) {
    if (Is(token, "YES"))
        return true;
    if (Is(token, "NO"))
        return false;
    return std::nullopt;
}

// The leading integer of a token as atoi reads it, clamped to the int range.
int LeadingInt(const char* token) {
    const char* p = token;
    // Text without a leading number yields 0 rather than a fault, so callers depend on their own
    // range checks. For example " -12x" gives -12 and "abc" gives 0.
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    while (mcIsAsciiDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        // Testing after each digit keeps value far below the long long limit however long the
        // token is. "99999999999" ends as INT_MAX, and "-2147483648" also leaves here, with
        // INT_MIN, which is its exact value.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

// A token of digits only that fits an int.
std::optional<int> DigitsOnly(const char* token) {
    // An empty token must be refused here, since the loop below would run no turns and pass it as
    // 0.
    if (!*token)
        return std::nullopt;
    long long value = 0;
    for (const char* p = token; *p; ++p) {
        // A sign counts as a non-digit, so results lie between 0 and INT_MAX: "010" gives 10,
        // while "-5", "+5" and "2147483648" give none.
        if (!mcIsAsciiDigit(*p))
            return std::nullopt;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    return int(value);
}

// Turns a reader status into the message text for ReportParseError. A status not listed still gets
// a text, so the report keeps its line number and path.
QString ReaderMessage(int status) {
    switch (status) {
    case utTokenFile::kNoPath:
        return QStringLiteral("Invalid filename");
    case utTokenFile::kCannotOpen:
        return QStringLiteral("Failed to open file");
    case utTokenFile::kEndOfFile:
        return QStringLiteral("End Of File");
    case utTokenFile::kQuoteNotClosed:
        return QStringLiteral("No closing quote found on line");
    case utTokenFile::kBracketNotClosed:
        return QStringLiteral("No closing bracket found on line");
    case utTokenFile::kTooManyTokens:
        return QStringLiteral("Too many tokens on line");
    default:
        return QStringLiteral("Unknown parsing error");
    }
}
} // namespace

// Builds one report from the title, the message, the reader's current line and the definition
// path, and hands it to the sink, or to the log without one. It only reports: stopping the read is
// up to the caller, which returns false. The reader may be null; line number 0 and an empty line
// text are then shown.
void mcConfigPostProcessor::ReportParseError(const QString& title, const QString& message,
                                             const utTokenFile* reader) const {
    const QString shownMessage =
        message.size() > int(kMaxReportedMessage) ? mcUtf8Text(kMessageTooLong) : message;
    // The line is shown so the user can find the fault. A file that is no definition at all may
    // have huge lines, so text above 256 characters is replaced by a notice instead of being cut.
    QString lineText = reader ? QString::fromUtf8(reader->GetLine()) : QString();
    if (lineText.size() > int(kMaxReportedLineText))
        lineText = mcUtf8Text(kLineTextTooLong);
    // The path and the line text go in through a single arg call. Qt fills both in one pass, so a
    // "%5" that happens to stand in the path is not taken for the marker of the line text.
    const QString text = mcUtf8Text(kParseErrorFormat)
                             .arg(utHtmlEscape(title), utHtmlEscape(shownMessage))
                             .arg(reader ? reader->GetLineNumber() : 0)
                             .arg(utHtmlEscape(m_definitionPath), utHtmlEscape(lineText));
    // The separate values are passed unescaped beside the finished text, in the order of the
    // markers %1 to %5; only the finished text is HTML-escaped.
    utSinkOrLog(m_diagnostics)
        .Report({"ParseErrorFormat",
                 {title, shownMessage, QString::number(reader ? reader->GetLineNumber() : 0),
                  m_definitionPath, lineText},
                 text,
                 MB_OK | MB_ICONEXCLAMATION});
}

// Runs the whole read: each token line goes to ReadStatement, which picks the reader for that
// statement, and those readers fill the members directly. The first statement that returns false
// ends the read, and what earlier statements stored stays in place. After the last line the
// required parts are checked and the wrap prefix is applied.
bool mcConfigPostProcessor::ReadDefinition(const QString& path) {
    utTokenFile reader(path, kCommentChars);
    if (reader.GetStatus() != utTokenFile::kOk) {
        ReportParseError(QStringLiteral("Configurable PP"), QStringLiteral("Failed to open file"), &reader);
        return false;
    }
    // True when ReadSection has read one line too far: the BEGIN of the next section ends the
    // current one. The reader still holds that line, so the loop must handle it without reading
    // again, or the next section would be lost.
    bool lineHandedBack = false;
    for (;;) {
        if (!lineHandedBack) {
            const int status = reader.ReadTokenLine(true, true);
            if (status == utTokenFile::kEndOfFile)
                break;
            if (status != utTokenFile::kOk) {
                ReportParseError(mcUtf8Text(kTitleConfigFile), ReaderMessage(status), &reader);
                return false;
            }
        }
        // Cleared before the call, since ReadStatement only ever sets it; left true, the loop
        // would handle the same line for ever.
        lineHandedBack = false;
        if (!ReadStatement(reader, lineHandedBack))
            return false;
    }
    // Just the first missing part is reported, in the order units, name, extension, FEED_MOVE. The
    // flags are needed because the members hold usable defaults, such as "No Extension!", that do
    // not show whether the statement was present.
    const char* missing = nullptr;
    if (!m_hasUnits)
        missing = "No UNITS = directive found in file";
    else if (!m_hasPostName)
        missing = "No POST_NAME = directive found in file";
    else if (!m_hasExtension)
        missing = "No FILE_EXTENSION = directive found in file";
    else if (!m_sections[FEED_MOVE])
        missing = "No FEED_MOVE section found in file";
    if (missing) {
        ReportParseError(mcUtf8Text(kTitleConfigFile), mcUtf8Text(missing), &reader);
        return false;
    }
    // Done after the last statement, so the wrap prefix and sign go on top of the VAR formats
    // whichever came first in the definition.
    ApplyWrapAxisText();
    return true;
}

// Picks the reader by the beginning of the first token, in any case. The names in the table share
// one form, keyword, equals sign and value, and go to ReadDirective; statements with another token
// count have readers of their own. Text that matches nothing is a fault, so a misspelt keyword
// stops the read.
bool mcConfigPostProcessor::ReadStatement(utTokenFile& reader, bool& lineHandedBack) {
    const char* keyword = reader.GetToken(0);
    static constexpr const char* kDirectives[] = {
        "POST_NAME",           "FILE_EXTENSION",    "UNITS",
        "LINE_ENDING",         "LINE_NUMBER_START", "LINE_NUMBER_INCREMENT",
        "LINE_NUMBER_MAXIMUM", "PRINT_DIRECT",      "RAPID_PLUNGE_TO_STARTZ",
        "ROTARY_SUPPORT",      "ROTARY_WRAP_X",     "ROTARY_WRAP_Y",
        "DIRECT_OUTPUT",       "RUN_SCRIPT_AFTER",  "RUN_EXE_AFTER",
        "SUBSTITUTE"};
    // The table's spelling is passed on, not the token from the file, which lets ReadDirective
    // compare with plain == although the definition may write the keyword in lower case. A name
    // added here needs a branch there too, or its value is accepted and dropped.
    for (const char* directive : kDirectives)
        if (StartsWith(keyword, directive))
            return ReadDirective(reader, directive);
    if (StartsWith(keyword, "VAR"))
        return ReadVar(reader);
    if (StartsWith(keyword, "BEGIN"))
        return ReadSection(reader, lineHandedBack);
    if (StartsWith(keyword, "SCRIPT"))
        return ReadScript(reader);
    if (StartsWith(keyword, "SPINDLE_SPEED_RANGE"))
        return ReadSpindleRange(reader);
    if (StartsWith(keyword, "TAPE_SPLITTING"))
        return ReadTapeSplitting(reader);
    ReportParseError(mcUtf8Text(kTitleConfigFile), QStringLiteral("Unknown statement found in file"),
                     &reader);
    return false;
}

bool mcConfigPostProcessor::ReadDirective(utTokenFile& reader, const std::string& keyword) {
    const QString title = QString::fromStdString(keyword);
    // The equals sign must stand as a token of its own: "UNITS = MM" has three tokens, while
    // "UNITS=MM" fails here with the token count message.
    if (reader.GetTokenCount() != 3) {
        ReportParseError(title, mcUtf8Text(kWrongTokenCount), &reader);
        if (keyword == "RUN_SCRIPT_AFTER")
            ReportParseError(mcUtf8Text(kScriptAfterUsageTitle), mcUtf8Text(kScriptAfterUsage), &reader);
        return false;
    }
    if (std::string_view(reader.GetToken(1)) != "=") {
        ReportParseError(title, mcUtf8Text(kNoEqualsSign), &reader);
        return false;
    }
    const char* value = reader.GetToken(2);
    // The two helpers write to their target only on success, so a faulty value leaves the default
    // or earlier setting as it was.
    auto yesNo = [&](bool& target) {
        const std::optional<bool> answer = YesNo(value);
        if (!answer) {
            ReportParseError(title, title + QStringLiteral(" must be either YES or NO"), &reader);
            return false;
        }
        target = *answer;
        return true;
    };
    auto lineNumber = [&](int& target) {
        const std::optional<int> number = DigitsOnly(value);
        if (!number) {
            ReportParseError(title, QStringLiteral("Invalid integer"), &reader);
            return false;
        }
        target = *number;
        return true;
    };

    if (keyword == "POST_NAME") {
        m_variables.Text(mcPP_PostVariables::POST_NAME).SetValue(value);
        m_hasPostName = true;
    } else if (keyword == "FILE_EXTENSION") {
        m_fileExtension = value;
        m_hasExtension = true;
    } else if (keyword == "UNITS") {
        if (Is(value, "MM"))
            outputInMM = true;
        else if (Is(value, "INCHES"))
            outputInMM = false;
        else {
            ReportParseError(title, QStringLiteral("Units must be either MM or INCHES"), &reader);
            return false;
        }
        // The unit is kept twice, as the flag and as the text of the UNITS variable; both must
        // change together, or written files could name another unit than the one in force.
        m_variables.Text(mcPP_PostVariables::UNITS).SetValue(outputInMM ? "MM" : "INCHES");
        m_hasUnits = true;
    } else if (keyword == "LINE_ENDING") {
        m_lineEndingTemplate = value;
        // Parsed without a reader, so a fault is not reported here and the variable's text just
        // becomes empty. The template itself is kept and parsed again for each section line, where
        // the fault is reported and stops the read.
        const std::unique_ptr<mcPP_Line> line = ParseLine(m_lineEndingTemplate, nullptr);
        m_variables.Text(mcPP_PostVariables::LINE_ENDING)
            .SetValue(line ? line->Render(kMaxRenderedValue) : std::string());
    } else if (keyword == "LINE_NUMBER_START") {
        return lineNumber(m_lineNumberStart);
    } else if (keyword == "LINE_NUMBER_INCREMENT") {
        return lineNumber(m_lineNumberIncrement);
    } else if (keyword == "LINE_NUMBER_MAXIMUM") {
        return lineNumber(m_lineNumberMaximum);
    } else if (keyword == "PRINT_DIRECT") {
        return yesNo(m_printDirect);
    } else if (keyword == "RAPID_PLUNGE_TO_STARTZ") {
        return yesNo(m_rapidPlungeToStartZ);
    } else if (keyword == "ROTARY_SUPPORT") {
        return yesNo(m_rotarySupport);
    } else if (keyword == "ROTARY_WRAP_X") {
        return ReadWrap(reader, kWrapX, "ROTARY_WRAP_X");
    } else if (keyword == "ROTARY_WRAP_Y") {
        return ReadWrap(reader, kWrapY, "ROTARY_WRAP_Y");
    } else if (keyword == "DIRECT_OUTPUT") {
        m_directOutput = QString::fromUtf8(value);
    } else if (keyword == "RUN_EXE_AFTER") {
        m_runExeAfter = QString::fromUtf8(value);
    } else if (keyword == "RUN_SCRIPT_AFTER") {
        // The script is looked up beside the definition; a path could reach any file.
        const std::string_view name(value);
        // Both kinds of slash are refused on every platform, and "." and ".." are refused because
        // they name folders without containing a slash. A name such as "List..lua" passes.
        if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." ||
            name == "..") {
            ReportParseError(title,
                             QStringLiteral("RUN_SCRIPT_AFTER must name a script file in the folder of the "
                                            "post processor"),
                             &reader);
            return false;
        }
        m_runScriptAfter = QString::fromUtf8(value);
    } else if (keyword == "SUBSTITUTE") {
        return ReadSubstitute(reader);
    }
    return true;
}

// Stores the axis and the text to write in front of its values; the text takes effect in
// ApplyWrapAxisText, once all statements are read. The token count and equals sign were already
// checked by ReadDirective.
bool mcConfigPostProcessor::ReadWrap(utTokenFile& reader, int axis, const char* keyword) {
    const char* value = reader.GetToken(2);
    // NO returns before anything is stored, so "ROTARY_WRAP_Y = NO" does not undo a wrap set for
    // X.
    if (Is(value, "NO"))
        return true;
    if (m_wrapAxis != kWrapNone)
        ReportParseError(mcUtf8Text(keyword),
                         mcUtf8Text(keyword) + QStringLiteral(" must be specified alone"), &reader);
    m_wrapAxis = axis;
    // YES leaves the text empty, which later keeps the axis variables' own prefix and scale.
    // Another value is the new prefix, with an optional leading sign.
    m_wrapAxisText = Is(value, "YES") ? std::string() : std::string(value);
    return true;
}

bool mcConfigPostProcessor::ReadSubstitute(utTokenFile& reader) {
    // Going through ParseLine allows character codes in the value, for characters that are awkward
    // to type in a definition, such as "[34]" for a double quote.
    const std::unique_ptr<mcPP_Line> line = ParseLine(reader.GetToken(2), nullptr);
    std::string pairs = line ? line->Render(kMaxRenderedValue) : std::string();
    // The length is counted in bytes after the codes are rendered: "(<)>" has 4 and makes two
    // pairs, "(<)" has 3 and is refused. A character that takes two bytes in UTF-8 counts as two
    // here.
    if (pairs.size() % 2 != 0) {
        m_substitution.clear();
        m_variables.Text(mcPP_PostVariables::SUBSTITUTE).SetValue("");
        ReportParseError(QStringLiteral("TRANSLATION"),
                         QStringLiteral("the translation string must consist of pairs of characters"),
                         &reader);
        return false;
    }
    m_substitution = std::move(pairs);
    m_variables.Text(mcPP_PostVariables::SUBSTITUTE).SetValue(m_substitution);
    return true;
}

// Expects four tokens: VAR, the variable's full name, the equals sign and the format. The full
// name is used only here; templates refer to variables by the short name that ParseLine looks up.
bool mcConfigPostProcessor::ReadVar(utTokenFile& reader) {
    if (reader.GetTokenCount() != 4) {
        ReportParseError(QStringLiteral("VAR"), mcUtf8Text(kWrongTokenCount), &reader);
        return false;
    }
    if (std::string_view(reader.GetToken(2)) != "=") {
        ReportParseError(QStringLiteral("var"), mcUtf8Text(kNoEqualsSign), &reader);
        return false;
    }
    const QString title = QStringLiteral("var =");
    mcPP_MasterVariable* master = m_variables.Registry().FindByName(reader.GetToken(1));
    if (!master) {
        ReportParseError(title, QStringLiteral("Unknown variable name specified"), &reader);
        return false;
    }
    // This test must come before the cast below, which is valid for numeric variables only.
    if (!master->IsNumeric()) {
        ReportParseError(title, QStringLiteral("Format can not be specified for this variable"), &reader);
        return false;
    }
    // SetFormat answers with the text of the fault, and an empty text means the format was
    // accepted.
    const std::string message =
        static_cast<mcPP_MasterNumericVariable*>(master)->SetFormat(reader.GetToken(3));
    if (!message.empty()) {
        ReportParseError(title, QString::fromStdString(message), &reader);
        return false;
    }
    return true;
}

bool mcConfigPostProcessor::ReadSpindleRange(utTokenFile& reader) {
    const QString title = QStringLiteral("SPINDLE_SPEED_RANGE");
    if (reader.GetTokenCount() != 6) {
        ReportParseError(title, mcUtf8Text(kWrongTokenCount), &reader);
        ReportParseError(mcUtf8Text(kSpindleUsageTitle), mcUtf8Text(kSpindleUsage), &reader);
        return false;
    }
    if (std::string_view(reader.GetToken(1)) != "=") {
        ReportParseError(title, mcUtf8Text(kNoEqualsSign), &reader);
        return false;
    }
    const int minOut = LeadingInt(reader.GetToken(2));
    const int maxOut = LeadingInt(reader.GetToken(3));
    const int minRpm = LeadingInt(reader.GetToken(4));
    const int maxRpm = LeadingInt(reader.GetToken(5));
    // Both ranges must rise strictly, so neither span can be zero or negative: "0 255 0 24000"
    // passes, "0 0 0 24000" does not. The members are set only after both tests, so a refused
    // statement changes none of them.
    if (!(minOut < maxOut)) {
        ReportParseError(title, QStringLiteral("Max output value must be greater than min output value"),
                         &reader);
        return false;
    }
    if (!(minRpm < maxRpm)) {
        ReportParseError(title, QStringLiteral("Max real rpm must be greater than min real rpm"), &reader);
        return false;
    }
    m_hasSpindleRange = true;
    m_spindleMinOut = minOut;
    m_spindleMaxOut = maxOut;
    m_spindleMinRpm = minRpm;
    m_spindleMaxRpm = maxRpm;
    return true;
}

// Reads all five values first, then tests them, and stores them only when every test has passed,
// so a refused statement leaves tape splitting as it was.
bool mcConfigPostProcessor::ReadTapeSplitting(utTokenFile& reader) {
    const QString title = QStringLiteral("TAPE_SPLITTING");
    if (reader.GetTokenCount() != 7) {
        ReportParseError(title, mcUtf8Text(kWrongTokenCount), &reader);
        ReportParseError(mcUtf8Text(kTapeUsageTitle), mcUtf8Text(kTapeUsage), &reader);
        return false;
    }
    if (std::string_view(reader.GetToken(1)) != "=") {
        ReportParseError(title, mcUtf8Text(kNoEqualsSign), &reader);
        return false;
    }
    const int maxLines = LeadingInt(reader.GetToken(2));
    const int tolerance = LeadingInt(reader.GetToken(3));
    const std::string format = reader.GetToken(4);
    const int startIndex = LeadingInt(reader.GetToken(5));
    const std::optional<bool> indexOnFirst = YesNo(reader.GetToken(6));
    auto fail = [&](const char* message) {
        ReportParseError(title, mcUtf8Text(message), &reader);
        return false;
    };
    // The halving is in whole numbers: with a maximum of 1001 the tolerance may be up to 500.
    if (maxLines / 2 < tolerance)
        return fail("Max number of lines must be more than 2 * line tolerance");
    // The format later has to yield one file name from the output name and a number, hence one %s
    // and one %d. A folder separator is refused, which keeps the split files from being directed
    // into another folder by the definition.
    switch (mcCheckSplitFileFormat(format)) {
    case mcSplitFormatCheck::noName:
        return fail("Filename Format fields does not contain %s for filename");
    case mcSplitFormatCheck::noNumber:
        return fail("Filename Format fields does not contain %d for file number");
    case mcSplitFormatCheck::badField:
        return fail("Filename Format must contain exactly one %s and one %d and no other % field "
                    "(write %% for a percent sign)");
    case mcSplitFormatCheck::folder:
        return fail("Filename Format must not contain a folder separator");
    case mcSplitFormatCheck::ok:
        break;
    }
    if (startIndex < 0 || startIndex > kMaxSplitStartIndex)
        return fail("Invalid index for first file index");
    if (!indexOnFirst)
        return fail("INDEX_ON_FIRST_FILE field must be either YES or NO");
    // The limit also holds with the tolerance taken off: 1000 lines with tolerance 300 leaves 700
    // and passes, while 1000 with 450 passes the halving test above but leaves 550 and is refused.
    if (maxLines < kMinSplitLines || maxLines - tolerance < kMinSplitLines)
        return fail("Minimum nunber of lines supported before spliting is 600");
    m_tapeSplitting = true;
    m_splitMaxLines = maxLines;
    m_splitLineTolerance = tolerance;
    m_splitFormat = format;
    m_splitStartIndex = startIndex;
    m_splitIndexOnFirstFile = *indexOnFirst;
    return true;
}

// Collects the lines up to ENDSCRIPT as they stand and keeps them for the script state; nothing is
// run here. The section is built in a local and moved into m_script at the end, so a failed read
// leaves m_script empty and HasScriptSection false.
bool mcConfigPostProcessor::ReadScript(utTokenFile& reader) {
    const QString title = QStringLiteral("Script");
    if (m_script) {
        ReportParseError(title, QStringLiteral("Duplicate script section in file"), &reader);
        return false;
    }
    mcPostScriptSection section;
    section.startLine = reader.GetLineNumber() + 1;
    section.sourcePath = m_definitionPath;
    for (;;) {
        int status = reader.ReadLine();
        if (status == utTokenFile::kEndOfFile) {
            ReportParseError(title, QStringLiteral("Expected 'ENDSCRIPT' to terminate SCRIPT section"),
                             &reader);
            return false;
        }
        // Every script line is split into tokens just to recognise ENDSCRIPT, so a line the
        // splitter refuses, for instance for a quote left open, fails the whole definition even if
        // the script language would accept it.
        if (status == utTokenFile::kOk)
            status = reader.SplitTokens();
        if (status != utTokenFile::kOk) {
            ReportParseError(mcUtf8Text(kTitleConfigFile), ReaderMessage(status), &reader);
            return false;
        }
        if (reader.GetTokenCount() > 0 && Is(reader.GetToken(0), "ENDSCRIPT"))
            break;
        section.lines.emplace_back(reader.GetLine());
    }
    if (section.lines.empty()) {
        ReportParseError(title, QStringLiteral("No script data read from file"), &reader);
        return false;
    }
    m_script = std::move(section);
    return true;
}

// Reads template lines until a BEGIN with a section name or the end of the file. No other
// statement can end a section, so directives, VAR and SCRIPT must all stand before the first
// BEGIN. That also means the line ending and the formats are settled by the time the templates are
// parsed.
bool mcConfigPostProcessor::ReadSection(utTokenFile& reader, bool& lineHandedBack) {
    if (reader.GetTokenCount() != 2) {
        ReportParseError(QStringLiteral("BEGIN"), mcUtf8Text(kWrongTokenCount), &reader);
        return false;
    }
    int section = -1;
    for (int i = 0; i < kSectionCount; ++i)
        if (Is(reader.GetToken(1), SectionName(i)))
            section = i;
    if (section < 0) {
        ReportParseError(QStringLiteral("begin"), QStringLiteral("Unknown section name for begin"), &reader);
        return false;
    }
    auto paragraph = std::make_unique<mcPP_Paragraph>(SectionName(section));
    mcPP_Paragraph* lines = paragraph.get();
    // Stored before its lines are read, so a section without lines still counts as present. A
    // second section of the same name replaces the first instead of adding to it.
    m_sections[size_t(section)] = std::move(paragraph);
    for (;;) {
        const int status = reader.ReadTokenLine(true, true);
        if (status == utTokenFile::kEndOfFile)
            return true;
        if (status != utTokenFile::kOk) {
            ReportParseError(mcUtf8Text(kTitleConfigFile), ReaderMessage(status), &reader);
            return false;
        }
        // A template must be a single token, so one holding spaces has to be quoted. A line of
        // several tokens can only be the next BEGIN. A lone word such as SCRIPT is therefore taken
        // as text to write.
        if (reader.GetTokenCount() != 1) {
            if (Is(reader.GetToken(0), "BEGIN")) {
                lineHandedBack = true;
                return true;
            }
            ReportParseError(QStringLiteral("begin"),
                             QStringLiteral("Expected 'begin SECTION' to terminate current section"),
                             &reader);
            return false;
        }
        std::unique_ptr<mcPP_Line> line = ParseSectionLine(reader.GetToken(0), reader);
        if (!line)
            return false;
        // Remembered for the whole definition, because such lines can only be written with a
        // script state at hand.
        if (line->GetScriptCommand())
            m_hasScriptLines = true;
        lines->Append(std::move(line));
    }
}

// A section line with the line ending in force.  The two are parsed one after the other, so that
// a bracket the line leaves open is reported as such rather than closed by the line ending.
std::unique_ptr<mcPP_Line> mcConfigPostProcessor::ParseSectionLine(std::string_view text,
                                                                   utTokenFile& reader) {
    // The ending counts towards the limit: the default "[13][10]" takes 8 characters, which leaves
    // 991 for the line. Lengths are those of the template, before variables are rendered.
    if (text.size() + m_lineEndingTemplate.size() > kMaxTemplateLength) {
        ReportParseError(QStringLiteral("line"),
                         QStringLiteral("Line is too long: a line with its line ending may hold at most 999 "
                                        "characters"),
                         &reader);
        return nullptr;
    }
    std::unique_ptr<mcPP_Line> line = ParseLine(text, &reader);
    if (!line)
        return nullptr;
    // The ending is parsed afresh for each line because AppendAll moves its pieces into the line,
    // which then owns them.
    std::unique_ptr<mcPP_Line> ending = ParseLine(m_lineEndingTemplate, &reader);
    if (!ending)
        return nullptr;
    line->AppendAll(std::move(*ending));
    return line;
}

// Splits a template into pieces in the order they are written: plain text, single characters given
// by code, and variables by short name. "M30[13][10]" becomes the text "M30" and the characters 13
// and 10. With a null reader a fault gives null without a report, which suits callers that have a
// fallback.
std::unique_ptr<mcPP_Line> mcConfigPostProcessor::ParseLine(std::string_view text, utTokenFile* reader) {
    auto fail = [&](const QString& title, const char* message) -> std::unique_ptr<mcPP_Line> {
        if (reader)
            ReportParseError(title, mcUtf8Text(message), reader);
        return nullptr;
    };
    if (text.size() > kMaxTemplateLength)
        return fail(QStringLiteral("line"),
                    "Line is too long: a line with its line ending may hold at most 999 "
                    "characters");
    auto line = std::make_unique<mcPP_Line>();
    std::string literal;
    // Gathers plain characters into one piece and must run before a bracket piece is appended, or
    // the text would land after it. An empty run adds nothing, so adjacent brackets leave no empty
    // piece between them.
    auto flushLiteral = [&] {
        if (!literal.empty())
            line->Append(std::make_unique<mcPP_ConstantVariable>(std::move(literal)));
        literal.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        // Only an opening bracket is special; a "]" outside a pair is plain text. To write an
        // opening bracket itself, a definition uses its code, "[91]".
        if (text[i] != '[') {
            literal.push_back(text[i++]);
            continue;
        }
        const size_t close = text.find(']', i + 1);
        if (close == std::string_view::npos)
            return fail(QStringLiteral("line"), "No closing ] for variable instance");
        const std::string_view inner = text.substr(i + 1, close - i - 1);
        flushLiteral();
        if (!inner.empty() && mcIsAsciiDigit(inner.front())) {
            int code = 0;
            // Stopping once the code exceeds 255 keeps a long run of digits from overflowing:
            // "[99999]" stops at 999 and is refused below.
            for (size_t d = 0; d < inner.size() && mcIsAsciiDigit(inner[d]) && code <= 255; ++d)
                code = code * 10 + (inner[d] - '0');
            // Code 0 is refused too, so a template cannot put a null character into the text this
            // way.
            if (code < 1 || code > 255)
                return fail(QStringLiteral("line"), "Invalid value for character constant");
            line->Append(std::make_unique<mcPP_CharVariable>(static_cast<unsigned char>(code)));
        } else {
            // The piece gets the variable of m_variables itself, so the parsed lines depend on
            // m_variables and must not outlive it.
            mcPP_MasterVariable* master = m_variables.Registry().FindByShortName(inner);
            if (!master)
                return fail(QString::fromUtf8(inner.data(), qsizetype(inner.size())),
                            "Unknown variable name");
            line->Append(std::make_unique<mcPP_InstanceVariable>(master));
        }
        i = close + 1;
    }
    flushLiteral();
    return line;
}

// Makes the wrapped axis write under another letter. With "-A" for X, the position and the home
// position of X both get the prefix "A" and a negated scale, so a scale of 1 becomes -1. Running
// it twice would turn the sign back, so it belongs at the end of a read, once.
void mcConfigPostProcessor::ApplyWrapAxisText() {
    if (m_wrapAxis == kWrapNone || m_wrapAxisText.empty())
        return;
    std::string prefix = m_wrapAxisText;
    const bool negate = prefix.front() == '-';
    if (prefix.front() == '-' || prefix.front() == '+')
        prefix.erase(0, 1);
    const bool x = m_wrapAxis == kWrapX;
    // Position and home position change together, as otherwise a move to home would still go out
    // under the old letter and direction.
    for (mcPP_PostVariables::Id id :
         {x ? mcPP_PostVariables::X_POSITION : mcPP_PostVariables::Y_POSITION,
          x ? mcPP_PostVariables::X_HOME_POSITION : mcPP_PostVariables::Y_HOME_POSITION}) {
        mcPP_MasterNumericVariable& variable = m_variables.Number(id);
        variable.SetPrefix(prefix);
        if (negate)
            variable.SetScale(-variable.GetScale());
    }
}

// Gives the translation pairs to the text variables. Numeric ones are left out, which also keeps
// the cast below valid.
void mcConfigPostProcessor::ApplySubstitution() {
    for (mcPP_MasterVariable* master : m_variables.Registry().GetVariables()) {
        // LINE_ENDING is exempt so that a pair cannot alter the characters that end a line, and
        // SUBSTITUTE so that the pairs are not translated by themselves.
        if (master->IsNumeric() || master == &m_variables.Get(mcPP_PostVariables::LINE_ENDING) ||
            master == &m_variables.Get(mcPP_PostVariables::SUBSTITUTE))
            continue;
        static_cast<mcPP_MasterStringVariable*>(master)->SetSubstitution(m_substitution.c_str());
    }
}
