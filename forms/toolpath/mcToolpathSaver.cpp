/*
 * Common part of the forms that save toolpaths: it lets the user pick a post-processor and a
 * destination and sends the output there. The selection lives in the shared mcPostProcessorList,
 * while m_rows ties the combo box rows to its entries. OnSave picks the route (printer queue,
 * direct output, file handed to a program, or plain file), and each one writes through
 * RunPostProcessor. Derived forms supply the choice of toolpaths, the permission to save and the
 * wrapping data. CreateSaverControls must have run before OnInitDialog, which fills the controls.
 */
#include "forms/toolpath/mcToolpathSaver.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcOutputDelivery.h"
#include "machining/mcPostProcessorList.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcSaverTexts.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utJobContext.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {
QString ToolpathsSection() {
    return QString::fromLatin1(kToolpathsSection);
}

// The programs the user allowed a definition to start, in the settings: one value per answer
// key (a hash of the definition, its command file and the program).
constexpr const char* kApprovedProgramsSection = "ApprovedPrograms";

// Remembers approvals between sessions. A key that was never stored reads as false, so an unknown
// program counts as not approved. Since the key is a hash that covers the definition and its
// command file, a change to either leads to a new key and the old approval no longer applies.
class SettingsProgramApprovals final : public mcProgramApprovals {
public:
    bool IsApproved(const QString& key) const override {
        return utGetProfileBool(QString::fromLatin1(kApprovedProgramsSection), key, false);
    }
    void Approve(const QString& key) override {
        utWriteProfileBool(QString::fromLatin1(kApprovedProgramsSection), key, true);
    }
};
} // namespace

mcToolpathSaver::mcToolpathSaver(mcToolpathManager& toolpaths, mcToolpathSaverOptions options)
    : m_toolpaths(toolpaths), m_options(std::move(options)) {
    // A form that outputs only to a device starts with the flag on and does not read the setting;
    // for the others the member's present value is the fallback.
    m_outputToDevice =
        m_options.deviceOnly ||
        utGetProfileBool(ToolpathsSection(), QStringLiteral("OutputToDevice"), m_outputToDevice);
}

mcToolpathSaver::~mcToolpathSaver() = default;

// Builds the controls into the layout and parent given by the derived form, which can put its own
// controls above or below them.
void mcToolpathSaver::CreateSaverControls(QVBoxLayout* layout, QWidget* parent) {
    auto* grid = new QGridLayout;
    auto* label = Add(kIdPostLabel, new QLabel(QStringLiteral("Post Processor"), parent));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    grid->addWidget(label, 0, 0, 1, 3);
    m_postList = Add(kIdPostList, new QComboBox(parent));
    grid->addWidget(m_postList, 1, 0, 1, 3);
    m_tiled = Add(kIdOutputTiled, new QCheckBox(QStringLiteral("Output Tiled Toolpaths"), parent));
    grid->addWidget(m_tiled, 2, 0, 1, 3);
    m_toDevice = Add(kIdOutputToDevice, new QCheckBox(QStringLiteral("Output direct to machine"), parent));
    grid->addWidget(m_toDevice, 3, 0, 1, 3);
    m_driverLabel = Add(kIdDriverLabel, new QLabel(QStringLiteral("Driver:"), parent));
    grid->addWidget(m_driverLabel, 4, 0);
    m_deviceName = Add(kIdDeviceName, new QLabel(parent));
    grid->addWidget(m_deviceName, 4, 1);
    m_chooseDevice = Add(kIdChooseDevice, new utTaskPanelButton(QStringLiteral("..."), parent));
    grid->addWidget(m_chooseDevice, 4, 2);
    m_save = Add(kIdSaveButton, new utTaskPanelButton(mcSaverText(kTextSaveToolpaths), parent));
    grid->addWidget(m_save, 5, 0, 1, 3);
    layout->addLayout(grid);

    // activated is emitted only when the user picks a row, so FillPostList can clear, fill and
    // select without running OnPostChanged.
    connect(m_postList, &QComboBox::activated, this, [this] { OnPostChanged(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveButton(); });
    connect(m_toDevice, &QCheckBox::clicked, this, [this](bool on) { SetOutputToDevice(on); });
    connect(m_chooseDevice, &QPushButton::clicked, this, [this] { OnChooseDevice(); });
    connect(m_tiled, &QCheckBox::clicked, this, [this] { OnTileToggled(); });
}

// The list is filled first because the device controls depend on the selected post-processor.
// UpdateDeviceControls comes last, since it reads the flag and device name set just before and may
// switch the box off again.
bool mcToolpathSaver::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    FillPostList();
    if (!m_options.deviceOnly) {
        // Read again although the constructor did so, to pick up a value stored between creating
        // and showing the form.
        m_outputToDevice =
            utGetProfileBool(ToolpathsSection(), QStringLiteral("OutputToDevice"), m_outputToDevice);
        // A device name or driver given in the options takes precedence; the stored one only fills
        // a gap.
        if (m_options.deviceName.isEmpty())
            m_options.deviceName = utGetProfileString(ToolpathsSection(), QStringLiteral("OutputDeviceName"),
                                                      m_options.deviceName);
        if (m_options.deviceDriver.isEmpty())
            m_options.deviceDriver = utGetProfileString(
                ToolpathsSection(), QStringLiteral("OutputDeviceDriver"), m_options.deviceDriver);
    }
    m_tiled->setVisible(m_options.showTiling);
    m_deviceName->setText(m_options.deviceName);
    m_toDevice->setChecked(m_outputToDevice);
    InitTileCheck();
    UpdateDeviceControls();
    return true;
}

// Sets the starting state of tiling. With no manager or at most one tile there is nothing to
// split, so the box is cleared and disabled. With more tiles, tiling is switched on when the form
// opens, unless the user prefers to keep a wrapped job.
void mcToolpathSaver::InitTileCheck() {
    if (!m_options.showTiling)
        return;
    mcDicedPanelManager* manager = m_toolpaths.GetDicedPanelManager(false);
    if (!manager || manager->GetTileCount() <= 1) {
        m_tiled->setChecked(false);
        m_tiled->setEnabled(false);
        return;
    }
    // Tiles are cut flat: a wrapped job either goes flat or is saved untiled.
    if (GetRotaryWrapping().IsOn()) {
        // Any answer but Yes keeps the wrapping and turns tiling off. Yes removes the wrapping
        // from the job itself, so the 3D view has to be redrawn.
        if (utMessageBoxWnd(this, mcSaverText(kTextTilingNeedsFlat), MB_YESNO) != IDYES) {
            manager->SetTileToolpaths(false);
            m_tiled->setChecked(false);
            m_tiled->setEnabled(false);
            return;
        }
        ResetRotaryWrapping();
        RedrawApp3dView();
    }
    manager->SetTileToolpaths(true);
    m_tiled->setChecked(true);
    m_tiled->setEnabled(true);
}

// Carries the picked row into the shared list. Nothing is done in the other direction, for a fixed
// post-processor or before the combo box exists.
void mcToolpathSaver::DoDataExchange(bool saveAndValidate) {
    if (!saveAndValidate || IsFixedPost() || !m_postList)
        return;
    const int row = m_postList->currentIndex();
    // A row is not an entry index once a filter is set: if entries 1 and 4 match, m_rows is {1, 4}
    // and row 1 selects entry 4.
    if (row >= 0 && row < int(m_rows.size()))
        mcPostProcessorList::Instance().SetSelectedIndex(m_rows[size_t(row)]);
}

// The file name must contain every filter word, in any case and order; without filter words each
// post-processor matches.
bool mcToolpathSaver::MatchesFilter(const mcPostPInfo& post) const {
    for (const QString& word : m_options.filterWords)
        if (!post.fileName.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

// Rebuilds the combo box and m_rows together; they must stay the same length and in the same
// order, because DoDataExchange uses the row as an index into m_rows.
void mcToolpathSaver::FillPostList() {
    mcPostProcessorList& list = mcPostProcessorList::Instance();
    m_postList->clear();
    m_rows.clear();
    const std::vector<mcPostPInfo>& entries = list.GetEntries();
    if (IsFixedPost()) {
        if (const mcPostPInfo* post = GetSelectedPost()) {
            // Moves the shared selection to the fixed post-processor's entry before m_rows records
            // it, so that code reading the shared index works with the same one.
            list.SetSelectedIndex(list.FindByDefinitionPath(post->definitionPath));
            m_postList->addItem(post->name);
            m_rows.push_back(list.GetSelectedIndex());
            m_postList->setCurrentIndex(0);
        }
        return;
    }
    // Unless a post was chosen, a job's default post writes in the job's units.
    const mcMaterialBlock* block = m_toolpaths.GetMaterialBlock();
    list.SelectDefaultForJob((block ? *block : GetAppMaterialBlock()).IsInMM());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!MatchesFilter(entries[i]))
            continue;
        m_postList->addItem(entries[i].name);
        m_rows.push_back(int(i));
    }
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == list.GetSelectedIndex())
            m_postList->setCurrentIndex(int(row));
}

const mcPostPInfo* mcToolpathSaver::GetSelectedPost() const {
    return mcPostProcessorList::Instance().GetSelectedPost();
}

// The default refuses every wrapping post-processor. A form that can ask for the cylinder
// overrides this, fills info and returns true to let the save go on.
bool mcToolpathSaver::PrepareWrapping(bool, mcToolpathOutputInfo&) {
    utMessageBoxWnd(this, QString::fromLatin1(kPostNotSupportedText), MB_OK);
    return false;
}

// The picked row is stored first, because both updates that follow read the shared selection.
void mcToolpathSaver::OnPostChanged() {
    if (!IsFixedPost())
        UpdateData(true);
    UpdateControls();
    UpdateDeviceControls();
}

// Adapts the device controls to the selected post-processor, which may print directly, output
// directly in its own way, or do neither.
void mcToolpathSaver::UpdateDeviceControls() {
    mcPostProcessorList& list = mcPostProcessorList::Instance();
    // Pulls a stale index back into range: with 3 entries, index 5 becomes 2. An empty list gives
    // -1, and the next test leaves the controls as they are.
    if (list.GetSelectedIndex() >= list.GetCount())
        list.SetSelectedIndex(list.GetCount() - 1);
    if (list.GetSelectedIndex() < 0)
        return;
    m_toDevice->setVisible(!m_options.deviceOnly);
    // Set on every pass, because the button is hidden further down for a directOutput
    // post-processor and has to return when another is picked.
    m_chooseDevice->setVisible(!m_options.deviceOnly);
    if (m_options.deviceOnly)
        m_toDevice->setChecked(true);
    const mcPostPInfo* post = GetSelectedPost();
    if (!post || (!post->printDirect && !post->directOutput)) {
        // The flag is cleared as well as the box, so that OnSave does not take a device route this
        // post-processor lacks.
        m_outputToDevice = false;
        m_toDevice->setChecked(false);
        for (QWidget* control : {static_cast<QWidget*>(m_toDevice), static_cast<QWidget*>(m_driverLabel),
                                 static_cast<QWidget*>(m_deviceName), static_cast<QWidget*>(m_chooseDevice)})
            control->setEnabled(false);
        m_save->setText(mcSaverText(kTextSaveToolpaths));
        return;
    }
    // The button wording follows the flag only once a device name is known.
    if (!m_options.deviceName.isEmpty())
        m_save->setText(mcSaverText(m_outputToDevice ? kTextOutputToolpaths : kTextSaveToolpaths));
    m_driverLabel->show();
    m_deviceName->show();
    m_toDevice->setEnabled(true);
    // Asks CanSave rather than simply enabling, so that a refusal by the derived form is not
    // undone here.
    m_save->setEnabled(CanSave());
    m_driverLabel->setEnabled(m_outputToDevice);
    m_deviceName->setEnabled(m_outputToDevice);
    if (post->printDirect) {
        m_chooseDevice->setEnabled(m_outputToDevice);
        return;
    }
    // There is no printer to choose for this kind of output. Hiding the button also matters to
    // OnSave: unless the form is device-only, a hidden button rules out the printer route, and the
    // output goes on to mcSendToolpathToMachine.
    m_chooseDevice->hide();
    // Shows the part before the first bar: "a|b" gives "a", and a text without a bar is shown
    // whole.
    m_deviceName->setText(post->directOutputText.section(QLatin1Char('|'), 0, 0));
}

// Without visibleOnly this is the current toolpath, whether it is visible or not. Null means there
// is nothing to save.
mcToolpath* mcToolpathSaver::GetFirstToolpath(bool visibleOnly) const {
    if (m_toolpaths.GetCount() == 0)
        return nullptr;
    if (!visibleOnly)
        return m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    for (int i = 0; i < m_toolpaths.GetCount(); ++i)
        if (m_toolpaths.GetToolpath(i)->IsVisible())
            return m_toolpaths.GetToolpath(i);
    return nullptr;
}

// Continues the walk begun by GetFirstToolpath. In single mode it ends at once, so callers can use
// one loop for both modes.
mcToolpath* mcToolpathSaver::GetNextToolpath(const mcToolpath* toolpath, bool visibleOnly) const {
    if (!visibleOnly)
        return nullptr;
    // The i > 0 test ends the walk for a toolpath that is not in the list: an index of -1 makes i
    // 0, where the search would otherwise start again from the beginning.
    for (int i = m_toolpaths.GetToolpathIndex(toolpath) + 1; i > 0 && i < m_toolpaths.GetCount(); ++i)
        if (m_toolpaths.GetToolpath(i)->IsVisible())
            return m_toolpaths.GetToolpath(i);
    return nullptr;
}

bool mcToolpathSaver::RunPostProcessor(const QString& path, const mcPostPInfo& post, bool visibleOnly,
                                       mcToolpathOutputInfo& info) {
    mcToolpathSelection selection;
    // The writer receives all toolpaths and the current index; which of them are written is
    // settled by the visibleOnly flag passed to SaveToFile.
    for (int i = 0; i < m_toolpaths.GetCount(); ++i)
        selection.toolpaths.push_back(m_toolpaths.GetToolpath(i));
    selection.currentIndex = m_toolpaths.GetCurrentIndex();
    // The job's own block and units place the heights, whatever job the application shows.
    const mcMaterialBlock* block = m_toolpaths.GetMaterialBlock();
    // The open job's file names the output for the scripts ("FileName", "FilePath").
    const auto* document = dynamic_cast<const TolvaneCadDoc*>(GetAppCadDocument());
    mcToolpathWriter writer(
        selection, GetAppPostParameters(), m_options.parameters, m_toolpaths.GetDicedPanelManager(false),
        document ? document->GetPathName() : QString(), block ? *block : GetAppMaterialBlock());
    writer.SetDiagnostics(&utDefaultDiagnosticSink());
    // Written off the GUI thread: the window answers while a long program is written.  The file
    // is whole or not there at all, so a save that ran to its end counts even after Cancel.
    bool saved = false;
    // The work refers to writer, info and saved by reference, so it has to be finished before this
    // method returns.
    utBackgroundWork::Run(QStringLiteral("Saving toolpaths ..."),
                          [&] { saved = writer.SaveToFile(path, post, visibleOnly, info); });
    return saved;
}

// Stores the choices, then tries the routes in order: the printer queue if a device is ready,
// otherwise a file name is asked for and the output goes to the machine, through a program or
// straight to the file. Wrapping is settled before the file dialog, so a refusal there ends the
// save before a name is asked for.
void mcToolpathSaver::OnSave() {
    if (!CanSave())
        return;
    mcPostProcessorList& list = mcPostProcessorList::Instance();
    const bool visibleOnly = IsOutputVisibleToolpaths();
    // Stored before any dialog, so the chosen post-processor and options are remembered even if
    // the user cancels the save.
    utWriteProfileInt(ToolpathsSection(), QStringLiteral("DefaultPP_Index"), list.GetSelectedIndex());
    utWriteProfileBool(ToolpathsSection(), QStringLiteral("OutputVisibleToolpaths"), visibleOnly);
    if (!m_options.deviceOnly)
        utWriteProfileBool(ToolpathsSection(), QStringLiteral("OutputToDevice"), m_outputToDevice);
    const mcPostPInfo* selected = GetSelectedPost();
    if (!selected)
        return;
    // A copy, because the dialogs and the write callback below use it for the rest of the save,
    // while the pointer leads into the shared list.
    const mcPostPInfo post = *selected;
    utWriteProfileString(ToolpathsSection(), QStringLiteral("DefaultPP_Name"), post.name);
    mcToolpath* first = GetFirstToolpath(visibleOnly);
    if (!first)
        return;
    // The printer route needs both name and driver, and a chooser that is enabled and not hidden.
    // A device-only form hides its chooser, so that last condition is waived for it.
    const bool deviceReady =
        m_outputToDevice && !m_options.deviceName.isEmpty() && !m_options.deviceDriver.isEmpty() &&
        (m_options.deviceOnly || (m_chooseDevice->isEnabled() && !m_chooseDevice->isHidden()));
    if (deviceReady) {
        OutputToDevice(visibleOnly); // reports its own failure
        return;
    }
    // A device-only form has no file to fall back on, so saving ends here with the button
    // disabled.
    if (m_options.deviceOnly) {
        m_save->setEnabled(false);
        return;
    }
    m_save->setEnabled(true);

    mcToolpathOutputInfo info;
    // If a post-processor has both flags set, X is the axis wrapped. info must be filled at this
    // point, because the write callback passes it to the writer.
    if ((post.wrapX || post.wrapY) && !PrepareWrapping(post.wrapX, info))
        return;

    utFileDialogOptions dialog;
    dialog.mode = utFileDialogOptions::Mode::Save;
    dialog.fileName = mcToolpathWriter::MakeDefaultFileName(first->GetName());
    dialog.filter = QStringLiteral("%1 (*.%2)").arg(post.name, post.extension);
    dialog.defaultSuffix = post.extension;
    // Machine files go where the last ones went; the first beside the job they come from, unless
    // that folder cannot take them (a sample job of the installed program folder).
    dialog.folder = utLastFileFolder(utFileKind::kToolpaths);
    const auto* document = dynamic_cast<const TolvaneCadDoc*>(GetAppCadDocument());
    if (dialog.folder.isEmpty() && document && !document->GetPathName().isEmpty()) {
        const QFileInfo jobFolder(QFileInfo(document->GetPathName()).absolutePath());
        if (jobFolder.isDir() && jobFolder.isWritable())
            dialog.folder = jobFolder.absoluteFilePath();
    }
    const QString path = utChooseFile(this, utFileKind::kToolpaths, dialog);
    if (path.isEmpty())
        return;
    // The deliveries report their own failures, naming the program or target involved.
    const mcWriteOutput write = [this, &post, visibleOnly, &info](const QString& target) {
        return RunPostProcessor(target, post, visibleOnly, info);
    };
    // Direct output comes before runProgram: a post-processor with both goes to the machine while
    // the device box is ticked, and through the program when it is not.
    if (m_outputToDevice && post.directOutput) {
        mcDirectOutputRequest request;
        request.path = path;
        request.post = post;
        request.writeOutput = write;
        request.controllers = m_controllers;
        // Lets the delivery turn device output off; going through SetOutputToDevice keeps the
        // flag, the box and the button text in step.
        request.switchOffDeviceOutput = [this] { SetOutputToDevice(false); };
        request.diagnostics = &utDefaultDiagnosticSink();
        // The request holds only a pointer to this local object, so it must stay alive until the
        // delivery call returns.
        SettingsProgramApprovals approvals;
        request.approvals = &approvals;
        mcSendToolpathToMachine(request);
    } else if (post.runProgram) {
        mcRunAfterRequest request;
        request.chosenPath = path;
        request.post = post;
        request.writeOutput = write;
        request.diagnostics = &utDefaultDiagnosticSink();
        SettingsProgramApprovals approvals;
        request.approvals = &approvals;
        mcOutputToFileViaExe(request);
    } else {
        write(path);
    }
}

// Called from the box and from a delivery, so it sets the box itself; setChecked does not emit
// clicked and therefore does not lead back here. The device rules run last and may clear the flag
// again.
void mcToolpathSaver::SetOutputToDevice(bool on) {
    m_outputToDevice = on;
    if (m_toDevice)
        m_toDevice->setChecked(on);
    UpdateControls();
    UpdateDeviceControls();
}

void mcToolpathSaver::OnChooseDevice() {
    const QStringList printers = mcListPrinters();
    if (printers.isEmpty())
        return;
    QMenu menu(this);
    // Each item carries its position plus one, leaving 0 free for a menu closed without a choice:
    // of three printers, the second returns 2 and is read back as printers[1].
    for (int i = 0; i < printers.size(); ++i)
        menu.addAction(printers[i])->setData(i + 1);
    const int chosen = utGetUiHooks().TrackPopupMenu(&menu, m_chooseDevice->mapToGlobal(QPoint(0, 0)));
    if (chosen < 1 || chosen > printers.size())
        return;
    // Raw output goes straight to the queue: the queue is the device and its driver.
    m_options.deviceName = printers[chosen - 1];
    m_options.deviceDriver = printers[chosen - 1];
    // Stored at once rather than on saving, so the choice is kept even if nothing is saved
    // afterwards.
    utWriteProfileString(ToolpathsSection(), QStringLiteral("OutputDeviceName"), m_options.deviceName);
    utWriteProfileString(ToolpathsSection(), QStringLiteral("OutputDeviceDriver"), m_options.deviceDriver);
    m_deviceName->setText(m_options.deviceName);
    m_toDevice->setEnabled(true);
}

// Prints under the first toolpath's name. False means that there was nothing to send or that the
// output failed.
bool mcToolpathSaver::OutputToDevice(bool visibleOnly) {
    const mcPostPInfo* selected = GetSelectedPost();
    const mcToolpath* first = GetFirstToolpath(visibleOnly);
    if (!selected || !first)
        return false;
    const mcPostPInfo post = *selected;
    mcToolpathOutputInfo info;
    mcDeviceOutputRequest request;
    request.documentName = first->GetName();
    request.printer = m_options.deviceName;
    request.diagnostics = &utDefaultDiagnosticSink();
    // The callback refers to post and info in this call, so it is valid only until
    // mcOutputToDevice returns.
    request.writeOutput = [this, &post, visibleOnly, &info](const QString& path) {
        return RunPostProcessor(path, post, visibleOnly, info);
    };
    return mcOutputToDevice(request).ok;
}

// Brings the box into line with the manager without changing the manager. Wrapping clears and
// disables the box, but the manager keeps its own tiling flag. A null manager is treated like a
// single tile.
void mcToolpathSaver::UpdateTileCheck(mcDicedPanelManager* manager) {
    if (!m_options.showTiling || !m_tiled)
        return;
    const bool wrapped = GetRotaryWrapping().IsOn();
    if (manager && manager->GetTileCount() > 1) {
        m_tiled->setChecked(manager->IsTileToolpaths() && !wrapped);
        m_tiled->setEnabled(!wrapped);
    } else {
        m_tiled->setChecked(false);
        m_tiled->setEnabled(false);
    }
}

// Goes by the manager's flag, not by the box, which the click has already flipped; UpdateTileCheck
// then sets the box to what the manager reports.
void mcToolpathSaver::OnTileToggled() {
    mcDicedPanelManager* manager = m_toolpaths.GetDicedPanelManager(false);
    if (!manager)
        return;
    if (manager->IsTileToolpaths()) {
        utMessageBoxWnd(this, mcSaverText(kTextTilingOffWarning), MB_OK);
        manager->SetTileToolpaths(false);
    } else {
        manager->SetTileToolpaths(true);
    }
    UpdateTileCheck(manager);
}

void mcToolpathSaver::OnDicedPanelManagerCreated(mcDicedPanelManager* manager) {
    UpdateTileCheck(manager);
}

// Clears the box without using the manager passed in, since that object is going away.
void mcToolpathSaver::OnDicedPanelManagerDeleted(mcDicedPanelManager*) {
    if (m_options.showTiling && m_tiled) {
        m_tiled->setChecked(false);
        m_tiled->setEnabled(false);
    }
}

void mcToolpathSaver::OnDicedPanelsChanged(mcDicedPanelManager* manager) {
    UpdateTileCheck(manager);
}

void mcToolpathSaver::OnTileToolpathsChanged(mcDicedPanelManager* manager) {
    UpdateTileCheck(manager);
}
