#pragma once
// The select tool of the bitmap tracing form: a click replaces the selection with the object
// under the cursor (no box, no adding, no transform handles), so the form always sees at most
// one picture.  Double clicks do nothing.
#include "cad/gxSelectTool.h"

inline constexpr const char* kGxBitmapSelectToolName = "gxBitmapSelectTool";

class gxBitmapSelectTool : public gxSelectTool {
public:
    explicit gxBitmapSelectTool(gxCadDocument* document, utDiagnosticSink* diagnostics = nullptr);

    // A selection of other than one object is cleared; the view is repainted.
    bool Activate(gxViewCanvas* view) override;
    void Deactivate(gxViewCanvas* view) override;
    void OnLButtonDblClk(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                         const gePoint2& point) override;
    // A picture is picked even where a vector lies over it.
    unsigned PickFlags() const override;
};
