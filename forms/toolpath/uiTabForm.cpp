/*
 * Runs the panel that puts tabs on the selected contours or removes them. Opening loads the saved
 * settings into m_tabs, then the parameters of the block if there is one, and shows the result in
 * the controls. Adding tabs reads the controls back, stores the settings, turns them into a
 * placement through uiPlanTabs and applies it to each selected contour. Closing passes the block
 * to the hand-back, or just closes the form when either is absent. The form owns the block until
 * then, and its members must not be used once the block has been handed over.
 */
#include "forms/toolpath/uiTabForm.h"

#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxSelectionList.h"
#include "forms/toolpath/uiTabFormSteps.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The selected vectors that carry tabs; none without a document.
template <class F> int ForEachSelectedVector(F&& f) {
    gxCadDocument* document = GetAppCadDocument();
    gxSelectionList* selection = document ? document->GetSelectionList() : nullptr;
    int count = 0;
    if (!selection)
        return 0;
    // Selected objects that are not contours are skipped and left out of the count.
    for (gxCadObject* object : *selection)
        if (auto* vector = dynamic_cast<gxCadContour*>(object)) {
            f(*vector);
            ++count;
        }
    return count;
}

// Looks only at whether the selection list is empty, not at what it holds: a selection without a
// contour passes, and the loop over the vectors then finds nothing to do.
bool NothingSelected() {
    gxCadDocument* document = GetAppCadDocument();
    return !document || !document->GetSelectionList() || document->GetSelectionList()->IsEmpty();
}

} // namespace

uiTabForm::uiTabForm(TolvaneFormHost& host, std::unique_ptr<uiToolpathDialogData> block, HandBack handBack)
    : m_host(host), m_block(std::move(block)), m_handBack(std::move(handBack)),
      m_tabs(utJobContext::FromApp()) {}

uiTabForm::~uiTabForm() = default;

// Builds the widgets and registers those used later under their control ids, by which the other
// methods fetch them with Item.
void uiTabForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Both radio buttons have this form as their parent, which makes Qt treat them as one
    // exclusive pair.
    grid->addWidget(Add(kIdTabConstantNumber, new QRadioButton(QStringLiteral("Constant Number"), this)), row,
                    0);
    grid->addWidget(Add(kIdTabNumber, new QLineEdit(this)), row++, 1);
    grid->addWidget(
        Add(kIdTabConstantDistance, new QRadioButton(QStringLiteral("Constant distance between tabs"), this)),
        row, 0);
    grid->addWidget(Add(kIdTabDistance, new CCalcEdit(this)), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min. number"), this), row, 0);
    grid->addWidget(Add(kIdTabMinimum, new QLineEdit(this)), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max. number"), this), row, 0);
    grid->addWidget(Add(kIdTabMaximum, new QLineEdit(this)), row++, 1);
    grid->addWidget(
        Add(kIdTabAtStart, new QCheckBox(QStringLiteral("First tab at machining start point"), this)), row++,
        0, 1, 2);
    layout->addLayout(grid);
    auto* add = Add(kIdTabAdd, new QPushButton(QStringLiteral("Add Tabs"), this));
    auto* remove = Add(kIdTabDeleteAll, new QPushButton(QStringLiteral("Delete All Tabs"), this));
    layout->addWidget(add);
    layout->addWidget(remove);
    auto* close = Add(kIdTabClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    layout->addWidget(close);
    layout->addStretch(1);
    connect(add, &QPushButton::clicked, this, [this] { OnAddTabs(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteAllTabs(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
    // `clicked` comes from the user and not from setChecked, so filling the controls in
    // DoDataExchange does not call back into UpdateControls.
    for (int id : {kIdTabConstantNumber, kIdTabConstantDistance})
        connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this] { UpdateControls(); });
}

bool uiTabForm::OnInitDialog() {
    const utJobContext job = utJobContext::FromApp();
    m_tabs.LoadSettings(QString::fromLatin1(kTabFormSection), job);
    // Read after the saved settings, so that values from the block take their place.
    if (m_block)
        m_tabs.ReadParameters(m_block.get(), job);
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // The controls must be filled before UpdateControls, which starts by reading them back; in the
    // other order the values just loaded would be overwritten from unfilled controls.
    UpdateData(false);
    UpdateControls();
    return true;
}

// Copies m_tabs to the controls, or back when `save` is true. No limits are applied to the counts
// here; uiPlanTabs does that when tabs are placed.
void uiTabForm::DoDataExchange(bool save) {
    const bool inMM = utJobContext::FromApp().InMM();
    if (!save) {
        Item<QRadioButton>(kIdTabConstantNumber)->setChecked(m_tabs.AutoTabTypeIndex == 0);
        Item<QRadioButton>(kIdTabConstantDistance)->setChecked(m_tabs.AutoTabTypeIndex != 0);
        utSetEditInt(Item<QLineEdit>(kIdTabNumber), m_tabs.NumTabs);
        utSetEditDouble(Item<QLineEdit>(kIdTabDistance), m_tabs.TabDistance, inMM, -1);
        utSetEditInt(Item<QLineEdit>(kIdTabMinimum), m_tabs.MinNumTabs);
        utSetEditInt(Item<QLineEdit>(kIdTabMaximum), m_tabs.MaxNumTabs);
        Item<QCheckBox>(kIdTabAtStart)->setChecked(m_tabs.TabAtStart);
        return;
    }
    // Any index other than 0 is shown as constant distance and comes back as 1.
    m_tabs.AutoTabTypeIndex = Item<QRadioButton>(kIdTabConstantDistance)->isChecked() ? 1 : 0;
    m_tabs.NumTabs = utGetEditInt(Item<QLineEdit>(kIdTabNumber));
    m_tabs.TabDistance = utGetEditDouble(Item<QLineEdit>(kIdTabDistance));
    m_tabs.MinNumTabs = utGetEditInt(Item<QLineEdit>(kIdTabMinimum));
    m_tabs.MaxNumTabs = utGetEditInt(Item<QLineEdit>(kIdTabMaximum));
    m_tabs.TabAtStart = Item<QCheckBox>(kIdTabAtStart)->isChecked();
}

// Reads the controls first, so that the radio button just clicked decides which fields are
// enabled: the count, or the distance with its minimum and maximum. The result tells whether a
// document is open, which also governs the two action buttons.
bool uiTabForm::UpdateControls() {
    UpdateData(true);
    const bool document = GetAppCadDocument() != nullptr;
    Item<QPushButton>(kIdTabAdd)->setEnabled(document);
    Item<QPushButton>(kIdTabDeleteAll)->setEnabled(document);
    const bool byNumber = m_tabs.AutoTabTypeIndex == 0;
    Item<QLineEdit>(kIdTabNumber)->setEnabled(byNumber);
    for (int id : {kIdTabDistance, kIdTabMinimum, kIdTabMaximum})
        Item<QLineEdit>(id)->setEnabled(!byNumber);
    return document;
}

int uiTabForm::CountSelectedTabs() {
    int tabs = 0;
    ForEachSelectedVector([&](gxCadContour& vector) { tabs += vector.CountTabs(); });
    return tabs;
}

void uiTabForm::OnAddTabs() {
    if (!GetAppCadDocument())
        return;
    UpdateData(true);
    const utJobContext job = utJobContext::FromApp();
    // Settings and block are stored before the selection is checked, so they are kept even when
    // nothing is selected. OnClose does not read the controls, so the block gets its tab values
    // here.
    m_tabs.SaveSettings(QString::fromLatin1(kTabFormSection), job);
    if (m_block)
        m_tabs.WriteParameters(m_block.get(), job);
    if (NothingSelected()) {
        utMessageBox(uiToolpathText(kTextNoVectorsSelected), kFormMessageStyle);
        return;
    }
    // One placement serves all the vectors. A constant number of 4 gives distance 0 with minimum
    // and maximum both 4.
    const uiTabPlacement plan = uiPlanTabs(m_tabs);
    ForEachSelectedVector([&](gxCadContour& vector) {
        vector.AddEquallySpacedTabs(plan.distance, plan.minimum, plan.maximum, plan.tabAtStart);
    });
    GetAppCadDocument()->RedrawDrawingView(true);
}

void uiTabForm::OnDeleteAllTabs() {
    if (!GetAppCadDocument())
        return;
    if (NothingSelected()) {
        utMessageBox(uiToolpathText(kTextNoVectorsSelected), kFormMessageStyle);
        return;
    }
    ForEachSelectedVector([](gxCadContour& vector) { vector.DeleteAllTabs(); });
    GetAppCadDocument()->RedrawDrawingView(true);
}

void uiTabForm::OnClose() {
    // A hand-back needs both. A block without a callback stays with the form and is destroyed with
    // it.
    if (!m_block || !m_handBack) {
        m_host.CloseToolpathForm();
        return;
    }
    // The form the block came from takes it back; this form goes when the toolbox is cleared, so
    // the hand-back runs from here, not from the member.
    const HandBack handBack = std::move(m_handBack);
    // The block moves into the call's argument, so it no longer belongs to the form if the form is
    // destroyed inside the call.
    handBack(std::move(m_block));
}

// Takes ownership of the raw pointer by wrapping it for the host, so the caller must not delete
// the form, nor use it after a false result.
bool uiTabForm::Show(uiTabForm* form) {
    if (!form)
        return false;
    return form->m_host.ShowToolpathForm(std::unique_ptr<utTaskPanelDlg>(form), kDialogId, kTitleStringId,
                                         kDialogId, false);
}
