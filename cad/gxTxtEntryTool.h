#pragma once
// The text form's tool: the select tool without rotation handles, which shows the form's layout
// box behind the selected text.  A click on empty drawing goes to the form (the empty-click
// handler the form installs) as the new text's position.
#include "cad/gxSelectTool.h"

// The form's layout box is drawn in this colour, not in XOR.
inline constexpr COLORREF kGxTextLayoutBoxColour = gxRGB(200, 200, 200);

class gxTxtEntryTool : public gxSelectTool {
public:
    gxTxtEntryTool(gxCadDocument* document, gxSelectToolOptions options);

    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    // Never the rotate bit: the text keeps its direction here.
    bool IsTransformAllowed(int bits) override;
};
