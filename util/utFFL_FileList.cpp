/*
 * Builds a numbered list of files with two levels of utDirRead: one reader gathers and sorts the
 * folders, then a fresh reader per folder collects and sorts its files, which keeps the folder
 * order intact. The list owns its entries, and repeated calls of BuildFileList append to it until
 * DeleteAll empties it.
 */
#include "util/utFFL_FileList.h"

#include "util/utDirRead.h"

#include <new>

namespace {
std::unique_ptr<utFFL_FileData> MakeEntry(const QString& path, int id) {
    auto entry = std::make_unique<utFFL_FileData>();
    // With neither separator both searches give -1, and the whole path is the file name.
    // "photo.tar.gz" splits at its last dot into "photo.tar" and ".gz"; ".profile" gets an empty
    // name.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    entry->fileName = path.mid(slash + 1);
    const qsizetype dot = entry->fileName.lastIndexOf(u'.');
    entry->name = dot < 0 ? entry->fileName : entry->fileName.left(dot);
    entry->extension = dot < 0 ? QString() : entry->fileName.mid(dot);
    entry->path = path;
    entry->id = id;
    return entry;
}
} // namespace

utFFL_FileList::~utFFL_FileList() {
    DeleteAll();
}

int utFFL_FileList::BuildFileList(const QString& folder, const QStringList& patterns, bool withSubfolders,
                                  int firstId, int maxCount) {
    if (folder.isEmpty() || patterns.isEmpty())
        return 0;
    try {
        utDirRead folders;
        folders.SetFolder(folder, withSubfolders);
        folders.SortFolders();
        int nextId = firstId;
        for (unsigned f = 1; f <= folders.GetFolderCount(); ++f) {
            utDirRead reader;
            reader.SetFolder(folders.GetFolder(f).path, false);
            for (const QString& pattern : patterns)
                reader.ReadFiles(pattern, true, false);
            reader.SortEntries(utDirRead::kSortAlpha, false);
            for (unsigned i = 1; i <= reader.GetFileCount(); ++i) {
                // Entries from earlier calls count towards maxCount too.
                if (maxCount >= 1 && GetCount() >= maxCount)
                    return GetCount();
                m_entries.push_back(MakeEntry(reader.GetFile(i).path, nextId++));
            }
        }
    } catch (const std::bad_alloc&) {
        // Drops the entries of earlier calls as well.
        DeleteAll();
        return 0;
    }
    return GetCount();
}

QString utFFL_FileList::FindPathById(int id) const {
    for (const auto& entry : m_entries) {
        if (entry->id == id)
            return entry->path;
    }
    return QString();
}

void utFFL_FileList::DeleteAll() {
    m_entries.clear();
}

const utFFL_FileData* utFFL_FileList::GetEntry(int i) const {
    // The list keeps ownership; the pointer survives further appends, since only the unique_ptrs
    // move, but not DeleteAll.
    return i >= 0 && i < GetCount() ? m_entries[size_t(i)].get() : nullptr;
}
