/*
 * Ties the tool database dialog and the choice of machine to the application's commands. One
 * command target answers for both, and a static map sends each id to a pair of member functions by
 * id range. Registration hands that target to the host, gives scripts a picker that opens the same
 * dialog, and adds the machine menu, whose items use the ids of the map's second range. Nothing
 * but the host is remembered here: the machine data manager is asked again in each call, so
 * selecting a machine can change the database the next dialog opens on.
 */
#include "forms/tools/uiToolDatabaseCommands.h"

#include "app/AppScriptRunner.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadObject.h"
#include "cad/gxSelectionList.h"
#include "forms/tools/mcMachineMenu.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "geometry/zdContour.h"
#include "machining/mcMachineDataManager.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"
#include "util/utJobContext.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// Every tool type but the brad-point drill and the radiused flat engraving tool, and groups.
const std::vector<int> kMenuToolTypes = {BALL_NOSE,    END_MILL,           RADIUSED_END_MILL, VBIT,
                                         ENGRAVING,    RADIUSED_ENGRAVING, THROUGH_DRILL,     FORM_TOOL,
                                         DIAMOND_DRAG, TOOL_GROUP_START};

class ToolDatabaseCommands : public CommandTarget {
public:
    explicit ToolDatabaseCommands(TolvaneFormHost& host) : m_host(host) {}

    bool UpdateCommand(int id, CommandUpdate& update) override {
        return UpdateFromMap(this, Map(), id, update);
    }
    bool RunCommand(int id) override { return RunFromMap(this, Map(), id); }

private:
    // An entry holds the first and last id of a range, then the function that runs it and the one
    // that updates it. The table is built on the first call and shared after that.
    static std::span<const CommandEntry<ToolDatabaseCommands>> Map() {
        static const CommandEntry<ToolDatabaseCommands> map[] = {
            {kToolDatabaseCommandId, kToolDatabaseCommandId, &ToolDatabaseCommands::OnToolDatabase,
             &ToolDatabaseCommands::OnUpdateToolDatabase},
            {kFirstMachineCommandId, kFirstMachineCommandId + kMachineCommandCount - 1,
             &ToolDatabaseCommands::OnMachineCommand, &ToolDatabaseCommands::OnUpdateMachineCommand},
        };
        return map;
    }

    void OnUpdateToolDatabase(CommandUpdate& update) {
        update.Enable(!IsAppWorking() && !m_host.OpenJobSetupForm());
    }

    // The tool database dialog on the machine manager's current database.
    void OnToolDatabase(int) {
        // The handler checks for itself and does not rely on the enabled state set by the update
        // function.
        if (IsAppWorking())
            return;
        const mcMachineDataManager& machines = GetAppMachineDataManager();
        mcToolDatabaseDialogOptions options;
        options.path = machines.GetToolDatabasePath();
        options.allowedTypes = kMenuToolTypes;
        options.readOnly = !machines.CanEditToolDatabase();
        options.jobInMM = utJobContext::FromApp().InMM();
        // A new form tool takes its profile from the one vector selected in the drawing.
        options.drawnVector = [this]() -> std::unique_ptr<zdContour> {
            // Runs when the dialog asks, so it sees the document and selection of that moment. No
            // document, no object, several objects or an object without a contour all give null;
            // otherwise the caller owns a copy and the drawing is left alone.
            TolvaneCadDoc* document = m_host.OpenDocument();
            gxSelectionList* selection = document ? document->GetSelectionList() : nullptr;
            if (!selection || selection->GetCount() != 1)
                return nullptr;
            const zdContour* contour = selection->GetHead()->GetContour();
            return contour ? contour->Clone() : nullptr;
        };
        mcToolDatabaseDialog dialog(options, m_host.DialogParent());
        utGetUiHooks().DoModal(&dialog);
    }

    // Selects the machine of a machine menu item (its tool database then opens).  Moving to or
    // from rotary work refreshes the job-setup form, or unwraps a wrapped job the new machine
    // cannot cut (and says so); the toolpath form open on the job goes.
    void OnMachineCommand(int id) {
        mcMachineDataManager& machines = GetAppMachineDataManager();
        const mcMachineData* machine = machines.GetMachineByCommand(kFirstMachineCommandId, id);
        if (!machine) {
            utMessageBox(QString::fromLatin1(kMachineNotFoundText), MB_OK);
            return;
        }
        // Has to be read before SelectMachine, or the old and new machine could not be compared
        // below.
        const mcMachineData* previous = machines.GetSelectedMachine();
        machines.SelectMachine(machine);
        // With no earlier machine, or the same rotary ability on both sides, the job is not
        // affected and the open forms stay as they are.
        if (!previous || SupportsRotary(*previous) == SupportsRotary(*machine))
            return;
        TolvaneCadDoc* document = m_host.OpenDocument();
        // An open job-setup form takes precedence: it is refreshed, and the wrapped job is then
        // not unwrapped here.
        if (utTaskPanelDlg* jobSetup = m_host.OpenJobSetupForm()) {
            jobSetup->UpdateControls();
        } else if (document && !SupportsRotary(*machine) && document->IsWrappedModel()) {
            utMessageBox(m_host.Text(kMachineUnwrappedStringId), MB_OK);
            document->ClearWrappedModel();
            m_host.UpdateWrappedDisplay();
        }
        if (document)
            m_host.CloseToolpathForm();
    }

    static bool SupportsRotary(const mcMachineData& machine) {
        // A machine without this boolean parameter counts as one that cannot do rotary work.
        const utParameter* setting =
            machine.m_parameters.FindParameter(QStringLiteral("SupportsRotary"), UTP_BOOL);
        return setting && setting->GetBool();
    }

    void OnUpdateMachineCommand(CommandUpdate& update) {
        // The id range may be wider than the list of machines; an id with no machine behind it is
        // disabled and unchecked.
        const mcMachineDataManager& machines = GetAppMachineDataManager();
        const mcMachineData* machine = machines.GetMachineByCommand(kFirstMachineCommandId, update.id);
        update.Enable(machine != nullptr);
        update.SetCheck(machine && machine == machines.GetSelectedMachine());
    }

    // Not owned. The host must outlive this target, and the script picker below holds a reference
    // to it too.
    TolvaneFormHost& m_host;
};
} // namespace

void uiRegisterToolDatabaseCommands(TolvaneFormHost& host) {
    host.RegisterCommands(std::make_unique<ToolDatabaseCommands>(host));
    // Scripts pick their tools in the same dialog, on the same database.
    SetAppToolPicker([&host](const std::vector<int>& allowedTypes) -> std::unique_ptr<mcTool> {
        const mcMachineDataManager& machines = GetAppMachineDataManager();
        mcToolDatabaseDialogOptions options;
        options.path = machines.GetToolDatabasePath();
        options.allowedTypes = allowedTypes;
        options.readOnly = !machines.CanEditToolDatabase();
        // Unlike OnToolDatabase, this leaves drawnVector unset.
        options.jobInMM = utJobContext::FromApp().InMM();
        mcToolDatabaseDialog dialog(options, host.DialogParent());
        // Cancelling gives the script a null tool; after OK it receives a copy, which does not
        // depend on the dialog that is about to go.
        if (utGetUiHooks().DoModal(&dialog) != IDOK)
            return nullptr;
        return dialog.GetSelectedToolCopy();
    });
    uiAddMachineMenu(host);
}

bool uiAddMachineMenu(TolvaneFormHost& host) {
    const mcMachineDataManager& machines = GetAppMachineDataManager();
    QMenuBar* menuBar = host.MenuBar();
    // With fewer than two machines there is nothing to choose between.
    if (!menuBar || machines.GetMachineNames().size() < 2)
        return false;
    // The menu takes its actions from the host by command id, so choosing an item comes back
    // through OnMachineCommand.
    QMenu* menu = mcMachineMenu::AddMachineMenu(machines, menuBar, kFirstMachineCommandId,
                                                host.Text(kMachinesMenuTitleId), -1,
                                                [&host](int id, const QString& text) {
                                                    QAction* action = host.CommandAction(id, text);
                                                    action->setText(text);
                                                    return action;
                                                });
    if (menu)
        host.WatchMenu(menu);
    return menu != nullptr;
}
