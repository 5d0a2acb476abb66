// The main frame's look: the task panels' paint managers, the chosen appearance applied to the
// whole window and the View > Appearance commands.
#include "app/AppAppearance.h"
#include "app/CommandRegistry.h"
#include "app/MainFrame.h"
#include "app/MainFrameHost.h"
#include "app/TolvaneAppToolbox.h"
#include "app/TolvaneMdiClient.h"
#include "app/document/job/AppJob.h"
#include "app/uiLayerSelection.h"
#include "app/uiModelSizeTaskPanelPaintManager.h"
#include "app/uiTolvaneDockingPaneTheme.h"
#include "app/uiToolpathInfoTaskPanelPaintManager.h"
#include "machining/mcMaterialBlock.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/uiTolvaneSplitterWnd.h"
#include "util/gui/utIndicatorOutlineStyle.h"
#include "util/gui/utTaskPanelDlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

namespace {
// Below these heights (pixels at 96 dots per inch) the toolpath toolbox shows no summary and the
// drawing toolbox's panel no job dimensions.
constexpr int kToolpathSummaryMinimumHeight = 200;
constexpr int kDrawingInfoBlockHeight = 560;

QColor MdiBackground(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::Light:
        return QColor(0xB4, 0xB8, 0xBE);
    case AppAppearance::Dark:
        return QColor(0x1E, 0x1F, 0x22);
    case AppAppearance::Blue:
        break;
    }
    return QColor(0x80, 0x80, 0x80);
}
} // namespace

void MainFrame::AddAppearanceMenu() {
    QMenu* view = nullptr;
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("&View"))
            view = top->menu();
    if (!view)
        return;
    view->addSeparator();
    QMenu* looks = view->addMenu(QStringLiteral("&Appearance"));
    looks->setObjectName(QStringLiteral("appearanceMenu"));
    m_app.Registry().WatchMenu(looks);
    // One look at a time: the menu shows them as a choice.
    auto* choice = new QActionGroup(looks);
    for (int id = kFirstAppearanceCommandId; id <= kLastAppearanceCommandId; ++id) {
        QAction* action =
            m_app.Registry().Action(id, QString::fromLatin1(AppearanceMenuText(AppearanceOfCommand(id))));
        action->setActionGroup(choice);
        looks->addAction(action);
    }
}

void MainFrame::OnAppearance(int id) {
    SetAppearance(AppearanceOfCommand(id));
}

void MainFrame::OnUpdateAppearance(CommandUpdate& update) {
    update.SetCheck(AppearanceOfCommand(update.id) == m_appearance);
}

void MainFrame::SetAppearance(AppAppearance appearance) {
    m_appearance = appearance;
    SaveAppearance(appearance);
    RefreshAppearance();
}

void MainFrame::InstallPaintManager(TolvaneAppToolbox* toolbox) {
    if (toolbox == m_startupToolbox) {
        toolbox->SetPaintManager(
            std::make_unique<StartupTaskPanelPaintManager>(StartupTaskPanelPaintManager::Options{}));
    } else if (toolbox == m_drawingToolbox) {
        uiModelSizeTaskPanelPaintManager::Job job;
        job.materialBox = [] { return &GetAppMaterialBlock().GetBox(); };
        job.inMM = [] { return GetAppMaterialBlock().IsInMM(); };
        toolbox->SetPaintManager(std::make_unique<uiModelSizeTaskPanelPaintManager>(
            toolbox, std::move(job),
            uiTolvaneInfoTaskPanelPaintManager::Options{true, true, kDrawingInfoBlockHeight, true}));
    } else if (toolbox == m_toolpathToolbox) {
        uiToolpathInfoTaskPanelPaintManager::Job job;
        job.block = [] { return &GetAppMaterialBlock(); };
        job.inMM = [] { return GetAppMaterialBlock().IsInMM(); };
        toolbox->SetPaintManager(std::make_unique<uiToolpathInfoTaskPanelPaintManager>(
            toolbox, GetAppToolpathManager(), std::move(job),
            uiTolvaneInfoTaskPanelPaintManager::Options{true, true, kToolpathSummaryMinimumHeight, true}));
    } else {
        toolbox->SetPaintManager(std::make_unique<uiTolvaneInfoTaskPanelPaintManager>(
            uiTolvaneInfoTaskPanelPaintManager::Options{}));
    }
    ApplyAppearance(toolbox);
}

void MainFrame::ApplyAppearance(TolvaneAppToolbox* toolbox) {
    if (uiTaskPanelPaintManager* manager = toolbox->GetPaintManager()) {
        manager->RefreshMetrics(AppearancePanelColour(m_appearance));
        manager->SetCaptionColours(AppearanceFormCaption(m_appearance));
    }
    toolbox->SetBackgroundColour(AppearanceFormColour(m_appearance));
    toolbox->GetTaskPanel()->Content()->update();
    if (utTaskPanelDlg* form = toolbox->GetActiveForm())
        form->RefreshColours();
}

void MainFrame::RestoreStandardPalette() {
    if (m_standardPalette)
        QApplication::setPalette(*m_standardPalette);
}

void MainFrame::SetupInfoPaintManagers() {
    for (TolvaneAppToolbox* toolbox : {m_drawingToolbox, m_toolpathToolbox, m_startupToolbox})
        if (toolbox && !toolbox->GetPaintManager())
            InstallPaintManager(toolbox);
    RefreshAppearance();
}

void MainFrame::RefreshAppearance() {
    // The application's palette, so that menus and dialogs take the look too.
    if (!m_standardPalette)
        m_standardPalette = QGuiApplication::palette();
    QApplication::setPalette(AppearancePalette(m_appearance, *m_standardPalette));
    // Unticked boxes must show on a dark palette too.  The outlining style goes in only then: a
    // change of style re-polishes and lays out every widget again, which the other looks (and the
    // program's start) need not pay for.
    if (m_appearance == AppAppearance::Dark)
        utIndicatorOutlineStyle::Install();
    // A window not yet on screen hears of it only when it shows: the forms below must see the
    // new palette now, to keep only their own colours.
    QEvent changed(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(this, &changed);
    for (TolvaneAppToolbox* toolbox : {m_drawingToolbox, m_toolpathToolbox, m_startupToolbox})
        if (toolbox)
            ApplyAppearance(toolbox);
    if (m_layerSelection && m_drawingToolbox)
        m_layerSelection->SetBackgroundColourOverride(m_drawingToolbox->GetBackgroundColour());
    // The toolpath list stands on the light end of the toolpath toolbox's background below it.
    if (auto* listPanel = qobject_cast<utTaskPanelDlg*>(m_toolpathListPanel)) {
        const uiTaskPanelPaintManager* manager =
            m_toolpathToolbox ? m_toolpathToolbox->GetPaintManager() : nullptr;
        listPanel->SetBackgroundColourOverride(manager ? manager->Background().light
                                                       : QApplication::palette().window().color());
    }
    if (m_toolpathSplitter)
        m_toolpathSplitter->SetBorderColours(AppearanceSplitterBorder(m_appearance));
    if (m_dockingTheme)
        m_dockingTheme->RefreshMetrics(AppearanceCaption(m_appearance));
    for (const auto& [id, pane] : m_panes)
        pane->update();
    m_mdiArea->setBackground(MdiBackground(m_appearance));
    m_app.Registry().UpdateAll();
    update();
}
