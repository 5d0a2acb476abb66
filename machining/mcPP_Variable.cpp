/*
 * Passes what a template line asks of a reference on to its master variable. A reference holds
 * only the pointer, so what counts as written is shared by the references to one master.
 */
#include "machining/mcPP_Variable.h"

#include "machining/mcPP_MasterVariable.h"
#include "machining/mcPP_VariableRegistry.h"
#include "util/utTextConvert.h"

bool mcPP_ConstantVariable::ContainsText(const QString& text) const {
    // An empty search text would otherwise be found at position 0 of any constant.
    if (text.isEmpty() || m_text.empty())
        return false;
    const QByteArray narrow = utChar_LPCSTR(text);
    return m_text.find(narrow.constData(), 0, size_t(narrow.size())) != std::string::npos;
}

const std::string& mcPP_InstanceVariable::GetString(bool& changed, int lineIndex) {
    return m_master->GetString(changed, lineIndex);
}

const std::string& mcPP_InstanceVariable::TakeString(int lineIndex) {
    return m_master->TakeString(lineIndex);
}

std::string mcPP_InstanceVariable::PeekString(int lineIndex) const {
    return m_master->PeekString(lineIndex);
}

bool mcPP_InstanceVariable::IsAlwaysOutput() const {
    return m_master->IsAlwaysOutput();
}

int mcPP_InstanceVariable::GetNumLines() const {
    return m_master->GetNumLines();
}

bool mcPP_InstanceVariable::IsMultiLine() const {
    return m_master->IsMultiLine();
}

// The names are set before the body runs, since Register reads the long name to look for a
// duplicate.
mcPP_MasterVariable::mcPP_MasterVariable(mcPP_VariableRegistry& registry, std::string name,
                                         std::string shortName)
    : m_registry(registry), m_name(std::move(name)), m_shortName(std::move(shortName)) {
    m_registry.Register(this);
}
