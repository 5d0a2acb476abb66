#pragma once
// The arithmetic of the skinned progress bar, kept apart from any window so it can be checked
// directly: the percentage text, the pane text, its shortening, and the pixel extent of the
// filled part.
#include <QString>
#include <functional>

class utProgressLayout {
public:
    // (end - lower) * 100 / (upper - lower) in whole numbers, as "45%"; "0%" for equal bounds.
    static int Percent(int lower, int upper, int end);
    static QString PercentText(int lower, int upper, int end);

    // Text mode 0: the message; 1: the message, a blank and "(45%)".  Leading blanks go; an
    // empty result becomes one blank.
    static QString PaneText(const QString& message, int textMode, int lower, int upper, int end);

    // `message` + `suffix` when it fits `available` pixels; otherwise the message cut from its
    // end with "..." appended so that both fit (at worst "..." and the suffix).
    static QString FitText(const QString& message, const QString& suffix, int available,
                           const std::function<int(const QString&)>& textWidth);

    // The bar's left edge after the text: text width plus two blanks, at least 2 pixels, at
    // most the pane's width.
    static int BarLeft(int textWidth, int blankWidth, int paneWidth);

    struct Pixels {
        int start = 0, end = 0; // of the filled part
        int usable = 0;         // client width less one slice
    };
    // With slices `sliceWidth` wide across `clientWidth` pixels.
    static Pixels BarPixels(int lower, int upper, int start, int end, int clientWidth, int sliceWidth);
};
