#pragma once
// The single-line fonts the program offers: one entry (name, kind, path) per readable ".zfont"
// file of a folder, in the order of the file names (ignoring case).  Unreadable and foreign
// files are skipped.  Fonts are opened by their stored name (exact, case-sensitive); with two
// files of one name, the one whose file name sorts first wins.
#include "text/txtAutoLayoutData.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

struct txtTolvaneFontInfo {
    QString name;
    int32_t kind = 0;
    QString path;
};

class txtFontList : public txtSingleLineFontSource {
public:
    // False for an empty folder name; unless appending, the list is emptied first.
    bool ScanFontFolder(const QString& folder, bool append);
    // Empties the list, which becomes `folder`'s fonts when it is first asked for: reading a
    // font's name opens its compound file, and the program's start need not pay for that.
    void ScanFontFolderOnFirstUse(const QString& folder);
    // The entry for a file, or none when it cannot be read as a font.
    static std::unique_ptr<txtTolvaneFontInfo> MakeFontInfo(const QString& path);
    QString FindFontPath(const QString& name) const;
    // A font with its glyphs, or null (no name, height <= 0, unknown name, unreadable file).
    // The font keeps the height and scale stored in its file.
    std::unique_ptr<txtFont> OpenFont(const QString& name, double height) const override;
    void ClearFontList();
    const std::vector<txtTolvaneFontInfo>& Entries() const;

private:
    // Scans the folder left for the first use, if any (from any thread, once).
    void ScanPendingFolder() const;
    // The fonts of `folder` after (or, unless appending, instead of) the entries; the caller
    // holds the mutex.
    void AddFolder(const QString& folder, bool append) const;

    mutable std::vector<txtTolvaneFontInfo> m_entries;
    mutable QString m_pendingFolder;
    mutable std::mutex m_pendingMutex;
};

// The application's list of the program folder's fonts, read when first asked for.
txtFontList& GetAppFontList();
