// The harness's application on the X server with a compatibility-profile OpenGL surface (the
// harness picks the offscreen platform, where OpenGL does not work, unless told otherwise).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSurfaceFormat>

namespace AppGlEnvironment {

namespace {
class AppGlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setVersion(2, 1);
        format.setDepthBufferSize(24);
        QSurfaceFormat::setDefaultFormat(format);
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppGlEnvironment);
} // namespace

} // namespace AppGlEnvironment
