#pragma once
// The OpenGL surface the 3D view draws on: its fixed-function code needs a 2.1 compatibility
// context, and hidden surfaces need a depth buffer.  Qt reads the default format when it makes
// the first context, so every program with a 3D view sets it before the QApplication starts.

// Inline, on Qt GUI alone: the program sets it before the 3D view's library is loaded.
#include <QSurfaceFormat>

// Makes the 3D view's surface format the process's default.
inline void z3dSetDefaultSurfaceFormat() {
    constexpr int kGlMajorVersion = 2;
    constexpr int kGlMinorVersion = 1;
    constexpr int kDepthBufferBits = 24;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(kGlMajorVersion, kGlMinorVersion);
    format.setDepthBufferSize(kDepthBufferBits);
    QSurfaceFormat::setDefaultFormat(format);
}
