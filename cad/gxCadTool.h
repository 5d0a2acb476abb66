#pragma once
// An interactive tool of the 2D view: the view feeds the document's active tool every mouse and
// key message it does not use for zooming or panning, with the client pixel and the drawing
// point under it.  The base supplies the shared machinery: the mouse-capture record, the
// coordinate tip that follows the cursor, the status-bar position read-out, arrow-key nudge
// distances and the snapping pipeline of the drawing tools.
//
// Deactivation gives back a capture the tool still holds and erases its tip, so a tool switched
// away in the middle of a drag (Escape, a right click) never leaves the mouse captured.
#include "cad/gxCanvas.h"
#include "geometry/gePoint2.h"
#include "geometry/geVector2.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class gxCadDocument;
class gxCadLayerManager;
class gxViewCanvas;
class QObject;

// Virtual-key codes the tools name.
namespace gxKey {
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Return = 0x0D;
inline constexpr int Escape = 0x1B;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
} // namespace gxKey

// Pixels from the cursor to the coordinate tip's corner.
inline constexpr int kGxTipOffsetPixels = 5;
// Nudges: Shift multiplies the step, Ctrl divides it.
inline constexpr double kGxNudgeCoarseFactor = 5.0;
inline constexpr double kGxNudgeFineFactor = 5.0;

class gxCadTool {
public:
    // name: the registration name, by convention the class name ("gxSelectTool").
    gxCadTool(const QString& name, gxCadDocument* document);
    virtual ~gxCadTool();
    gxCadTool(const gxCadTool&) = delete;
    gxCadTool& operator=(const gxCadTool&) = delete;

    // ---- Slots the tools override (the view may be null while no view exists) ------------------
    virtual bool Activate(gxViewCanvas* view);
    // Gives back the capture and erases the coordinate tip.
    virtual void Deactivate(gxViewCanvas* view);
    // Called twice per paint: before the layers (true) and after the guides (false).
    virtual void Draw(gxViewCanvas& view, bool beforeObjects);
    // After undo (true) or redo (false).
    virtual void OnDocumentChanged(bool afterUndo);
    virtual void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point);
    virtual void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point);
    virtual void OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point);
    virtual void OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point);
    // Shows the drawing point in the status bar.
    virtual void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point);
    // point is invalid when the cursor is outside the client area.
    virtual void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                           const gePoint2& point);
    virtual void OnLButtonDblClk(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                 const gePoint2& point);
    virtual void DrawCoordinateTip(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point);
    virtual void EraseCoordinateTip(gxViewCanvas* view);
    // Pulls `cursor` onto guides, grid, geometry or directions from `reference` (may be
    // invalid); false when nothing snapped (`snapped` untouched), always false while snapping is
    // off for the tool or Shift is held.  snapCursor receives the snap code whose cursor goes
    // with the result (gxSnapCursorResource gives its resource).  A tool's own alignment
    // combines with a guide or constraint across it.
    virtual bool SnapPoint(gxViewCanvas& view, const gePoint2& cursor, gePoint2& snapped, int& snapCursor,
                           const gePoint2& reference);
    // Alignment with a tool's own reference point; the base has none.
    virtual bool SnapAlignHorizontal(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped);
    virtual bool SnapAlignVertical(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped);

    // ---- Shared machinery -----------------------------------------------------------------------
    const QString& GetName() const { return m_name; }
    // Registration name equal ignoring case; false for an empty name.
    bool IsNamed(const QString& name) const;
    gxCadDocument* GetDocument() const { return m_document; }
    gxCadLayerManager* GetLayerManager() const;
    // The form shown in the drawing toolbox (a QObject of the forms layer), or null; shape tools
    // check that it is their own before reading their settings from it.
    static QObject* GetOpenForm();
    // Where the application answers GetOpenForm; empty: no form.
    static void SetOpenFormProvider(std::function<QObject*()> provider);
    // Closes the drawing toolbox's form as its Close button does (Escape and the right button
    // of the tools a form drives); false when no form is open.
    static bool CloseOpenForm();
    // Where the application closes the open form; empty: no form.
    static void SetOpenFormCloser(std::function<bool()> closer);

    // Takes the view's mouse capture unless this tool already holds it.
    void CaptureMouse(gxViewCanvas& view);
    // Gives back a capture this tool holds.
    void ReleaseMouse();
    bool HasMouseCapture() const { return m_captureView != nullptr; }

    // "X:%8.4f Y:%8.4f " in the status bar.
    static void ShowPosition(const gePoint2& point);
    // Where the position read-out goes (the main frame's status bar); empty: nowhere.
    static void SetPositionSink(std::function<void(const QString&)> sink);
    static QString PositionText(const gePoint2& point);

    // The arrow key's nudge in drawing units: the pick size in drawing units, x 5 when coarse,
    // else / 5 when fine; up is +y.  (0, 0) for other keys.
    static geVector2 GetNudgeOffset(int key, const gxViewCanvas& view, bool coarse, bool fine);

    // The program cursor (its resource id) the window shows over the view while the tool is
    // active; 0: the tool's default (the select tools' own shapes, else the arrow).
    int GetCursorResource() const { return m_cursorResource; }
    void SetCursorResource(int resource) { m_cursorResource = resource; }

    bool IsSnappingEnabled() const { return m_snappingEnabled; }
    void SetSnappingEnabled(bool enabled) { m_snappingEnabled = enabled; }

    // The coordinate tip's text: "X:<x>\nY:<y>" with 3 decimals in millimetres, 4 in inches.
    static QString CoordinateTipText(const gePoint2& point, bool jobInMM);
    bool IsTipShowing() const { return m_tipShown; }
    const QRect& GetTipRect() const { return m_tipRect; }
    // The snap manager's "text at cursor" setting: the coordinate tip follows the cursor.
    static void SetCursorTextShown(bool shown);
    static bool IsCursorTextShown();

protected:
    // A tip of the tool's own text in place of the coordinate tip (same rectangle and background),
    // at the pixel with the view's label anchor code.
    void DrawTipText(gxViewCanvas& view, const QString& text, const QPoint& pixel, int anchor);
    int TipOffsetX() const { return m_tipOffsetX; }
    int TipOffsetY() const { return m_tipOffsetY; }

    gePoint2 m_lastPoint; // kept between events by the shape and polyline tools

private:
    QString m_name;
    gxCadDocument* m_document;
    bool m_snappingEnabled = false;
    int m_cursorResource = 0;
    int m_tipOffsetX = kGxTipOffsetPixels;
    int m_tipOffsetY = kGxTipOffsetPixels;
    std::unique_ptr<gxPixelPatch> m_tipBackground;
    bool m_tipShown = false;
    QRect m_tipRect;
    gxViewCanvas* m_captureView = nullptr; // the view whose capture this tool holds
};
