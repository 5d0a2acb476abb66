/*
 * Trims glibc's heap with a pad of 0, keeping no extra slack.
 */
#include "util/utHeapPages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void utReturnFreeHeapPages() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}
