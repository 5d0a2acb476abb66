/*
 * Turns the machine list into checkable menu commands and carries a change of machine through to
 * the open job. The constructor counts the machines, AddToMenuBar makes one action per index, and
 * UpdateCommand and RunCommand answer for ids within that count and return false for the rest.
 * Both paths look the machine up again by its id, so an id that finds none is disabled in the menu
 * and reported when run.
 */
#include "app/AppMachineCommands.h"

#include "app/CommandRegistry.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "machining/mcMachineDataManager.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <QMenu>
#include <QMenuBar>

namespace {
// A machine whose parameters lack the setting counts as one without rotary support.
bool SupportsRotary(const mcMachineData& machine) {
    const utParameter* setting =
        machine.m_parameters.FindParameter(QStringLiteral("SupportsRotary"), UTP_BOOL);
    return setting && setting->GetBool();
}
} // namespace

AppMachineCommands::AppMachineCommands(TolvaneApp& app, mcMachineDataManager& machines)
    : m_app(app), m_machines(machines), m_count(int(machines.GetMachineNames().size())) {}

QMenu* AppMachineCommands::AddToMenuBar(QMenuBar& bar, CommandRegistry& registry, const QString& caption) {
    if (m_count < 2)
        return nullptr;
    // Taken before the new menu exists, so back() is the bar's old last menu: File, Edit, Help
    // becomes File, Edit, the machines, Help. On an empty bar the null action makes insertMenu
    // append.
    const QList<QAction*> menus = bar.actions();
    auto* menu = new QMenu(caption, &bar);
    menu->setObjectName(QStringLiteral("MachinesMenu"));
    bar.insertMenu(menus.isEmpty() ? nullptr : menus.back(), menu);
    registry.WatchMenu(menu);
    for (int i = 0; i < m_count; ++i)
        menu->addAction(registry.Action(kFirstMachineCommandId + i, m_machines.GetMachineNames()[i]));
    return menu;
}

bool AppMachineCommands::UpdateCommand(int id, CommandUpdate& update) {
    if (!Routes(id))
        return false;
    const mcMachineData* machine = m_machines.GetMachineByCommand(kFirstMachineCommandId, id);
    update.Enable(machine != nullptr);
    update.SetCheck(machine && machine == m_machines.GetSelectedMachine());
    return true;
}

bool AppMachineCommands::RunCommand(int id) {
    if (!Routes(id))
        return false;
    OnMachineCommand(id);
    return true;
}

void AppMachineCommands::OnMachineCommand(int id) {
    const mcMachineData* machine = m_machines.GetMachineByCommand(kFirstMachineCommandId, id);
    if (!machine) {
        utMessageBox(QString::fromLatin1(kMachineNotFoundText), kMachineMessageStyle);
        return;
    }
    const mcMachineData* previous = m_machines.GetSelectedMachine();
    m_machines.SelectMachine(machine);
    // The selection has changed by now; the rest concerns the job, which a first selection or a
    // switch between two rotary machines leaves alone.
    if (!previous || SupportsRotary(*previous) == SupportsRotary(*machine))
        return;
    MainFrame* frame = m_app.GetMainFrame();
    TolvaneCadDoc* document = m_app.GetTolvaneCadDoc();
    // An open job-setup form is refreshed; the unwrapping below is for when that form is closed.
    if (m_app.IsJobSetupOpen() && frame) {
        // The job-setup form shows what the machine allows.
        for (TolvaneAppToolbox* toolbox : {frame->DrawingToolbox(), frame->StartupToolbox()})
            if (toolbox && toolbox->GetActiveDialogId() == kJobSetupDialogId) {
                toolbox->GetActiveForm()->UpdateControls();
                break;
            }
    } else if (document && !SupportsRotary(*machine) && document->IsWrappedModel()) {
        utMessageBox(m_app.Strings().Text(kMachineUnwrappedStringId), MB_OK);
        document->ClearWrappedModel();
        m_app.UpdateCadDocWrappedDrawing();
    }
    // Reached when rotary support changed in either direction, whichever branch ran above.
    if (document)
        m_app.CloseToolpathForm();
}
