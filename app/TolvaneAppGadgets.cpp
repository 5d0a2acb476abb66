// Start-up's gadget step, the machine commands and the menus of these run-time numbered commands.
#include "app/AppGadgetCommands.h"
#include "app/AppMachineCommands.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "machining/mcMachineDataManager.h"
#include "util/utAppFolders.h"
#include "util/utDiagnostics.h"

#include <QMenuBar>

void TolvaneApp::LoadGadgetAndMachineCommands() {
    SeedGadgetFolder(m_programFolder + QString::fromLatin1(kShippedGadgetFolder), utGetGadgetsFolder());
    auto gadgets = std::make_unique<AppGadgetCommands>(*this);
    gadgets->Load(utGetGadgetsFolder(), &utDefaultDiagnosticSink());
    m_gadgets = gadgets.get();
    RegisterCommands(std::move(gadgets));
    auto machines = std::make_unique<AppMachineCommands>(*this, GetAppMachineDataManager());
    m_machineCommands = machines.get();
    RegisterCommands(std::move(machines));
}

void TolvaneApp::AddGadgetAndMachineMenus() {
    if (!m_mainFrame)
        return;
    QMenuBar& bar = *m_mainFrame->menuBar();
    if (m_gadgets)
        m_gadgets->AddToMenuBar(bar, *m_registry, m_strings.Text(kGadgetMenuStringId));
    if (m_machineCommands)
        m_machineCommands->AddToMenuBar(bar, *m_registry, m_strings.Text(kMachineMenuStringId));
}
