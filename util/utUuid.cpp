/*
 * Creates, parses, prints and orders 128-bit GUIDs. New ids are made from four random words, drawn
 * from Qt's global generator or, while a utRepeatableUuids object lives, from one seeded generator
 * that the whole process shares under a mutex. Text is converted field by field as numbers,
 * whereas utUuidCompare works on raw memory words, so its order need not be that of the text.
 */
#include "util/utUuid.h"

#include <QRandomGenerator>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>
#include <optional>

namespace {
std::mutex g_repeatableMutex;
std::optional<QRandomGenerator> g_repeatable; // guarded by g_repeatableMutex
std::atomic<bool> g_repeatableOn{false};      // spares the usual case the lock

void FillRandomWords(quint32 (&words)[4]) {
    // Read without the lock, so the scope may end between this test and the lock. That is why the
    // optional is tested again below; if it is empty by then, the draw falls through to the global
    // generator.
    if (g_repeatableOn.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_repeatableMutex);
        if (g_repeatable) {
            g_repeatable->fillRange(words);
            return;
        }
    }
    QRandomGenerator::global()->fillRange(words);
}
} // namespace

utRepeatableUuids::utRepeatableUuids(quint32 seed) {
    std::lock_guard lock(g_repeatableMutex);
    // There is a single generator for the process: two live objects would share it, and the first
    // to go would end it for both.
    assert(!g_repeatable);
    g_repeatable.emplace(seed);
    g_repeatableOn.store(true, std::memory_order_release);
}

utRepeatableUuids::~utRepeatableUuids() {
    std::lock_guard lock(g_repeatableMutex);
    g_repeatableOn.store(false, std::memory_order_release);
    g_repeatable.reset();
}

int utUuidCreate(GUID* uuid) {
    // A version 4 (random) UUID from the process's securely seeded generator: drawing objects
    // take one each, and the system generator (one hardware instruction per word, slow in
    // virtual machines) costs a large import several per cent of its time.
    quint32 words[4];
    FillRandomWords(words);
    uuid->Data1 = words[0];
    uuid->Data2 = uint16_t(words[1]);
    // The high half of the second word with its top four bits replaced by the version: 0xABCD
    // becomes 0x4BCD.
    uuid->Data3 = uint16_t(((words[1] >> 16) & 0x0FFFu) | 0x4000u);
    std::memcpy(uuid->Data4, &words[2], 8);
    // The top two bits become binary 10, the standard variant, so 0xFF turns into 0xBF.
    uuid->Data4[0] = uint8_t((uuid->Data4[0] & 0x3Fu) | 0x80u);
    return 0;
}

void utUuidCreateNil(GUID* uuid) {
    *uuid = GUID{};
}

bool utUuidIsNil(const GUID* uuid) {
    return *uuid == GUID{};
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at `text`; false on a non-hex character.
bool ReadHex(const char* text, int digits, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = HexValue(text[i]);
        if (h < 0)
            return false;
        // Moves the earlier digits up four bits: "1f" gives 1, then 31. Eight digits, the most
        // asked for here, just fill the 32 bits.
        v = (v << 4) | uint32_t(h);
    }
    *value = v;
    return true;
}
} // namespace

bool utUuidFromString(const char* text, GUID* uuid) {
    if (!text || std::strlen(text) <= 9)
        return false;
    // With the length fixed at 36, the reads at fixed offsets below stay inside the text.
    if (std::strlen(text) != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    // Filled locally, so a failure part way leaves the caller's GUID untouched.
    GUID g;
    uint32_t v = 0;
    if (!ReadHex(text, 8, &v))
        return false;
    g.Data1 = v;
    if (!ReadHex(text + 9, 4, &v))
        return false;
    g.Data2 = uint16_t(v);
    if (!ReadHex(text + 14, 4, &v))
        return false;
    g.Data3 = uint16_t(v);
    // Starts of the byte pairs of Data4; the step from 21 to 24 passes over the hyphen at 23.
    static const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text + offsets[i], 2, &v))
            return false;
        g.Data4[i] = uint8_t(v);
    }
    *uuid = g;
    return true;
}

bool utUuidEqual(const GUID* a, const GUID* b) {
    return *a == *b;
}

int utUuidCompare(const GUID& a, const GUID& b) {
    uint32_t wa[4], wb[4];
    // On a little-endian machine the second word has Data3 in its high half, so Data3 outweighs
    // Data2 in this order.
    std::memcpy(wa, &a, 16);
    std::memcpy(wb, &b, 16);
    for (int i = 0; i < 4; ++i)
        if (wa[i] != wb[i])
            return wa[i] < wb[i] ? -1 : 1;
    return 0;
}

QString utUuidToString(const GUID& uuid) {
    return QString::asprintf("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid.Data1, uuid.Data2,
                             uuid.Data3, uuid.Data4[0], uuid.Data4[1], uuid.Data4[2], uuid.Data4[3],
                             uuid.Data4[4], uuid.Data4[5], uuid.Data4[6], uuid.Data4[7]);
}

void utUuidToString(QString* out, const GUID* uuid) {
    *out = utUuidToString(*uuid);
}
