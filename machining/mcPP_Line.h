#pragma once
// One template line of a post-processor section: its pieces in order.  A line that uses a
// multi-line text variable is written once per line of that variable.
#include "machining/mcPP_MasterVariable.h"
#include "machining/mcPP_Variable.h"
#include "machining/mcTextBuffer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class mcPP_MasterNumericVariable;

class mcPP_Line {
public:
    void Append(std::unique_ptr<mcPP_Variable> piece);
    // Moves every piece of `other` to the end of this line.
    void AppendAll(mcPP_Line&& other);
    const std::vector<std::unique_ptr<mcPP_Variable>>& GetPieces() const { return m_pieces; }

    // The largest line count of the pieces, at least 1.
    int GetNumLines();
    // Appends output line `lineIndex` to `out`: each piece whose value changed, or every piece
    // with `force`, or that is always written.  Answers the number of bytes appended.
    int Write(mcTextBuffer& out, bool force, int lineIndex);
    // The text of every piece whatever its changed state, cut to at most `maxLength` bytes;
    // nothing counts as written.
    std::string Render(size_t maxLength) const;
    // For a line whose first piece is literal text beginning with "<!>": the rest of that text,
    // a script command to run instead of writing the line.
    std::optional<std::string> GetScriptCommand() const;

private:
    std::vector<std::unique_ptr<mcPP_Variable>> m_pieces;
    // For each piece, its text when it never changes (literal text and characters), else null:
    // written without asking the piece.
    std::vector<const std::string*> m_fixedTexts;
    // For each piece that refers to a master variable, the master (asked directly), else null.
    std::vector<mcPP_MasterVariable*> m_masters;
    // For each piece that refers to a numeric master, the master (its text appended as words),
    // else null.
    std::vector<mcPP_MasterNumericVariable*> m_numbers;
    int m_numLines = -1;
    bool m_hasMultiLine = false;
};
