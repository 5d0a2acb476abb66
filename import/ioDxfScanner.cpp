#include "import/ioDxfScanner.h"

#include "import/odaAuditInfo.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Group = std::pair<int, std::string>;

// Progress is told every this many bytes.
constexpr qint64 kProgressStepBytes = 1 << 20;
// Group codes range up to 1071 in the DXF reference.
constexpr int kMaxGroupCode = 1071;
// Integer groups are 32-bit.
constexpr long long kMaxIntegerValue = 2147483647LL;
// Longest layer or block name kept (bytes of UTF-8; DXF allows 255 characters).
constexpr size_t kMaxNameBytes = 765;
// The most characters of a damaged value the audit report quotes.
constexpr qsizetype kQuotedCharacters = 40;
// First version whose strings are UTF-8 (R2007).
constexpr const char* kFirstUtf8Version = "AC1021";

// What a group code's value must be: a real, an integer or any text.  A table made by the
// compiler: the kind is asked at every group, and a chain of range tests cost more than the
// look-up.
enum class ValueKind : unsigned char { Text, Real, Coordinate, Integer };
constexpr auto kValueKinds = [] {
    std::array<ValueKind, kMaxGroupCode + 1> kinds{};
    auto mark = [&kinds](int first, int last, ValueKind kind) {
        for (int code = first; code <= last; ++code)
            kinds[size_t(code)] = kind;
    };
    mark(10, 39, ValueKind::Coordinate);
    mark(40, 59, ValueKind::Real);
    mark(110, 149, ValueKind::Real);
    mark(210, 239, ValueKind::Real);
    mark(1010, 1059, ValueKind::Real);
    mark(60, 99, ValueKind::Integer);
    mark(170, 179, ValueKind::Integer);
    mark(270, 289, ValueKind::Integer);
    mark(370, 389, ValueKind::Integer);
    mark(400, 409, ValueKind::Integer);
    mark(1060, 1071, ValueKind::Integer);
    return kinds;
}();

// The C library's reading of numbers, kept for what the quick paths below leave to it: text as
// a C string, so that a NUL byte ends it.
bool ParseRealSlowly(std::string_view text, double& value) {
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return end && *end == '\0' && errno != ERANGE && std::isfinite(value);
}

// A finite real, the whole text (up to a NUL byte, as a C string ends there).  Plain decimals are
// read without the C library's locale and copy; anything else (a sign '+', hexadecimal, zero or
// a value near underflow, where the two readings could differ) is read as the C library reads it.
bool ParseReal(std::string_view text, double& value) {
    if (text.empty())
        return false;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && (stop == end || *stop == '\0') && std::isfinite(value) &&
        std::fabs(value) >= std::numeric_limits<double>::min())
        return true;
    return ParseRealSlowly(text, value);
}

// A 32-bit integer in decimal, the whole text up to a NUL byte, read as strtoll reads it (leading
// white space, a sign) without a copy of the text.  Out of line, as are the other per-byte loops
// here, so that the fuzz build can leave them untraced (tests/fuzz/coverage-ignorelist.txt).
[[gnu::noinline]] bool ParseInteger(std::string_view text, long long& value) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+'))
        ++at;
    const char* const digits = at;
    // Past 2^31 the value is out of range; digits beyond only need to be digits.
    unsigned long long magnitude = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        magnitude = std::min<unsigned long long>(magnitude * 10 + unsigned(*at - '0'), 1ULL << 40);
    if (at == digits) { // no number: as a C string, an empty text reads as 0
        value = 0;
        return !text.empty() && text.front() == '\0';
    }
    if (at < end && *at != '\0')
        return false;
    if (magnitude > (negative ? unsigned(kMaxIntegerValue) + 1ULL : unsigned(kMaxIntegerValue)))
        return false;
    value = negative ? -(long long)magnitude : (long long)magnitude;
    return true;
}

[[gnu::noinline]] std::string_view Trimmed(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
    return {begin, size_t(end - begin)};
}

// Decodes \U+XXXX escapes of DXF strings into UTF-8.
std::string DecodeUnicodeEscapes(const std::string& text) {
    if (text.find("\\U+") == std::string::npos)
        return text;
    QString out;
    const QString in = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'\\' && i + 6 < in.size() + 0 && in.mid(i + 1, 2) == QStringLiteral("U+")) {
            bool ok = false;
            const uint code = in.mid(i + 3, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += in[i];
    }
    const QByteArray utf8 = out.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// One code page converter for the file's narrow strings.
class CodePageConverter {
public:
    ~CodePageConverter() { Close(); }
    void Close() {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
        m_cd = iconv_t(-1);
    }
    // "ANSI_1252" -> CP1252; false when iconv does not know it.
    bool Open(const QByteArray& dxfCodePage) {
        Close(); // a file may name its code page more than once: the last one holds
        QByteArray name = dxfCodePage.trimmed().toUpper();
        if (name.startsWith("ANSI_"))
            name = "CP" + name.mid(5);
        else if (name.startsWith("DOS"))
            name = "CP" + name.mid(3);
        if (name.isEmpty() || name == "UTF-8" || name == "UTF8")
            return false;
        m_cd = iconv_open("UTF-8", name.constData());
        return m_cd != iconv_t(-1);
    }
    bool IsOpen() const { return m_cd != iconv_t(-1); }
    std::string Convert(const std::string& text) const {
        bool ascii = true;
        for (unsigned char c : text)
            ascii = ascii && c < 0x80;
        if (ascii || !IsOpen())
            return text;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(text.size() * 4 + 4, '\0');
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
                if (errno == EILSEQ || errno == EINVAL) {
                    // An undefined byte becomes U+FFFD.
                    ++in;
                    --inLeft;
                    if (outLeft < 3)
                        break;
                    *o++ = char(0xEF);
                    *o++ = char(0xBF);
                    *o++ = char(0xBD);
                    outLeft -= 3;
                    continue;
                }
                break;
            }
        }
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t m_cd = iconv_t(-1);
};

// The lines of a device, read a chunk at a time.  A line ends at a line feed, a carriage return
// or both; a line longer than the chunk keeps its first kIoDxfMaxLineBytes + 1 bytes (the rest is
// read past and only counted), so that no line makes the buffer grow.
class ChunkedLines {
public:
    explicit ChunkedLines(QIODevice& device)
        : m_device(device), m_size(device.size() - device.pos()), m_capacity(CapacityFor(device, m_size)),
          m_buffer(std::make_unique_for_overwrite<char[]>(m_capacity)) {}

    // The input's bytes from the start (0 when the device cannot tell).
    qint64 Size() const { return m_size; }
    qint64 BytesRead() const { return m_before + qint64(m_at); }
    bool Failed() const { return m_failed; }

    // The first bytes, without consuming them (at most the chunk).
    std::string_view Peek(size_t bytes) {
        Fill();
        return {m_buffer.get() + m_at, std::min(bytes, m_end - m_at)};
    }
    void Skip(size_t bytes) { m_at += std::min(bytes, m_end - m_at); }

    // The next line without its ending, valid until the next call, and its whole length; false at
    // the end of the input (or when the device fails).
    [[gnu::noinline]] bool Next(std::string_view& line, qint64& length) {
        if (m_at >= m_end && !Fill())
            return false;
        if (std::exchange(m_lineFeedDue, false) && m_buffer[m_at] == '\n' && ++m_at >= m_end && !Fill())
            return false;
        size_t stop = m_at;
        for (;;) {
            stop = LineEnd(stop);
            if (stop < m_end || m_eof)
                break;
            if (m_at > 0) { // move the line's start to the front and read on
                stop -= m_at;
                Compact();
                Fill();
                continue;
            }
            return NextLong(line, length);
        }
        line = std::string_view(m_buffer.get() + m_at, stop - m_at);
        length = qint64(line.size());
        m_at = stop;
        SkipEnding();
        return true;
    }

private:
    // A chunk, or less for a smaller input of known size: the whole input and one byte to see its
    // end.  A small drawing then costs no chunk's allocation and its fresh pages, most of reading
    // it.  Never less than a line kept whole, which NextLong copies from the front.
    static size_t CapacityFor(const QIODevice& device, qint64 size) {
        constexpr qint64 kLeast = qint64(kIoDxfMaxLineBytes) + 1;
        if (device.isSequential() || size <= 0 || size >= ioDxfScanner::kChunkBytes)
            return size_t(ioDxfScanner::kChunkBytes);
        return size_t(std::max(size + 1, kLeast));
    }

    // The first line end at or after `from` (the buffer's end when there is none), searched by the
    // C library: a loop over the bytes was most of a read.  Each kind of end keeps its last answer,
    // so a file that uses only one of them is searched for the other once a buffer, not at every
    // line.
    size_t LineEnd(size_t from) {
        return std::min(Next('\n', m_nextLineFeed, from), Next('\r', m_nextReturn, from));
    }
    size_t Next(char c, size_t& cached, size_t from) {
        if (cached == kUnknown || cached < from) {
            const void* found = std::memchr(m_buffer.get() + from, c, m_end - from);
            cached = found ? size_t(static_cast<const char*>(found) - m_buffer.get()) : m_end;
        }
        return cached;
    }
    // The buffer's bytes moved or grew: the remembered line ends no longer hold.
    void ForgetLineEnds() { m_nextLineFeed = m_nextReturn = kUnknown; }

    // Reads more behind what the buffer holds; false when nothing more came.
    bool Fill() {
        if (m_eof)
            return false;
        if (m_at >= m_end) {
            m_before += qint64(m_at);
            m_at = m_end = 0;
        }
        bool more = false;
        while (m_end < m_capacity && !m_eof) {
            const qint64 got = m_device.read(m_buffer.get() + m_end, qint64(m_capacity - m_end));
            if (got < 0)
                m_failed = true;
            if (got <= 0) {
                m_eof = true;
                break;
            }
            m_end += size_t(got);
            more = true;
        }
        ForgetLineEnds();
        return more;
    }
    void Compact() {
        std::memmove(m_buffer.get(), m_buffer.get() + m_at, m_end - m_at);
        m_before += qint64(m_at);
        m_end -= m_at;
        m_at = 0;
        ForgetLineEnds();
    }
    // Past a carriage return, then a line feed.  A carriage return ending the buffer leaves its
    // line feed to the next line's reading: the line just read lies in the buffer until then.
    void SkipEnding() {
        if (m_at < m_end && m_buffer[m_at] == '\r' && ++m_at == m_end)
            m_lineFeedDue = !m_eof;
        if (m_at < m_end && m_buffer[m_at] == '\n')
            ++m_at;
    }
    // A line longer than the buffer, which starts at its front.
    bool NextLong(std::string_view& line, qint64& length) {
        m_long.assign(m_buffer.get(), size_t(kIoDxfMaxLineBytes) + 1);
        length = 0;
        for (;;) {
            const size_t stop = LineEnd(m_at);
            length += qint64(stop - m_at);
            m_at = stop;
            if (stop < m_end || !Fill())
                break;
        }
        line = m_long;
        SkipEnding();
        return true;
    }

    QIODevice& m_device;
    qint64 m_size = 0;
    size_t m_capacity;
    std::unique_ptr<char[]> m_buffer; // not cleared: only what was read is ever looked at
    size_t m_at = 0, m_end = 0;
    qint64 m_before = 0; // bytes consumed before the buffer's front
    bool m_eof = false;
    bool m_failed = false;
    bool m_lineFeedDue = false; // a carriage return ended the buffer
    std::string m_long;
    static constexpr size_t kUnknown = size_t(-1);
    size_t m_nextLineFeed = kUnknown; // where the next line feed / carriage return lies
    size_t m_nextReturn = kUnknown;
};

enum class Section { None, Header, Tables, Blocks, Entities, Other };
// The header variables the import reads.
enum class HeaderVariable { Other, Version, InsertionUnits, Measurement, CodePage };

} // namespace

class ioDxfScanner::Impl {
public:
    Impl(ioDxfScanner& owner, QIODevice& source, const TextSink& sink)
        : m_owner(owner), m_lines(source), m_sink(sink) {}

    bool Run() {
        const bool read = RunGroups();
        // Stopped before any section began: these bytes were never a DXF drawing, and saying so
        // is clearer than naming the first odd group.
        if (!read && !m_owner.m_cancelled && !m_sawSection && !m_owner.m_notADrawing && !m_lines.Failed()) {
            m_owner.m_notADrawing = true;
            m_owner.m_error = QStringLiteral("The file is not a DXF drawing (no DXF section found).");
        }
        return read;
    }

    bool RunGroups() {
        static constexpr std::string_view kBinary = "AutoCAD Binary DXF";
        static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (m_lines.Peek(kBinary.size()) == kBinary) {
            m_owner.m_notADrawing = true;
            return Fail(QStringLiteral("Binary DXF files cannot be read; save the drawing as ASCII DXF."));
        }
        // Some writers start the text with a UTF-8 byte-order mark.
        if (m_lines.Peek(kByteOrderMark.size()) == kByteOrderMark)
            m_lines.Skip(kByteOrderMark.size());
        // Room for a piece, or for all of a smaller input: the clean text is about as long as the
        // bytes it came from.
        constexpr size_t kPieceRoom = kPieceBytes + kPieceBytes / 4;
        const qint64 size = m_lines.Size();
        m_entities.reserve(size > 0 ? std::min(kPieceRoom, size_t(size)) : kPieceRoom);
        qint64 nextProgress = kProgressStepBytes;
        Group group;
        while (ReadGroup(group)) {
            if (m_failed)
                return false;
            if (m_owner.m_progress && m_lines.BytesRead() >= nextProgress) {
                nextProgress += kProgressStepBytes;
                const qint64 size = std::max<qint64>(1, m_lines.Size());
                if (!m_owner.m_progress(int(std::min<qint64>(100, m_lines.BytesRead() * 100 / size)))) {
                    m_owner.m_cancelled = true;
                    return Fail(QStringLiteral("The import was cancelled."));
                }
            }
            Take(std::move(group));
            if (m_failed)
                return false;
            if (m_entities.size() >= kPieceBytes)
                SendPiece();
            if (m_sawEof)
                break;
        }
        if (m_failed)
            return false;
        if (m_lines.Failed())
            return Fail(QStringLiteral("The DXF file could not be read to its end."));
        if (!m_sawSection)
            return Fail(QStringLiteral("The file is not a DXF drawing (no DXF section found)."));
        FinishRecord();
        if (m_failed)
            return false;
        if (!m_sawEof &&
            !Damage(QStringLiteral("End of file"), QStringLiteral("missing"),
                    QStringLiteral("a DXF file ends with EOF"), QStringLiteral("read up to the end")))
            return false;
        CloseSequence();
        SendLastPiece();
        if (m_owner.m_progress)
            m_owner.m_progress(100);
        return !m_failed;
    }

private:
    // ---- Reading groups ---------------------------------------------------------------------
    // The next line without its ending and its surrounding blanks, valid until the next call.
    bool NextLine(std::string_view& line) {
        qint64 length = 0;
        if (!m_lines.Next(line, length))
            return false;
        ++m_line;
        if (length > kIoDxfMaxLineBytes) {
            if (!Damage(QStringLiteral("Line %1").arg(m_line), QStringLiteral("%1 bytes").arg(length),
                        QStringLiteral("at most %1 bytes a line").arg(kIoDxfMaxLineBytes),
                        QStringLiteral("shortened")))
                return false;
            line = line.substr(0, size_t(kIoDxfMaxLineBytes));
        }
        line = Trimmed(line);
        return true;
    }

    // The code is read where the line lies, and only the value copied: of the group's two lines
    // only the value lives on in the record.
    bool ReadGroup(Group& group) {
        std::string_view line;
        for (;;) {
            if (!NextLine(line))
                return false;
            long long code = 0;
            if (ParseInteger(line, code) && code >= 0 && code <= kMaxGroupCode) {
                if (!NextLine(line)) {
                    Damage(QStringLiteral("Line %1").arg(m_line), QStringLiteral("group code without value"),
                           QStringLiteral("groups come in pairs of lines"), QStringLiteral("dropped"));
                    return false;
                }
                group.first = int(code);
                group.second.assign(line);
                if (!CheckValue(group))
                    continue;
                return true;
            }
            // Resynchronise one line further on.
            if (!Damage(QStringLiteral("Group code at line %1").arg(m_line), Quote(line),
                        QStringLiteral("an integer from 0 to %1").arg(kMaxGroupCode),
                        QStringLiteral("line skipped")))
                return false;
        }
    }

    // False drops the group (recover) or fails the read.
    bool CheckValue(Group& group) {
        const int code = group.first;
        const ValueKind kind = kValueKinds[size_t(code)];
        if (kind == ValueKind::Real || kind == ValueKind::Coordinate) {
            double v = 0.0;
            const bool drawn = m_section == Section::Blocks || m_section == Section::Entities;
            if (!ParseReal(group.second, v) ||
                (drawn && kind == ValueKind::Coordinate && std::fabs(v) > kIoDxfMaxCoordinate)) {
                Damage(QStringLiteral("Number of group %1 at line %2").arg(code).arg(m_line),
                       Quote(group.second),
                       QStringLiteral("a finite number within %1").arg(kIoDxfMaxCoordinate),
                       QStringLiteral("0"));
                group.second = "0";
            }
        } else if (kind == ValueKind::Integer) {
            long long v = 0;
            if (!ParseInteger(group.second, v)) {
                // Some writers put reals in integer groups; take the integer part when finite.
                double r = 0.0;
                if (ParseReal(group.second, r) && std::fabs(r) <= double(kMaxIntegerValue)) {
                    group.second = std::to_string((long long)r);
                } else {
                    Damage(QStringLiteral("Integer of group %1 at line %2").arg(code).arg(m_line),
                           Quote(group.second), QStringLiteral("a 32-bit integer"), QStringLiteral("0"));
                    group.second = "0";
                }
            }
        }
        return !m_failed;
    }

    // A damaged value as readable text for the report: UTF-8 as it is, anything else (binary,
    // another code page) byte by byte, control characters and undecodable bytes as \xNN; at most
    // kQuotedCharacters characters.
    static QString Quote(std::string_view text) {
        const QByteArrayView bytes(text.data(), qsizetype(text.size()));
        QString out;
        auto hex = [&out](uint value) {
            out += QStringLiteral("\\x") + QString::number(value, 16).rightJustified(2, u'0').toUpper();
        };
        if (QUtf8StringView(bytes).isValidUtf8()) {
            for (const QChar c : QString::fromUtf8(bytes)) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    hex(c.unicode());
                else
                    out += c;
            }
        } else {
            for (const char b : bytes) {
                const auto u = uchar(b);
                if (u >= 0x20 && u < 0x7F)
                    out += QLatin1Char(b);
                else
                    hex(u);
            }
        }
        if (out.size() > kQuotedCharacters)
            out = out.left(kQuotedCharacters) + QStringLiteral("...");
        return out;
    }

    // Records damage; false (and the read failed) in a normal read.
    bool Damage(const QString& name, const QString& value, const QString& validation,
                const QString& replacement) {
        ++m_owner.m_damage;
        if (!m_owner.m_recover) {
            Fail(QStringLiteral("The file is damaged: %1 (%2; expected %3).").arg(name, value, validation));
            return false;
        }
        if (m_owner.m_audit)
            m_owner.m_audit->ReportError(name, value, validation, replacement);
        return true;
    }

    bool Fail(const QString& text) {
        if (!m_failed)
            m_owner.m_error = text;
        m_failed = true;
        return false;
    }

    // ---- Structure --------------------------------------------------------------------------
    void Take(Group&& group) {
        const int code = group.first;
        if (code == 999)
            return;
        if (m_expectSectionName) {
            m_expectSectionName = false;
            if (code == 2) {
                StartSection(group.second);
                return;
            }
            Damage(QStringLiteral("Section at line %1").arg(m_line), Quote(group.second),
                   QStringLiteral("a section name (group 2)"), QStringLiteral("section skipped"));
            m_section = Section::Other;
        }
        if (code != 0) {
            if (m_section == Section::Header)
                TakeHeaderGroup(group);
            else if (m_recordOpen)
                m_record.push_back(std::move(group));
            return;
        }
        const std::string& word = group.second;
        if (word == "SECTION") {
            FinishRecord();
            if (m_section != Section::None && m_section != Section::Other && m_section != Section::Header)
                Damage(QStringLiteral("Section"), QStringLiteral("not ended"),
                       QStringLiteral("ENDSEC before SECTION"), QStringLiteral("ended"));
            m_sawSection = true;
            m_expectSectionName = true;
            return;
        }
        if (word == "ENDSEC") {
            FinishRecord();
            CloseSequence();
            m_section = Section::None;
            return;
        }
        if (word == "EOF") {
            FinishRecord();
            m_sawEof = true;
            return;
        }
        FinishRecord();
        switch (m_section) {
        case Section::Tables:
            if (word == "TABLE" || word == "ENDTAB")
                return;
            OpenRecord(word);
            return;
        case Section::Blocks:
        case Section::Entities:
            OpenRecord(word);
            return;
        case Section::None:
            Damage(QStringLiteral("Group at line %1").arg(m_line), Quote(word),
                   QStringLiteral("inside a section"), QStringLiteral("dropped"));
            return;
        default:
            return;
        }
    }

    void StartSection(const std::string& name) {
        if (name == "HEADER")
            m_section = Section::Header;
        else if (name == "TABLES")
            m_section = Section::Tables;
        else if (name == "BLOCKS")
            m_section = Section::Blocks;
        else if (name == "ENTITIES")
            m_section = Section::Entities;
        else
            m_section = Section::Other;
    }

    // The variable is named once and its values follow: it is told apart once, not at each value.
    void TakeHeaderGroup(const Group& group) {
        if (group.first == 9) {
            const std::string& name = group.second;
            m_variable = name == "$ACADVER"       ? HeaderVariable::Version
                         : name == "$INSUNITS"    ? HeaderVariable::InsertionUnits
                         : name == "$MEASUREMENT" ? HeaderVariable::Measurement
                         : name == "$DWGCODEPAGE" ? HeaderVariable::CodePage
                                                  : HeaderVariable::Other;
            return;
        }
        ioDxfHeader& header = m_owner.m_header;
        if (m_variable == HeaderVariable::Version && group.first == 1)
            header.version = QString::fromLatin1(group.second.c_str());
        else if (m_variable == HeaderVariable::InsertionUnits && group.first == 70)
            header.insUnits = std::atoi(group.second.c_str());
        else if (m_variable == HeaderVariable::Measurement && group.first == 70)
            header.measurement = std::atoi(group.second.c_str());
        else if (m_variable == HeaderVariable::CodePage && group.first == 3) {
            header.codePage = QByteArray(group.second.c_str());
            m_codePage.Open(header.codePage);
        }
    }

    void OpenRecord(const std::string& type) {
        m_recordType = type;
        m_record.clear();
        m_recordOpen = true;
    }

    // ---- Records ----------------------------------------------------------------------------
    std::string Name(const std::string& raw) const {
        const bool narrow = m_owner.m_header.version < QLatin1String(kFirstUtf8Version);
        std::string name = DecodeUnicodeEscapes(narrow ? m_codePage.Convert(raw) : raw);
        if (name.size() > kMaxNameBytes) {
            size_t cut = kMaxNameBytes;
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut; // not inside a UTF-8 sequence
            name.resize(cut);
        }
        return name;
    }

    const std::string* Find(int code) const {
        for (const Group& g : m_record)
            if (g.first == code)
                return &g.second;
        return nullptr;
    }
    int Count(int code) const {
        int n = 0;
        for (const Group& g : m_record)
            n += g.first == code;
        return n;
    }

    static void Put(ioDxfText& out, int code, const std::string& value) {
        // Codes are checked (0 .. kMaxGroupCode): their digits written by hand, no text made.
        char digits[12];
        char* end = digits + sizeof digits;
        char* at = end;
        unsigned rest = unsigned(code);
        do {
            *--at = char('0' + rest % 10);
            rest /= 10;
        } while (rest);
        out.append(at, size_t(end - at));
        out += '\n';
        out += value;
        out += '\n';
    }
    // Layer, colour, paper space and extrusion: what every kept entity carries on.
    void PutCommon(ioDxfText& out) const {
        const std::string* layer = Find(8);
        Put(out, 8, layer && !layer->empty() ? Name(*layer) : std::string("0"));
        for (int code : {62, 67, 210, 220, 230})
            if (const std::string* v = Find(code))
                Put(out, code, *v);
    }
    void PutCodes(ioDxfText& out, std::initializer_list<int> codes) const {
        for (const Group& g : m_record)
            for (int c : codes)
                if (g.first == c)
                    Put(out, g.first, g.second);
    }

    ioDxfText& Target() { return m_section == Section::Blocks ? m_blocks : m_entities; }

    void FinishRecord() {
        if (!m_recordOpen)
            return;
        m_recordOpen = false;
        const std::string& type = m_recordType;
        if (m_section == Section::Tables) {
            if (type == "LAYER")
                PutLayer();
            return;
        }
        if (type != "VERTEX" && type != "SEQEND")
            CloseSequence();
        if (type == "BLOCK") {
            const std::string* name = Find(2);
            ioDxfText& out = m_blocks;
            Put(out, 0, "BLOCK");
            PutCommon(out);
            Put(out, 2, name ? Name(*name) : std::string());
            PutCodes(out, {70, 10, 20, 30});
            return;
        }
        if (type == "ENDBLK") {
            Put(m_blocks, 0, "ENDBLK");
            return;
        }
        ioDxfText& out = Target();
        if (type == "LINE" || type == "CIRCLE" || type == "ARC" || type == "ELLIPSE") {
            Put(out, 0, type);
            PutCommon(out);
            PutCodes(out, {10, 20, 30, 11, 21, 31, 40, 41, 42, 50, 51});
        } else if (type == "LWPOLYLINE") {
            PutLightweightPolyline(out);
        } else if (type == "POLYLINE") {
            Put(out, 0, type);
            PutCommon(out);
            PutCodes(out, {70, 71, 72, 73, 74, 75, 10, 20, 30});
            m_inSequence = true;
        } else if (type == "VERTEX") {
            if (!m_inSequence) {
                Damage(QStringLiteral("VERTEX"), QStringLiteral("outside a POLYLINE"),
                       QStringLiteral("vertices follow their POLYLINE"), QStringLiteral("dropped"));
                return;
            }
            Put(out, 0, type);
            PutCommon(out);
            PutCodes(out, {10, 20, 30, 42, 70, 71, 72, 73, 74});
        } else if (type == "SEQEND") {
            CloseSequence();
        } else if (type == "SPLINE") {
            PutSpline(out);
        } else if (type == "INSERT") {
            const std::string* name = Find(2);
            if (!name) {
                Damage(QStringLiteral("INSERT"), QStringLiteral("no block name"),
                       QStringLiteral("group 2 names the block"), QStringLiteral("dropped"));
                return;
            }
            Put(out, 0, type);
            PutCommon(out);
            Put(out, 2, Name(*name));
            PutCodes(out, {10, 20, 30, 41, 42, 43, 50, 70, 71, 44, 45});
        } else if (type == "DIMENSION") {
            if (const std::string* name = Find(2)) {
                Put(out, 0, "INSERT");
                PutCommon(out);
                Put(out, 2, Name(*name));
            }
        } else if (type == "ATTRIB" || type == "ATTDEF") {
            // Text of attributes: not drawn.
        } else {
            ++m_owner.m_skipped;
        }
    }

    void CloseSequence() {
        if (m_inSequence) {
            Put(Target(), 0, "SEQEND");
            m_inSequence = false;
        }
    }

    void PutLayer() {
        const std::string* name = Find(2);
        if (!name || name->empty()) {
            Damage(QStringLiteral("LAYER"), QStringLiteral("no name"),
                   QStringLiteral("group 2 names the layer"), QStringLiteral("dropped"));
            return;
        }
        Put(m_layers, 0, "LAYER");
        Put(m_layers, 2, Name(*name));
        PutCodes(m_layers, {70, 62, 420});
    }

    void PutLightweightPolyline(ioDxfText& out) {
        const int present = Count(10);
        const std::string* declared = Find(90);
        const long long declaredCount = declared ? std::atoll(declared->c_str()) : -1;
        if (declaredCount != present &&
            !Damage(QStringLiteral("LWPOLYLINE vertex count"), QString::number(declaredCount),
                    QStringLiteral("the number of vertices present"), QString::number(present)))
            return;
        if (present == 0)
            return;
        Put(out, 0, "POLYLINE");
        PutCommon(out);
        const std::string* flags = Find(70);
        // Only the closed bit: a LWPOLYLINE is always a 2D polyline.
        Put(out, 70, std::to_string(flags ? (std::atoi(flags->c_str()) & 1) : 0));
        const std::string* elevation = Find(38);
        Put(out, 10, "0");
        Put(out, 20, "0");
        Put(out, 30, elevation ? *elevation : std::string("0"));
        std::string x, y, bulge;
        bool open = false;
        auto flush = [&] {
            if (!open)
                return;
            Put(out, 0, "VERTEX");
            PutCommon(out);
            Put(out, 10, x);
            Put(out, 20, y.empty() ? std::string("0") : y);
            if (!bulge.empty())
                Put(out, 42, bulge);
            x.clear();
            y.clear();
            bulge.clear();
        };
        for (const Group& g : m_record) {
            if (g.first == 10) {
                flush();
                open = true;
                x = g.second;
            } else if (open && g.first == 20) {
                y = g.second;
            } else if (open && g.first == 42) {
                bulge = g.second;
            }
        }
        flush();
        Put(out, 0, "SEQEND");
    }

    void PutSpline(ioDxfText& out) {
        const int knots = Count(40), controls = Count(10), fits = Count(11), weights = Count(41);
        const struct {
            int code;
            int present;
            const char* what;
        } counts[] = {{72, knots, "SPLINE knot count"},
                      {73, controls, "SPLINE control point count"},
                      {74, fits, "SPLINE fit point count"}};
        for (const auto& c : counts) {
            const std::string* declared = Find(c.code);
            const long long d = declared ? std::atoll(declared->c_str()) : 0;
            if (d != c.present && !Damage(QString::fromLatin1(c.what), QString::number(d),
                                          QStringLiteral("the number present"), QString::number(c.present)))
                return;
        }
        if (weights != 0 && weights != controls &&
            !Damage(QStringLiteral("SPLINE weights"), QString::number(weights),
                    QStringLiteral("one weight per control point"), QStringLiteral("no weights")))
            return;
        Put(out, 0, "SPLINE");
        PutCommon(out);
        PutCodes(out, {70, 71});
        Put(out, 72, std::to_string(knots));
        Put(out, 73, std::to_string(controls));
        Put(out, 74, std::to_string(fits));
        for (const Group& g : m_record) {
            const int c = g.first;
            const bool keep = c == 40 || c == 10 || c == 20 || c == 30 || c == 11 || c == 21 || c == 31 ||
                              (c >= 12 && c <= 13) || (c >= 22 && c <= 23) || (c >= 32 && c <= 33) ||
                              (c == 41 && weights == controls);
            if (keep)
                Put(out, c, g.second);
        }
    }

    // The layer table and the blocks read so far, each in its section.
    void PutTablesAndBlocks(ioDxfText& out) {
        Put(out, 0, "SECTION");
        Put(out, 2, "TABLES");
        Put(out, 0, "TABLE");
        Put(out, 2, "LAYER");
        out += m_layers;
        Put(out, 0, "ENDTAB");
        Put(out, 0, "ENDSEC");
        Put(out, 0, "SECTION");
        Put(out, 2, "BLOCKS");
        out += m_blocks;
        Put(out, 0, "ENDSEC");
        m_layers.clear();
        m_blocks.clear();
    }

    // The entities gathered so far, the first time behind the layers and blocks.
    void SendPiece() {
        if (!m_sentHead) {
            ioDxfText head;
            PutTablesAndBlocks(head);
            Put(head, 0, "SECTION");
            Put(head, 2, "ENTITIES");
            m_sink(head);
            m_sentHead = true;
        }
        m_sink(m_entities);
        m_entities.clear();
    }

    // The rest: entities, then layers and blocks that came after the first piece.
    void SendLastPiece() {
        SendPiece();
        ioDxfText tail;
        Put(tail, 0, "ENDSEC");
        if (!m_layers.empty() || !m_blocks.empty())
            PutTablesAndBlocks(tail);
        Put(tail, 0, "EOF");
        m_sink(tail);
    }

    ioDxfScanner& m_owner;
    ChunkedLines m_lines;
    const TextSink& m_sink;
    bool m_sentHead = false;
    long long m_line = 0;
    bool m_failed = false;
    bool m_sawEof = false;
    bool m_sawSection = false;
    bool m_expectSectionName = false;
    bool m_inSequence = false;
    Section m_section = Section::None;
    HeaderVariable m_variable = HeaderVariable::Other;
    std::string m_recordType;
    std::vector<Group> m_record;
    bool m_recordOpen = false;
    CodePageConverter m_codePage;
    ioDxfText m_layers, m_blocks, m_entities;
};

ioDxfScanner::ioDxfScanner(odaAuditInfo* audit, bool recover, Progress progress)
    : m_audit(audit), m_recover(recover), m_progress(std::move(progress)) {}

bool ioDxfScanner::Scan(QIODevice& source, const TextSink& sink) {
    m_error.clear();
    m_damage = 0;
    m_skipped = 0;
    m_cancelled = false;
    m_notADrawing = false;
    m_header = ioDxfHeader();
    Impl impl(*this, source, sink);
    return impl.Run();
}
