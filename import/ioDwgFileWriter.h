#pragma once
// Lays out a Release 2000 (AC1015) DWG file from its header variables and object records:
//
//   file header     "AC1015", versions, code page, five section locators (number, address,
//                   size), CRC of everything before it, end sentinel
//   header section  sentinel, RL size, the variables' bits, CRC, sentinel
//   classes         sentinel, RL size (0: no classes), CRC, sentinel, RL 0
//   objects         the records, in handle order
//   object map      pages of at most kIoDwgMapPageBytes: RS size (big-endian), pairs of UMC
//                   handle step and MC address step (both from 0 on each page), RS CRC
//                   (big-endian); an empty page of size 2 ends the map
//   free space      object count, update time, the objects' address and the fixed limits
//   second header   sentinel, the locators and the fourteen table handles again, CRC, sentinel
//   template        the measurement (0 inches, 1 millimetres)
//
// Every CRC starts from kIoDwgCrcSeed.  Addresses are byte offsets from the file's start.
#include "import/ioDwgHeaderVariables.h"

#include <cstdint>
#include <map>
#include <vector>

inline constexpr size_t kIoDwgMapPageBytes = 2032;

class ioDwgFileWriter {
public:
    // A record from ioDwgObjectEncoder, under its handle (each handle once).
    void AddObject(uint64_t handle, std::vector<uint8_t> record);
    std::vector<uint8_t> Write(const ioDwgHeaderVariables& variables) const;

private:
    std::map<uint64_t, std::vector<uint8_t>> m_objects;
};
