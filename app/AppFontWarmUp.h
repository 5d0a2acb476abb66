#pragma once
// The first window's text waits for work that needs nothing of the window, done here on a thread
// of its own while the main thread makes the application, its connection to the display and the
// window's parts:
// 1. fontconfig reads its configuration (dozens of XML files, milliseconds of parsing);
// 2. once the application exists, Qt's font database lists the system's fonts and finds the
//    application font's fallbacks, both kept for every thread.
// The PostScript font check asks fontconfig itself, so it waits for the first step (two first
// questions at once would each read the whole configuration); Qt's own font questions wait on
// the database's lock for whatever of the second is left.
#include <future>
#include <thread>

class AppFontWarmUp {
public:
    // Starts reading fontconfig's configuration.
    AppFontWarmUp();
    // Finish() must have been called while the application still existed.
    ~AppFontWarmUp() { Finish(); }
    AppFontWarmUp(const AppFontWarmUp&) = delete;
    AppFontWarmUp& operator=(const AppFontWarmUp&) = delete;

    // Lets the second step run once the first is done; call when the QApplication exists.
    void ApplicationMade();
    // Returns once fontconfig has its configuration.
    void WaitForConfiguration();
    // Returns once the thread is done (without ApplicationMade, after the first step).
    void Finish();

private:
    std::promise<bool> m_applicationMade; // true: go on with the second step
    std::shared_future<void> m_configurationRead;
    std::thread m_worker;
    bool m_applicationSignalled = false;
};
