#pragma once
// The text post-processor: an output that writes machine files as a ".pp" definition spells
// them.  The constructor reads the definition (its statements, formats and sections); during
// an output run every move sets the variables and writes the section its kind calls for, with
// line numbers, file splitting and the values scripts read.
//
// Files are written safely: each goes to a temporary file beside its target, every write is
// checked, and the finished files replace their targets only when EndOutput succeeds; a run
// that fails or is abandoned leaves the targets as they were.  A value that cannot be written
// (not a number, beyond +/-1e30) refuses the output with a message naming the toolpath; so does
// a "<!>" script line that fails or is stopped, since the file would lack what it was to write.
#include "machining/mcOutputFile.h"
#include "machining/mcPP_Paragraph.h"
#include "machining/mcPP_PostVariables.h"
#include "machining/mcPostScriptEngine.h"
#include "machining/mcToolpathOutput.h"
#include "util/utJobContext.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class utDiagnosticSink;
class utTokenFile;

class mcConfigPostProcessor : public mcToolpathOutput {
    GX_DECLARE_SERIAL(mcConfigPostProcessor)
public:
    enum Section : int {
        HEADER,
        FOOTER,
        TOOLCHANGE,
        NEW_SEGMENT,
        ROTARY_A_INDEX,
        INITIAL_RAPID_MOVE,
        FIRST_RAPID_MOVE,
        RAPID_MOVE,
        FIRST_PLUNGE_MOVE,
        PLUNGE_MOVE,
        FIRST_FEED_MOVE,
        FEED_MOVE,
        RETRACT_MOVE,
        FEED_RATE_CHANGE,
        FIRST_CW_ARC_MOVE,
        CW_ARC_MOVE,
        FIRST_CCW_ARC_MOVE,
        CCW_ARC_MOVE,
        kSectionCount
    };
    static const char* SectionName(int section);

    enum WrapAxis : int { kWrapNone = 0, kWrapX = 1, kWrapY = 2 };

    // Definition defaults.
    static constexpr const char* kNoDescription = "No Description!";
    static constexpr const char* kNoExtension = "No Extension!";
    static constexpr const char* kDefaultLineEnding = "[13][10]";
    static constexpr int kDefaultLineNumberStart = 10;
    static constexpr int kDefaultLineNumberIncrement = 1;
    static constexpr int kDefaultLineNumberMaximum = 999999;
    static constexpr const char* kDefaultSplitFormat = "%s-%d";
    // Limits of the definition.
    static constexpr size_t kMaxTemplateLength = 999;
    static constexpr size_t kMaxRenderedValue = 99;
    static constexpr size_t kMaxReportedLineText = 256;
    static constexpr size_t kMaxReportedMessage = 1000;
    static constexpr int kMinSplitLines = 600;
    static constexpr int kMaxSplitStartIndex = 999;
    // Tolerances of the output (output units, degrees for A).
    static constexpr double kSameA = 0.001;
    static constexpr double kSplitRetractGap = 0.0001;
    static constexpr double kMinWrapCircumference = 0.0001;
    // An arc of at least this sweep (degrees) whose written end equals its written start is a
    // full circle, written as two halves.
    static constexpr double kFullCircleSweep = 180.0;

    // Reads the definition; with a script state, also runs its SCRIPT section there (the state
    // is borrowed for the post-processor's life and runs its "<!>" lines).  Check LoadFailed.
    // Faults in the definition and in writing go to `diagnostics` (not owned; null: only
    // logged).
    // `job`: the units lengths are converted from until an output record gives them.
    mcConfigPostProcessor(const QString& definitionPath, mcPostScriptState* scriptState,
                          utDiagnosticSink* diagnostics, const utJobContext& job);
    ~mcConfigPostProcessor() override;

    bool LoadFailed() const { return m_loadFailed; }
    // Ends the use of the script state given at construction (before the state itself ends):
    // its scripts no longer reach this post-processor.
    void DetachScriptState();
    bool ReadDefinition(const QString& path);

    // mcToolpathOutput
    bool SupportsFeature(int32_t feature) const override;
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override;
    bool BeginToolpath(mcToolpathOutputInfo* info) override;
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override;
    bool EndOutput() override;
    QString GetOutputText() const override { return GetDirectOutput(); }

    QString GetDirectOutput() const { return m_directOutput; }
    QString GetRunExeAfter() const { return m_runExeAfter; }
    QString GetRunScriptAfter() const { return m_runScriptAfter; }
    // Writes text for a script (and the LINE_ENDING text when asked); the bytes written, 0
    // without text or an open file.
    int WriteText(const char* text, bool addLineEnding);
    // An output file is open for scripts to write into.
    bool IsOutputOpen() const { return m_file != nullptr; }

    QString GetPostName() const;
    QString GetFileExtension() const;
    const QString& GetDefinitionPath() const { return m_definitionPath; }
    bool HasScriptSection() const { return m_script.has_value(); }
    // True when writing with this definition needs a script state (SCRIPT, "<!>" lines or
    // RUN_SCRIPT_AFTER).
    bool NeedsScripts() const;
    const mcPostScriptSection* GetScriptSection() const { return m_script ? &*m_script : nullptr; }
    int GetWrapAxis() const { return m_wrapAxis; }
    bool HasSection(Section section) const { return m_sections[size_t(section)] != nullptr; }
    const mcPP_Paragraph* GetSection(Section section) const { return m_sections[size_t(section)].get(); }
    mcPP_PostVariables& Variables() { return m_variables; }

    // Lengths between the job's units and the output's.
    double ToOutputUnits(double length) const;
    double ToJobUnits(double length) const;
    int MapSpindleSpeed(int rpm) const;
    // The path of split file `number` (0 is the first file) for the output path; empty when the
    // output path has no file name.
    QString MakeSplitPath(const QByteArray& path, int number) const;

private:
    // Kinds besides the move kinds.
    static constexpr int kKindFileStart = 100;
    static constexpr int kKindAfterToolChange = 101;
    static constexpr int kKindNone = -1;

    struct Position {
        double x = 0.0, y = 0.0, z = 0.0, a = 0.0;
    };

    // Reading.
    bool ReadStatement(utTokenFile& reader, bool& lineHandedBack);
    bool ReadDirective(utTokenFile& reader, const std::string& keyword);
    bool ReadVar(utTokenFile& reader);
    bool ReadSection(utTokenFile& reader, bool& lineHandedBack);
    bool ReadScript(utTokenFile& reader);
    bool ReadSpindleRange(utTokenFile& reader);
    bool ReadTapeSplitting(utTokenFile& reader);
    bool ReadWrap(utTokenFile& reader, int axis, const char* keyword);
    bool ReadSubstitute(utTokenFile& reader);
    // The line template as pieces; null on a fault, reported with `reader` when given.
    std::unique_ptr<mcPP_Line> ParseLine(std::string_view text, utTokenFile* reader);
    std::unique_ptr<mcPP_Line> ParseSectionLine(std::string_view text, utTokenFile& reader);
    void ReportParseError(const QString& title, const QString& message, const utTokenFile* reader) const;
    void ApplyWrapAxisText();
    void ApplySubstitution();

    // Writing.
    bool WriteSection(Section section);
    bool WriteSectionIfPresent(Section section, bool& written);
    void SetupVariables(const mcToolpathOutputInfo& info, bool newFile, const QByteArray* path);
    void SetScriptFileValues(const QByteArray& path);
    void SetScriptToolpathValues();
    void SetScriptJobValues();
    bool OpenFile(mcToolpathOutputInfo* info, const QString& path);
    bool FinishFile(bool& footerOk);
    bool CommitFiles();
    void DiscardFiles();
    bool SplitFile(const mcToolpathMove& move);
    bool HandleMove(const mcToolpathMove& move, bool forcePosition);
    bool OutputFullCircle(const mcToolpathMove& move, bool forcePosition);
    // Sets the incremental and absolute centre of an arc from `startX`, `startY` (as last written)
    // to the written end so that, with every number as written, the end lies near enough the
    // circle through the start for the controllers (Grbl refuses two radii differing by more than
    // 0.005 mm, unless also within 0.1 % of the radius), and of such centres the one whose arc
    // keeps nearest the drawn one, so that a cut beside a face stays out of it.
    void FitArcCentre(const mcToolpathMove& move, double startX, double startY);
    // A variable's value as written (its text read back); NaN when the text holds no number.
    double WrittenValue(mcPP_PostVariables::Id id);
    bool WriteMoveSection(int kind, bool& written);
    bool WriteRapidRule(int ruleKind, bool& written);
    bool HasMoved();
    void SetFeedRate(double rate, bool& rateChangeWritten, bool& ok);
    void SetPosition(mcPP_PostVariables::Id id, double jobValue, int axis);
    double WrapValue(double outputValue, int axis) const;
    bool IsWrapping() const;
    bool CheckRun();
    void ShowError(const char* messageId, const QString& text) const;
    // The job's units: the output record's.
    bool JobInMM() const;
    QString ToolpathName() const;

    QString m_definitionPath;
    mcPP_PostVariables m_variables;
    bool m_loadFailed = false;

    // Definition.
    std::array<std::unique_ptr<mcPP_Paragraph>, kSectionCount> m_sections;
    std::optional<mcPostScriptSection> m_script;
    mcPostScriptState* m_scriptState = nullptr;
    utDiagnosticSink* m_diagnostics = nullptr;
    utJobContext m_job = utJobContext::Millimetres();
    bool m_hasScriptLines = false;
    bool m_hasUnits = false, m_hasPostName = false, m_hasExtension = false;
    std::string m_fileExtension = kNoExtension;
    std::string m_lineEndingTemplate = kDefaultLineEnding;
    int m_lineNumberStart = kDefaultLineNumberStart;
    int m_lineNumberIncrement = kDefaultLineNumberIncrement;
    int m_lineNumberMaximum = kDefaultLineNumberMaximum;
    bool m_printDirect = false;
    bool m_rapidPlungeToStartZ = true;
    bool m_hasSpindleRange = false;
    int m_spindleMinOut = 0, m_spindleMaxOut = 0, m_spindleMinRpm = 0, m_spindleMaxRpm = 0;
    bool m_rotarySupport = false;
    int m_wrapAxis = kWrapNone;
    std::string m_wrapAxisText;
    QString m_directOutput;
    QString m_runExeAfter;
    QString m_runScriptAfter;
    bool m_tapeSplitting = false;
    int m_splitMaxLines = 0, m_splitLineTolerance = 0;
    std::string m_splitFormat = kDefaultSplitFormat;
    int m_splitStartIndex = 1;
    bool m_splitIndexOnFirstFile = false;
    std::string m_substitution;

    // Output run.
    std::unique_ptr<mcOutputFile> m_file;
    std::vector<std::unique_ptr<mcOutputFile>> m_finishedFiles;
    int m_currentKind = kKindNone;
    int m_previousKind = kKindNone;
    mcPP_NumberText m_lastX, m_lastY, m_lastZ, m_lastA;
    Position m_last; // job units, end of the last move handled
    int m_movesHandled = 0;
    int m_linesInFile = 0;
    double m_wrapCircumference = 0.0;
    double m_wrapZOffset = 0.0;
    utParameterList* m_parameters = nullptr;
    int m_toolpathCounter = 0;
    int m_fileCounter = 0;
    bool m_splittingOn = true;
    bool m_runFailed = false;
};

// Messages of the reader.
inline constexpr const char* kParseErrorFormat = "%1\n%2\nOn line %3 of file\n%4\n%5";
inline constexpr const char* kMessageTooLong = "Error message too long";
inline constexpr const char* kLineTextTooLong = "Text on line is too long - is file in correct format?";
