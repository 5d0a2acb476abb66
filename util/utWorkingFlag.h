#pragma once
// Marks an operation as running for the duration of a scope: sets the caller's busy byte,
// disables a window, and raises the application's working counter so that commands, closing
// forms and closing the main window are refused meanwhile.  On a background run's worker the
// counter is left alone: the run holds it raised already.
#include <QPointer>

class QObject;

class utWorkingFlag {
public:
    // `flag` (may be null) is set to 1; `windowToDisable` (a QWidget, may be null) is disabled.
    utWorkingFlag(char* flag, QObject* windowToDisable);
    ~utWorkingFlag();
    utWorkingFlag(const utWorkingFlag&) = delete;
    utWorkingFlag& operator=(const utWorkingFlag&) = delete;

    // Ends the operation early; later calls and the destructor then do nothing.  The busy byte
    // and the window get back the state they had before, so a nested flag leaves the outer
    // one's operation marked.
    void Cancel();

    bool IsActive() const { return m_active; }

private:
    bool m_active = true;
    char* m_flag = nullptr;
    char m_savedFlag = 0;
    QPointer<QObject> m_window;
    bool m_windowWasEnabled = true;
};

inline constexpr const char* kWorkingFlagInternalError =
    "Internal Error: (utWorkingFlag::Cancel) Please Save your Work and restart the program!";
