#pragma once
// The general heap grows as the start allocates, and each page it grows by is faulted in when it
// is first written: one trip through the kernel for each, some 500 of them on the main thread
// before the first window, and as many again for the start's larger pictures, which are mapped
// block by block and unmapped when freed.  Made first thing in main, the warm-up raises the C
// library's threshold for blocks mapped on their own the way the library raises it itself once
// such a block is freed, so that those pictures come from the heap, grows the heap's free top
// once to what the start needs, and has a thread of its own fault the top's pages in (madvise
// MADV_POPULATE_WRITE).  The thread never writes into the heap: the kernel only maps its pages
// ahead of the allocator's first writes, which find them there.  It runs at idle priority.
#include <QtGlobal>
#include <thread>

class AppHeapWarmUp {
public:
    // The heap's free top the start grows into before its first window, and the threshold below
    // which blocks come from the heap (glibc raises its own threshold up to 32 MB as blocks are freed).
    static constexpr qsizetype kStartBytes = qsizetype(4) << 20;
    static constexpr qsizetype kMappedBlockThreshold = qsizetype(4) << 20;

    AppHeapWarmUp() = default;
    AppHeapWarmUp(const AppHeapWarmUp&) = delete;
    AppHeapWarmUp& operator=(const AppHeapWarmUp&) = delete;
    ~AppHeapWarmUp() { Finish(); }

    // Grows the heap's free top to `bytes` (at most the threshold) and starts faulting its pages
    // in.  Returns the bytes of the top being faulted in: none where the C library is not glibc or
    // lacks the call.
    qsizetype Start(qsizetype bytes = kStartBytes);
    // Waits for the thread started.
    void Finish();

private:
    std::thread m_thread;
};
