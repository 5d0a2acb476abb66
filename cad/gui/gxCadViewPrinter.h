#pragma once
// Prints the 2D view: the picture the window shows (background, bed, material, the document's
// drawing), rendered afresh through the view's own drawing path at its current mapping, then
// placed at the top left of the page's printable area and scaled to its width or height,
// whichever is tighter, keeping the proportions.  Feedback drawn between paints (rubber bands,
// tips) is not part of it.  Costs one render of the client area.
#include <QImage>

class QPagedPaintDevice;
class gxCadView;

class gxCadViewPrinter {
public:
    // The view's client area rendered afresh; a null image for an empty client area or a view
    // without a document.
    static QImage Render(gxCadView& view);
    // Paints the view onto the current page of `device`; false (nothing painted) when there is
    // nothing to render or the device cannot be painted on (no printer, an unwritable file).
    static bool Print(gxCadView& view, QPagedPaintDevice& device);
};
