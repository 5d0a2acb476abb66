#include "app/AppIdlePageWarmUp.h"

#include <cstdint>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

std::thread AppWarmUpPagesOnIdleThread(const void* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (bytes == 0)
        return {};
    // madvise wants a page-aligned start; the pages the range shares at its ends are faulted in
    // with it, which changes nothing in them.
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto length = reinterpret_cast<std::uintptr_t>(start) + bytes - first;
    return std::thread([first, length] {
        const sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        // Fails harmlessly (EFAULT, ENOMEM, EINVAL) on memory unmapped since, or on an older
        // kernel; it never changes what the memory holds.
        ::madvise(reinterpret_cast<void*>(first), length, MADV_POPULATE_WRITE);
    });
#else
    (void)start;
    (void)bytes;
    return {};
#endif
}
