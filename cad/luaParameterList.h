#pragma once
// What the script binding needs of an object that carries named attributes: the address of
// the object's attribute-list pointer, so that generic calls can read the attributes and create
// the list on the first write.
#include <memory>

class utParameterList;

class luaParameterList {
public:
    explicit luaParameterList(std::unique_ptr<utParameterList>* list) : m_list(list) {}
    virtual ~luaParameterList() = default;
    luaParameterList(const luaParameterList&) = delete;
    luaParameterList& operator=(const luaParameterList&) = delete;

    // The object's list, or null while it has none.
    utParameterList* GetParameterList() const { return m_list ? m_list->get() : nullptr; }
    // The object's list, created when missing.
    utParameterList& GetOrCreateParameterList();

private:
    std::unique_ptr<utParameterList>* m_list;
};
