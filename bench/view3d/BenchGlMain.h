#pragma once
// The start of every OpenGL benchmark program: the legacy 2.1 compatibility context the 3D view
// draws with, a depth buffer, and the application object the view's widgets need.
#include "view3d/gui/z3dSurfaceFormat.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

inline int RunGlBenchmarks(int argc, char** argv, const QString& style = QString()) {
    z3dSetDefaultSurfaceFormat();
    if (!style.isEmpty())
        QApplication::setStyle(style);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
