#include "util/gui/utCSplashWnd.h"
#include "util/gui/utPngPicture.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

utCSplashWnd::utCSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::ArrowCursor);
}

void utCSplashWnd::SetBitmapResource(int id) {
    m_fromFile = false;
    m_resourceId = id;
}

void utCSplashWnd::SetBitmapFile(const QString& path) {
    m_fromFile = true;
    m_path = path;
}

bool utCSplashWnd::LoadBitmap() {
    const QString source = m_fromFile ? m_path : QStringLiteral(":/bitmaps/%1.png").arg(m_resourceId);
    m_bitmap = utLoadPngPicture(source);
    return !m_bitmap.isNull();
}

bool utCSplashWnd::Create() {
    LoadBitmap(); // a missing bitmap leaves an empty window
    resize(m_bitmap.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_bitmap.size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    // Paint now: the GUI thread is about to be busy loading.
    repaint();
    return true;
}

void utCSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

void utCSplashWnd::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the like are ignored until the program closes the splash.
    if (m_closeAllowed)
        event->accept();
    else
        event->ignore();
}
