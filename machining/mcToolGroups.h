#pragma once
// The entry list of a tool database and its groups.  A group is a start marker
// (TOOL_GROUP_START), its entries and an end marker (TOOL_GROUP_END); groups nest.  Entries are
// addressed by index; -1 means "none".
#include "machining/mcTool.h"

#include <QString>
#include <memory>
#include <vector>

using mcToolEntries = std::vector<std::unique_ptr<mcTool>>;

// Joins group names into a tool's group path: "Metric (mm) | End Mills".
inline constexpr const char* kToolGroupPathSeparator = " | ";

// Where a dragged node lands on the node it is dropped on: before it (the upper half of its
// row) or after it.  After an open group's start marker is first inside that group; after a
// closed one is past its end marker.
enum class mcToolDropSide { Before, After };

namespace mcToolGroups {

bool IsStart(const mcTool* entry);
bool IsEnd(const mcTool* entry);

// The end marker closing the group opened at `start`; -1 when `start` is not a start marker or
// the group is not closed.
int FindGroupEnd(const mcToolEntries& entries, int start);
// The start marker of the innermost group holding `index`; -1 at the top level.
int FindGroupStart(const mcToolEntries& entries, int index);
// The last index of the run that `index` stands for: the group's end for a start marker, the
// entry itself otherwise; -1 for an end marker (never taken alone) or a bad index.
int RunEnd(const mcToolEntries& entries, int index);

// The group path of entry `index`: the names of its enclosing start markers, outermost first.
QString GroupPathOf(const mcToolEntries& entries, int index);
// Gives every tool (markers excepted) its group path.
void AssignGroupPaths(mcToolEntries& entries);

// Makes the markers pair up: an end marker with no open group is dropped, and each group left
// open at the end of the list is closed by a new end marker.  Answers the number of repairs.
int BalanceMarkers(mcToolEntries& entries);

// The list edits of the database dialog.  Cut moves the run of `index` out (whole group for a
// start marker), Copy clones it in each entry's own units; both leave `out` untouched and
// answer false for an end marker or a bad index.
bool CutEntries(mcToolEntries& entries, int index, mcToolEntries& out);
bool CopyEntries(const mcToolEntries& entries, int index, mcToolEntries& out);
// Inserts `in` (emptied) at `anchor`: after it when `after`, else before; with no anchor (-1)
// or into an empty list at the front.  Answers the index of the first inserted entry, or -1
// (and nothing inserted) for an anchor outside the list.
int InsertEntries(mcToolEntries& entries, mcToolEntries& in, int anchor, bool after);

// Moves the run of `dragged` (a whole group for a start marker) to `target`.  Answers the
// dragged entry's new index, or -1, with nothing moved, when either index is bad or an end
// marker, when `target` is `dragged`, or when it lies inside the dragged group.
int MoveEntries(mcToolEntries& entries, int dragged, int target, mcToolDropSide side);

} // namespace mcToolGroups
