#pragma once
// The program's string table: texts by numeric id, read from a text resource with one entry a
// line, `ID "text"`, where the text takes C escapes (\n \t \r \" \\ \xHH) and the quotes keep
// leading and trailing blanks.  Blank lines and lines starting with '#' are skipped.
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

class AppStringTable {
public:
    struct Problem {
        int line = 0; // 1-based
        QString message;
    };

    // Adds the entries of `text` (UTF-8).  Malformed lines and ids seen before are reported in
    // `problems` and skipped (the first entry of an id wins); true when there was none.
    bool Parse(const QByteArray& text, std::vector<Problem>* problems = nullptr);
    // Parse of a file or Qt resource; false with a problem on line 0 when it cannot be read.
    bool Load(const QString& path, std::vector<Problem>* problems = nullptr);

    // The text of `id`, or a null QString when the table has none.
    QString Text(unsigned id) const;
    bool Contains(unsigned id) const { return m_texts.count(id) != 0; }
    const std::map<unsigned, QString>& Entries() const { return m_texts; }
    void Clear() { m_texts.clear(); }

    // The status-bar prompt and the tool tip of a command entry "prompt\ntip"; an entry without
    // a line break is all prompt.
    static QString PromptOf(const QString& entry);
    static QString ToolTipOf(const QString& entry);

private:
    std::map<unsigned, QString> m_texts;
};

// The program's own table, embedded in the program (":/strings.txt").
inline constexpr const char* kAppStringTablePath = ":/strings.txt";
