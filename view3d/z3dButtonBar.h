#pragma once
// The command button bar in the 3D view's top right corner: five buttons of equal width (zoom to
// fit, iso, plan, along X, along Y) in a strip `right margin` pixels from the right edge and
// `top margin` pixels from the top.  Top-left pixel coordinates, y down.
class z3dButtonBar {
public:
    static constexpr int kButtons = 5;
    static constexpr int kButtonWidth = 25;
    static constexpr int kWidth = kButtons * kButtonWidth; // pixels
    static constexpr int kHeight = 20;
    static constexpr int kRightMargin = 5;
    static constexpr int kTopMargin = 7;
    // The buttons' commands, left to right.
    static constexpr int kCommands[kButtons] = {32800, 32977, 32978, 33045, 33046};

    // The bar's left edge in a window `windowWidth` pixels wide.
    static constexpr int Left(int windowWidth) { return windowWidth - kRightMargin - kWidth; }
    // The command of the button under (x, y); false outside the bar.  The bar's right edge
    // itself (x = width - right margin) belongs to no button.
    static bool HitTest(int windowWidth, int x, int y, int& command) {
        if (x < Left(windowWidth) || x > windowWidth - kRightMargin || y < kTopMargin ||
            y > kTopMargin + kHeight)
            return false;
        const int button = (x - Left(windowWidth)) / kButtonWidth;
        if (button < 0 || button >= kButtons)
            return false;
        command = kCommands[button];
        return true;
    }
};
