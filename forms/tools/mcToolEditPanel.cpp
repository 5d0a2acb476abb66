/*
 * Shows one tool or group marker as a form of rows and turns the edited fields back into an
 * mcTool. ShowTool or StartNewEntry loads m_model, ShowFieldsOfType picks the rows, and FillFields
 * writes the values; ReadFields takes them back, both for the automatic name while typing and for
 * BuildTool at the end. The fields depend on one another, so code that writes one for another sets
 * m_filling, and the change slots return while it is set. Shown numbers are rounded: m_shown and
 * m_lastPercent keep the exact values behind them.
 */
#include "forms/tools/mcToolEditPanel.h"

#include "forms/tools/mcDrawVectorButton.h"
#include "util/gui/utUpDownButtons.h"

#include "geometry/BulgePolyline.h"
#include "geometry/zdContour.h"
#include "machining/mcTool.h"
#include "machining/mcToolProfileSamples.h"
#include "machining/mcToolText.h"
#include "machining/mcWindows1252.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utNumberText.h"
#include "util/utUiHooks.h"
#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

namespace mcToolEditPanelParts {
// Decimals of lengths by the units box: millimetres and inches.
constexpr int kLengthDecimalsMM = 3;
constexpr int kLengthDecimalsInch = 4;
// Decimals of angles and of the stepover percentages.
constexpr int kAngleDecimals = 2;
constexpr int kPercentDecimals = 1;
// A typed percentage within this of the one computed (percentage points) leaves the stepover.
constexpr double kPercentEditSlack = 0.1;

struct TypeItem {
    int type;
    const char* label;
};
// Has labels for more types than kEditableTypes, because the caller's allowedTypes may name the
// others, such as RADIUSED_END_MILL.
constexpr TypeItem kTypeItems[] = {
    {BALL_NOSE, "Ball Nose"},
    {END_MILL, "End Mill"},
    {RADIUSED_END_MILL, "Radiused End Mill"},
    {VBIT, "V-Bit"},
    {ENGRAVING, "Engraving"},
    {RADIUSED_ENGRAVING, "Tapered Ball Nose"},
    {THROUGH_DRILL, "Drill"},
    {BRAD_POINT_DRILL, "Brad Point Drill"},
    {FORM_TOOL, "Form Tool"},
    {DIAMOND_DRAG, "Diamond Drag"},
    {RADIUSED_FLAT_ENGRAVING, "Radiused Flat Engraving"},
};
// The types the panel builds when the caller allows every type.
constexpr int kEditableTypes[] = {BALL_NOSE, END_MILL, VBIT, ENGRAVING, THROUGH_DRILL, FORM_TOOL};

// An unknown type gives an empty string, which BuildLayout takes as the sign to leave that type
// out of the box.
QString TypeLabel(int type) {
    for (const TypeItem& item : kTypeItems)
        if (item.type == type)
            return QString::fromLatin1(item.label);
    return QString();
}

// For these types the angle field shows half of the model's angle, and a positive flat or tip
// replaces the diameter as the reference of the stepover percentages. FillFields and ReadFields
// must agree on this set, or an angle would change just by being shown and read back.
bool IsEngravingKind(int type) {
    return type == ENGRAVING || type == RADIUSED_ENGRAVING || type == RADIUSED_FLAT_ENGRAVING;
}

// Rounds to the given decimals first, so the text can be less exact than the value; SetNumber
// stores the exact value beside it.
QString Trimmed(double value, int decimals) {
    return utTrimTrailingZeros(QString::number(value, 'f', decimals), 1);
}
} // namespace mcToolEditPanelParts

using namespace mcToolEditPanelParts;

// The rows are built once, then shown type by type only to be measured. The panel stays blank
// until ShowTool or StartNewEntry is called.
mcToolEditPanel::mcToolEditPanel(const mcToolEditPanelOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_model(utJobContext::InUnits(options.jobInMM)) {
    BuildLayout();
    // The panel keeps the height of the tallest set of rows a type shows: the dialog's buttons
    // below it stay where they are when the type changes.
    int tallest = 0;
    auto measure = [&](int type) {
        ShowFieldsOfType(type);
        // Drops the layout's cached sizes, so that the hint is worked out from the rows just
        // switched on.
        m_form->invalidate();
        tallest = std::max(tallest, m_form->sizeHint().height());
    };
    // A group marker has its own set of rows, the name and the notes, so it is measured beside the
    // tool types.
    measure(TOOL_GROUP_START);
    for (int t : kEditableTypes)
        measure(t);
    setMinimumHeight(tallest);
    // Needed after the measuring, which leaves the rows of the last type visible.
    ShowNothing();
}

mcToolEditPanel::~mcToolEditPanel() = default;

// `row` is the widget that wraps the field and its arrows, or null when the field stands alone.
// The form layout knows a row by the widget added to it, so the wrapper is kept by the field's id
// for showing and hiding.
void mcToolEditPanel::AddRow(int id, const QString& label, QWidget* field, QWidget* row) {
    auto* text = new QLabel(label, this);
    m_form->addRow(text, row ? row : field);
    m_labels.insert(id, text);
    if (row)
        m_rows.insert(id, row);
    Register(id, field);
}

// Creates the rows in screen order and connects their slots. Qt runs the slots of a signal in the
// order they were connected, so an edited diameter goes through MarkModified, then UpdateAutoName,
// then OnReferenceEdited.
void mcToolEditPanel::BuildLayout() {
    m_form = new QFormLayout(this);
    auto lineEdit = [this](int id, const QString& label) {
        auto* edit = new QLineEdit(this);
        AddRow(id, label, edit);
        connect(edit, &QLineEdit::textChanged, this, &mcToolEditPanel::MarkModified);
        return edit;
    };
    auto withUpDown = [this](int id, int upDownId, const QString& label) {
        auto* row = new QWidget(this);
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(row);
        auto* upDown = new utUpDownButtons(row);
        box->addWidget(edit, 1);
        box->addWidget(upDown);
        AddRow(id, label, edit, row);
        Register(upDownId, upDown);
        connect(edit, &QLineEdit::textChanged, this, &mcToolEditPanel::MarkModified);
        return std::make_pair(edit, upDown);
    };
    lineEdit(TOOLPANEL_NAME, QStringLiteral("Name"));
    auto* type = new QComboBox(this);
    const std::vector<int> allowed =
        m_options.allowedTypes.empty()
            ? std::vector<int>(std::begin(kEditableTypes), std::end(kEditableTypes))
            : m_options.allowedTypes;
    // A type without a label is skipped. The type's value is stored as item data, because the
    // index in the box depends on which types are allowed.
    for (int t : allowed)
        if (!TypeLabel(t).isEmpty())
            type->addItem(TypeLabel(t), t);
    AddRow(TOOLPANEL_TYPE, QStringLiteral("Tool Type"), type);
    // Connected after the items are added: the first item put into an empty combo box becomes
    // current, which would already call the slot. The units and rate boxes follow the same order.
    connect(type, &QComboBox::currentIndexChanged, this, &mcToolEditPanel::OnTypeChosen);
    QLineEdit* diameter = lineEdit(TOOLPANEL_DIAMETER, QStringLiteral("Diameter (D)"));
    auto* units = new QComboBox(this);
    // The order matters: FillFields and OnUnitsChanged take index 0 as millimetres and 1 as
    // inches.
    units->addItem(QStringLiteral("mm"));
    units->addItem(QStringLiteral("inches"));
    AddRow(TOOLPANEL_UNITS, QString(), units);
    connect(units, &QComboBox::currentIndexChanged, this, &mcToolEditPanel::OnUnitsChanged);
    const auto [angle, angleUpDown] =
        withUpDown(TOOLPANEL_ANGLE, TOOLPANEL_ANGLE_UPDOWN, QStringLiteral("Included Angle (A)"));
    connect(angleUpDown, &utUpDownButtons::Stepped, this, &mcToolEditPanel::OnAngleStepped);
    QLineEdit* flat = lineEdit(TOOLPANEL_FLAT, QStringLiteral("Flat Diameter (F)"));
    QLineEdit* passDepth = lineEdit(TOOLPANEL_PASS_DEPTH, QStringLiteral("Pass Depth"));
    // The geometry names the tool: its name follows while typing (the flat or tip through its
    // own rule, below); the stepovers follow their percentages of the reference diameter.
    for (QLineEdit* geometry : {diameter, angle, passDepth})
        connect(geometry, &QLineEdit::textChanged, this, &mcToolEditPanel::UpdateAutoName);
    connect(diameter, &QLineEdit::textChanged, this, [this] { OnReferenceEdited(false); });
    connect(flat, &QLineEdit::textChanged, this, [this] { OnReferenceEdited(true); });
    // Named fields, not a structured binding: the lambdas below capture them.
    const struct {
        int stepoverId, percentId, upDownId;
    } stepovers[] = {{TOOLPANEL_STEPOVER, TOOLPANEL_STEPOVER_PERCENT, TOOLPANEL_STEPOVER_PERCENT_UPDOWN},
                     {TOOLPANEL_CLEAR_STEPOVER, TOOLPANEL_CLEAR_STEPOVER_PERCENT,
                      TOOLPANEL_CLEAR_STEPOVER_PERCENT_UPDOWN}};
    for (const auto& row : stepovers) {
        // Local copies, captured by value: the lambdas outlive both this loop and the table.
        const int stepoverId = row.stepoverId, percentId = row.percentId, upDownId = row.upDownId;
        auto* stepover = new QLineEdit(this);
        AddRow(stepoverId,
               stepoverId == TOOLPANEL_STEPOVER ? QStringLiteral("Stepover")
                                                : QStringLiteral("Clearance Pass Stepover"),
               stepover);
        auto* percentRow = new QWidget(this);
        auto* percentBox = new QHBoxLayout(percentRow);
        percentBox->setContentsMargins(0, 0, 0, 0);
        auto* percent = new QLineEdit(percentRow);
        auto* percentUpDown = new utUpDownButtons(percentRow);
        percentBox->addWidget(percent, 1);
        percentBox->addWidget(percentUpDown);
        AddRow(percentId, QStringLiteral("%"), percent, percentRow);
        Register(upDownId, percentUpDown);
        connect(percentUpDown, &utUpDownButtons::Stepped, this,
                [this, percentId](int direction) { OnPercentStepped(percentId, direction); });
        connect(stepover, &QLineEdit::textChanged, this,
                [this, stepoverId, percentId] { OnStepoverEdited(stepoverId, percentId); });
        connect(percent, &QLineEdit::textChanged, this,
                [this, stepoverId, percentId] { OnPercentEdited(stepoverId, percentId); });
    }
    lineEdit(TOOLPANEL_SPINDLE, QStringLiteral("Spindle Speed"));
    lineEdit(TOOLPANEL_FEED, QStringLiteral("Feed Rate"));
    lineEdit(TOOLPANEL_PLUNGE, QStringLiteral("Plunge Rate"));
    auto* rates = new QComboBox(this);
    // Items are added in the order of their values, since FillFields uses the stored rate unit
    // directly as the index.
    for (int u = MM_SEC; u <= FEET_MIN; ++u)
        rates->addItem(mcToolData::RateUnitsText(u), u);
    AddRow(TOOLPANEL_RATE_UNITS, QString(), rates);
    connect(rates, &QComboBox::currentIndexChanged, this, &mcToolEditPanel::OnRateUnitsChanged);
    const auto [number, numberUpDown] =
        withUpDown(TOOLPANEL_TOOL_NUMBER, TOOLPANEL_TOOL_NUMBER_UPDOWN, QStringLiteral("Tool Number"));
    connect(numberUpDown, &utUpDownButtons::Stepped, this, &mcToolEditPanel::OnToolNumberStepped);
    auto* notes = new QPlainTextEdit(this);
    AddRow(TOOLPANEL_NOTES, QStringLiteral("Notes"), notes);
    connect(notes, &QPlainTextEdit::textChanged, this, &mcToolEditPanel::MarkModified);
    auto* preview = new mcDrawVectorButton(this);
    preview->setMinimumSize(80, 80);
    AddRow(TOOLPANEL_PREVIEW, QString(), preview);
}

// Does nothing while m_filling is set, so a slot that has written a field under that flag must
// clear it before calling this.
void mcToolEditPanel::MarkModified() {
    if (m_filling)
        return;
    m_modified = true;
    Q_EMIT Modified();
}

// AddRow puts an entry in m_labels for each row, so its keys serve as the list of rows. The arrow
// buttons have no entry and disappear with the widget that wraps them.
void mcToolEditPanel::ShowNothing() {
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        m_form->setRowVisible(RowWidget(it.key()), false);
        GetDlgItem(it.key())->setVisible(false);
    }
    m_modified = false;
}

// Sets each row in the table to shown or hidden, so nothing is left over from the type shown
// before. It changes visibility and labels only; the values come from FillFields.
void mcToolEditPanel::ShowFieldsOfType(int type) {
    const bool marker = type == TOOL_GROUP_START;
    // A range test, so it relies on the tool types lying between these two values, with the group
    // marker outside.
    const bool tool = type >= BALL_NOSE && type <= RADIUSED_FLAT_ENGRAVING;
    const bool angle = type == VBIT || type == ENGRAVING || type == RADIUSED_ENGRAVING ||
                       type == THROUGH_DRILL || type == DIAMOND_DRAG;
    const bool flat = type == RADIUSED_END_MILL || type == ENGRAVING || type == RADIUSED_ENGRAVING;
    // A drill shows neither stepover nor feed; ReadFields derives the first from the diameter and
    // the second from the plunge rate.
    const bool stepover = tool && type != THROUGH_DRILL;
    // A new entry has the type -1 until one is chosen, and then the type box is the only row
    // shown. Without a pending entry, -1 shows no row at all.
    const bool choosingType = type < 0 && m_newPending;
    const bool clearance = type == VBIT || type == ENGRAVING || type == RADIUSED_ENGRAVING;
    const std::pair<int, bool> rows[] = {
        {TOOLPANEL_NAME, marker || tool},
        {TOOLPANEL_TYPE, tool || choosingType},
        {TOOLPANEL_DIAMETER, tool},
        {TOOLPANEL_UNITS, tool},
        {TOOLPANEL_ANGLE, angle},
        {TOOLPANEL_FLAT, flat},
        {TOOLPANEL_PASS_DEPTH, tool && m_options.passDepthShown},
        {TOOLPANEL_STEPOVER, stepover},
        {TOOLPANEL_STEPOVER_PERCENT, stepover},
        {TOOLPANEL_CLEAR_STEPOVER, clearance},
        {TOOLPANEL_CLEAR_STEPOVER_PERCENT, clearance},
        {TOOLPANEL_SPINDLE, tool},
        {TOOLPANEL_FEED, stepover},
        {TOOLPANEL_PLUNGE, tool},
        {TOOLPANEL_RATE_UNITS, tool},
        {TOOLPANEL_TOOL_NUMBER, tool},
        {TOOLPANEL_NOTES, marker || tool},
        {TOOLPANEL_PREVIEW, type == FORM_TOOL},
    };
    for (const auto& [id, shown] : rows) {
        m_form->setRowVisible(RowWidget(id), shown);
        GetDlgItem(id)->setVisible(shown);
    }
    // One field serves several types under different labels. ReadFields puts the current label
    // into its messages, so an unreadable angle of an engraving tool is reported as the side
    // angle.
    m_labels[TOOLPANEL_ANGLE]->setText(IsEngravingKind(type) ? QStringLiteral("Side Angle (A)")
                                                             : QStringLiteral("Included Angle (A)"));
    m_labels[TOOLPANEL_FLAT]->setText(type == ENGRAVING ? QStringLiteral("Flat Diameter (F)")
                                                        : QStringLiteral("Tip Radius (R)"));
    m_labels[TOOLPANEL_PASS_DEPTH]->setText(type == DIAMOND_DRAG ? QStringLiteral("Line Width")
                                                                 : QStringLiteral("Pass Depth"));
    m_labels[TOOLPANEL_STEPOVER]->setText(type == VBIT ? QStringLiteral("Final Pass Stepover")
                                                       : QStringLiteral("Stepover"));
}

// Remembers the text together with the exact value, for ReadNumber to return while the text is
// untouched. The pair is stored after setText, so slots called by the text change still see the
// previous pair and parse the new text.
void mcToolEditPanel::SetNumber(int id, double value, const QString& text) {
    Item<QLineEdit>(id)->setText(text);
    m_shown.insert(id, qMakePair(text, value));
}

// The model's units choose the decimals: 3.96875 is shown as 3.969 in millimetres and as 3.9688 in
// inches.
void mcToolEditPanel::SetLength(int id, double value) {
    SetNumber(id, value, Trimmed(value, m_model.GetData().InMM ? kLengthDecimalsMM : kLengthDecimalsInch));
}

// Copies the model into all fields, hidden ones too, so that ReadFields later finds a readable
// number in each. It clears m_filling at the end, so a caller that goes on writing fields has to
// set the flag again.
void mcToolEditPanel::FillFields() {
    const QSignalBlocker blockUnits(GetDlgItem(TOOLPANEL_UNITS));
    const QSignalBlocker blockRates(GetDlgItem(TOOLPANEL_RATE_UNITS));
    const QSignalBlocker blockType(GetDlgItem(TOOLPANEL_TYPE));
    m_filling = true;
    const mcToolData& data = m_model.GetData();
    const int type = m_model.GetType();
    Item<QLineEdit>(TOOLPANEL_NAME)
        ->setText(data.HasName() ? mcWindows1252::Decode(data.GetName()) : QString());
    auto* typeBox = Item<QComboBox>(TOOLPANEL_TYPE);
    typeBox->setCurrentIndex(typeBox->findData(type));
    Item<QComboBox>(TOOLPANEL_UNITS)->setCurrentIndex(data.InMM ? 0 : 1);
    SetLength(TOOLPANEL_DIAMETER, data.ToolDia);
    // Engraving kinds show the side angle: an included angle of 60 appears as 30, and ReadFields
    // doubles it again.
    const double angle = IsEngravingKind(type) ? m_model.GetAngle() / 2.0 : m_model.GetAngle();
    SetNumber(TOOLPANEL_ANGLE, angle, Trimmed(angle, kAngleDecimals));
    SetLength(TOOLPANEL_FLAT, m_model.GetFlatDiameter());
    SetLength(TOOLPANEL_PASS_DEPTH, data.Stepdown);
    SetLength(TOOLPANEL_STEPOVER, data.Stepover);
    SetLength(TOOLPANEL_CLEAR_STEPOVER, data.ClearStepover);
    const double reference =
        IsEngravingKind(type) && m_model.GetFlatDiameter() > 0.0 ? m_model.GetFlatDiameter() : data.ToolDia;
    // A missing stepover or reference leaves the percentage blank and records 0. Otherwise the
    // unrounded percentage is recorded: a stepover of 1 on a diameter of 3 shows 33.3 and keeps
    // 33.333.
    auto percent = [this, reference](int id, double step) {
        const bool shown = step > 0.0 && reference > 0.0;
        m_lastPercent.insert(id, shown ? step / reference * 100.0 : 0.0);
        Item<QLineEdit>(id)->setText(shown ? Trimmed(step / reference * 100.0, kPercentDecimals) : QString());
    };
    percent(TOOLPANEL_STEPOVER_PERCENT, data.Stepover);
    percent(TOOLPANEL_CLEAR_STEPOVER_PERCENT, data.ClearStepover);
    SetNumber(TOOLPANEL_SPINDLE, data.SpindleSpeed, QString::number(data.SpindleSpeed));
    SetNumber(TOOLPANEL_FEED, data.FeedRate, m_model.FeedText());
    SetNumber(TOOLPANEL_PLUNGE, data.PlungeRate, m_model.PlungeText());
    Item<QComboBox>(TOOLPANEL_RATE_UNITS)->setCurrentIndex(data.RateUnits);
    SetNumber(TOOLPANEL_TOOL_NUMBER, data.ToolNumber, QString::number(data.ToolNumber));
    Item<QPlainTextEdit>(TOOLPANEL_NOTES)->setPlainText(data.GetNotes());
    auto* preview = static_cast<mcDrawVectorButton*>(GetDlgItem(TOOLPANEL_PREVIEW));
    if (const std::unique_ptr<BulgePolyline> profile = m_model.FormProfileCopy())
        preview->SetProfile(*profile, m_options.jobInMM);
    else
        preview->Clear();
    m_filling = false;
}

// Begins an entry that has no type yet; OnTypeChosen completes it. `primed` gives the model its
// starting data.
void mcToolEditPanel::StartNewEntry(const mcToolData& primed) {
    m_model.StartNew(-1, primed);
    m_newPending = true;
    m_editable = true;
    m_autoName.clear();
    // Comes after m_newPending is set, because only a pending entry shows the type row for the
    // type -1.
    ShowFieldsOfType(-1);
    m_filling = true;
    auto* typeBox = Item<QComboBox>(TOOLPANEL_TYPE);
    typeBox->setEnabled(true);
    typeBox->setCurrentIndex(-1);
    Item<QLineEdit>(TOOLPANEL_NAME)->clear();
    m_filling = false;
    // Called after m_filling is cleared, as it would be ignored before that.
    MarkModified();
}

// Replaces the model's values with the defaults of the chosen type and refills the form. Index -1,
// an empty choice, is ignored, and so is the type the model already has.
void mcToolEditPanel::OnTypeChosen(int index) {
    if (m_filling || index < 0)
        return;
    const int type = Item<QComboBox>(TOOLPANEL_TYPE)->itemData(index).toInt();
    if (type == m_model.GetType())
        return;
    // An entry changing its kind keeps its name; a name made from the old geometry is remade.
    const QString name = Item<QLineEdit>(TOOLPANEL_NAME)->text();
    m_model.LoadTypeDefaults(type);
    if (type == FORM_TOOL) {
        // Without a callback, or when it returns nothing, the model is handed a null contour and
        // its status decides what happens.
        const std::unique_ptr<zdContour> drawn = m_options.drawnVector ? m_options.drawnVector() : nullptr;
        const mcFormProfileStatus status = m_model.TakeFormProfile(drawn.get());
        if (status != mcFormProfileStatus::Ok) {
            const QString text = status == mcFormProfileStatus::TooDetailed
                                     ? QString::fromLatin1(kFormProfileTooDetailedText)
                                           .arg(mcToolProfileSamples::kMaxProfileFacets)
                                     : mcToolString(kFormProfileMissingId, kFormProfileMissingText);
            utMessageBox(text, MB_ICONEXCLAMATION, GetProductName());
            // Without a usable profile the panel goes back to an entry with no type, so the user
            // can choose again. StartNewEntry marks the change itself, hence the plain return.
            StartNewEntry(mcToolPanelModel::PrimedData(m_options.jobInMM));
            return;
        }
    }
    ShowFieldsOfType(type);
    FillFields();
    // FillFields has just overwritten the name field, so the name saved above is put back. A new
    // entry has no earlier name to keep.
    if (!m_newPending) {
        m_filling = true;
        Item<QLineEdit>(TOOLPANEL_NAME)->setText(name);
        m_filling = false;
    }
    if (m_newPending)
        m_editable = true;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        it.value()->setEnabled(m_editable);
    // Must follow the loop, which enables the units box along with the other controls.
    GetDlgItem(TOOLPANEL_UNITS)->setEnabled(m_editable && m_model.UnitsEditable());
    // Needs the final text in the name field: a name equal to m_autoName is remade for the new
    // type, a name of the user's own stays.
    UpdateAutoName();
    MarkModified();
}

// Loads an existing entry, for viewing only when `editable` is false. The model comes first, since
// FillFields reads from it, and the entry counts as unmodified afterwards.
void mcToolEditPanel::ShowTool(const mcTool& entry, bool editable) {
    m_newPending = false;
    m_model.ShowTool(entry);
    m_editable = editable;
    ShowFieldsOfType(entry.GetType());
    FillFields();
    // FillFields has cleared the flag, so it is set again; otherwise showing the name would count
    // as an edit.
    m_filling = true;
    Item<QLineEdit>(TOOLPANEL_NAME)->setText(entry.GetName());
    m_filling = false;
    // A name the tool was given from its geometry follows the geometry at Apply.
    m_autoName = entry.GetName() == entry.GetDescription() ? entry.GetName() : QString();
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        it.value()->setEnabled(editable);
    // A form tool's profile is in its own units: they stay.
    GetDlgItem(TOOLPANEL_UNITS)->setEnabled(editable && m_model.UnitsEditable());
    m_modified = false;
}

// The numbers in the fields are not rewritten: a diameter typed as 6 still reads 6 after the
// switch. The automatic name is rebuilt, as the model's units have changed.
void mcToolEditPanel::OnUnitsChanged(int index) {
    if (m_filling)
        return;
    if (!m_model.SetUnits(index == 0)) {
        // The model refused the change, so the box returns to the model's units; the blocker keeps
        // that from calling this slot again.
        const QSignalBlocker block(GetDlgItem(TOOLPANEL_UNITS));
        Item<QComboBox>(TOOLPANEL_UNITS)->setCurrentIndex(m_model.GetData().InMM ? 0 : 1);
        return;
    }
    MarkModified();
    UpdateAutoName();
}

void mcToolEditPanel::OnRateUnitsChanged(int index) {
    if (m_filling)
        return;
    // Rates typed before the switch are taken first, so that the switch converts them.
    QString errors;
    m_model.ReadFeedText(Item<QLineEdit>(TOOLPANEL_FEED)->text());
    m_model.ReadPlungeText(Item<QLineEdit>(TOOLPANEL_PLUNGE)->text());
    // Off: the user switches the units to say what the typed numbers mean.
    m_model.ChangeRateUnits(Item<QComboBox>(TOOLPANEL_RATE_UNITS)->itemData(index).toInt(),
                            AppDefaults::GetRecalcFeedratesWhenChangeUnits()
                                ? mcRateUnitsChange::ConvertValues
                                : mcRateUnitsChange::KeepNumbers);
    // Both rates are rewritten from the model, whichever change was applied, and the flag keeps
    // this from reporting an edit for each.
    m_filling = true;
    SetNumber(TOOLPANEL_FEED, m_model.GetData().FeedRate, m_model.FeedText());
    SetNumber(TOOLPANEL_PLUNGE, m_model.GetData().PlungeRate, m_model.PlungeText());
    m_filling = false;
    MarkModified();
}

// The length that a stepover percentage refers to, read from the fields and not from the model, so
// it follows typing. With a tip radius of 1.5 a tapered ball nose gives 3; without a positive flat
// or tip the diameter counts. An unreadable diameter gives 0, which callers must test before
// dividing.
double mcToolEditPanel::ReferenceDiameter() const {
    QString ignored;
    double diameter = 0.0, flat = 0.0;
    if (!ReadNumber(TOOLPANEL_DIAMETER, diameter, ignored, QString()))
        return 0.0;
    const int type = m_model.GetType();
    if (IsEngravingKind(type) && ReadNumber(TOOLPANEL_FLAT, flat, ignored, QString()) && flat > 0.0)
        return type == RADIUSED_ENGRAVING ? 2.0 * flat : flat; // the tip's radius is shown
    return diameter;
}

// Keeps the percentages and recomputes the stepovers: at 40 percent, a diameter going from 6 to 10
// moves the stepover from 2.4 to 4. `flatOrTip` tells which field was edited, since only the one
// that is the reference matters.
void mcToolEditPanel::OnReferenceEdited(bool flatOrTip) {
    if (m_filling)
        return;
    QString ignored;
    double diameter = 0.0;
    // Half-typed input, such as an empty field, stops here and leaves the stepovers as they were.
    if (!ReadNumber(TOOLPANEL_DIAMETER, diameter, ignored, QString()) || !(diameter > 0.0))
        return;
    const double reference = ReferenceDiameter();
    double flat = 0.0;
    const bool flatIsReference = IsEngravingKind(m_model.GetType()) &&
                                 ReadNumber(TOOLPANEL_FLAT, flat, ignored, QString()) && flat > 0.0;
    bool ok = false;
    const double finalPercent = Item<QLineEdit>(TOOLPANEL_STEPOVER_PERCENT)->text().trimmed().toDouble(&ok);
    if (flatOrTip) {
        // A flat or tip that sets the reference, with no stepover percentage, changes nothing more.
        if (flatIsReference && !(ok && finalPercent > 0.0))
            return;
        // The flat field is not connected to UpdateAutoName directly, so its edits reach the name
        // here.
        UpdateAutoName();
        if (m_model.GetType() == RADIUSED_END_MILL)
            return; // its tip is never the reference
    } else if (flatIsReference) {
        return; // the stepovers measure the flat, not the diameter
    }
    // Also reached when an engraving tool's flat is set to 0: the reference is then the diameter
    // again. A blank or zero percentage leaves its stepover alone.
    for (const auto& [stepoverId, percentId] :
         {std::pair{TOOLPANEL_STEPOVER, TOOLPANEL_STEPOVER_PERCENT},
          std::pair{TOOLPANEL_CLEAR_STEPOVER, TOOLPANEL_CLEAR_STEPOVER_PERCENT}}) {
        bool read = false;
        const double percent = Item<QLineEdit>(percentId)->text().trimmed().toDouble(&read);
        if (!read || !(percent > 0.0))
            continue;
        // Under the flag OnStepoverEdited stays quiet; it would otherwise compute the percentage
        // anew from the rounded text of the stepover.
        m_filling = true;
        SetLength(stepoverId, reference * percent / 100.0);
        m_filling = false;
        MarkModified();
    }
}

// The reverse of OnPercentEdited: a typed stepover sets the percentage. With a reference of 6, a
// stepover of 1.5 gives 25.
void mcToolEditPanel::OnStepoverEdited(int stepoverId, int percentId) {
    if (m_filling)
        return;
    QString ignored;
    double stepover = 0.0;
    const double reference = ReferenceDiameter();
    if (!ReadNumber(stepoverId, stepover, ignored, QString()) || !(stepover > 0.0) || !(reference > 0.0))
        return;
    const double percent = stepover / reference * 100.0;
    // The unrounded percentage is recorded, for OnPercentEdited to compare typed values with.
    m_lastPercent.insert(percentId, percent);
    m_filling = true;
    Item<QLineEdit>(percentId)->setText(Trimmed(percent, kPercentDecimals));
    m_filling = false;
    MarkModified();
}

// A typed percentage sets the stepover. After a computed 33.333 shown as 33.3, typing 33.3 differs
// by about 0.03 and is ignored, so the exact stepover survives; 35 goes through.
void mcToolEditPanel::OnPercentEdited(int stepoverId, int percentId) {
    if (m_filling)
        return;
    bool ok = false;
    const double percent = Item<QLineEdit>(percentId)->text().trimmed().toDouble(&ok);
    const double reference = ReferenceDiameter();
    // The text of a computed percentage is rounded: editing it back to that value changes nothing.
    if (!ok || !(percent > 0.0) || std::fabs(percent - m_lastPercent.value(percentId)) <= kPercentEditSlack ||
        !(reference > 0.0))
        return;
    m_lastPercent.insert(percentId, percent);
    m_filling = true;
    SetLength(stepoverId, reference * percent / 100.0);
    m_filling = false;
    MarkModified();
}

bool mcToolEditPanel::ReadNumber(int id, double& value, QString& errors, const QString& label) const {
    const QString text = Item<QLineEdit>(id)->text().trimmed();
    const auto shown = m_shown.constFind(id);
    if (shown != m_shown.cend() && shown->first == text) {
        value = shown->second;
        return true;
    }
    bool ok = false;
    const double typed = text.toDouble(&ok);
    if (!ok || !std::isfinite(typed)) {
        errors += mcFillPattern(QString::fromLatin1(kToolFieldUnreadableText), {label}) + QLatin1Char('\n');
        return false;
    }
    value = typed;
    return true;
}

// Writes the fields into the model. Notes and rates go in as they are read, but the geometry,
// spindle speed and tool number are stored only if every field was readable.
bool mcToolEditPanel::ReadFields(QString& errors) {
    const int type = m_model.GetType();
    mcToolData& data = m_model.GetData();
    data.SetNotes(Item<QPlainTextEdit>(TOOLPANEL_NOTES)->toPlainText());
    double diameter = 0, angle = 0, flat = 0, stepdown = 0, stepover = 0, clear = 0, spindle = 0, number = 0;
    bool read = ReadNumber(TOOLPANEL_DIAMETER, diameter, errors, m_labels[TOOLPANEL_DIAMETER]->text());
    // `&=` does not short-circuit, so the remaining fields are still read and one message can list
    // all that are unreadable.
    read &= ReadNumber(TOOLPANEL_ANGLE, angle, errors, m_labels[TOOLPANEL_ANGLE]->text());
    read &= ReadNumber(TOOLPANEL_FLAT, flat, errors, m_labels[TOOLPANEL_FLAT]->text());
    read &= ReadNumber(TOOLPANEL_PASS_DEPTH, stepdown, errors, m_labels[TOOLPANEL_PASS_DEPTH]->text());
    read &= ReadNumber(TOOLPANEL_STEPOVER, stepover, errors, m_labels[TOOLPANEL_STEPOVER]->text());
    read &= ReadNumber(TOOLPANEL_CLEAR_STEPOVER, clear, errors, m_labels[TOOLPANEL_CLEAR_STEPOVER]->text());
    read &= ReadNumber(TOOLPANEL_SPINDLE, spindle, errors, m_labels[TOOLPANEL_SPINDLE]->text());
    read &= ReadNumber(TOOLPANEL_TOOL_NUMBER, number, errors, m_labels[TOOLPANEL_TOOL_NUMBER]->text());
    if (!m_model.ReadFeedText(Item<QLineEdit>(TOOLPANEL_FEED)->text())) {
        errors +=
            mcFillPattern(QString::fromLatin1(kToolFieldUnreadableText), {QStringLiteral("Feed Rate")}) +
            QLatin1Char('\n');
        read = false;
    }
    if (!m_model.ReadPlungeText(Item<QLineEdit>(TOOLPANEL_PLUNGE)->text())) {
        errors +=
            mcFillPattern(QString::fromLatin1(kToolFieldUnreadableText), {QStringLiteral("Plunge Rate")}) +
            QLatin1Char('\n');
        read = false;
    }
    if (read) {
        data.ToolDia = diameter;
        // Undoes the halving of FillFields: a side angle of 30 is stored as 60.
        m_model.SetAngle(IsEngravingKind(type) ? 2.0 * angle : angle);
        m_model.SetFlatDiameter(flat);
        data.Stepdown = stepdown;
        // The drill's stepover row is hidden, so a tenth of the diameter is used: 0.6 for a 6
        // drill.
        data.Stepover = type == THROUGH_DRILL ? diameter / 10.0 : stepover;
        // The clearance stepover is never below the final one: 1 typed beside 2.4 becomes 2.4. It
        // compares with the value stored on the line before, so the order matters.
        data.ClearStepover = std::max(clear, data.Stepover);
        data.SpindleSpeed = int(std::lround(spindle));
        data.ToolNumber = int(std::lround(number));
        if (type == THROUGH_DRILL)
            data.FeedRate = data.PlungeRate;
    }
    return read;
}

// Makes a nameless tool from the current fields and returns its description, or an empty string
// while the type is missing or a field is unreadable. As a side effect the model takes over the
// fields and loses its name.
QString mcToolEditPanel::BuildAutoName() {
    QString ignored;
    if (m_model.GetType() < 0 || !ReadFields(ignored))
        return QString();
    m_model.GetData().SetName(nullptr);
    const std::unique_ptr<mcTool> tool = m_model.CreateTool();
    return tool ? tool->GetDescription() : QString();
}

// Replaces the name only while it is empty or still the last one made here. A name typed by the
// user stops the updates; once it is cleared, the next geometry change fills it again.
void mcToolEditPanel::UpdateAutoName() {
    if (m_filling)
        return;
    QLineEdit* nameField = Item<QLineEdit>(TOOLPANEL_NAME);
    const QString shown = nameField->text().trimmed();
    if (!shown.isEmpty() && shown != m_autoName)
        return;
    // An empty result means the fields are unreadable for now, so the present name is kept while
    // the user is typing.
    const QString name = BuildAutoName().trimmed();
    if (name.isEmpty())
        return;
    m_autoName = name;
    if (shown != name)
        nameField->setText(name);
}

// Runs without m_filling, so that the text change marks the entry modified and renames the tool
// just as typing does. An unreadable angle makes the arrows do nothing.
void mcToolEditPanel::OnAngleStepped(int direction) {
    double angle = 0.0;
    QString ignored;
    if (!ReadNumber(TOOLPANEL_ANGLE, angle, ignored, QString()))
        return;
    const double stepped = mcToolPanelModel::StepAngle(angle, direction, m_model.GetType());
    SetNumber(TOOLPANEL_ANGLE, stepped, Trimmed(stepped, kAngleDecimals));
}

void mcToolEditPanel::OnToolNumberStepped(int direction) {
    double value = 0.0;
    QString ignored;
    if (!ReadNumber(TOOLPANEL_TOOL_NUMBER, value, ignored, QString()))
        return;
    int number = int(std::lround(value));
    // When the model refuses the step, the field keeps its text.
    if (!mcToolPanelModel::StepToolNumber(number, direction))
        return;
    SetNumber(TOOLPANEL_TOOL_NUMBER, number, QString::number(number));
}

// Works from the percentage as shown, so a blank field does not step. The last argument tells the
// model whether the final or the clearance stepover is being stepped.
void mcToolEditPanel::OnPercentStepped(int percentId, int direction) {
    double percent = 0.0;
    QString ignored;
    if (!ReadNumber(percentId, percent, ignored, QString()))
        return;
    const int stepped =
        mcToolPanelModel::StepStepoverPercent(percent, direction, percentId == TOOLPANEL_STEPOVER_PERCENT);
    // The stepover follows through the percentage field's own edit.
    SetNumber(percentId, stepped, Trimmed(stepped, kPercentDecimals));
}

// Returns a new tool owned by the caller, or null. Unreadable fields, failed validation and a
// missing name are gathered into one message before anything is returned.
std::unique_ptr<mcTool> mcToolEditPanel::BuildTool() {
    const int type = m_model.GetType();
    const bool tool = type >= BALL_NOSE && type <= RADIUSED_FLAT_ENGRAVING;
    mcToolData& data = m_model.GetData();
    QString errors;
    const QString name = Item<QLineEdit>(TOOLPANEL_NAME)->text().trimmed();
    // Validation runs only on fields that could all be read, as ReadFields would otherwise leave
    // old geometry in the model. A group marker skips both.
    if (tool && ReadFields(errors))
        data.Validate(nullptr, type != THROUGH_DRILL, false, &errors);
    if (type < 0)
        errors += mcToolString(kToolNameMissingId, kToolNameMissingText) + QLatin1Char('\n');
    // Without a typed name the kind names the tool from its geometry.
    data.SetName(nullptr);
    std::unique_ptr<mcTool> built = errors.isEmpty() ? m_model.CreateTool() : nullptr;
    // A name equal to m_autoName is not stored, so the tool goes on taking its name from its
    // geometry.
    if (built && !name.isEmpty() && name != m_autoName)
        built->SetName(name);
    // Catches entries whose kind supplies no name of its own when the field was left empty.
    if (built && built->GetName().trimmed().isEmpty())
        errors += mcToolString(kToolNameMissingId, kToolNameMissingText) + QLatin1Char('\n');
    if (!errors.isEmpty()) {
        utMessageBox(mcToolString(kToolInvalidHeadingId, kToolInvalidHeadingText) + errors,
                     MB_ICONEXCLAMATION, GetProductName());
        return nullptr;
    }
    if (!built)
        return nullptr;
    // Checked last because it needs the finished tool, and only where the pass depth row is
    // offered to the user.
    if (tool && m_options.passDepthShown) {
        const QString tooDeep = mcToolPanelModel::PassDepthError(*built);
        if (!tooDeep.isEmpty()) {
            utMessageBox(tooDeep, MB_ICONEXCLAMATION, GetProductName());
            return nullptr;
        }
    }
    return built;
}
