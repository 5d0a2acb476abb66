// Output generation of the text post-processor: variables from the toolpath record and the
// moves, the section each move writes, line numbers, file splitting and values for scripts.
#include "machining/mcConfigPostProcessor.h"

#include "machining/mcSplitFileName.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcUnits.h"
#include "machining/mcUtf8Text.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utParameterList.h"
#include "util/utTextConvert.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

GX_IMPLEMENT_DYNAMIC(mcConfigPostProcessor, mcToolpathOutput)

namespace {
// Radii this close (output units) agree.
constexpr double kSameRadius = 1e-9;
// An arc's two radii, as written, may differ by this much (mm), or by this share of the radius
// up to the cap (mm), and still pass Grbl's check (0.005 mm, or 0.1 % up to 0.5 mm) and
// LinuxCNC's, with room for their rounding.
constexpr double kSafeRadiusMismatchMM = 0.004;
// The share overtakes the fixed 0.004 mm at a radius of 5 mm, allows 0.08 mm at 100 mm, and meets
// the cap at 500 mm.
constexpr double kSafeRadiusShare = 0.0008;
constexpr double kSafeRadiusShareCapMM = 0.4;
using V = mcPP_PostVariables;

// Indexed by Section, so the names must stand in the order of the enum. The assertion below
// catches a wrong count but not a wrong order.
constexpr const char* kSectionNames[] = {"HEADER",
                                         "FOOTER",
                                         "TOOLCHANGE",
                                         "NEW_SEGMENT",
                                         "ROTARY_A_INDEX",
                                         "INITIAL_RAPID_MOVE",
                                         "FIRST_RAPID_MOVE",
                                         "RAPID_MOVE",
                                         "FIRST_PLUNGE_MOVE",
                                         "PLUNGE_MOVE",
                                         "FIRST_FEED_MOVE",
                                         "FEED_MOVE",
                                         "RETRACT_MOVE",
                                         "FEED_RATE_CHANGE",
                                         "FIRST_CW_ARC_MOVE",
                                         "CW_ARC_MOVE",
                                         "FIRST_CCW_ARC_MOVE",
                                         "CCW_ARC_MOVE"};
static_assert(std::size(kSectionNames) == mcConfigPostProcessor::kSectionCount);

// Indexed by the material block's Z origin, and the table below by its XY origin; SetupVariables
// checks the range before it looks a name up.
constexpr const char* kZOriginNames[] = {"Material Surface", "Center of Material", "Table Surface"};
constexpr const char* kXYOriginNames[] = {"Bottom Left Corner", "Bottom Right Corner", "Top Right Corner",
                                          "Top Left Corner", "Center"};
} // namespace

const char* mcConfigPostProcessor::SectionName(int section) {
    return section >= 0 && section < kSectionCount ? kSectionNames[section] : "";
}

// Loads the definition and then runs its script, if it has one and there is a state to run it. A
// failure cannot be returned from here, so it is kept in m_loadFailed, and BeginOutput refuses to
// start while that is set. The script state learns of this object first, because the script runs
// before the constructor ends.
mcConfigPostProcessor::mcConfigPostProcessor(const QString& definitionPath, mcPostScriptState* scriptState,
                                             utDiagnosticSink* diagnostics, const utJobContext& job)
    : m_definitionPath(definitionPath), m_scriptState(scriptState), m_diagnostics(diagnostics), m_job(job) {
    if (m_scriptState)
        m_scriptState->SetPostProcessor(this);
    m_variables.Text(V::POST_NAME).SetValue(kNoDescription);
    m_variables.Text(V::LINE_ENDING).SetValue("\r\n");
    if (!ReadDefinition(definitionPath)) {
        m_loadFailed = true;
        return;
    }
    ApplySubstitution();
    if (m_script && m_scriptState && !m_scriptState->RunSection(*m_script))
        m_loadFailed = true;
}

// Files not yet committed are dropped, and the script state is told to forget this object so that
// it does not keep a pointer to it.
mcConfigPostProcessor::~mcConfigPostProcessor() {
    DiscardFiles();
    DetachScriptState();
}

// Clears its own pointer too, so a second call, such as the destructor's after an explicit one,
// does nothing.
void mcConfigPostProcessor::DetachScriptState() {
    if (m_scriptState)
        m_scriptState->SetPostProcessor(nullptr);
    m_scriptState = nullptr;
}

QString mcConfigPostProcessor::GetPostName() const {
    return mcUtf8Text(m_variables.Text(V::POST_NAME).GetValue().c_str());
}

QString mcConfigPostProcessor::GetFileExtension() const {
    return QString::fromStdString(m_fileExtension);
}

bool mcConfigPostProcessor::NeedsScripts() const {
    return m_script.has_value() || m_hasScriptLines || !m_runScriptAfter.isEmpty();
}

bool mcConfigPostProcessor::SupportsFeature(int32_t feature) const {
    switch (feature) {
    case kFeatureToolChange:
        return HasSection(TOOLCHANGE);
    case kFeatureArcs:
        // Both directions need a section. A wrapping post offers no arcs, because one axis is
        // written in degrees and a circle would not stay a circle.
        return m_wrapAxis == kWrapNone && HasSection(CW_ARC_MOVE) && HasSection(CCW_ARC_MOVE);
    case kFeaturePrintDirect:
        return m_printDirect;
    case kFeatureRotary:
        return m_rotarySupport;
    case kFeatureWrapX:
        return m_wrapAxis == kWrapX;
    case kFeatureWrapY:
        return m_wrapAxis == kWrapY;
    case kFeatureRotaryIndex:
        return HasSection(ROTARY_A_INDEX);
    case kFeatureDirectOutput:
        return !m_directOutput.isEmpty();
    case kFeatureRapidPlungeToStartZ:
        return m_rapidPlungeToStartZ;
    case kFeatureTapeSplitting:
        return m_tapeSplitting;
    case kFeatureRunProgramAfter:
        return !m_runExeAfter.isEmpty();
    default:
        return false;
    }
}

bool mcConfigPostProcessor::JobInMM() const {
    // Before an output begins there is no job record: the job's units it was made for.
    return info ? info->jobInMM : m_job.InMM();
}

// With 25.4 mm to the inch, 2 in an inch job becomes 50.8 for mm output, and 50.8 in a mm job
// becomes 2 for inch output. ToJobUnits is the inverse.
double mcConfigPostProcessor::ToOutputUnits(double length) const {
    const bool jobInMM = JobInMM();
    if (jobInMM == outputInMM)
        return length;
    return outputInMM ? length * kMcInchToMM : length / kMcInchToMM;
}

double mcConfigPostProcessor::ToJobUnits(double length) const {
    const bool jobInMM = JobInMM();
    if (jobInMM == outputInMM)
        return length;
    return outputInMM ? length / kMcInchToMM : length * kMcInchToMM;
}

// Maps the speed linearly from the rpm range to the output range, rounding halves up. With 1000 to
// 21000 rpm mapped to 0 to 100, 6000 rpm is a quarter of the way and gives 25. Speeds outside the
// range take the value at its nearer end, while zero and negative speeds pass through unmapped.
int mcConfigPostProcessor::MapSpindleSpeed(int rpm) const {
    if (!m_hasSpindleRange || rpm <= 0)
        return rpm;
    if (rpm <= m_spindleMinRpm)
        return m_spindleMinOut;
    if (rpm >= m_spindleMaxRpm)
        return m_spindleMaxOut;
    // The returns above leave only speeds strictly between the two limits, so the divisor is
    // greater than zero.
    const double fraction = double(rpm - m_spindleMinRpm) / double(m_spindleMaxRpm - m_spindleMinRpm);
    const double mapped =
        m_spindleMinOut + std::floor(fraction * (double(m_spindleMaxOut) - m_spindleMinOut) + 0.5);
    return int(std::min(mapped, double(m_spindleMaxOut)));
}

// Builds the path of one file of a split output from the folder and base name of `path`. `number`
// counts from 0, so with a start index of 1 the first file is numbered 1. An empty result means
// that the path has no base name, and the callers treat it as an error.
QString mcConfigPostProcessor::MakeSplitPath(const QByteArray& path, int number) const {
    const mcPathParts parts = mcPathParts::Split(path);
    if (parts.baseName.isEmpty())
        return QString();
    const std::string name = mcFormatSplitFileName(
        m_splitFormat, std::string_view(parts.baseName.constData(), size_t(parts.baseName.size())),
        number + m_splitStartIndex);
    QByteArray result = parts.folder;
    if (!result.isEmpty() && !result.endsWith('/') && !result.endsWith('\\'))
        result += '/';
    result += QByteArray::fromStdString(name);
    return mcUtf8Text(result);
}

// Besides the axis, the circumference must exceed a minimum, since WrapValue divides by it. Until
// OpenFile has set it from the toolpath record, wrapping depends on the value it holds.
bool mcConfigPostProcessor::IsWrapping() const {
    return m_wrapAxis != kWrapNone && m_wrapCircumference > kMinWrapCircumference;
}

// Turns a length along the wrapped axis into degrees round the cylinder: with a circumference of
// 200, a position of 50 becomes 90. The value must already be in output units, as the
// circumference is.
double mcConfigPostProcessor::WrapValue(double outputValue, int axis) const {
    if (axis == m_wrapAxis && IsWrapping())
        return outputValue / m_wrapCircumference * 360.0;
    return outputValue;
}

// `axis` 1 for X, 2 for Y, 3 for Z: converted to output units, and wrapped when wrapping.
void mcConfigPostProcessor::SetPosition(V::Id id, double jobValue, int axis) {
    // Units are converted first, because the wrap circumference and the Z offset are kept in
    // output units.
    double value = ToOutputUnits(jobValue);
    if (axis == 3) {
        if (IsWrapping())
            value += m_wrapZOffset;
    } else {
        value = WrapValue(value, axis);
    }
    m_variables.Number(id).SetValue(value);
}

void mcConfigPostProcessor::ShowError(const char* messageId, const QString& text) const {
    utSinkOrLog(m_diagnostics).Report({messageId, {}, text, MB_OK | MB_ICONEXCLAMATION});
}

QString mcConfigPostProcessor::ToolpathName() const {
    return info ? mcUtf8Text(info->toolpathName) : QString();
}

// After every step that writes: a value that cannot be written or a failed write stops the run.
bool mcConfigPostProcessor::CheckRun() {
    // A run that has failed stays failed without a further message, so an error is not shown again
    // by each later step.
    if (m_runFailed)
        return false;
    // The registry, not the single write, is asked for a bad value, so one met while writing a
    // section is found here afterwards. BeginOutput clears it for the next run.
    if (const mcPP_MasterNumericVariable* bad = m_variables.Registry().GetInvalidValue()) {
        ShowError("ValueNotWritable",
                  QStringLiteral(
                      "ERROR: The toolpath\n%1\nhas a value for %2 that cannot be written (not a number, "
                      "or beyond +/-1e30).\nNo file was written.")
                      .arg(utHtmlEscape(ToolpathName()), mcUtf8Text(bad->GetName().c_str())));
        m_runFailed = true;
        return false;
    }
    if (m_file && m_file->HasFailed()) {
        ShowError("OutputWriteFailed",
                  QStringLiteral("ERROR: Failed to write the output file\n%1\n\n%2")
                      .arg(utHtmlEscape(m_file->GetPath()), utHtmlEscape(m_file->GetErrorText())));
        m_runFailed = true;
        return false;
    }
    return true;
}

// Writes the section's lines in order, running script lines where they stand among the text lines,
// so that what a script writes lands in its place. A section the definition lacks counts as
// success. Write errors and unwritable values are picked up by CheckRun once the whole section is
// through.
bool mcConfigPostProcessor::WriteSection(Section section) {
    mcPP_Paragraph* paragraph = m_sections[size_t(section)].get();
    if (!paragraph)
        return true;
    mcPP_MasterNumericVariable& lineNumber = m_variables.Number(V::LINE_NUMBER);
    for (const std::unique_ptr<mcPP_Line>& line : paragraph->GetLines()) {
        if (std::optional<std::string> command = line->GetScriptCommand()) {
            if (!m_scriptState) {
                ShowError("ScriptLineWithoutEngine",
                          QStringLiteral(
                              "ERROR: The %1 section of the post processor\n%2\nholds a script line, but "
                              "no script engine is available to run it.")
                              .arg(mcUtf8Text(SectionName(section)), utHtmlEscape(m_definitionPath)));
                m_runFailed = true;
                return false;
            }
            // The state has shown why the line failed or was stopped.  The output ends: the file
            // would lack what the line was to write.
            if (!m_scriptState->RunCommand(QByteArray::fromStdString(*command))) {
                ShowError("ScriptLineFailedText",
                          QString::fromUtf8(kScriptLineFailedText)
                              .arg(mcUtf8Text(SectionName(section)), utHtmlEscape(m_definitionPath)));
                m_runFailed = true;
                return false;
            }
            continue;
        }
        if (!m_file)
            continue;
        mcTextBuffer& out = m_file->Buffer();
        // One line of the definition can produce several lines of output. Each counts towards the
        // split limit and takes a line number of its own.
        const int count = line->GetNumLines();
        for (int i = 0; i < count; ++i) {
            line->Write(out, false, i);
            ++m_linesInFile;
            // The number advances after the line is written and returns to the start once it would
            // pass the maximum: with start 10, step 10 and maximum 9999, the line after 9990 is
            // numbered 10 again.
            const double next = lineNumber.PeekValue() + m_lineNumberIncrement;
            lineNumber.SetValue(next > m_lineNumberMaximum ? double(m_lineNumberStart) : next);
        }
        // Flushing by blocks keeps the buffer from growing with the file. A failed write is
        // noticed by CheckRun below.
        if (out.Size() >= mcOutputFile::kBlockSize)
            m_file->Flush();
    }
    return CheckRun();
}

// `written` is raised when the section exists, before it is written, and is not lowered here. It
// tells HandleMove that the move had a section, while the return value tells whether writing went
// well.
bool mcConfigPostProcessor::WriteSectionIfPresent(Section section, bool& written) {
    if (!HasSection(section))
        return true;
    written = true;
    return WriteSection(section);
}

// Fills the variables from a toolpath record. OpenFile calls it with `newFile` and a path.
// BeginToolpath passes neither, so the line numbers run on and the file name values stay those of
// the open file. The wrap circumference must be set beforehand, because the positions are wrapped
// as they are stored.
void mcConfigPostProcessor::SetupVariables(const mcToolpathOutputInfo& record, bool newFile,
                                           const QByteArray* path) {
    const mcToolData& tool = record.tool;
    m_variables.Number(V::SPINDLE_SPEED).SetValue(MapSpindleSpeed(tool.SpindleSpeed));
    m_variables.Number(V::PLUNGE_RATE).SetValue(ConvertFeedRate(tool.PlungeRate));
    const double feed = ConvertFeedRate(tool.FeedRate);
    m_variables.Number(V::FEED_RATE).SetValue(feed);
    // CUT_RATE keeps the tool's feed rate, while FEED_RATE is changed from move to move by
    // SetFeedRate.
    m_variables.Number(V::CUT_RATE).SetValue(feed);
    if (newFile)
        m_variables.Number(V::LINE_NUMBER).SetValue(m_lineNumberStart);

    const mcToolpathPosData& position = record.position;
    SetPosition(V::X_POSITION, position.HomeX, 1);
    SetPosition(V::Y_POSITION, position.HomeY, 2);
    SetPosition(V::Z_POSITION, position.HomeZ, 3);
    m_variables.Number(V::A_POSITION).SetValue(position.HomeA);
    SetPosition(V::X_HOME_POSITION, position.HomeX, 1);
    SetPosition(V::Y_HOME_POSITION, position.HomeY, 2);
    SetPosition(V::Z_HOME_POSITION, position.HomeZ, 3);
    m_variables.Number(V::A_HOME_POSITION).SetValue(position.HomeA);
    // Kept in job units and unwrapped, unlike the variables above, so that OutputFullCircle and
    // SplitFile can build moves from it.
    m_last = {position.HomeX, position.HomeY, position.HomeZ, position.HomeA};
    SetPosition(V::SAFE_Z_HEIGHT, position.GetSafeZ(record.material), 3);

    for (V::Id id : {V::ARC_START_X_POSITION, V::ARC_START_Y_POSITION, V::ARC_MID_X_POSITION,
                     V::ARC_MID_Y_POSITION, V::ARC_MID_X_INC_POSITION, V::ARC_MID_Y_INC_POSITION,
                     V::ARC_CENTRE_I_INC_POSITION, V::ARC_CENTRE_J_INC_POSITION, V::ARC_CENTRE_I_ABS_POSITION,
                     V::ARC_CENTRE_J_ABS_POSITION, V::ARC_RADIUS, V::ARC_ANGLE})
        m_variables.Number(id).SetValue(0.0);

    const V::Id minimum[] = {V::X_MIN, V::Y_MIN, V::Z_MIN};
    const V::Id maximum[] = {V::X_MAX, V::Y_MAX, V::Z_MAX};
    const V::Id length[] = {V::X_LENGTH, V::Y_LENGTH, V::Z_LENGTH};
    // The extents are converted to output units but not wrapped, so on a wrapped axis they stay
    // lengths while the positions are in degrees.
    for (size_t i = 0; i < 3; ++i) {
        m_variables.Number(minimum[i]).SetValue(ToOutputUnits(record.materialMin[i]));
        m_variables.Number(maximum[i]).SetValue(ToOutputUnits(record.materialMax[i]));
        m_variables.Number(length[i]).SetValue(ToOutputUnits(record.materialMax[i] - record.materialMin[i]));
    }
    m_variables.Number(V::WRAP_DIAMETER).SetValue(ToOutputUnits(record.wrapDiameter));

    m_variables.Number(V::TOOL_NUMBER).SetValue(tool.ToolNumber);
    // The same number as the current tool, which suits the start of a file. BeginToolpath saves
    // the earlier tool before this call and puts it back after it.
    m_variables.Number(V::PREVIOUS_TOOL_NUMBER).SetValue(tool.ToolNumber);
    m_variables.Text(V::TOOL_NAME).SetValue(tool.GetName());
    m_variables.Text(V::TOOL_NOTES).SetValueFromString(tool.GetNotes());
    m_variables.Text(V::TOOLPATH_NAME).SetValue(record.toolpathName.constData());
    m_variables.Text(V::TOOLPATH_NOTES).SetValue(record.toolpathNotes.constData());

    if (path) {
        const mcPathParts parts = mcPathParts::Split(*path);
        m_variables.Text(V::TOOLPATH_PATHNAME).SetValue(path->constData());
        m_variables.Text(V::TOOLPATH_FILENAME).SetValue(parts.baseName.constData());
        m_variables.Text(V::TOOLPATH_DIR).SetValue(parts.folder.constData());
        m_variables.Text(V::TOOLPATH_EXTENSION).SetValue(parts.extension.constData());
        SetScriptFileValues(*path);
    }

    const int zOrigin = record.material.GetZOrigin();
    const int xyOrigin = record.material.GetXYOrigin();
    // An origin outside the table gives an empty text and does not index past the names.
    m_variables.Text(V::Z_ORIGIN).SetValue(zOrigin >= 0 && zOrigin < 3 ? kZOriginNames[zOrigin] : "");
    m_variables.Text(V::XY_ORIGIN).SetValue(xyOrigin >= 0 && xyOrigin < 5 ? kXYOriginNames[xyOrigin] : "");
    // An empty block has no origin: (0, 0).
    const gePoint2 origin =
        record.material.IsEmpty() ? gePoint2(0.0, 0.0) : record.material.GetActualXYOrigin();
    m_variables.Number(V::X_ORIGIN_POS).SetValue(ToOutputUnits(origin.x));
    m_variables.Number(V::Y_ORIGIN_POS).SetValue(ToOutputUnits(origin.y));

    // With no move handled, HasMoved lets the next move through without comparing it with the last
    // one.
    m_movesHandled = 0;
    // Comes after the variables are filled, because the script values are read back from them. The
    // job values are set while the toolpath counter is still 0, which is the toolpath the output
    // began with.
    SetScriptToolpathValues();
    if (m_toolpathCounter == 0)
        SetScriptJobValues();
}

void mcConfigPostProcessor::SetScriptFileValues(const QByteArray& path) {
    if (!m_parameters)
        return;
    const mcPathParts parts = mcPathParts::Split(path);
    const QString fileName = mcUtf8Text(parts.baseName + parts.extension);
    // The counter starts at 0 and SplitFile raises it before opening the next file, so the
    // numbered values end in _1, _2 and so on.
    const int n = m_fileCounter + 1;
    m_parameters->SetInt(QStringLiteral("ppNumFilesOutput"), n);
    // Base name, extension and folder are taken from the first file alone, so later files of a
    // split output do not replace them. The last file's name below is replaced each time.
    if (m_fileCounter == 0) {
        m_parameters->SetString(QStringLiteral("ppBaseName"), mcUtf8Text(parts.baseName));
        m_parameters->SetString(QStringLiteral("ppFileExtension"), mcUtf8Text(parts.extension));
        m_parameters->SetString(QStringLiteral("ppFirstFileOutput"), fileName);
        m_parameters->SetString(QStringLiteral("ppOutputDirectory"), mcUtf8Text(parts.folder));
    }
    m_parameters->SetString(QStringLiteral("ppLastFileOutput"), fileName);
    m_parameters->SetString(QStringLiteral("ppFilePathOutput_%1").arg(n), mcUtf8Text(path));
    m_parameters->SetString(QStringLiteral("ppFileNameOutput_%1").arg(n), fileName);
}

void mcConfigPostProcessor::SetScriptToolpathValues() {
    if (!m_parameters)
        return;
    // The counter is 0 for the toolpath the output began with, and BeginToolpath raises it for
    // each one after, so the names end in _1, _2 and so on. A file split within a toolpath sets
    // the same numbered names again.
    const int n = m_toolpathCounter + 1;
    auto text = [&](V::Id id) { return mcUtf8Text(m_variables.Text(id).GetValue().c_str()); };
    auto number = [&](V::Id id) { return m_variables.Number(id).PeekValue(); };
    m_parameters->SetInt(QStringLiteral("ppNumToolpathsOutput"), n);
    m_parameters->SetString(QStringLiteral("ppToolpathName_%1").arg(n), text(V::TOOLPATH_NAME));
    m_parameters->SetString(QStringLiteral("ppToolpathNotes_%1").arg(n), text(V::TOOLPATH_NOTES));
    m_parameters->SetInt(QStringLiteral("ppToolpathToolNo_%1").arg(n), int(number(V::TOOL_NUMBER)));
    m_parameters->SetInt(QStringLiteral("ppToolpathPrevToolNo_%1").arg(n),
                         int(number(V::PREVIOUS_TOOL_NUMBER)));
    m_parameters->SetString(QStringLiteral("ppToolpathToolName_%1").arg(n), text(V::TOOL_NAME));
    m_parameters->SetDouble(QStringLiteral("ppToolpathSpindleSpeed_%1").arg(n), number(V::SPINDLE_SPEED));
    m_parameters->SetDouble(QStringLiteral("ppToolpathPlungeRate_%1").arg(n), number(V::PLUNGE_RATE));
    m_parameters->SetDouble(QStringLiteral("ppToolpathFeedRate_%1").arg(n), number(V::FEED_RATE));
}

void mcConfigPostProcessor::SetScriptJobValues() {
    if (!m_parameters)
        return;
    auto number = [&](V::Id id) { return m_variables.Number(id).PeekValue(); };
    auto text = [&](V::Id id) { return mcUtf8Text(m_variables.Text(id).GetValue().c_str()); };
    struct NumberValue {
        const char* name;
        V::Id id;
    };
    static constexpr NumberValue kNumbers[] = {{"ppHomePositionX", V::X_HOME_POSITION},
                                               {"ppHomePositionY", V::Y_HOME_POSITION},
                                               {"ppHomePositionZ", V::Z_HOME_POSITION},
                                               {"ppHomePositionA", V::A_HOME_POSITION},
                                               {"ppSafeZ", V::SAFE_Z_HEIGHT},
                                               {"ppMaterialXOriginPos", V::X_ORIGIN_POS},
                                               {"ppMaterialYOriginPos", V::Y_ORIGIN_POS},
                                               {"ppMaterialMinX", V::X_MIN},
                                               {"ppMaterialMinY", V::Y_MIN},
                                               {"ppMaterialMinZ", V::Z_MIN},
                                               {"ppMaterialMaxX", V::X_MAX},
                                               {"ppMaterialMaxY", V::Y_MAX},
                                               {"ppMaterialMaxZ", V::Z_MAX},
                                               {"ppMaterialLengthX", V::X_LENGTH},
                                               {"ppMaterialLengthY", V::Y_LENGTH},
                                               {"ppMaterialLengthZ", V::Z_LENGTH},
                                               {"ppWrapDiameter", V::WRAP_DIAMETER}};
    for (const NumberValue& value : kNumbers)
        m_parameters->SetDouble(mcUtf8Text(value.name), number(value.id));
    m_parameters->SetString(QStringLiteral("ppMaterialZOrigin"), text(V::Z_ORIGIN));
    m_parameters->SetString(QStringLiteral("ppMaterialXYOrigin"), text(V::XY_ORIGIN));
    m_parameters->SetInt(QStringLiteral("ppWrapAxis"), m_wrapAxis);
    m_parameters->SetDouble(QStringLiteral("ppWrapZOffset"), m_wrapZOffset);
    m_parameters->SetString(QStringLiteral("ppOutputUnits"),
                            outputInMM ? QStringLiteral("MM") : QStringLiteral("INCHES"));
    const bool jobInMM = JobInMM();
    m_parameters->SetString(QStringLiteral("ppJobUnits"),
                            jobInMM ? QStringLiteral("MM") : QStringLiteral("INCHES"));
}

// Resets the state of the previous run, takes the texts and the date, then opens the first file.
// The order matters because OpenFile writes the header, which can use any of these variables.
// Nothing starts if the definition failed to load or the record has no output path.
bool mcConfigPostProcessor::BeginOutput(mcToolpathOutputInfo* record, mcToolpathMoveSource*,
                                        utParameterList* parameters) {
    if (m_loadFailed || !record || record->outputPath.isEmpty())
        return false;
    m_runFailed = false;
    // The registry outlives a run, so an invalid value left by the last one would otherwise stop
    // this one at its first check.
    m_variables.Registry().ClearInvalidValue();
    m_parameters = parameters;
    if (parameters) {
        struct TextValue {
            const char* name;
            V::Id id;
        };
        static constexpr TextValue kTexts[] = {{"Notes", V::FILE_NOTES},
                                               {"FileName", V::FILE_NAME},
                                               {"FilePath", V::FILE_PATHNAME},
                                               {"ppToolsUsed", V::TOOLS_USED},
                                               {"ppToolpathsOutput", V::TOOLPATHS_OUTPUT}};
        for (const TextValue& value : kTexts)
            if (parameters->ParameterExists(mcUtf8Text(value.name), UTP_STRING))
                m_variables.Text(value.id).SetValueFromString(
                    parameters->GetString(mcUtf8Text(value.name), QString(), false));
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The C locale keeps the names of the day and month in English whatever language the system
    // uses.
    const QLocale c = QLocale::c();
    m_variables.Text(V::DATE).SetValueFromString(c.toString(now, QStringLiteral("dddd, MMMM dd, yyyy")));
    m_variables.Text(V::TIME).SetValueFromString(c.toString(now, QStringLiteral("hh:mm AP")));

    m_fileCounter = 0;
    m_toolpathCounter = 0;
    QString firstPath = mcUtf8Text(record->outputPath);
    // When the first file carries an index too, its name is made like those of the later files,
    // with number 0 plus the start index.
    if (m_tapeSplitting && m_splitIndexOnFirstFile) {
        firstPath = MakeSplitPath(record->outputPath, 0);
        if (firstPath.isEmpty()) {
            ShowError("SegmentPathFailed",
                      QStringLiteral("ERROR: Failed to create new file pathname for initial file segment"));
            return false;
        }
        if (parameters)
            parameters->SetBool(QStringLiteral("ppRenamedFirstFile"), true);
    }
    return OpenFile(record, firstPath);
}

// Opens the file, sets the variables for it and writes the HEADER. It serves both the first file
// and each file after a split. A file that is still open is refused: FinishFile must have moved it
// out first.
bool mcConfigPostProcessor::OpenFile(mcToolpathOutputInfo* record, const QString& path) {
    // Set before any conversion, because JobInMM reads the job's units from this record.
    info = record;
    if (m_file)
        return false;
    auto file = std::make_unique<mcOutputFile>();
    if (!file->Open(path)) {
        ShowError("OutputCreateFailed", QStringLiteral("ERROR: Failed to create the output file\n%1\n\n%2")
                                            .arg(utHtmlEscape(path), utHtmlEscape(file->GetErrorText())));
        m_runFailed = true;
        return false;
    }
    m_file = std::move(file);
    m_linesInFile = 0;
    // Must come before SetupVariables, which wraps the home position with these values. A wrap
    // diameter of 50 gives a circumference of about 157.08.
    if (m_wrapAxis != kWrapNone) {
        m_wrapCircumference = ToOutputUnits(record->wrapDiameter) * std::numbers::pi;
        m_wrapZOffset = ToOutputUnits(record->wrapZOffset);
    }
    const QByteArray narrowPath = utChar_LPCSTR(path);
    SetupVariables(*record, true, &narrowPath);
    // Each file must stand on its own: every modal value is written again.
    m_variables.ForgetWritten();
    // Marks the start of a file, so that the first rapid takes INITIAL_RAPID_MOVE where the post
    // has one.
    m_previousKind = kKindFileStart;
    m_currentKind = kKindNone;
    m_lastX.Clear();
    m_lastY.Clear();
    m_lastZ.Clear();
    m_lastA.Clear();
    if (!WriteSection(HEADER))
        return false;
    // The index is written only when the home angle differs from zero by more than kSameA and the
    // post has a section for it.
    if (std::fabs(m_variables.Number(V::A_HOME_POSITION).PeekValue()) > kSameA &&
        HasSection(ROTARY_A_INDEX) && !WriteSection(ROTARY_A_INDEX))
        return false;
    return CheckRun();
}

// Goes on in the open file with another toolpath: sets the variables anew, then writes a tool
// change if the tool number differs, a rotary index if the home angle differs, and the NEW_SEGMENT
// section, in that order. A post that lacks the section for a needed tool change or index fails
// the run.
bool mcConfigPostProcessor::BeginToolpath(mcToolpathOutputInfo* record) {
    if (!record || !m_file || m_runFailed)
        return false;
    info = record;
    ++m_toolpathCounter;
    // Tool and home angle are read here because SetupVariables overwrites both, and the
    // comparisons below need the old values.
    const double previousTool = m_variables.Number(V::TOOL_NUMBER).PeekValue();
    const double previousHomeA = m_variables.Number(V::A_HOME_POSITION).PeekValue();
    SetupVariables(*record, false, nullptr);
    m_variables.Number(V::PREVIOUS_TOOL_NUMBER).SetValue(previousTool);
    // These words are to be written again even where their values equal the last ones written, so
    // the new toolpath does not lean on what the previous one left behind.
    m_variables.MarkChanged({V::X_POSITION, V::Y_POSITION, V::Z_POSITION, V::A_POSITION, V::SPINDLE_SPEED,
                             V::CUT_RATE, V::TOOL_NUMBER, V::ARC_START_X_POSITION, V::ARC_START_Y_POSITION,
                             V::ARC_MID_X_POSITION, V::ARC_MID_Y_POSITION, V::ARC_MID_X_INC_POSITION,
                             V::ARC_MID_Y_INC_POSITION, V::ARC_CENTRE_I_INC_POSITION,
                             V::ARC_CENTRE_J_INC_POSITION, V::ARC_CENTRE_I_ABS_POSITION,
                             V::ARC_CENTRE_J_ABS_POSITION});
    // No move kind equals this, so the next move counts as a change of kind and takes its FIRST_
    // section where there is one.
    m_previousKind = kKindNone;
    m_currentKind = kKindNone;
    m_lastX.Clear();
    m_lastY.Clear();
    m_lastZ.Clear();
    m_lastA.Clear();
    if (previousTool != m_variables.Number(V::TOOL_NUMBER).PeekValue()) {
        if (!HasSection(TOOLCHANGE)) {
            ShowError("NoToolChangeSection",
                      QStringLiteral(
                          "ERROR: The post processor cannot change tools (it has no TOOLCHANGE section), "
                          "but the toolpath\n%1\nuses tool %2 after tool %3.")
                          .arg(utHtmlEscape(ToolpathName()))
                          .arg(record->tool.ToolNumber)
                          .arg(int(previousTool)));
            m_runFailed = true;
            return false;
        }
        if (!WriteSection(TOOLCHANGE))
            return false;
        // Set after the section, so that the next rapid uses INITIAL_RAPID_MOVE, as at the start
        // of a file.
        m_previousKind = kKindAfterToolChange;
    }
    if (std::fabs(record->position.HomeA - previousHomeA) > kSameA) {
        if (!HasSection(ROTARY_A_INDEX)) {
            ShowError("IndexedOutputNotSupported",
                      QStringLiteral("ERROR: Attempt to output indexed file through non-indexed PP"));
            m_runFailed = true;
            return false;
        }
        m_variables.Number(V::A_HOME_POSITION).SetValue(record->position.HomeA);
        // Marked as changed so that the index section writes the angle: the variable already holds
        // this value from SetupVariables.
        m_variables.Number(V::A_HOME_POSITION).MarkChanged();
        if (!WriteSection(ROTARY_A_INDEX))
            return false;
    }
    if (!WriteSection(NEW_SEGMENT))
        return false;
    return CheckRun();
}

// Compares the words as they would be written, not the numbers behind them, so a move too short to
// change a written digit is dropped. With three decimals, 10.0001 and 10.0004 both read 10.000.
// The first move after a file or toolpath begins counts as moved whatever its position.
bool mcConfigPostProcessor::HasMoved() {
    if (m_movesHandled == 0)
        return true;
    return m_variables.Number(V::X_POSITION).GetFormatted() != m_lastX ||
           m_variables.Number(V::Y_POSITION).GetFormatted() != m_lastY ||
           m_variables.Number(V::Z_POSITION).GetFormatted() != m_lastZ ||
           m_variables.Number(V::A_POSITION).GetFormatted() != m_lastA;
}

// Sets the rate for the coming move. A post with a FEED_RATE_CHANGE section gets it written at
// once when the rate is pending; otherwise the new rate waits for a move section that uses it.
// `rateChangeWritten` and `ok` are left alone unless the section is written.
void mcConfigPostProcessor::SetFeedRate(double rate, bool& rateChangeWritten, bool& ok) {
    mcPP_MasterNumericVariable& feed = m_variables.Number(V::FEED_RATE);
    feed.SetValue(ConvertFeedRate(rate));
    if (feed.IsPending() && HasSection(FEED_RATE_CHANGE)) {
        rateChangeWritten = true;
        ok = WriteSection(FEED_RATE_CHANGE);
    }
}

// The rapid rule for a rapid, or for a retract without a RETRACT_MOVE section (`ruleKind` is
// then still rapid while the current kind stays retract).
bool mcConfigPostProcessor::WriteRapidRule(int ruleKind, bool& written) {
    // The sections are tried from the most special to the plainest: initial rapid, first rapid,
    // rapid, and at last the feed sections. The first two need a change of kind, so a second rapid
    // in a row goes to RAPID_MOVE.
    const bool changed = ruleKind != m_previousKind;
    if (changed && (m_previousKind == kKindFileStart || m_previousKind == kKindAfterToolChange) &&
        HasSection(INITIAL_RAPID_MOVE))
        return WriteSectionIfPresent(INITIAL_RAPID_MOVE, written);
    if (changed && HasSection(FIRST_RAPID_MOVE))
        return WriteSectionIfPresent(FIRST_RAPID_MOVE, written);
    if (HasSection(RAPID_MOVE))
        return WriteSectionIfPresent(RAPID_MOVE, written);
    // A rapid written with a feed section is recorded as a feed, so a feed move after it does not
    // count as the first of its kind.
    if (m_currentKind == int(mcMoveKind::rapid))
        m_currentKind = int(mcMoveKind::feed);
    const bool feedChanged = int(mcMoveKind::feed) != m_previousKind;
    return WriteSectionIfPresent(feedChanged && HasSection(FIRST_FEED_MOVE) ? FIRST_FEED_MOVE : FEED_MOVE,
                                 written);
}

// Chooses the section for a move, preferring the FIRST_ form when the kind differs from that of
// the last move written. m_currentKind must already hold this move's kind. A move that changes no
// written word succeeds with `written` still false.
bool mcConfigPostProcessor::WriteMoveSection(int kind, bool& written) {
    if (!HasMoved())
        return true;
    const bool changed = m_currentKind != m_previousKind;
    switch (mcMoveKind(kind)) {
    case mcMoveKind::rapid:
        return WriteRapidRule(kind, written);
    case mcMoveKind::feed:
        return WriteSectionIfPresent(changed && HasSection(FIRST_FEED_MOVE) ? FIRST_FEED_MOVE : FEED_MOVE,
                                     written);
    case mcMoveKind::cwArc:
    case mcMoveKind::ccwArc: {
        const bool cw = mcMoveKind(kind) == mcMoveKind::cwArc;
        const Section first = cw ? FIRST_CW_ARC_MOVE : FIRST_CCW_ARC_MOVE;
        const Section next = cw ? CW_ARC_MOVE : CCW_ARC_MOVE;
        // The plain section is required even where the FIRST_ one exists, since a second arc in a
        // row would need it. The run stops here because leaving an arc out would let the next move
        // cut straight across it.
        if (!HasSection(next)) {
            ShowError(
                "ArcSectionMissing",
                QStringLiteral("ERROR: An arc move reached the post processor\n%1\nwhich has no %2 section.")
                    .arg(utHtmlEscape(m_definitionPath), mcUtf8Text(SectionName(next))));
            m_runFailed = true;
            return false;
        }
        return WriteSectionIfPresent(changed && HasSection(first) ? first : next, written);
    }
    // A plunge falls back from FIRST_PLUNGE_MOVE to PLUNGE_MOVE and then to the feed sections. The
    // feed fallback takes FIRST_FEED_MOVE whenever the post has it, also for a plunge that follows
    // another plunge.
    case mcMoveKind::plunge:
        if (changed && HasSection(FIRST_PLUNGE_MOVE))
            return WriteSectionIfPresent(FIRST_PLUNGE_MOVE, written);
        if (HasSection(PLUNGE_MOVE))
            return WriteSectionIfPresent(PLUNGE_MOVE, written);
        return WriteSectionIfPresent(HasSection(FIRST_FEED_MOVE) ? FIRST_FEED_MOVE : FEED_MOVE, written);
    case mcMoveKind::retract:
        if (HasSection(RETRACT_MOVE))
            return WriteSectionIfPresent(RETRACT_MOVE, written);
        // Passing rapid as the rule's kind makes a retract after a rapid count as no change, while
        // m_currentKind stays retract.
        return WriteRapidRule(int(mcMoveKind::rapid), written);
    }
    return false;
}

bool mcConfigPostProcessor::OutputMove(const mcToolpathMove* move, bool forcePosition) {
    if (!move || !m_file || m_runFailed)
        return false;
    const int kind = int(move->kind);
    // Rejects a kind outside the range from rapid to retract before it reaches the switch that
    // selects a section.
    if (kind < int(mcMoveKind::rapid) || kind > int(mcMoveKind::retract))
        return false;
    if (move->IsArc() && std::fabs(move->arcSweep) >= kFullCircleSweep)
        return OutputFullCircle(*move, forcePosition);
    return HandleMove(*move, forcePosition);
}

// A full circle ends where it starts, so on its own it would not move and be dropped: it is
// written as two halves.  Any other arc is written as it is.
bool mcConfigPostProcessor::OutputFullCircle(const mcToolpathMove& move, bool forcePosition) {
    mcPP_MasterNumericVariable& x = m_variables.Number(V::X_POSITION);
    mcPP_MasterNumericVariable& y = m_variables.Number(V::Y_POSITION);
    // The positions are changed below only to see how the two ends would be written. They must be
    // put back, because HandleMove reads X and Y as the end of the last move written.
    const double savedX = x.PeekValue(), savedY = y.PeekValue();
    SetPosition(V::X_POSITION, move.arcStartX, 1);
    SetPosition(V::Y_POSITION, move.arcStartY, 2);
    const std::string startX = x.GetText(), startY = y.GetText();
    SetPosition(V::X_POSITION, move.x, 1);
    SetPosition(V::Y_POSITION, move.y, 2);
    // Judged by the written text: ends that differ only beyond the last decimal would still read
    // as one point, and the machine would see no movement.
    const bool closed = x.GetText() == startX && y.GetText() == startY;
    x.SetValue(savedX);
    y.SetValue(savedY);
    if (!closed)
        return HandleMove(move, forcePosition);

    // Angles fall for a clockwise arc and grow for the other. A counter-clockwise circle of radius
    // 10 about the origin, from (10, 0), becomes a half ending at (-10, 0) through (0, 10) and a
    // half back to the start through (0, -10).
    const double direction = move.kind == mcMoveKind::cwArc ? -1.0 : 1.0;
    const double startAngle = std::atan2(move.arcStartY - move.arcCentreY, move.arcStartX - move.arcCentreX);
    const double sweep = std::fabs(move.arcSweep) / kMcDegreesPerRadian;
    auto pointAt = [&](double fraction, double& px, double& py) {
        const double angle = startAngle + direction * sweep * fraction;
        px = move.arcCentreX + move.arcRadius * std::cos(angle);
        py = move.arcCentreY + move.arcRadius * std::sin(angle);
    };
    mcToolpathMove first = move;
    pointAt(0.5, first.x, first.y);
    // Half of the change in Z and A goes to each half, so a helical turn keeps an even slope: from
    // 0 to -2, the first half ends at -1.
    first.z = m_last.z + (move.z - m_last.z) / 2.0;
    first.a = m_last.a + (move.a - m_last.a) / 2.0;
    pointAt(0.25, first.arcMidX, first.arcMidY);
    first.arcSweep = move.arcSweep / 2.0;
    mcToolpathMove second = move;
    second.arcStartX = first.x;
    second.arcStartY = first.y;
    pointAt(0.75, second.arcMidX, second.arcMidY);
    second.arcSweep = move.arcSweep / 2.0;
    // Forcing the position on the first half is enough, since the second goes on directly from it.
    // The second is not tried when the first fails.
    return HandleMove(first, forcePosition) && HandleMove(second, false);
}

// Gives the number a controller would read from the variable's text, with the rounding of its
// format. Whatever stands before the first sign, digit or point is skipped and a decimal comma is
// read as a point, so "X12,500" gives 12.5. Text without a number gives NaN, which FitArcCentre
// tests for.
double mcConfigPostProcessor::WrittenValue(V::Id id) {
    std::string text = m_variables.Number(id).GetText();
    const size_t first = text.find_first_of("+-.0123456789");
    if (first == std::string::npos)
        return std::numeric_limits<double>::quiet_NaN();
    text = text.substr(first);
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? std::numeric_limits<double>::quiet_NaN() : value;
}

void mcConfigPostProcessor::FitArcCentre(const mcToolpathMove& move, double startX, double startY) {
    const double endX = WrittenValue(V::X_POSITION), endY = WrittenValue(V::Y_POSITION);
    const double centreX = ToOutputUnits(move.arcCentreX), centreY = ToOutputUnits(move.arcCentreY);
    const double chordX = endX - startX, chordY = endY - startY, chord = std::hypot(chordX, chordY);
    // Ends written alike have no chord and so no bisector. A NaN from WrittenValue is caught by
    // the first test.
    if (!std::isfinite(startX + startY + endX + endY) || !(chord > 0.0))
        return;
    // The centre on the perpendicular bisector of the written ends nearest the arc's own.
    const double nx = -chordY / chord, ny = chordX / chord;
    const double midX = 0.5 * (startX + endX), midY = 0.5 * (startY + endY);
    // How far the drawn centre lies from the chord's middle along the bisector. With ends (0, 0)
    // and (10, 0) and a centre at (5.02, 3), this is 3 and the fitted centre is (5, 3), equally
    // far from both ends.
    const double along = (centreX - midX) * nx + (centreY - midY) * ny;
    const double fitI = midX + nx * along - startX, fitJ = midY + ny * along - startY;
    mcPP_MasterNumericVariable& i = m_variables.Number(V::ARC_CENTRE_I_INC_POSITION);
    mcPP_MasterNumericVariable& j = m_variables.Number(V::ARC_CENTRE_J_INC_POSITION);
    // Sets the variable and reads its text back, so that the search below works with values the
    // file can really hold.
    const auto written = [&](mcPP_MasterNumericVariable& variable, V::Id id, double value) {
        variable.SetValue(value);
        return WrittenValue(id);
    };
    // The last decimal place of an offset, from its text.
    const auto unitOf = [](const std::string& text) {
        // "I12.500" has three places and gives 0.001; a text without a decimal mark gives 1.
        const size_t point = text.find_first_of(".,");
        return point == std::string::npos ? 1.0 : std::pow(10.0, -double(text.size() - point - 1));
    };
    const double roundedI = written(i, V::ARC_CENTRE_I_INC_POSITION, fitI);
    const double unitI = unitOf(i.GetText());
    const double roundedJ = written(j, V::ARC_CENTRE_J_INC_POSITION, fitJ);
    const double unitJ = unitOf(j.GetText());
    if (!std::isfinite(roundedI + roundedJ))
        return;
    // Three points of the arc as drawn, output units: the written arc should pass as near them
    // as the decimals allow, since a centre moved along the bisector shifts the arc's middle
    // nearly as far (a cut beside a face would go into it).
    const double direction = move.kind == mcMoveKind::cwArc ? -1.0 : 1.0;
    const double startAngle = std::atan2(move.arcStartY - move.arcCentreY, move.arcStartX - move.arcCentreX);
    const double sweep = std::fabs(move.arcSweep) / kMcDegreesPerRadian;
    const double drawnRadius =
        ToOutputUnits(std::hypot(move.arcStartX - move.arcCentreX, move.arcStartY - move.arcCentreY));
    double drawnX[3], drawnY[3];
    for (int k = 0; k < 3; ++k) {
        // The points lie at a quarter, a half and three quarters of the sweep. The ends are left
        // out, as the written positions already fix them.
        const double angle = startAngle + direction * sweep * 0.25 * (k + 1);
        drawnX[k] = centreX + drawnRadius * std::cos(angle);
        drawnY[k] = centreY + drawnRadius * std::sin(angle);
    }
    // Whether radii differing by `mismatch` (output units) pass both controllers' checks.
    const double toMM = outputInMM ? 1.0 : kMcInchToMM;
    // The mismatch is brought to mm because the limits are in mm: in inch output, 0.0001 is
    // 0.00254 mm and passes at any radius. The larger of the fixed limit and the capped share
    // applies.
    const auto passes = [&](double mismatch, double radius) {
        return mismatch * toMM <= std::max(kSafeRadiusMismatchMM,
                                           std::min(kSafeRadiusShare * radius * toMM, kSafeRadiusShareCapMM));
    };
    // Of the written offsets next to the fitted centre that pass, the one whose arc strays least
    // from the drawn one; if none passes, the one whose radii agree best (the nearest of equals
    // to the fitted centre).
    double bestI = roundedI, bestJ = roundedJ, bestMismatch = std::numeric_limits<double>::max(),
           bestOff = 0.0, bestStray = std::numeric_limits<double>::max();
    // Starting as not passing, with the largest possible mismatch, makes the first candidate
    // replace these values whatever its quality.
    bool bestPasses = false;
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
            const double ci = roundedI + di * unitI, cj = roundedJ + dj * unitJ;
            const double startRadius = std::hypot(ci, cj);
            // The centre offset is measured from the start, so the end is taken relative to the
            // start as well.
            const double endRadius = std::hypot(endX - startX - ci, endY - startY - cj);
            const double mismatch = std::fabs(startRadius - endRadius);
            const double off = std::hypot(ci - fitI, cj - fitJ);
            const bool pass = passes(mismatch, std::max(startRadius, endRadius));
            // The interpreter may hold either radius, or pass between them, along the way.
            double stray = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double distance = std::hypot(drawnX[k] - startX - ci, drawnY[k] - startY - cj);
                stray = std::max({stray, std::fabs(distance - startRadius), std::fabs(distance - endRadius)});
            }
            // The kSameRadius margin keeps floating-point noise from choosing between candidates
            // that are in effect equal, so that the second measure decides between them.
            bool better;
            if (pass != bestPasses)
                better = pass;
            else if (pass)
                better = stray < bestStray - kSameRadius ||
                         (stray <= bestStray + kSameRadius && mismatch < bestMismatch - kSameRadius);
            else
                better = mismatch < bestMismatch - kSameRadius ||
                         (mismatch <= bestMismatch + kSameRadius && off < bestOff);
            if (better) {
                bestPasses = pass;
                bestI = ci, bestJ = cj, bestOff = off, bestMismatch = mismatch, bestStray = stray;
            }
        }
    i.SetValue(bestI);
    j.SetValue(bestJ);
    m_variables.Number(V::ARC_CENTRE_I_ABS_POSITION).SetValue(startX + bestI);
    m_variables.Number(V::ARC_CENTRE_J_ABS_POSITION).SetValue(startY + bestJ);
    m_variables.Number(V::ARC_RADIUS).SetValue(std::hypot(bestI, bestJ));
}

// Stores the move in the variables, starts a new file if this one is full, sets the feed rate,
// writes the section and remembers what was written for the next move. SplitFile calls it again
// for the moves it adds and for the move that caused the split, so the state it leaves must be
// right after every call.
bool mcConfigPostProcessor::HandleMove(const mcToolpathMove& move, bool forcePosition) {
    const int kind = int(move.kind);
    // An arc starts where the last move was written to.
    const double writtenX = move.IsArc() ? WrittenValue(V::X_POSITION) : 0.0;
    // Both have to be read before SetPosition below replaces them with this move's end.
    const double writtenY = move.IsArc() ? WrittenValue(V::Y_POSITION) : 0.0;
    SetPosition(V::X_POSITION, move.x, 1);
    SetPosition(V::Y_POSITION, move.y, 2);
    SetPosition(V::Z_POSITION, move.z, 3);
    m_variables.Number(V::A_POSITION).SetValue(move.a);
    if (forcePosition)
        m_variables.MarkChanged({V::X_POSITION, V::Y_POSITION, V::Z_POSITION, V::A_POSITION});
    if (move.IsArc()) {
        // Converts units without wrapping, unlike SetPosition; SupportsFeature offers no arcs when
        // a wrap axis is set. FitArcCentre afterwards replaces the centre and radius set here
        // where it finds a fit.
        auto set = [&](V::Id id, double jobValue) {
            m_variables.Number(id).SetValue(ToOutputUnits(jobValue));
        };
        set(V::ARC_START_X_POSITION, move.arcStartX);
        set(V::ARC_START_Y_POSITION, move.arcStartY);
        set(V::ARC_MID_X_POSITION, move.arcMidX);
        set(V::ARC_MID_Y_POSITION, move.arcMidY);
        set(V::ARC_MID_X_INC_POSITION, move.arcMidX - move.arcStartX);
        set(V::ARC_MID_Y_INC_POSITION, move.arcMidY - move.arcStartY);
        set(V::ARC_CENTRE_I_ABS_POSITION, move.arcCentreX);
        set(V::ARC_CENTRE_J_ABS_POSITION, move.arcCentreY);
        set(V::ARC_CENTRE_I_INC_POSITION, move.arcCentreX - move.arcStartX);
        set(V::ARC_CENTRE_J_INC_POSITION, move.arcCentreY - move.arcStartY);
        m_variables.Number(V::ARC_RADIUS).SetValue(std::fabs(ToOutputUnits(move.arcRadius)));
        m_variables.Number(V::ARC_ANGLE).SetValue(std::fabs(move.arcSweep));
        FitArcCentre(move, writtenX, writtenY);
    }

    // A rapid may start a new file a little before the limit, since nothing is being cut. With a
    // limit of 1000 lines and a tolerance of 100, a rapid splits from line count 901 on and other
    // moves from 1000, except a retract, which is left to finish in the old file. SplitFile writes
    // this move itself, so nothing more is done here.
    if (m_tapeSplitting && m_splittingOn) {
        const bool rapidOverTolerance =
            move.kind == mcMoveKind::rapid && m_linesInFile > m_splitMaxLines - m_splitLineTolerance;
        const bool full = m_linesInFile >= m_splitMaxLines && move.kind != mcMoveKind::retract;
        if (rapidOverTolerance || full)
            return SplitFile(move);
    }

    m_currentKind = kind;
    mcPP_MasterNumericVariable& feed = m_variables.Number(V::FEED_RATE);
    // Kept in case the move turns out to write nothing.
    const double feedBefore = feed.PeekValue();
    const double toolFeed = info ? info->tool.FeedRate : 0.0;
    double rate = toolFeed;
    // Rapids and retracts get twice the tool's feed rate, which can reach the file when the post
    // has no rapid section and they are written as feed moves.
    if (move.kind == mcMoveKind::rapid || move.kind == mcMoveKind::retract)
        rate = 2.0 * toolFeed;
    else if (move.kind == mcMoveKind::plunge)
        rate = info ? info->tool.PlungeRate : 0.0;
    bool rateChangeWritten = false;
    bool ok = true;
    SetFeedRate(rate, rateChangeWritten, ok);
    bool written = false;
    if (ok)
        ok = WriteMoveSection(kind, written);
    // Counts dropped moves too, so HasMoved compares positions from the second move on.
    ++m_movesHandled;
    // The previous kind changes only when a section was written, so a dropped move does not use up
    // the FIRST_ section of the next. If no rate went out either, the old one is put back so that
    // FEED_RATE does not hold the rate of a dropped move.
    if (written)
        m_previousKind = m_currentKind;
    else if (!rateChangeWritten)
        feed.SetValue(feedBefore);
    // Kept for the next move's HasMoved, as words (no string made).
    m_lastX.CopyFrom(m_variables.Number(V::X_POSITION).GetFormatted());
    m_lastY.CopyFrom(m_variables.Number(V::Y_POSITION).GetFormatted());
    m_lastZ.CopyFrom(m_variables.Number(V::Z_POSITION).GetFormatted());
    m_lastA.CopyFrom(m_variables.Number(V::A_POSITION).GetFormatted());
    // Job units again: the next full circle or file split starts from here.
    m_last = {move.x, move.y, move.z, move.a};
    return ok && CheckRun();
}

// Ends the file and goes on in a new one: lift to the safe height, FOOTER, new file with its
// HEADER, rapid over the old position, plunge back to the old depth, then the move that caused the
// split. The lift and the plunge are left out when the tool is already about as high as the safe
// height.
bool mcConfigPostProcessor::SplitFile(const mcToolpathMove& move) {
    // Off while the lift is written, since the file is already at its limit and HandleMove would
    // otherwise split again without end.
    m_splittingOn = false;
    // A copy, because the lift and the new file's SetupVariables both overwrite m_last.
    const Position remembered = m_last;
    const double safeZ = info->position.GetSafeZ(info->material);
    // Turns splitting back on and marks the run as failed, so that EndOutput drops the files. The
    // general message is shown only when no more exact one has been shown already.
    auto fail = [&](const char* message) {
        m_splittingOn = true;
        if (!m_runFailed)
            ShowError("PostOutputError", mcUtf8Text(message));
        m_runFailed = true;
        return false;
    };
    // Compared in output units, as the gap is applied after the conversion. The same answer
    // decides on the plunge later, so the tool goes down only if it was lifted.
    const bool retracted = ToOutputUnits(safeZ) > ToOutputUnits(remembered.z) + kSplitRetractGap;
    if (retracted) {
        mcToolpathMove retract;
        retract.kind = mcMoveKind::retract;
        retract.x = remembered.x;
        retract.y = remembered.y;
        retract.z = safeZ;
        retract.a = remembered.a;
        if (!HandleMove(retract, true))
            return fail("ERROR: Failed to output retract move at file split");
    }
    bool footerOk = true;
    if (!FinishFile(footerOk) || !footerOk)
        return fail("ERROR: Failed to close existing file at file split");
    m_splittingOn = true;
    // Raised before the path is made and the file is opened: it gives the file its number and the
    // script values their suffix. The second file has number 1 before the start index is added.
    ++m_fileCounter;
    m_linesInFile = 0;
    const QString path = MakeSplitPath(info->outputPath, m_fileCounter);
    if (path.isEmpty())
        return fail("ERROR: Failed to create new file pathname at file split");
    if (!OpenFile(info, path))
        return fail("ERROR: Failed to Start new file at file split");
    mcToolpathMove rapid;
    rapid.kind = mcMoveKind::rapid;
    rapid.x = remembered.x;
    rapid.y = remembered.y;
    rapid.z = safeZ;
    rapid.a = remembered.a;
    // The position is forced out in full, because the new file must not rely on where the old one
    // left the machine.
    if (!HandleMove(rapid, true))
        return fail("ERROR: Failed to output rapid move after file split");
    if (retracted) {
        mcToolpathMove plunge = rapid;
        plunge.kind = mcMoveKind::plunge;
        plunge.z = remembered.z;
        if (!HandleMove(plunge, true))
            return fail("ERROR: Failed to output plunge move after file split");
    }
    // For an arc, the written position is now that of the rapid or plunge just made, so its centre
    // is fitted again from there.
    if (!HandleMove(move, true))
        return fail("ERROR: Failed to output original move after file split");
    return true;
}

// Writes the FOOTER and sets the file aside for Commit.  `footerOk` is the FOOTER's result.
bool mcConfigPostProcessor::FinishFile(bool& footerOk) {
    if (!m_file)
        return true;
    footerOk = WriteSection(FOOTER);
    // Flushed before the check, so that a failure to write the last lines is still noticed.
    m_file->Flush();
    const bool ok = CheckRun();
    m_finishedFiles.push_back(std::move(m_file));
    return ok;
}

// Commits the finished files in order. After the first failure the remaining ones are discarded
// without being committed, while those already committed are not taken back. The list is empty
// afterwards either way.
bool mcConfigPostProcessor::CommitFiles() {
    bool ok = true;
    for (std::unique_ptr<mcOutputFile>& file : m_finishedFiles) {
        if (ok && !file->Commit()) {
            ShowError("OutputWriteFailed",
                      QStringLiteral("ERROR: Failed to write the output file\n%1\n\n%2")
                          .arg(utHtmlEscape(file->GetPath()), utHtmlEscape(file->GetErrorText())));
            ok = false;
        }
        file->Discard();
    }
    m_finishedFiles.clear();
    return ok;
}

// Drops the open file and the finished ones. It may be called with neither, as the destructor does
// after a normal end.
void mcConfigPostProcessor::DiscardFiles() {
    if (m_file)
        m_file->Discard();
    m_file.reset();
    for (std::unique_ptr<mcOutputFile>& file : m_finishedFiles)
        file->Discard();
    m_finishedFiles.clear();
}

// Files are committed only here, after the last one has its FOOTER, so a run that failed earlier
// commits none of them, including those completed before a split. With no file open there is
// nothing to end and the result is true.
bool mcConfigPostProcessor::EndOutput() {
    if (m_runFailed) {
        DiscardFiles();
        return false;
    }
    if (!m_file)
        return true;
    bool footerOk = true;
    if (!FinishFile(footerOk) || !footerOk) {
        DiscardFiles();
        m_runFailed = true;
        return false;
    }
    if (!CommitFiles()) {
        m_runFailed = true;
        return false;
    }
    return true;
}

// Returns the number of bytes written with the line ending included, or 0 when there is no text,
// no open file or a failed one. The text does not advance the line number or the count that
// decides on splitting. A write error is left for the next CheckRun to report.
int mcConfigPostProcessor::WriteText(const char* text, bool addLineEnding) {
    if (!text || !*text || !m_file || m_file->HasFailed())
        return 0;
    std::string bytes = text;
    if (addLineEnding)
        bytes += m_variables.Text(V::LINE_ENDING).GetValue();
    m_file->Write(bytes);
    return m_file->HasFailed() ? 0 : int(bytes.size());
}
