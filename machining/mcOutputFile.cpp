/*
 * Gathers output bytes in a buffer and passes them to a temporary file in blocks, remembering the
 * first failure instead of answering it from each Write. Open comes first, then the Write calls,
 * then Commit or Discard. Both endings release the file, so a further run needs a new Open.
 */
#include "machining/mcOutputFile.h"

#include "util/utAtomicFile.h"

mcOutputFile::mcOutputFile() = default;

mcOutputFile::~mcOutputFile() {
    Discard();
}

bool mcOutputFile::Open(const QString& path) {
    Discard();
    m_path = path;
    m_error.clear();
    m_failed = false;
    m_buffer.Clear();
    if (path.isEmpty()) {
        Fail(QStringLiteral("No file name"));
        return false;
    }
    auto file = std::make_unique<utAtomicFile>(path);
    if (!file->Open()) {
        Fail(file->ErrorText());
        return false;
    }
    m_file = std::move(file);
    m_buffer.Reserve(kBlockSize * 2);
    return true;
}

void mcOutputFile::Fail(const QString& cause) {
    // The first cause stays, so a later error cannot hide it; Open resets it.
    if (!m_failed)
        m_error = cause;
    m_failed = true;
}

void mcOutputFile::Write(std::string_view bytes) {
    m_buffer.Append(bytes);
    if (m_buffer.Size() >= kBlockSize)
        Flush();
}

bool mcOutputFile::Flush() {
    // With no file open the queued bytes are dropped, so writes after a failed Open do not pile
    // up.
    if (!m_file) {
        m_buffer.Clear();
        return false;
    }
    if (!m_failed && !m_buffer.IsEmpty()) {
        if (!m_file->Write(m_buffer.View()))
            Fail(m_file->ErrorText());
    }
    m_buffer.Clear();
    return !m_failed;
}

bool mcOutputFile::Commit() {
    if (!m_file)
        return false;
    Flush();
    if (m_failed) {
        Discard();
        return false;
    }
    const bool committed = m_file->Commit();
    if (!committed)
        Fail(m_file->ErrorText());
    m_file.reset();
    return committed;
}

void mcOutputFile::Discard() {
    if (m_file)
        m_file->Discard();
    m_file.reset();
    m_buffer.Clear();
}
