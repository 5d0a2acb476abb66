#pragma once
// The default name of a new toolpath: the form's template ("Profile %d") filled with a counter
// that each form class keeps for the whole run.  The counter starts at 1 and only ever goes up,
// so a number freed by deleting a toolpath is not offered again; a name already in the job
// (letter case ignored) moves it on.  Once every number below kLimit is taken the last one
// (kLimit - 1) is offered although it exists, and from then on the name stays empty.
#include <QString>

class mcToolpathManager;

class uiToolpathNameCounter {
public:
    static constexpr int kLimit = 99;

    // The proposed name, empty once the counter has reached kLimit.
    QString MakeName(const QString& nameTemplate, const mcToolpathManager& toolpaths);
    int GetValue() const { return m_counter; }
    void SetValue(int value) { m_counter = value; }

private:
    int m_counter = 1;
};
