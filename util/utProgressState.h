#pragma once
// What a progress display shows at one moment: handed by the bar to its window.
#include <QString>

struct utProgressState {
    QString paneText; // the message, with " (45%)" in text mode 1
    QString message;  // the message without leading blanks
    QString suffix;   // " (45%)" in text mode 1, else empty
    int lower = 0, upper = 100;
    int start = 0, end = 0; // the filled part
    bool bounce = false;
    double elapsedSeconds = 0;
    double remainingSeconds = -1; // -1: not known (no progress yet, or a bouncing bar)
};
