#pragma once
// The logic of the tool editing panel, without widgets: the working values of one entry, the
// rate fields, the checks run at Apply, and form tools taken from a drawn vector.  The panel's
// widgets sit on it; tests drive it directly.
//
// Rates: a field shows a short text, but the value behind it keeps full precision and the
// units it was entered in.  Switching the rate units converts from that source (so switching
// back gives the very value), and reading back a text the user left alone keeps the value.
//
// Form tools: the profile comes from the drawing in the job's units, so the tool's units are
// the job's and stay locked, and its diameter is twice the profile's width (offsets and the
// simulated cutter then agree).
#include "machining/mcToolData.h"
#include "machining/mcToolGroups.h"
#include "util/utJobContext.h"

#include <QString>
#include <memory>

class BulgePolyline;
class zdContour;

// One rate field.
class mcRateField {
public:
    // A value entered or loaded in `units`.
    void Set(double value, int units);
    // The value in `units`, converted from the source at full precision.
    double Value(int units) const;
    // The text shown for `units`.
    QString Text(int units) const;
    // Reads the field's text back in `units`: the shown text keeps the value; another number
    // becomes the new source; anything else is refused (false, value kept).
    bool ReadBack(const QString& text, int units);

private:
    double m_value = 0.0;
    int m_units = MM_SEC;
};

// What a change of the rate units does to the rates: convert them (the same speed in the new
// units) or keep the numbers as typed (the user means the new units).
enum class mcRateUnitsChange { ConvertValues, KeepNumbers };

// TooDetailed: its curves would make more facets than a tool profile may have
// (mcTool::ProfileFitsFacetBudget).
enum class mcFormProfileStatus { Ok, NoVector, NotOpen, TooSmall, EndsOffCorners, TooDetailed };

class mcToolPanelModel {
public:
    explicit mcToolPanelModel(const utJobContext& job);
    ~mcToolPanelModel();

    // Fills the working values from an entry (in its own units).
    void ShowTool(const mcTool& tool);
    // Starts a new entry of `type` from `data`.
    void StartNew(int type, const mcToolData& data);

    int GetType() const { return m_type; }
    // Included angle in degrees (V-bit, drill, engraving tool), and the engraving tool's flat
    // diameter in the data's units.
    double GetAngle() const { return m_angle; }
    void SetAngle(double degrees) { m_angle = degrees; }
    double GetFlatDiameter() const { return m_flatDiameter; }
    void SetFlatDiameter(double flat) { m_flatDiameter = flat; }
    // A copy of the form tool's profile in the data's units (the drawn vector taken, else the
    // tool shown); null for other types.
    std::unique_ptr<BulgePolyline> FormProfileCopy() const;
    const mcToolData& GetData() const { return m_data; }
    mcToolData& GetData() { return m_data; }

    // ---- Defaults of each type ----------------------------------------------------------------
    // The values last applied for a type are remembered in the settings (the type's cutting-data
    // section and the geometry under "ToolDbDialog") and start its next new tool.  Loading takes
    // the type and falls back to the current values where a key is absent.
    void LoadTypeDefaults(int type);
    void SaveTypeDefaults() const;
    // The cutting-data section of a type; empty for types that remember nothing.
    static QString DefaultsSection(int type);
    // The values a new tool starts from before any were remembered, by the job's units.
    static mcToolData PrimedData(bool inMM);

    // ---- Rates --------------------------------------------------------------------------------
    void ChangeRateUnits(int units, mcRateUnitsChange how = mcRateUnitsChange::ConvertValues);
    QString FeedText() const { return m_feed.Text(m_data.RateUnits); }
    QString PlungeText() const { return m_plunge.Text(m_data.RateUnits); }
    bool ReadFeedText(const QString& text);
    bool ReadPlungeText(const QString& text);
    // A rate as the fields show it: 4 decimals, trailing zeros removed; a value that would show
    // as 0 keeps 4 significant digits instead.
    static QString RateText(double rate);

    // ---- Up-down buttons -----------------------------------------------------------------------
    // The angle field's value (degrees, as the field shows it for `type`) one step up
    // (`direction` > 0) or down: coarse steps at larger angles, snapped to those steps, and held
    // within the type's range.
    static double StepAngle(double degrees, int direction, int type);
    // The tool number one up or down; false (number kept) when it would go below 0.
    static bool StepToolNumber(int& number, int direction);
    // A stepover percentage one step up or down: by 1 up to 10, by 2 above, cut to a whole
    // number, never below 1; the final-pass stepover's at most 99.
    static int StepStepoverPercent(double percent, int direction, bool finalPass);

    // ---- Units --------------------------------------------------------------------------------
    // False for form tools: their profile is in the drawing's units.
    bool UnitsEditable() const { return m_type != FORM_TOOL; }
    // Changes the working values' unit; refused (false) while locked.
    bool SetUnits(bool inMM);

    // ---- Form tools ---------------------------------------------------------------------------
    // Takes the profile of a drawn open vector: the right side of the tool from the tip at the
    // lower-left corner of its box to the top at the upper-right (or the reverse).  Sets the
    // type, the units (the job's), the diameter (twice the width) and the pass depth (a quarter
    // of the width).
    mcFormProfileStatus TakeFormProfile(const zdContour* drawn);
    bool HasFormProfile() const { return m_formProfile != nullptr; }

    // ---- Apply --------------------------------------------------------------------------------
    // The tool of the working values, or null (no type, no profile for a form tool).
    std::unique_ptr<mcTool> CreateTool() const;
    // The refusal text when the pass depth exceeds the tool's cutting depth; empty when fine.
    static QString PassDepthError(const mcTool& tool);
    // The warning when another tool of `entries` (not `replaced`) carries the tool's number but
    // is a different cutter; empty when none.
    static QString DuplicateNumberWarning(const mcToolEntries& entries, const mcTool& tool,
                                          const mcTool* replaced);
    // The unmappable-character warning for a name stored in the 8-bit files; empty when fine.
    static QString NameWarning(const QString& name);

private:
    utJobContext m_job;
    int m_type = -1;
    mcToolData m_data;
    double m_angle = 90.0; // included angle, degrees
    double m_flatDiameter = 0.0;
    mcRateField m_feed;
    mcRateField m_plunge;
    std::unique_ptr<zdContour> m_formProfile;
    std::unique_ptr<BulgePolyline> m_shownProfile; // of a form tool shown
};

// Tolerances of a drawn form-tool profile, by the job's units.
inline constexpr double kFormProfileMinSizeMM = 0.5;
inline constexpr double kFormProfileMinSizeInch = 0.02;
inline constexpr double kFormProfileCornerMM = 0.05;
inline constexpr double kFormProfileCornerInch = 0.001968503937;
// Angle up-down steps (degrees): 10 from 90 up, 5 from 45, 1 from 15, below that a small step of
// 1 for the included-angle cutters and 0.5 for the others.
inline constexpr double kAngleStepTenFrom = 90.0;
inline constexpr double kAngleStepFiveFrom = 45.0;
inline constexpr double kAngleStepOneFrom = 15.0;
inline constexpr double kAngleSmallStepIncluded = 1.0;
inline constexpr double kAngleSmallStepSide = 0.5;
inline constexpr double kAngleStepMin = 1.0;
inline constexpr double kAngleStepMaxIncluded = 179.0;
inline constexpr double kAngleStepMaxSide = 89.0;
// A pass depth may exceed the cutting depth by this much (tool units) before it is refused.
inline constexpr double kPassDepthSlack = 0.001;

inline constexpr unsigned kToolInvalidHeadingId = 230;
inline constexpr const char* kToolInvalidHeadingText =
    "<h2><font color='maroon'>Tool data is invalid ...</font></h2><br><hr><br>\n";
inline constexpr unsigned kPassDepthTooDeepId = 269;
inline constexpr const char* kPassDepthTooDeepText = "Pass Depth (%s %s) is greater than the tool maximum "
                                                     "cutting depth\n\nMaximum pass depth for tool is %s %s";
inline constexpr const char* kDuplicateToolNumberText =
    "Tool number %s is also used by \"%s\".\n\nThe post-processor changes tool only when the number "
    "changes, so toolpaths cut with these two tools one after the other would run the second with "
    "the wrong cutter.";
inline constexpr const char* kToolNameUnmappedText =
    "The tool name \"%s\" holds characters that tool database files cannot store; they are saved as \"?\".";
