// string.rep, table.concat and string.format of the program's interpreters give what Lua's own
// give: every expression is evaluated with Lua's functions (a bare interpreter) and with the
// size-checked ones, and the results (or error texts) must be the same.
#include "luaTestSupport.h"

#include <lua.hpp>
#include <memory>
#include <string>

namespace luaBoundedStringsTest {

namespace {
// Covers separators, empty and reversed ranges, metamethods and bad arguments. Long results are
// mostly reduced to a length or a tail: rep('abc', 100000, '-') has 300000 letters and 99999
// separators, so its length is 399999. A range that ends before it starts, as 3 to 2 in concat,
// gives an empty string.
const char* const kExpressions[] = {
    "string.rep('ab', 3)",
    "string.rep('ab', 3, ', ')",
    "string.rep('ab', 1, ', ')",
    "string.rep('ab', 0, ', ')",
    "string.rep('ab', -2)",
    "string.rep('', 5)",
    "string.rep('', 4, 'x')",
    "string.rep('x\\0y', 2, '\\0')",
    "string.rep(12, 2.7)",
    "#string.rep('abc', 100000, '-')",
    "string.rep('abc', 100000, '-'):sub(-9)",
    "('z'):rep(5)",
    "string.rep('ab')",
    "string.rep('ab', 'x')",
    "string.rep('x', 2^40)",
    "table.concat({})",
    "table.concat({1, 2, 3})",
    "table.concat({'a', 'b', 'c'}, ', ')",
    "table.concat({'a', 'b', 'c'}, ', ', 2)",
    "table.concat({'a', 'b', 'c'}, ', ', 2, 3)",
    "table.concat({'a', 'b', 'c'}, ', ', 3, 2)",
    "table.concat({'a', 'b', 'c'}, '', 0)",
    "table.concat({'a', {}, 'c'})",
    "table.concat({1.5, 'x', 2}, 3)",
    "table.concat(setmetatable({}, {__len = function() return 2 end}))",
    "table.concat('abc')",
    "#table.concat((function() local t = {} for i = 1, 70000 do t[i] = i end return t end)(), ',')",
    "string.format('%d|%5.2f|%s|%q', 42, 3.14159, 'text', 'a\\nb\\0c\"')",
    "string.format('%s', setmetatable({}, {__tostring = function() return 'shown' end}))",
    "string.format('%%|%5s|%-5s|%x', 'a', 'b', 255)",
    "string.format('%d')",
    "('%d %d'):format(1)",
    "string.format({})",
    "string.format('%123d', 1)",
    "#string.format('%s%s', string.rep('a', 1000), string.rep('b', 1000))",
};

struct BareLua {
    // Only the standard libraries are opened, so string and table keep Lua's own functions to
    // measure against.
    BareLua() : L(luaL_newstate(), &lua_close) { luaL_openlibs(L.get()); }
    std::unique_ptr<lua_State, decltype(&lua_close)> L;
};

std::string Evaluate(lua_State* L, const char* expression) {
    // Marks where the results begin and what to restore at the end.
    const int top = lua_gettop(L);
    const std::string chunk = std::string("return ") + expression;
    std::string result;
    // Loading and running share one error path, since both leave the message on top of the stack.
    // The second is skipped if the first fails.
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        result = std::string("error: ") + lua_tostring(L, -1);
    } else {
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            // Read before lua_tolstring, which rewrites a number on the stack as a string.
            result += luaL_typename(L, i);
            result += ' ';
            size_t length = 0;
            // lua_tolstring gives null for values that are neither string nor number, and those
            // add only their type. The length is used because results such as rep('x\\0y', 2,
            // '\\0') contain zero bytes. The call rep('ab', 3) is recorded as "string ababab|".
            if (const char* text = lua_tolstring(L, i, &length))
                result.append(text, length);
            result += '|';
        }
    }
    lua_settop(L, top);
    return result;
}

// Adds the reference interpreter to the one luaScriptTest provides as "state". The parameter comes
// through WithParamInterface because luaScriptTest already derives from GoogleTest's Test.
class SizeCheckedStringsAsLuas : public luaScriptTest, public ::testing::WithParamInterface<const char*> {
protected:
    BareLua luas; // Lua's own functions
};
} // namespace

// A failing expression must fail with the same message on both sides, including the chunk name and
// line that Lua puts in front, so the texts are compared whole.
TEST_P(SizeCheckedStringsAsLuas, GiveTheSameResults) {
    EXPECT_EQ(Evaluate(state.GetLuaState(), GetParam()), Evaluate(luas.L.get(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(luaBoundedStrings, SizeCheckedStringsAsLuas, ::testing::ValuesIn(kExpressions));

} // namespace luaBoundedStringsTest
