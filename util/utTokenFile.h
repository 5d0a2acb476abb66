#pragma once
// Reads a text file line by line and splits each line into tokens: words separated by white
// space, double-quoted strings (quotes removed) and bracketed expressions (brackets kept).
// Lines starting with one of a set of comment characters can be skipped.  Failures are status
// codes the caller turns into its own message.  Tokens are single-byte (UTF-8) text.
#include <QByteArray>
#include <QString>
#include <cstdio>

class utTokenFile {
public:
    enum Status {
        kOk = 0,
        kNoPath = 1,
        kCannotOpen = 2,
        kEndOfFile = 3,
        kQuoteNotClosed = 4,
        kBracketNotClosed = 5,
        kTooManyTokens = 6,
    };
    // Room of the line buffer, terminator included; longer lines are read in pieces.
    static constexpr int kLineSize = 4096;
    static constexpr int kMaxTokens = 98;

    // Opens `path` for reading; status kNoPath for an empty path, kCannotOpen when it cannot be
    // opened.  `commentChars` (may be null) is copied.
    utTokenFile(const QString& path, const char* commentChars);
    utTokenFile(const utTokenFile&) = delete;
    utTokenFile& operator=(const utTokenFile&) = delete;
    ~utTokenFile();

    void Close();

    // Reads the next line, trimmed at both ends (a blank line becomes empty); kEndOfFile at the
    // end, and on every call after it, else kOk.
    int ReadLine();
    // Splits the current line; kOk, kQuoteNotClosed, kBracketNotClosed or kTooManyTokens, with
    // the tokens before the fault kept.
    int SplitTokens();
    // Parses one token starting at `position` in the line; the position to go on from, or null
    // at the end of the line or on a fault (then the status says which).
    const char* ParseToken(const char* position);
    // Reads lines until one is neither skipped as empty nor as a comment, then splits it.
    int ReadTokenLine(bool skipEmpty, bool skipComments);

    int GetStatus() const { return m_status; }
    int GetTokenCount() const { return m_tokenCount; }
    // Token i of the current line; empty for an index out of range.
    const char* GetToken(int i) const;
    const char* GetLine() const { return m_line; }
    int GetLineNumber() const { return m_lineNumber; }
    const QByteArray& GetPath() const { return m_path; }

private:
    int m_status = kOk;
    std::FILE* m_file = nullptr;
    int m_lineNumber = 0;
    int m_tokenCount = 0;
    char m_line[kLineSize] = {};
    char m_tokens[kLineSize] = {};
    // Token i starts at m_tokenStart[i]; the entry after the last token points past its end.
    char* m_tokenStart[kMaxTokens + 1] = {};
    QByteArray m_commentChars;
    bool m_hasCommentChars = false;
    QByteArray m_path;
};
