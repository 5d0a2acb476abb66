#pragma once
// The active 2D view as a command target: the commands the drawing view answers itself while
// its child window is the current one in the main frame (zoom to the machine bed, printing).
// It holds no state of its own; the view is looked up afresh for every command.
#include "app/CommandTarget.h"

class MainFrame;
class TolvaneApp;
class gxCadViewWidget;

class AppDrawingViewTarget : public CommandTarget {
public:
    explicit AppDrawingViewTarget(const TolvaneApp& app) : m_app(app) {}

    // The 2D view of the main frame's current child window, or null (also without a frame).
    static gxCadViewWidget* ActiveDrawingView(const MainFrame* frame);

    bool UpdateCommand(int id, CommandUpdate& update) override;
    bool RunCommand(int id) override;

private:
    const TolvaneApp& m_app;
};
