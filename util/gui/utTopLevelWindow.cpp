#include "util/gui/utTopLevelWindow.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {
// Puts the application's icon back once its window's first expose is painted (a zero timer runs
// once the expose is done), at the latest when its timer runs out, or when the window goes.
class utIconHandOver : public QObject {
public:
    utIconHandOver(QWindow& window, QIcon icon, int latestMs) : QObject(&window), m_icon(std::move(icon)) {
        window.installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { HandOver(); });
    }
    ~utIconHandOver() override {
        // The window is going: its widget may be half destroyed, so the icon (which every
        // top-level widget hears of) goes back from the event loop.
        if (!m_handedOver && QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), [icon = m_icon] { PutBack(icon); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !m_exposed && static_cast<QWindow*>(watched)->isExposed()) {
            m_exposed = true;
            QTimer::singleShot(0, this, [this] { HandOver(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void PutBack(const QIcon& icon) {
        if (QApplication::windowIcon().isNull())
            QApplication::setWindowIcon(icon);
    }
    void HandOver() {
        if (m_handedOver)
            return;
        m_handedOver = true;
        PutBack(m_icon);
        deleteLater();
    }

    QIcon m_icon;
    bool m_exposed = false;
    bool m_handedOver = false;
};
} // namespace

void utCreateTopLevelWindow(QWidget& window, int latestMs) {
    if (window.testAttribute(Qt::WA_WState_Created))
        return;
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon());
    window.winId();
    if (!icon.isNull())
        new utIconHandOver(*window.windowHandle(), icon, latestMs);
}

namespace {
constexpr int kMostLayoutRounds = 16;

// Counts the layout requests delivered while it is installed.
class utLayoutRequestCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};
} // namespace

void utSettleLayouts() {
    if (!QCoreApplication::instance())
        return;
    utLayoutRequestCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int round = 0; round < kMostLayoutRounds; ++round) {
        const int before = counter.count;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.count == before)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}
