/*
 * Builds each object of a drawing as a finished byte record. Every encoder function takes the same
 * path: it starts a Record, adds the common part of a table object or an entity, appends the
 * fields and references of its own kind, and returns what Finish makes of them. Plain values go
 * into one bit stream and references into another. Both are read by position, so the order of the
 * calls is the format: moving, adding or dropping one shifts whatever is decoded after it. The
 * functions share no state, and the caller chooses all handles.
 */
#include "import/ioDwgObjectEncoder.h"

#include "geometry/gePoint2.h"

#include <algorithm>

namespace {
constexpr uint16_t kColourByLayer = 256;
constexpr uint8_t kLineweightByLayer = 29;
// A layer's flags word: plotted (16) and the default lineweight (31) in bits 5..9.
constexpr uint16_t kLayerPlottedDefaultLineweight = 16 | (31 << 5);
// Both bits go into one flags word: a closed polyline with a bulge gets 512 | 16 = 528, an open
// straight one 0.
constexpr uint16_t kLwPolylineClosed = 512;
constexpr uint16_t kLwPolylineHasBulges = 16;

// One record under construction: the main and handle streams kept apart until the end.
class Record {
public:
    // The length field comes right after the type but is known only in Finish, so its bit position
    // is kept and a zero holds the place. RL is a raw 32-bit value of fixed width; patching it
    // later does not shift the bits behind it, as a compressed BL could.
    Record(ioDwgType type, uint64_t handle) {
        data.BS(uint16_t(type));
        m_sizeAt = data.BitCount();
        data.RL(0);
        data.H(ioDwgRef::Plain, handle);
        data.BS(0); // no extended data
    }
    // The common part of a non-entity after its handle: no reactors; owner and no dictionary.
    void ObjectCommon(uint64_t owner) {
        data.BL(0);
        handles.H(ioDwgRef::SoftPointer, owner);
        handles.H(ioDwgRef::HardOwner, 0);
    }
    // A table entry's name and xref flags, and its null xref block.
    void TableEntry(const std::string& name) {
        data.TV(name);
        data.B(false); // the 64 flag
        data.BS(0);    // xref index
        data.B(false); // xref dependent
        m_pendingXref = true;
    }
    // Writes the null xref reference of a table entry, at most once. It has to follow the owner
    // and dictionary references and precede the kind's own, so kinds that have some call it before
    // adding them, and Finish does it for the rest. Without a TableEntry nothing is pending and
    // the call has no effect.
    void XrefReference() {
        if (m_pendingXref)
            handles.H(ioDwgRef::HardPointer, 0);
        m_pendingXref = false;
    }
    void EntityCommon(const ioDwgEntityPlace& place) {
        data.B(false); // no preview
        // Tells the reader whether the handle stream holds an owner: 0 announces one, 2 means
        // model space and none. It must agree with the test on place.owner below.
        data.BB(place.owner ? 0 : 2);
        data.BL(0); // reactors
        // A set bit says that no previous and next references are stored, so it must mirror the
        // test on place.linked below.
        data.B(!place.linked);
        data.CMC(kColourByLayer);
        data.BD(1.0); // linetype scale
        data.BB(0);   // linetype by layer
        data.BB(0);   // plot style by layer
        data.BS(0);   // visible
        data.RC(kLineweightByLayer);
        // The references have a fixed order: owner, dictionary, chain neighbours, layer. A linked
        // entity in model space writes four of them (no owner), a block's begin marker three (no
        // neighbours).
        if (place.owner)
            handles.H(ioDwgRef::SoftPointer, place.owner);
        handles.H(ioDwgRef::HardOwner, 0);
        if (place.linked) {
            handles.H(ioDwgRef::SoftPointer, place.previous);
            handles.H(ioDwgRef::SoftPointer, place.next);
        }
        handles.H(ioDwgRef::HardPointer, place.layer);
    }

    // Joins the two streams and frames them. It appends to data, so it is called once, as the last
    // step.
    std::vector<uint8_t> Finish() {
        XrefReference();
        // Has to run before the handles are appended, while the bit count is still the place where
        // they will begin. With 203 bits of data the field says 203 and the first handle starts
        // there, in the middle of a byte; only the end of the joined streams is padded.
        data.PatchRL(m_sizeAt, uint32_t(data.BitCount()));
        data.Append(handles);
        data.PadToByte();
        ioDwgBitWriter out;
        // The size counts whole bytes of the data, without itself or the checksum, so the padding
        // must already be done.
        out.MS(uint32_t(data.ByteCount()));
        out.Bytes(data.Data());
        const uint16_t crc = ioDwgCrc(out.Data().data(), out.ByteCount(), kIoDwgCrcSeed);
        out.RS(crc);
        return out.Data();
    }

    ioDwgBitWriter data;
    ioDwgBitWriter handles;

private:
    size_t m_sizeAt = 0;
    bool m_pendingXref = false;
};

// Controls whose entry count is a BS; the others store a BL (the two differ from 256 up).
bool CountsInShort(ioDwgType type) {
    switch (type) {
    case ioDwgType::LinetypeControl:
    case ioDwgType::UcsControl:
    case ioDwgType::ViewportControl:
    case ioDwgType::AppIdControl:
    case ioDwgType::DimStyleControl:
    case ioDwgType::VxControl:
        return true;
    default:
        return false;
    }
}
} // namespace

std::vector<uint8_t> ioDwgObjectEncoder::Control(ioDwgType type, uint64_t handle,
                                                 const std::vector<uint64_t>& entries,
                                                 const std::vector<uint64_t>& extra) {
    Record r(type, handle);
    r.ObjectCommon(0); // a control object has no owner
    // Only the entries are counted. The references in extra follow them uncounted, so the caller
    // has to pass exactly those the kind expects.
    if (CountsInShort(type))
        r.data.BS(uint16_t(entries.size()));
    else
        r.data.BL(uint32_t(entries.size()));
    if (type == ioDwgType::DimStyleControl)
        r.data.RC(0); // no further references
    for (uint64_t entry : entries)
        r.handles.H(ioDwgRef::SoftOwner, entry);
    for (uint64_t reference : extra)
        r.handles.H(ioDwgRef::HardOwner, reference);
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::Layer(uint64_t handle, uint64_t control, const std::string& name,
                                               int aci, uint64_t linetype) {
    Record r(ioDwgType::Layer, handle);
    r.ObjectCommon(control);
    r.TableEntry(name);
    r.data.BS(kLayerPlottedDefaultLineweight);
    // A layer needs a colour of its own, so 0 (by block) and 256 (by layer) are kept out: 0 and -7
    // become 1, 300 becomes 255.
    r.data.CMC(uint16_t(std::clamp(aci, 1, 255)));
    r.XrefReference();
    r.handles.H(ioDwgRef::HardPointer, 0); // plot style
    r.handles.H(ioDwgRef::HardPointer, linetype);
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::Linetype(uint64_t handle, uint64_t control, const std::string& name,
                                                  const std::string& description) {
    Record r(ioDwgType::Linetype, handle);
    r.ObjectCommon(control);
    r.TableEntry(name);
    r.data.TV(description);
    r.data.BD(0.0); // pattern length
    r.data.RC('A'); // alignment
    r.data.RC(0);   // no dashes
    // The area has a fixed length and is written in full even though no dash uses it.
    for (int k = 0; k < 256; ++k)
        r.data.RC(0); // the dashes' text area
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::TextStyle(uint64_t handle, uint64_t control, const std::string& name,
                                                   double lastHeight) {
    Record r(ioDwgType::Style, handle);
    r.ObjectCommon(control);
    r.TableEntry(name);
    r.data.B(false); // not a shape file
    r.data.B(false); // not vertical
    r.data.BD(0.0);  // fixed height: none
    r.data.BD(1.0);  // width factor
    r.data.BD(0.0);  // oblique angle
    r.data.RC(0);    // generation
    r.data.BD(lastHeight);
    r.data.TV("txt");
    r.data.TV("");
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::AppId(uint64_t handle, uint64_t control, const std::string& name) {
    Record r(ioDwgType::AppId, handle);
    r.ObjectCommon(control);
    r.TableEntry(name);
    r.data.RC(0);
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::BlockHeader(const BlockRecord& record) {
    Record r(ioDwgType::BlockHeader, record.handle);
    r.ObjectCommon(record.control);
    r.TableEntry(record.name);
    for (int k = 0; k < 5; ++k)
        r.data.B(false); // anonymous, attributes, xref, overlaid, loaded
    r.data.BD(0.0);      // base point
    r.data.BD(0.0);
    r.data.BD(0.0);
    r.data.TV(""); // xref path
    r.data.RC(0);  // no inserts
    r.data.TV(""); // description
    r.data.BL(0);  // no preview
    r.XrefReference();
    r.handles.H(ioDwgRef::HardOwner, record.begin);
    // These two bound the chain that the entities' own previous and next references form; they
    // stay 0 for a block without entities.
    r.handles.H(ioDwgRef::SoftPointer, record.firstEntity);
    r.handles.H(ioDwgRef::SoftPointer, record.lastEntity);
    r.handles.H(ioDwgRef::HardOwner, record.end);
    r.handles.H(ioDwgRef::HardPointer, 0); // layout
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::BlockBegin(uint64_t handle, const ioDwgEntityPlace& place,
                                                    const std::string& name) {
    Record r(ioDwgType::Block, handle);
    r.EntityCommon(place);
    r.data.TV(name);
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::BlockEnd(uint64_t handle, const ioDwgEntityPlace& place) {
    Record r(ioDwgType::EndBlock, handle);
    r.EntityCommon(place);
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::Dictionary(uint64_t handle, uint64_t owner,
                                                    const std::vector<Entry>& entries) {
    Record r(ioDwgType::Dictionary, handle);
    r.ObjectCommon(owner);
    r.data.BL(uint32_t(entries.size()));
    r.data.BS(1); // cloning: keep existing
    r.data.RC(0); // not a hard owner
    // Names and handles lie in different streams and are paired by position alone, so both loops
    // must walk the entries in the same order.
    for (const Entry& entry : entries)
        r.data.TV(entry.name);
    for (const Entry& entry : entries)
        r.handles.H(ioDwgRef::SoftOwner, entry.handle);
    return r.Finish();
}

std::vector<uint8_t> ioDwgObjectEncoder::LwPolyline(uint64_t handle, const ioDwgEntityPlace& place,
                                                    const std::vector<gePoint2>& points,
                                                    const std::vector<double>& bulges, bool closed) {
    Record r(ioDwgType::LwPolyline, handle);
    r.EntityCommon(place);
    // Bulges are stored for the whole polyline or not at all: {0, 0, 0} leaves them out, {0, 0.5,
    // 0} stores all three. The flag, the second count and the values at the end depend on this
    // together.
    const bool withBulges = std::any_of(bulges.begin(), bulges.end(), [](double b) { return b != 0.0; });
    r.data.BS(uint16_t((closed ? kLwPolylineClosed : 0) | (withBulges ? kLwPolylineHasBulges : 0)));
    r.data.BL(uint32_t(points.size()));
    if (withBulges)
        r.data.BL(uint32_t(points.size()));
    // The first vertex is stored raw, and each later coordinate is coded against the same
    // coordinate of the vertex before it, which the reader has already decoded. From (10, 5) to
    // (10, 8) the repeated x matches its default and takes the shortest form, while y does not.
    for (size_t k = 0; k < points.size(); ++k) {
        if (k == 0) {
            r.data.RD(points[0].x);
            r.data.RD(points[0].y);
        } else {
            r.data.DD(points[k].x, points[k - 1].x);
            r.data.DD(points[k].y, points[k - 1].y);
        }
    }
    // Writes as many bulges as the count above promised, one per point. A list shorter than the
    // points is filled up with 0, and surplus bulges are not written.
    if (withBulges)
        for (size_t k = 0; k < points.size(); ++k)
            r.data.BD(k < bulges.size() ? bulges[k] : 0.0);
    return r.Finish();
}
