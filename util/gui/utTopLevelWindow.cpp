#include "util/gui/utTopLevelWindow.h"

#include <QApplication>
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
