/*
 * Maps the chosen look to the colours of the window, panels, captions and splitter, and to its
 * stored number and menu command. The functions keep no state: each picks from the constants below
 * or from literals by the look it is given. Blue is the fallback throughout, so a value outside
 * the enum gets the same answer as Blue. The dark base and text colours are shared by the palette
 * and the captions, so changing one of them alters both.
 */
#include "app/AppAppearance.h"

#include "util/AppDefaults.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

namespace {
// Forms need one flat colour even under Blue, for which AppearancePanelColour gives none.
const QColor kBlueFormColour(0xD6, 0xE4, 0xF5);
const QColor kLightPanel(0xEE, 0xEF, 0xF1);
const QColor kDarkWindow(0x35, 0x37, 0x3B);
const QColor kDarkBase(0x24, 0x26, 0x29);
const QColor kDarkPanel(0x2C, 0x2E, 0x32);
const QColor kDarkText(0xE6, 0xE6, 0xE6);
const QColor kDarkHighlight(0x3D, 0x7E, 0xC6);

} // namespace

AppAppearance LoadAppearance() {
    // The stored number is cast as it stands, so the enum's values are part of the saved options
    // and must not be renumbered.
    return AppAppearance(AppDefaults::GetAppearance());
}

void SaveAppearance(AppAppearance appearance) {
    AppDefaults::SetAppearance(int(appearance));
}

AppAppearance AppearanceOfCommand(int commandId) {
    if (commandId < kFirstAppearanceCommandId || commandId > kLastAppearanceCommandId)
        return AppAppearance::Blue;
    // The ids follow the enum's order: 33722 - 33720 = 2, which is Dark. Reordering the enum would
    // make menu commands select the wrong look.
    return AppAppearance(commandId - kFirstAppearanceCommandId);
}

const char* AppearanceMenuText(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::Light:
        return "&Light";
    case AppAppearance::Dark:
        return "&Dark";
    case AppAppearance::Blue:
        break;
    }
    // Reached by Blue and by values outside the enum. With no default label, a compiler can warn
    // when a new look is not handled.
    return "&Blue";
}

QPalette AppearancePalette(AppAppearance appearance, const QPalette& standard) {
    if (appearance != AppAppearance::Dark)
        return standard;
    // Starting from a copy leaves the roles not set below with the style's own colours.
    QPalette dark = standard;
    // Both groups get the same colours, so the window looks the same when it loses the focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, kDarkWindow);
        dark.setColor(group, QPalette::WindowText, kDarkText);
        dark.setColor(group, QPalette::Base, kDarkBase);
        dark.setColor(group, QPalette::AlternateBase, kDarkWindow);
        dark.setColor(group, QPalette::Text, kDarkText);
        dark.setColor(group, QPalette::Button, kDarkWindow);
        dark.setColor(group, QPalette::ButtonText, kDarkText);
        dark.setColor(group, QPalette::ToolTipBase, kDarkBase);
        dark.setColor(group, QPalette::ToolTipText, kDarkText);
        dark.setColor(group, QPalette::Highlight, kDarkHighlight);
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        // The bevel shades are derived from the window colour and stay in order around it. Its
        // brightest channel, 59, becomes about 88 for Light and 39 for Dark.
        dark.setColor(group, QPalette::Light, kDarkWindow.lighter(150));
        dark.setColor(group, QPalette::Midlight, kDarkWindow.lighter(125));
        dark.setColor(group, QPalette::Mid, kDarkWindow.darker(125));
        dark.setColor(group, QPalette::Dark, kDarkWindow.darker(150));
        dark.setColor(group, QPalette::Shadow, Qt::black);
        dark.setColor(group, QPalette::Link, kDarkHighlight.lighter(140));
    }
    // The factor 180 divides the brightness by 1.8, so 230 becomes about 128, a middle grey.
    const QColor disabledText = kDarkText.darker(180);
    dark.setColor(QPalette::Disabled, QPalette::Window, kDarkWindow);
    // A disabled field takes the window's colour instead of the darker base, so it does not look
    // like one open for input.
    dark.setColor(QPalette::Disabled, QPalette::Base, kDarkWindow);
    dark.setColor(QPalette::Disabled, QPalette::Button, kDarkWindow);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    dark.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return dark;
}

QColor AppearancePanelColour(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::Light:
        return kLightPanel;
    case AppAppearance::Dark:
        return kDarkPanel;
    case AppAppearance::Blue:
        break;
    }
    // An invalid colour is the sign for "no flat colour", so callers must test isValid before
    // painting with it, as AppearanceFormColour does.
    return QColor();
}

QColor AppearanceFormColour(AppAppearance appearance) {
    const QColor flat = AppearancePanelColour(appearance);
    return flat.isValid() ? flat : kBlueFormColour;
}

AppearanceCaptionColours AppearanceCaption(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::Light:
        return {QColor(0xFA, 0xFA, 0xFB), QColor(0xD8, 0xDB, 0xE0), QColor(0x20, 0x20, 0x20)};
    case AppAppearance::Dark:
        return {QColor(0x4A, 0x4D, 0x52), kDarkBase, kDarkText};
    case AppAppearance::Blue:
        break;
    }
    return {kTaskPanelLight, kTaskPanelDark, Qt::white};
}

uiTolvaneSplitterWnd::BorderColours AppearanceSplitterBorder(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::Light:
        return {QColor(0xFA, 0xFA, 0xFB), QColor(0xA8, 0xAD, 0xB4)};
    case AppAppearance::Dark:
        return {QColor(0x4A, 0x4D, 0x52), kDarkBase};
    case AppAppearance::Blue:
        break;
    }
    // Blue hands back the type's own default colours.
    return {};
}

uiTaskPanelCaptionColours AppearanceFormCaption(AppAppearance appearance) {
    // Blue returns this object untouched, while Light and Dark overwrite its three colours.
    uiTaskPanelCaptionColours colours;
    switch (appearance) {
    case AppAppearance::Light:
        colours.light = QColor(0xFA, 0xFA, 0xFB);
        colours.dark = QColor(0xC8, 0xCD, 0xD5);
        colours.text = QColor(0x20, 0x20, 0x20);
        break;
    case AppAppearance::Dark:
        colours.light = QColor(0x4A, 0x4D, 0x52);
        colours.dark = kDarkBase;
        colours.text = kDarkText;
        break;
    case AppAppearance::Blue:
        break;
    }
    return colours;
}
