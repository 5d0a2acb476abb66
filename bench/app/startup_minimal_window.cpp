// The yardstick of the start-up benchmark: a Qt widgets program that shows one empty main window
// of the program's first size and reports through the same probe as the program.
#include "util/gui/utFirstWindowProbe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    utFirstWindowProbe::Watch([](const QWindow*) { return true; });
    QMainWindow window;
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
