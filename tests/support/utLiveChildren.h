#pragma once
// The processes still running below this test process (children, their children, ...), the
// program's reaper left out: what a test that must leave no program behind looks at.
#include "util/utChildProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>
#include <vector>

struct utLiveProcess {
    qint64 pid = 0;
    qint64 parent = 0;
    QByteArray name;
};

// A process's name, parent and state from /proc; false when it is gone.
inline bool utReadProcess(qint64 pid, utLiveProcess& process, char& state) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
    if (open < 0 || close < open || close + 4 >= text.size())
        return false;
    process.pid = pid;
    process.name = text.mid(open + 1, close - open - 1);
    state = text[close + 2];
    process.parent = text.mid(close + 4).split(' ').value(0).toLongLong();
    return true;
}

// True while `pid` runs (a zombie waiting for its reaper counts as gone).
inline bool utProcessRuns(qint64 pid) {
    utLiveProcess process;
    char state = 0;
    return utReadProcess(pid, process, state) && state != 'Z' && state != 'X';
}

inline std::vector<utLiveProcess> utLiveDescendants(qint64 root = ::getpid()) {
    std::vector<utLiveProcess> all;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        utLiveProcess process;
        char state = 0;
        if (number && utReadProcess(pid, process, state) && state != 'Z' && state != 'X')
            all.push_back(process);
    }
    std::vector<utLiveProcess> below;
    std::vector<qint64> parents = {root};
    while (!parents.empty()) {
        const qint64 parent = parents.back();
        parents.pop_back();
        for (const utLiveProcess& process : all)
            if (process.parent == parent && process.pid != utChildReaperId()) {
                below.push_back(process);
                parents.push_back(process.pid);
            }
    }
    return below;
}

// The processes below this one that are not in `before` (what a step left running, beside the
// helpers other parts of the test program keep, such as the web engine's).
inline std::vector<utLiveProcess> utNewDescendants(const std::vector<utLiveProcess>& before) {
    std::vector<utLiveProcess> added;
    for (const utLiveProcess& process : utLiveDescendants()) {
        bool known = false;
        for (const utLiveProcess& old : before)
            known = known || (old.pid == process.pid && old.name == process.name);
        if (!known)
            added.push_back(process);
    }
    return added;
}

// The names of the processes below this one, for a failure message.
inline std::string utDescribe(const std::vector<utLiveProcess>& processes) {
    std::string text;
    for (const utLiveProcess& process : processes)
        text += std::to_string(process.pid) + " " + process.name.toStdString() + "; ";
    return text;
}
