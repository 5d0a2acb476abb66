#pragma once
// A text variable: a name written between two exclamation marks on each side ("!!Number!!"),
// found in a block and filled from a data column, a fixed text or a counter.
//
// Archive forms: "txtVariable" version 1: int32 version, string name, int32 type, string value,
// 16 bytes block id, start and end positions, int32 minimum digits, int32 decimals, doubles
// start value, increment, current value, int32 assigned column.  "txtVariableList" version 1:
// int32 version, byte owns, int32 count, the variables as object references (a list read back
// always owns them).
#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "text/txtPosition.h"

#include <QString>
#include <memory>
#include <vector>

class txtBlock;

enum txtVariableType : int32_t { kTxtVariableText = 0, kTxtVariableNumber = 1, kTxtVariableCounter = 2 };

class txtVariable : public SerialObject {
    GX_DECLARE_SERIAL(txtVariable)
public:
    txtVariable() = default;
    txtVariable(const QString& name, const UUID& blockId, const txtPosition& start, const txtPosition& end,
                int32_t type);

    void Serialize(Archive& ar) override;

    // With decimals > 0, x with exactly that many; else the integer part (towards zero) padded
    // with zeros to the minimum digits.
    void FormatNumber(double x);
    void Increment();
    void ResetCounter();
    void SetCounter(double startValue, double increment);
    void SetDecimals(int32_t n);
    void SetMinimumDigits(int32_t n);
    // Numbers read the text's leading number (0 without one); text types take it as it is.
    void SetValueText(const QString& text);
    int32_t GetAssignedField() const { return assignedColumn; }
    void SetAssignedField(int32_t index) { assignedColumn = index; }
    double GetIncrement() const { return increment; }
    const txtPosition& GetEndPosition() const { return end; }

    QString name;
    int32_t type = kTxtVariableText;
    QString value;
    UUID blockId{};
    txtPosition start;
    txtPosition end;
    int32_t minimumDigits = 0;
    int32_t decimals = 0;
    double startValue = 1.0;
    double increment = 1.0;
    double currentValue = 1.0;
    int32_t assignedColumn = -1;
};

class txtVariableList : public SerialObject {
    GX_DECLARE_SERIAL(txtVariableList)
public:
    txtVariableList() = default;
    void Serialize(Archive& ar) override;

    void Add(std::unique_ptr<txtVariable> v) { m_variables.push_back(std::move(v)); }
    // Exact, case-sensitive; null for an empty name or no match.
    txtVariable* FindByName(const QString& name) const;
    int Count() const { return int(m_variables.size()); }
    txtVariable* At(int i) const { return m_variables[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<txtVariable>> m_variables;
};

// A variable whose first "!" is at `p`, or null.
std::unique_ptr<txtVariable> MatchVariableAt(const txtBlock& block, const txtPosition& p);
// The next variable at or after `p` (which moves to its end), or null.
std::unique_ptr<txtVariable> FindVariable(const txtBlock& block, txtPosition& p);
// Appends every variable of the block; false when the block has no character.
bool CollectVariables(const txtBlock& block, txtVariableList& list);
