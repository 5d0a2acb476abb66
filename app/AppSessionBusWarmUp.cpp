/*
 * Works out from the environment whether a search for the session bus would end in a failed
 * launch, heads that off by setting the address, and joins the bus on a separate thread.
 * SkipFailingAutolaunch fills a BusLookup and lets AutolaunchCanOnlyFail judge it. Joined is
 * meaningful only once Finish has joined the thread that writes its flag.
 */
#include "app/AppSessionBusWarmUp.h"

#include <QDBusConnection>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool IsSet(const char* value) {
    return value && *value;
}

// The regular-file test keeps out folders, which can pass X_OK too.
bool IsExecutable(const std::string& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// As execvp looks: each entry of PATH, an empty one meaning the current folder.
bool OnPath(const char* path, const char* program) {
    if (!path)
        return false;
    std::string entries(path);
    // "/bin::/opt" tries /bin, the current folder and /opt; an empty PATH is one empty entry.
    for (std::string::size_type start = 0;;) {
        const std::string::size_type end = entries.find(':', start);
        const std::string folder =
            entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (IsExecutable((folder.empty() ? std::string(".") : folder) + '/' + program))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}
} // namespace

bool AppSessionBusWarmUp::AutolaunchCanOnlyFail(const BusLookup& lookup) {
    constexpr const char* kLauncher = "dbus-launch";
    // An empty address is one given, that fails without a launch.
    if (lookup.address)
        return false;
    // Anything at the socket's place: libdbus decides whether it is the bus, not we.
    struct stat status {};
    // lstat does not follow links, so even a dangling one counts as something there.
    if (IsSet(lookup.runtimeDir) && ::lstat((std::string(lookup.runtimeDir) + "/bus").c_str(), &status) == 0)
        return false;
    if (IsSet(lookup.launcherDir) && IsExecutable(std::string(lookup.launcherDir) + '/' + kLauncher))
        return false;
    return !OnPath(lookup.path, kLauncher);
}

bool AppSessionBusWarmUp::SkipFailingAutolaunch(const char* launcherDir) {
    BusLookup lookup;
    lookup.address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    lookup.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    lookup.path = std::getenv("PATH");
    lookup.launcherDir = launcherDir;
    if (!AutolaunchCanOnlyFail(lookup))
        return false;
    return ::setenv("DBUS_SESSION_BUS_ADDRESS", kUserBusAddress, 0) == 0;
}

// m_joined is declared before m_joiner, so it is initialised before the thread can write it.
AppSessionBusWarmUp::AppSessionBusWarmUp()
    : m_joiner([this] { m_joined = QDBusConnection::sessionBus().isConnected(); }) {}

// The joinable test lets the destructor call this again after an explicit call.
void AppSessionBusWarmUp::Finish() {
    if (m_joiner.joinable())
        m_joiner.join();
}
