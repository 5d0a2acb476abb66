#pragma once
// The rubber-band drawing tools: a press starts a box, a drag shows it (Shift: from the centre,
// Ctrl: square), a release makes the tool's shape from the box; a release within the pick size
// is a click, which selects an object the tool's form can edit, or asks the tool to create at
// the click.  Right button up and Escape close the form the tool works with and return to the
// select tool.
#include "cad/gxCadTool.h"
#include "cad/gxColour.h"
#include "cad/gxRubberBandBox.h"
#include "geometry/geBox2.h"
#include "util/utJobContext.h"

#include <memory>

class gxCadObject;

inline constexpr COLORREF kGxDrawBoxColour = gxRGB(120, 120, 20);
// The zoom tool's margin around a dragged box, and its click steps.
inline constexpr double kGxZoomToolMargin = 0.05;
inline constexpr int kGxZoomToolSteps = 2;
// A box of exactly the pick size is still a click, whatever the pixel-to-drawing rounding.
inline constexpr double kGxClickSlack = 1.0 + 1e-9;

struct gxDrawToolOptions {
    bool drawBox = true;        // the rubber box is drawn while dragging
    bool fromCentre = false;    // the press is the box's centre
    bool createOnClick = false; // a click that selects nothing calls CreateShape
    bool snapping = true;
};

class gxDrawTool : public gxCadTool {
public:
    gxDrawTool(const QString& name, gxCadDocument* document, gxDrawToolOptions options);

    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;

    // Makes the tool's shape from the rubber box (after a drag) or at the point (a click).
    virtual void CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point);
    virtual bool CanEditObject(const gxCadObject* object) const;

    // The rubber box of the current or last gesture; false when there is none.
    bool GetBox(geBox2& box) const { return m_rubberBand.GetBox(box); }
    const gePoint2& GetCurrentCorner() const { return m_currentCorner; }

protected:
    // Adds the object to the active layer (shown when hidden) with one undo step and makes it the
    // selection; false (nothing changed) for a null object.
    bool AddShape(gxViewCanvas& view, std::unique_ptr<gxCadObject> object, int undoText);
    void Cancel(gxViewCanvas& view);
    utJobContext Job() const;
    // Snaps the point when the tool snaps.
    gePoint2 Snapped(gxViewCanvas& view, const gePoint2& point);

private:
    const gxDrawToolOptions m_options;
    QPoint m_pressPixel;
    gePoint2 m_firstCorner;
    gePoint2 m_currentCorner;
    gxRubberBandBox m_rubberBand{true, kGxDrawBoxColour};
};

// Zooms to a dragged box, or about a click: in x 2.5, with Shift out x 0.4.
class gxZoomTool : public gxDrawTool {
public:
    explicit gxZoomTool(gxCadDocument* document);
    void CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
};
