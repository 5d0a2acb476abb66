#pragma once
// The start of every OpenGL benchmark program: the legacy 2.1 compatibility context the 3D view
// draws with, a depth buffer, and the application object the view's widgets need.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QSurfaceFormat>

inline int RunGlBenchmarks(int argc, char** argv, const QString& style = QString()) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    if (!style.isEmpty())
        QApplication::setStyle(style);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
