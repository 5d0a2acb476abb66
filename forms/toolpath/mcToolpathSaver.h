#pragma once
// The form base that turns toolpaths into machine files: it offers the loaded post-processors
// (combo 1505), runs the chosen one over the current toolpath or over every visible toolpath
// (one file per tile when the job is tiled) and writes the file through mcToolpathWriter, which
// never touches the chosen file unless the whole output succeeded.  The settings of section
// "Toolpaths" (post-processor, output to device, visible toolpaths) are written on each save.
// Subclasses say whether saving is possible now, which toolpaths go out, and how wrapping is
// set up for a post-processor that wraps an axis.
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMachineController.h"
#include "machining/mcPostPInfo.h"
#include "util/gui/utTaskPanelDlg.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class mcToolpathManager;
class mcToolpathOutputInfo;
class mcToolpath;
class utParameterList;

enum mcToolpathSaverControl : int {
    kIdOutputTiled = 1000,
    kIdSaveButton = 1063,
    kIdPostList = 1505,
    kIdPostLabel = 1506,
    kIdOutputToDevice = 1507,
    kIdDriverLabel = 1508,
    kIdDeviceName = 1509,
    kIdChooseDevice = 1510,
};

struct mcToolpathSaverOptions {
    bool deviceOnly = false;
    QString deviceName;
    QString deviceDriver;
    // Only definitions whose file name holds every word (case ignored) are offered.
    QStringList filterWords;
    // Merged into the values scripts read before each output; not owned, may be null.
    const utParameterList* parameters = nullptr;
    // The "Output Tiled Toolpaths" check box is shown.
    bool showTiling = false;
};

inline constexpr const char* kPostNotSupportedText = "ERROR: selected post processor is NOT supported";

class mcToolpathSaver : public utTaskPanelDlg, public mcDicedPanelMonitor {
    Q_OBJECT
public:
    mcToolpathSaver(mcToolpathManager& toolpaths, mcToolpathSaverOptions options);
    ~mcToolpathSaver() override;

    // The slots of the saver, in their order.
    virtual bool IsOutputVisibleToolpaths() const { return false; }
    virtual bool CanSave() const = 0;
    // Fills the info's wrap diameter and Z offset; false stops the save.
    virtual bool PrepareWrapping(bool wrapX, mcToolpathOutputInfo& info);
    // The entry at the selected index; null outside the list.
    virtual const mcPostPInfo* GetSelectedPost() const;
    virtual bool IsFixedPost() const { return false; }

    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

    // Without visibleOnly the current toolpath; with it the first visible one.
    mcToolpath* GetFirstToolpath(bool visibleOnly) const;
    mcToolpath* GetNextToolpath(const mcToolpath* toolpath, bool visibleOnly) const;

    // Writes the chosen toolpaths through the post into `path`; false (reported) on failure.
    bool RunPostProcessor(const QString& path, const mcPostPInfo& post, bool visibleOnly,
                          mcToolpathOutputInfo& info);

    // "Save Toolpath(s) ..." (1063): a file, or delivery by the post-processor's DIRECT_OUTPUT
    // or RUN_EXE_AFTER, or raw to the chosen printer.
    void OnSave();
    // "..." (1510): picks the printer raw output goes to; no printers is not an error.
    void OnChooseDevice();
    // Spools the chosen toolpaths raw to the device; false (reported) when it cannot.
    bool OutputToDevice(bool visibleOnly);
    // How the machine-control program is reached (null: this platform's).
    void SetControllerFactory(mcMachineControllerFactory factory) { m_controllers = std::move(factory); }
    bool IsOutputToDevice() const { return m_outputToDevice; }
    void SetOutputToDevice(bool on);
    void OnPostChanged();
    void UpdateDeviceControls();

    mcToolpathManager& GetToolpathManager() const { return m_toolpaths; }

    void OnDicedPanelManagerCreated(mcDicedPanelManager* manager) override;
    void OnDicedPanelManagerDeleted(mcDicedPanelManager* manager) override;
    void OnDicedPanelsChanged(mcDicedPanelManager* manager) override;
    void OnTileToolpathsChanged(mcDicedPanelManager* manager) override;

protected:
    // The save button (1063) runs this; a form that must prepare its toolpath first overrides it.
    virtual void OnSaveButton() { OnSave(); }
    // The saver's controls, placed in `layout`.
    void CreateSaverControls(QVBoxLayout* layout, QWidget* parent);
    void FillPostList();

private:
    void InitTileCheck();
    void UpdateTileCheck(mcDicedPanelManager* manager);
    void OnTileToggled();
    bool MatchesFilter(const mcPostPInfo& post) const;
    // The combo's rows, as indexes into the post-processor list.
    std::vector<int> m_rows;

    mcToolpathManager& m_toolpaths;
    mcToolpathSaverOptions m_options;
    mcMachineControllerFactory m_controllers;
    bool m_outputToDevice = false;
    QComboBox* m_postList = nullptr;
    QCheckBox* m_tiled = nullptr;
    QCheckBox* m_toDevice = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_chooseDevice = nullptr;
    QLabel* m_deviceName = nullptr;
    QLabel* m_driverLabel = nullptr;
};
