#pragma once
// How long operations report progress without knowing any window.  Reports may dispatch the
// program's pending events (repaints, the click on Cancel), so callers hold the working flag.
#include <QString>

class utProgressBar {
public:
    virtual ~utProgressBar() = default;
    // Shows `percent` (0 to 100); false once the user has cancelled.
    virtual bool SetPercent(int percent) = 0;
    // Advances by one step; false once cancelled.
    virtual bool Step() = 0;
    virtual bool IsCancelled() = 0;
    // Replaces the message shown with the bar.
    virtual bool SetText(const QString& text, bool redraw = true) = 0;
};
