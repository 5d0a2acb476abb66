#pragma once
// The binding module "luaPostProcessor": what the scripts of a post-processor definition (its
// SCRIPT section and "<!>" lines) use while a machine file is written.  Outside a run the module
// is still there and its look-ups find nothing.
//
//   local post = PostProcessor()
//   post.Exists                          -- a post-processor is writing
//   post:GetNumericVariable("X")         -- ppMasterNumericVariable, or nil (with a message)
//   post:GetStringVariable("TOOLNAME")   -- ppMasterStringVariable, or nil (with a message)
//   post:OutputLine(text, addEnding)     -- writes text (and the LINE_ENDING text); the bytes
//                                           written; 0 outside a run or before the output file
//                                           is open.  Into an open file, a line that cannot be
//                                           written (nil text, a failed write) is a script error.
//
// Variables are found by their label (a numeric variable's format label, a text variable's short
// name) without regard to case.  ppVariable: GetString(), GetNumLines(), tostring; master
// variables join strings with ".." in either order (any length); numeric ones add GetValue(),
// Value, PeekValue(), PeekStringValue().  GetString, GetValue and Value count as a read (the
// value no longer counts as changed); the Peek methods do not.
#include <QString>

class mcConfigPostProcessor;
struct lua_State;

// The post-processor the state's scripts write for (not owned; null: none, outside a run).  The
// post-processor sets itself on the script state it was given, for its life.
void luaSetPostProcessor(lua_State* L, mcConfigPostProcessor* post);

inline constexpr const char* kLuaUnknownVariableId = "ScriptUnknownPostVariable";
inline constexpr const char* kLuaUnknownVariableText = "Unknown variable requested from script:\n%1";
inline constexpr const char* kLuaNumericAsStringId = "ScriptNumericVariableAsString";
inline constexpr const char* kLuaNumericAsStringText =
    "Master numeric variable requested as string variable from script:\n%1";
inline constexpr const char* kLuaStringAsNumericId = "ScriptStringVariableAsNumeric";
inline constexpr const char* kLuaStringAsNumericText =
    "Master string variable requested as numeric variable from script:\n%1";
