// Start-up's gadget step and the gadget menu.
#include "app/AppGadgetCommands.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "util/utAppFolders.h"
#include "util/utDiagnostics.h"

#include <QMenuBar>

// Seeds the user's gadget folder before loading from it, so shipped gadgets are there to be read;
// the menu follows once the main frame exists.
void TolvaneApp::LoadGadgets() {
    SeedGadgetFolder(m_programFolder + QString::fromLatin1(kShippedGadgetFolder), utGetGadgetsFolder());
    auto gadgets = std::make_unique<AppGadgetCommands>(*this);
    gadgets->Load(utGetGadgetsFolder(), &utDefaultDiagnosticSink());
    // Taken before the move empties the unique_ptr; AddGadgetMenu uses it later.
    m_gadgets = gadgets.get();
    RegisterCommands(std::move(gadgets));
}

void TolvaneApp::AddGadgetMenu() {
    if (m_gadgets && m_mainFrame)
        m_gadgets->AddToMenuBar(*m_mainFrame->menuBar(), *m_registry, m_strings.Text(kGadgetMenuStringId));
}
