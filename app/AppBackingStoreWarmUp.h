#pragma once
// A top-level window's backing store is made at its first paint, and that paint's fills then
// fault in the store's pages one by one (4 MB for a 1280 x 800 window), each fault a trip through
// the kernel on the GUI thread.  Made as soon as the window is shown, the store's pages are
// faulted in by threads of their own while the window manager maps the window, so that the first
// paint writes into memory already there.  The threads only ask the kernel to fault the pages in
// (madvise MADV_POPULATE_WRITE): they never write into the image, so a store that Qt resizes or
// frees meanwhile costs at most the wasted work.  They run at idle priority: the GUI thread,
// still laying the window out, is never held up by them.
#include <QtGlobal>
#include <thread>
#include <vector>

class QWidget;

class AppBackingStoreWarmUp {
public:
    AppBackingStoreWarmUp() = default;
    AppBackingStoreWarmUp(const AppBackingStoreWarmUp&) = delete;
    AppBackingStoreWarmUp& operator=(const AppBackingStoreWarmUp&) = delete;
    ~AppBackingStoreWarmUp() { Finish(); }

    // Gives `window`'s backing store its size now, and starts faulting its pages in.  Returns the
    // bytes of the store's image: none for a window hidden, not yet made, or shown maximised or
    // full screen (its size comes from the window manager), nor where the C library lacks the call.
    qsizetype Start(QWidget& window);
    // Waits for the threads started.
    void Finish();

private:
    std::vector<std::thread> m_threads;
};
