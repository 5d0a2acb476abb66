#pragma once
// The main frame's tabbed MDI area.  Behind the document windows it paints a picture of the
// resource bundle centred in the client area (a larger picture shows its middle), never while
// the splash screen is up.
#include <QMdiArea>
#include <QPixmap>

class TolvaneMdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit TolvaneMdiClient(QWidget* parent = nullptr);

    // The bundle's bitmap `bitmapId` as the background picture; false (and no picture) when the
    // bundle has none of that id.
    bool SetBackgroundPicture(int bitmapId);
    int PictureId() const { return m_pictureId; }
    QSize PictureSize() const { return m_picture.size(); }
    // The client area's size as the last resize gave it; empty before the first.
    QSize ClientSize() const { return m_clientSize; }
    // Where the picture goes in a client area of `client` pixels; empty without a picture.
    QRect PictureRect(const QSize& client) const;
    // The picture over the area's own background, which `painter` already holds.
    void DrawBackground(QPainter& painter, const QRect& rect) const;

    // Shares the client among the windows shown (not minimised), the active one first: stacked
    // one above the other, each as wide as the client, or side by side, each as tall as it.
    enum class Tiling { Stacked, SideBySide };
    void TileSubWindows(Tiling tiling);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPixmap m_picture;
    int m_pictureId = -1;
    QSize m_clientSize{0, 0};
};
