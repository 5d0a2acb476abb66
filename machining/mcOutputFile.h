#pragma once
// A machine file written safely: the bytes go to a temporary file beside the target, every
// write is checked, and only Commit puts the finished file in the target's place.  A file that
// is discarded (or destroyed without Commit) leaves the target as it was.  Bytes are written as
// they are (no line-ending translation).  A device target (a serial port) is written directly.
// A failure keeps the system's reason ("No space left on device", "Permission denied").
#include "machining/mcTextBuffer.h"

#include <QString>
#include <memory>
#include <string>
#include <string_view>

class utAtomicFile;

class mcOutputFile {
public:
    mcOutputFile();
    ~mcOutputFile();
    mcOutputFile(const mcOutputFile&) = delete;
    mcOutputFile& operator=(const mcOutputFile&) = delete;

    // Starts the temporary file for `path`; false (with the cause in GetErrorText) when it
    // cannot be created.
    bool Open(const QString& path);
    bool IsOpen() const { return m_file != nullptr; }
    // Queues the bytes; they are written in large blocks.  A failure is kept and reported by
    // Flush and Commit.
    void Write(std::string_view bytes);
    mcTextBuffer& Buffer() { return m_buffer; }
    // Writes what is queued; false once any write failed.
    bool Flush();
    // Writes the rest, then replaces the target by the finished file; false with the cause.
    bool Commit();
    // Drops the temporary file.
    void Discard();

    bool HasFailed() const { return m_failed; }
    const QString& GetErrorText() const { return m_error; }
    const QString& GetPath() const { return m_path; }

    // Queued bytes beyond this are written at once.
    static constexpr size_t kBlockSize = 1 << 16;

private:
    void Fail(const QString& cause);

    std::unique_ptr<utAtomicFile> m_file;
    mcTextBuffer m_buffer;
    QString m_path;
    QString m_error;
    bool m_failed = false;
};
