#pragma once
// Offers a command to the command targets in the framework's order: the MDI client (window
// arrangement and tab-group ids only), the active view, its document, the child frame, the
// application and the main frame.  The first target whose map holds the id decides; an id no
// target holds is disabled.  A command runs only after its update handler enabled it.  While
// the application is working only the commands that merely look are enabled.
#include "app/document/CommandTarget.h"

#include <functional>
#include <vector>

class CommandRouter {
public:
    enum class Slot { MdiClient, ActiveView, Document, ChildFrame, Application, MainFrame };
    using TargetSource = std::function<CommandTarget*()>;

    // Where a slot's current target comes from (a view or document changes over time); null
    // or an empty source: nothing in that slot.
    void SetTarget(Slot slot, TargetSource source);

    // The command's state; disabled when no target holds the id.
    CommandUpdate Update(int id) const;
    // Runs the command when it is enabled; false when it was dropped or nothing handled it.
    bool Execute(int id) const;

    // The ids the MDI client is asked about.
    static bool IsMdiClientCommand(int id);
    // Commands that only look (views, zoom, tabs, window arrangement, copy, print, help): while
    // work runs off the GUI thread and reads the job, they are the only ones enabled.
    static bool IsLookOnlyCommand(int id);

private:
    std::vector<CommandTarget*> TargetsFor(int id) const;

    TargetSource m_sources[6];
};
