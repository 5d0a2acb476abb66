/*
 * Turns a dragged box into a shape, with gxDrawTool tracking the box and each tool supplying the
 * geometry. The rectangle tool overrides the drag handlers separately, while circle, polygon and
 * star reuse the ellipse tool's handlers and replace BuildShape, UndoText, UpdateForm and
 * CreateAtClick. BuildShape serves both the preview and the final object, so the two agree. The
 * open form is looked up afresh at each use, because it may be absent or belong to another tool.
 */
#include "cad/gxDrawShapeTools.h"

#include "cad/gxCadDocument.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeBuilders.h"
#include "cad/gxViewCanvas.h"

#include <QObject>

namespace {

// Null when no form is open or when it is not a Link, so each caller has to test the result.
template <class Link> Link* OpenFormAs() {
    return dynamic_cast<Link*>(gxCadTool::GetOpenForm());
}

gxDrawToolOptions RectangleOptions() {
    gxDrawToolOptions options;
    options.drawBox = true;
    return options;
}

// No rubber box is drawn for these shapes, since DrawPreview shows the shape itself.
gxDrawToolOptions CentredShapeOptions() {
    gxDrawToolOptions options;
    options.drawBox = false;
    options.fromCentre = true;
    return options;
}

// For a 6 by 8 box this is 10. The circle passes it whole, while polygon and star halve it to a
// radius of 5.
double Diagonal(const geBox2& box) {
    return std::hypot(box.XLength(), box.YLength());
}

gePoint2 Centre(const geBox2& box) {
    return gePoint2((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
}

// Two invalid boxes count as equal, whatever their coordinates, and a valid one never equals an
// invalid one. Exact comparison is meant: the smallest change has to reach the form.
bool SameBox(const geBox2& a, const geBox2& b) {
    return a.IsInvalid() == b.IsInvalid() && (a.IsInvalid() || (a.min.x == b.min.x && a.min.y == b.min.y &&
                                                                a.max.x == b.max.x && a.max.y == b.max.y));
}

} // namespace

// ---- gxDrawRectangleTool ------------------------------------------------------------------------

gxDrawRectangleTool::gxDrawRectangleTool(gxCadDocument* document)
    : gxDrawTool(QStringLiteral("gxDrawRectangleTool"), document, RectangleOptions()) {}

void gxDrawRectangleTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                      const gePoint2& point) {
    EraseCoordinateTip(&view);
    geBox2 before;
    GetBox(before);
    // The base handler moves the box, so it is read once before and once after to see whether this
    // move changed it.
    gxDrawTool::OnMouseMove(view, flags, pixel, point);
    geBox2 after;
    auto* form = OpenFormAs<gxRectangleEllipseFormLink>();
    // An unchanged box is not written to the form again. The form's own signed radius is handed
    // back to it, so dragging changes the size and leaves the corners as entered.
    if ((HasMouseCapture() || GetCurrentCorner().IsInvalid()) && GetBox(after) && !SameBox(before, after) &&
        form)
        form->SetFromBox(after, form->GetSignedCornerRadius());
}

void gxDrawRectangleTool::CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                      const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    geBox2 box;
    if (!GetBox(box))
        return;
    auto* form = OpenFormAs<gxRectangleEllipseFormLink>();
    // Without a form the radius is 0 and the rectangle is still made.
    const double radius = form ? form->GetSignedCornerRadius() : 0.0;
    AddShape(view, BuildRectanglePolyline(box.XLength(), box.YLength(), box.min, radius, Job()),
             kGxUndoCreateRectangle);
}

bool gxDrawRectangleTool::CanEditObject(const gxCadObject* object) const {
    auto* form = OpenFormAs<gxRectangleEllipseFormLink>();
    return object && form && form->CanEdit(object);
}

// ---- gxDrawEllipseTool and the centred shapes ---------------------------------------------------

gxDrawEllipseTool::gxDrawEllipseTool(gxCadDocument* document, const QString& name)
    : gxDrawTool(name, document, CentredShapeOptions()) {}

// The form only has to be open; none of its values are read, as the box alone gives size and
// position.
std::unique_ptr<gxCadObject> gxDrawEllipseTool::BuildShape(const geBox2& box) {
    if (!OpenFormAs<gxRectangleEllipseFormLink>())
        return nullptr;
    return BuildEllipseContour(box.XLength(), box.YLength(), box.min, Job());
}

// Painting the same box twice removes the preview, so callers pair the calls: once to show it,
// once to take it away. A box flat in one direction is still drawn; one with both lengths zero is
// skipped.
void gxDrawEllipseTool::DrawPreview(gxViewCanvas& view, const geBox2& box) {
    if (box.IsInvalid() || (box.XLength() == 0.0 && box.YLength() == 0.0))
        return;
    std::unique_ptr<gxCadObject> shape = BuildShape(box);
    const zdContour* contour = shape ? shape->GetContour() : nullptr;
    if (!contour)
        return;
    gxCadViewMemDraw draw(view);
    view.SetPen(kGxShapePreviewColour, false, false);
    // Flattened to a tenth of the drawing tolerance, so the facets of a curve stay well below the
    // pick size.
    const int count = contour->GetPolygon(view.PointBuffer(), view.GetDrawingTolerance() * 0.1);
    view.DrawPointArray(count, true);
}

void gxDrawEllipseTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                    const gePoint2& point) {
    // Outside a drag there is no preview to maintain, so the base handler does all the work.
    if (!GetDocument() || !HasMouseCapture()) {
        gxDrawTool::OnMouseMove(view, flags, pixel, point);
        return;
    }
    EraseCoordinateTip(&view);
    geBox2 before;
    GetBox(before);
    // Removes the preview of the previous move. This must come before the base handler changes the
    // box, or the old outline would stay on screen.
    DrawPreview(view, before);
    gxDrawTool::OnMouseMove(view, flags, pixel, point);
    geBox2 after;
    GetBox(after);
    DrawPreview(view, after);
    // The form is updated after the new preview is drawn, and only for a valid box that differs
    // from the last one.
    if (!SameBox(before, after) && !after.IsInvalid())
        UpdateForm(view, after);
}

void gxDrawEllipseTool::UpdateForm(gxViewCanvas& view, const geBox2& box) {
    (void)view;
    if (auto* form = OpenFormAs<gxRectangleEllipseFormLink>())
        form->SetFromBox(box, 0.0);
}

void gxDrawEllipseTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                    const gePoint2& point) {
    if (!HasMouseCapture())
        return;
    geBox2 box;
    // Box and corner are read before the base handler deals with the release, so the click test
    // below judges the drag as it stood.
    const bool hadBox = GetBox(box);
    const gePoint2 corner = GetCurrentCorner();
    // Takes the last preview off the screen before the finished shape is added.
    if (hadBox)
        DrawPreview(view, box);
    gxDrawTool::OnLButtonUp(view, flags, pixel, point);
    // A press that moved hardly at all still leaves a tiny box; up to the tolerance times
    // kGxClickSlack it counts as a click.
    const bool click =
        !hadBox || (box.MaxLength() <= view.GetDrawingTolerance() * kGxClickSlack && !corner.IsInvalid());
    if (click && GetDocument())
        CreateAtClick(view, corner);
}

void gxDrawEllipseTool::CreateAtClick(gxViewCanvas& view, const gePoint2& point) {
    (void)view;
    if (auto* form = OpenFormAs<gxRectangleEllipseFormLink>()) {
        // The anchor is set first, so that OnApply finds the clicked point in the form.
        form->SetAnchor(point);
        form->OnApply();
    }
}

void gxDrawEllipseTool::CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                    const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    geBox2 box;
    if (!GetBox(box))
        return;
    // BuildShape and UndoText are virtual, so the derived tools create their own shape and undo
    // text through this one method.
    AddShape(view, BuildShape(box), UndoText());
}

bool gxDrawEllipseTool::CanEditObject(const gxCadObject* object) const {
    auto* form = OpenFormAs<gxRectangleEllipseFormLink>();
    return object && form && form->CanEdit(object);
}

gxDrawCircleTool::gxDrawCircleTool(gxCadDocument* document)
    : gxDrawEllipseTool(document, QStringLiteral("gxDrawCircleTool")) {}

// Needs no form, unlike the other centred shapes: the box gives both size and centre.
std::unique_ptr<gxCadObject> gxDrawCircleTool::BuildShape(const geBox2& box) {
    return CreateCircleObject(Diagonal(box), Centre(box), Job());
}

void gxDrawCircleTool::UpdateForm(gxViewCanvas& view, const geBox2& box) {
    // Both sides must exceed two tolerances. At a tolerance of 0.5, a 3 by 0.8 box leaves the form
    // as it was, so a slight slip during a click does not overwrite its values.
    const double twoPicks = 2.0 * view.GetDrawingTolerance();
    if (auto* form = OpenFormAs<gxCircleFormLink>();
        form && box.XLength() > twoPicks && box.YLength() > twoPicks)
        form->SetFromBox(box);
}

void gxDrawCircleTool::CreateAtClick(gxViewCanvas& view, const gePoint2& point) {
    (void)view;
    auto* form = OpenFormAs<gxCircleFormLink>();
    if (!form)
        return;
    // The document is used without a test here; OnLButtonUp calls this method only when there is
    // one.
    if (gxSelectionList* selection = GetDocument()->GetSelectionList())
        selection->Clear();
    form->SetCentre(point);
    form->Create(true);
}

bool gxDrawCircleTool::CanEditObject(const gxCadObject* object) const {
    auto* form = OpenFormAs<gxCircleFormLink>();
    return object && form && form->CanEdit(object);
}

gxDrawPolygonTool::gxDrawPolygonTool(gxCadDocument* document)
    : gxDrawEllipseTool(document, QStringLiteral("gxDrawPolygonTool")) {}

std::unique_ptr<gxCadObject> gxDrawPolygonTool::BuildShape(const geBox2& box) {
    auto* form = OpenFormAs<gxPolygonFormLink>();
    if (!form)
        return nullptr;
    // Fetches what is typed in the form before GetSides is asked, so the preview follows an edited
    // number of sides.
    form->ReadFields();
    return CreatePolygonObject(Centre(box), Diagonal(box) / 2.0, form->GetSides(), Job());
}

// Writes back only centre and radius; the number of sides stays the user's, and BuildShape reads
// it from the form.
void gxDrawPolygonTool::UpdateForm(gxViewCanvas& view, const geBox2& box) {
    (void)view;
    if (auto* form = OpenFormAs<gxPolygonFormLink>())
        form->SetCentreAndRadius(Centre(box), Diagonal(box) / 2.0);
}

void gxDrawPolygonTool::CreateAtClick(gxViewCanvas& view, const gePoint2& point) {
    (void)view;
    auto* form = OpenFormAs<gxPolygonFormLink>();
    if (!form)
        return;
    // The old selection is cleared before the form creates the polygon. As in the circle tool, the
    // caller guarantees a document.
    if (gxSelectionList* selection = GetDocument()->GetSelectionList())
        selection->Clear();
    form->CreateAtPoint(point, true);
}

bool gxDrawPolygonTool::CanEditObject(const gxCadObject* object) const {
    auto* form = OpenFormAs<gxPolygonFormLink>();
    return object && form && form->CanEdit(object);
}

gxDrawStarTool::gxDrawStarTool(gxCadDocument* document)
    : gxDrawEllipseTool(document, QStringLiteral("gxDrawStarTool")) {}

std::unique_ptr<gxCadObject> gxDrawStarTool::BuildShape(const geBox2& box) {
    auto* form = OpenFormAs<gxStarFormLink>();
    if (!form)
        return nullptr;
    form->ReadFields();
    // The inner radius is a percentage of the outer one: a 6 by 8 box gives an outer radius of 5,
    // and 40 percent makes the inner one 2.
    const double outer = Diagonal(box) / 2.0;
    return CreateStarObject(Centre(box), outer, outer * form->GetInnerPercent() * 0.01, form->GetPoints(),
                            Job());
}

// The inner percentage and the number of points are inputs from the form, so a drag leaves them
// alone.
void gxDrawStarTool::UpdateForm(gxViewCanvas& view, const geBox2& box) {
    (void)view;
    if (auto* form = OpenFormAs<gxStarFormLink>())
        form->SetCentreAndRadius(Centre(box), Diagonal(box) / 2.0);
}

void gxDrawStarTool::CreateAtClick(gxViewCanvas& view, const gePoint2& point) {
    (void)view;
    auto* form = OpenFormAs<gxStarFormLink>();
    if (!form)
        return;
    if (gxSelectionList* selection = GetDocument()->GetSelectionList())
        selection->Clear();
    form->CreateAtPoint(point, true);
}

// Says no for a null object or when no star form is open; otherwise the form decides.
bool gxDrawStarTool::CanEditObject(const gxCadObject* object) const {
    auto* form = OpenFormAs<gxStarFormLink>();
    return object && form && form->CanEdit(object);
}
