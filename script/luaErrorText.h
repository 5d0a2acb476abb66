#pragma once
// Texts of Lua errors as the program shows them.
#include <QByteArray>

struct lua_State;

// The chunk name as Lua abbreviates it in messages: "@file" gives the file name ("..." and its
// tail when long), "=name" the name, and source text "[string "first line..."]".
QByteArray luaChunkId(const QByteArray& chunkName);

// A compiler message of a chunk loaded under `chunkName` ("chunk:line: message") in the
// program's wording: "File: %s\n\nLine: %d\n\nError Message: %s".  Other messages (a binary chunk
// refused, a file that cannot be read) come back unchanged.
QByteArray luaSyntaxErrorText(const QByteArray& chunkName, const QByteArray& luaMessage);

// The error value at `index` as text; values that are neither strings nor numbers are named by
// their type.  Never raises a Lua error.
QByteArray luaErrorValueText(lua_State* L, int index);
