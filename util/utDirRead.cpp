/*
 * Walks folder trees and collects matching entries with their attributes, times and sizes.
 * SetFolder fills m_folders, ReadFiles scans those folders in their current order through
 * ScanFolder into m_files, and the sorts and getters work on these two lists, so SetFolder has to
 * come before ReadFiles. Both lists grow until they are cleared: calling ReadFiles again with an
 * overlapping pattern adds the same file a second time.
 */
#include "util/utDirRead.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <new>

namespace {
// Readers are made and destroyed on the GUI thread only.
int nextInstance = 1;
int liveReaders = 0;

// Milliseconds between 1601-01-01 and 1970-01-01, and 100-ns intervals per millisecond.
constexpr int64_t kFileTimeEpochOffsetMs = 11644473600000LL;
constexpr int64_t kFileTimeTicksPerMs = 10000;

// An invalid time, or one at or before 1601, becomes 0; without the test a negative count would
// wrap to a huge unsigned value. 1970-01-01 UTC gives 11644473600000 * 10000 = 116444736000000000.
uint64_t ToFileTime(const QDateTime& time) {
    if (!time.isValid())
        return 0;
    const int64_t ms = time.toMSecsSinceEpoch() + kFileTimeEpochOffsetMs;
    return ms > 0 ? uint64_t(ms) * kFileTimeTicksPerMs : 0;
}

// The root "/" keeps its slash, so the test yields "/etc" and not "//etc".
QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QFileInfoList ListFolder(const QString& folder) {
    // QDir takes an empty path for the working folder and would list that instead.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    // Without NoDotAndDotDot, AddSubfolders would descend into "." again and again.
    return dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::NoSort);
}

// '*' any run, '?' one character; both strings already case-folded.
bool WildcardMatch(QStringView name, QStringView pattern) {
    // starP remembers the last '*' and starN where its run ends; on a mismatch the run grows by
    // one character and matching resumes behind the star. For "abcbc" against "a*bc" the star
    // first takes nothing, then "b", then "bc", and the last "bc" fits. Earlier stars need no
    // retry.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
} // namespace

utDirRead::utDirRead() : m_instance(nextInstance++) {
    ++liveReaders;
}

utDirRead::~utDirRead() {
    // Numbers start again at 1 once no reader is left, so two living readers never share one, but
    // a later reader may repeat an old number.
    if (--liveReaders == 0)
        nextInstance = 1;
}

QString utDirRead::StripTrailingSeparators(const QString& path) {
    QString result = path;
    for (;;) {
        QString copy = result;
        // Trailing spaces go only when a separator stands before them: "/data/ " becomes "/data",
        // while "/data " is returned with its space.
        while (!copy.isEmpty() && copy.back().isSpace())
            copy.chop(1);
        qsizetype separator = copy.lastIndexOf(u'\\');
        if (separator < 0)
            separator = copy.lastIndexOf(u'/');
        if (separator < 0 || separator != copy.size() - 1 || copy.size() == 1)
            return result;
        copy.chop(1);
        result = copy;
    }
}

bool utDirRead::SetFolder(const QString& path, bool withSubfolders) {
    ++m_setCount;
    m_root = StripTrailingSeparators(path);
    if (withSubfolders) {
        try {
            AddSubfolders(m_root);
        } catch (const std::bad_alloc&) {
            // The walk's answer is ignored; the folders found so far stay.
        }
    }
    // An empty path is listed too; ReadFiles passes over it.
    m_folders.push_back({m_root});
    return true;
}

bool utDirRead::SetFolder(const char* path, bool withSubfolders) {
    return SetFolder(QString::fromUtf8(path ? path : ""), withSubfolders);
}

void utDirRead::AddSubfolders(const QString& folder) {
    for (const QFileInfo& info : ListFolder(folder)) {
        if (!info.isDir() || info.isSymLink())
            continue;
        const QString path = JoinPath(folder, info.fileName());
        AddSubfolders(path);
        m_folders.push_back({path});
    }
}

bool utDirRead::ReadFiles(const QString& pattern, bool files, bool folders) {
    for (size_t i = 0; i < m_folders.size(); ++i) {
        const QString folder = m_folders[i].path; // copied: scanning appends to m_files only
        if (folder.isEmpty())
            continue;
        if (!ScanFolder(folder, pattern, files, folders))
            return false;
    }
    return true;
}

bool utDirRead::ReadFiles(const char* pattern, bool files, bool folders) {
    // A null pattern becomes an empty one, which matches no name.
    return ReadFiles(QString::fromUtf8(pattern ? pattern : ""), files, folders);
}

bool utDirRead::ScanFolder(const QString& folder, const QString& pattern, bool files, bool folders) {
    try {
        const QString base = StripTrailingSeparators(folder);
        for (const QFileInfo& info : ListFolder(base)) {
            const QString name = info.fileName();
            if (!MatchesPattern(name, pattern))
                continue;
            const bool isFolder = info.isDir();
            if (isFolder ? !folders : !files)
                continue;
            if (!isFolder && !MatchesExtension(name, pattern))
                continue;
            utFileEntry entry;
            entry.path = JoinPath(base, name);
            entry.isFolder = isFolder ? 1 : 0;
            if (isFolder)
                entry.attributes |= kAttributeFolder;
            if (!info.isWritable())
                entry.attributes |= kAttributeReadOnly;
            if (info.isHidden())
                entry.attributes |= kAttributeHidden;
            if (!entry.attributes)
                entry.attributes = kAttributeNormal;
            const QDateTime birth = info.birthTime();
            // Some file systems record no birth time; the last change then stands in for it.
            entry.creationTime = ToFileTime(birth.isValid() ? birth : info.lastModified());
            entry.lastWriteTime = ToFileTime(info.lastModified());
            entry.size = isFolder ? 0 : uint64_t(std::max<qint64>(info.size(), 0));
            m_files.push_back(std::move(entry));
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Entries added before memory ran out stay in m_files.
        return false;
    }
}

bool utDirRead::SortEntries(int key, bool descending) {
    // Descending swaps the arguments instead of negating the result, which would make equal
    // entries each less than the other and break the strict ordering std::stable_sort needs. Equal
    // entries therefore keep their order in both directions.
    auto sortBy = [&](auto less) {
        if (descending)
            std::stable_sort(m_files.begin(), m_files.end(),
                             [&](const utFileEntry& a, const utFileEntry& b) { return less(b, a); });
        else
            std::stable_sort(m_files.begin(), m_files.end(), less);
    };
    switch (key) {
    case kSortAlpha:
        sortBy([](const utFileEntry& a, const utFileEntry& b) {
            return QString::compare(a.path, b.path, Qt::CaseInsensitive) < 0;
        });
        break;
    case kSortWriteDate:
        sortBy([](const utFileEntry& a, const utFileEntry& b) { return a.lastWriteTime < b.lastWriteTime; });
        break;
    case kSortSize:
        sortBy([](const utFileEntry& a, const utFileEntry& b) { return a.size < b.size; });
        break;
    default:
        break;
    }
    return true;
}

bool utDirRead::SortFolders() {
    // A folder sorts ahead of those below it, since its path is the start of theirs; SetFolder
    // lists them the other way round.
    std::stable_sort(m_folders.begin(), m_folders.end(), [](const utDirEntry& a, const utDirEntry& b) {
        return QString::compare(a.path, b.path, Qt::CaseInsensitive) < 0;
    });
    return true;
}

bool utDirRead::ClearFolders() {
    m_folders.clear();
    return true;
}

bool utDirRead::ClearFiles() {
    m_files.clear();
    return true;
}

const utDirEntry& utDirRead::GetFolder(unsigned i) const {
    return i >= 1 && i <= m_folders.size() ? m_folders[i - 1] : m_emptyFolder;
}

const utFileEntry& utDirRead::GetFile(unsigned i) const {
    // Index 0 has to be caught before i - 1 wraps. The reference points into the vector, so a
    // later read, sort or clear can make it stale.
    return i >= 1 && i <= m_files.size() ? m_files[i - 1] : m_emptyFile;
}

bool utDirRead::MatchesExtension(const QString& name, const QString& pattern) {
    if (name.isEmpty() || pattern.isEmpty())
        return false;
    const qsizetype patternDot = pattern.lastIndexOf(u'.');
    const qsizetype nameDot = name.lastIndexOf(u'.');
    if (patternDot < 0 || nameDot < 0)
        return true;
    if (pattern.indexOf(u'*', patternDot) >= 0)
        return true;
    return pattern.size() - patternDot == name.size() - nameDot;
}

bool utDirRead::MatchesPattern(const QString& name, const QString& pattern) {
    const QString n = name.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    if (WildcardMatch(n, p))
        return true;
    // "x.*" also matches "x", and "x." matches "x" when it has no extension.
    if (p.endsWith(u".*"))
        return WildcardMatch(n, QStringView(p).chopped(2));
    if (p.endsWith(u'.') && !n.contains(u'.'))
        return WildcardMatch(n, QStringView(p).chopped(1));
    return false;
}
