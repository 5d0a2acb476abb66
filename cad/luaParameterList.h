#pragma once
// What the script binding needs of an object that carries named attributes: its attribute list
// to read, and the list created on the first write.
class utParameterList;

class luaParameterList {
public:
    luaParameterList() = default;
    virtual ~luaParameterList() = default;
    luaParameterList(const luaParameterList&) = delete;
    luaParameterList& operator=(const luaParameterList&) = delete;

    // The object's list, or null while it has no attributes.
    virtual utParameterList* GetParameterList() = 0;
    // The object's list, created when missing.
    virtual utParameterList& GetOrCreateParameterList() = 0;
};
