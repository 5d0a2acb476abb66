#pragma once
// The 3D view's process-wide display state: the background colours in use, the projection kind
// and the light switch.  It outlives any one view, so closing and reopening the 3D window keeps
// it.  The colours come from the "AppDefaults" options; equal top and bottom colours mean a flat
// background.  Colour words are 0x00BBGGRR.
#include "geometry/z3dGraphicsView.h"

class z3dViewDisplay {
public:
    static z3dViewDisplay& Global();

    z3dColour topColour = 0x00FFB4B4;
    z3dColour bottomColour = 0x00FFE2E2;
    // The projection of shaded mode; non-shaded mode is always orthographic.
    bool orthographic = false;
    bool lightFollowsViewer = false;

    bool HasGradient() const { return topColour != bottomColour; }
    // A view's construction: with the gradient option off both colours become the top option.
    void ResetFromSettings();
    // Flat becomes the two configured colours, a gradient flat in the top colour.  The stored
    // option is left alone: the options dialog saves it.
    void ToggleGradient();
    // After the options were saved: top and bottom from the options.
    void ApplyBackgroundSettings();
};
