// The harness's application on the X server with a compatibility-profile OpenGL surface (the
// harness picks the offscreen platform, where OpenGL does not work, unless told otherwise).
#include "view3d/gui/z3dSurfaceFormat.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace AppGlEnvironment {

namespace {
class AppGlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        z3dSetDefaultSurfaceFormat();
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppGlEnvironment);
} // namespace

} // namespace AppGlEnvironment
