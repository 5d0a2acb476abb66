#pragma once
// What a definition's scripts use to produce output, since they reach no file themselves: the
// script class `PostProcessor`, working on the post-processor that is writing (none outside a
// run, when its calls find nothing).
//
//   local post = PostProcessor()
//   post.Exists                      -- true while a post-processor exists
//   post:OutputLine(text, addEnding) -- writes text (and the LINE_ENDING text) into the output
//                                       file; the bytes written, 0 without an open file
struct lua_State;

// The class now comes with the scripting interface's modules (script/bindings/luaPostProcessor.h);
// kept for callers of the old entry: false only for a null state.
bool mcRegisterLuaPostBinding(lua_State* L);
