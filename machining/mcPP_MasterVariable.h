#pragma once
// A named variable of the post-processor: its long name (VAR statements and scripts), its short
// name (templates), and whether it is written on every use or only when it changed.  Each
// master registers itself in its post-processor's registry when it is made.
#include "machining/mcPP_Variable.h"

#include <string>

class mcPP_VariableRegistry;

class mcPP_MasterVariable : public mcPP_Variable {
public:
    mcPP_MasterVariable(mcPP_VariableRegistry& registry, std::string name, std::string shortName);

    const std::string& GetName() const { return m_name; }
    const std::string& GetShortName() const { return m_shortName; }
    bool IsNumeric() const { return m_numeric; }
    bool IsAlwaysOutput() const final { return m_always; }

    // Makes the value count as changed, so that the next line writes it even when modal.
    virtual void MarkChanged() { m_changed = true; }
    // Makes the value count as never written (the start of each output file).
    virtual void ForgetWritten() { m_changed = true; }

protected:
    mcPP_VariableRegistry& m_registry;
    std::string m_name;
    std::string m_shortName;
    bool m_numeric = false;
    bool m_changed = false;
    bool m_always = true;
};
