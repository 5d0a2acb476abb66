#pragma once
// Gives the 2D view's widget its two rulers: takes their room from the viewport margins (so the
// client area and its coordinates stay the drawing's), places the rulers and the corner square
// where they meet, repaints them after the mapping changed and moves their cursor markers.
#include <QRect>
#include <functional>
#include <memory>

class gxCadView;
class gxRulerBar;
class QAbstractScrollArea;
class QWidget;

class gxRulerBarOrganizer {
public:
    // The rulers of `view` shown in `area`; `setMargins` (left, top) gives them room beside the
    // area's viewport.
    gxRulerBarOrganizer(gxCadView& view, QAbstractScrollArea& area, std::function<void(int, int)> setMargins);
    ~gxRulerBarOrganizer();
    gxRulerBarOrganizer(const gxRulerBarOrganizer&) = delete;
    gxRulerBarOrganizer& operator=(const gxRulerBarOrganizer&) = delete;

    // Creates the rulers; false when already attached.
    bool Attach(bool showHorizontal, bool showVertical);
    // Removes the rulers and gives their room back.
    void Detach();
    bool IsAttached() const { return m_attached; }
    // Places the rulers and the corner beside the viewport.
    void Layout();
    void PaintRulers();
    // Moves a ruler's cursor marker to a client pixel (-1: off the ruler).
    void TrackCursor(int pixel, bool horizontal, int width);

    // Widget coordinates of the scroll area; empty when not shown.
    const QRect& GetHorizontalRect() const { return m_horizontalRect; }
    const QRect& GetVerticalRect() const { return m_verticalRect; }
    const QRect& GetCornerRect() const { return m_cornerRect; }
    gxRulerBar* GetHorizontalRuler() const { return m_horizontal.get(); }
    gxRulerBar* GetVerticalRuler() const { return m_vertical.get(); }
    QWidget* GetCorner() const { return m_corner.get(); }

    // A click on the corner square (the view toggles the guides).
    void SetCornerClickHandler(std::function<void()> handler);

private:
    gxCadView& m_view;
    QAbstractScrollArea& m_area;
    std::function<void(int, int)> m_setMargins;
    bool m_attached = false;
    bool m_showHorizontal = false;
    bool m_showVertical = false;
    QRect m_horizontalRect;
    QRect m_verticalRect;
    QRect m_cornerRect;
    std::unique_ptr<gxRulerBar> m_horizontal;
    std::unique_ptr<gxRulerBar> m_vertical;
    std::unique_ptr<QWidget> m_corner;
    std::function<void()> m_cornerClicked;
};
