// The counted pattern functions of the program's interpreters give what Lua's own give: every
// expression is evaluated with Lua's functions (a bare interpreter) and with the counted ones,
// and the results (or error texts) must be the same.
#include "luaTestSupport.h"

#include "script/luaBoundedPatterns.h"
#include "script/luaCompat51.h"

#include <lua.hpp>
#include <memory>
#include <string>

namespace luaBoundedPatternsTest {

namespace {
// Each entry is the text after "return", so it must be one Lua expression; loops are wrapped in a
// function called on the spot. A doubled backslash lets Lua, not C++, read the escape, so '\\0'
// does not cut the C string short. Worked values: find('hello', 'l', -2) starts at position 4 and
// gives 4 and 4; find('hello', '', 6) starts just past the end and gives 6 and 5. The last two
// entries go for limits: 33 captures, and 250 optional items in a row.
const char* const kExpressions[] = {
    // find: literal and pattern searches, start positions
    "string.find('hello world', 'o w')",
    "string.find('hello world', 'l+')",
    "string.find('hello', 'l', 1, true)",
    "string.find('a+b', '+', 1, true)",
    "string.find('a.b', '.', 1, true)",
    "string.find('hello', '', 6)",
    "string.find('hello', '', 7)",
    "string.find('hello', 'l', -2)",
    "string.find('hello', 'h', -100)",
    "string.find('hello', 'xyz')",
    "string.find('hello', '(l)(l)')",
    "string.find('hello', '()')",
    "string.find('hello', '^e')",
    "string.find('hello', '^h')",
    "string.find('aaab', 'a-b')",
    "string.find(12345, 34)",
    "string.find('a\\0b', '\\0', 1, true)",
    "string.find('a\\0b', '%z')",
    // match: classes, sets, quantifiers, anchors, captures
    "string.match('key = value', '(%w+)%s*=%s*(%w+)')",
    "string.match('  trim me  ', '^%s*(.-)%s*$')",
    "string.match('hello', '()ll()')",
    "string.match('THE (quick) fox', '%((%a+)%)')",
    "string.match('f(a(b)c)d', '%b()')",
    "string.match('f(a(b)c', '%b()')",
    "string.match('THE (quick) fox', '%f[%a]%a+', 5)",
    "string.match('abcabc', '(a)(b)(c)%1%2%3')",
    "string.match('x_1 = 10', '[%w_]+')",
    "string.match('a]b', '[]]')",
    "string.match('a^b', '[%^b]+')",
    "string.match('a-z', '[a%-z]+')",
    "string.match('hello', '[^aeiou]+')",
    "string.match('Hello World', '%u%l+$')",
    "string.match('tab\\there', '%c')",
    "string.match('0x1F!', '%x+')",
    "string.match('a,b;c', '%p')",
    "string.match('A1 b2', '%W')",
    "string.match('2024-01-05', '(%d+)-(%d+)-(%d+)')",
    "string.match('abc', 'b?c')",
    "string.match('ac', 'ab?c')",
    "string.match('aaa', 'a-')",
    "string.match('aaa', 'a-$')",
    "string.match('$x', '$x')",
    "string.match('x$', 'x$')",
    "string.match('x$y', 'x$y')",
    "string.match('abc', '.-b')",
    "string.match('abc', '^(a)(.*)$')",
    "string.match('abc', 'a(x*)b')",
    "string.match('  x', '()%s*()')",
    "string.match('hello', 'l', 4)",
    "string.match('[tag]', '%[(.-)%]')",
    "string.match('a.b', '%.')",
    "string.match('ab', '(a)(%1)')",
    "string.match('THE (quick) fox', '%f[%a]%a+$')",
    "string.gsub('hello world', '%f[%w]%w+', 'X')",
    "string.gsub('THE (quick) fox', '%f[%a%d]', '|')",
    "string.match('a-b', '[a-]+')",
    "string.match('x-y', '[%a-z]+')",
    "string.match('say \"a\" \"b\"', '%b\"\"')",
    "string.match('abc', '[b-]')",
    "string.match('', 'x*')",
    "string.find('', '')",
    "string.find('abc', '', 10)",
    "string.match('hello', '.-(l+)(.*)')",
    "string.gsub(string.rep('ab', 3), '(a)(b)', '%2%1')",
    "string.match('a.b', '[.]')",
    "string.match('a]', '[%]]')",
    "string.match('x1', '[^%a]')",
    "string.match('^]', '[]^]+')",
    "string.match('aXb', '%u')",
    "string.match('a b', '%S+$')",
    "string.match('abc', '((a)(b))')",
    "string.find('abcabc', 'c', -1)",
    "string.gsub('abc', '', function() return '.' end)",
    "string.gsub('one two', '(%w+)', '%0 %0', 1)",
    // gmatch, also under its old name, with a caret that is no anchor
    "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
    "return table.concat(t, ';') end)()",
    "(function() local t = {} for w in ('one two  three'):gmatch('%a+') do t[#t + 1] = w end "
    "return table.concat(t, ',') end)()",
    "(function() local n = 0 for w in ('abc'):gmatch('x*') do n = n + 1 end return n end)()",
    "(function() local n = 0 for w in ('^a^a'):gmatch('^a') do n = n + 1 end return n end)()",
    "(function() local t = {} for p in ('abc'):gmatch('()') do t[#t + 1] = p end return table.concat(t) "
    "end)()",
    "(function() local t = {} for w in string.gfind('x y', '%a') do t[#t + 1] = w end return table.concat(t) "
    "end)()",
    // gsub: texts, tables, functions, counts, anchors
    "string.gsub('hello world', 'o', '0')",
    "string.gsub('hello world', 'o', '0', 1)",
    "string.gsub('hello', 'l', 'L', 0)",
    "string.gsub('hello', 'l', 'L', -1)",
    "string.gsub('hello', '', '-')",
    "string.gsub('abc', '%w', '%0%0')",
    "string.gsub('hello world', '(%w+)', '<%1>')",
    "string.gsub('hello world', '(%w+) (%w+)', '%2 %1')",
    "string.gsub('abc', 'b', '%%')",
    "string.gsub('abc', '()', '%1')",
    "string.gsub('abc', 'b', 5)",
    "string.gsub(123, 2, 9)",
    "string.gsub('$name is $age', '%$(%w+)', {name = 'Bob', age = 3})",
    "string.gsub('abc', '%w', {a = 1, b = false})",
    "string.gsub('abc', '%w', function(c) return c:upper() .. '.' end)",
    "string.gsub('abc', '%w', function(c) if c == 'b' then return nil end return 'x' end)",
    "string.gsub('a b', '(%w)', function(c, extra) return tostring(extra) end)",
    "string.gsub('hello', '^h', 'H')",
    "string.gsub('hello', '^l', 'L')",
    "string.gsub('hello', 'l*', '-')",
    "string.gsub('x = 1, y = 2', '(%w+) = (%w+)', '%2 = %1')",
    // errors, with Lua's texts
    "string.find('a', '%')",
    "string.find('a', '[a')",
    "string.find('a', '[^')",
    "string.find('a', '(a')",
    "string.find('a', 'a)')",
    "string.find('a', '%b')",
    "string.find('a', '%bx')",
    "string.find('a', '%fa')",
    "string.match('a', '%1')",
    "string.match('a', '(a%1)')",
    "string.match('a', '%0')",
    "string.gsub('a', 'a', '%2')",
    "string.gsub('a', 'a', '%x')",
    "string.gsub('a', 'a', '%')",
    "string.gsub('a', 'a', true)",
    "string.gsub('a', 'a', function() return {} end)",
    "string.gsub('a', 'a', {a = {}})",
    "string.find(nil, 'a')",
    "string.match('a')",
    "string.gmatch('a')",
    "string.find(string.rep('a', 40), string.rep('(a)', 33))",
    "string.match(string.rep('a', 300), string.rep('a?', 250))",
};

// The results of `return <expression>` in `L`, each as type and value, or the error text.
std::string Evaluate(lua_State* L, const char* expression) {
    // Everything above this index belongs to the evaluation, whether results or an error message.
    // Remembering it allows several results to be counted and the stack to be put back at the end.
    const int top = lua_gettop(L);
    // An expression alone is not a Lua chunk. With "return" in front, all of its values come back,
    // such as the text and the count that gsub gives.
    const std::string chunk = std::string("return ") + expression;
    std::string result;
    // The second call runs only if the text compiled. Either failure leaves its message on top of
    // the stack, so syntax errors and run-time errors are read in the same way. LUA_MULTRET keeps
    // every result instead of a fixed number.
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        result = std::string("error: ") + lua_tostring(L, -1);
    } else {
        // An expression with no results gives an empty text and one that gives nil gives "nil |",
        // so the two stay distinct. The call gsub('hello world', 'o', '0') becomes "string hell0
        // w0rld|number 2|".
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            // The type is read before lua_tolstring, which turns a number on the stack into a
            // string in place. Read afterwards, the number 5 and the string '5' would look alike.
            result += luaL_typename(L, i);
            result += ' ';
            // Other values add only their type name, since the address of a table or function
            // differs between two interpreters. An expression should therefore end in strings or
            // numbers if its value is to be compared.
            if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER) {
                size_t length = 0;
                const char* text = lua_tolstring(L, i, &length);
                // Appended by length because a result may contain zero bytes, as '%z' and '\\0' in
                // the expressions do, and a C string would end at the first.
                result.append(text, length);
            }
            result += '|';
        }
    }
    // Removes the results or the error message, leaving the stack as the caller had it.
    lua_settop(L, top);
    return result;
}

// An interpreter with Lua's own libraries and the Lua 5.1 names the program adds, nothing else.
struct BareLua {
    BareLua() : L(luaL_newstate(), &lua_close) {
        // The standard libraries are opened first and the Lua 5.1 names are added to them. The
        // expression that calls string.gfind needs that name here too, or the comparison would be
        // between a result and an error.
        luaL_openlibs(L.get());
        luaOpenCompat51(L.get());
    }
    // The deleter is lua_close, so the interpreter is closed with this object. Its type has to be
    // spelled out because it is a plain function pointer, which the constructor passes in.
    std::unique_ptr<lua_State, decltype(&lua_close)> L;
};

// Combines the program's interpreter from luaScriptTest with a parameter. WithParamInterface is
// used since luaScriptTest is already a test class, and TestWithParam would bring in
// ::testing::Test a second time.
class CountedPatternsAsLuas : public luaScriptTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Overrides the base class's SetUp, so that has to be called by hand, and first. The
    // comparison is then made on the interpreter as it is after RestrictLibraries, and a failure
    // there skips the test body.
    void SetUp() override {
        luaScriptTest::SetUp();
        ASSERT_TRUE(state.RestrictLibraries());
    }
    // Made anew for each case, so an expression cannot affect the reference results of the next
    // one.
    BareLua luas; // Lua's own pattern functions
};
} // namespace

// Both interpreters load the same text through luaL_loadstring, which also names the chunk after
// it. The position in front of an error message is therefore the same on both sides, and whole
// messages can be compared.
TEST_P(CountedPatternsAsLuas, GiveTheSameResults) {
    EXPECT_EQ(Evaluate(state.GetLuaState(), GetParam()), Evaluate(luas.L.get(), GetParam()));
}

// No name function is given, so GoogleTest numbers the cases by their place in the array.
// Inserting an expression renumbers those after it.
INSTANTIATE_TEST_SUITE_P(luaBoundedPatterns, CountedPatternsAsLuas, ::testing::ValuesIn(kExpressions));

// Checks by identity that installing really swaps the functions. The comparison of results alone
// would also pass if nothing had been replaced.
TEST(luaBoundedPatterns, ReplaceLuasFunctions) {
    BareLua luas;
    lua_State* L = luas.L.get();
    // The old functions are kept in a global table before the installation, because afterwards the
    // string table no longer leads to them.
    ASSERT_EQ(
        luaL_dostring(L, "original = {string.find, string.match, string.gmatch, string.gsub, string.gfind}"),
        LUA_OK);
    // A null interpreter is refused with false rather than used.
    EXPECT_FALSE(luaInstallBoundedPatterns(nullptr));
    ASSERT_TRUE(luaInstallBoundedPatterns(L));
    // Method calls such as ('x'):find() look the name up through the metatable that strings share.
    // The last term shows that they reach the new function as well, and the one before it that
    // gfind is the same function as gmatch, not a leftover of the old one.
    ASSERT_EQ(luaL_dostring(L, "return string.find ~= original[1] and string.match ~= original[2] and "
                               "string.gmatch ~= original[3] and string.gsub ~= original[4] and "
                               "string.gfind == string.gmatch and ('x').find == string.find"),
              LUA_OK);
    // luaL_dostring leaves the chunk's results on the stack, so the single boolean is on top.
    EXPECT_TRUE(lua_toboolean(L, -1));
}

} // namespace luaBoundedPatternsTest
