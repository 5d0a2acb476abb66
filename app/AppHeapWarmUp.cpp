#include "app/AppHeapWarmUp.h"
#include "app/AppIdlePageWarmUp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && defined(MADV_POPULATE_WRITE)
#define GRAVIX_HEAP_WARM_UP 1
#endif

qsizetype AppHeapWarmUp::Start(qsizetype bytes) {
#ifdef GRAVIX_HEAP_WARM_UP
    bytes = std::min(bytes, kMappedBlockThreshold);
    if (bytes <= 0)
        return 0;
    // glibc maps a block of the threshold's size on its own and, when it is freed, takes its size
    // as the threshold (and twice that as the free top it keeps).  Only the block's first page is
    // ever written.  volatile: the pair must not be optimised away.
    void* volatile mapped = std::malloc(size_t(kMappedBlockThreshold));
    std::free(mapped);
    // A block from the top makes the heap grow by it; freed, it falls back into the top, which the
    // new trim threshold lets stay.
    // The faulting thread's own state, made once the range is taken, comes from the top's foot:
    // the range leaves it room, so that every page faulted in is still the top's.
    constexpr size_t kThreadStateRoom = 1024;
    const size_t topBefore = ::mallinfo2().keepcost;
    if (topBefore < size_t(bytes) + kThreadStateRoom) {
        void* volatile grown = std::malloc(size_t(bytes) + kThreadStateRoom - topBefore);
        std::free(grown);
    }
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const size_t topBytes = ::mallinfo2().keepcost;
    if (end == std::uintptr_t(-1) || topBytes < page + kThreadStateRoom)
        return 0;
    const std::uintptr_t first = (end - topBytes + kThreadStateRoom + page - 1) & ~(page - 1);
    if (first >= end)
        return 0;
    const std::uintptr_t length = end - first;
    Finish();
    m_thread = AppWarmUpPagesOnIdleThread(reinterpret_cast<const void*>(first), size_t(length));
    return qsizetype(length);
#else
    Q_UNUSED(bytes);
    return 0;
#endif
}

void AppHeapWarmUp::Finish() {
    if (m_thread.joinable())
        m_thread.join();
}
