/*
 * Builds the whole file in one byte vector, so the vector's current size is the address of
 * whatever is appended next. Write() leaves zeroed room for the file header, appends the sections
 * in their order while noting the address and size of each in the locators, and copies the
 * finished header over that room at the end. The Put helpers append to the vector they get, and
 * PutCrc sums from a given offset to the current end, so it has to follow its data directly. The
 * objects come from the map that AddObject fills beforehand.
 */
#include "import/ioDwgFileWriter.h"

#include "import/ioDwgBitWriter.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {
using Sentinel = std::array<uint8_t, 16>;
constexpr Sentinel kFileHeaderEnd = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                     0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr Sentinel kVariablesBegin = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                      0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr Sentinel kVariablesEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                    0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr Sentinel kClassesBegin = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                    0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr Sentinel kClassesEnd = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                  0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
constexpr Sentinel kSecondHeaderBegin = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                         0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
constexpr Sentinel kSecondHeaderEnd = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                       0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};

constexpr char kVersion[] = "AC1015";
constexpr uint8_t kWriterRelease = 0x17; // the release of the program that saved the file
constexpr uint16_t kCodePageAnsi1252 = 30;
constexpr int kSections = 5;
// Section numbers of the locators.
enum Section { Variables = 0, Classes = 1, ObjectMap = 2, FreeSpace = 3, Template = 4 };
// The locator records start here and take 9 bytes each.
constexpr size_t kLocatorsAt = 0x19;

struct Locator {
    uint32_t address = 0;
    uint32_t size = 0;
};

void Put(std::vector<uint8_t>& out, const Sentinel& s) {
    out.insert(out.end(), s.begin(), s.end());
}
void Put(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
// Low byte first: 0x0102 in four bytes becomes 02 01 00 00.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out.push_back(uint8_t(value >> (8 * k)));
}
void PutCrc(std::vector<uint8_t>& out, size_t from, bool bigEndian = false) {
    const uint16_t crc = ioDwgCrc(out.data() + from, out.size() - from, kIoDwgCrcSeed);
    if (bigEndian) {
        out.push_back(uint8_t(crc >> 8));
        out.push_back(uint8_t(crc & 0xFF));
    } else {
        PutLE(out, crc, 2);
    }
}

// A section of sentinel, RL size, data, CRC of size and data, sentinel.
Locator PutFramed(std::vector<uint8_t>& out, const Sentinel& begin, const std::vector<uint8_t>& data,
                  const Sentinel& end) {
    Locator at{uint32_t(out.size()), 0};
    Put(out, begin);
    const size_t sized = out.size();
    PutLE(out, data.size(), 4);
    Put(out, data);
    PutCrc(out, sized);
    Put(out, end);
    // Both sentinels count towards the locator's size, though not towards the size field or the
    // CRC: the empty class section has 16 + 4 + 0 + 2 + 16 = 38 bytes.
    at.size = uint32_t(out.size() - at.address);
    return at;
}

void PutFileHeader(std::vector<uint8_t>& out, const std::array<Locator, kSections>& locators) {
    out.insert(out.end(), kVersion, kVersion + 6);
    out.insert(out.end(), 5, 0); // the rest of the 11-byte version field
    out.push_back(0);            // maintenance release
    out.push_back(1);
    PutLE(out, 0, 4); // no preview image
    out.push_back(kWriterRelease);
    out.push_back(0); // its maintenance release
    PutLE(out, kCodePageAnsi1252, 2);
    PutLE(out, kSections, 4);
    for (int k = 0; k < kSections; ++k) {
        out.push_back(uint8_t(k));
        PutLE(out, locators[size_t(k)].address, 4);
        PutLE(out, locators[size_t(k)].size, 4);
    }
    // Sums from offset 0, so the header must be built in an empty vector of its own.
    PutCrc(out, 0);
    Put(out, kFileHeaderEnd);
}

// Must equal what PutFileHeader appends, since Write() reserves this much before the header
// exists: 25 + 9 * 5 + 2 + 16 = 88 bytes. A longer header would overwrite the start of the
// variables section.
size_t FileHeaderSize() {
    return kLocatorsAt + 9 * kSections + 2 + 16;
}

// The object map: pages of handle and address steps.
void PutObjectMap(std::vector<uint8_t>& out, const std::vector<std::pair<uint64_t, uint32_t>>& addresses) {
    size_t k = 0;
    while (k < addresses.size()) {
        const size_t pageAt = out.size();
        out.push_back(0); // size, filled below
        out.push_back(0);
        // The handles must rise, because the handle step is unsigned; the writer's map delivers
        // them in that order.
        uint64_t lastHandle = 0;
        int64_t lastAddress = 0;
        while (k < addresses.size()) {
            // Encoded on the side first to learn its length. If it does not fit, k stays and the
            // next page encodes the same pair again from 0. Objects 1 and 2 at addresses 500 and
            // 560 give the pairs 1, 500 and 1, 60.
            ioDwgBitWriter pair;
            pair.UMC(addresses[k].first - lastHandle);
            pair.MC(int64_t(addresses[k].second) - lastAddress);
            if (out.size() - pageAt + pair.ByteCount() > kIoDwgMapPageBytes)
                break;
            Put(out, pair.Data());
            lastHandle = addresses[k].first;
            lastAddress = addresses[k].second;
            ++k;
        }
        // Counts the two size bytes themselves but not the CRC, which therefore comes on top of
        // kIoDwgMapPageBytes.
        const size_t pageSize = out.size() - pageAt;
        out[pageAt] = uint8_t(pageSize >> 8);
        out[pageAt + 1] = uint8_t(pageSize & 0xFF);
        PutCrc(out, pageAt, true);
    }
    const size_t lastPage = out.size();
    out.push_back(0);
    out.push_back(2);
    PutCrc(out, lastPage, true);
}

void PutFreeSpace(std::vector<uint8_t>& out, size_t objectCount, double updatedJulianDay,
                  uint32_t objectsAt) {
    // Splits the Julian date into whole days and milliseconds of the day: 2460000.25 gives 2460000
    // and 21600000.
    const double day = std::floor(updatedJulianDay);
    PutLE(out, 0, 4);
    PutLE(out, objectCount, 4);
    PutLE(out, uint32_t(day), 4);
    PutLE(out, uint32_t(std::llround((updatedJulianDay - day) * 86400000.0)), 4);
    PutLE(out, objectsAt, 4);
    out.push_back(4); // four limits follow
    PutLE(out, 0x32, 8);
    PutLE(out, 0x64, 8);
    PutLE(out, 0x200, 8);
    PutLE(out, 0xFFFFFFFFu, 8);
}

// The handle's bytes, high byte first, at least one.
std::vector<uint8_t> HandleBytes(uint64_t handle) {
    std::vector<uint8_t> bytes;
    // The test comes last so that handle 0 still gives one byte; 0x1234 gives 12 34.
    do {
        bytes.insert(bytes.begin(), uint8_t(handle & 0xFF));
        handle >>= 8;
    } while (handle);
    return bytes;
}

// `begin`: the file address of its first byte.
void PutSecondHeader(std::vector<uint8_t>& out, size_t begin, const std::array<Locator, kSections>& locators,
                     const ioDwgHeaderVariables& v) {
    Put(out, kSecondHeaderBegin);
    ioDwgBitWriter w;
    w.RL(0); // size, filled below
    // The address comes in as a parameter because the trial run in Write() fills an empty vector,
    // where out.size() would not be the file position.
    w.BL(uint32_t(begin));
    for (size_t k = 0; k < 11; ++k)
        w.RC(k < 6 ? uint8_t(kVersion[k]) : 0);
    w.RC(0); // maintenance release
    w.RC(1);
    w.BS(kWriterRelease);
    w.RS(kCodePageAnsi1252);
    w.BS(kSections);
    for (int k = 0; k < kSections; ++k) {
        w.RC(uint8_t(k));
        w.BL(locators[size_t(k)].address);
        w.BL(locators[size_t(k)].size);
    }
    // The position in this list is written as each handle's number, so the order matters; the
    // multiline-style dictionary comes before the group dictionary, unlike in MakeDwgBytes.
    const uint64_t handles[14] = {
        v.handleSeed,  v.blockControl, v.layerControl,         v.styleControl,   v.linetypeControl,
        v.viewControl, v.ucsControl,   v.viewportControl,      v.appIdControl,   v.dimStyleControl,
        v.vxControl,   v.namedObjects, v.mlineStyleDictionary, v.groupDictionary};
    w.BS(14);
    for (int k = 0; k < 14; ++k) {
        const std::vector<uint8_t> bytes = HandleBytes(handles[k]);
        w.RC(uint8_t(bytes.size()));
        w.RC(uint8_t(k));
        w.Bytes(bytes);
    }
    w.PadToByte();
    std::vector<uint8_t> data = w.Data();
    // Known only after padding, and counted with its own four bytes but without sentinels and CRC.
    // The size was the first thing written, so it lies on whole bytes and can be overwritten in
    // place.
    const uint32_t size = uint32_t(data.size());
    for (int k = 0; k < 4; ++k)
        data[size_t(k)] = uint8_t(size >> (8 * k));
    const size_t crcFrom = out.size();
    Put(out, data);
    PutCrc(out, crcFrom);
    PutLE(out, 0, 8); // unused
    Put(out, kSecondHeaderEnd);
}
} // namespace

// A second record under the same handle replaces the first. The map sorts by handle, so the order
// of the calls does not matter.
void ioDwgFileWriter::AddObject(uint64_t handle, std::vector<uint8_t> record) {
    m_objects[handle] = std::move(record);
}

std::vector<uint8_t> ioDwgFileWriter::Write(const ioDwgHeaderVariables& variables) const {
    std::array<Locator, kSections> locators{};
    std::vector<uint8_t> out(FileHeaderSize(), 0); // written last, once the locators are known

    ioDwgBitWriter bits;
    variables.Write(bits);
    bits.PadToByte();
    locators[Variables] = PutFramed(out, kVariablesBegin, bits.Data(), kVariablesEnd);
    locators[Classes] = PutFramed(out, kClassesBegin, {}, kClassesEnd);
    // Lies behind the closing sentinel and so outside the class section's locator.
    PutLE(out, 0, 4);

    const uint32_t objectsAt = uint32_t(out.size());
    std::vector<std::pair<uint64_t, uint32_t>> addresses;
    addresses.reserve(m_objects.size());
    for (const auto& [handle, record] : m_objects) {
        addresses.emplace_back(handle, uint32_t(out.size()));
        Put(out, record);
    }
    locators[ObjectMap].address = uint32_t(out.size());
    PutObjectMap(out, addresses);
    locators[ObjectMap].size = uint32_t(out.size()) - locators[ObjectMap].address;

    locators[FreeSpace].address = uint32_t(out.size());
    PutFreeSpace(out, m_objects.size(), variables.updatedJulianDay, objectsAt);
    locators[FreeSpace].size = uint32_t(out.size()) - locators[FreeSpace].address;

    // The template section follows the second header, which lists its locator: place it first.
    // (Any address above 255 takes the same four bytes in it.)
    {
        std::array<Locator, kSections> trial = locators;
        // Only the length of this trial header counts. It gets the same start address as the real
        // one and the template's true size of 4, so that both come out equally long and the
        // template address computed from it holds.
        trial[Template] = {0x10000, 4};
        std::vector<uint8_t> probe;
        PutSecondHeader(probe, out.size(), trial, variables);
        locators[Template] = {uint32_t(out.size() + probe.size()), 4};
    }
    PutSecondHeader(out, out.size(), locators, variables);
    PutLE(out, 0, 2);                      // no description
    PutLE(out, variables.inMM ? 1 : 0, 2); // measurement

    std::vector<uint8_t> header;
    PutFileHeader(header, locators);
    std::memcpy(out.data(), header.data(), header.size());
    return out;
}
