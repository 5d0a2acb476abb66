#pragma once
// A text variable of the post-processor (names, notes, dates ...).  A multi-line variable is
// split at line feeds into lines, and a template line that uses it is written once per line.
// Character substitution pairs of the definition apply to every value set.
//
// Control characters never reach the output through a value: a single-line value has each of
// them replaced by a blank, and so has every line of a multi-line value, so that a name can
// never end its comment and start a machine command on a line of its own.
#include "machining/mcPP_MasterVariable.h"

#include <QString>
#include <string>
#include <vector>

class mcPP_MasterStringVariable final : public mcPP_MasterVariable {
public:
    mcPP_MasterStringVariable(mcPP_VariableRegistry& registry, std::string name, std::string shortName,
                              bool multiLine = false);

    // Stores the value (null counts as empty) and builds its lines.
    void SetValue(const char* value);
    void SetValue(const std::string& value) { SetValue(value.c_str()); }
    void SetValueFromString(const QString& value);
    // Empty or null clears the pairs; a text of odd length is ignored; otherwise the pairs are
    // kept and applied to the current value again.
    void SetSubstitution(const char* pairs);
    const std::string& GetSubstitution() const { return m_substitution; }

    const std::string& GetValue() const { return m_value; }
    const std::vector<std::string>& GetLines() const { return m_lines; }

    const std::string& GetString(bool& changed, int lineIndex) override;
    std::string PeekString(int lineIndex) const override;
    int GetNumLines() const override { return int(m_lines.size()); }
    bool IsMultiLine() const override { return m_multiLine; }

private:
    std::vector<std::string> m_lines;
    std::string m_value;
    bool m_multiLine;
    std::string m_substitution;
};
