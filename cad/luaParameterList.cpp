/*
 * Makes the attribute list on the first request and returns that same list afterwards.
 */
#include "cad/luaParameterList.h"

#include "util/utParameterList.h"

utParameterList& luaParameterList::GetOrCreateParameterList() {
    if (!*m_list)
        *m_list = std::make_unique<utParameterList>();
    return **m_list;
}
