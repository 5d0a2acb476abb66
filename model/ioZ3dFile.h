#pragma once
// Reading the 3D sibling product's job files (".z3d"), compound files of MFC-style archive
// streams:
//
//   "Version" (stream, required)      int32 version, the header parameter list
//   "MaterialData" / "MaterialBlock"  int32, an mcMaterialBlock object
//   "ModelData" / "ReliefData" / "ReliefInfo" (required in its storage)  int32, int32, byte
//   "ModelData" / "TriangleModelData" / "TriangleModelInfo" (required)   int32, int32
//   "MachiningData" / "MachiningDataInfo"          int32 version, int32 count of sets
//   "RotaryMachiningData" / "RotaryMachiningDataInfo"  int32, int32
//   "ClassData" / "DefaultData"                    int32, a utClassData object
//   "ApplicationData" (storage, required)
//
// ioZ3dFile walks them in that order and hands each section to a hook; ioZ3dDataReader keeps
// the machining part.  Every failure is reported once through the caller's sink as "<what went
// wrong>\r\n\r\n<path>\r\n[<code>]" and the read stops; the file is never changed.  Nothing read
// is trusted: every stream goes through the bounded archive, so a hostile file gives a message,
// never a crash or an allocation of what it announces.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Archive;
class mcMaterialBlock;
class mcToolpath;
class rlfDrawableRelief;
class utDiagnosticSink;
class utParameterList;
class utSSFile;
class zdContourGroup;

// The report kinds (the first line of the message).
enum class ioZ3dErrorKind : int { None = 0, Open = 1, Create = 2, Version = 3, Write = 4, Read = 5 };

namespace ioZ3dCode {
inline constexpr int kException = 1;
inline constexpr int kOpen = 100;
inline constexpr int kHeader = 200;
inline constexpr int kVersionStream = 300;
inline constexpr int kReliefInfo = 600;
inline constexpr int kTriangleInfo = 800;
inline constexpr int kModelData = 801;
inline constexpr int kMachining = 1200;
inline constexpr int kClassData = 1410;
inline constexpr int kMaterial = 1700;
inline constexpr int kApplicationData = 1800;
inline constexpr int kApplicationRead = 1900;
} // namespace ioZ3dCode

inline constexpr const char* kZ3dLaterVersionText = "File was written by an unsupported later version";
inline constexpr unsigned kZ3dMessageStyle = 128;

class ioZ3dFile {
public:
    ioZ3dFile(const QString& path, utDiagnosticSink& sink);
    virtual ~ioZ3dFile();
    ioZ3dFile(const ioZ3dFile&) = delete;
    ioZ3dFile& operator=(const ioZ3dFile&) = delete;

    // Walks the whole file; false after a failure was reported.  `block` (may be null) takes the
    // file's material block.
    bool Read(mcMaterialBlock* block);
    const utParameterList* GetHeader() const { return m_header.get(); }

    // The text of a report.
    static QString ErrorText(ioZ3dErrorKind kind, int code, const QString& path);

protected:
    virtual bool ReadVersion(int version, const utParameterList& header, bool& reported);
    virtual bool ReadReliefData(utSSFile&, int, int, bool) { return true; }
    virtual bool ReadTriangleModelData(utSSFile&, int, int) { return true; }
    virtual bool ReadMachiningData(utSSFile&, int, int) { return true; }
    virtual bool ReadRotaryMachiningData(utSSFile&, int, int) { return true; }
    virtual bool ReadMaterialData(utSSFile&) { return true; }
    virtual bool ReadApplicationData(utSSFile&) { return true; }

    void ReportError(ioZ3dErrorKind kind, int code);
    // Reads a whole stream of the current storage; false when it is missing.
    static bool ReadStream(utSSFile& file, const char* name, QByteArray& bytes);

    utDiagnosticSink& m_sink;
    QString m_path;

private:
    bool ReadSections(utSSFile& file, mcMaterialBlock* block);

    std::unique_ptr<utParameterList> m_header;
};

// The machining part: the first machining set's relief, boundary and toolpaths.
class ioZ3dDataReader : public ioZ3dFile {
public:
    // Reads the whole file at once; Failed() tells how it went.  The toolpaths' position data come
    // in the job's units (`jobInMM`), as a project's do; their moves stay in the file's.
    ioZ3dDataReader(const QString& path, mcMaterialBlock* block, bool jobInMM, utDiagnosticSink& sink);
    ~ioZ3dDataReader() override;

    bool Failed() const { return m_failed; }
    std::vector<std::unique_ptr<mcToolpath>>& Toolpaths() { return m_toolpaths; }
    std::unique_ptr<rlfDrawableRelief>& Relief() { return m_relief; }
    std::unique_ptr<zdContourGroup>& Boundary() { return m_boundary; }
    int GetSideValue() const { return m_side; }

    // A file holds at most this many machining sets (only the first is read).
    static constexpr int kMaxMachiningSets = 4;

protected:
    bool ReadVersion(int version, const utParameterList& header, bool& reported) override;
    bool ReadMachiningData(utSSFile& file, int version, int count) override;

private:
    bool ReadMachiningSet(utSSFile& file);
    // Opens the stream's archive and checks its version 1 (message and false for another).
    bool ReadVersionedStream(utSSFile& file, const char* name, bool& present,
                             const std::function<void(Archive&)>& body);

    bool m_failed = true;
    std::vector<std::unique_ptr<mcToolpath>> m_toolpaths;
    std::unique_ptr<rlfDrawableRelief> m_relief;
    std::unique_ptr<zdContourGroup> m_boundary;
    bool m_jobInMM = true;
    int m_side = 0;
};
