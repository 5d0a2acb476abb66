#pragma once
// What scripts know as POSITION: an opaque position in a program list.  A list's iteration
// methods hand scripts their own position handle cast to this type and cast it back when a
// script passes it in; scripts can neither create nor look into one.  A null position is nil.
struct luaPosition {};
