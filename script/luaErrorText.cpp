/*
 * Rebuilds the abbreviation Lua gives a chunk name, so that a compiler message can be recognised
 * by its prefix and taken apart into file, line and message. luaSyntaxErrorText depends on
 * luaChunkId matching Lua byte for byte: on a mismatch the message passes through unchanged.
 * luaErrorValueText stands apart and reads an error value off the stack.
 */
#include "script/luaErrorText.h"

#include <cstring>
#include <lua.hpp>

namespace {
constexpr qsizetype kIdSize = LUA_IDSIZE; // the buffer Lua formats chunk names into
constexpr char kEllipsis[] = "...";
constexpr qsizetype kEllipsisLength = 3;
// "[string \"" + "..." + "\"]" and the terminating zero
constexpr qsizetype kStringDecoration = 9 + kEllipsisLength + 2 + 1;
} // namespace

QByteArray luaChunkId(const QByteArray& chunkName) {
    // Lua reads the name as a C string.
    const QByteArray source(chunkName.constData(), qsizetype(std::strlen(chunkName.constData())));
    if (source.startsWith('='))
        return source.mid(1, kIdSize - 1);
    if (source.startsWith('@')) {
        if (source.size() <= kIdSize)
            return source.mid(1);
        // With LUA_IDSIZE at 60 this keeps the last 56 bytes, 59 with the dots, which leaves one
        // for C's terminating zero.
        const qsizetype tail = kIdSize - kEllipsisLength - 1;
        return kEllipsis + source.right(tail);
    }
    const qsizetype room = kIdSize - kStringDecoration;
    const qsizetype newline = source.indexOf('\n');
    QByteArray id = "[string \"";
    // With LUA_IDSIZE at 60 the room is 45: a one-line source of 44 bytes is shown whole, one of
    // 45 gets the dots, and so does a source with a line break.
    if (source.size() < room && newline < 0) {
        id += source;
    } else {
        qsizetype length = newline < 0 ? source.size() : newline;
        id += source.left(std::min(length, room));
        id += kEllipsis;
    }
    return id + "\"]";
}

QByteArray luaSyntaxErrorText(const QByteArray& chunkName, const QByteArray& luaMessage) {
    const QByteArray prefix = luaChunkId(chunkName) + ':';
    if (!luaMessage.startsWith(prefix))
        return luaMessage;
    qsizetype pos = prefix.size();
    const qsizetype lineStart = pos;
    while (pos < luaMessage.size() && luaMessage[pos] >= '0' && luaMessage[pos] <= '9')
        ++pos;
    if (pos == lineStart || !luaMessage.mid(pos).startsWith(": "))
        return luaMessage;
    const QByteArray line = luaMessage.mid(lineStart, pos - lineStart);
    const QByteArray message = luaMessage.mid(pos + 2);
    return "File: " + luaChunkId(chunkName) + "\n\nLine: " + line + "\n\nError Message: " + message;
}

QByteArray luaErrorValueText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // lua_tolstring turns a number into a string in its own stack slot; the length keeps zero
        // bytes inside a string.
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return QByteArray(text, qsizetype(length));
    }
    return QByteArray("(error object is a ") + lua_typename(L, type) + " value)";
}
