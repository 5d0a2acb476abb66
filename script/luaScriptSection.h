#pragma once
// A block of Lua source lines kept inside another file: the SCRIPT ... ENDSCRIPT block of a
// post-processor definition and the script a toolpath template stores.  It knows the line number
// of its first line in that file, so that errors name the file's own lines.
//
// These scripts arrive with downloaded files and run when the user saves or applies them, so
// they run with the restricted library set (luaSandbox.h), from memory.
//
// Archive record: int32 version (1), int32 start line (1 to kMaxScriptSectionStartLine), int32
// line count, then per line an int32 byte count including the terminating zero and the bytes with
// that zero.
#include "platform/SerialObject.h"

#include <QByteArray>
#include <QString>
#include <vector>

class luaScriptState;

// Sections that claim to start further down than this are refused: the line offset is made of
// blank lines in memory, a byte each, and no post-processor or template file comes near a million
// lines.
inline constexpr int kMaxScriptSectionStartLine = 1'000'000;

// Whether a section starting at `startLine` may run (and be read from an archive).
constexpr bool luaScriptStartLineIsValid(int startLine) {
    return startLine >= 1 && startLine <= kMaxScriptSectionStartLine;
}

class luaScriptSection : public SerialObject {
    GX_DECLARE_SERIAL(luaScriptSection)
public:
    // `startLine` is the number (from 1) of the section's first line in its file.
    explicit luaScriptSection(int startLine = 1);

    // Appends a copy of the line; a null line appends an empty one and gives false.
    bool AddLine(const char* text);

    // Names the file the lines came from, for error messages; not stored in archives.
    void SetSourceName(const QString& sourceName) { m_sourceName = sourceName; }
    const QString& GetSourceName() const { return m_sourceName; }

    int GetStartLine() const { return m_startLine; }
    int GetLineCount() const { return int(m_lines.size()); }
    const QByteArray& GetLine(int index) const { return m_lines.at(size_t(index)); }

    // Runs the lines in `state` with the restricted library set, the script's `main` receiving
    // the temporary folder.  False when the state is null, there are no lines, the start line
    // is out of range, the libraries cannot be restricted, or the script fails (the runner has
    // then shown why, naming the file's line).
    bool Run(luaScriptState* state) const;

    // Compiles the lines in `state` as Run would, without running them: false when Run would
    // refuse them or they do not compile (the runner has then shown why, naming the file's line).
    // The state's libraries are left as they are: nothing runs.
    bool Check(luaScriptState* state) const;

    // The text the lines run as: start line - 1 empty lines (at most the largest start line a
    // section may run with), then every line.
    QByteArray BuildSource() const;

    void Serialize(Archive& ar) override;

private:
    // Whether the lines may run in `state` at all: a state, some lines, a valid start line.
    bool MayRunIn(const luaScriptState* state) const;
    // The name errors give the lines: their file's, or the section's.
    QByteArray ChunkName() const;

    int m_startLine;
    std::vector<QByteArray> m_lines;
    QString m_sourceName;
};
