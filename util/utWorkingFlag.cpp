#include "util/utWorkingFlag.h"

#include "util/utAppServices.h"
#include "util/utBackgroundWork.h"
#include "util/utMessageBox.h"

#include <QObject>
#include <QVariant>

namespace {
// Through the property system, so that headless code can disable a widget.
const char* const kEnabledProperty = "enabled";
} // namespace

utWorkingFlag::utWorkingFlag(char* flag, QObject* windowToDisable) : m_flag(flag), m_window(windowToDisable) {
    if (m_flag) {
        m_savedFlag = *m_flag;
        *m_flag = 1;
    }
    if (windowToDisable) {
        const QVariant enabled = windowToDisable->property(kEnabledProperty);
        m_windowWasEnabled = !enabled.isValid() || enabled.toBool();
        windowToDisable->setProperty(kEnabledProperty, false);
    }
    // A background run's worker leaves the counter to the run, which holds it raised on the GUI
    // thread: the counter is the GUI thread's alone.
    if (!utBackgroundWork::OnWorker())
        SetAppWorking(true);
}

utWorkingFlag::~utWorkingFlag() {
    Cancel();
}

void utWorkingFlag::Cancel() {
    if (!m_active)
        return;
    m_active = false;
    if (m_flag) {
        if (*m_flag == 1)
            *m_flag = m_savedFlag;
        else if (*m_flag != 0)
            utMessageBox(QString::fromLatin1(kWorkingFlagInternalError), MB_OK);
        m_flag = nullptr;
    }
    if (m_window)
        m_window->setProperty(kEnabledProperty, m_windowWasEnabled);
    m_window = nullptr;
    if (!utBackgroundWork::OnWorker())
        SetAppWorking(false);
}
