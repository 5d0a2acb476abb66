#pragma once
// Our own writer of the 3D sibling's ".z3m" job files, for the readers' tests and fuzz seeds: a material
// block, a 3 x 2 relief, a square boundary and line toolpaths, each part optional.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/ioSiblingFiles.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "platform/Archive.h"
#include "util/utSSFile.h"

#include <map>

namespace siblingfiles {

// What the writer puts into a ".z3m" file.
struct Z3mFixture {
    bool inMM = true;
    int32_t layoutFlag = 1;
    int zOrigin = Z_TOP;
    double thickness = 10.0;
    std::vector<QString> toolpathNames{QStringLiteral("Rough"), QStringLiteral("Rocks")};
    bool relief = true;
    bool boundary = true;
    bool toolpaths = true;
};

inline QByteArray LineMoves() {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    const auto line = [&ar](int32_t kind, float x0, float y0, float z0, float x1, float y1, float z1) {
        ar << kind << x0 << y0 << z0 << x1 << y1 << z1 << int32_t(32);
    };
    line(kMoveStart, 0, 0, 5, 0, 0, 5);
    line(kMoveRapid, 0, 0, 5, 10, 20, 5);
    line(kMoveFeed, 10, 20, 5, 30, 40, -1);
    line(kMoveEnd, 30, 40, -1, 30, 40, -1);
    return bytes;
}

// The relief: 3 x 2 cells over 30 x 20, heights 1 to 6; the stream's bytes, scrambled for flag 0.
inline QByteArray ReliefStream(int32_t layoutFlag) {
    cmMeshModel model(3, 2, 30.0, 20.0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            model.At(i, j) = float(1 + i + 3 * j);
    QByteArray block = model.GetBlockData();
    if (layoutFlag == 0)
        for (char& byte : block)
            byte = char(uint8_t(byte) ^ kZ3mReliefScrambleKey);
    QByteArray stream;
    Archive ar(stream, Archive::Mode::Store);
    ar << int32_t(block.size());
    ar.Write(block.constData(), size_t(block.size()));
    return stream;
}

// The streams of a fixture, by the names of the file.
inline std::map<QString, QByteArray> Streams(const Z3mFixture& f) {
    std::map<QString, QByteArray> streams;
    {
        QByteArray& bytes = streams[QStringLiteral("Position")];
        Archive ar(bytes, Archive::Mode::Store);
        mcMaterialBlock block;
        block.Setup(f.inMM, 100, 50, f.thickness, BLC, gePoint2(0, 0), f.zOrigin);
        ar << int32_t(1);
        block.Serialize(ar);
        ar << uint8_t(0) << 0.0;
    }
    if (f.relief) {
        QByteArray& bytes = streams[QStringLiteral("Version")];
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(1) << QStringLiteral("3D") << int32_t(0) << int32_t(0) << QString() << QString()
           << uint8_t(0);
        ar << f.layoutFlag << int32_t(0) << int32_t(0) << int32_t(3) << int32_t(2) << int32_t(f.inMM ? 0 : 1);
        ar << 30.0f << 20.0f << 5.0f << 6.0f << 0.5f;
        streams[QStringLiteral("ViewData")] = ReliefStream(f.layoutFlag);
    }
    if (f.boundary) {
        QByteArray& bytes = streams[QStringLiteral("Boundary")];
        Archive ar(bytes, Archive::Mode::Store);
        zdContourGroup group;
        auto square = std::make_unique<zdContour>(-1, 0.001);
        square->AppendPoint(5, 6);
        for (const auto& [x, y] : {std::pair{35.0, 6.0}, {35.0, 36.0}, {5.0, 36.0}, {5.0, 6.0}})
            square->LineTo(x, y);
        group.AddTail(std::move(square));
        ar << int32_t(1);
        ar.WriteObject(&group);
    }
    if (f.toolpaths) {
        QByteArray& bytes = streams[QStringLiteral("Toolpath")];
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(f.toolpathNames.size() + 1);
        ar.WriteObject(nullptr); // skipped
        std::vector<std::unique_ptr<mcToolpath>> made;
        for (const QString& name : f.toolpathNames) {
            auto toolpath = std::make_unique<mcToolpath>();
            toolpath->SetName(name);
            const QByteArray moves = LineMoves();
            toolpath->SetMoveData(std::vector<uint8_t>(moves.begin(), moves.end()));
            ar.WriteObject(toolpath.get());
            made.push_back(std::move(toolpath));
        }
    }
    return streams;
}

// Writes the fixture as a compound file; false when it could not.
inline bool WriteZ3m(const QString& path, const Z3mFixture& f) {
    const auto streams = Streams(f);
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
        if (it == streams.end())
            continue;
        utSSStream stream;
        if (!file.CreateStorage(QString::fromLatin1(storage), true, STGM_WRITE) ||
            !file.CreateStream(QString::fromLatin1(name), &stream, STGM_WRITE))
            return false;
        stream.Write(it->second);
        if (!stream.Close() || !file.CloseStorage())
            return false;
    }
    return file.Close();
}

} // namespace siblingfiles
