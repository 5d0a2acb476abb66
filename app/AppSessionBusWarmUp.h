#pragma once
// The first widget event asks the accessibility bridge, which joins the session bus and waits
// for it (without a bus address the client library even tries to launch a bus, and fails, in
// milliseconds).  Qt keeps the one session bus connection, or its failure, for every thread: a
// thread of its own joins it while the main thread goes on, and the bridge finds it made.
#include <thread>

class AppSessionBusWarmUp {
public:
    // Without a bus address in the environment, libdbus connects to the user's bus socket
    // ($XDG_RUNTIME_DIR/bus) or, where there is none, "autolaunches": it forks the whole process to
    // run dbus-launch.  The fork write-protects every page the program has written so far, and the
    // start then copies each one it writes again while the child lives, and the child competes for
    // the same cores.  Where no dbus-launch is installed that fork can only fail.
    struct BusLookup {
        const char* address = nullptr;    // DBUS_SESSION_BUS_ADDRESS
        const char* runtimeDir = nullptr; // XDG_RUNTIME_DIR
        const char* path = nullptr;       // PATH
        const char* launcherDir = kLauncherDir;
    };
    // The folder libdbus runs dbus-launch from before it searches PATH.
    static constexpr const char* kLauncherDir = "/usr/bin";
    // Whether, going by `lookup`, libdbus would autolaunch and fail: no address (an empty one is
    // an address), nothing at the user's bus socket, and no dbus-launch to run.
    static bool AutolaunchCanOnlyFail(const BusLookup& lookup);
    // Where AutolaunchCanOnlyFail holds for the process's environment, names the user's bus socket
    // as the address (libdbus's own first choice, looked up again at every connection), so that
    // the same lookup is made without the launch.  Returns whether it did.  It sets an environment
    // variable: call it first in main, before any thread runs.
    static bool SkipFailingAutolaunch(const char* launcherDir = kLauncherDir);
    static constexpr const char* kUserBusAddress = "unix:runtime=yes";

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
