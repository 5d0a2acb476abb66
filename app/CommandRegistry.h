#pragma once
// One QAction per command id, shared by menus, toolbars and shortcuts, and the update pass
// that sets their enabled, checked and text state through the router.  The pass runs from one
// zero-delay timer, scheduled after input, posted commands and focus changes and before a menu
// shows: the program's idle time.  Nothing polls.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <vector>

class AppStringTable;
class CommandRouter;
class QAbstractButton;
class QAction;
class QMenu;

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    CommandRegistry(const CommandRouter& router, const AppStringTable& strings, QObject* parent = nullptr);
    ~CommandRegistry() override;

    // The action of `id`, made on first use with `menuText` (else the tool tip of its string
    // entry) and the entry's prompt as status tip; triggering it runs the command.
    QAction* Action(int id, const QString& menuText = QString());
    QAction* FindAction(int id) const;
    // A button that shows a command's state without being its action (task-panel buttons).
    void AddMirror(int id, QAbstractButton* button);

    // Runs `id` through the router (its update handler first); schedules an update pass.
    bool Run(int id);
    // Updates every action and mirror now.
    void UpdateAll();
    // Schedules UpdateAll once from the event loop.
    void ScheduleUpdate();
    bool IsUpdateScheduled() const { return m_timer.isActive(); }
    // Menus update their actions just before they show.
    void WatchMenu(QMenu* menu);

    // Schedules an update pass after input and focus changes anywhere in the application.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CommandRouter& m_router;
    const AppStringTable& m_strings;
    std::map<int, QAction*> m_actions;
    std::multimap<int, QPointer<QAbstractButton>> m_mirrors;
    QTimer m_timer;
};
