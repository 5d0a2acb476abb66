#pragma once
// Fixture bytes written field by field, truncation sweeps, and a guard that puts the job's
// units and material block back after a test.
#include "app/document/job/AppJob.h"
#include "machining/mcMaterialBlock.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>

// Little-endian archive bytes, one field at a time, as a reader of the file format sees them.
class FixtureBytes {
public:
    FixtureBytes& I32(int32_t v) { return Raw(&v, sizeof v); }
    FixtureBytes& U16(uint16_t v) { return Raw(&v, sizeof v); }
    FixtureBytes& U8(uint8_t v) { return Raw(&v, sizeof v); }
    FixtureBytes& F32(float v) { return Raw(&v, sizeof v); }
    FixtureBytes& F64(double v) { return Raw(&v, sizeof v); }
    // Sixteen bytes 0x10, 0x11, ... from `first`.
    FixtureBytes& Guid(uint8_t first) {
        for (int i = 0; i < 16; ++i)
            U8(uint8_t(first + i));
        return *this;
    }
    // The 8-bit text and its terminating zero.
    FixtureBytes& Text(const char* text) { return Raw(text, std::strlen(text) + 1); }
    // An archive's wide string: FF FE FF, a one-byte length, UTF-16LE.
    FixtureBytes& Wide(const QString& text) {
        U8(0xFF).U8(0xFE).U8(0xFF).U8(uint8_t(text.size()));
        for (QChar c : text)
            U16(c.unicode());
        return *this;
    }
    // A new object of a class not seen before in the archive: FFFF, schema, name.
    FixtureBytes& NewClass(const char* name, uint16_t schema = 1) {
        U16(0xFFFF).U16(schema).U16(uint16_t(std::strlen(name)));
        return Raw(name, std::strlen(name));
    }
    FixtureBytes& NullObject() { return U16(0); }
    FixtureBytes& Append(const QByteArray& more) {
        m_bytes += more;
        return *this;
    }

    const QByteArray& Bytes() const { return m_bytes; }
    operator const QByteArray&() const { return m_bytes; }

private:
    FixtureBytes& Raw(const void* data, size_t size) {
        m_bytes.append(static_cast<const char*>(data), qsizetype(size));
        return *this;
    }
    QByteArray m_bytes;
};

// Runs `load` on every proper prefix of `bytes`; each must throw ArchiveError.
inline void ExpectEveryTruncationFails(const QByteArray& bytes, const std::function<void(Archive&)>& load) {
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        const QByteArray prefix = bytes.left(n);
        Archive ar(prefix, Archive::Mode::Load);
        EXPECT_THROW(load(ar), ArchiveError) << "prefix of " << n << " of " << bytes.size() << " bytes";
    }
}

// What `store` writes.
inline QByteArray Stored(const std::function<void(Archive&)>& store) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    store(ar);
    return bytes;
}

// Puts the job's units and block back as they were.
class AppJobGuard {
public:
    AppJobGuard() : m_inMM(InMM()), m_block(GetAppMaterialBlock()) {}
    ~AppJobGuard() {
        GetAppMaterialBlock() = m_block;
        SetAppInMM(m_inMM);
    }

private:
    bool m_inMM;
    mcMaterialBlock m_block;
};
