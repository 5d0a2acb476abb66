#pragma once
// The kernel's fatal error: too many restarts, no memory, a broken diagram or an exceeded time limit.
// The diagram driver catches it and reports a failed diagram.
#include <stdexcept>

class zdVoronoiFatal : public std::runtime_error {
public:
    explicit zdVoronoiFatal(const char* what) : std::runtime_error(what) {}
};
