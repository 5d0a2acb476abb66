#pragma once
// Command targets: the application, the main frame, the child frame, the document, the view
// and the MDI client each declare a static command map, a handler per id or id range and an
// update handler per id.  The router (app/CommandRouter.h) offers each command to them in order.
#include <QString>
#include <span>

// What an update handler sets for one command before it runs or is shown.
struct CommandUpdate {
    int id = 0;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    QString text; // null: keep the current text

    void Enable(bool on) { enabled = on; }
    void SetCheck(bool on) {
        checkable = true;
        checked = on;
    }
    void SetText(const QString& newText) { text = newText; }
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target handles `id`; `update` then holds its state.
    virtual bool UpdateCommand(int id, CommandUpdate& update) = 0;
    // True when this target handled `id`.
    virtual bool RunCommand(int id) = 0;
};

// One entry of a target's command map: ids first..last run `run` (given the id); `update`,
// when set, decides the state (else the command is enabled).
template <class T> struct CommandEntry {
    int first;
    int last;
    void (T::*run)(int id);
    void (T::*update)(CommandUpdate& update);
};

// The map's share of UpdateCommand and RunCommand.
template <class T>
bool UpdateFromMap(T* target, std::span<const CommandEntry<T>> map, int id, CommandUpdate& update) {
    for (const CommandEntry<T>& entry : map)
        if (id >= entry.first && id <= entry.last) {
            if (entry.update)
                (target->*entry.update)(update);
            return true;
        }
    return false;
}

template <class T> bool RunFromMap(T* target, std::span<const CommandEntry<T>> map, int id) {
    for (const CommandEntry<T>& entry : map)
        if (id >= entry.first && id <= entry.last) {
            if (entry.run)
                (target->*entry.run)(id);
            return true;
        }
    return false;
}
