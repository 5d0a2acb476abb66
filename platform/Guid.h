#pragma once
// A 128-bit identifier laid out as the stored files have it: a 32-bit word, two 16-bit words
// (all little-endian on disk) and eight bytes.  Never store QUuid::toRfc4122(): that is big-endian.
#include <cstdint>
#include <cstring>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
};
static_assert(sizeof(GUID) == 16, "GUID must stay 16 bytes");

using UUID = GUID;
