/*
 * Turns a text file into trimmed lines and their tokens, using two fixed buffers inside the
 * object: one for the line, one for the terminated copies of its tokens. ReadTokenLine drives the
 * usual path, reading until a line is kept and then splitting it. The token and line pointers
 * handed out lead into these buffers, so the next read or split overwrites what they show. All
 * steps report through one shared status field.
 */
#include "util/utTokenFile.h"

#include <QFile>
#include <cstring>

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

utTokenFile::utTokenFile(const QString& path, const char* commentChars) {
    m_tokenStart[0] = m_tokens;
    if (commentChars) {
        m_commentChars = QByteArray(commentChars);
        m_hasCommentChars = true;
    }
    if (path.isEmpty()) {
        m_status = kNoPath;
        return;
    }
    m_path = QFile::encodeName(path);
    m_file = std::fopen(m_path.constData(), "r");
    if (!m_file)
        m_status = kCannotOpen;
}

utTokenFile::~utTokenFile() {
    Close();
}

void utTokenFile::Close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

int utTokenFile::ReadLine() {
    // A file that never opened also ends here, and kEndOfFile then replaces kNoPath or
    // kCannotOpen, so the reason must be asked for before the first read.
    if (!m_file || !std::fgets(m_line, kLineSize, m_file)) {
        m_line[0] = 0;
        m_status = kEndOfFile;
        return m_status;
    }
    // Counts fgets calls: a line longer than 4095 characters arrives in pieces and raises the
    // number once for each.
    ++m_lineNumber;
    const char* start = m_line;
    while (IsSpace(*start))
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && IsSpace(start[length - 1]))
        --length;
    // Source and target overlap when leading space was cut, hence memmove.
    std::memmove(m_line, start, length);
    m_line[length] = 0;
    m_status = kOk;
    return m_status;
}

int utTokenFile::SplitTokens() {
    m_status = kOk;
    m_tokenCount = 0;
    m_tokenStart[0] = m_tokens;
    const char* position = m_line;
    for (;;) {
        while (IsSpace(*position))
            ++position;
        if (!*position)
            return m_status;
        position = ParseToken(position);
        // Null means either the end of the line or a fault; the status, set to kOk at the start,
        // tells them apart.
        if (!position)
            return m_status;
    }
}

const char* utTokenFile::ParseToken(const char* position) {
    // The 99th token is refused, so the start written after the 98th still fits the array's 99
    // entries.
    if (m_tokenCount >= kMaxTokens) {
        m_status = kTooManyTokens;
        return nullptr;
    }
    char* out = m_tokenStart[m_tokenCount];
    // Every token is at most as long as the rest of the line, so the token area (as large as
    // the line buffer) never fills; the bound only guards against misuse.
    char* const end = m_tokens + kLineSize - 1;
    const char* next = nullptr;
    // A pair of quotes with nothing between them gives an empty token, which still counts.
    if (*position == '"') {
        const char* close = std::strchr(position + 1, '"');
        if (!close) {
            m_status = kQuoteNotClosed;
            return nullptr;
        }
        for (const char* p = position + 1; p < close && out < end; ++p)
            *out++ = *p;
        next = close + 1;
    } else if (*position == '[') {
        const char* close = std::strchr(position + 1, ']');
        if (!close) {
            m_status = kBracketNotClosed;
            return nullptr;
        }
        for (const char* p = position; p <= close && out < end; ++p)
            *out++ = *p;
        // The character after the bracket is taken as the separator.
        next = close[1] ? close + 2 : close + 1;
    } else {
        // Quotes inside a word stay in the token and keep its spaces: a="b c" d gives a="b c" and
        // then d.
        bool quoted = false;
        const char* p = position;
        for (; *p && (quoted || !IsSpace(*p)) && out < end; ++p) {
            if (*p == '"')
                quoted = !quoted;
            *out++ = *p;
        }
        next = p;
    }
    *out++ = 0;
    ++m_tokenCount;
    m_tokenStart[m_tokenCount] = out;
    return *next ? next : nullptr;
}

int utTokenFile::ReadTokenLine(bool skipEmpty, bool skipComments) {
    m_tokenCount = 0;
    for (;;) {
        if (const int status = ReadLine(); status != kOk)
            return status;
        if (skipEmpty && !m_line[0])
            continue;
        // The test for an empty line is needed because strchr also finds the terminator, which
        // would make every empty line a comment.
        if (skipComments && m_hasCommentChars && m_line[0] &&
            std::strchr(m_commentChars.constData(), m_line[0]))
            continue;
        return SplitTokens();
    }
}

const char* utTokenFile::GetToken(int i) const {
    if (i < 0 || i >= m_tokenCount)
        return "";
    return m_tokenStart[i];
}
