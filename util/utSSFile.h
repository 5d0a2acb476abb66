#pragma once
// A compound file (OLE structured storage, the container of the project file, the single-line
// fonts and the sibling products' files) opened or created with a stack of the storages the
// caller has entered: a reader or writer walks down into a sub-storage, opens or creates its
// streams there and climbs back.  Streams are utSSStream objects owned by the caller, who wraps
// their bytes in archives.
//
// Built on libgsf (through utSSCalls.h, loaded at the first file), which reads or writes a
// compound file but never both: Open gives a read-only file, Create a write-only one.  A stream being written
// keeps its bytes until it is closed and then writes them in one piece, so several streams may be open at
// once; a stream written alone may hand its bytes on in pieces (Flush).  Element names are checked here,
// since the library would cut or accept what the format forbids: at most 31 UTF-16 units, none of '/', '\',
// ':' and '!', not empty, and unique in their storage without regard to case.  Failures answer false; nothing
// is shown.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class utSSFile;
struct utSSHandle;

// Access modes of the callers, with their structured-storage values.
enum utStgMode : unsigned {
    STGM_READ = 0x0,
    STGM_WRITE = 0x1,
    STGM_READWRITE = 0x2,
    STGM_SHARE_EXCLUSIVE = 0x10,
    STGM_CREATE = 0x1000, // replace an existing file instead of failing
};
inline constexpr unsigned kStgAccessMask = 0x3;

// One stream of a compound file.
class utSSStream {
public:
    utSSStream() = default;
    utSSStream(const utSSStream&) = delete;
    utSSStream& operator=(const utSSStream&) = delete;
    ~utSSStream(); // closes

    bool IsOpen() const { return m_open; }
    bool IsWriting() const { return m_output != nullptr; }
    const QString& GetName() const { return m_name; }

    // The stream's bytes: those read when it was opened, or those written and not yet handed on.
    const QByteArray& GetData() const { return m_data; }
    // The buffer a writing stream collects its bytes in; an Archive may append to it.
    QByteArray& Buffer() { return m_data; }
    void Write(const QByteArray& bytes) { m_data.append(bytes); }
    qint64 GetLength() const { return m_data.size(); }

    // A writing stream hands the bytes collected so far to the file and empties its buffer
    // (keeping the memory), so that a large stream is written in pieces as it is made; false when
    // they cannot be written.  The file's bytes are the same as from one piece at Close.  The
    // format's writer fills one big stream at a time: while another stream of the file is open
    // for writing, the bytes stay here until Close, and no other stream may be created or closed
    // between a stream's first piece and its Close.
    bool Flush();

    // A writing stream hands its bytes to the file; false when they cannot be written.  A
    // closed stream answers true.
    bool Close();

private:
    friend class utSSFile;

    bool m_open = false;
    QString m_name;
    QByteArray m_data;
    utSSHandle* m_output = nullptr; // owned reference while writing
    utSSFile* m_file = nullptr;     // the file that still waits for this stream
};

class utSSFile {
public:
    // Paths and element names of more characters than this are refused.
    static constexpr int kMaxPathLength = 259;
    // Element names of more UTF-16 units than this are refused (the format's limit).
    static constexpr int kMaxNameLength = 31;

    utSSFile();
    utSSFile(const utSSFile&) = delete;
    utSSFile& operator=(const utSSFile&) = delete;
    virtual ~utSSFile();

    // Close any open file first (also when the new one fails), then open an existing compound
    // file for reading (only read access is possible) or create one for writing (without
    // STGM_CREATE an existing file makes it fail).  On success the root is the current storage.
    bool Open(const QString& path, unsigned mode);
    bool Create(const QString& path, unsigned mode);
    // Creates a compound file written into the open file `descriptor` (which stays the caller's:
    // the file is written through a duplicate), for writers that make their own temporary file;
    // `path` is only its name.  Unlike Create, no hidden temporary of the library is made.
    bool CreateOn(int descriptor, const QString& path);
    // Releases every storage, the root last, closes streams still open and, for a created file,
    // writes it out.  False when a created file could not be written completely; the path is
    // forgotten in any case.
    bool Close();

    // A new sub-storage of the current storage, entered when `enter` is set (writing only).
    bool CreateStorage(const QString& name, bool enter, unsigned mode);
    // Enters an existing sub-storage of the current storage (reading only).
    bool OpenStorage(const QString& name, unsigned mode);
    // Back to the parent storage; false (and nothing done) at the root.
    bool CloseStorage();
    // A new stream of the current storage in `stream` (writing only).
    bool CreateStream(const QString& name, utSSStream* stream, unsigned flags);
    // Reads a stream of the current storage into `stream` (reading only).
    bool OpenStream(const QString& name, utSSStream* stream, unsigned flags);

    bool IsOpen() const { return m_open; }
    bool IsWriting() const { return m_writing; }
    const QString& GetPath() const { return m_path; }
    // 1 at the root, one more per storage entered; 0 while closed.
    int GetDepth() const { return int(m_stack.size()); }

    // True exactly when `path` is a compound file by its header; false for a missing file, an
    // ordinary file or any error.
    static bool IsStorageFile(const QString& path);
    // Whether the format allows `name` for a storage or stream (uniqueness aside).
    static bool IsValidElementName(const QString& name);

private:
    friend class utSSStream;
    struct Level;

    struct PendingStream {
        utSSStream* stream; // not owned
        const Level* level; // the storage the stream belongs to
    };

    bool CanAddChild(const QString& name) const;
    void StreamClosed(utSSStream* stream);
    // Writes out the streams of `level` (all levels when null) that are still open.
    bool ClosePendingStreams(const Level* level);
    // Releases the current storage; false when a storage being written could not be closed.
    bool PopLevel();
    // Takes `sink` (null: a failed start) as the output of a file being created.
    bool StartWriting(utSSHandle* sink, const QString& path);

    bool m_open = false;
    bool m_writing = false;
    QString m_path;
    qint64 m_fileSize = 0; // of a file opened for reading: no stream can be longer
    utSSHandle* m_sink = nullptr;
    std::vector<std::unique_ptr<Level>> m_stack; // root first, current last
    std::vector<PendingStream> m_pendingStreams; // writing streams not yet closed
};
