#include "util/gui/utTopLevelWindow.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QWidget>

void utCreateTopLevelWindow(QWidget& window) {
    if (window.testAttribute(Qt::WA_WState_Created))
        return;
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon());
    window.winId();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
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
