/*
 * Previews toolpaths by cutting them into the document's simulated material and colours the
 * result. Whole toolpaths are cut in one go, or the current one is stepped with a cursor made of
 * an output and its state, which survives between clicks and timer ticks. Both ways compare the
 * heights before and after a cut to mark the cells the toolpath touched, and the shading then
 * paints those marks by the fill mode. The display settings and the shading are shared by the
 * application, while the cursor belongs to the form and is valid only for the toolpath and
 * simulation it was made for.
 */
#include "forms/toolpath/CSimulationForm.h"

#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/TolvaneSimulationShading.h"
#include "app/document/job/AppJob.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputState.h"
#include "model/TolvaneModelManager.h"
#include "model/z3dTextureImage.h"
#include "util/gui/utColorRef.h"
#include "util/gui/utColourButton.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMenuModel.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>
#include <vector>

namespace {
// The step controller's state that outlives a form: the tiling and job-setup forms read it.
bool gSimulationFinished = false;
bool gPreviewFormOpen = false;

// The pickers' recent colours: dark red, dark green, dark blue.
const std::vector<QColor> kRecentColours{QColor(0x96, 0, 0), QColor(0, 0x96, 0), QColor(0, 0, 0x96)};

constexpr const char* kRotaryParameter = "IsRotaryToolpath";

SimulationDisplaySettings& Shading() {
    return GetAppShadingSettings();
}

// The form's state pictures (our own drawings): a block of material seen from the side, grooved,
// its grooves in a toolpath colour, grained like wood, or with a cutter going over it.
QPixmap SimulationStatePicture(int id) {
    constexpr int kSize = 32;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor material(0xD2, 0xA0, 0x64), groove(0x30, 0x60, 0xC0);
    const QRectF block(2, 14, 28, 14);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(id == kIdSimulationSolidPicture ? QColor(0xB0, 0xB0, 0xB0) : material);
    painter.drawRect(block);
    if (id == kIdSimulationTexturePicture) {
        painter.setPen(QPen(material.darker(140), 1));
        // Four grain lines, at y = 17, 20, 23 and 26. The odd ones drop by a pixel towards the
        // right and the even ones rise by one, which keeps them from looking ruled.
        for (int y = 17; y < 28; y += 3)
            painter.drawLine(QPointF(3, y), QPointF(29, y + (y % 2 ? 1 : -1)));
    }
    if (id == kIdSimulationMaterialFillPicture || id == kIdSimulationColourFillPicture) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(id == kIdSimulationColourFillPicture ? groove : material.darker(115));
        painter.drawRect(QRectF(11, 14, 10, 6));
    }
    if (id == kIdSimulationAnimatePicture || id == kIdSimulationStillPicture) {
        const double x = id == kIdSimulationAnimatePicture ? 20 : 12;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(0xC0, 0xC0, 0xC8));
        painter.drawRect(QRectF(x - 3, 2, 6, 14));
        if (id == kIdSimulationAnimatePicture) { // going right
            const QPointF head[] = {{10, 5}, {13, 8}, {10, 11}};
            painter.drawLine(QPointF(4, 8), QPointF(13, 8));
            painter.drawPolyline(head, 3);
        }
    }
    return pixmap;
}

// The step buttons' glyphs (our own drawings): play, pause, one step, up to the retract, stop.
QIcon SimulationStepIcon(int id) {
    constexpr int kSize = 16;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    const QPointF play[] = {{4, 2}, {13, 8}, {4, 14}};
    const QPointF step[] = {{3, 2}, {10, 8}, {3, 14}};
    switch (id) {
    case kIdSimulationRun:
        painter.drawPolygon(play, 3);
        break;
    case kIdSimulationPause:
        painter.drawRect(QRectF(3, 2, 4, 12));
        painter.drawRect(QRectF(9, 2, 4, 12));
        break;
    case kIdSimulationSingleStep:
        painter.drawPolygon(step, 3);
        painter.drawRect(QRectF(11, 2, 2.5, 12));
        break;
    case kIdSimulationRunToRetract: { // along, then up
        painter.drawRect(QRectF(1, 11, 9, 3));
        const QPointF up[] = {{7, 6}, {12, 0.5}, {15, 6}};
        painter.drawRect(QRectF(10, 5, 3, 9));
        painter.drawPolygon(up, 3);
        break;
    }
    default:
        painter.drawRect(QRectF(3, 3, 10, 10));
    }
    return QIcon(pixmap);
}

// The selected texture and the name a project stores for it (empty for the solid colour).
void SetTextureIndex(int index) {
    const TolvaneTextureList& list = GetAppSimulationShading().Textures();
    Shading().textureIndex = index;
    // Index 0 is the solid colour and has no name. An index past the end of the list also gives an
    // empty name, so nothing is read outside the list.
    Shading().textureName = index > 0 && index < list.Count() ? list.names[index] : QString();
}

// Every cell as the fill mode shows it.
void PaintForFillMode(TolvaneSimulationShading& shading, const mcToolpathManager& toolpaths) {
    if (Shading().fillMode == 2)
        shading.PaintByToolpathColours(Shading(), toolpaths);
    else
        shading.PaintMaterialColours(Shading(), toolpaths, Shading().fillMode == 1);
}

// The texture list, read once it is found: the user's texture folder, else the program's own.
void LoadTextureList(const QString& programFolder) {
    TolvaneTextureList& list = GetAppSimulationShading().Textures();
    // Index 0 stands for the solid colour, so a list with at most one entry counts as not read and
    // is tried again when the next form is made.
    if (list.Count() > 1)
        return;
    QStringList folders{utGetBitmapTexturesFolder()};
    if (!programFolder.isEmpty())
        folders << programFolder + QStringLiteral("/data/BitmapTextures");
    for (const QString& folder : folders) {
        // Emptied before each attempt, so that entries from a folder that failed to load do not
        // mix with those of the next. The first folder that loads ends the search.
        list = {};
        if (list.Load(folder, utLogDiagnosticSink()))
            return;
    }
}

// The shading's image and cut grid on the simulation's cells, laid on its surface.
void AttachShading(TolvaneSimulation& simulation, const mcToolpathManager& toolpaths) {
    TolvaneSimulationShading& shading = GetAppSimulationShading();
    const cmMeshModel& model = simulation.Model();
    const z3dTextureImage* image = shading.Image();
    // The image has one pixel for each cell of the model. It is made anew only when it is missing
    // or its size differs; otherwise it is kept, because this runs before each preview and the
    // marks of earlier cuts must survive.
    if (!image || image->GetWidth() != model.GetNX() || image->GetHeight() != model.GetNY())
        shading.Create(model.GetNX(), model.GetNY(), Shading(), toolpaths);
    simulation.SetTexture(shading.Image());
}
} // namespace

CSimulationForm::CSimulationForm(TolvaneFormHost& host, mcToolpathManager& toolpaths, bool framed)
    : mcToolpathMonitor(&toolpaths), m_host(host), m_toolpaths(toolpaths), m_framed(framed) {
    // The order matters: the stored texture index can be checked against the list only after both
    // the settings and the list have been loaded.
    Shading().Load();
    LoadTextureList(m_host.ProgramFolder());
    SetTextureIndex(GetAppSimulationShading().Textures().ValidIndex(Shading().textureIndex));
    // An interval of 0 fires whenever the event loop has handled what was waiting. A run therefore
    // goes as fast as it can and still lets clicks such as Pause in between two steps.
    m_runTimer.setInterval(0);
    connect(&m_runTimer, &QTimer::timeout, this, [this] { OnRunTick(); });
}

CSimulationForm::~CSimulationForm() = default;

int CSimulationForm::MovesStepped() const {
    return m_output ? m_output->GetMoveCount() : 0;
}

bool CSimulationForm::IsFinished() {
    return gSimulationFinished;
}

void CSimulationForm::ClearFinished() {
    gSimulationFinished = false;
}

bool CSimulationForm::IsPreviewFormOpen() {
    return gPreviewFormOpen;
}

void CSimulationForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* box = new utXPGroupBox(QString(), this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    // Two pictures share one place beside a control: the state shows one of them.
    const auto pictures = [this, box, grid](int row, int first, int second) {
        for (int id : {first, second}) {
            auto* label = Add(id, new QLabel(box));
            label->setPixmap(SimulationStatePicture(id));
            grid->addWidget(label, row, 3);
        }
    };
    pictures(row, kIdSimulationTexturePicture, kIdSimulationSolidPicture);
    grid->addWidget(Add(kIdSimulationTextures, new QComboBox(box)), row++, 0, 1, 3);
    const auto picker = [this, box](int id) {
        auto* button = Add(id, new utColourButton(box));
        button->SetUserColours(kRecentColours);
        return button;
    };
    grid->addWidget(Add(kIdSimulationSolidLabel, new QLabel(QStringLiteral("Solid Material Color"), box)),
                    row, 0, 1, 2);
    grid->addWidget(picker(kIdSimulationMaterialColour), row++, 2);
    pictures(row, kIdSimulationMaterialFillPicture, kIdSimulationColourFillPicture);
    grid->addWidget(Add(kIdSimulationMaterialFill, new QRadioButton(QStringLiteral("Material Color"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kIdSimulationGlobalFill, new QRadioButton(QStringLiteral("Global Fill Color"), box)),
                    row, 0, 1, 2);
    grid->addWidget(picker(kIdSimulationGlobalFillColour), row++, 2);
    grid->addWidget(Add(kIdSimulationToolpathFill, new QRadioButton(QStringLiteral("Toolpath Color"), box)),
                    row, 0);
    grid->addWidget(picker(kIdSimulationToolpathColour), row, 1);
    grid->addWidget(Add(kIdSimulationSetAll, new QPushButton(QStringLiteral("Set All"), box)), row++, 2);
    pictures(row, kIdSimulationAnimatePicture, kIdSimulationStillPicture);
    grid->addWidget(Add(kIdSimulationAnimate, new QCheckBox(QStringLiteral("Animate preview"), box)), row++,
                    0, 1, 3);
    grid->addWidget(Add(kIdSimulationDrawTool, new QCheckBox(QStringLiteral("Draw tool"), box)), row++, 0, 1,
                    3);
    struct Step {
        int id;
        const char* tip;
    };
    const Step steps[] = {{kIdSimulationRun, "Run"},
                          {kIdSimulationPause, "Pause"},
                          {kIdSimulationSingleStep, "Single Step"},
                          {kIdSimulationRunToRetract, "Run To Retract"},
                          {kIdSimulationStop, "Stop"}};
    auto* stepRow = new QHBoxLayout;
    for (const Step& step : steps) {
        auto* button = Add(step.id, new QPushButton(box));
        button->setIcon(SimulationStepIcon(step.id));
        button->setToolTip(QString::fromLatin1(step.tip));
        button->setAccessibleName(QString::fromLatin1(step.tip));
        stepRow->addWidget(button);
    }
    grid->addLayout(stepRow, row++, 0, 1, 3);
    const std::pair<int, const char*> actions[] = {{kIdSimulationPreviewToolpath, "Preview Toolpath"},
                                                   {kIdSimulationPreviewAll, "Preview All Toolpaths"},
                                                   {kIdSimulationPreviewVisible, "Preview Visible Toolpaths"},
                                                   {kIdSimulationResetPreview, "Reset Preview"},
                                                   {kIdSimulationDeleteWaste, "Delete Waste Material"},
                                                   {kIdSimulationSaveImage, "Save Preview Image"}};
    for (const auto& [id, text] : actions)
        grid->addWidget(Add(id, new QPushButton(QString::fromLatin1(text), box)), row++, 0, 1, 3);
    if (m_framed)
        uiApplyFramedLook(box);
    layout->addWidget(box);
    auto* close = Add(kIdSimulationClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    layout->addWidget(close);
    layout->addStretch(1);

    // The button ids are the fillMode values: 0 material colour, 1 global fill colour, 2 toolpath
    // colour. The array in DoDataExchange must keep the same order.
    auto* modes = new QButtonGroup(this);
    modes->addButton(Item<QRadioButton>(kIdSimulationMaterialFill), 0);
    modes->addButton(Item<QRadioButton>(kIdSimulationGlobalFill), 1);
    modes->addButton(Item<QRadioButton>(kIdSimulationToolpathFill), 2);
    // idClicked comes from clicks, not from setChecked, so loading the settings into the controls
    // does not start a repaint.
    connect(modes, &QButtonGroup::idClicked, this, [this](int) { OnFillModeChanged(); });
    Item<utColourButton>(kIdSimulationMaterialColour)->SetPicker(true);
    Item<utColourButton>(kIdSimulationGlobalFillColour)->SetPicker(true);
    connect(Item<utColourButton>(kIdSimulationMaterialColour), &utColourButton::ColourChosen, this,
            [this](const QColor& colour) { OnMaterialColourChosen(uint32_t(ToColorRef(colour))); });
    connect(Item<utColourButton>(kIdSimulationGlobalFillColour), &utColourButton::ColourChosen, this,
            [this](const QColor& colour) { OnFillColourChosen(uint32_t(ToColorRef(colour))); });
    // This button is not made a picker like the other two: a click opens the form's own menu,
    // which also offers to have no colour.
    connect(Item<utColourButton>(kIdSimulationToolpathColour), &QToolButton::clicked, this,
            [this] { OnToolpathColourButton(); });
    // `activated` reports the user's choice only. OnTextureSelected can therefore move the combo
    // box on from a heading without being called again.
    connect(Item<QComboBox>(kIdSimulationTextures), &QComboBox::activated, this,
            [this](int) { OnTextureSelected(); });
    // Each handler takes no arguments, so one loop can connect them all. The lookup as
    // QAbstractButton covers push buttons and check boxes alike.
    const std::pair<int, void (CSimulationForm::*)()> clicks[] = {
        {kIdSimulationSetAll, &CSimulationForm::OnSetAllColours},
        {kIdSimulationAnimate, &CSimulationForm::OnOptionChanged},
        {kIdSimulationDrawTool, &CSimulationForm::OnOptionChanged},
        {kIdSimulationPreviewToolpath, &CSimulationForm::OnPreviewToolpath},
        {kIdSimulationPreviewAll, &CSimulationForm::OnPreviewAllToolpaths},
        {kIdSimulationPreviewVisible, &CSimulationForm::OnPreviewVisibleToolpaths},
        {kIdSimulationResetPreview, &CSimulationForm::OnResetPreview},
        {kIdSimulationDeleteWaste, &CSimulationForm::OnDeleteWasteMaterial},
        {kIdSimulationSaveImage, &CSimulationForm::OnSavePreviewImage},
        {kIdSimulationClose, &CSimulationForm::OnClose},
        {kIdSimulationRun, &CSimulationForm::OnRun},
        {kIdSimulationPause, &CSimulationForm::OnPause},
        {kIdSimulationSingleStep, &CSimulationForm::OnSingleStep},
        {kIdSimulationRunToRetract, &CSimulationForm::OnRunToRetract},
        {kIdSimulationStop, &CSimulationForm::OnStop}};
    for (const auto& [id, handler] : clicks)
        connect(Item<QAbstractButton>(id), &QAbstractButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
}

// Brings the controls, the material and the 3D view into step, in that order. The combo box is
// filled before the settings are loaded into it, since the texture index can be selected only
// among entries that exist. The cells are painted before the simulation model is shown.
bool CSimulationForm::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    auto* textures = Item<QComboBox>(kIdSimulationTextures);
    textures->addItems(GetAppSimulationShading().Textures().names);
    DoDataExchange(false);
    UpdateControls();
    // The form watches the toolpath manager from its construction on, when its controls do not
    // exist yet. OnToolpathsChanged ignores notices until this flag is set, so the call below is
    // the first to have an effect.
    m_initialised = true;
    OnToolpathsChanged();
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc(); document && !document->HasSimulation())
        document->SimulateToolpath();
    // The settings may have changed since the colours were painted (another job was read).
    if (EnsureSimulation())
        PaintForFillMode(GetAppSimulationShading(), m_toolpaths);
    m_host.Activate3dView();
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc(); document && document->HasSimulation())
        document->GetModelManager().ShowSimulationModel();
    gPreviewFormOpen = true;
    GetAppSimulationShading().SetShown(true);
    return true;
}

// The timer stops first, so that no further tick can step a cursor that is about to go. The tool
// is taken off the material and the composite model shown again, and Detach ends the notices from
// the toolpath manager.
void CSimulationForm::OnDestroy() {
    m_runTimer.stop();
    m_running = false;
    Shading().Save();
    gPreviewFormOpen = false;
    GetAppSimulationShading().SetShown(false);
    ReleaseStepCursor();
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc()) {
        if (document->GetSimulation())
            document->GetSimulation()->ShowTool({});
        document->GetModelManager().ShowCompositeModel();
    }
    Detach();
}

// Moves the settings shared by the application to or from the controls. The three colours go only
// towards the controls, because the colour handlers write a chosen colour straight into the
// settings.
void CSimulationForm::DoDataExchange(bool saveAndValidate) {
    SimulationDisplaySettings& s = Shading();
    auto* textures = Item<QComboBox>(kIdSimulationTextures);
    auto* animate = Item<QCheckBox>(kIdSimulationAnimate);
    auto* drawTool = Item<QCheckBox>(kIdSimulationDrawTool);
    const int modes[] = {kIdSimulationMaterialFill, kIdSimulationGlobalFill, kIdSimulationToolpathFill};
    if (saveAndValidate) {
        // With nothing selected in the list the index is -1, and the stored texture is kept.
        if (textures->currentIndex() >= 0)
            SetTextureIndex(textures->currentIndex());
        for (int mode = 0; mode < 3; ++mode)
            if (Item<QRadioButton>(modes[mode])->isChecked())
                s.fillMode = mode;
        s.animate = animate->isChecked();
        s.drawTool = drawTool->isChecked();
        return;
    }
    // A stored index past the end of the list selects nothing, and a fill mode outside 0 to 2 is
    // shown as the nearest one: 5 checks the toolpath colour button. The settings themselves are
    // not changed here.
    textures->setCurrentIndex(s.textureIndex < textures->count() ? s.textureIndex : -1);
    Item<QRadioButton>(modes[std::clamp(s.fillMode, 0, 2)])->setChecked(true);
    animate->setChecked(s.animate);
    drawTool->setChecked(s.drawTool);
    Item<utColourButton>(kIdSimulationMaterialColour)->SetColour(FromColorRef(int(s.materialColour)));
    Item<utColourButton>(kIdSimulationGlobalFillColour)->SetColour(FromColorRef(int(s.globalFillColour)));
    Item<utColourButton>(kIdSimulationToolpathColour)->SetColour(FromColorRef(int(s.toolpathColour)));
}

// Works from the settings and not from the controls, so a handler has to call DoDataExchange(true)
// first if a control has just changed. The solid colour can be picked only at texture index 0,
// each fill colour only in its own mode, and the tool option only while the preview is animated.
bool CSimulationForm::UpdateControls() {
    const SimulationDisplaySettings& s = Shading();
    Item<QPushButton>(kIdSimulationSetAll)->setEnabled(s.fillMode == 2);
    Item<QWidget>(kIdSimulationToolpathColour)->setEnabled(s.fillMode == 2);
    Item<QWidget>(kIdSimulationGlobalFillColour)->setEnabled(s.fillMode == 1);
    Item<QWidget>(kIdSimulationSolidLabel)->setEnabled(s.textureIndex == 0);
    Item<QWidget>(kIdSimulationMaterialColour)->setEnabled(s.textureIndex == 0);
    Item<QCheckBox>(kIdSimulationDrawTool)->setEnabled(s.animate);
    const std::tuple<int, int, bool> shown[] = {
        {kIdSimulationMaterialFillPicture, kIdSimulationColourFillPicture, s.fillMode == 0},
        {kIdSimulationAnimatePicture, kIdSimulationStillPicture, s.animate},
        {kIdSimulationTexturePicture, kIdSimulationSolidPicture, s.textureIndex != 0}};
    for (const auto& [first, second, firstShown] : shown) {
        // Exactly one picture of each pair is shown, since the second takes the opposite of the
        // first one's condition.
        SetImageVisible(first, firstShown, true);
        SetImageVisible(second, !firstShown, true);
    }
    return true;
}

// Any change to the toolpaths withdraws the finished mark, so that single steps are offered again.
// The colour button takes the current toolpath's colour; with no current toolpath it keeps the
// last one.
void CSimulationForm::OnToolpathsChanged() {
    if (!m_initialised)
        return;
    gSimulationFinished = false;
    if (const mcToolpath* current = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex()))
        Shading().toolpathColour = current->GetPreviewColour();
    Item<utColourButton>(kIdSimulationToolpathColour)->SetColour(FromColorRef(int(Shading().toolpathColour)));
    UpdateControls();
    // During a run the buttons are left alone; the tick that ends or pauses the run sets them.
    if (!m_running)
        EnableStepButtons(false);
}

void CSimulationForm::OnToolpathListChanged() {
    // A cursor whose toolpath left the list goes before anything reads its moves.
    if (m_state && !m_toolpaths.FindToolpath(m_cursorToolpath))
        ReleaseStepCursor();
    OnToolpathsChanged();
}

// Ends the stepping only if the deleted toolpath is the one being stepped. The output and the
// state were built on that object, so they must not outlive it.
void CSimulationForm::OnToolpathDeleted(mcToolpath* toolpath) {
    if (m_state && toolpath && utUuidEqual(&toolpath->GetId(), &m_cursorToolpath))
        ReleaseStepCursor();
}

// Also false when there is no current toolpath, so a caller that needs one has to test for it
// separately, as EnableStepButtons does.
bool CSimulationForm::CurrentIsRotary() const {
    mcToolpath* current = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    return current && current->GetBool(QString::fromLatin1(kRotaryParameter), false, false);
}

// Sets the buttons for one of three situations: busy, no cursor, or a cursor that is running or
// paused. Busy switches off the five step buttons and leaves the preview buttons as they are.
// Otherwise the preview buttons are usable only without a cursor, because they would cut or
// replace the material it is working on. It reads m_state, m_running and the finished flag, so
// callers set those first.
void CSimulationForm::EnableStepButtons(bool busy) {
    const int steps[] = {kIdSimulationRun, kIdSimulationPause, kIdSimulationSingleStep,
                         kIdSimulationRunToRetract, kIdSimulationStop};
    const auto enable = [this](int id, bool on) { Item<QWidget>(id)->setEnabled(on); };
    if (busy) {
        for (int id : steps)
            enable(id, false);
        return;
    }
    const bool idle = !m_state;
    for (int id : {kIdSimulationPreviewToolpath, kIdSimulationPreviewAll, kIdSimulationPreviewVisible,
                   kIdSimulationResetPreview, kIdSimulationDeleteWaste, kIdSimulationSaveImage})
        enable(id, idle);
    // A rotary toolpath never gets a cursor: nothing to step.
    const bool steppable =
        m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex()) != nullptr && !CurrentIsRotary();
    // After stepping has reached the end, the two single steps stay off until the finished flag is
    // cleared, but Run may start the toolpath over.
    if (idle) {
        enable(kIdSimulationRun, steppable);
        enable(kIdSimulationPause, false);
        enable(kIdSimulationStop, false);
        enable(kIdSimulationSingleStep, steppable && !gSimulationFinished);
        enable(kIdSimulationRunToRetract, steppable && !gSimulationFinished);
        return;
    }
    enable(kIdSimulationRun, true);
    // Pause and Stop exclude each other: a run has to be paused before it can be stopped. Run
    // stays enabled during a run, where OnRun ignores it.
    enable(kIdSimulationPause, m_running);
    enable(kIdSimulationStop, !m_running);
    enable(kIdSimulationSingleStep, !m_running && !gSimulationFinished);
    enable(kIdSimulationRunToRetract, !m_running && !gSimulationFinished);
}

// Gives the document's simulation, making an uncut one if there is none, with the shading
// attached. It is null without a document or if the material cannot be made. The document owns the
// result, and MakeUncutSimulation can replace it, so the pointer is fetched again for each
// operation and not kept.
TolvaneSimulation* CSimulationForm::EnsureSimulation() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (!document)
        return nullptr;
    if (!document->HasSimulation() && !document->MakeUncutSimulation())
        return nullptr;
    TolvaneSimulation* simulation = document->GetSimulation();
    AttachShading(*simulation, m_toolpaths);
    return simulation;
}

void CSimulationForm::Redraw() {
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc(); document && document->GetSimulation())
        document->GetSimulation()->Redraw();
}

void CSimulationForm::ResetSimulationDisplay() {
    // Cleared before the checks, so the finished mark goes even when there is no simulation to
    // reset.
    gSimulationFinished = false;
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (!document || !document->HasSimulation())
        return;
    // The new material stands at the block's top for every Z origin (its heights run from the
    // block's bottom).
    if (!document->MakeUncutSimulation())
        return;
    // A tiled job previews the active tile alone.
    if (const mcDicedPanelManager* tiling = GetAppToolpathManager().GetDicedPanelManager(false))
        tiling->MaskOutsideActivePanel(document->GetSimulation()->Material());
    // While the form shows the shading, the new simulation took it uncut and painted.
    TolvaneSimulation& simulation = *document->GetSimulation();
    TolvaneSimulationShading& shading = GetAppSimulationShading();
    // With the form closed the shading is not following the simulation, so it is reset here to the
    // size of the new model. Otherwise it would still hold the marks of the earlier cuts.
    if (!shading.IsShown())
        shading.Reset(simulation.Model().GetNX(), simulation.Model().GetNY(), Shading(),
                      GetAppToolpathManager());
    simulation.SetTexture(shading.Image());
    simulation.Redraw();
}

// Cuts one toolpath into the material and marks what it changed. The heights are saved first, the
// toolpath is cut, and the cells whose heights differ from the copy are marked with the toolpath's
// slot. Without a copy nothing is cut, as the marks could not be worked out. False tells the
// callers that preview several toolpaths to stop.
bool CSimulationForm::PreviewToolpath(int index) {
    mcToolpath* toolpath = m_toolpaths.GetToolpath(index);
    TolvaneSimulation* simulation = EnsureSimulation();
    if (!toolpath || !simulation)
        return false;
    // The model manager keeps the heights before the cut (its copy is refilled, not remade).
    TolvaneModelManager& models = GetAppTolvaneCadDoc()->GetModelManager();
    if (!models.SaveSimulationCopy())
        return false;
    simulation->ShowTool({});
    EnableStepButtons(true);
    const bool cut = simulation->SimulateToolpath(*toolpath, GetAppMaterialBlock().IsInMM());
    EnableStepButtons(false);
    TolvaneSimulationShading& shading = GetAppSimulationShading();
    const int slot = toolpath->GetPreviewSlot();
    // Marking stands first in the condition, so it happens in every fill mode and a later change
    // to toolpath colours finds the marks. The slot is painted at once only in mode 2. This also
    // runs when the cut returned false, so whatever was cut until then is marked and shown.
    if (shading.MarkCutCells(models.GetSimulationCopy(), &simulation->Model(), slot) &&
        Shading().fillMode == 2)
        shading.PaintSlot(slot, toolpath->GetPreviewColour(), toolpath->IsPreviewColourSet(), Shading());
    simulation->Redraw();
    return cut;
}

void CSimulationForm::OnPreviewToolpath() {
    if (!EnsureSimulation())
        return;
    const int current = m_toolpaths.GetCurrentIndex();
    m_toolpaths.HideAllToolpaths();
    PreviewToolpath(current);
}

void CSimulationForm::OnPreviewAllToolpaths() {
    if (!EnsureSimulation())
        return;
    m_toolpaths.HideAllToolpaths();
    // The toolpaths are cut in list order into the same material, each on top of what the earlier
    // ones left. The first one that fails ends the series.
    for (int i = 0; i < m_toolpaths.GetCount(); ++i)
        if (!PreviewToolpath(i))
            break;
}

void CSimulationForm::OnPreviewVisibleToolpaths() {
    if (!EnsureSimulation())
        return;
    // The visible toolpaths are noted before HideAllToolpaths, which would leave none to find. Ids
    // are kept instead of indexes or pointers, so each toolpath is looked up afresh and one that
    // has gone in the meantime is skipped.
    std::vector<GUID> visible;
    for (int i = 0; i < m_toolpaths.GetCount(); ++i)
        if (const mcToolpath* toolpath = m_toolpaths.GetToolpath(i); toolpath && toolpath->IsVisible())
            visible.push_back(toolpath->GetId());
    if (visible.empty()) {
        utMessageBox(QStringLiteral("There are no visible toolpaths to preview"), MB_OK);
        return;
    }
    m_toolpaths.HideAllToolpaths();
    for (const GUID& id : visible) {
        mcToolpath* toolpath = m_toolpaths.FindToolpath(id);
        if (!toolpath)
            continue;
        // PreviewToolpath takes an index, so the toolpath's present place in the list is searched
        // for. A failed preview ends the whole series, not just this search.
        for (int i = 0; i < m_toolpaths.GetCount(); ++i)
            if (m_toolpaths.GetToolpath(i) == toolpath && !PreviewToolpath(i))
                return;
    }
}

void CSimulationForm::OnDeleteWasteMaterial() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (!document || !document->GetSimulation())
        return;
    document->GetSimulation()->DeleteWaste(GetAppMaterialBlock());
}

void CSimulationForm::OnSavePreviewImage() {
    // The 3D view's own "Save Shaded Image": it asks for the file and writes the next frame.
    m_host.SaveShadedImage();
}

void CSimulationForm::OnResetPreview() {
    // The cursor cuts into the material of the present simulation, so it has to go before that
    // simulation is replaced.
    ReleaseStepCursor();
    ResetSimulationDisplay();
    // If a run is still on, its next tick finds no cursor, ends the run and sets the buttons.
    if (!m_running)
        EnableStepButtons(false);
}

void CSimulationForm::OnTextureSelected() {
    DoDataExchange(true);
    const TolvaneTextureList& list = GetAppSimulationShading().Textures();
    int index = Shading().textureIndex;
    // Entries without a path are headings. If entry 3 is a heading, entry 4 is taken; a heading at
    // the very end falls back to 0, the solid colour. Index 0 is left out of the test, since it is
    // a valid choice of its own.
    if (index > 0 && index < list.Count() && list.PathOf(index).isEmpty()) {
        index = index + 1 < list.Count() ? index + 1 : 0; // a heading: the texture after it
        SetTextureIndex(index);
        Item<QComboBox>(kIdSimulationTextures)->setCurrentIndex(index);
    }
    UpdateControls();
    GetAppSimulationShading().PaintMaterialColours(Shading(), m_toolpaths, Shading().fillMode == 2);
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc(); document && document->HasSimulation())
        document->GetModelManager().ShowSimulationModel();
    Redraw();
}

void CSimulationForm::OnMaterialColourChosen(uint32_t colour) {
    Shading().materialColour = colour;
    UpdateControls();
    GetAppSimulationShading().PaintMaterialColours(Shading(), m_toolpaths, true);
    Redraw();
}

void CSimulationForm::OnFillColourChosen(uint32_t colour) {
    Shading().globalFillColour = colour;
    UpdateControls();
    Redraw();
}

void CSimulationForm::OnToolpathColourButton() {
    utMenuModel menu;
    menu.Add(kNoColourItem, QStringLiteral("No Color"));
    menu.Add(kMoreColoursItem, QStringLiteral("More Colors..."));
    auto* button = Item<utColourButton>(kIdSimulationToolpathColour);
    // The menu opens along the button's lower edge. Any result other than the two items, such as
    // closing the menu, changes nothing.
    const int chosen = utGetUiHooks().TrackPopupMenu(&menu, button->mapToGlobal(QPoint(0, button->height())));
    if (chosen == kNoColourItem) {
        OnToolpathColourChosen(mcToolpath::kNoPreviewColour);
        return;
    }
    // The chooser starts from the present colour, and the toolpath is changed only if the user
    // confirms.
    int colour = int(Shading().toolpathColour);
    if (chosen == kMoreColoursItem && utGetUiHooks().ChooseColour(button, &colour))
        OnToolpathColourChosen(uint32_t(colour));
}

void CSimulationForm::OnToolpathColourChosen(uint32_t colour) {
    // Remembered even when there is no current toolpath, since Set All takes its colour from here.
    Shading().toolpathColour = colour;
    Item<utColourButton>(kIdSimulationToolpathColour)->SetColour(FromColorRef(int(colour)));
    UpdateControls();
    mcToolpath* current = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    if (!current)
        return;
    current->SetPreviewColour(colour);
    // Having no colour is kept as a flag beside the value, and the painting is given both. Only
    // this toolpath's slot has to be repainted, and only when toolpath colours are on display.
    current->SetPreviewColourSet(colour != mcToolpath::kNoPreviewColour);
    if (Shading().fillMode == 2)
        GetAppSimulationShading().PaintSlot(current->GetPreviewSlot(), current->GetPreviewColour(),
                                            current->IsPreviewColourSet(), Shading());
    Redraw();
}

void CSimulationForm::OnFillModeChanged() {
    // Noted before DoDataExchange overwrites it. A click on the mode already chosen then causes a
    // redraw but no repainting of the cells.
    const int old = Shading().fillMode;
    DoDataExchange(true);
    UpdateControls();
    TolvaneSimulationShading& shading = GetAppSimulationShading();
    if (Shading().fillMode != old)
        PaintForFillMode(shading, m_toolpaths);
    Redraw();
}

void CSimulationForm::OnSetAllColours() {
    const uint32_t colour = Shading().toolpathColour;
    for (int i = 0; i < m_toolpaths.GetCount(); ++i)
        if (mcToolpath* toolpath = m_toolpaths.GetToolpath(i)) {
            toolpath->SetPreviewColour(colour);
            toolpath->SetPreviewColourSet(colour != mcToolpath::kNoPreviewColour);
        }
    // The fill mode is not tested, because the button is enabled only in toolpath colour mode. All
    // slots may have changed, so everything is painted rather than one slot.
    GetAppSimulationShading().PaintByToolpathColours(Shading(), m_toolpaths);
    Redraw();
}

void CSimulationForm::OnOptionChanged() {
    // No redraw is needed here. StepCursor reads the tool option at each step, so a change made
    // while a cursor is paused shows with the next step.
    DoDataExchange(true);
    UpdateControls();
}

// Does one of three things. During a run it is ignored; with a paused cursor it acts as Stop and
// leaves the form open, so a second click is needed to close; otherwise it closes the form unless
// the application is working.
void CSimulationForm::OnClose() {
    if (m_running)
        return;
    if (m_state) {
        OnStop();
        return;
    }
    if (IsAppWorking())
        return;
    m_host.CloseToolpathForm();
}

// ---- Step controller ----------------------------------------------------------------------------

void CSimulationForm::ReleaseStepCursor() {
    // The state was built with a pointer to the output, so it is released first. The nil id and
    // serial 0 belong to the empty cursor. m_running is not touched: a caller that ends a run has
    // to clear it itself.
    m_state.reset();
    m_output.reset();
    m_pauseRequest = false;
    utUuidCreateNil(&m_cursorToolpath);
    m_cursorSimulation = 0;
}

// The cursor may go on only if its toolpath is still the current one and the document still has
// the simulation it was made for. The serial tells a new simulation from the old one, which a
// pointer could not do reliably. A mismatch releases the cursor, so after false there is none and
// PrepareStepCursor may start anew.
bool CSimulationForm::IsStepCursorCurrent() {
    const TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    const mcToolpath* current = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    if (m_state && m_output && current && utUuidEqual(&current->GetId(), &m_cursorToolpath) && document &&
        document->GetSimulation() && document->GetSimulation()->Serial() == m_cursorSimulation)
        return true;
    ReleaseStepCursor();
    return false;
}

// Builds a cursor at the start of the current toolpath, on the material as it stands now, cuts
// included. The output and the state are kept in locals until every check has passed, so a failure
// leaves the form without a cursor and not with half of one.
bool CSimulationForm::PrepareStepCursor() {
    ReleaseStepCursor();
    TolvaneSimulation* simulation = EnsureSimulation();
    mcToolpath* toolpath = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    if (!simulation || !toolpath || !toolpath->GetTool())
        return false;
    m_toolpaths.HideAllToolpaths();
    const mcMaterialBlock& block = GetAppMaterialBlock();
    mcSimulationOptions options;
    options.job = utJobContext::InUnits(block.IsInMM());
    options.diagnostics = &utDefaultDiagnosticSink();
    options.animate = true; // cut move by move, not in batches
    options.showTool = Shading().drawTool;
    options.cuttingThreads = 1;
    auto output =
        std::make_unique<mcSimulationPostProcessor>(*toolpath, simulation->Material(), nullptr, options);
    // The state keeps working with the raw pointer after the output moves into its member, since
    // moving a unique_ptr does not move the object.
    auto state = std::make_unique<mcToolpathOutputState>(toolpath, output.get(), options.job, block);
    if (output->IsFailed() || state->HasFailed() || !output->BeginOutput(&state->info, toolpath, nullptr))
        return false;
    m_output = std::move(output);
    m_state = std::move(state);
    m_cursorToolpath = toolpath->GetId();
    m_cursorSimulation = simulation->Serial();
    m_pauseRequest = false;
    // The simulation output of a step cursor counts as work for its whole life, which disables
    // the panes; the form's own pane stays usable, or Pause and Stop could not be reached.
    m_host.EnableWindows(true);
    return true;
}

// Lets the toolpath put out its next portion of moves and shows what they cut. The state remembers
// how far the output has come, so each call goes on where the last one stopped, and runMode says
// how far this one goes. When it returns true the cursor still exists and its status can be read;
// when it returns false there is no cursor left.
bool CSimulationForm::StepCursor(int runMode) {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    mcToolpath* toolpath = m_toolpaths.FindToolpath(m_cursorToolpath);
    if (!IsStepCursorCurrent() || !toolpath)
        return false;
    TolvaneSimulation* simulation = document->GetSimulation();
    TolvaneSimulationShading& shading = GetAppSimulationShading();
    // The cells cut by this step can be found only by comparing with the heights before it, so the
    // model is copied at each step. Without shading there is nothing to mark and the copy is
    // saved.
    std::unique_ptr<cmMeshModel> before = shading.Exists() ? simulation->Model().Clone(true) : nullptr;
    m_state->runMode = runMode;
    // Set back at each call, because the state lives on between steps and would otherwise carry
    // over the last step's count.
    m_state->stepBudget = 0;
    if (!toolpath->OutputMoves(m_output.get(), m_state.get())) {
        ReleaseStepCursor();
        return false;
    }
    const int slot = toolpath->GetPreviewSlot();
    if (before && shading.MarkCutCells(before.get(), &simulation->Model(), slot) && Shading().fillMode == 2)
        shading.PaintSlot(slot, toolpath->GetPreviewColour(), toolpath->IsPreviewColourSet(), Shading());
    // The cutter stands where the step stopped until the next preview or reset.
    simulation->ShowTool(Shading().drawTool ? m_output->ToolOutlineAtLastPoint() : std::vector<gePoint3>{});
    simulation->Redraw();
    return true;
}

// The proper end of a toolpath that has put out all its moves: the output is closed before it is
// released. Stop and failed steps call ReleaseStepCursor alone. After a failed step in a run the
// output is already gone, hence the test.
void CSimulationForm::EndStepCursor() {
    if (m_output)
        m_output->EndOutput();
    ReleaseStepCursor();
}

// Starts the current toolpath, or resumes a cursor left by Pause or by single steps from where it
// stands. A click during a run does nothing.
void CSimulationForm::OnRun() {
    if (m_running)
        return;
    if (!IsStepCursorCurrent() && !PrepareStepCursor())
        return;
    // A request left from before must not pause the new run on its first tick. m_running is set
    // before the buttons are, since they depend on it.
    m_pauseRequest = false;
    m_running = true;
    EnableStepButtons(false);
    m_runTimer.start();
}

// Does one step of a run and returns to the event loop, so the window stays alive between steps.
// The run ends when the toolpath is finished or a step fails; a pause request is honoured before
// the next step begins, never in the middle of one.
void CSimulationForm::OnRunTick() {
    if (!m_running) {
        m_runTimer.stop();
        return;
    }
    if (m_pauseRequest) { // the cursor stays for resuming
        m_running = false;
        m_runTimer.stop();
        m_pauseRequest = false;
        EnableStepButtons(false);
        return;
    }
    const bool stepped = StepCursor(mcToolpathOutputState::kRunStepBudget);
    // Moves are left, and the timer, which is still running, brings the next tick.
    if (stepped && m_state && m_state->status != mcToolpathOutputState::kFinished)
        return;
    m_running = false;
    m_runTimer.stop();
    EndStepCursor(); // the end of a Run sets no finished flag
    EnableStepButtons(false);
}

void CSimulationForm::OnPause() {
    // Only a request: the step in progress is completed, and the next tick stops the timer and
    // keeps the cursor. Until then all step buttons are off.
    m_pauseRequest = true;
    EnableStepButtons(true);
}

void CSimulationForm::OnSingleStep() {
    // m_stepping keeps out a second click that arrives while a step is still cutting, which would
    // otherwise work on the same cursor.
    if (m_running || m_stepping)
        return;
    if (!IsStepCursorCurrent() && !PrepareStepCursor())
        return;
    m_stepping = true;
    // The status may be read without testing m_state, because StepCursor returns true only while
    // the cursor exists.
    if (StepCursor(mcToolpathOutputState::kRunStepBudget) &&
        m_state->status == mcToolpathOutputState::kFinished) {
        EndStepCursor();
        // Set before the buttons are updated, so that both single steps are switched off at the
        // end of the toolpath.
        gSimulationFinished = true;
    }
    m_stepping = false;
    EnableStepButtons(false);
}

void CSimulationForm::OnRunToRetract() {
    if (m_running)
        return;
    if (!IsStepCursorCurrent() && !PrepareStepCursor())
        return;
    // The step buttons are off while the cut is made. If moves are left afterwards, the cursor
    // stays and the form looks paused: Run, Stop and further steps are offered.
    EnableStepButtons(true);
    if (StepCursor(mcToolpathOutputState::kRunOneCut) &&
        m_state->status == mcToolpathOutputState::kFinished) {
        EndStepCursor();
        gSimulationFinished = true;
    }
    EnableStepButtons(false);
}

// Gives up a paused cursor but leaves the material as cut so far. The next Run starts the toolpath
// from its beginning on that material; only Reset Preview brings back the uncut block.
void CSimulationForm::OnStop() {
    if (m_running)
        return;
    ReleaseStepCursor();
    EnableStepButtons(false);
}
