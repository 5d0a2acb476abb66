#pragma once
// What a task-panel form asks of the task-panel item that hosts it.  The tool boxes of the main
// frame implement it; a form without a host item paints with its own fallbacks.
#include <QColor>

class utTaskPanelItem {
public:
    virtual ~utTaskPanelItem() = default;
    // The colour the task panel paints behind the item; a hosted form matches it.
    virtual QColor GetBackgroundColour() const = 0;
};
