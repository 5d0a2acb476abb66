/*
 * Shows estimated machining times and recalculates them as the rapid rate, its units or the scale
 * factor are edited. m_settings is the single source for the calculation: edits pass through
 * TakeValues into it, and FillTimes reads the times from it. Toolpath notices call FillTimes
 * directly, since they change the job but not the settings. While DoDataExchange writes the
 * controls, m_showing holds the edit handlers back. The settings are stored only on closing, and
 * only if they are usable.
 */
#include "forms/toolpath/ToolpathSummaryForm.h"

#include "app/document/TolvaneFormHost.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "machining/mcToolData.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utNumberText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
constexpr int kSummaryEditDecimals = 1;
constexpr double kSummaryLeastScale = 1.0;
const QString kSummaryBlank = QStringLiteral(" ");

// Returns the label it was given, so that creating, registering and placing it can be one
// expression.
QLabel* SummaryBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

ToolpathSummaryForm::ToolpathSummaryForm(TolvaneFormHost& host, mcToolpathManager& toolpaths, bool framed)
    : mcToolpathMonitor(&toolpaths), m_host(host), m_toolpaths(toolpaths), m_framed(framed),
      m_settings(LoadEstimateSettings()) {}

void ToolpathSummaryForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* box = new utXPGroupBox(QString(), this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    grid->addWidget(
        SummaryBold(Add(kIdSummaryTotalLabel, new QLabel(QStringLiteral("Total machining time"), box))),
        row++, 0, 1, 2);
    grid->addWidget(Add(kIdSummaryTotal, new QLabel(box)), row++, 0, 1, 2);
    grid->addWidget(
        SummaryBold(Add(kIdSummaryListLabel, new QLabel(QStringLiteral("Individual  machining times"), box))),
        row++, 0, 1, 2);
    auto* list = Add(kIdSummaryList, new QPlainTextEdit(box));
    list->setReadOnly(true);
    grid->addWidget(list, row++, 0, 1, 2);
    grid->addWidget(
        SummaryBold(Add(kIdSummaryBasedOn, new QLabel(QStringLiteral("Time estimates based on ...."), box))),
        row++, 0, 1, 2);
    auto* rapid = Add(kIdSummaryRapidRate, new QLineEdit(box));
    auto* units = Add(kIdSummaryRapidUnits, new QComboBox(box));
    // The rows follow the order of the unit constants because the row index itself is stored as
    // rapidUnits and later used to select the row again.
    for (int u = MM_SEC; u <= FEET_MIN; ++u)
        units->addItem(mcToolData::RateUnitsText(u));
    grid->addWidget(new QLabel(QStringLiteral("Rapid rate"), box), row, 0);
    grid->addWidget(rapid, row, 1);
    grid->addWidget(units, row++, 2);
    auto* scale = Add(kIdSummaryScale, new QLineEdit(box));
    grid->addWidget(new QLabel(QStringLiteral("Scale factor"), box), row, 0);
    grid->addWidget(scale, row++, 1);
    if (m_framed)
        uiApplyFramedLook(box);
    layout->addWidget(box);
    auto* close = Add(kIdSummaryClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    layout->addWidget(close);
    layout->addStretch(1);

    // Ignored while values are being written into the controls: setting the rapid rate would
    // otherwise call TakeValues, which would read the scale field before it is filled and
    // overwrite the stored factor.
    const auto changed = [this] {
        if (m_showing)
            return;
        TakeValues();
        FillTimes();
    };
    // Connected after the units are added, because adding the first item to an empty combo box
    // changes its current index and would start a calculation too early.
    connect(rapid, &QLineEdit::textChanged, this, changed);
    connect(scale, &QLineEdit::textChanged, this, changed);
    connect(units, &QComboBox::currentIndexChanged, this, changed);
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
}

bool ToolpathSummaryForm::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    UpdateData(false);
    return true;
}

void ToolpathSummaryForm::DoDataExchange(bool save) {
    if (save) {
        TakeValues();
        return;
    }
    m_showing = true;
    utSetEditDouble(Item<QLineEdit>(kIdSummaryRapidRate), m_settings.rapidRate, true, kSummaryEditDecimals);
    utSetEditDouble(Item<QLineEdit>(kIdSummaryScale), m_settings.scaleFactor, true, kSummaryEditDecimals);
    Item<QComboBox>(kIdSummaryRapidUnits)->setCurrentIndex(m_settings.rapidUnits);
    m_showing = false;
    // Done once here, with all three values in place, since the handlers that normally refill the
    // times were held back.
    FillTimes();
    UpdateControls();
}

// Runs on each edit, so half-typed numbers reach m_settings too; UpdateControls then decides
// whether they allow closing.
void ToolpathSummaryForm::TakeValues() {
    m_settings.rapidRate = utGetEditDouble(Item<QLineEdit>(kIdSummaryRapidRate));
    m_settings.scaleFactor = utGetEditDouble(Item<QLineEdit>(kIdSummaryScale));
    m_settings.rapidUnits = Item<QComboBox>(kIdSummaryRapidUnits)->currentIndex();
    UpdateControls();
}

bool ToolpathSummaryForm::UpdateControls() {
    const bool usable = m_settings.rapidRate > 0.0 && m_settings.scaleFactor >= kSummaryLeastScale;
    if (auto* close = Item<QPushButton>(kIdSummaryClose))
        close->setEnabled(usable);
    return usable;
}

void ToolpathSummaryForm::FillTimes() {
    auto* list = Item<QPlainTextEdit>(kIdSummaryList);
    auto* total = Item<QLabel>(kIdSummaryTotal);
    // A toolpath notice may come before the controls exist; there is then nothing to fill.
    if (!list || !total)
        return;
    if (m_toolpaths.GetCount() == 0) {
        list->setPlainText(kSummaryBlank);
        total->setText(kSummaryBlank);
        return;
    }
    // One call returns the list as text and the total through seconds, so both come from the same
    // settings.
    int seconds = 0;
    list->setPlainText(MachiningTimesText(m_toolpaths, m_settings, &seconds));
    total->setText(utFormatTime(seconds));
}

void ToolpathSummaryForm::OnClose() {
    // Reads the fields once more and checks them again, so that what is stored is what the fields
    // show. Unusable values leave the form open and the settings unwritten.
    TakeValues();
    if (!UpdateControls())
        return;
    SaveEstimateSettings(m_settings);
    m_host.CloseToolpathForm();
}
