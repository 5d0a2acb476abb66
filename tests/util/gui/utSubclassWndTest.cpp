/*
 * Sends user events to a real QWidget while hooks are put on it and taken off. The hooks and the
 * window write their names into one shared log, so the order of the log is the order in which the
 * event passed them. Delivery is synchronous, so the log can be read as soon as Send returns. The
 * log is declared before the window and the hooks that point at it, and so outlives them.
 */
#include "util/gui/utSubclassWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <string>
#include <vector>

namespace utSubclassWndTest {

namespace {
// Records the user events it sees under its name; consumes them when told to.
class RecordingHook : public utSubclassWnd {
public:
    RecordingHook(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    bool consume = false;
    bool gone = false;

protected:
    bool WindowProc(QEvent* event) override {
        if (event->type() == QEvent::User)
            m_log->push_back(m_name);
        // Returning true without calling the base is what stops the event; events of other types
        // go to the base even while consume is set.
        return (consume && event->type() == QEvent::User) || utSubclassWnd::WindowProc(event);
    }
    void OnWindowGone() override { gone = true; }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// The window's own handling of the user event.
class Window : public QWidget {
public:
    explicit Window(std::vector<std::string>* log) : m_log(log) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            m_log->push_back("window");
        return QWidget::event(event);
    }

private:
    std::vector<std::string>* m_log;
};

void Send(QWidget* window) {
    QEvent event(QEvent::User);
    QApplication::sendEvent(window, &event);
}
} // namespace

TEST(utSubclassWnd, HooksSeeEveryEventTheNewestFirst) {
    std::vector<std::string> log;
    Window window(&log);
    RecordingHook older("older", &log), newer("newer", &log);
    EXPECT_TRUE(older.HookWindow(&window));
    EXPECT_TRUE(newer.HookWindow(&window));
    Send(&window);
    EXPECT_EQ(log, (std::vector<std::string>{"newer", "older", "window"}));

    log.clear();
    newer.consume = true;
    Send(&window);
    EXPECT_EQ(log, std::vector<std::string>{"newer"}) << "a consumed event goes no further";
    newer.consume = false;

    log.clear();
    // A null window unhooks. The older hook sits between the newer one and the window, so this
    // checks that the rest of the chain still joins up.
    older.HookWindow(nullptr);
    Send(&window);
    EXPECT_EQ(log, (std::vector<std::string>{"newer", "window"}));

    log.clear();
    older.HookWindow(&window);
    newer.HookWindow(nullptr);
    Send(&window);
    EXPECT_EQ(log, (std::vector<std::string>{"older", "window"}));
}

TEST(utSubclassWnd, DestroyingTheWindowUnhooksEveryHook) {
    std::vector<std::string> log;
    // Declared outside the block below, so the hooks outlive the window and can be asked about it
    // afterwards.
    RecordingHook first("first", &log), second("second", &log);
    {
        Window window(&log);
        first.HookWindow(&window);
        second.HookWindow(&window);
    }
    EXPECT_TRUE(first.gone);
    EXPECT_TRUE(second.gone);
    EXPECT_EQ(first.HookedWindow(), nullptr);
    EXPECT_EQ(second.HookedWindow(), nullptr);
}

} // namespace utSubclassWndTest
