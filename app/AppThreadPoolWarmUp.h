#pragma once
// Qt's raster engine splits a large fill (the tool bars' gradients, the first paint's backgrounds)
// over the global thread pool and waits for the parts.  At the first paint that pool has no
// threads yet, so the window's first frame waited for each to be made and scheduled.  Started
// with the program, the pool's threads are made while the application connects to the display,
// and wait idle for the paint.
#include <QThread>
#include <functional>

class QThreadPool;

class AppThreadPoolWarmUp {
public:
    // Starts one short task for each thread `pool` may run; each waits (a short while at most)
    // until all have started, so that every thread is made rather than one reused.  Returns at
    // once.  `started`, if given, is called on each task's thread.
    static void Start(QThreadPool& pool, const std::function<void(QThread*)>& started = {});
};
