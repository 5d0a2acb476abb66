#include "script/luaScriptSection.h"

#include "platform/Archive.h"
#include "script/luaScriptState.h"
#include "util/utTextConvert.h"

#include <QDir>
#include <algorithm>
#include <cstring>

GX_IMPLEMENT_SERIAL(luaScriptSection, SerialObject, 1)

namespace {
constexpr int32_t kSectionVersion = 1;
// The chunk name when the section's file is not known.
constexpr const char* kUnnamedSectionChunk = "=SCRIPT section";
// An archived line takes its byte count and at least its terminating zero.
constexpr size_t kMinArchivedLineBytes = sizeof(int32_t) + 1;
} // namespace

luaScriptSection::luaScriptSection(int startLine) : m_startLine(startLine) {}

bool luaScriptSection::AddLine(const char* text) {
    m_lines.emplace_back(text ? QByteArray(text) : QByteArray());
    return text != nullptr;
}

QByteArray luaScriptSection::BuildSource() const {
    // Never more padding than a section that may run has (a section built in memory may start
    // anywhere).  One allocation: the padding is up to a megabyte.
    const qsizetype padding = std::clamp(m_startLine, 1, kMaxScriptSectionStartLine) - 1;
    qsizetype size = padding;
    for (const QByteArray& line : m_lines)
        size += line.size() + 1;
    QByteArray source;
    source.reserve(size);
    source.append(padding, '\n');
    for (const QByteArray& line : m_lines)
        source.append(line).append('\n');
    return source;
}

bool luaScriptSection::MayRunIn(const luaScriptState* state) const {
    return state && !m_lines.empty() && luaScriptStartLineIsValid(m_startLine);
}

QByteArray luaScriptSection::ChunkName() const {
    return m_sourceName.isEmpty() ? QByteArray(kUnnamedSectionChunk) : '@' + utChar_LPCSTR(m_sourceName);
}

bool luaScriptSection::Run(luaScriptState* state) const {
    if (!MayRunIn(state) || !state->RestrictLibraries())
        return false;
    const QString status = state->RunScriptText(BuildSource(), ChunkName(), QDir::tempPath());
    return status == QLatin1String(kScriptCallSucceeded);
}

bool luaScriptSection::Check(luaScriptState* state) const {
    return MayRunIn(state) &&
           state->CheckScriptText(BuildSource(), ChunkName()) == QLatin1String(kScriptCallSucceeded);
}

void luaScriptSection::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kSectionVersion << int32_t(m_startLine) << int32_t(m_lines.size());
        for (const QByteArray& line : m_lines) {
            // A line is a C string: it ends at its first zero.
            const QByteArray text(line.constData(), qsizetype(std::strlen(line.constData())));
            ar << int32_t(text.size() + 1);
            ar.Write(text.constData(), size_t(text.size()) + 1);
        }
        return;
    }
    ar.ReadVersion(kSectionVersion, "luaScriptSection::Serialize");
    const int32_t startLine = ar.Read<int32_t>();
    // A section that may not run is refused here, not stored to fail later.
    if (!luaScriptStartLineIsValid(startLine))
        throw ArchiveError("luaScriptSection::Serialize - start line " + std::to_string(startLine) +
                           " is not between 1 and " + std::to_string(kMaxScriptSectionStartLine));
    const int32_t count = ar.ReadBoundedCount(kMinArchivedLineBytes);
    std::vector<QByteArray> lines;
    lines.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = ar.Read<int32_t>();
        if (length < 1)
            throw ArchiveError("luaScriptSection::Serialize - line " + std::to_string(i + 1) +
                               " has no terminating zero");
        QByteArray bytes = ar.ReadBytes(size_t(length));
        if (bytes.indexOf('\0') != length - 1)
            throw ArchiveError("luaScriptSection::Serialize - line " + std::to_string(i + 1) +
                               " is not one zero-terminated text");
        bytes.chop(1);
        lines.push_back(std::move(bytes));
    }
    m_startLine = startLine;
    m_lines.insert(m_lines.end(), lines.begin(), lines.end());
}
