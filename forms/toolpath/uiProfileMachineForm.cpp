/*
 * Runs the profile toolpath form in its four modes, from building the controls to calculating the
 * toolpath. The shared state is m_record: saved settings, an existing toolpath or a block back
 * from the tab editor fill it, DoDataExchange moves it to and from the controls, and the
 * calculation reads it. The page update methods look at the controls instead, so enabling and
 * diagrams follow choices not yet saved. Leads are saved before ramps, because the ramp type and
 * position depend on whether leads are on.
 */
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/ResourceLibrary.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCalcSelection.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "cad/gxSelectionList.h"
#include "cad/gxViewCanvas.h"
#include "calc/calcFormSettings.h"
#include "calc/calcProfile.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utUuid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kProfileStepDepthTooLargeId = 699;
constexpr unsigned kProfileStepWidthZeroId = 700;
constexpr unsigned kProfileStepDepthZeroId = 701;

// The order page's check boxes and the ordering strategy each adds.
struct ProfileOrderBox {
    int id;
    int type;
    const char* text;
};
// CreatePages builds the boxes from this table in row order, and DoDataExchange loops over it to
// load and to save. A row added here therefore gets its box and its exchange without further code.
constexpr ProfileOrderBox kProfileOrderBoxes[] = {
    {kIdOrderSelection, kSequenceSelectionOrder, "Vector Selection Order"},
    {kIdOrderLeftToRight, kSequenceLeftToRight, "Left to Right"},
    {kIdOrderBottomToTop, kSequenceBottomToTop, "Bottom to Top"},
    {kIdOrderGrid, kSequenceGrid, "Grid"},
    {kIdOrderShortestPath, kSequenceShortestPath, "Shortest Path"},
};

// Turns any number into a valid mode, with PROFILE_NORMAL for whatever lies outside the range,
// such as -1. The result indexes the mode tables, so an unchecked number must pass through here
// first.
mcPPD_ProfileMode ProfileModeOf(int mode) {
    return mode >= PROFILE_NORMAL && mode <= PROFILE_FEMALE_INLAY ? mcPPD_ProfileMode(mode) : PROFILE_NORMAL;
}

bool ProfileIsInlayMode(int mode) {
    return mode != PROFILE_NORMAL;
}

// A page of the advanced tab control: a form of its own so its controls keep their ids.
class ProfilePage : public utTaskPanelDlg {
public:
    using utTaskPanelDlg::Add;
    explicit ProfilePage(QWidget* parent) : utTaskPanelDlg(parent) {
        // The layout installs itself on this widget, which then owns it. Grid() relies on that and
        // casts without a check, so the page must keep this layout.
        new QGridLayout(this);
        SetHostPaints(true); // the tab control draws the page
    }
    QGridLayout& Grid() { return *static_cast<QGridLayout*>(layout()); }
    // Appends a control on a row of its own and registers it under its id. Without a label it
    // spans the first two columns; with one, the label takes column 0 and the control column 1.
    template <class T> T* Row(int id, T* control, const QString& label = QString()) {
        const int row = Grid().rowCount();
        if (!label.isEmpty())
            Grid().addWidget(new QLabel(label, this), row, 0);
        Grid().addWidget(Add(id, control), row, label.isEmpty() ? 0 : 1, 1, label.isEmpty() ? 2 : 1);
        return control;
    }
    // A label, an expression edit and its unit on one row, each under its id.
    QLineEdit* Field(int labelId, const QString& label, int editId, int unitId, const QString& unit) {
        const int row = Grid().rowCount();
        Grid().addWidget(Add(labelId, new QLabel(label, this)), row, 0);
        auto* edit = Add(editId, new CCalcEdit(this));
        Grid().addWidget(edit, row, 1);
        Grid().addWidget(Add(unitId, new QLabel(unit, this)), row, 2);
        return edit;
    }
    void Enable(std::initializer_list<int> ids, bool enabled) {
        for (int id : ids)
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(enabled);
    }
    bool Checked(int id) const {
        auto* button = Item<QAbstractButton>(id);
        return button && button->isChecked();
    }
};

// One picture control per diagram, all hidden until the page's choices pick theirs.
void ProfileAddPictures(ProfilePage& page, int first, int last) {
    auto* row = new QWidget(&page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The range includes both ends, and each number serves as control id and as bitmap resource
    // id. The numbers from uiProfileLeadPicture and uiProfileRampPictures can therefore be used
    // directly to find the control to show.
    for (int id = first; id <= last; ++id) {
        auto* picture = page.Add(id, new QLabel(row));
        picture->setPixmap(LoadResourceDllBitmap(id));
        picture->hide();
        layout->addWidget(picture);
    }
    page.Grid().addWidget(row, page.Grid().rowCount(), 0, 1, 3);
}

// Walks the whole range, showing the ids listed in shown and hiding the rest, so no diagram is
// left over from an earlier choice. An empty list hides them all.
void ProfileShowPictures(ProfilePage& page, int first, int last, const std::vector<int>& shown) {
    for (int id = first; id <= last; ++id)
        if (QWidget* picture = page.GetDlgItem(id))
            picture->setVisible(std::find(shown.begin(), shown.end(), id) != shown.end());
}

QString ProfileUnitText(const utJobContext& job) {
    return job.InMM() ? QStringLiteral("mm") : QStringLiteral("inches");
}

} // namespace

// Looks up the mode's row. The mode itself is the index, so the rows must stay in the order of the
// mode values; an out-of-range number gets the PROFILE_NORMAL row. The table is static, so the
// returned reference stays valid.
const uiProfileModeSpec& uiProfileMode(int mode) {
    static constexpr uiProfileModeSpec kModes[] = {
        {276, 348, 276}, // profile
        {276, 688, 578}, // male inlay (insert)
        {563, 698, 578}, // stepped male inlay (insert)
        {276, 689, 579}, // female inlay (hole)
    };
    return kModes[ProfileModeOf(mode)];
}

// Picks the lead diagram, or 0 when there is none to show: leads are off, or the length is zero,
// negative or not a number. The units do not matter, because lengths are only compared with 0.
int uiProfileLeadPicture(const mcLeadInOutData& leads) {
    if (!leads.DoLeadIn || !(leads.LeadLength > 0.0))
        return 0;
    // By code: straight 1-4, circular 5-8; within each, overcut adds 2 and lead out 1.
    static constexpr int kPictureOfCode[] = {0, 402, 401, 400, 399, 397, 405, 404, 403};
    // The three choices add up to an index from 1 to 8; entry 0 only fills the unused slot. A
    // circular lead with overcut and no lead out gives 5 + 2 + 0 = 7, picture 404. A straight one
    // with lead out and no overcut gives 1 + 0 + 1 = 2, picture 401.
    const int code = (leads.LeadType == CIRCULAR_LEAD ? 5 : 1) + (leads.OvercutDistance > 0.0 ? 2 : 0) +
                     (leads.DoLeadOut ? 1 : 0);
    return kPictureOfCode[code];
}

// Lists the diagrams for the ramp choices: 393 alone when ramps are off, otherwise one for the
// type and, except for a spiral, one for how the ramp is specified. Away from the lead, a smooth
// ramp by angle gives 384 and 390, and a zig zag by distance gives 383 and 386.
std::vector<int> uiProfileRampPictures(const uiProfileRampChoice& choice) {
    const mcRampType type = choice.type;
    const bool onLeadIn = choice.onLeadIn;
    const bool leadsOn = choice.leadsOn;
    const mcRampConstraint constraint = choice.constraint;
    if (!choice.rampsOn)
        return {393};
    std::vector<int> shown{type == RAMP_LINEAR ? 384 : type == RAMP_ZIG_ZAG ? 383 : 394};
    // A ramp along the lead ignores the constraint, so byAngle is off whenever alongLead is on. A
    // spiral does not count as along the lead, whatever onLeadIn says.
    const bool alongLead = onLeadIn && type != RAMP_SPIRAL;
    const bool byAngle = !alongLead && constraint == CONSTRAIN_ANGLE;
    if (leadsOn && alongLead)
        shown.push_back(type == RAMP_LINEAR ? 396 : 395);
    else if (type == RAMP_LINEAR)
        shown.push_back(byAngle ? 390 : 388);
    else if (type == RAMP_ZIG_ZAG)
        shown.push_back(byAngle ? 387 : 386);
    return shown;
}

uiProfileMachineForm::uiProfileMachineForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiProfileMachineForm(host, PROFILE_NORMAL, showGroupBoxes) {}

// All four modes share one counter of names.
uiProfileMachineForm::uiProfileMachineForm(TolvaneFormHost& host, int mode, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kProfileFormTraits[ProfileModeOf(mode)], {}) {
    m_record.profile.ProfileMode = ProfileModeOf(mode);
    ApplyModeOverrides();
}

// Rebuilds the form after a companion form. The mode is read from the block before the block moves
// into m_returned, and a null block opens a plain profile. The records are unpacked later, in
// PrepareRecord.
uiProfileMachineForm::uiProfileMachineForm(TolvaneFormHost& host,
                                           std::unique_ptr<uiToolpathDialogData> returned)
    : uiProfileMachineForm(host, returned ? returned->GetFormMode() : int(PROFILE_NORMAL), true) {
    m_returned = std::move(returned);
}

bool uiProfileMachineForm::Show(uiProfileMachineForm* form) {
    if (!form)
        return false;
    return ShowInToolpathToolbox(form->Host(), form, form->GetDialogId(), form->GetCaptionStringId(),
                                 form->GetBitmapId());
}

// Forces the side and corner options of an inlay and leaves a plain profile alone. Settings and
// returned blocks can carry other values, so LoadOwnSettings and PrepareRecord call it again after
// reading them.
void uiProfileMachineForm::ApplyModeOverrides() {
    mcProfileParameterData& p = m_record.profile;
    if (!ProfileIsInlayMode(p.ProfileMode))
        return;
    // The insert is cut around its outline, the hole inside it.
    p.ProfileSide = p.ProfileMode == PROFILE_FEMALE_INLAY ? PROFILE_INSIDE : PROFILE_OUTSIDE;
    p.CreateSquareCorners = false;
    p.CornerSharpen = false;
}

uiProfileMachineForm::~uiProfileMachineForm() = default;

// Null for a kind out of range and for a page the mode does without, such as the corners page of
// an inlay, so callers must test the result.
utTaskPanelDlg* uiProfileMachineForm::Page(int kind) const {
    return kind >= 0 && kind < kProfilePageKinds ? m_pageForms[kind] : nullptr;
}

void uiProfileMachineForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto labelled = [&](const QString& text, QWidget* control) {
        grid->addWidget(new QLabel(text, box), row, 0);
        grid->addWidget(control, row++, 1);
    };
    labelled(QStringLiteral("Start Depth"), Add(kIdStrategyStartDepth, new CCalcEdit(box)));
    labelled(QStringLiteral("Cut Depth"), Add(kIdStrategyCutDepth, new CCalcEdit(box)));
    AddToolChoice(*grid, row, QStringLiteral("Tool:"), true);
    // Qt makes radio buttons with the same parent exclude each other, so the sides and the
    // directions each get a widget of their own. In a common parent, picking Climb would clear the
    // chosen side.
    auto* sides = new QWidget(box);
    auto* sideRow = new QHBoxLayout(sides);
    sideRow->addWidget(
        Add(kIdProfileSideOutside, new QRadioButton(QStringLiteral("Outside / Right"), sides)));
    sideRow->addWidget(Add(kIdProfileSideInside, new QRadioButton(QStringLiteral("Inside / Left"), sides)));
    sideRow->addWidget(Add(kIdProfileSideOn, new QRadioButton(QStringLiteral("On"), sides)));
    grid->addWidget(sides, row++, 0, 1, 2);
    auto* directions = new QWidget(box);
    auto* directionRow = new QHBoxLayout(directions);
    directionRow->addWidget(Add(kIdProfileClimb, new QRadioButton(QStringLiteral("Climb"), directions)));
    directionRow->addWidget(
        Add(kIdProfileConventional, new QRadioButton(QStringLiteral("Conventional"), directions)));
    grid->addWidget(directions, row++, 0, 1, 2);
    const int mode = m_record.profile.ProfileMode;
    grid->addWidget(Add(kIdProfileAllowanceLabel,
                        new QLabel(mode == PROFILE_STEPPED_MALE_INLAY ? QStringLiteral("Allowance")
                                                                      : QStringLiteral("Allowance offset"),
                                   box)),
                    row, 0);
    grid->addWidget(Add(kIdProfileAllowance, new CCalcEdit(box)), row++, 1);
    if (mode == PROFILE_STEPPED_MALE_INLAY) {
        labelled(QStringLiteral("Step Depth (d)"), Add(kIdProfileStepDepth, new CCalcEdit(box)));
        labelled(QStringLiteral("Step Width (w)"), Add(kIdProfileStepWidth, new CCalcEdit(box)));
    }
    grid->addWidget(Add(kIdProfileKeepStartPoints,
                        new QCheckBox(QStringLiteral("Use vector start points (don't optimize)"), box)),
                    row++, 0, 1, 2);
    upper->addLayout(grid);
    if (ProfileIsInlayMode(mode)) {
        // The inlay fixes the side.
        sides->hide();
        // Hidden but still created, because DoDataExchange ticks and reads these radios in every
        // mode to carry the side that ApplyModeOverrides set.
        for (int id : {kIdProfileSideOutside, kIdProfileSideInside, kIdProfileSideOn})
            Item<QRadioButton>(id)->hide();
    }

    CreatePages(box);
    upper->addWidget(m_pages);
    upper->addWidget(Add(kIdStrategyName, new QLineEdit(box)));

    // clicked is not emitted by setChecked, so filling the form from the record does not run this
    // handler.
    for (int id : {kIdProfileSideOutside, kIdProfileSideInside, kIdProfileSideOn})
        connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this] { UpdateControls(); });
}

// Builds the advanced pages in tab order and stores each in m_pageForms under its kind. A stepped
// inlay gets no leads page and only a plain profile gets a corners page, so code using those two
// must allow for null.
void uiProfileMachineForm::CreatePages(QWidget* box) {
    const int mode = m_record.profile.ProfileMode;
    m_pages = Add(kIdProfileAdvanced, new QTabWidget(box));
    auto* tabs = new ProfilePage(m_pages);
    tabs->Row(kIdTabsUse, new QCheckBox(QStringLiteral(" Add tabs to toolpath "), tabs));
    tabs->Row(kIdTabsLength, new CCalcEdit(tabs), QStringLiteral("Length"));
    tabs->Row(kIdTabsThickness, new CCalcEdit(tabs), QStringLiteral("Thickness"));
    tabs->Row(kIdTabs3d, new QCheckBox(QStringLiteral("Create 3D tabs"), tabs));
    auto* editTabs = tabs->Row(kIdTabsEdit, new QPushButton(QStringLiteral("Edit Tabs ...."), tabs));
    connect(editTabs, &QPushButton::clicked, this, [this] { OnEditTabs(); });
    connect(tabs->Item<QCheckBox>(kIdTabsUse), &QCheckBox::clicked, this, [this] { UpdateTabsPage(); });
    m_pages->addTab(tabs, QStringLiteral("Tabs"));
    m_pageForms[kPageTabs] = tabs;
    if (mode != PROFILE_STEPPED_MALE_INLAY)
        CreateLeadsPage();
    CreateRampsPage();
    auto* order = new ProfilePage(m_pages);
    for (const ProfileOrderBox& box : kProfileOrderBoxes)
        order->Row(box.id, new QCheckBox(QString::fromLatin1(box.text), order));
    auto* explanation = new QLabel(QStringLiteral("When more than one option is ticked, the order with the "
                                                  "shortest rapid moves is used."),
                                   order);
    explanation->setWordWrap(true);
    order->Grid().addWidget(explanation, order->Grid().rowCount(), 0, 1, 2);
    m_pages->addTab(order, QStringLiteral("Order"));
    m_pageForms[kPageOrder] = order;
    if (mode == PROFILE_NORMAL) {
        auto* corners = new ProfilePage(m_pages);
        corners->Row(kIdCornersSquare, new QCheckBox(QStringLiteral("Sharp external corners"), corners));
        corners->Row(kIdCornersSharpen,
                     new QCheckBox(QStringLiteral("Sharp internal corners (3D)"), corners));
        m_pages->addTab(corners, QStringLiteral("Corners"));
        m_pageForms[kPageCorners] = corners;
    }
}

void uiProfileMachineForm::CreateLeadsPage() {
    auto* leads = new ProfilePage(m_pages);
    const QString unit = ProfileUnitText(m_record.job);
    leads->Row(kIdLeadsUse, new CBoldCtrl<QCheckBox>(QStringLiteral("Add leads"), leads));
    leads->Row(kIdLeadsStraight, new QRadioButton(QStringLiteral("Straight Line Lead"), leads));
    leads->Row(kIdLeadsCircular, new QRadioButton(QStringLiteral("Circular Lead"), leads));
    leads->Field(kIdLeadsAngleLabel, QStringLiteral("Angle"), kIdLeadsAngle, kIdLeadsAngleUnit,
                 QStringLiteral("degrees"));
    leads->Field(kIdLeadsRadiusLabel, QStringLiteral("Radius"), kIdLeadsRadius, kIdLeadsRadiusUnit, unit);
    leads->Field(kIdLeadsLengthLabel, QStringLiteral("Lead Length"), kIdLeadsLength, kIdLeadsLengthUnit,
                 unit);
    leads->Row(kIdLeadsOut, new QCheckBox(QStringLiteral("Do lead out"), leads));
    leads->Field(kIdLeadsOvercutLabel, QStringLiteral("Overcut Distance"), kIdLeadsOvercut,
                 kIdLeadsOvercutUnit, unit);
    ProfileAddPictures(*leads, kLeadPictureFirst, kLeadPictureLast);
    // The diagram follows the length and overcut as they are typed.
    for (int id : {kIdLeadsLength, kIdLeadsOvercut})
        connect(leads->Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { UpdateLeadsPage(); });
    for (int id : {kIdLeadsUse, kIdLeadsStraight, kIdLeadsCircular, kIdLeadsOut})
        connect(leads->Item<QAbstractButton>(id), &QAbstractButton::clicked, this, [this] {
            UpdateLeadsPage();
            UpdateRampsPage(); // the ramps depend on whether leads are on
        });
    m_pages->addTab(leads, QStringLiteral("Leads"));
    m_pageForms[kPageLeads] = leads;
}

void uiProfileMachineForm::CreateRampsPage() {
    auto* ramps = new ProfilePage(m_pages);
    const QString unit = ProfileUnitText(m_record.job);
    ramps->Row(kIdRampsUse, new CBoldCtrl<QCheckBox>(QStringLiteral("Add ramps to toolpath"), ramps));
    ramps->Row(kIdRampsTypeLabel, new CBoldCtrl<QLabel>(QStringLiteral("Type"), ramps));
    ramps->Row(kIdRampsSmooth, new QRadioButton(QStringLiteral("Smooth"), ramps));
    ramps->Row(kIdRampsZigZag, new QRadioButton(QStringLiteral("Zig Zag"), ramps));
    ramps->Row(kIdRampsSpiral, new QRadioButton(QStringLiteral("Spiral"), ramps));
    ramps->Row(kIdRampsSpecifyLabel, new CBoldCtrl<QLabel>(QStringLiteral("Specify Ramp ..."), ramps));
    ramps->Row(kIdRampsOnLeadIn, new CBoldCtrl<QCheckBox>(QStringLiteral("Ramp on Lead In"), ramps));
    // The two constraint radios are a group of their own, apart from the type radios.
    auto* constraint = new QWidget(ramps);
    auto* constraintRow = new QHBoxLayout(constraint);
    constraintRow->setContentsMargins(0, 0, 0, 0);
    constraintRow->addWidget(
        ramps->Add(kIdRampsByDistance, new QRadioButton(QStringLiteral("Distance"), constraint)));
    constraintRow->addWidget(
        ramps->Add(kIdRampsByAngle, new QRadioButton(QStringLiteral("Angle"), constraint)));
    ramps->Grid().addWidget(constraint, ramps->Grid().rowCount(), 0, 1, 3);
    // The distance and angle edits sit under their radios, without labels of their own.
    const int row = ramps->Grid().rowCount();
    // Both edits count from the row number taken before the first was added: distance on row,
    // angle on row + 1.
    ramps->Grid().addWidget(ramps->Add(kIdRampsDistance, new CCalcEdit(ramps)), row, 1);
    ramps->Grid().addWidget(ramps->Add(kIdRampsDistanceUnit, new QLabel(unit, ramps)), row, 2);
    ramps->Grid().addWidget(ramps->Add(kIdRampsAngle, new CCalcEdit(ramps)), row + 1, 1);
    ramps->Grid().addWidget(ramps->Add(kIdRampsAngleUnit, new QLabel(QStringLiteral("degrees"), ramps)),
                            row + 1, 2);
    ramps->Field(kIdRampsMaxDistanceLabel, QStringLiteral("Distance"), kIdRampsMaxDistance,
                 kIdRampsMaxDistanceUnit, unit);
    ProfileAddPictures(*ramps, kRampPictureFirst, kRampPictureLast);
    for (int id : {kIdRampsUse, kIdRampsSmooth, kIdRampsZigZag, kIdRampsSpiral, kIdRampsOnLeadIn,
                   kIdRampsByDistance, kIdRampsByAngle})
        connect(ramps->Item<QAbstractButton>(id), &QAbstractButton::clicked, this,
                [this] { UpdateRampsPage(); });
    m_pages->addTab(ramps, QStringLiteral("Ramps"));
    m_pageForms[kPageRamps] = ramps;
}

namespace {
// The vectors' tabs drawn in the 2D view (or not), redrawn when that changes.
void ProfileShowTabsInDrawing(bool show) {
    // Does nothing without a document or drawing view, or when the view already shows what is
    // asked. UpdateTabsPage calls this on each refresh, so the last test saves needless redraws.
    gxCadDocument* document = GetAppCadDocument();
    gxViewCanvas* view = document ? document->GetDrawingView() : nullptr;
    if (!view || view->IsShowingTabs() == show)
        return;
    view->SetShowTabs(show);
    document->RedrawDrawingView(true);
}
} // namespace

// Follows the box as it is ticked now, not the record, so the drawing shows or hides the tabs
// before the form is saved.
void uiProfileMachineForm::UpdateTabsPage() {
    auto* tabs = static_cast<ProfilePage*>(m_pageForms[kPageTabs]);
    if (!tabs)
        return;
    const bool on = tabs->Checked(kIdTabsUse);
    tabs->Enable({kIdTabsLength, kIdTabsThickness, kIdTabs3d, kIdTabsEdit}, on);
    ProfileShowTabsInDrawing(on);
}

// Disables what the lead choices leave without use and picks the diagram. Angle belongs to a
// straight lead and radius to a circular one, so at most one of the two is enabled; with leads
// off, only the Add leads box stays usable.
void uiProfileMachineForm::UpdateLeadsPage() {
    auto* leads = static_cast<ProfilePage*>(m_pageForms[kPageLeads]);
    if (!leads)
        return;
    const bool on = leads->Checked(kIdLeadsUse);
    const bool straight = leads->Checked(kIdLeadsStraight);
    leads->Enable({kIdLeadsStraight, kIdLeadsCircular, kIdLeadsLengthLabel, kIdLeadsLength,
                   kIdLeadsLengthUnit, kIdLeadsOut, kIdLeadsOvercutLabel, kIdLeadsOvercut,
                   kIdLeadsOvercutUnit},
                  on);
    leads->Enable({kIdLeadsAngleLabel, kIdLeadsAngle, kIdLeadsAngleUnit}, on && straight);
    leads->Enable({kIdLeadsRadiusLabel, kIdLeadsRadius, kIdLeadsRadiusUnit}, on && !straight);
    // A throwaway record carries the control states to uiProfileLeadPicture, and m_record is not
    // changed. Its units have no effect, since the picture depends only on whether length and
    // overcut are above 0.
    mcLeadInOutData shown(utJobContext::InUnits(GetAppMaterialBlock().IsInMM()));
    shown.DoLeadIn = on;
    shown.DoLeadOut = leads->Checked(kIdLeadsOut);
    shown.LeadType = straight ? LINEAR_LEAD : CIRCULAR_LEAD;
    shown.LeadLength = utGetEditDouble(leads->Item<QLineEdit>(kIdLeadsLength));
    shown.OvercutDistance = utGetEditDouble(leads->Item<QLineEdit>(kIdLeadsOvercut));
    const int picture = uiProfileLeadPicture(shown);
    ProfileShowPictures(*leads, kLeadPictureFirst, kLeadPictureLast,
                        picture ? std::vector<int>{picture} : std::vector<int>{});
}

// Brings the ramps page in line with its own choices and with the leads page, which is why the
// leads boxes call it too. A spiral ruled out by leads is replaced first, so the diagrams and the
// enabling see the corrected type.
void uiProfileMachineForm::UpdateRampsPage() {
    auto* ramps = static_cast<ProfilePage*>(m_pageForms[kPageRamps]);
    if (!ramps)
        return;
    auto* leads = static_cast<ProfilePage*>(m_pageForms[kPageLeads]);
    // A mode without a leads page counts as having leads off. If leads force the switch below,
    // setChecked emits no clicked signal, so this method is not entered again.
    const bool leadsOn = leads && leads->Checked(kIdLeadsUse);
    // A spiral cannot follow a lead: it becomes a zig zag.
    if (leadsOn && ramps->Checked(kIdRampsSpiral))
        ramps->Item<QRadioButton>(kIdRampsZigZag)->setChecked(true);
    const std::initializer_list<int> rest = {
        kIdRampsSpecifyLabel,     kIdRampsOnLeadIn,     kIdRampsByDistance,     kIdRampsByAngle,
        kIdRampsDistance,         kIdRampsDistanceUnit, kIdRampsAngle,          kIdRampsAngleUnit,
        kIdRampsMaxDistanceLabel, kIdRampsMaxDistance,  kIdRampsMaxDistanceUnit};
    const bool on = ramps->Checked(kIdRampsUse);
    const mcRampType type = ramps->Checked(kIdRampsSpiral)   ? RAMP_SPIRAL
                            : ramps->Checked(kIdRampsZigZag) ? RAMP_ZIG_ZAG
                                                             : RAMP_LINEAR;
    ProfileShowPictures(
        *ramps, kRampPictureFirst, kRampPictureLast,
        uiProfileRampPictures(
            {.rampsOn = on,
             .type = type,
             .constraint = ramps->Checked(kIdRampsByAngle) ? CONSTRAIN_ANGLE : CONSTRAIN_DISTANCE,
             .leadsOn = leadsOn,
             .onLeadIn = ramps->Checked(kIdRampsOnLeadIn)}));
    ramps->Enable({kIdRampsTypeLabel, kIdRampsSmooth, kIdRampsZigZag}, on);
    ramps->Enable({kIdRampsSpiral}, on && !leadsOn);
    const bool spiral = ramps->Checked(kIdRampsSpiral);
    // A spiral takes none of the remaining settings, so the method ends here with the whole group
    // disabled.
    if (!on || spiral) {
        ramps->Enable(rest, false);
        return;
    }
    const bool onLeadIn = ramps->Checked(kIdRampsOnLeadIn);
    const bool byAngle = !onLeadIn && ramps->Checked(kIdRampsByAngle);
    const bool zigZag = ramps->Checked(kIdRampsZigZag);
    ramps->Enable({kIdRampsSpecifyLabel}, true);
    ramps->Enable({kIdRampsOnLeadIn}, leadsOn);
    ramps->Enable({kIdRampsByDistance, kIdRampsByAngle}, !onLeadIn);
    ramps->Enable({kIdRampsDistance, kIdRampsDistanceUnit}, !onLeadIn && !byAngle);
    ramps->Enable({kIdRampsAngle, kIdRampsAngleUnit}, byAngle);
    // The largest distance applies only to a zig zag specified by angle. A smooth ramp by angle
    // enables the angle edit alone.
    ramps->Enable({kIdRampsMaxDistanceLabel, kIdRampsMaxDistance, kIdRampsMaxDistanceUnit},
                  byAngle && zigZag);
}

// Moves the lead settings between the page and records, in the direction save gives. Without a
// leads page it reports success and changes nothing. False means a field was refused; numbers read
// before it are already stored by then, which is why DoDataExchange passes a copy when saving.
bool uiProfileMachineForm::ExchangeLeads(bool save, uiProfileFormRecords& records) {
    auto* leads = static_cast<ProfilePage*>(m_pageForms[kPageLeads]);
    if (!leads)
        return true;
    mcLeadInOutData& d = records.leads;
    const bool inMM = records.job.InMM();
    if (!save) {
        leads->Item<QCheckBox>(kIdLeadsUse)->setChecked(d.DoLeadIn);
        leads->Item<QRadioButton>(kIdLeadsStraight)->setChecked(d.LeadType != CIRCULAR_LEAD);
        leads->Item<QRadioButton>(kIdLeadsCircular)->setChecked(d.LeadType == CIRCULAR_LEAD);
        utSetEditDouble(leads->Item<QLineEdit>(kIdLeadsAngle), d.LinearLeadAngle, true, -1);
        utSetEditDouble(leads->Item<QLineEdit>(kIdLeadsRadius), d.CircularLeadRadius, inMM, -1);
        utSetEditDouble(leads->Item<QLineEdit>(kIdLeadsLength), d.LeadLength, inMM, -1);
        leads->Item<QCheckBox>(kIdLeadsOut)->setChecked(d.DoLeadOut);
        utSetEditDouble(leads->Item<QLineEdit>(kIdLeadsOvercut), d.OvercutDistance, inMM, -1);
        return true;
    }
    // The angle keeps its sign, while radius, length and overcut are stored without one: a length
    // typed as -2 becomes 2.
    if (!TakeLength(*leads, kIdLeadsAngle, d.LinearLeadAngle, false) ||
        !TakeLength(*leads, kIdLeadsRadius, d.CircularLeadRadius, true) ||
        !TakeLength(*leads, kIdLeadsLength, d.LeadLength, true) ||
        !TakeLength(*leads, kIdLeadsOvercut, d.OvercutDistance, true))
        return false;
    d.DoLeadIn = leads->Checked(kIdLeadsUse);
    d.DoLeadOut = leads->Checked(kIdLeadsOut);
    d.LeadType = leads->Checked(kIdLeadsStraight) ? LINEAR_LEAD : CIRCULAR_LEAD;
    return true;
}

// Works like ExchangeLeads but depends on records.leads.DoLeadIn, so on saving the leads must have
// been exchanged first. Every mode has a ramps page, so there is no null test.
bool uiProfileMachineForm::ExchangeRamps(bool save, uiProfileFormRecords& records) {
    auto* ramps = static_cast<ProfilePage*>(m_pageForms[kPageRamps]);
    mcRampingData& d = records.ramping;
    const bool inMM = records.job.InMM();
    // Leads come first in the exchange, so this is the leads' new state on saving.
    const bool leadsOn = records.leads.DoLeadIn;
    if (!save) {
        // With leads on, a stored spiral is shown as a zig zag; the record keeps the spiral until
        // the form is saved.
        const mcRampType type = leadsOn && d.RampType == RAMP_SPIRAL ? RAMP_ZIG_ZAG : d.RampType;
        ramps->Item<QCheckBox>(kIdRampsUse)->setChecked(d.DoRamping);
        ramps->Item<QRadioButton>(kIdRampsSmooth)->setChecked(type == RAMP_LINEAR);
        ramps->Item<QRadioButton>(kIdRampsZigZag)->setChecked(type == RAMP_ZIG_ZAG);
        ramps->Item<QRadioButton>(kIdRampsSpiral)->setChecked(type == RAMP_SPIRAL);
        ramps->Item<QRadioButton>(kIdRampsByDistance)->setChecked(d.RampConstraint != CONSTRAIN_ANGLE);
        ramps->Item<QRadioButton>(kIdRampsByAngle)->setChecked(d.RampConstraint == CONSTRAIN_ANGLE);
        ramps->Item<QCheckBox>(kIdRampsOnLeadIn)->setChecked(d.RampOnLeadIn && type != RAMP_SPIRAL);
        utSetEditDouble(ramps->Item<QLineEdit>(kIdRampsDistance), d.RampDistance, inMM, -1);
        utSetEditDouble(ramps->Item<QLineEdit>(kIdRampsAngle), d.RampAngle, true, -1);
        utSetEditDouble(ramps->Item<QLineEdit>(kIdRampsMaxDistance), d.RampMaxAngleDist, inMM, -1);
        return true;
    }
    if (!TakeLength(*ramps, kIdRampsDistance, d.RampDistance, true) ||
        !TakeLength(*ramps, kIdRampsAngle, d.RampAngle, false) ||
        !TakeLength(*ramps, kIdRampsMaxDistance, d.RampMaxAngleDist, true))
        return false;
    d.DoRamping = ramps->Checked(kIdRampsUse);
    d.RampType = ramps->Checked(kIdRampsSpiral)   ? RAMP_SPIRAL
                 : ramps->Checked(kIdRampsZigZag) ? RAMP_ZIG_ZAG
                                                  : RAMP_LINEAR;
    // Repeats the rule of UpdateRampsPage at the point of storing, so a saved record does not pair
    // a spiral with leads.
    if (leadsOn && d.RampType == RAMP_SPIRAL)
        d.RampType = RAMP_ZIG_ZAG;
    d.RampConstraint = ramps->Checked(kIdRampsByAngle) ? CONSTRAIN_ANGLE : CONSTRAIN_DISTANCE;
    // The tick is stored only where it can apply; without leads, or for a spiral, it is dropped.
    d.RampOnLeadIn = ramps->Checked(kIdRampsOnLeadIn) && leadsOn && d.RampType != RAMP_SPIRAL;
    return true;
}

// Loads the records that keep settings of their own, from the section named in this form's traits.
// SaveOwnSettings writes the same three to the same section, so the two must change together.
void uiProfileMachineForm::LoadPageSettings() {
    const QString section = QString::fromLatin1(Traits().settingsSection);
    m_record.ramping.LoadSettings(section, m_record.job);
    m_record.leads.LoadSettings(section, m_record.job);
    m_record.sequencing.LoadSettings(section);
}

// While a returned block waits, its values are to fill the record, so saved settings are not
// loaded. Once PrepareRecord has cleared m_returned, the base class decides alone.
bool uiProfileMachineForm::LoadsSettings() const {
    return !m_returned && uiStrategyForm::LoadsSettings();
}

// Fills the record from a returned block, if there is one, then applies the mode's fixed options
// in either case. The block is used once: its tool moves to this form and the block is dropped.
void uiProfileMachineForm::PrepareRecord() {
    if (m_returned) {
        // The order settings do not go through the hand-over.
        if (utUuidIsNil(&m_record.profile.ToolpathId))
            LoadPageSettings();
        // Must follow the id test and the load above. Unpacking puts the block's toolpath id into
        // the record, and it replaces the ramps and leads that LoadPageSettings has just read.
        uiUnpackProfileHandOver(*m_returned, m_record);
        if (m_returned->GetTool())
            UseTool(m_returned->TakeTool());
        m_returned.reset();
    }
    ApplyModeOverrides();
}

// Sets up a new form from saved settings, and the order matters. Saved values are read first, the
// mode's fixed side and corners go over them, and the switches for tabs, ramps and leads are
// cleared last, since the loads may have turned them on.
void uiProfileMachineForm::LoadOwnSettings(const calcFormSettings& s) {
    LoadPageSettings();
    mcProfileParameterData& p = m_record.profile;
    p.Allowance = 0.0; // a new form always starts without allowance
    p.CutDirection = mcCutDirection(s.ReadInt(QStringLiteral("CutDirection"), p.CutDirection));
    p.ProfileSide = mcProfileSide(s.ReadInt(QStringLiteral("ProfileType"), p.ProfileSide));
    p.KeepStartPoints = s.ReadBool(QStringLiteral("KeepStartPoints"), p.KeepStartPoints);
    p.CreateSquareCorners = s.ReadBool(QStringLiteral("SquareCorners"), p.CreateSquareCorners);
    p.CornerSharpen = s.ReadBool(QStringLiteral("CornerSharpen"), p.CornerSharpen);
    p.TabLength = s.ReadLength(QStringLiteral("TabLength"), p.TabLength);
    p.TabThickness = s.ReadLength(QStringLiteral("TabThickness"), p.TabThickness);
    p.Use3dTabs = s.ReadBool(QStringLiteral("3dTabs"), p.Use3dTabs);
    p.InlayStepDepth = s.ReadLength(QStringLiteral("InlayStepDepth"), p.InlayStepDepth);
    p.InlayStepWidth = s.ReadLength(QStringLiteral("InlayStepWidth"), p.InlayStepWidth);
    ApplyModeOverrides();
    // Tabs, ramps and leads start off on every new form.
    p.UseTabs = false;
    m_record.ramping.DoRamping = false;
    m_record.leads.DoLeadIn = false;
    m_record.leads.DoLeadOut = false;
}

void uiProfileMachineForm::SaveOwnSettings(const calcFormSettings& s) {
    const mcProfileParameterData& p = m_record.profile;
    s.WriteLength(QStringLiteral("Allowance"), p.Allowance);
    s.WriteInt(QStringLiteral("CutDirection"), p.CutDirection);
    s.WriteInt(QStringLiteral("ProfileType"), p.ProfileSide);
    s.WriteBool(QStringLiteral("KeepStartPoints"), p.KeepStartPoints);
    s.WriteBool(QStringLiteral("SquareCorners"), p.CreateSquareCorners);
    s.WriteBool(QStringLiteral("CornerSharpen"), p.CornerSharpen);
    s.WriteBool(QStringLiteral("UseTabs"), p.UseTabs);
    s.WriteLength(QStringLiteral("TabLength"), p.TabLength);
    s.WriteLength(QStringLiteral("TabThickness"), p.TabThickness);
    s.WriteBool(QStringLiteral("3dTabs"), p.Use3dTabs);
    // Outside this mode DoDataExchange sets both step lengths to 0, so writing them there would
    // store zeros.
    if (p.ProfileMode == PROFILE_STEPPED_MALE_INLAY) {
        s.WriteLength(QStringLiteral("InlayStepDepth"), p.InlayStepDepth);
        s.WriteLength(QStringLiteral("InlayStepWidth"), p.InlayStepWidth);
    }
    const QString section = QString::fromLatin1(Traits().settingsSection);
    m_record.ramping.SaveSettings(section, m_record.job);
    m_record.leads.SaveSettings(section, m_record.job);
    m_record.sequencing.SaveSettings(section, m_record.job);
}

bool uiProfileMachineForm::TakeLength(utTaskPanelDlg& form, int id, double& value, bool absolute) {
    auto* edit = form.Item<QLineEdit>(id);
    bool ok = false;
    double read = edit ? edit->text().trimmed().toDouble(&ok) : 0.0;
    if (!ok && edit) {
        // An expression (the calculator's) is taken by its result.
        const QString result = CFL_Calc::Evaluate(edit->text().trimmed());
        read = result.toDouble(&ok);
    }
    if (!ok || !std::isfinite(read)) {
        FailDataExchange(id, uiToolpathText(kTextEnterANumber));
        if (&form != this && edit) {
            // The refused field is on an advanced page: bring it forward.
            m_pages->setCurrentWidget(&form);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        return false;
    }
    value = absolute ? std::fabs(read) : read;
    return true;
}

// Loads the controls from m_record or, with save on, reads them back all or nothing. The tabs and
// order pages exist in every mode and are used without a test, while corners can be null and
// ExchangeLeads tests for its own page.
void uiProfileMachineForm::DoDataExchange(bool save) {
    mcProfileParameterData& p = m_record.profile;
    utTaskPanelDlg* tabs = m_pageForms[kPageTabs];
    utTaskPanelDlg* order = m_pageForms[kPageOrder];
    utTaskPanelDlg* corners = m_pageForms[kPageCorners];
    const bool stepped = p.ProfileMode == PROFILE_STEPPED_MALE_INLAY;
    const bool inMM = m_record.job.InMM();
    const auto check = [](utTaskPanelDlg* form, int id) { return form->Item<QCheckBox>(id); };
    if (!save) {
        ShowSharedFields(0);
        utSetEditDouble(Item<QLineEdit>(kIdProfileAllowance), p.Allowance, inMM, -1);
        if (stepped) {
            utSetEditDouble(Item<QLineEdit>(kIdProfileStepDepth), p.InlayStepDepth, inMM, -1);
            utSetEditDouble(Item<QLineEdit>(kIdProfileStepWidth), p.InlayStepWidth, inMM, -1);
        }
        Item<QRadioButton>(kIdProfileSideOutside)->setChecked(p.ProfileSide == PROFILE_OUTSIDE);
        Item<QRadioButton>(kIdProfileSideInside)->setChecked(p.ProfileSide == PROFILE_INSIDE);
        Item<QRadioButton>(kIdProfileSideOn)->setChecked(p.ProfileSide == PROFILE_ON);
        Item<QRadioButton>(kIdProfileClimb)->setChecked(p.CutDirection == CLIMB_DIRECTION);
        Item<QRadioButton>(kIdProfileConventional)->setChecked(p.CutDirection != CLIMB_DIRECTION);
        Item<QCheckBox>(kIdProfileKeepStartPoints)->setChecked(p.KeepStartPoints);
        check(tabs, kIdTabsUse)->setChecked(p.UseTabs);
        utSetEditDouble(tabs->Item<QLineEdit>(kIdTabsLength), p.TabLength, inMM, -1);
        utSetEditDouble(tabs->Item<QLineEdit>(kIdTabsThickness), p.TabThickness, inMM, -1);
        check(tabs, kIdTabs3d)->setChecked(p.Use3dTabs);
        ExchangeLeads(false, m_record);
        ExchangeRamps(false, m_record);
        for (const ProfileOrderBox& box : kProfileOrderBoxes)
            check(order, box.id)->setChecked(m_record.sequencing.HasSequenceType(box.type));
        if (corners) {
            check(corners, kIdCornersSquare)->setChecked(p.CreateSquareCorners);
            check(corners, kIdCornersSharpen)->setChecked(p.CornerSharpen);
        }
        return;
    }
    // Every field is read into a copy first: a refused one leaves the records as they were.
    uiProfileFormRecords taken = m_record;
    mcProfileParameterData& t = taken.profile;
    uiStrategyDepths depths;
    // The chain stops at the first refused field, so later ones are not read. ExchangeLeads must
    // stay ahead of ExchangeRamps, which looks at the new DoLeadIn in taken.
    if (!TakeDepths(depths, true) || !TakeLength(*this, kIdProfileAllowance, t.Allowance, false) ||
        (stepped && !TakeLength(*this, kIdProfileStepDepth, t.InlayStepDepth, true)) ||
        (stepped && !TakeLength(*this, kIdProfileStepWidth, t.InlayStepWidth, true)) ||
        !TakeLength(*tabs, kIdTabsLength, t.TabLength, true) ||
        !TakeLength(*tabs, kIdTabsThickness, t.TabThickness, true) || !ExchangeLeads(true, taken) ||
        !ExchangeRamps(true, taken))
        return;
    t.ProfileSide = Item<QRadioButton>(kIdProfileSideOn)->isChecked()       ? PROFILE_ON
                    : Item<QRadioButton>(kIdProfileSideInside)->isChecked() ? PROFILE_INSIDE
                                                                            : PROFILE_OUTSIDE;
    t.CutDirection =
        Item<QRadioButton>(kIdProfileConventional)->isChecked() ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
    t.KeepStartPoints = Item<QCheckBox>(kIdProfileKeepStartPoints)->isChecked();
    t.UseTabs = check(tabs, kIdTabsUse)->isChecked();
    t.Use3dTabs = check(tabs, kIdTabs3d)->isChecked();
    for (const ProfileOrderBox& box : kProfileOrderBoxes)
        taken.sequencing.SetSequenceType(box.type, check(order, box.id)->isChecked());
    if (corners) {
        t.CreateSquareCorners = check(corners, kIdCornersSquare)->isChecked();
        t.CornerSharpen = check(corners, kIdCornersSharpen)->isChecked();
    }
    t.DoFluting = false;
    // The other modes have no step fields, so any step lengths the record brought along are
    // cleared.
    if (!stepped) {
        t.InlayStepDepth = 0.0;
        t.InlayStepWidth = 0.0;
    }
    // No field can be refused past this point. The shared fields are stored after the assignment,
    // so the copy made earlier cannot put old values back over them.
    m_record = taken;
    StoreSharedFields(depths, 0);
}

// Adds the stepped inlay's own limits to the base checks: the cut must go deeper than the step,
// and step depth and width must be above 0. With a cut depth of 0.5, a step depth of 0.5 gives
// text 699 and one of 0 gives 701. Only the first failure is shown. The negated comparisons also
// refuse a value that is not a number.
bool uiProfileMachineForm::CheckCalculation() {
    if (!uiMachiningTemplateDialog::CheckCalculation())
        return false;
    const mcProfileParameterData& p = m_record.profile;
    if (p.ProfileMode != PROFILE_STEPPED_MALE_INLAY)
        return true;
    unsigned refused = 0;
    if (!(p.CutDepth > p.InlayStepDepth))
        refused = kProfileStepDepthTooLargeId;
    else if (!(p.InlayStepDepth > 0.0))
        refused = kProfileStepDepthZeroId;
    else if (!(p.InlayStepWidth > 0.0))
        refused = kProfileStepWidthZeroId;
    if (refused == 0)
        return true;
    utMessageBox(uiToolpathText(refused), kFormMessageStyle);
    return false;
}

// Replaces this form with the tab editor, carrying the settings along in a block. Both early
// returns come before the tool is released, so the form stays usable after them.
void uiProfileMachineForm::OnEditTabs() {
    gxCadDocument* document = GetAppCadDocument();
    if (!document || !document->GetSelectionList() || document->GetSelectionList()->IsEmpty()) {
        utMessageBox(uiToolpathText(kTextNoVectorsSelected), kFormMessageStyle);
        return;
    }
    if (!UpdateData(true))
        return;
    // The block is packed from m_record, which is why the fields are saved above. From here on the
    // block owns the tool and this form has none.
    std::unique_ptr<uiToolpathDialogData> block =
        uiPackProfileHandOver(m_record, ReleaseTool(), int(m_record.profile.ProfileMode));
    // Clearing the toolbox destroys this form: nothing of it is touched afterwards.
    TolvaneFormHost& host = Host();
    // The callback captures only the host, because this form is gone by the time the tab editor
    // returns the block. The host must therefore outlive the editor. Coming back builds a new
    // profile form from the block.
    uiTabForm::Show(
        new uiTabForm(host, std::move(block), [&host](std::unique_ptr<uiToolpathDialogData> back) {
            uiProfileMachineForm::Show(new uiProfileMachineForm(host, std::move(back)));
        }));
}

// UpdateTabsPage may have switched the tab display on, and without this the view would keep
// drawing tabs after the form has gone.
void uiProfileMachineForm::OnDestroy() {
    ProfileShowTabsInDrawing(false);
    uiMachiningTemplateDialog::OnDestroy();
}

// Refreshes everything that depends on the current choices. The allowance is disabled for a cut on
// the vector itself, but its number is kept and still read on saving.
bool uiProfileMachineForm::UpdateOwnControls() {
    Item<QLineEdit>(kIdProfileAllowance)->setEnabled(!Item<QRadioButton>(kIdProfileSideOn)->isChecked());
    UpdateTabsPage();
    UpdateLeadsPage();
    UpdateRampsPage();
    return true;
}

// Fills the form from an existing toolpath. The records are built apart in the application's
// current units and copied into m_record in one go. A missing toolpath or tool gives false with
// the form unchanged; the final result comes from selecting the vectors, when the record has
// already been replaced.
bool uiProfileMachineForm::LoadFromToolpath(mcToolpath* toolpath) {
    if (!toolpath || !toolpath->GetTool())
        return false;
    uiProfileFormRecords records(utJobContext::FromApp());
    records.profile.Name = toolpath->GetName().trimmed();
    records.profile.ReadParameters(toolpath);
    // Each group is read only if the toolpath carries it; otherwise the values from the records'
    // constructor stay.
    if (mcRampingData::HasParameters(toolpath))
        records.ramping.ReadParameters(toolpath, records.job);
    if (mcLeadInOutData::HasParameters(toolpath))
        records.leads.ReadParameters(toolpath, records.job);
    if (mcSequencingData::HasParameters(toolpath)) {
        // The constructor has preset the ordering choices, so they are cleared before the
        // toolpath's own are read.
        records.sequencing.Clear();
        records.sequencing.ReadParameters(toolpath, records.job);
    }
    // Set again after the reads, so the toolpath's own name holds whatever ReadParameters put
    // there.
    records.profile.Name = toolpath->GetName().trimmed();
    records.profile.ToolpathId = toolpath->GetId();
    m_record = records;
    m_posData = toolpath->GetPosData();
    UseTool(uiCloneToolpathTool(*toolpath));
    GetFilter().ReadParameters(toolpath);
    return SelectToolpathVectors(&GetFilter(), toolpath);
}

// Calculates the profile from the selected vectors and returns the toolpath, or null when none was
// made. The callback fills a request from m_record, runs the calculation and passes the result
// through Made. The request holds bare pointers to records of this form and to the local tabs, so
// these must stay alive and in place until the calculation ends.
mcToolpath* uiProfileMachineForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    gxCadDocument* document = GetAppCadDocument();
    // The open job's vectors carry their tabs; a plain drawing has none.
    std::unique_ptr<TolvaneCalcSelection> tabs;
    // The cast also gives null for a null document; tabs then stays empty and the request carries
    // a null tabTransfer.
    if (auto* job = dynamic_cast<TolvaneCadDoc*>(document))
        tabs = std::make_unique<TolvaneCalcSelection>(*job);
    // Kept outside the callback, because the result it is moved from is gone by the time the
    // preview is shown.
    std::unique_ptr<zdContourGroup> preview;
    double previewWidth = 0.0;
    mcToolpath* made = CalculateFromSelection(
        SelectionOptions(interactive), [&](const zdContourGroup& contours, const zeEntityGroup&) {
            calcProfileRequest request;
            FillRequest(request);
            request.model = TolvaneProjectionModel(document);
            request.tabs = &m_record.tabs;
            request.ramping = &m_record.ramping;
            request.leads = &m_record.leads;
            request.tabTransfer = tabs.get();
            request.interactive = interactive;
            request.createPreview = createPreview;
            calcProfileResult result = CalculateProfileToolpath(contours, request);
            preview = std::move(result.preview);
            previewWidth = result.previewWidth;
            return Made(result);
        });
    if (made && preview)
        uiShowToolpathPreview(document, *made, std::move(preview), previewWidth);
    return made;
}
