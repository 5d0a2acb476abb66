/*
 * Checks the wording of Lua errors against a live interpreter instead of copied strings.
 * LuaSyntaxMessage compiles a broken chunk and returns what Lua says about it; the tests compare
 * that with luaChunkId or pass it through luaSyntaxErrorText. luaErrorValueText is tried on values
 * pushed by hand onto a Lua stack.
 */
#include "luaTestSupport.h"

#include "script/luaErrorText.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace luaErrorTextTest {

namespace {
// The message Lua itself gives for a syntax error in a chunk of that name.
QByteArray LuaSyntaxMessage(const QByteArray& chunkName, const char* source = "x = = 1") {
    lua_State* L = luaL_newstate();
    EXPECT_EQ(luaL_loadbuffer(L, source, std::strlen(source), chunkName.constData()), LUA_ERRSYNTAX);
    // The copy into a QByteArray has to come before lua_close, which frees the string that
    // lua_tostring points to.
    const QByteArray message = lua_tostring(L, -1);
    lua_close(L);
    return message;
}
} // namespace

TEST(luaChunkId, AbbreviatesAsLuaDoes) {
    // The repeated letters sit on both sides of Lua's usual 60-byte id buffer: after "@", 59
    // characters fit and 60 are cut; as plain source, 44 are quoted whole and 45 are shortened.
    const QByteArray names[] = {
        "@short.lua",
        "@/a/rather/long/folder/name/that/goes/on/and/on/for/a/while/script.lua",
        "@" + QByteArray(59, 'f'),
        "@" + QByteArray(60, 'f'),
        "=literal",
        "=" + QByteArray(80, 'l'),
        "x = = 1",
        "first line\nsecond line",
        QByteArray(44, 's'),
        QByteArray(45, 's'),
        QByteArray(100, 's'),
        "",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray message = LuaSyntaxMessage(name);
        // The source is the same single line for each name, so ":1: " must follow directly after
        // the id.
        EXPECT_TRUE(message.startsWith(luaChunkId(name) + ":1: ")) << message.toStdString();
    }
}

TEST(luaSyntaxErrorText, RewordsCompilerMessages) {
    EXPECT_EQ(luaSyntaxErrorText("@a.lua", LuaSyntaxMessage("@a.lua", "\n\nlocal = 3")),
              "File: a.lua\n\nLine: 3\n\nError Message: <name> expected near '='");
    EXPECT_EQ(
        luaSyntaxErrorText("s = 'open\nx = 1", LuaSyntaxMessage("s = 'open\nx = 1", "s = 'open\nx = 1")),
        "File: [string \"s = 'open...\"]\n\nLine: 1\n\nError Message: unfinished string near ''open'");
    // A chunk name holding ":1: " does not confuse the split.
    EXPECT_EQ(luaSyntaxErrorText("=odd:1: name", LuaSyntaxMessage("=odd:1: name")),
              "File: odd:1: name\n\nLine: 1\n\nError Message: unexpected symbol near '='");
}

TEST(luaSyntaxErrorText, LeavesOtherMessagesAlone) {
    // The last one has the shape of a position, but with a letter where the line number belongs.
    const QByteArray cases[] = {
        "attempt to load a binary chunk (mode is 't')",
        "cannot open x.lua",
        "a.lua: bad binary format (truncated chunk)",
        "a.lua:x: not a line number",
    };
    for (const QByteArray& message : cases)
        EXPECT_EQ(luaSyntaxErrorText("@a.lua", message), message);
}

TEST(luaErrorValueText, NamesValuesThatAreNotText) {
    lua_State* L = luaL_newstate();
    lua_pushliteral(L, "text");
    lua_pushnumber(L, 2.5);
    lua_newtable(L);
    lua_pushnil(L);
    lua_pushboolean(L, 1);
    // Indexes follow the order of the pushes; a number counts as text.
    EXPECT_EQ(luaErrorValueText(L, 1), "text");
    EXPECT_EQ(luaErrorValueText(L, 2), "2.5");
    EXPECT_EQ(luaErrorValueText(L, 3), "(error object is a table value)");
    EXPECT_EQ(luaErrorValueText(L, 4), "(error object is a nil value)");
    EXPECT_EQ(luaErrorValueText(L, 5), "(error object is a boolean value)");
    lua_close(L);
}

} // namespace luaErrorTextTest
