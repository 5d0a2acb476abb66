#pragma once
// The first widget event asks the accessibility bridge, which joins the session bus and waits
// for it (without a bus address the client library even tries to launch a bus, and fails, in
// milliseconds).  Qt keeps the one session bus connection, or its failure, for every thread: a
// thread of its own joins it while the main thread goes on, and the bridge finds it made.
#include <thread>

class AppSessionBusWarmUp {
public:
    // Starts joining the bus; make it once the QApplication exists.
    AppSessionBusWarmUp();
    ~AppSessionBusWarmUp() { Finish(); }
    AppSessionBusWarmUp(const AppSessionBusWarmUp&) = delete;
    AppSessionBusWarmUp& operator=(const AppSessionBusWarmUp&) = delete;

    // Returns once the bus is joined or has failed; call before the application goes.
    void Finish();
    // After Finish: whether the thread found the bus.
    bool Joined() const { return m_joined; }

private:
    bool m_joined = false;
    std::thread m_joiner;
};
