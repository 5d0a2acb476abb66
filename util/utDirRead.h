#pragma once
// Collects the folders below a root folder and the entries (files or folders) in them that
// match a wildcard pattern, and sorts them.  Callers build the folder list once, read the
// entries they want, sort them and walk them by 1-based index.
//
// Patterns follow the Windows rules the program's data were written for: '*' and '?' wildcards,
// compared without regard to case, "*.*" matching every name (also names without a dot) and a
// trailing "." matching names without an extension.  Paths use '/'; a trailing '\' or '/' is
// stripped from folder paths.  The walk through subfolders does not follow symbolic links to
// folders, so a link cycle cannot make it endless; such links are still listed as entries.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct utDirEntry {
    QString path;
};

struct utFileEntry {
    QString path; // the folder, '/', the name
    uint8_t isFolder = 0;
    uint32_t attributes = 0;    // kAttribute* bits
    uint64_t creationTime = 0;  // 100-ns intervals since 1601-01-01 UTC
    uint64_t spareTime = 0;     // not filled by the scan
    uint64_t lastWriteTime = 0; // as creationTime
    uint64_t size = 0;
};

class utDirRead {
public:
    // Attribute bits of an entry, with their Windows values.
    static constexpr uint32_t kAttributeReadOnly = 0x01;
    static constexpr uint32_t kAttributeHidden = 0x02;
    static constexpr uint32_t kAttributeFolder = 0x10;
    static constexpr uint32_t kAttributeNormal = 0x80;

    enum SortKey { kSortNone = 0, kSortAlpha = 1, kSortWriteDate = 2, kSortSize = 3 };

    utDirRead();
    utDirRead(const utDirRead&) = delete;
    utDirRead& operator=(const utDirRead&) = delete;
    virtual ~utDirRead();

    // Appends the folders below `path` (with `withSubfolders`; every folder after the folders
    // below it), then `path` itself, to the folder list.  Answers true.
    bool SetFolder(const QString& path, bool withSubfolders);
    bool SetFolder(const char* path, bool withSubfolders);
    // Appends the matching entries of every listed folder; false at the first folder that
    // cannot be scanned (a folder that cannot be opened simply has no entries).
    bool ReadFiles(const QString& pattern, bool files, bool folders);
    bool ReadFiles(const char* pattern, bool files, bool folders);
    // Stable sort of the entries: kSortAlpha by path without regard to case, kSortWriteDate,
    // kSortSize; any other key leaves the order.  Equal entries keep their order only ascending.
    bool SortEntries(int key, bool descending);
    bool SortFolders();
    bool ClearFolders();
    bool ClearFiles();

    unsigned GetFolderCount() const { return unsigned(m_folders.size()); }
    unsigned GetFileCount() const { return unsigned(m_files.size()); }
    // 1-based; 0 or an index beyond the count answers an empty entry.
    const utDirEntry& GetFolder(unsigned i) const;
    const utFileEntry& GetFile(unsigned i) const;

    const QString& GetRoot() const { return m_root; }
    int GetInstanceNumber() const { return m_instance; }
    int GetSetCount() const { return m_setCount; }

    // False for an empty name or pattern; true when either has no dot or the pattern has a '*'
    // after its last dot; otherwise true when both extensions (from the last dot) are equally
    // long.  Keeps the Windows rule that rejected names matched only through their 8.3 alias.
    static bool MatchesExtension(const QString& name, const QString& pattern);
    // The Windows wildcard match described above.
    static bool MatchesPattern(const QString& name, const QString& pattern);
    // `path` without its trailing separators; a path that is only separators keeps one.
    static QString StripTrailingSeparators(const QString& path);

private:
    void AddSubfolders(const QString& folder);
    bool ScanFolder(const QString& folder, const QString& pattern, bool files, bool folders);

    std::vector<utDirEntry> m_folders;
    std::vector<utFileEntry> m_files;
    QString m_root;
    int m_instance = 0;
    int m_setCount = 0;
    utDirEntry m_emptyFolder;
    utFileEntry m_emptyFile;
};
