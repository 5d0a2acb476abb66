#pragma once
// The application's side of the form host: each request goes to the running application object or
// its main frame, and does nothing while there is none.  One host serves the whole process, so
// the hooks the form libraries leave in lower libraries (editing forms, tool callbacks) never
// outlive it, whichever application registered them.
#include "app/document/TolvaneFormHost.h"

class TolvaneApp;
class MainFrame;

class AppFormHost final : public TolvaneFormHost {
public:
    void RegisterToolpathForm(int commandId, FormSpec spec) override;
    void RegisterMaterialSetupForm(MaterialFormSpec spec) override;
    void RegisterJobSetupForm(JobSetupFactory factory) override;
    void RegisterDrawingForm(int commandId, DrawingFormFactory factory) override;
    void RegisterCommands(std::unique_ptr<CommandTarget> target) override;
    void AddWindowLayoutPart(WindowLayoutPart part) override;
    void SetToolpathListPanel(std::function<QWidget*()> make) override;
    QMenuBar* MenuBar() const override;
    QAction* CommandAction(int id, const QString& text) override;
    void WatchMenu(QMenu* menu) override;

    TolvaneCadDoc* OpenDocument() const override;
    QString Text(unsigned id) const override;
    QString UnitsText() const override;
    QString ProgramFolder() const override;
    QWidget* DialogParent() const override;
    void PostCommand(int commandId) override;
    void AddFormAccelerators(utTaskPanelDlg& form) override;
    void EnableWindows(bool enable) override;
    void UpdateSelectionStatus() override;
    utTaskPanelDlg* OpenJobSetupForm() const override;
    void UpdateWrappedDisplay() override;

    bool ShowToolpathForm(std::unique_ptr<utTaskPanelDlg> form, int dialogId, int titleStringId, int iconId,
                          bool hideCommandGroups) override;
    void CloseToolpathForm() override;
    utTaskPanelDlg* ActiveDrawingForm() const override;
    void CloseDrawingForm(bool showCommands) override;
    void CloseForm(utTaskPanelDlg& form) override;
    void SetStartupPanelShowsTasks(bool showsTasks) override;
    void CloseStartupForm() override;
    void SetStartupTasksMode(bool on) override;
    void ShowStartupLayout(bool on) override;

    z3dGraphicsView* View3d() const override;
    void Activate3dView() override;
    void SaveShadedImage() override;
    bool ShowCalculatedToolpath(bool ctrlHeld) override;
    void OpenSimulationForm() override;

private:
    static TolvaneApp* App();
    static MainFrame* Frame();
};
