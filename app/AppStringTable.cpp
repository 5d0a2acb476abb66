/*
 * Reads numbered, quoted entries into a map from id to string, in one pass that carries on after a
 * bad line. Load hands a file's bytes to Parse, which cuts them into lines, reads each id and
 * leaves the quoted part to ReadQuoted; only the unescaped bytes are decoded as UTF-8. Entries add
 * up over several calls until Clear, so an id from an earlier Parse also counts as a duplicate.
 */
#include "app/AppStringTable.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads the quoted text starting at line[at] == '"'; false on a bad escape or a missing quote.
// The runs between escapes are copied whole: the table is read at every start.
bool ReadQuoted(QByteArrayView line, qsizetype at, QByteArray& out, QString& error) {
    // An escape is never shorter than the byte it stands for, so this is room enough for the whole
    // text.
    out.reserve(line.size() - at);
    qsizetype runStart = at + 1;
    for (qsizetype i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '"' && c != '\\')
            continue;
        // Copies the plain bytes since the opening quote or the last escape; in `a\tb` that is
        // first a, then, after the tab, b.
        out.append(line.sliced(runStart, i - runStart));
        if (c == '"') {
            for (qsizetype rest = i + 1; rest < line.size(); ++rest)
                if (!IsBlank(line[rest])) {
                    error = QStringLiteral("text after the closing quote");
                    return false;
                }
            return true;
        }
        // A backslash at the very end of the line leaves the loop and is reported as a missing
        // quote.
        if (++i >= line.size())
            break;
        switch (line[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            // The min keeps first() inside the line, and fewer than two characters leave `ok`
            // false. The value is a byte, not a character: \xC3\xA9 becomes one é when the text is
            // decoded.
            const QByteArrayView hex = line.sliced(i + 1).first(std::min<qsizetype>(2, line.size() - i - 1));
            bool ok = false;
            const int value = hex.size() == 2 ? hex.toInt(&ok, 16) : 0;
            if (!ok) {
                error = QStringLiteral("bad \\x escape");
                return false;
            }
            out += char(value);
            // Moves to the second digit, so that runStart and the loop's step both go on right
            // after it.
            i += 2;
            break;
        }
        default:
            error = QStringLiteral("unknown escape \\%1").arg(QChar::fromLatin1(line[i]));
            return false;
        }
        runStart = i + 1;
    }
    error = QStringLiteral("missing closing quote");
    return false;
}

// What QByteArray::trimmed takes off: ASCII white space.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result is a view into the caller's bytes, valid only as long as they are.
QByteArrayView Trimmed(QByteArrayView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && IsSpace(text[from]))
        ++from;
    while (to > from && IsSpace(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}
} // namespace

bool AppStringTable::Parse(const QByteArray& text, std::vector<Problem>* problems) {
    bool clean = true;
    auto report = [&](int line, const QString& message) {
        clean = false;
        if (problems)
            problems->push_back({line, message});
    };
    QByteArray value;
    QString error;
    int n = 0;
    // The `<=` makes an empty text, or what follows a final line break, one more empty line, which
    // is skipped. Counting in the loop header keeps the line numbers right past each `continue`.
    for (qsizetype lineStart = 0; lineStart <= text.size(); ++n) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QByteArrayView trimmed = Trimmed(QByteArrayView(text).sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        // Only a space ends the id; tabs may follow it. The `space > 0` test keeps the -1 of a
        // line without a space away from first().
        const qsizetype space = trimmed.indexOf(' ');
        bool ok = false;
        const unsigned id = space > 0 ? trimmed.first(space).toUInt(&ok) : 0;
        if (!ok) {
            report(n + 1, QStringLiteral("expected a numeric id"));
            continue;
        }
        qsizetype quote = space;
        while (quote < trimmed.size() && IsBlank(trimmed[quote]))
            ++quote;
        if (quote >= trimmed.size() || trimmed[quote] != '"') {
            report(n + 1, QStringLiteral("expected a quoted text after id %1").arg(id));
            continue;
        }
        // ReadQuoted appends, and a failed line can leave part of its text behind, so the buffer
        // is emptied for each entry.
        value.resize(0);
        if (!ReadQuoted(trimmed, quote, value, error)) {
            report(n + 1, QStringLiteral("id %1: %2").arg(id).arg(error));
            continue;
        }
        // Tested apart from the insertion, which would drop the second text without a word.
        if (m_texts.count(id)) {
            report(n + 1, QStringLiteral("duplicate id %1").arg(id));
            continue;
        }
        // An empty entry is still an entry: keep it apart from a missing one (null).
        m_texts.emplace_hint(m_texts.end(), id,
                             value.isEmpty() ? QStringLiteral("") : QString::fromUtf8(value));
    }
    return clean;
}

bool AppStringTable::Load(const QString& path, std::vector<Problem>* problems) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problems)
            problems->push_back({0, QStringLiteral("cannot read %1").arg(path)});
        return false;
    }
    return Parse(file.readAll(), problems);
}

QString AppStringTable::Text(unsigned id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? QString() : it->second;
}

QString AppStringTable::PromptOf(const QString& entry) {
    const qsizetype newline = entry.indexOf(QLatin1Char('\n'));
    return newline < 0 ? entry : entry.left(newline);
}

// Only the first line break divides: "Open\nOpen a file" gives the tip "Open a file", and later
// breaks stay in the tip.
QString AppStringTable::ToolTipOf(const QString& entry) {
    const qsizetype newline = entry.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : entry.mid(newline + 1);
}
