#pragma once
// Finding a name in a list as a user types it: surrounding spaces and letter case do not count.
#include <QString>
#include <QStringList>

// The index of the first entry equal to `name`, both trimmed, ignoring case; -1 for a blank name
// or none.
inline int utFindTrimmedNoCase(const QStringList& names, const QString& name) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
