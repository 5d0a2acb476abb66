/*
 * Offers the plate production command and runs its dialog, which lays copies of the selected
 * template on sheets and fills the template's text variables from a table of data. The constructor
 * merges remembered settings, the job's own settings and the sizes of the material and selection,
 * then fills the controls. After that, edits flow back into m_layout, m_data and m_variables
 * through small handlers, and OnCalculate hands all three to the layout run and stores them when
 * the plates were laid. Handlers that could be set off by code filling the controls check
 * m_showing, which the filling methods raise for their duration.
 */
#include "forms/drawing/uiPlateProductionDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxSelectionList.h"
#include "calc/calcRecalculation.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathAssociationData.h"
#include "machining/mcToolpathManager.h"
#include "text/txtBlock.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utParameterList.h"
#include "util/utProfile.h"
#include "util/utToolpathTolerances.h"
#include "util/utUiHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Entries of the Assigned To list. Two fixed entries come before the data columns, so column c
// sits at entry c + 2: column 0 is entry 2 and column 3 is entry 5. FillAssignmentList has to add
// them in this order.
constexpr int kPlateNotAssigned = 0;
constexpr int kPlateCounterEntry = 1;
constexpr int kPlateFirstColumnEntry = 2;

QString PlateSection() {
    return QString::fromLatin1(kPlateSection);
}

// The variable list's Type column, pixels.
constexpr int kPlateTypeColumnWidth = 55;

QString TypeText(const txtVariable& variable) {
    // A counter makes its own values and has a column of -1 by design, so it is excepted here; any
    // other variable without a column shows dashes, whatever its type.
    if (variable.assignedColumn < 0 && variable.type != kTxtVariableCounter)
        return QStringLiteral("----");
    switch (variable.type) {
    case kTxtVariableText:
        return QStringLiteral("Text");
    case kTxtVariableNumber:
        return QStringLiteral("Number");
    case kTxtVariableCounter:
        return QStringLiteral("Counter");
    default:
        return QStringLiteral("???");
    }
}

// Takes every selected object that lies on one of the sheet layers out of the selection and
// returns how many there were. Sheet layers that do not exist yet are skipped.
int DeselectSheetLayerObjects(TolvaneCadDoc& document) {
    gxSelectionList* selection = document.GetSelectionList();
    gxCadLayerManager* layers = document.GetLayerManager();
    // Collected first and removed afterwards, because removing an object while walking the
    // selection's own list would disturb the loop.
    std::vector<gxCadObject*> leaving;
    for (int k = 1; k <= kPlSheetLayerCount; ++k) {
        const gxCadLayer* layer = layers->FindLayerByName(TolvanePlateLayout::SheetLayerName(k));
        if (!layer)
            continue;
        for (gxCadObject* object : selection->Objects())
            if (object->GetLayerId() == layer->GetId())
                leaving.push_back(object);
    }
    for (gxCadObject* object : leaving)
        selection->Remove(object, false);
    return int(leaving.size());
}

// "Plate Production" opens the dialog over the selection (the template); nothing selected: a note.
class PlateProductionCommand : public CommandTarget {
public:
    explicit PlateProductionCommand(TolvaneFormHost& host) : m_host(host) {}
    bool UpdateCommand(int id, CommandUpdate& update) override {
        // Returning false leaves other command ids to other targets. For its own id the result is
        // true even when the command ends up disabled.
        if (id != kPlateProductionCommand)
            return false;
        update.Enable(!IsAppWorking() && m_host.OpenDocument() != nullptr);
        return true;
    }
    // True means that the command was handled, which includes the cases where a message is shown
    // instead of the dialog.
    bool RunCommand(int id) override {
        if (id != kPlateProductionCommand)
            return false;
        // The state is tested again here, since the command may be run without UpdateCommand
        // having been asked just before.
        TolvaneCadDoc* document = m_host.OpenDocument();
        if (!document || IsAppWorking())
            return true;
        if (document->GetSelectionList()->IsEmpty()) {
            utGetUiHooks().MessageBox(QString::fromLatin1(kPlateNoSelectionText), 0x80, QString());
            return true;
        }
        // Plates are laid on the sheet layers and a run empties them: a template object there would
        // be lost.  The same range as the run clears.
        if (DeselectSheetLayerObjects(*document) > 0) {
            // By now the objects on the sheet layers have left the selection, hence the redraw.
            // Whatever remains selected can serve as the template when the command is run again.
            utGetUiHooks().MessageBox(QString::fromLatin1(kPlateOnSheetLayerText), 0x80, QString());
            document->RedrawDrawingView(true);
            return true;
        }
        uiPlateProductionDialog dialog(*document, m_host.DialogParent());
        utGetUiHooks().DoModal(&dialog);
        return true;
    }

private:
    TolvaneFormHost& m_host;
};
} // namespace

void uiRegisterPlateProduction(TolvaneFormHost& host) {
    // Ownership of the command passes to the host. The command keeps a reference to that host, so
    // the host has to outlive it.
    host.RegisterCommands(std::make_unique<PlateProductionCommand>(host));
}

// Later sources override earlier ones: class defaults, then the registry, then the settings kept
// in the job, and last the real sizes of the material and of the selection. Moving one of these
// blocks would change which value wins.
uiPlateProductionDialog::uiPlateProductionDialog(TolvaneCadDoc& document, QWidget* parent)
    : QDialog(parent), m_document(&document) {
    setWindowTitle(QStringLiteral("Plate Production"));
    gxSelectionList* selection = document.GetSelectionList();
    // The template is fixed when the dialog opens. It is held as plain pointers, so the objects
    // must stay in the drawing while the dialog is up.
    for (gxCadObject* object : selection->Objects()) {
        m_template.push_back(object);
        if (const auto* block = dynamic_cast<const txtBlock*>(object))
            CollectVariables(*block, m_variables);
    }
    const bool inMM = document.IsJobInMM();
    m_equalMargins = utGetProfileBool(PlateSection(), QStringLiteral("uippdLinkMargins"), m_equalMargins);
    m_layout.LoadFromRegistry(PlateSection(), inMM);
    m_data.LoadFromRegistry(PlateSection());
    utParameterList& stored = document.m_parameters;
    // The version entry marks a job that has stored plate settings. Without it the whole block is
    // skipped and the registry values stand.
    if (stored.ParameterExists(QStringLiteral("_ppd_Version"), UTP_INT)) {
        m_layout.platesX = stored.GetInt(QStringLiteral("_ppd_NumPlatesX"), m_layout.platesX, true);
        m_layout.platesY = stored.GetInt(QStringLiteral("_ppd_NumPlatesY"), m_layout.platesY, true);
        m_autoCalculate = stored.GetBool(QStringLiteral("_ppd_AutoCalcNumPlates"), m_autoCalculate, true);
        m_equalMargins = stored.GetBool(QStringLiteral("_ppd_LinkMargins"), m_equalMargins, true);
        m_layout.LoadFromParameters(&stored, inMM);
        m_data.LoadFromParameters(&stored);
        // The stored text sets assignments on variables that already exist, so it can be read only
        // after the template's text blocks have been collected above.
        if (stored.ParameterExists(QStringLiteral("_ppd_FieldData"), UTP_STRING))
            plReadFieldData(stored.GetString(QStringLiteral("_ppd_FieldData"), QString(), false),
                            m_variables);
    }
    // The job's material replaces any remembered sheet size. If its box is invalid, the loaded
    // size stays.
    const geBox2 material = document.GetMaterialBox2D();
    if (!material.IsInvalid()) {
        m_layout.sheetWidth = material.max.x - material.min.x;
        m_layout.sheetHeight = material.max.y - material.min.y;
    }
    // The plate is as large as the template's bounding box: a box from x 10 to 110 and y 20 to 70
    // gives a plate of 100 by 50.
    const geBox2& box = selection->GetBoundingBox();
    if (!box.IsInvalid()) {
        m_layout.plateWidth = box.max.x - box.min.x;
        m_layout.plateHeight = box.max.y - box.min.y;
    }
    m_run = std::make_unique<TolvanePlateLayout>(document, utDefaultDiagnosticSink());
    // Toolpaths made from template vectors can be copied for every sheet.
    gxCadObjectList templateList(false);
    for (gxCadObject* object : m_template)
        templateList.AddTail(object);
    const mcToolpathManager& toolpaths = GetAppToolpathManager();
    // Stops at the first toolpath associated with a template object, as one is enough to offer the
    // toolpath option.
    for (int i = 0; i < toolpaths.GetCount() && !m_hasAssociations; ++i)
        m_hasAssociations = !mcToolpathAssociationData(toolpaths.GetToolpath(i), templateList).IsEmpty();
    // The option starts ticked whenever there is something to copy and unticked when there is not.
    m_createToolpaths = m_hasAssociations;
    // The order counts: the controls must exist before they are filled, and WriteLayout must come
    // before AutoCalculate, which reads the sizes back from the edits and would otherwise find
    // them empty.
    CreateControls();
    WriteLayout();
    FillVariableList();
    FillAssignmentList();
    AutoCalculate();
    UpdateControls();
}

uiPlateProductionDialog::~uiPlateProductionDialog() = default;

QWidget* uiPlateProductionDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    // Null for an id that Add has not registered. Most callers use the result unchecked, so a
    // control has to be created in CreateControls before any method refers to it.
    return found == m_controls.end() ? nullptr : found->second;
}

// Builds the layout settings on the left and the data, variables and buttons on the right. Signals
// that react to user actions are used where the control is also filled by code; the text box has
// no such signal and relies on m_showing.
void uiPlateProductionDialog::CreateControls() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    int row = 0;
    auto heading = [&](const char* text) {
        left->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(text)), this), row++,
                        0, 1, 4);
    };
    // Adds a label and an edit in the current row without moving on, so that two fields can share
    // a line; the caller advances row after the second. The edit recalculates the plate counts
    // when the user types, not when setText is called.
    auto field = [&](int id, const char* label, int column) {
        left->addWidget(new QLabel(QString::fromLatin1(label), this), row, column);
        auto* edit = Add(id, new CCalcEdit(this));
        left->addWidget(edit, row, column + 1);
        connect(edit, &QLineEdit::textEdited, this, [this] { AutoCalculate(); });
    };
    heading("Sheet Size");
    field(kPlateSheetWidth, "Width", 0);
    field(kPlateSheetHeight, "Height", 2);
    ++row;
    heading("Plate Size");
    field(kPlateWidth, "Width", 0);
    field(kPlateHeight, "Height", 2);
    ++row;
    heading("Sheet Margins");
    field(kPlateMarginLeft, "Left", 0);
    field(kPlateMarginRight, "Right", 2);
    ++row;
    field(kPlateMarginTop, "Top", 0);
    field(kPlateMarginBottom, "Bottom", 2);
    ++row;
    auto* equal = Add(kPlateEqualMargins, new QCheckBox(QStringLiteral("Equal Margins"), this));
    left->addWidget(equal, row++, 0, 1, 2);
    heading("Spacing");
    field(kPlateSpacingX, "X", 0);
    field(kPlateSpacingY, "Y", 2);
    ++row;
    heading("Number of plates");
    left->addWidget(new QLabel(QStringLiteral("Number in X"), this), row, 0);
    left->addWidget(Add(kPlateCountX, new QLineEdit(this)), row, 1);
    left->addWidget(new QLabel(QStringLiteral("Number in Y"), this), row, 2);
    left->addWidget(Add(kPlateCountY, new QLineEdit(this)), row++, 3);
    auto* autoCalc = Add(kPlateAutoCalculate, new QCheckBox(QStringLiteral("Auto calculate"), this));
    left->addWidget(autoCalc, row++, 0, 1, 2);
    heading("Toolpath Options");
    left->addWidget(Add(kPlateCreateToolpaths, new QCheckBox(QStringLiteral("Create toolpaths"), this)),
                    row++, 0, 1, 2);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("<b>Data to engrave</b>"), this));
    auto* data = Add(kPlateData, new QPlainTextEdit(this));
    data->setLineWrapMode(QPlainTextEdit::NoWrap);
    right->addWidget(data);
    auto* separators = new QHBoxLayout;
    separators->addWidget(new QLabel(QStringLiteral("Seperator"), this));
    auto* separatorGroup = new QButtonGroup(this);
    const struct {
        int id;
        const char* text;
    } radios[] = {
        {kPlateComma, "Comma"}, {kPlateTab, "Tab"}, {kPlateSemicolon, "Semicolon"}, {kPlateSpace, "Space"}};
    // The index i doubles as the separator number given to SetSeparator, so this table must keep
    // the same order as the ids array in WriteLayout: 0 comma, 1 tab, 2 semicolon, 3 space.
    for (int i = 0; i < 4; ++i) {
        auto* radio = Add(radios[i].id, new QRadioButton(QString::fromLatin1(radios[i].text), this));
        separatorGroup->addButton(radio, i);
        separators->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, i] {
            // The custom character is fetched and passed straight back, so picking one of the four
            // radios does not lose it.
            QChar custom;
            m_data.GetSeparator(custom);
            m_data.SetSeparator(i, custom);
            // Another separator splits the lines differently, so the number of columns and the
            // list of choices have to be worked out again.
            FillAssignmentList();
        });
    }
    right->addLayout(separators);
    auto* headings = Add(kPlateHeadings, new QCheckBox(QStringLiteral("First row is column names"), this));
    right->addWidget(headings);
    auto* import = Add(kPlateImport, new QPushButton(QStringLiteral("Import from file ..."), this));
    right->addWidget(import);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Number of Plates:"), this));
    auto* records = Add(kPlateRecordCount, new QLineEdit(this));
    // The number comes from the data and is refreshed by FillAssignmentList.
    records->setReadOnly(true);
    count->addWidget(records);
    right->addLayout(count);
    right->addWidget(new QLabel(QStringLiteral("<b>Variable Assignment</b>"), this));
    auto* list = Add(kPlateVariables, new QTreeWidget(this));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    // Grid lines between the cells.
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                       "border-bottom: 1px solid palette(mid); }"));
    right->addWidget(list);
    auto* variableRow = new QGridLayout;
    variableRow->addWidget(new QLabel(QStringLiteral("Variable"), this), 0, 0);
    variableRow->addWidget(Add(kPlateVariableName, new QLabel(this)), 0, 1);
    variableRow->addWidget(new QLabel(QStringLiteral("Assigned To"), this), 1, 0);
    variableRow->addWidget(Add(kPlateAssignedTo, new QComboBox(this)), 1, 1);
    variableRow->addWidget(new QLabel(QStringLiteral("Type"), this), 2, 0);
    auto* type = Add(kPlateType, new QComboBox(this));
    type->addItems({QStringLiteral("Text"), QStringLiteral("Number")});
    variableRow->addWidget(type, 2, 1);
    variableRow->addWidget(new QLabel(QStringLiteral("<b>Number Formating</b>"), this), 3, 0, 1, 2);
    const struct {
        int id;
        const char* text;
    } numbers[] = {{kPlateDigits, "Number Of Digits"},
                   {kPlateDecimals, "Number Of Decimals"},
                   {kPlateStartValue, "Start Value"},
                   {kPlateIncrement, "Increment"}};
    for (int i = 0; i < 4; ++i) {
        variableRow->addWidget(new QLabel(QString::fromLatin1(numbers[i].text), this), 4 + i, 0);
        auto* edit = Add(numbers[i].id, new QLineEdit(this));
        variableRow->addWidget(edit, 4 + i, 1);
        // Passing false stores the value without writing the edits again, which would replace the
        // text under the user's cursor halfway through a number.
        connect(edit, &QLineEdit::textEdited, this, [this] { ReadVariable(false); });
    }
    right->addLayout(variableRow);
    auto* buttons = new QHBoxLayout;
    auto* calculate = Add(kPlateCalculate, new QPushButton(QStringLiteral("Calculate"), this));
    auto* close = Add(kPlateClose, new QPushButton(QStringLiteral("Close"), this));
    buttons->addWidget(calculate);
    buttons->addWidget(close);
    right->addLayout(buttons);
    top->addLayout(right);

    // With automatic counting off, AutoCalculate returns at once and m_equalMargins keeps its old
    // value until OnCalculate reads the layout. UpdateControls looks at the check box itself, so
    // the margin edits still follow the click.
    connect(equal, &QCheckBox::clicked, this, [this] {
        AutoCalculate();
        UpdateControls();
    });
    connect(autoCalc, &QCheckBox::clicked, this, [this](bool on) {
        // Set before AutoCalculate, which does nothing unless the flag is on.
        m_autoCalculate = on;
        AutoCalculate();
        UpdateControls();
    });
    // This signal also fires when code replaces the text. During WriteLayout it is held back by
    // m_showing; after an import it is what brings the new text into m_data.
    connect(data, &QPlainTextEdit::textChanged, this, [this] { OnDataEdited(); });
    connect(headings, &QCheckBox::clicked, this, [this](bool on) {
        m_data.SetFirstLineIsHeadings(on);
        FillAssignmentList();
    });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                // The row losing the selection keeps what its controls show.
                if (previous)
                    ReadVariable(false);
                // Changed only after ReadVariable has run, since that method stores into whichever
                // variable this index names. The other order would write the old row's values into
                // the new one. With no current row the index is -1.
                m_selectedVariable = current ? current->data(0, Qt::UserRole).toInt() : -1;
                ShowVariable();
            });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // ShowVariable can set both lists without being called back.
    connect(Item<QComboBox>(kPlateAssignedTo), qOverload<int>(&QComboBox::activated), this,
            [this] { ReadVariable(); });
    connect(type, qOverload<int>(&QComboBox::activated), this, [this] { ReadVariable(); });
    connect(calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
}

// Copies the settings and the data text to the controls. Setting the text box emits textChanged,
// and with m_showing raised OnDataEdited ignores it instead of parsing the same text again.
void uiPlateProductionDialog::WriteLayout() {
    QScopedValueRollback showing(m_showing, true);
    const bool inMM = !m_document || m_document->IsJobInMM();
    const plMargins& m = m_layout.margins;
    const struct {
        int id;
        double value;
    } values[] = {{kPlateSheetWidth, m_layout.sheetWidth},
                  {kPlateSheetHeight, m_layout.sheetHeight},
                  {kPlateWidth, m_layout.plateWidth},
                  {kPlateHeight, m_layout.plateHeight},
                  {kPlateMarginLeft, m.left},
                  {kPlateMarginRight, m_equalMargins ? m.left : m.right},
                  {kPlateMarginTop, m_equalMargins ? m.left : m.top},
                  {kPlateMarginBottom, m_equalMargins ? m.left : m.bottom},
                  {kPlateSpacingX, m.xSpacing},
                  {kPlateSpacingY, m.ySpacing}};
    for (const auto& v : values)
        utSetEditDouble(Item<QLineEdit>(v.id), v.value, inMM, -1);
    Item<QLineEdit>(kPlateCountX)->setText(QString::number(m_layout.platesX));
    Item<QLineEdit>(kPlateCountY)->setText(QString::number(m_layout.platesY));
    Item<QCheckBox>(kPlateEqualMargins)->setChecked(m_equalMargins);
    Item<QCheckBox>(kPlateAutoCalculate)->setChecked(m_autoCalculate);
    Item<QCheckBox>(kPlateCreateToolpaths)->setChecked(m_createToolpaths);
    Item<QCheckBox>(kPlateHeadings)->setChecked(m_data.FirstLineIsHeadings());
    QChar custom;
    const int separator = m_data.GetSeparator(custom);
    const int ids[] = {kPlateComma, kPlateTab, kPlateSemicolon, kPlateSpace};
    // A separator outside the four offered leaves all the radios unchecked.
    if (separator >= 0 && separator < 4)
        Item<QRadioButton>(ids[separator])->setChecked(true);
    Item<QPlainTextEdit>(kPlateData)->setPlainText(m_data.GetAllText());
}

// Reads every layout control back into m_layout. With equal margins on, the left value overwrites
// the other three members: left 5 and right 8 become 5 and 5. Count text that is not a whole
// number is read as 0.
void uiPlateProductionDialog::ReadLayout() {
    plMargins& m = m_layout.margins;
    m_layout.sheetWidth = utGetEditDouble(Item<QLineEdit>(kPlateSheetWidth));
    m_layout.sheetHeight = utGetEditDouble(Item<QLineEdit>(kPlateSheetHeight));
    m_layout.plateWidth = utGetEditDouble(Item<QLineEdit>(kPlateWidth));
    m_layout.plateHeight = utGetEditDouble(Item<QLineEdit>(kPlateHeight));
    m_equalMargins = Item<QCheckBox>(kPlateEqualMargins)->isChecked();
    m.left = utGetEditDouble(Item<QLineEdit>(kPlateMarginLeft));
    m.right = m_equalMargins ? m.left : utGetEditDouble(Item<QLineEdit>(kPlateMarginRight));
    m.top = m_equalMargins ? m.left : utGetEditDouble(Item<QLineEdit>(kPlateMarginTop));
    m.bottom = m_equalMargins ? m.left : utGetEditDouble(Item<QLineEdit>(kPlateMarginBottom));
    m.xSpacing = utGetEditDouble(Item<QLineEdit>(kPlateSpacingX));
    m.ySpacing = utGetEditDouble(Item<QLineEdit>(kPlateSpacingY));
    m_layout.platesX = Item<QLineEdit>(kPlateCountX)->text().trimmed().toInt();
    m_layout.platesY = Item<QLineEdit>(kPlateCountY)->text().trimmed().toInt();
}

// Works out how many plates fit and shows the counts. The sizes are read from the edits first,
// because PlatesAlongX and PlatesAlongY work on m_layout. It does nothing while controls are being
// filled, or when the user sets the counts by hand.
void uiPlateProductionDialog::AutoCalculate() {
    if (m_showing || !m_autoCalculate)
        return;
    ReadLayout();
    m_layout.platesX = m_layout.PlatesAlongX();
    m_layout.platesY = m_layout.PlatesAlongY();
    QScopedValueRollback showing(m_showing, true);
    Item<QLineEdit>(kPlateCountX)->setText(QString::number(m_layout.platesX));
    Item<QLineEdit>(kPlateCountY)->setText(QString::number(m_layout.platesY));
}

// Enables controls from the current state and changes no settings, so it can be called after any
// change.
void uiPlateProductionDialog::UpdateControls() {
    const bool equal = Item<QCheckBox>(kPlateEqualMargins)->isChecked();
    for (int id : {kPlateMarginRight, kPlateMarginTop, kPlateMarginBottom})
        Item<QWidget>(id)->setEnabled(!equal);
    // In automatic mode the counts are made read-only and not disabled, so they stay easy to read.
    for (int id : {kPlateCountX, kPlateCountY})
        Item<QLineEdit>(id)->setReadOnly(m_autoCalculate);
    Item<QWidget>(kPlateCreateToolpaths)->setEnabled(m_hasAssociations);
    const txtVariable* variable = SelectedVariable();
    for (int id : {kPlateAssignedTo, kPlateVariableName})
        Item<QWidget>(id)->setEnabled(variable != nullptr);
    // The type can be chosen only for a variable fed from a data column. A counter, or a variable
    // without a column, has the list disabled.
    Item<QWidget>(kPlateType)
        ->setEnabled(variable && variable->type != kTxtVariableCounter && variable->assignedColumn >= 0);
    // Digits and decimals apply to numbers and counters alike, while start value and increment
    // below are for counters alone.
    const bool number = variable && variable->type != kTxtVariableText;
    for (int id : {kPlateDigits, kPlateDecimals})
        Item<QWidget>(id)->setEnabled(number);
    const bool counter = variable && variable->type == kTxtVariableCounter;
    for (int id : {kPlateStartValue, kPlateIncrement})
        Item<QWidget>(id)->setEnabled(counter);
}

void uiPlateProductionDialog::OnDataEdited() {
    // Set while WriteLayout fills the box from m_data, in which case the data already matches the
    // text.
    if (m_showing)
        return;
    // Whole lines, however long.
    m_data.SetFromText(Item<QPlainTextEdit>(kPlateData)->toPlainText());
    FillAssignmentList();
}

// Rebuilds the column choices after the data, the separator or the heading option has changed, and
// refreshes the record count along with them.
void uiPlateProductionDialog::FillAssignmentList() {
    auto* combo = Item<QComboBox>(kPlateAssignedTo);
    QScopedValueRollback showing(m_showing, true);
    combo->clear();
    combo->addItem(QStringLiteral("Not Assigned"));
    combo->addItem(QStringLiteral("[Counter]"));
    int most = 0, least = 0;
    m_data.GetFieldCountRange(most, least);
    // Uses the longest record, so a column found in just some of the lines can still be chosen.
    // Lines with 2 and 4 fields give 4 columns and, with the two fixed entries, 6 choices.
    for (int column = 0; column < most; ++column)
        combo->addItem(m_data.GetHeading(column, QStringLiteral("Field %d")));
    Item<QLineEdit>(kPlateRecordCount)->setText(QString::number(m_data.GetNumRecords()));
    // Clearing the list lost its current entry, so the selected variable is shown again. This also
    // checks that its column still exists in the new data.
    ShowVariable();
}

void uiPlateProductionDialog::FillVariableList() {
    auto* tree = Item<QTreeWidget>(kPlateVariables);
    tree->clear();
    // Without variables the list has no columns.
    tree->setHeaderHidden(m_variables.Count() == 0);
    if (m_variables.Count() == 0)
        return;
    tree->setHeaderLabels({QStringLiteral("Variable Name"), QStringLiteral("Type")});
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->setColumnWidth(1, kPlateTypeColumnWidth);
    for (int i = 0; i < m_variables.Count(); ++i) {
        const txtVariable& variable = *m_variables.At(i);
        auto* row = new QTreeWidgetItem({variable.name, TypeText(variable)});
        // The row carries the variable's index, which the selection handler reads back into
        // m_selectedVariable. Rows are also looked up by that same index elsewhere, so they must
        // stay in the order of m_variables and not be sorted.
        row->setData(0, Qt::UserRole, i);
        tree->addTopLevelItem(row);
    }
}

// Null when no row is selected or the index is out of range; the callers treat null as nothing to
// show or store.
txtVariable* uiPlateProductionDialog::SelectedVariable() const {
    return m_selectedVariable >= 0 && m_selectedVariable < m_variables.Count()
               ? m_variables.At(m_selectedVariable)
               : nullptr;
}

// Fills the variable controls from the selected variable, or clears the name and the assignment
// when there is none. m_showing keeps ReadVariable from storing half-filled controls.
void uiPlateProductionDialog::ShowVariable() {
    QScopedValueRollback showing(m_showing, true);
    txtVariable* variable = SelectedVariable();
    auto* combo = Item<QComboBox>(kPlateAssignedTo);
    if (!variable) {
        Item<QLabel>(kPlateVariableName)->clear();
        combo->setCurrentIndex(-1);
        UpdateControls();
        return;
    }
    Item<QLabel>(kPlateVariableName)->setText(variable->name);
    if (variable->type == kTxtVariableCounter) {
        combo->setCurrentIndex(kPlateCounterEntry);
    } else if (variable->assignedColumn >= 0) {
        // The list may have become shorter than the stored assignment. Column 4 needs entry 6, so
        // with 5 entries it no longer exists, and the assignment is dropped in the variable
        // itself, not just on screen.
        if (variable->assignedColumn + kPlateFirstColumnEntry < combo->count()) {
            combo->setCurrentIndex(variable->assignedColumn + kPlateFirstColumnEntry);
        } else {
            variable->assignedColumn = -1;
            combo->setCurrentIndex(kPlateNotAssigned);
        }
    } else {
        combo->setCurrentIndex(kPlateNotAssigned);
    }
    // The list offers just Text and Number, so a counter shows the first entry, with the list
    // disabled by UpdateControls.
    Item<QComboBox>(kPlateType)->setCurrentIndex(variable->type == kTxtVariableNumber ? 1 : 0);
    Item<QLineEdit>(kPlateDigits)->setText(QString::number(variable->minimumDigits));
    Item<QLineEdit>(kPlateDecimals)->setText(QString::number(variable->decimals));
    Item<QLineEdit>(kPlateStartValue)->setText(QString::number(variable->startValue));
    Item<QLineEdit>(kPlateIncrement)->setText(QString::number(variable->increment));
    if (auto* row = Item<QTreeWidget>(kPlateVariables)->topLevelItem(m_selectedVariable))
        row->setText(1, TypeText(*variable));
    UpdateControls();
}

// Stores the variable controls into the selected variable. With rewrite the controls are then
// filled again from what was stored; without it only the Type column and the enabled states are
// refreshed, so text being typed is left alone.
void uiPlateProductionDialog::ReadVariable(bool rewrite) {
    txtVariable* variable = SelectedVariable();
    if (m_showing || !variable)
        return;
    const int entry = Item<QComboBox>(kPlateAssignedTo)->currentIndex();
    if (entry == kPlateCounterEntry) {
        variable->type = kTxtVariableCounter;
        // A counter takes nothing from the data, so its column is cleared.
        variable->assignedColumn = -1;
    } else if (entry >= kPlateFirstColumnEntry) {
        variable->assignedColumn = entry - kPlateFirstColumnEntry;
        // A variable that was a counter starts as text when it gets a column, because the type
        // list was disabled until now and holds no choice of the user's. Otherwise the type list
        // decides.
        if (variable->type == kTxtVariableCounter)
            variable->type = kTxtVariableText;
        else
            variable->type =
                Item<QComboBox>(kPlateType)->currentIndex() == 1 ? kTxtVariableNumber : kTxtVariableText;
    } else {
        variable->assignedColumn = -1;
    }
    // Text variables keep their earlier number settings untouched, so these are still there if the
    // type is changed back to Number.
    if (variable->type != kTxtVariableText) {
        variable->SetMinimumDigits(Item<QLineEdit>(kPlateDigits)->text().toInt());
        variable->SetDecimals(Item<QLineEdit>(kPlateDecimals)->text().toInt());
    }
    if (variable->type == kTxtVariableCounter)
        variable->SetCounter(Item<QLineEdit>(kPlateStartValue)->text().toDouble(),
                             Item<QLineEdit>(kPlateIncrement)->text().toDouble());
    if (rewrite) {
        ShowVariable();
        return;
    }
    if (auto* row = Item<QTreeWidget>(kPlateVariables)->topLevelItem(m_selectedVariable))
        row->setText(1, TypeText(*variable));
    UpdateControls();
}

void uiPlateProductionDialog::OnImport() {
    utFileDialogOptions options;
    options.caption = QStringLiteral("Import Data");
    options.filter = QStringLiteral("Text Data Import (*.txt *.csv);;All Files (*)");
    options.defaultSuffix = QStringLiteral("txt");
    const QString path = utChooseFile(this, utFileKind::kTextData, options);
    // An empty path means that no file was chosen. An empty text further down likewise leaves the
    // present table as it is.
    if (path.isEmpty())
        return;
    const QString text = plReadDataFile(path, utDefaultDiagnosticSink());
    if (text.isEmpty())
        return;
    // Setting the text fires textChanged, and OnDataEdited then parses it and rebuilds the lists,
    // so nothing more is needed here.
    Item<QPlainTextEdit>(kPlateData)->setPlainText(text);
}

// Reads the layout, prepares the recalculation of copied toolpaths, runs the layout and, on
// success, stores the settings. The dialog stays open whatever the outcome, so the user can change
// something and calculate again.
void uiPlateProductionDialog::OnCalculate() {
    if (!m_document)
        return;
    ReadLayout();
    // ReadLayout has just taken the counts from the edits, so in automatic mode they are worked
    // out again from the sizes read with them.
    if (m_autoCalculate) {
        m_layout.platesX = m_layout.PlatesAlongX();
        m_layout.platesY = m_layout.PlatesAlongY();
    }
    // Without associated toolpaths the option is off, whatever the check box shows.
    m_createToolpaths = m_hasAssociations && Item<QCheckBox>(kPlateCreateToolpaths)->isChecked();
    // Each sheet's toolpath copies are calculated as Recalculate All calculates them.
    const utJobContext job = utJobContext::InUnits(m_document->IsJobInMM());
    calcRecalcRequest request = calcMakeRecalcRequest(job, GetAppMaterialBlock(), &utDefaultDiagnosticSink());
    const gxCadLayerManager& layers = m_document->Layers();
    const double tolerance = job.DefaultToolpathTolerance(kTolerance2d);
    request.layers = m_document->GetLayerManager();
    // The callbacks refer to locals of this function: layers and request by reference, the
    // tolerance by value. They are valid during the Run call below and must not be kept beyond it.
    request.vectors = [&layers, tolerance](const mcToolpath& toolpath) {
        return calcRecalcSourceVectors(toolpath, layers, tolerance);
    };
    TolvanePlateToolpaths toolpaths;
    toolpaths.manager = &GetAppToolpathManager();
    toolpaths.recalculate = [&request, manager = toolpaths.manager](mcToolpath& copy) {
        return RecalculateToolpath(*manager, &copy, calcAppRecalcDrivers(), request);
    };
    // A null toolpath pointer tells the run to lay the plates without copying toolpaths.
    const TolvanePlateOutcome outcome =
        m_run->Run(m_template, m_layout, m_layout.platesX, m_layout.platesY, m_data, &m_variables,
                   m_createToolpaths ? &toolpaths : nullptr);
    // Any other outcome leaves both the registry and the job's stored settings as they were.
    if (outcome != TolvanePlateOutcome::Laid)
        return;
    const bool inMM = m_document->IsJobInMM();
    // The registry copy supplies the starting values for jobs that have no plate settings of their
    // own.
    utWriteProfileInt(PlateSection(), QStringLiteral("uippdVersion"), 1);
    utWriteProfileBool(PlateSection(), QStringLiteral("uippdLinkMargins"), m_equalMargins);
    utWriteProfileBool(PlateSection(), QStringLiteral("uippdCreateToolpaths"), m_createToolpaths);
    m_layout.SaveToRegistry(PlateSection(), inMM);
    m_data.SaveToRegistry(PlateSection());
    // The job keeps the settings and the table too.
    utParameterList& stored = m_document->m_parameters;
    // The constructor looks for this entry before reading any of the others, so it has to be
    // written with them.
    stored.SetInt(QStringLiteral("_ppd_Version"), 1);
    stored.SetInt(QStringLiteral("_ppd_NumPlatesX"), m_layout.platesX);
    stored.SetInt(QStringLiteral("_ppd_NumPlatesY"), m_layout.platesY);
    stored.SetBool(QStringLiteral("_ppd_AutoCalcNumPlates"), m_autoCalculate);
    stored.SetBool(QStringLiteral("_ppd_LinkMargins"), m_equalMargins);
    stored.SetBool(QStringLiteral("_ppd_CreateToolpaths"), m_createToolpaths);
    m_layout.SaveToParameters(&stored, inMM);
    m_data.SaveToParameters(&stored);
    // Keeps the variable assignments in the text form that plReadFieldData takes when the dialog
    // is next opened on this job.
    stored.SetString(QStringLiteral("_ppd_FieldData"), plFieldDataText(m_variables));
    // The parameters belong to the document, so changing them counts as a change to the job.
    m_document->SetModifiedFlag(true);
}
