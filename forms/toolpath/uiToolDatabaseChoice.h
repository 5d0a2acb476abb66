#pragma once
// One tool chosen in the tool database dialog, for forms that hold more than the one tool the
// form base chooses (the V-carving form's flat tool).
#include <memory>
#include <vector>

class QWidget;
class mcTool;

// The dialog opens limited to `allowedTypes` (mcToolType values, in the dialog's order; empty:
// every type) on `current`.  A copy of the chosen tool after OK; null when cancelled or nothing
// was chosen.
std::unique_ptr<mcTool> uiChooseToolFromDatabase(const std::vector<int>& allowedTypes, const mcTool* current,
                                                 QWidget* parent);
