#pragma once
// The tip window of a list control.  Only the list decides when it shows: at the mouse, once the
// window system's tip delay has passed, or "in place", at once and over a cell whose text it
// shows whole where the column cuts it short.
#include <QLabel>

class CListCtrlToolTip : public QLabel {
    Q_OBJECT
public:
    explicit CListCtrlToolTip(QWidget* owner);

    // Shows the text with its top-left corner at the global point.
    void ShowAt(const QString& text, const QPoint& global);
    void Hide();
    // Changing the mode hides the tip.
    void SetInPlace(bool inPlace);
    bool IsInPlace() const { return m_inPlace; }
    bool IsShowing() const { return isVisible(); }

    // Left and right margins of the text, in pixels: in place over a cell they match the cell's.
    void SetTextMargins(int pixels);

private:
    bool m_inPlace = false;
};
