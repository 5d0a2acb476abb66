/*
 * Keeps a list of the single-line fonts found in folders and opens them by name. Entries() is the
 * way in for look-ups: it first runs a scan that was put off, so FindFontPath() and OpenFont()
 * search a filled list. One mutex guards scanning and clearing, and AddFolder() relies on its
 * caller to hold it.
 */
#include "text/txtFontList.h"

#include "text/txtTolvaneFont.h"

#include <QDir>
#include <utility>

bool txtFontList::ScanFontFolder(const QString& folder, bool append) {
    if (folder.isEmpty())
        return false;
    // Must come before the lock: ScanPendingFolder() takes the same non-recursive mutex itself, so
    // calling it with the mutex held could deadlock.
    ScanPendingFolder(); // appending keeps the order of the calls
    const std::lock_guard lock(m_pendingMutex);
    AddFolder(folder, append);
    return true;
}

void txtFontList::AddFolder(const QString& folder, bool append) const {
    if (!append)
        m_entries.clear();
    QDir dir(folder);
    QStringList files = dir.entryList({QStringLiteral("*.zfont")}, QDir::Files, QDir::NoSort);
    // The directory is read unsorted, so this sort alone sets the entry order, and with it which
    // of two equally named fonts FindFontPath() meets first.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& f : files) {
        if (auto info = MakeFontInfo(dir.filePath(f)))
            m_entries.push_back(*info);
    }
}

void txtFontList::ScanFontFolderOnFirstUse(const QString& folder) {
    const std::lock_guard lock(m_pendingMutex);
    m_entries.clear();
    m_pendingFolder = folder;
}

void txtFontList::ScanPendingFolder() const {
    const std::lock_guard lock(m_pendingMutex);
    if (m_pendingFolder.isEmpty())
        return;
    // The exchange empties the pending name before the scan starts, so the folder is scanned once;
    // a thread waiting for the mutex then finds no name and returns.
    AddFolder(std::exchange(m_pendingFolder, QString()), false);
}

void txtFontList::ClearFontList() {
    const std::lock_guard lock(m_pendingMutex);
    m_pendingFolder.clear();
    m_entries.clear();
}

const std::vector<txtTolvaneFontInfo>& txtFontList::Entries() const {
    ScanPendingFolder();
    return m_entries;
}

std::unique_ptr<txtTolvaneFontInfo> txtFontList::MakeFontInfo(const QString& path) {
    if (path.isEmpty())
        return nullptr;
    txtTolvaneFont font(path, txtTolvaneFont::Parts::InfoOnly);
    if (font.IsFailed())
        return nullptr;
    auto info = std::make_unique<txtTolvaneFontInfo>();
    info->name = font.Name();
    info->kind = font.Fields().kind;
    info->path = path;
    return info;
}

QString txtFontList::FindFontPath(const QString& name) const {
    if (name.isEmpty())
        return {};
    for (const txtTolvaneFontInfo& e : Entries())
        if (e.name == name)
            return e.path;
    return {};
}

std::unique_ptr<txtFont> txtFontList::OpenFont(const QString& name, double height) const {
    if (height <= 0.0 || name.isEmpty())
        return nullptr;
    const QString path = FindFontPath(name);
    if (path.isEmpty())
        return nullptr;
    auto font = std::make_unique<txtTolvaneFont>(path, txtTolvaneFont::Parts::InfoAndGlyphs);
    if (font->IsFailed())
        return nullptr;
    return font;
}

txtFontList& GetAppFontList() {
    static txtFontList list;
    return list;
}
