/*
 * Builds small files with known contents in three compound-file layouts, steered by fixture
 * structs whose fields switch parts off or vary them. Streams and LmxStreams serialise each part
 * in memory into a map from stream name to bytes; WriteZ3m and WriteCompound then copy the map
 * into the file's storages. WriteZ3d has nested storages and writes its streams straight into the
 * file as it goes. The toolpaths of the three layouts are made by MakeSiblingToolpath from packed
 * move records. A part that is switched off is missing from the map or never put, so the file has
 * no stream for it.
 */
#pragma once
// Our own writer of the sibling products' files, for the readers' tests and fuzz seeds.  ".z3m": a
// material block, a 3 x 2 relief, a square boundary and line toolpaths, each part optional.
// ".lmx": a material block, a 4 x 3 photo (a binary PPM) with its mask relief, and a line toolpath.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/ioSiblingFiles.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "model/rlfDrawableRelief.h"
#include "platform/Archive.h"
#include "tests/support/OversizedGridRecord.h"
#include "util/utParameterList.h"
#include "util/utSSFile.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>

namespace siblingfiles {

// What the writer puts into a ".z3m" file.
struct Z3mFixture {
    bool inMM = true;
    // Goes into the "Version" stream as it stands and also picks the form of the relief's bytes: 0
    // scrambles them, another value leaves them plain.
    int32_t layoutFlag = 1;
    int zOrigin = Z_TOP;
    double thickness = 10.0;
    // One toolpath is written for each name, all with the moves of LineMoves; an empty list still
    // leaves a "Toolpath" stream with its null entry.
    std::vector<QString> toolpathNames{QStringLiteral("Rough"), QStringLiteral("Rocks")};
    // Governs two streams, "Version" and "ViewData": the first describes the grid whose heights
    // are in the second, so they come and go together.
    bool relief = true;
    bool boundary = true;
    bool toolpaths = true;
};

// One packed line record as the siblings store it: kind, start, end, and its 32-byte length.
struct SiblingMove {
    int32_t kind;
    float x0, y0, z0, x1, y1, z1;
};

// The fields are stored one by one, so no struct padding can slip in: 4 bytes of kind, 6 x 4 of
// coordinates and 4 of length make the 32 that the last field states. A new field would have to
// change that number too.
inline QByteArray PackedMoves(std::initializer_list<SiblingMove> moves) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    for (const SiblingMove& m : moves)
        ar << m.kind << m.x0 << m.y0 << m.z0 << m.x1 << m.y1 << m.z1 << int32_t(32);
    return bytes;
}

// The single feed sinks from z 5 to -1 while it travels from (10, 20) to (30, 40), so there is no
// separate plunge. The start and end markers have no length: both their points are the same.
inline QByteArray LineMoves() {
    return PackedMoves({
        {kMoveStart, 0, 0, 5, 0, 0, 5},
        {kMoveRapid, 0, 0, 5, 10, 20, 5},
        {kMoveFeed, 10, 20, 5, 30, 40, -1},
        {kMoveEnd, 30, 40, -1, 30, 40, -1},
    });
}

// A plunge and two feeds at depth 1: the cut covers (10, 20) to (30, 40).
inline QByteArray CutMoves() {
    // Each record starts where the one before it ended; keep that chain when changing a point. The
    // last feed runs back along x = 30 to y = 20, which leaves the covered box as it is.
    return PackedMoves({
        {kMoveStart, 0, 0, 5, 0, 0, 5},
        {kMoveRapid, 0, 0, 5, 10, 20, 5},
        {kMoveFeed, 10, 20, 5, 10, 20, -1},
        {kMoveFeed, 10, 20, -1, 30, 40, -1},
        {kMoveFeed, 30, 40, -1, 30, 20, -1},
        {kMoveEnd, 30, 20, -1, 30, 20, -1},
    });
}

// A toolpath as the siblings store it: a name, a 6 mm end mill (tool 1) and its moves.
// Its position data are in the file's units.
inline std::unique_ptr<mcToolpath> MakeSiblingToolpath(const QString& name, const QByteArray& moves,
                                                       bool inMM = true) {
    // The tool is described in millimetres whatever inMM says; the flag reaches the position data
    // alone. An inch toolpath therefore still carries the 6 mm tool.
    mcToolData tool;
    tool.InMM = true;
    tool.ToolDia = 6.0;
    tool.Stepdown = 2.0;
    tool.Stepover = 2.4;
    tool.FeedRate = 20.0;
    tool.PlungeRate = 10.0;
    tool.SpindleSpeed = 16000;
    tool.ToolNumber = 1;
    auto toolpath = std::make_unique<mcToolpath>(name, std::make_unique<mcEndMillTool>(tool),
                                                 mcToolpathPosData(utJobContext::InUnits(inMM)), nullptr);
    // The vector is a copy, so the caller's byte array may go away once this returns.
    toolpath->SetMoveData(std::vector<uint8_t>(moves.begin(), moves.end()));
    return toolpath;
}

// The cut of CutMoves in two segments, each between its start and end marker, a rapid between.
inline QByteArray SegmentedCutMoves() {
    // The three feeds are those of CutMoves in the same order. The rapid between the segments has
    // no length, because the second segment starts where the first one ended, at (30, 40, -1). No
    // rapid leads from the start marker at (0, 0, 5) to the first segment at (10, 20, 5), unlike
    // in CutMoves.
    return PackedMoves({
        {kMoveStart, 0, 0, 5, 0, 0, 5},
        {kMoveSegmentStart, 10, 20, 5, 10, 20, 5},
        {kMoveFeed, 10, 20, 5, 10, 20, -1},
        {kMoveFeed, 10, 20, -1, 30, 40, -1},
        {kMoveSegmentEnd, 30, 40, -1, 30, 40, -1},
        {kMoveRapid, 30, 40, -1, 30, 40, -1},
        {kMoveSegmentStart, 30, 40, -1, 30, 40, -1},
        {kMoveFeed, 30, 40, -1, 30, 20, -1},
        {kMoveSegmentEnd, 30, 20, -1, 30, 20, -1},
        {kMoveEnd, 30, 20, -1, 30, 20, -1},
    });
}

// The relief: 3 x 2 cells over 30 x 20, heights 1 to 6; the stream's bytes, scrambled for flag 0.
inline QByteArray ReliefStream(int32_t layoutFlag) {
    // The size must agree with the 3, 2, 30 and 20 that Streams writes into "Version". Row 0 gets
    // the heights 1, 2, 3 and row 1 gets 4, 5, 6, so each cell has its own value and a swapped row
    // or column shows.
    cmMeshModel model(3, 2, 30.0, 20.0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            model.At(i, j) = float(1 + i + 3 * j);
    QByteArray block = model.GetBlockData();
    // XOR with the same key undoes itself, so a reader gets the heights back by the same step. It
    // covers the whole block; the length written below stays plain.
    if (layoutFlag == 0)
        for (char& byte : block)
            byte = char(uint8_t(byte) ^ kZ3mReliefScrambleKey);
    QByteArray stream;
    Archive ar(stream, Archive::Mode::Store);
    // The block's length goes first, so that a reader knows how many bytes follow.
    ar << int32_t(block.size());
    ar.Write(block.constData(), size_t(block.size()));
    return stream;
}

// The streams of a fixture, by the names of the file.
inline std::map<QString, QByteArray> Streams(const Z3mFixture& f) {
    // References into a std::map stay valid when other keys are added. The blocks below rely on
    // it: "ViewData" is inserted while the archive on the bytes of "Version" still exists.
    std::map<QString, QByteArray> streams;
    {
        QByteArray& bytes = streams[QStringLiteral("Position")];
        Archive ar(bytes, Archive::Mode::Store);
        mcMaterialBlock block;
        // The same numbers go in for both units: 100 x 50 is not converted when inMM is false.
        block.Setup(f.inMM, 100, 50, f.thickness, BLC, gePoint2(0, 0), f.zOrigin);
        ar << int32_t(1);
        // The block is serialised directly here and in ".lmx", whereas ".z3d" passes it through
        // WriteObject.
        block.Serialize(ar);
        ar << uint8_t(0) << 0.0;
    }
    if (f.relief) {
        QByteArray& bytes = streams[QStringLiteral("Version")];
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(1) << QStringLiteral("3D") << int32_t(0) << int32_t(0) << QString() << QString()
           << uint8_t(0);
        // The 3 and 2 are the columns and rows of ReliefStream's model. The last value is the
        // unit, the reverse of inMM: 0 for millimetres, 1 otherwise.
        ar << f.layoutFlag << int32_t(0) << int32_t(0) << int32_t(3) << int32_t(2) << int32_t(f.inMM ? 0 : 1);
        // The first two floats repeat the width and height of the model in ReliefStream.
        ar << 30.0f << 20.0f << 5.0f << 6.0f << 0.5f;
        streams[QStringLiteral("ViewData")] = ReliefStream(f.layoutFlag);
    }
    if (f.boundary) {
        QByteArray& bytes = streams[QStringLiteral("Boundary")];
        Archive ar(bytes, Archive::Mode::Store);
        zdContourGroup group;
        auto square = std::make_unique<zdContour>(-1, 0.001);
        // The outline runs (5, 6), (35, 6), (35, 36), (5, 36) and back to (5, 6): a square of side
        // 30, closed by returning to its first point. In the loop's list the first entry names the
        // pair type, which lets the others be bare braces.
        square->AppendPoint(5, 6);
        for (const auto& [x, y] : {std::pair{35.0, 6.0}, {35.0, 36.0}, {5.0, 36.0}, {5.0, 6.0}})
            square->LineTo(x, y);
        // The group takes the square over; the local pointer is null from here on.
        group.AddTail(std::move(square));
        ar << int32_t(1);
        ar.WriteObject(&group);
    }
    if (f.toolpaths) {
        QByteArray& bytes = streams[QStringLiteral("Toolpath")];
        Archive ar(bytes, Archive::Mode::Store);
        // The count includes the null object written next: two names give 3.
        ar << int32_t(f.toolpathNames.size() + 1);
        ar.WriteObject(nullptr); // skipped
        // Keeps the toolpaths alive until the last one is written, so that no two of the objects
        // handed to the archive can have the same address.
        std::vector<std::unique_ptr<mcToolpath>> made;
        for (const QString& name : f.toolpathNames) {
            auto toolpath = MakeSiblingToolpath(name, LineMoves());
            ar.WriteObject(toolpath.get());
            made.push_back(std::move(toolpath));
        }
    }
    return streams;
}

// Writes the fixture as a compound file; false when it could not.
inline bool WriteZ3m(const QString& path, const Z3mFixture& f) {
    const auto streams = Streams(f);
    // Pairs of storage and stream. The stream names must be spelled as the keys in Streams: a name
    // that is not found there is passed over in silence.
    const std::pair<const char*, const char*> layout[] = {{"PositionData", "Position"},
                                                          {"VersionData", "Version"},
                                                          {"ReliefData", "ViewData"},
                                                          {"VectorData", "Boundary"},
                                                          {"ToolpathData", "Toolpath"}};
    utSSFile file;
    if (!file.Create(path, STGM_WRITE | STGM_CREATE))
        return false;
    for (const auto& [storage, name] : layout) {
        const auto it = streams.find(QString::fromLatin1(name));
        // A part that is switched off is no error. The check comes before CreateStorage, so no
        // empty storage is left for it.
        if (it == streams.end())
            continue;
        utSSStream stream;
        if (!file.CreateStorage(QString::fromLatin1(storage), true, STGM_WRITE) ||
            !file.CreateStream(QString::fromLatin1(name), &stream, STGM_WRITE))
            return false;
        stream.Write(it->second);
        // The stream is closed before the storage that holds it, and the storage before the next
        // round, so that the next one is created at the top level again.
        if (!stream.Close() || !file.CloseStorage())
            return false;
    }
    return file.Close();
}

// Writes the named streams into their storages; false when it could not.
inline bool WriteCompound(const QString& path, const std::map<QString, QByteArray>& streams,
                          const std::vector<std::pair<const char*, const char*>>& layout) {
    utSSFile file;
    if (!file.Create(path, STGM_WRITE | STGM_CREATE))
        return false;
    // The storage now open, or null before the first one. Rows of the same storage must stand next
    // to each other in the layout: a name that came back after another would be created a second
    // time.
    const char* open = nullptr;
    for (const auto& [storage, name] : layout) {
        const auto it = streams.find(QString::fromLatin1(name));
        if (it == streams.end())
            continue;
        // Compares the text, not the pointers, as equal literals need not share an address.
        if (!open || std::strcmp(open, storage) != 0) {
            if (open && !file.CloseStorage())
                return false;
            if (!file.CreateStorage(QString::fromLatin1(storage), true, STGM_WRITE))
                return false;
            open = storage;
        }
        utSSStream stream;
        if (!file.CreateStream(QString::fromLatin1(name), &stream, STGM_WRITE))
            return false;
        stream.Write(it->second);
        if (!stream.Close())
            return false;
    }
    // Closes the last storage, which no following row did; with no stream found none was opened
    // and there is nothing to close.
    if (open && !file.CloseStorage())
        return false;
    return file.Close();
}

// What the writer puts into a ".lmx" file.
struct LmxFixture {
    int zOrigin = Z_TOP;
    bool toolpath = true;
    bool maskSizeOfPhoto = true; // else the mask relief is 2 x 2
    bool segmented = false;      // the cut in two segments, as the photo-carving product writes it
    // The mask relief's grid record replaced by one announcing 4 GB.
    std::optional<oversized::Stream> oversizedMask;
};

// A 4 x 3 colour photo, top row red, the others blue, as a binary PPM.
inline QByteArray PhotoBytes() {
    // A header of 11 bytes, then 4 x 3 pixels of 3 bytes each, 47 bytes in all. The pixels hold
    // zero bytes, hence the explicit length 3 below: without it the text would end at the first
    // zero.
    QByteArray ppm("P6\n4 3\n255\n");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ppm.append(y == 0 ? QByteArray("\xff\x00\x00", 3) : QByteArray("\x00\x00\xff", 3));
    return ppm;
}

inline std::map<QString, QByteArray> LmxStreams(const LmxFixture& f) {
    std::map<QString, QByteArray> streams;
    // The archive lives only inside the call, so a stream's bytes are finished when write returns.
    // The swap of the mask record below depends on that.
    const auto write = [&streams](const char* name, const std::function<void(Archive&)>& body) {
        QByteArray& bytes = streams[QString::fromLatin1(name)];
        Archive ar(bytes, Archive::Mode::Store);
        body(ar);
    };
    for (const char* name : {"Data", "Simulation", "ToolpathParameters", "Tools"})
        write(name, [](Archive& ar) { ar << int32_t(0); });
    write("MaterialSize", [&f](Archive& ar) {
        mcMaterialBlock block;
        block.Setup(true, 100, 50, 10.0, BLC, gePoint2(0, 0), f.zOrigin);
        block.Serialize(ar);
    });
    write("ImageRelief", [&f](Archive& ar) {
        // Heights on the left half only: the photo turns grey there.
        const int columns = f.maskSizeOfPhoto ? 4 : 2, rows = f.maskSizeOfPhoto ? 3 : 2;
        rlfDrawableRelief mask(columns, rows, 100.0, 50.0);
        // With 4 columns the heights are in columns 0 and 1, with 2 columns in column 0; the rest
        // is marked as having no height. Both grids cover the same 100 x 50 as the material.
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                mask.At(i, j) = i < columns / 2 ? 1.0f : cmMeshModel::kNoHeight;
        ar.WriteObject(static_cast<const z3dDrawable*>(&mask));
    });
    if (f.oversizedMask) {
        QByteArray& mask = streams[QStringLiteral("ImageRelief")];
        const int cells = f.maskSizeOfPhoto ? 4 * 3 : 2 * 2;
        // The second argument is the length of the real record: the header plus 4 bytes for each
        // cell, 48 for the 4 x 3 mask and 16 for the 2 x 2. It must follow the grid size chosen
        // above.
        mask = oversized::WithRecordReplaced(mask, uint32_t(cmMeshModel::kBlockHeaderBytes + 4 * cells),
                                             *f.oversizedMask);
    }
    write("Image", [](Archive& ar) {
        const QByteArray photo = PhotoBytes();
        ar << int32_t(9) << int32_t(photo.size());
        ar.Write(photo.constData(), size_t(photo.size()));
    });
    if (f.toolpath)
        write("Toolpath", [&f](Archive& ar) {
            const auto toolpath =
                MakeSiblingToolpath(QStringLiteral("Photo"), f.segmented ? SegmentedCutMoves() : CutMoves());
            ar << int32_t(1);
            ar.WriteObject(toolpath.get());
        });
    return streams;
}

// The five rows of "LumenetcherData" stand together, so WriteCompound opens that storage once.
// Without a toolpath its row finds no stream and "ToolpathData" is not created.
inline bool WriteLmx(const QString& path, const LmxFixture& f) {
    return WriteCompound(path, LmxStreams(f),
                         {{"LumenetcherData", "Data"},
                          {"LumenetcherData", "MaterialSize"},
                          {"LumenetcherData", "Simulation"},
                          {"LumenetcherData", "ToolpathParameters"},
                          {"LumenetcherData", "Tools"},
                          {"ReliefData", "ImageRelief"},
                          {"ImageData", "Image"},
                          {"ToolpathData", "Toolpath"}});
}

// What the writer puts into a ".z3d" file: material, one machining set with a 6 x 5 relief on a
// background at height 0, the square boundary and a roughing and a finishing toolpath.
struct Z3dFixture {
    bool inMM = true;
    int zOrigin = Z_TOP;
    bool toolpaths = true;
    // The relief's grid record replaced by one announcing 4 GB.
    std::optional<oversized::Stream> oversizedRelief;
};

inline bool WriteZ3d(const QString& path, const Z3dFixture& f) {
    utSSFile file;
    if (!file.Create(path, STGM_CREATE | STGM_READWRITE))
        return false;
    // Holds the outcome so far. As && stops at a false left side, no storage or stream is created
    // or closed after the first failure.
    bool ok = true;
    // Serialises into memory first. The inner block ends the archive before the bytes are handed
    // to the stream.
    const auto put = [&](const char* name, const std::function<void(Archive&)>& body) {
        QByteArray bytes;
        {
            Archive ar(bytes, Archive::Mode::Store);
            body(ar);
        }
        utSSStream stream;
        ok = ok && file.CreateStream(QString::fromLatin1(name), &stream, STGM_READWRITE);
        stream.Write(bytes);
        ok = ok && stream.Close();
    };
    // What is put after this lands in the storage just entered, so each enter needs its leave, and
    // the order of the calls below is the file's tree.
    const auto enter = [&](const char* name) {
        ok = ok && file.CreateStorage(QString::fromLatin1(name), true, STGM_READWRITE);
    };
    const auto leave = [&] { ok = ok && file.CloseStorage(); };
    put("Version", [](Archive& ar) {
        utParameterList header;
        header.SetInt(QStringLiteral("ParametersVersion"), 1);
        for (const char* key : {"ProgramName", "ProgramVersion", "BuildDate", "Author"})
            header.SetString(QString::fromLatin1(key), QStringLiteral("writer"));
        for (const char* key : {"ProductId", "MajorVersion", "MinorVersion"})
            header.SetInt(QString::fromLatin1(key), 1);
        ar << int32_t(1);
        ar.WriteObject(&header);
    });
    enter("MaterialData");
    put("MaterialBlock", [&f](Archive& ar) {
        mcMaterialBlock block;
        block.Setup(f.inMM, 100, 50, 10.0, BLC, gePoint2(0, 0), f.zOrigin);
        ar << int32_t(1);
        ar.WriteObject(&block);
    });
    leave();
    enter("MachiningData");
    // Belongs to the outer storage, so it must be put before "MachiningData_0" is entered.
    put("MachiningDataInfo", [](Archive& ar) { ar << int32_t(1) << int32_t(1); });
    enter("MachiningData_0");
    put("Relief", [&f](Archive& ar) {
        // The cells measure 30 / 6 = 5 by 25 / 5 = 5. Two neighbours in row 2 rise to 3 and 4; the
        // others stay at 0.
        rlfDrawableRelief relief(6, 5, 30.0, 25.0);
        relief.FillHeights(0.0f);
        relief.At(2, 2) = 3.0f;
        relief.At(3, 2) = 4.0f;
        ar << int32_t(1);
        if (!f.oversizedRelief) {
            ar.WriteObject(static_cast<const z3dDrawable*>(&relief));
            return;
        }
        // The object is serialised on its own so that its grid record can be swapped before it
        // joins the stream. The bytes then go in through Write, since WriteObject would serialise
        // the intact relief again.
        QByteArray object;
        {
            Archive part(object, Archive::Mode::Store);
            part.WriteObject(static_cast<const z3dDrawable*>(&relief));
        }
        // The real record is the header plus 4 x 6 x 5 = 120 bytes of heights; the numbers must
        // match the relief above.
        object = oversized::WithRecordReplaced(object, uint32_t(cmMeshModel::kBlockHeaderBytes + 4 * 6 * 5),
                                               *f.oversizedRelief);
        ar.Write(object.constData(), size_t(object.size()));
    });
    put("Boundary", [](Archive& ar) {
        // Borrows the square of the ".z3m" fixture by reading its stream back: first the leading
        // 1, then the group, which the unique_ptr owns. With another leading number the group
        // would be null.
        const auto streams = Streams(Z3mFixture{});
        Archive boundary(streams.at(QStringLiteral("Boundary")), Archive::Mode::Load);
        std::unique_ptr<zdContourGroup> group(
            boundary.Read<int32_t>() == 1 ? boundary.ReadObject<zdContourGroup>() : nullptr);
        ar << int32_t(1);
        ar.WriteObject(group.get());
    });
    if (f.toolpaths)
        for (const char* name : {"Roughing_0", "Finishing_0"})
            put(name, [name, &f](Archive& ar) {
                // The stream's name is also the toolpath's name; both toolpaths have the same
                // moves.
                const auto toolpath = MakeSiblingToolpath(QString::fromLatin1(name), CutMoves(), f.inMM);
                ar << int32_t(1);
                ar.WriteObject(toolpath.get());
            });
    put("MachiningSideInfo", [](Archive& ar) {
        ar << int32_t(1) << QStringLiteral("Top") << int32_t(0) << int32_t(3) << int32_t(0);
    });
    leave();
    leave();
    enter("ApplicationData");
    put("Settings", [](Archive& ar) { ar << int32_t(0); });
    leave();
    // Close stands first so that it runs even when an earlier step failed; the other way round &&
    // would skip it.
    return file.Close() && ok;
}

} // namespace siblingfiles
