#pragma once
// The threads a relief's frame is drawn on: tasks 0 .. count-1 handed out in index order to the
// calling thread and to workers kept for the whole process, which sleep as soon as no task is
// left.  Idle OpenMP workers would spin for milliseconds after each loop, holding the cores the
// GL driver's threads need to show the frame; the program's task pool serves calculations, and a
// frame drawn from a calculation's progress display must not wait behind their long tasks.
//
// One run at a time (frames are drawn on the GUI thread); a run asked for from inside a task
// runs its tasks on that thread.  Tasks must not throw.
#include <functional>

class rlfRowWorkers {
public:
    using Task = std::function<void(int index)>;
    // Every task run once, on `threads` threads at most (the caller among them); returns when all
    // are done.  One thread or fewer: in order on the calling thread.
    static void Run(int count, int threads, const Task& task);
};
