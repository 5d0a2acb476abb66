/*
 * Treats a flat entry list as a tree by matching start and end markers through a depth count. The
 * searches for a group's end and start carry the rest: a run is one entry or a whole group, and
 * cut, copy and move work on runs, so a marker does not travel without its partner. The list owns
 * its entries, so edits transfer ownership. Moving also recomputes the group paths, which the
 * plain cut and insert leave alone.
 */
#include "machining/mcToolGroups.h"

#include "machining/mcToolData.h"
#include "machining/mcToolGroupMarker.h"

#include <QStringList>

namespace mcToolGroups {

bool IsStart(const mcTool* entry) {
    return entry && entry->GetType() == TOOL_GROUP_START;
}

bool IsEnd(const mcTool* entry) {
    return entry && entry->GetType() == TOOL_GROUP_END;
}

namespace {
bool ValidIndex(const mcToolEntries& entries, int index) {
    return index >= 0 && size_t(index) < entries.size();
}
} // namespace

int FindGroupEnd(const mcToolEntries& entries, int start) {
    if (!ValidIndex(entries, start) || !IsStart(entries[size_t(start)].get()))
        return -1;
    int depth = 1;
    // Nested starts raise the depth, so inner ends do not match: for Start, Start, End, End from
    // index 0 the depth goes 2, 1, 0 and the answer is 3.
    for (size_t i = size_t(start) + 1; i < entries.size(); ++i) {
        if (IsStart(entries[i].get()))
            ++depth;
        else if (IsEnd(entries[i].get()) && --depth == 0)
            return int(i);
    }
    return -1;
}

int FindGroupStart(const mcToolEntries& entries, int index) {
    if (!ValidIndex(entries, index))
        return -1;
    // The entry at `index` is not counted itself, so a start marker yields its parent group and an
    // end marker its own start.
    int depth = 1;
    for (int i = index - 1; i >= 0; --i) {
        if (IsEnd(entries[size_t(i)].get()))
            ++depth;
        else if (IsStart(entries[size_t(i)].get()) && --depth == 0)
            return i;
    }
    return -1;
}

int RunEnd(const mcToolEntries& entries, int index) {
    if (!ValidIndex(entries, index) || IsEnd(entries[size_t(index)].get()))
        return -1;
    // An unclosed group gives -1 here, which makes cut, copy and move refuse it.
    if (IsStart(entries[size_t(index)].get()))
        return FindGroupEnd(entries, index);
    return index;
}

QString GroupPathOf(const mcToolEntries& entries, int index) {
    QStringList names;
    // Each start found becomes the next search position, so the walk climbs outward and prepending
    // puts the outermost name first.
    for (int start = FindGroupStart(entries, index); start >= 0; start = FindGroupStart(entries, start))
        names.prepend(entries[size_t(start)]->GetName());
    return names.join(QString::fromLatin1(kToolGroupPathSeparator));
}

void AssignGroupPaths(mcToolEntries& entries) {
    // One walk with a stack of open group names.
    QStringList open;
    for (auto& entry : entries) {
        if (IsStart(entry.get()))
            open.append(entry->GetName());
        else if (IsEnd(entry.get())) {
            if (!open.isEmpty())
                open.removeLast();
        } else
            entry->SetGroupPath(open.join(QString::fromLatin1(kToolGroupPathSeparator)));
    }
}

int BalanceMarkers(mcToolEntries& entries) {
    int repairs = 0;
    int depth = 0;
    // Ends that close nothing are dropped in one pass (erasing each would be quadratic).
    size_t kept = 0;
    // For End, Start, Tool the stray end is dropped and a new end appended, giving Start, Tool,
    // End and 2 repairs.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (IsStart(entries[i].get()))
            ++depth;
        else if (IsEnd(entries[i].get())) {
            if (depth == 0) {
                ++repairs;
                continue;
            }
            --depth;
        }
        // `kept` never passes `i`, so a survivor overwrites only a dropped marker or a slot
        // already moved from.
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
    for (; depth > 0; --depth, ++repairs)
        entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    return repairs;
}

bool CutEntries(mcToolEntries& entries, int index, mcToolEntries& out) {
    const int last = RunEnd(entries, index);
    if (last < 0)
        return false;
    auto first = entries.begin() + index;
    auto end = entries.begin() + last + 1;
    for (auto it = first; it != end; ++it)
        out.push_back(std::move(*it));
    entries.erase(first, end);
    return true;
}

bool CopyEntries(const mcToolEntries& entries, int index, mcToolEntries& out) {
    const int last = RunEnd(entries, index);
    if (last < 0)
        return false;
    // Clones gather here first, so a failure part-way does not leave half a group in `out`.
    mcToolEntries copies;
    for (int i = index; i <= last; ++i) {
        const mcTool& source = *entries[size_t(i)];
        std::unique_ptr<mcTool> copy = source.Clone(source.InMM());
        if (!copy)
            return false;
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies)
        out.push_back(std::move(copy));
    return true;
}

int InsertEntries(mcToolEntries& entries, mcToolEntries& in, int anchor, bool after) {
    if (anchor >= 0 && !ValidIndex(entries, anchor))
        return -1;
    const int at = (anchor < 0 || entries.empty()) ? 0 : anchor + (after ? 1 : 0);
    entries.insert(entries.begin() + at, std::make_move_iterator(in.begin()),
                   std::make_move_iterator(in.end()));
    // The moves left null pointers behind; clearing removes them.
    in.clear();
    return at;
}

} // namespace mcToolGroups

namespace mcToolGroups {

int MoveEntries(mcToolEntries& entries, int dragged, int target, mcToolDropSide side) {
    const int count = int(entries.size());
    if (dragged < 0 || dragged >= count || target < 0 || target >= count || dragged == target)
        return -1;
    const int draggedEnd = RunEnd(entries, dragged);
    if (draggedEnd < 0 || IsEnd(entries[size_t(target)].get()))
        return -1;
    // A group never goes into itself.
    if (target > dragged && target <= draggedEnd)
        return -1;
    // Indices shift once the run is cut, but the tool objects stay where they are, so raw pointers
    // find both again. Dragging tool 1 to after tool 4 finds the target at 3 and inserts at 4.
    const mcTool* moved = entries[size_t(dragged)].get();
    const mcTool* anchorEntry = entries[size_t(target)].get();
    mcToolEntries run;
    if (!CutEntries(entries, dragged, run))
        return -1;
    int anchor = -1;
    for (int i = 0; i < int(entries.size()); ++i)
        if (entries[size_t(i)].get() == anchorEntry)
            anchor = i;
    bool after = side == mcToolDropSide::After;
    // A start marker with its flag unset counts as closed, so the anchor becomes its end marker
    // and the run lands behind the group. With the flag set the run becomes the first entry
    // inside.
    if (after && IsStart(anchorEntry)) {
        const auto* marker = dynamic_cast<const mcToolGroupMarker*>(anchorEntry);
        if (marker && !marker->GetFlag())
            anchor = FindGroupEnd(entries, anchor);
    }
    // Inserting after dragged - 1 restores the old position: 3 goes back to index 3, and 0 gives
    // anchor -1, which means the front.
    if (anchor < 0 || InsertEntries(entries, run, anchor, after) < 0) {
        // Cannot happen for a well-formed list; put the run back where it was rather than lose it.
        InsertEntries(entries, run, dragged - 1, true);
        return -1;
    }
    AssignGroupPaths(entries);
    for (int i = 0; i < int(entries.size()); ++i)
        if (entries[size_t(i)].get() == moved)
            return i;
    return -1;
}

} // namespace mcToolGroups
