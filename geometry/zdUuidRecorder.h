#pragma once
// Receives the identities of contours that an operation merged into others, so that the
// drawing can tell which of its objects were used up.  The drawing's entity group implements
// it; geometry code only records through it.
#include "platform/Guid.h"

class zdUuidRecorder {
public:
    virtual ~zdUuidRecorder() = default;
    // Appends the UUID; no duplicate check.
    virtual void AddUuid(const UUID& uuid) = 0;
};
