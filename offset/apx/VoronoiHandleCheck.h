/*
 * Returns a check's result unchanged, raising a non-null kernel's error flag on failure.
 */
#pragma once
#include "offset/zdVoronoiKernel.h"
namespace apx {
inline bool handleCheck(const zdVoronoiKernel* kernel, bool ok, const char*, const char*, int) {
    if (!ok && kernel)
        kernel->RaiseErrorFlag();
    return ok;
}
} // namespace apx
