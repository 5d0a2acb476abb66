#include "machining/mcOutputFile.h"

#include <QSaveFile>

mcOutputFile::mcOutputFile() = default;

mcOutputFile::~mcOutputFile() {
    Discard();
}

bool mcOutputFile::Open(const QString& path) {
    Discard();
    m_path = path;
    m_error.clear();
    m_failed = false;
    m_buffer.clear();
    if (path.isEmpty()) {
        Fail(QStringLiteral("No file name"));
        return false;
    }
    auto file = std::make_unique<QSaveFile>(path);
    // Never fall back to writing the target itself: a failed run must leave it untouched.
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly)) {
        Fail(file->errorString());
        return false;
    }
    m_file = std::move(file);
    m_buffer.reserve(kBlockSize * 2);
    return true;
}

void mcOutputFile::Fail(const QString& cause) {
    if (!m_failed)
        m_error = cause;
    m_failed = true;
}

void mcOutputFile::Write(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBlockSize)
        Flush();
}

bool mcOutputFile::Flush() {
    if (!m_file) {
        m_buffer.clear();
        return false;
    }
    if (!m_failed && !m_buffer.empty()) {
        const qint64 written = m_file->write(m_buffer.data(), qint64(m_buffer.size()));
        if (written != qint64(m_buffer.size()))
            Fail(m_file->errorString());
    }
    m_buffer.clear();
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
    const bool committed = m_file->commit();
    if (!committed)
        Fail(m_file->errorString());
    m_file.reset();
    return committed;
}

void mcOutputFile::Discard() {
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    m_buffer.clear();
}
