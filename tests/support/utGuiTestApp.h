#pragma once
// The QApplication of the GUI tests (offscreen, Fusion style), made on first use.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

inline QApplication* utEnsureTestApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "gravix-gui-test";
    static char* argv[] = {name, nullptr};
    // Offscreen unless the run asks for a display (the OpenGL tests run under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle(QStringLiteral("Fusion"));
    return new QApplication(argc, argv); // lives to the end of the process
}

// Runs `act` on the modal window of type W as soon as one is showing.
template <class W> void utWhenModalShows(std::function<void(W*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}
