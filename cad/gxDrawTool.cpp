/*
 * Turns mouse gestures into drawing actions: a press captures the mouse and starts the rubber box,
 * moves update it, and the release decides between a drag and a click. Mouse capture is the state
 * that links these handlers, so moves and releases without it leave the box alone. Derived tools
 * plug in through the options, CreateShape and CanEditObject. The zoom tool is one such tool and
 * changes the view instead of adding an object.
 */
#include "cad/gxDrawTool.h"

#include "cad/gxNewShape.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxSelectionList.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"

namespace {

bool DrawToolFlagSet(unsigned flags, unsigned bit) {
    return (flags & bit) != 0;
}

const QString kDrawToolSelectToolName = QStringLiteral("gxSelectTool");

} // namespace

gxDrawTool::gxDrawTool(const QString& name, gxCadDocument* document, gxDrawToolOptions options)
    : gxCadTool(name, document), m_options(options) {
    SetSnappingEnabled(options.snapping);
}

// Without a document the job counts as millimetres.
utJobContext gxDrawTool::Job() const {
    return utJobContext::InUnits(!GetDocument() || GetDocument()->IsJobInMM());
}

// Falls back to the given point when snapping is off or SnapPoint finds nothing. The cursor that
// SnapPoint reports is dropped here.
gePoint2 gxDrawTool::Snapped(gxViewCanvas& view, const gePoint2& point) {
    if (!IsSnappingEnabled())
        return point;
    gePoint2 snapped;
    int cursor = 0;
    return SnapPoint(view, point, snapped, cursor, gePoint2()) ? snapped : point;
}

void gxDrawTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    if (!beforeObjects && HasMouseCapture() && m_options.drawBox && m_rubberBand.IsShowing())
        m_rubberBand.Draw(view);
}

// The snapped press point seeds both corners, the rubber box and m_lastPoint, so they all agree
// until the first move.
void gxDrawTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point) {
    (void)flags;
    CaptureMouse(view);
    const gePoint2 p = Snapped(view, point);
    m_pressPixel = pixel;
    m_firstCorner = p;
    m_currentCorner = p;
    m_rubberBand.Start(pixel, p);
    m_lastPoint = p;
}

void gxDrawTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    if (!GetDocument())
        return;
    const gePoint2 p = Snapped(view, point);
    ShowPosition(p);
    const bool centre = m_options.fromCentre || DrawToolFlagSet(flags, MK_SHIFT);
    const bool square = DrawToolFlagSet(flags, MK_CONTROL);
    // The button flag is tested as well as the capture, so a move with the button already up does
    // not stretch the box.
    if (HasMouseCapture() && DrawToolFlagSet(flags, MK_LBUTTON))
        m_rubberBand.Update(view, pixel, p, centre, square, m_options.drawBox);
    m_currentCorner = p;
}

void gxDrawTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    if (!HasMouseCapture())
        return;
    // A valid m_lastPoint takes precedence; the point passed in is snapped only when there is
    // none.
    const gePoint2 release = m_lastPoint.IsInvalid() ? Snapped(view, point) : m_lastPoint;
    m_rubberBand.Erase(view, m_options.drawBox);
    ReleaseMouse();
    const double pick = view.GetDrawingTolerance();
    geBox2 box;
    // With a drawing tolerance of 0.5, a box whose MaxLength is 0.5 is a click and one of 0.6 is a
    // drag. The box is still readable after Erase. Without a document there is nothing to select
    // in, so the release goes straight to CreateShape.
    if (!GetDocument() || (m_rubberBand.GetBox(box) && box.MaxLength() > pick * kGxClickSlack)) {
        m_lastPoint = gePoint2();
        CreateShape(view, flags, pixel, release);
        return;
    }
    gxCadLayerManager* layers = GetLayerManager();
    gxSelectionList* selection = GetDocument()->GetSelectionList();
    gxCadObject* hitObject = nullptr;
    if (layers) {
        // The hit supplies only an id; the object to select is looked up again through the layer
        // manager.
        gxHitTestRequest query(release, pick, kGxHitNodes | kGxHitSpans);
        if (layers->HitTest(query) && query.hit && query.hit->Object())
            hitObject = layers->FindObjectById(query.hit->Object()->GetId());
    }
    // A click tries three things in order: select an editable object, create at the click, or
    // clear the selection. An object the tool cannot edit counts as empty space.
    if (hitObject && CanEditObject(hitObject) && selection) {
        selection->Clear();
        selection->Add(hitObject, true, false);
        GetDocument()->RedrawDrawingView(true);
    } else if (m_options.createOnClick) {
        CreateShape(view, flags, pixel, release);
    } else if (selection && !selection->IsEmpty()) {
        selection->Clear();
        GetDocument()->RedrawDrawingView(true);
    }
    m_lastPoint = gePoint2();
}

void gxDrawTool::OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    Cancel(view);
}

void gxDrawTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                           const gePoint2& point) {
    (void)repeatCount, (void)flags, (void)pixel, (void)point;
    if (key == gxKey::Escape)
        Cancel(view);
}

// The form closes even without a document; only the switch to the select tool needs one.
void gxDrawTool::Cancel(gxViewCanvas& view) {
    CloseOpenForm();
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(kDrawToolSelectToolName, &view);
}

void gxDrawTool::CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)view, (void)flags, (void)pixel, (void)point;
}

// By default no object is editable, so a click never selects one unless a derived tool overrides
// this.
bool gxDrawTool::CanEditObject(const gxCadObject* object) const {
    (void)object;
    return false;
}

// Takes ownership of the object and needs a document, which it dereferences unchecked. The view is
// invalidated only after a successful add.
bool gxDrawTool::AddShape(gxViewCanvas& view, std::unique_ptr<gxCadObject> object, int undoText) {
    if (!gxAddNewShape(*GetDocument(), std::move(object), undoText, true))
        return false;
    view.InvalidateView(true);
    return true;
}

// ---- gxZoomTool ---------------------------------------------------------------------------------

namespace {
gxDrawToolOptions ZoomToolOptions() {
    gxDrawToolOptions options;
    options.drawBox = true;
    options.createOnClick = true;
    options.snapping = false;
    return options;
}
} // namespace

gxZoomTool::gxZoomTool(gxCadDocument* document)
    : gxDrawTool(QStringLiteral("gxZoomTool"), document, ZoomToolOptions()) {}

// Clicks arrive here too because createOnClick is set, so the drag test of OnLButtonUp is repeated
// to tell them apart. A click zooms about the pixel, not the drawing point, and Shift makes the
// step count negative.
void gxZoomTool::CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)point;
    geBox2 box;
    if (GetBox(box) && box.MaxLength() > view.GetDrawingTolerance() * kGxClickSlack)
        view.ZoomToBox(box, kGxZoomToolMargin);
    else
        view.ZoomAboutPoint(pixel.x(), pixel.y(),
                            DrawToolFlagSet(flags, MK_SHIFT) ? -kGxZoomToolSteps : kGxZoomToolSteps);
}
