/*
 * Copies the background options into the shared display state; nothing here writes an option back.
 */
#include "view3d/z3dViewDisplay.h"

#include "util/AppDefaults.h"

z3dViewDisplay& z3dViewDisplay::Global() {
    static z3dViewDisplay display;
    return display;
}

void z3dViewDisplay::ResetFromSettings() {
    // With shading on, the current colours stay, so a background toggled flat survives a reset.
    if (AppDefaults::Get3dViewUseShadedBackground())
        return;
    topColour = bottomColour = z3dColour(AppDefaults::Get3dViewTopShadedBackgroundColour());
}

void z3dViewDisplay::ToggleGradient() {
    // Must be read before topColour is reloaded, which could make a flat background look like a
    // gradient.
    const bool wasFlat = topColour == bottomColour;
    topColour = z3dColour(AppDefaults::Get3dViewTopShadedBackgroundColour());
    // Equal top and bottom options leave it flat.
    bottomColour = wasFlat ? z3dColour(AppDefaults::Get3dViewBottomShadedBackgroundColour()) : topColour;
}

void z3dViewDisplay::ApplyBackgroundSettings() {
    topColour = z3dColour(AppDefaults::Get3dViewTopShadedBackgroundColour());
    bottomColour = AppDefaults::Get3dViewUseShadedBackground()
                       ? z3dColour(AppDefaults::Get3dViewBottomShadedBackgroundColour())
                       : topColour;
}
