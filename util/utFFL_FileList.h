#pragma once
// The list behind a menu of files: every file of a folder (optionally of its subfolders too)
// that matches one or more patterns, in a stable order (folders by path, then names within a
// folder, both without regard to case), each with a command id and its name split for display.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct utFFL_FileData {
    QString name;      // without the extension
    QString fileName;  // with the extension
    QString extension; // with its leading dot; empty when the name has none
    QString path;      // full path
    int id = 0;        // command id
};

class utFFL_FileList {
public:
    utFFL_FileList() = default;
    utFFL_FileList(const utFFL_FileList&) = delete;
    utFFL_FileList& operator=(const utFFL_FileList&) = delete;
    virtual ~utFFL_FileList();

    // Appends the matching files with ids from `firstId` on, stopping when the list holds
    // `maxCount` entries (no limit below 1).  Answers the number of entries in the list; 0 at
    // once for an empty folder text or pattern list.
    int BuildFileList(const QString& folder, const QStringList& patterns, bool withSubfolders, int firstId,
                      int maxCount);
    // The path of the first entry with that id; empty when no entry has it.
    QString FindPathById(int id) const;
    void DeleteAll();

    int GetCount() const { return int(m_entries.size()); }
    // Null for an index out of range.
    const utFFL_FileData* GetEntry(int i) const;

private:
    std::vector<std::unique_ptr<utFFL_FileData>> m_entries;
};
