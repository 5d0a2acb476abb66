#pragma once
// The master variables of one post-processor, found by long or short name without regard to
// case.  Each post-processor owns its own registry, so two post-processors can exist side by
// side (the list loader and a running output) without binding to each other's variables.  The
// registry does not own the variables.
//
// It also records the first numeric variable asked to write a value that cannot be written
// (not a number, or beyond the largest writable magnitude), so that the output can be refused.
#include <string_view>
#include <vector>

class mcPP_MasterVariable;
class mcPP_MasterNumericVariable;

class mcPP_VariableRegistry {
public:
    // False when the long name is taken (the variable stays unregistered).
    bool Register(mcPP_MasterVariable* master);
    mcPP_MasterVariable* FindByName(std::string_view name) const;
    mcPP_MasterVariable* FindByShortName(std::string_view shortName) const;
    void Clear();
    const std::vector<mcPP_MasterVariable*>& GetVariables() const { return m_variables; }

    void ReportInvalidValue(const mcPP_MasterNumericVariable* variable);
    const mcPP_MasterNumericVariable* GetInvalidValue() const { return m_invalid; }
    void ClearInvalidValue() { m_invalid = nullptr; }

    static bool EqualNoCase(std::string_view a, std::string_view b);

private:
    std::vector<mcPP_MasterVariable*> m_variables;
    const mcPP_MasterNumericVariable* m_invalid = nullptr;
};
