#pragma once
// The object records of a Release 2000 DWG drawing, one call per kind the exporter writes.
// A record is: MS size of the data, the data (the main bit stream, then the handle stream that
// starts at the bit count the data states after the type), and the CRC of size and data.
//
// Main stream of every record: BS type, RL bits up to the handle stream, H own handle, BS 0 (no
// extended data), then for objects BL reactors (0) and for entities the common entity data.
// Handle stream: owner (entities in model or paper space leave it out), extension dictionary
// (null), then the kind's own references.
#include "import/ioDwgBitWriter.h"

#include <cstdint>
#include <string>
#include <vector>

struct gePoint2;

// Fixed object types of Release 2000.
enum class ioDwgType : uint16_t {
    Block = 0x04,
    EndBlock = 0x05,
    Dictionary = 0x2A,
    BlockControl = 0x30,
    BlockHeader = 0x31,
    LayerControl = 0x32,
    Layer = 0x33,
    StyleControl = 0x34,
    Style = 0x35,
    LinetypeControl = 0x38,
    Linetype = 0x39,
    ViewControl = 0x3C,
    UcsControl = 0x3E,
    ViewportControl = 0x40,
    AppIdControl = 0x42,
    AppId = 0x43,
    DimStyleControl = 0x44,
    VxControl = 0x46,
    LwPolyline = 0x4D,
};

// Where an entity lives: in model space (no owner stored) or owned by a block record.
struct ioDwgEntityPlace {
    uint64_t layer = 0;
    uint64_t owner = 0;    // 0: model space
    uint64_t previous = 0; // the block's entity chain, 0 at its ends
    uint64_t next = 0;
    bool linked = true; // false: no chain stored (block begin and end markers)
};

class ioDwgObjectEncoder {
public:
    // A table's control object: its entries, and the extra references some kinds carry
    // (model and paper space for blocks, BYBLOCK and BYLAYER for linetypes).
    static std::vector<uint8_t> Control(ioDwgType type, uint64_t handle, const std::vector<uint64_t>& entries,
                                        const std::vector<uint64_t>& extra = {});
    static std::vector<uint8_t> Layer(uint64_t handle, uint64_t control, const std::string& name, int aci,
                                      uint64_t linetype);
    static std::vector<uint8_t> Linetype(uint64_t handle, uint64_t control, const std::string& name,
                                         const std::string& description);
    static std::vector<uint8_t> TextStyle(uint64_t handle, uint64_t control, const std::string& name,
                                          double lastHeight);
    // A registered application (the name extended data is filed under).
    static std::vector<uint8_t> AppId(uint64_t handle, uint64_t control, const std::string& name);
    struct BlockRecord {
        uint64_t handle = 0, control = 0, begin = 0, end = 0, firstEntity = 0, lastEntity = 0;
        std::string name;
    };
    static std::vector<uint8_t> BlockHeader(const BlockRecord& record);
    static std::vector<uint8_t> BlockBegin(uint64_t handle, const ioDwgEntityPlace& place,
                                           const std::string& name);
    static std::vector<uint8_t> BlockEnd(uint64_t handle, const ioDwgEntityPlace& place);
    struct Entry {
        std::string name;
        uint64_t handle = 0;
    };
    static std::vector<uint8_t> Dictionary(uint64_t handle, uint64_t owner,
                                           const std::vector<Entry>& entries);
    // Points in drawing units; one bulge per point (the last of an open polyline is not used).
    static std::vector<uint8_t> LwPolyline(uint64_t handle, const ioDwgEntityPlace& place,
                                           const std::vector<gePoint2>& points,
                                           const std::vector<double>& bulges, bool closed);
};
