/*
 * Tests moving tools and whole groups within a flat list by drag and drop. ListOf turns a short
 * text into entries, MoveEntries works on them, and TextOf turns the result back into text for the
 * comparison. Each case starts from a fresh list, so one move cannot affect the next.
 */
#include "mcToolDbTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace mcToolGroupsTest {

using namespace mcToolDbTestSupport;
using namespace mcToolGroups;

// "[A" opens an open group A, "[B-" a closed one, "]" ends a group, any other word is a tool.
mcToolEntries ListOf(const QString& text) {
    mcToolEntries entries;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("]")) {
            entries.push_back(End());
        } else if (word.startsWith(QLatin1Char('['))) {
            const bool closed = word.endsWith(QLatin1Char('-'));
            // Drops the bracket and, for a closed group, the trailing dash as well: "[B-" has
            // three characters, less two leaves "B".
            auto start = Start(word.mid(1, word.size() - (closed ? 2 : 1)));
            // A set flag means open. It decides where a drop after the marker goes: inside an open
            // group, but behind the end of a closed one.
            static_cast<mcToolGroupMarker*>(start.get())->SetFlag(!closed);
            entries.push_back(std::move(start));
        } else {
            entries.push_back(Mill(3));
            entries.back()->SetName(word);
        }
    }
    return entries;
}

// The inverse of ListOf for words parted by single spaces, which lets a refused move be checked
// against the starting text.
QString TextOf(const mcToolEntries& entries) {
    QStringList words;
    for (const auto& entry : entries) {
        if (IsEnd(entry.get()))
            words << QStringLiteral("]");
        else if (IsStart(entry.get()))
            words << QLatin1Char('[') + entry->GetName() +
                         (static_cast<const mcToolGroupMarker*>(entry.get())->GetFlag() ? "" : "-");
        else
            words << entry->GetName();
    }
    return words.join(QLatin1Char(' '));
}

TEST(mcToolGroups, DraggedEntriesAndGroupsLandWhereDropped) {
    // Indices: 0 [A, 1 a1, 2 a2, 3 ], 4 [B-, 5 b1, 6 ], 7 t1.
    const QString list = QStringLiteral("[A a1 a2 ] [B- b1 ] t1");
    struct Case {
        const char* what;
        int dragged, target;
        mcToolDropSide side;
        const char* result; // null: refused, nothing moves
        int newIndex;
    };
    const auto before = mcToolDropSide::Before;
    const auto after = mcToolDropSide::After;
    // newIndex counts in the list after the move. Taking a2 out of index 2 slides t1 from 7 to 6,
    // so a2 lands after it at 7. Taking out group A, 0 to 3, leaves the end of B at 2, so A then
    // begins at 3.
    const Case cases[] = {
        {"below an open group's marker: first inside", 7, 0, after, "[A t1 a1 a2 ] [B- b1 ]", 1},
        {"above a tool", 7, 2, before, "[A a1 t1 a2 ] [B- b1 ]", 2},
        {"out of a group, after a tool", 2, 7, after, "[A a1 ] [B- b1 ] t1 a2", 7},
        {"out of a group, above another", 5, 0, before, "b1 [A a1 a2 ] [B- ] t1", 0},
        {"a group below a closed group: after its end", 0, 4, after, "[B- b1 ] [A a1 a2 ] t1", 3},
        {"a group into an open group", 4, 0, after, "[A [B- b1 ] a1 a2 ] t1", 1},
        {"a group onto its own tool", 0, 2, after, nullptr, -1},
        {"a group onto itself", 0, 0, before, nullptr, -1},
        {"onto an end marker", 7, 3, before, nullptr, -1},
        {"an end marker dragged", 3, 7, after, nullptr, -1},
        {"outside the list", 7, 8, after, nullptr, -1},
    };
    for (const Case& c : cases) {
        mcToolEntries entries = ListOf(list);
        const int moved = MoveEntries(entries, c.dragged, c.target, c.side);
        EXPECT_EQ(moved, c.newIndex) << c.what;
        EXPECT_EQ(TextOf(entries), c.result ? QString::fromLatin1(c.result) : list) << c.what;
        // The test for a refused move comes first, as -1 must not be used as an index. Moved
        // groups are passed over because the path belongs to a tool.
        if (moved >= 0 && !IsStart(entries[size_t(moved)].get())) {
            EXPECT_EQ(entries[size_t(moved)]->GetData().GetGroupPath(), GroupPathOf(entries, moved))
                << c.what << ": the moved tool takes its new group's path";
        }
    }
}

} // namespace mcToolGroupsTest
