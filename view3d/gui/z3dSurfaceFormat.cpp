/*
 * Builds an OpenGL 2.1 compatibility format with 24 depth bits and makes it Qt's default, which
 * later contexts take unless given a format of their own.
 */
#include "view3d/gui/z3dSurfaceFormat.h"

#include <QSurfaceFormat>

namespace {
constexpr int kGlMajorVersion = 2;
constexpr int kGlMinorVersion = 1;
constexpr int kDepthBufferBits = 24;
} // namespace

void z3dSetDefaultSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(kGlMajorVersion, kGlMinorVersion);
    format.setDepthBufferSize(kDepthBufferBits);
    QSurfaceFormat::setDefaultFormat(format);
}
