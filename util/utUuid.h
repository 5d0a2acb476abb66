#pragma once
// UUIDs identify drawing objects, layers, tools, toolpaths and undo states.
#include "platform/Guid.h"

#include <QString>

// A new random UUID; returns 0 (success) like the system call it stands for.
int utUuidCreate(GUID* uuid);
// While one lives, new UUIDs come from a generator seeded with `seed`: a run that makes the same
// objects in the same order gives them the same ids, so what it writes can be compared byte for
// byte with another run.  One at a time.
class utRepeatableUuids {
public:
    explicit utRepeatableUuids(quint32 seed);
    ~utRepeatableUuids();
    utRepeatableUuids(const utRepeatableUuids&) = delete;
    utRepeatableUuids& operator=(const utRepeatableUuids&) = delete;
};
void utUuidCreateNil(GUID* uuid);
bool utUuidIsNil(const GUID* uuid);
// Parses the 8-4-4-4-12 hexadecimal form without braces; false for null, short or malformed text.
bool utUuidFromString(const char* text, GUID* uuid);
bool utUuidEqual(const GUID* a, const GUID* b);
// Orders UUIDs as four 32-bit unsigned words in memory order: -1, 0 or 1.
int utUuidCompare(const GUID& a, const GUID& b);
// Lower-case 8-4-4-4-12 text without braces.
void utUuidToString(QString* out, const GUID* uuid);
QString utUuidToString(const GUID& uuid);

struct utUuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return utUuidCompare(a, b) < 0; }
};
