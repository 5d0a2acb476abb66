#pragma once
// The "Tool Info" panel of the tool database dialog: the fields of one entry over an
// mcToolPanelModel, shown per tool type, and the build of the new tool at Apply.  Lengths are
// in the units box's unit, rates in the rate-units box's; a field the user left alone reads
// back the exact value it was filled from (a shown text is rounded, the value is not).
// Refusals at Apply go through the program's message box.  Controls are reached by id.
#include "machining/mcToolPanelModel.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class mcDrawVectorButton;
class zdContour;

// Control ids of the panel's fields.
enum mcToolEditPanelId : int {
    TOOLPANEL_NAME = 1152,
    TOOLPANEL_TYPE = 1141,
    TOOLPANEL_DIAMETER = 1159,
    TOOLPANEL_UNITS = 1036,
    TOOLPANEL_ANGLE = 1005,
    TOOLPANEL_ANGLE_UPDOWN = 1032,
    TOOLPANEL_FLAT = 1143,
    TOOLPANEL_PASS_DEPTH = 1145,
    TOOLPANEL_STEPOVER = 1131,
    TOOLPANEL_STEPOVER_PERCENT = 1146,
    TOOLPANEL_CLEAR_STEPOVER = 1132,
    TOOLPANEL_CLEAR_STEPOVER_PERCENT = 1147,
    TOOLPANEL_STEPOVER_PERCENT_UPDOWN = 1168,
    TOOLPANEL_CLEAR_STEPOVER_PERCENT_UPDOWN = 1173,
    TOOLPANEL_SPINDLE = 1148,
    TOOLPANEL_FEED = 1149,
    TOOLPANEL_PLUNGE = 1150,
    TOOLPANEL_RATE_UNITS = 1151,
    TOOLPANEL_TOOL_NUMBER = 1040,
    TOOLPANEL_TOOL_NUMBER_UPDOWN = 1041,
    TOOLPANEL_NOTES = 1177,
    TOOLPANEL_PREVIEW = 1203,
};

struct mcToolEditPanelOptions {
    std::vector<int> allowedTypes; // the type box's items, in order; empty: every editable type
    bool passDepthShown = true;
    bool jobInMM = true;
    // A copy of the one object selected in the drawing as a contour (job units), or null when
    // not exactly one is; a new form tool takes its profile from it.  Unset: no drawing.
    std::function<std::unique_ptr<zdContour>()> drawnVector;
};

class mcToolEditPanel : public QWidget {
    Q_OBJECT
public:
    explicit mcToolEditPanel(const mcToolEditPanelOptions& options, QWidget* parent = nullptr);
    ~mcToolEditPanel() override;

    QWidget* GetDlgItem(int id) const { return m_controls.value(id); }
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    // Fills the fields from an entry; `editable` false disables them (locked entry, read-only
    // database).
    void ShowTool(const mcTool& entry, bool editable);
    // Hides every field (no entry).
    void ShowNothing();
    // A new entry from `primed`: only the type box shows, with no type chosen; choosing one
    // loads that type's remembered defaults and shows its fields.
    void StartNewEntry(const mcToolData& primed);
    bool IsNewEntryPending() const { return m_newPending; }
    // Remembers the panel's values as the defaults of its type (after a successful Apply).
    void SaveTypeDefaults() const { m_model.SaveTypeDefaults(); }
    int GetType() const { return m_model.GetType(); }
    // Whether a field changed since the entry was shown.
    bool IsModified() const { return m_modified; }

    // Reads the fields and builds the new tool: null, with the refusal shown, when a field
    // does not read, the data does not pass its checks or the pass depth is deeper than the
    // tool cuts.
    std::unique_ptr<mcTool> BuildTool();

Q_SIGNALS:
    void Modified();

private:
    void BuildLayout();
    // `row` is the widget the layout holds when it is not the field itself (a field with its
    // up-down buttons).
    void AddRow(int id, const QString& label, QWidget* field, QWidget* row = nullptr);
    QWidget* RowWidget(int id) const { return m_rows.value(id, GetDlgItem(id)); }
    // Reads every shown field of a tool into the model; false, with the reasons added to
    // `errors`, when one does not read.
    bool ReadFields(QString& errors);
    // The name the tool's kind gives the current fields; empty when they do not read.
    QString BuildAutoName();
    // Puts the automatic name into the name field while it is empty or still the last one made.
    void UpdateAutoName();
    void OnAngleStepped(int direction);
    void OnToolNumberStepped(int direction);
    void OnPercentStepped(int percentId, int direction);
    // A new diameter, flat or tip: the stepovers follow their percentages of the reference.
    void OnReferenceEdited(bool flatOrTip);
    void ShowFieldsOfType(int type);
    void FillFields();
    void SetLength(int id, double value);
    void SetNumber(int id, double value, const QString& text);
    // The field's value: the exact value it was filled with while its text is unchanged.
    bool ReadNumber(int id, double& value, QString& errors, const QString& label) const;
    void OnRateUnitsChanged(int index);
    void OnTypeChosen(int index);
    // The stepover fields and their percentages of the reference diameter keep in step.
    void OnStepoverEdited(int stepoverId, int percentId);
    void OnPercentEdited(int stepoverId, int percentId);
    // The diameter the percentages refer to: an engraving tool's flat when it has one; 0 when
    // the fields do not read.
    double ReferenceDiameter() const;
    void OnUnitsChanged(int index);
    void MarkModified();
    void Register(int id, QWidget* control) { m_controls.insert(id, control); }

    mcToolEditPanelOptions m_options;
    mcToolPanelModel m_model;
    bool m_filling = false;
    bool m_modified = false;
    bool m_editable = true;
    bool m_newPending = false;
    QString m_autoName; // the name last made from the geometry (the shown entry's, or typed since)
    QFormLayout* m_form = nullptr;
    QHash<int, QWidget*> m_controls;
    QHash<int, QLabel*> m_labels;
    QHash<int, QWidget*> m_rows;
    // Per number field: the text it was filled with and the value behind it.
    QHash<int, QPair<QString, double>> m_shown;
    // Per percentage field: the percentage the panel last computed for it.
    QHash<int, double> m_lastPercent;
};

inline constexpr unsigned kToolNameMissingId = 248;
inline constexpr const char* kToolNameMissingText = "A unique name for the tool must be specified";
inline constexpr unsigned kFormProfileMissingId = 331;
inline constexpr const char* kFormProfileMissingText =
    "<h2><font color='maroon'>No tool profile selected ...</font></h2><br><hr><br>\n"
    "Select a single open vector representing the right side of the tool profile, from the tip at "
    "the bottom to the top of the cutting edge, without the top face.";
inline constexpr const char* kFormProfileTooDetailedText =
    "<h2><font color='maroon'>The tool profile is too detailed ...</font></h2><br><hr><br>\n"
    "Its curves would make more than %1 facets. Select a simpler open vector for the right side "
    "of the tool profile.";
inline constexpr const char* kToolFieldUnreadableText = "%s is not a number";
