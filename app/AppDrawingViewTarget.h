#pragma once
// The active 2D view as a command target: the commands the drawing view answers itself while
// its child window is the current one in the main frame (zoom to the drawing, zoom to the
// machine bed, print, print directly, print preview).  The view is looked up afresh for every command;
// printing goes through the application's printer.
#include "app/document/CommandTarget.h"

#include <functional>

class AppPrinting;
class MainFrame;
class gxCadViewWidget;

class AppDrawingViewTarget : public CommandTarget {
public:
    // `frame` answers the main frame (null before it is made), `printing` the application's
    // printer.
    AppDrawingViewTarget(std::function<MainFrame*()> frame, std::function<AppPrinting&()> printing)
        : m_frame(std::move(frame)), m_printing(std::move(printing)) {}

    // The 2D view of the main frame's current child window, or null (also without a frame).
    static gxCadViewWidget* ActiveDrawingView(const MainFrame* frame);

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;

private:
    std::function<MainFrame*()> m_frame;
    std::function<AppPrinting&()> m_printing;
};
