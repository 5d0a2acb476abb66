#pragma once
// Every way a script has to turn bytes into code accepts Lua source text only.  Lua 5.2 does not
// check a precompiled (binary) chunk: a broken or patched one reads and writes outside the
// interpreter and takes the whole program down with it, the user's open job included.  Scripts
// of every kind (gadgets as well as the scripts of downloaded definitions) are therefore held to
// source text: load and loadstring get their mode forced to "t", loadfile too, dofile loads in
// that mode, and require's searcher of Lua files loads its file so.  The script files the
// program runs itself are loaded as source text by luaScriptState.
//
// A refused chunk gives Lua's own error, "attempt to load a binary chunk (mode is 't')".
struct lua_State;

// Replaces load, loadstring, loadfile, dofile and the Lua-file searcher of require (in both
// package.searchers and its old name package.loaders) in `L`.  False when that failed.
bool luaAcceptSourceTextOnly(lua_State* L);
