#pragma once
// A clean settings store, factory tolerances and a millimetre job for each record test, and
// views of a holder's parameters.
#include "mcMachiningTestSupport.h"
#include "util/utParameterObject.h"
#include "util/utTestFolders.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <QStringList>

class mcRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        UnloadDefaultToolpathTolerances();
        SetAppInMM(true);
    }
    void TearDown() override { UnloadDefaultToolpathTolerances(); }

private:
    AppJobGuard m_job;
};

// Rows that run a record with the process unit flag in the other units than its job's.
struct JobUnitsCase {
    const char* name;
    bool jobInMM;
};
inline constexpr JobUnitsCase kJobAgainstFlag[] = {{"inch job, millimetre flag", false},
                                                   {"millimetre job, inch flag", true}};

// The holder's parameter names in list order.
inline QStringList NamesOf(const utParameterObject& holder) {
    QStringList names;
    for (const auto& parameter : holder.m_parameters)
        names << parameter->GetName();
    return names;
}

// The type of the first parameter of that name, or UTP_UNSET.
inline int TypeOf(const utParameterObject& holder, const QString& name) {
    for (const auto& parameter : holder.m_parameters)
        if (parameter->GetName() == name)
            return parameter->GetType();
    return UTP_UNSET;
}
