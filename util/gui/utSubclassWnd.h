#pragma once
// A hook on a window that another class owns: it sees the window's events before the window
// does and decides for each whether to pass it on.  Several hooks on one window form a chain,
// the newest first (Qt calls the filter installed last first).  A hook unhooks itself when its
// window is destroyed and is then told so (OnWindowGone).
#include <QObject>
#include <QPointer>
#include <QWidget>

class utSubclassWnd : public QObject {
    Q_OBJECT
public:
    utSubclassWnd() = default;
    ~utSubclassWnd() override { HookWindow(nullptr); }

    // Hooks `window` (null unhooks); always true.
    bool HookWindow(QWidget* window);
    QWidget* HookedWindow() const { return m_window; }

protected:
    // The hook's handler: true consumes the event (the older hooks and the window never see it);
    // the default passes everything on.
    virtual bool WindowProc(QEvent* event);
    // The window is being destroyed; the hook is already unhooked.
    virtual void OnWindowGone() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QMetaObject::Connection m_destroyed;
};
