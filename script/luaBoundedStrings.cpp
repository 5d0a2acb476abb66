#include "script/luaBoundedStrings.h"

#include "script/luaScriptGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <lua.hpp>

// Everything here may leave through a Lua error (a longjmp): no object with a destructor lives in
// these frames.
namespace {
// Bytes copied between two asks of the guard (a clock read each): a few milliseconds of copying.
constexpr size_t kBytesPerCheck = size_t(4) << 20;
// Items of table.concat read between two asks of the guard.
constexpr lua_Integer kItemsPerCheck = 1 << 16;
// The most one conversion of string.format other than of a string writes: Lua formats a number
// into a buffer of this size (its MAX_ITEM).
constexpr size_t kMostFormattedItemBytes = 512;
// Widths and precisions of string.format have at most two digits.
constexpr size_t kMostFormatWidth = 99;
// %q writes a byte as at most four ("\ddd"), and adds the quotes.
constexpr size_t kMostQuotedBytesPerByte = 4;
constexpr size_t kQuotes = 2;
constexpr size_t kNoRoom = std::numeric_limits<size_t>::max();

size_t Sum(size_t a, size_t b) {
    return a > kNoRoom - b ? kNoRoom : a + b;
}

size_t Product(size_t a, size_t b) {
    return b != 0 && a > kNoRoom / b ? kNoRoom : a * b;
}

void CheckRoom(lua_State* L, luaScriptGuard* guard, size_t bytes) {
    if (bytes == kNoRoom)
        luaL_error(L, "resulting string too large");
    if (guard)
        guard->CheckRoomFromC(L, bytes);
}

void CheckClock(lua_State* L, luaScriptGuard* guard) {
    if (guard)
        guard->CheckFromC(L);
}

// string.rep(s, n [, sep]): the first copy, then the copies made so far copied again, in
// pieces of at most kBytesPerCheck.
int BoundedRep(lua_State* L) {
    size_t length = 0;
    size_t separatorLength = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const int count = luaL_checkint(L, 2);
    const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
    if (count <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    luaScriptGuard* guard = luaScriptGuard::Of(L);
    const size_t unit = Sum(length, separatorLength);
    const size_t total = Sum(Product(unit, size_t(count) - 1), length);
    CheckRoom(L, guard, total);
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(L, &buffer, total);
    std::memcpy(out, text, length);
    size_t filled = length;
    if (count > 1) {
        std::memcpy(out + filled, separator, separatorLength);
        std::memcpy(out + filled + separatorLength, text, length);
        filled += unit;
    }
    // out[length, filled) holds whole copies of separator and text, so does what follows.
    while (filled < total) {
        const size_t piece = std::min({filled - length, total - filled, kBytesPerCheck});
        std::memcpy(out + filled, out + length, piece);
        filled += piece;
        CheckClock(L, guard);
    }
    luaL_pushresultsize(&buffer, total);
    return 1;
}

// The item `index` of table.concat's table pushed, as text; an error as Lua's for anything else.
const char* PushConcatItem(lua_State* L, lua_Integer index, size_t* length) {
    lua_rawgeti(L, 1, int(index));
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1),
                   int(index));
    return lua_tolstring(L, -1, length);
}

// table.concat(t [, sep [, i [, j]]]): the size added up first, then the copy.
int BoundedConcat(lua_State* L) {
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer first = luaL_optint(L, 3, 1);
    const lua_Integer last = luaL_opt(L, luaL_checkint, 4, luaL_len(L, 1));
    luaScriptGuard* guard = luaScriptGuard::Of(L);
    size_t total = 0;
    for (lua_Integer i = first; i <= last; ++i) {
        size_t length = 0;
        PushConcatItem(L, i, &length);
        lua_pop(L, 1);
        total = Sum(total, i < last ? Sum(length, separatorLength) : length);
        if ((i - first) % kItemsPerCheck == kItemsPerCheck - 1)
            CheckClock(L, guard);
    }
    CheckRoom(L, guard, total);
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(L, &buffer, total);
    size_t filled = 0;
    size_t sinceCheck = 0;
    for (lua_Integer i = first; i <= last; ++i) {
        size_t length = 0;
        const char* item = PushConcatItem(L, i, &length);
        const size_t added = i < last ? length + separatorLength : length;
        if (added > total - filled)
            luaL_error(L, "table changed during 'concat'");
        std::memcpy(out + filled, item, length);
        if (i < last)
            std::memcpy(out + filled + length, separator, separatorLength);
        filled += added;
        lua_pop(L, 1);
        sinceCheck += added + 1;
        if (sinceCheck >= kBytesPerCheck || (i - first) % kItemsPerCheck == kItemsPerCheck - 1) {
            CheckClock(L, guard);
            sinceCheck = 0;
        }
    }
    CheckClock(L, guard);
    luaL_pushresultsize(&buffer, filled);
    return 1;
}

// The most string.format(format, ...) can write: the format's own text, and for each conversion
// its argument's length (plus a width) or, for %q, four bytes a byte.  Values formatted through
// __tostring grow through the allocator.
size_t MostFormattedBytes(lua_State* L, const char* format, size_t formatLength) {
    size_t most = formatLength;
    int argument = 1;
    const char* end = format + formatLength;
    for (const char* c = format; c < end; ++c) {
        if (*c != '%')
            continue;
        if (++c < end && *c == '%')
            continue;
        while (c < end && std::strchr("-+ #0123456789.", *c))
            ++c;
        if (c >= end)
            break;
        ++argument;
        size_t length = 0;
        if (lua_type(L, argument) == LUA_TSTRING)
            lua_tolstring(L, argument, &length);
        const size_t item = *c == 'q'    ? Sum(Product(length, kMostQuotedBytesPerByte), kQuotes)
                            : length > 0 ? Sum(length, kMostFormatWidth)
                                         : kMostFormattedItemBytes;
        most = Sum(most, item);
    }
    return most;
}

// Raises the error of Lua's own string.format, on top of the stack, as if it had been called by
// the script: with the script's position, and an argument error naming 'format' and counting
// arguments as the call was written.
[[noreturn]] void RaiseFormatError(lua_State* L) {
    if (lua_type(L, -1) == LUA_TSTRING &&
        !(luaScriptGuard::Of(L) && luaScriptGuard::Of(L)->GetStop() != luaScriptStop::None)) {
        const char* text = lua_tostring(L, -1);
        int argument = 0;
        int consumed = 0;
        lua_Debug self;
        const bool method = lua_getstack(L, 0, &self) && lua_getinfo(L, "n", &self) && self.namewhat &&
                            std::strcmp(self.namewhat, "method") == 0;
        luaL_where(L, 1);
        if (std::sscanf(text, "bad argument #%d to '?'%n", &argument, &consumed) == 1 && consumed > 0)
            lua_pushfstring(L, "bad argument #%d to 'format'%s", method ? argument - 1 : argument,
                            text + consumed);
        else
            lua_pushvalue(L, -2);
        lua_concat(L, 2);
    }
    lua_error(L);
    std::abort(); // lua_error does not return
}

// string.format with the size checked first and the clock after; Lua's own is the upvalue.
int BoundedFormat(lua_State* L) {
    size_t formatLength = 0;
    const char* format = luaL_checklstring(L, 1, &formatLength);
    luaScriptGuard* guard = luaScriptGuard::Of(L);
    CheckRoom(L, guard, MostFormattedBytes(L, format, formatLength));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (lua_pcall(L, lua_gettop(L) - 1, 1, 0) != LUA_OK)
        RaiseFormatError(L);
    CheckClock(L, guard);
    return 1;
}

int InstallBoundedStrings(lua_State* L) {
    lua_getglobal(L, "string");
    if (!lua_istable(L, -1))
        return luaL_error(L, "no string library");
    lua_pushcfunction(L, &BoundedRep);
    lua_setfield(L, -2, "rep");
    lua_getfield(L, -1, "format");
    if (lua_tocfunction(L, -1) != &BoundedFormat) {
        lua_pushcclosure(L, &BoundedFormat, 1);
        lua_setfield(L, -2, "format");
    } else {
        lua_pop(L, 1);
    }
    lua_getglobal(L, "table");
    if (!lua_istable(L, -1))
        return luaL_error(L, "no table library");
    lua_pushcfunction(L, &BoundedConcat);
    lua_setfield(L, -2, "concat");
    return 0;
}
} // namespace

bool luaInstallBoundedStrings(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &InstallBoundedStrings);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}
