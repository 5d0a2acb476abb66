#pragma once
// The program's look: the blue task panels of old, or a light or dark look for the whole main
// window.  The choice is kept with the program options (AppDefaults::GetAppearance) and applied by
// MainFrame's RefreshAppearance.  Each look gives the window palette, the task panels' background (the blue
// gradient, or one flat colour of the look) and the colours of the pane captions.
#include "util/AppDefaults.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/uiTolvaneSplitterWnd.h"

#include <QColor>
#include <QPalette>

enum class AppAppearance : int { Blue = 0, Light = 1, Dark = 2 };

inline constexpr int kAppearanceCount = AppDefaults::kAppearanceCount;
// View > Appearance: one command a look, in the order of AppAppearance.
inline constexpr int kFirstAppearanceCommandId = 33720;
inline constexpr int kLastAppearanceCommandId = kFirstAppearanceCommandId + kAppearanceCount - 1;

// The stored look; Blue when none is stored or the value is unknown.
AppAppearance LoadAppearance();
void SaveAppearance(AppAppearance appearance);
// The look of an appearance command, Blue for any other id.
AppAppearance AppearanceOfCommand(int commandId);
// The menu text of a look's command.
const char* AppearanceMenuText(AppAppearance appearance);

// The window palette of a look; `standard` is the style's own (Blue and Light keep it).
QPalette AppearancePalette(AppAppearance appearance, const QPalette& standard);
// The flat colour of the task panels under a themed look; invalid for Blue (its gradient pair).
QColor AppearancePanelColour(AppAppearance appearance);
// Behind hosted forms and the toolpath list.
QColor AppearanceFormColour(AppAppearance appearance);

// Pane captions: a horizontal gradient and the text on it.
struct AppearanceCaptionColours {
    QColor light;
    QColor dark;
    QColor text;
};
AppearanceCaptionColours AppearanceCaption(AppAppearance appearance);

// The rows' border drawn on the toolpath pane's splitter bar.
uiTolvaneSplitterWnd::BorderColours AppearanceSplitterBorder(AppAppearance appearance);
// The captions of forms hosted in the task panels.
uiTaskPanelCaptionColours AppearanceFormCaption(AppAppearance appearance);
