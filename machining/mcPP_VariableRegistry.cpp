/*
 * Keeps the variables in order of registration and searches them one by one, so the first match
 * wins.
 */
#include "machining/mcPP_VariableRegistry.h"

#include "machining/mcPP_MasterVariable.h"

bool mcPP_VariableRegistry::EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only a to z are folded; other bytes, those of UTF-8 letters included, must match
        // exactly.
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool mcPP_VariableRegistry::Register(mcPP_MasterVariable* master) {
    // Only the long name has to be unique; a shared short name is accepted.
    if (!master || FindByName(master->GetName()))
        return false;
    m_variables.push_back(master);
    return true;
}

mcPP_MasterVariable* mcPP_VariableRegistry::FindByName(std::string_view name) const {
    for (mcPP_MasterVariable* master : m_variables)
        if (EqualNoCase(master->GetName(), name))
            return master;
    return nullptr;
}

mcPP_MasterVariable* mcPP_VariableRegistry::FindByShortName(std::string_view shortName) const {
    for (mcPP_MasterVariable* master : m_variables)
        if (EqualNoCase(master->GetShortName(), shortName))
            return master;
    return nullptr;
}

void mcPP_VariableRegistry::Clear() {
    m_variables.clear();
    // The recorded variable may be about to be destroyed too.
    m_invalid = nullptr;
}

void mcPP_VariableRegistry::ReportInvalidValue(const mcPP_MasterNumericVariable* variable) {
    // Later reports are ignored until the record is cleared.
    if (!m_invalid)
        m_invalid = variable;
}
