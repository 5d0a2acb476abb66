#include "app/AppSessionBusWarmUp.h"

#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace AppSessionBusWarmUpTest {

// Finished once, twice or only by its destructor, the warm-up ends its thread, and the main
// thread then finds the connection (or the failure) the thread left.
TEST(AppSessionBusWarmUp, TheMainThreadFindsTheBusTheThreadJoined) {
    ASSERT_NE(utEnsureTestApp(), nullptr);
    for (int finishes : {0, 1, 2}) {
        SCOPED_TRACE(finishes);
        bool joined = false;
        {
            AppSessionBusWarmUp warmUp;
            for (int i = 0; i < finishes; ++i)
                warmUp.Finish();
            if (finishes > 0)
                joined = warmUp.Joined();
            else
                joined = QDBusConnection::sessionBus().isConnected();
        }
        EXPECT_EQ(QDBusConnection::sessionBus().isConnected(), joined);
    }
}

// Folders for the lookup: a runtime folder with or without a bus socket, folders with and without
// an executable dbus-launch (and one that is not executable).
class BusLookupFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"runtime", "runtimeWithBus", "empty", "launcher", "notExecutable"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        MakeLauncher("launcher", QFile::ExeOwner | QFile::ReadOwner);
        MakeLauncher("notExecutable", QFile::ReadOwner);
        // A listening socket, as a user's bus leaves it.
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = Folder("runtimeWithBus") + "/bus";
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(m_socket, 1), 0);
    }
    void TearDown() override {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    std::string Folder(const char* name) const { return (m_root.path() + '/' + name).toStdString(); }

private:
    void MakeLauncher(const char* folder, QFile::Permissions permissions) {
        QFile launcher(QString::fromStdString(Folder(folder)) + "/dbus-launch");
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\nexit 1\n");
        launcher.close();
        ASSERT_TRUE(launcher.setPermissions(permissions));
    }

    QTemporaryDir m_root;
    int m_socket = -1;
};

// libdbus autolaunches only without an address and without the user's bus socket, and the launch
// can only fail when dbus-launch is neither in its own folder nor on PATH (an empty PATH entry
// being the current folder, which the test's is not).
TEST_F(BusLookupFolders, AutolaunchCanOnlyFailWithoutAddressSocketOrLauncher) {
    const std::string runtime = Folder("runtime"), withBus = Folder("runtimeWithBus");
    const std::string empty = Folder("empty"), launcher = Folder("launcher");
    const std::string notExecutable = Folder("notExecutable");
    const std::string emptyPaths = empty + ":" + notExecutable;
    const std::string launcherLast = empty + ":" + launcher;
    const std::string launcherInEmptyEntry = empty + "::" + notExecutable;
    struct Case {
        const char* name;
        const char* address;
        const char* runtimeDir;
        const char* path;
        const char* launcherDir;
        bool canOnlyFail;
    };
    const Case cases[] = {
        {"nothing to go by", nullptr, nullptr, nullptr, nullptr, true},
        {"no socket, no launcher", nullptr, runtime.c_str(), emptyPaths.c_str(), empty.c_str(), true},
        {"an empty runtime folder is none", nullptr, "", emptyPaths.c_str(), empty.c_str(), true},
        {"a launcher without execute permission", nullptr, runtime.c_str(), notExecutable.c_str(),
         notExecutable.c_str(), true},
        {"an empty PATH entry, no launcher in the current folder", nullptr, runtime.c_str(),
         launcherInEmptyEntry.c_str(), empty.c_str(), true},
        {"an address", "unix:path=/nowhere", runtime.c_str(), emptyPaths.c_str(), empty.c_str(), false},
        {"an empty address, which fails without a launch", "", runtime.c_str(), emptyPaths.c_str(),
         empty.c_str(), false},
        {"the user's bus socket", nullptr, withBus.c_str(), emptyPaths.c_str(), empty.c_str(), false},
        {"a launcher in libdbus's folder", nullptr, runtime.c_str(), emptyPaths.c_str(), launcher.c_str(),
         false},
        {"a launcher on PATH", nullptr, runtime.c_str(), launcherLast.c_str(), empty.c_str(), false},
        {"a launcher as the whole PATH", nullptr, nullptr, launcher.c_str(), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSessionBusWarmUp::BusLookup lookup;
        lookup.address = c.address;
        lookup.runtimeDir = c.runtimeDir;
        lookup.path = c.path;
        lookup.launcherDir = c.launcherDir;
        EXPECT_EQ(AppSessionBusWarmUp::AutolaunchCanOnlyFail(lookup), c.canOnlyFail);
    }
}

// Sets an environment variable for the test's length and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Where the launch can only fail, the process's lookup names the user's bus socket instead;
// anywhere else its environment is left as it was, an address given never replaced.
TEST_F(BusLookupFolders, SkipFailingAutolaunchSetsTheAddressOnlyWhereTheLaunchMustFail) {
    struct Case {
        const char* name;
        std::optional<std::string> address;
        std::string runtimeDir;
        std::string path;
        std::string launcherDir;
        std::optional<std::string> addressAfter;
    };
    const std::string runtime = Folder("runtime"), empty = Folder("empty"), launcher = Folder("launcher");
    const Case cases[] = {
        {"the launch must fail", std::nullopt, runtime, empty, empty, AppSessionBusWarmUp::kUserBusAddress},
        {"an address given", "unix:path=/nowhere", runtime, empty, empty, "unix:path=/nowhere"},
        {"an empty address given", "", runtime, empty, empty, ""},
        {"the user's bus", std::nullopt, Folder("runtimeWithBus"), empty, empty, std::nullopt},
        {"a launcher on PATH", std::nullopt, runtime, launcher, empty, std::nullopt},
        {"a launcher in libdbus's folder", std::nullopt, runtime, empty, launcher, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        ScopedVariable runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        ScopedVariable path("PATH", c.path);
        EXPECT_EQ(AppSessionBusWarmUp::SkipFailingAutolaunch(c.launcherDir.c_str()),
                  !c.address && c.addressAfter.has_value());
        EXPECT_EQ(Variable("DBUS_SESSION_BUS_ADDRESS"), c.addressAfter);
        EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), c.runtimeDir);
        EXPECT_EQ(Variable("PATH"), c.path);
    }
}

} // namespace AppSessionBusWarmUpTest
