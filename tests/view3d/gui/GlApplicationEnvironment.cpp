// One QApplication for the OpenGL tests: a compatibility-profile default surface format set
// before it and the X server's platform (OpenGL does not work offscreen).  The process's
// environment is settled before the application starts its threads: the temporary home of the
// settings, and no session bus to autolaunch (the first shown window would otherwise fork
// dbus-launch from Qt's D-Bus thread while the test waits for it).
#include "support/utTestFolders.h"
#include "view3d/gui/z3dSurfaceFormat.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace GlApplicationEnvironment {

namespace {
class GlApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() || qgetenv("DISPLAY").isEmpty())
            return;
        z3dSetDefaultSurfaceFormat();
        // Environment writes race with readers on other threads: none may run yet.
        utUseTemporaryHome();
        if (qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
    }

private:
    int argc = 1;
    char name[20] = "test_view3d_gui";
    char* argv[2] = {name, nullptr};
    QApplication* app = nullptr;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new GlApplicationEnvironment);
} // namespace

} // namespace GlApplicationEnvironment
