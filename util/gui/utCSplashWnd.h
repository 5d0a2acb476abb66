#pragma once
// The start-up splash window: a bitmap in a borderless, top-most window in the middle of the
// screen, kept off the task bar.  The user cannot close it; the program does, through
// CloseSplash (utSplashScreen.h).
#include <QPixmap>
#include <QWidget>

class utCSplashWnd : public QWidget {
    Q_OBJECT
public:
    utCSplashWnd();

    // The bitmap: a picture of the program's resources (":/bitmaps/<id>.png") or a file.
    void SetBitmapResource(int id);
    void SetBitmapFile(const QString& path);

    // Loads the bitmap and shows the window centred at its size (0 x 0 without a bitmap).
    virtual bool Create();
    // False when the bitmap cannot be loaded.
    virtual bool LoadBitmap();

    void AllowClose() { m_closeAllowed = true; }
    bool IsCloseAllowed() const { return m_closeAllowed; }
    const QPixmap& Bitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_closeAllowed = false;
    QPixmap m_bitmap;
    bool m_fromFile = false;
    int m_resourceId = 0;
    QString m_path;
};
