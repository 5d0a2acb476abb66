/*
 * Lists a folder tree's pictures as two parallel arrays, a shown name and a path, which the
 * lookups index. Load fills them once, the root folder first and then the sub-folders in order of
 * their paths; an entry with an empty path is not a texture. The lookups turn names and stored
 * indexes into entries, falling back to index 2 or the solid colour.
 */
#include "app/document/TolvaneTextureList.h"

#include "util/utDiagnostics.h"
#include "util/utNameLookup.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr const char* kSolidColourEntry = "Use Solid Color";
constexpr const char* kNoTexturesText = "<h2><font color='maroon'>ERROR</font></h2>\n\nNo shading textures "
                                        "were loaded from path ...\n\n<b>%1</b>\n\n"
                                        "Reinstalling the application should resolve this problem";
// Index 0 is the solid colour and, when the root folder holds no pictures itself, 1 is a heading,
// which makes 2 the first texture.
constexpr int kFirstTextureIndex = 2;

bool ByNameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// A folder's name as a heading: leading digits and underscores dropped ("01_Woods" is "Woods").
QString HeadingOf(const QString& folder) {
    QString name = QFileInfo(folder).fileName();
    qsizetype skip = 0;
    while (skip < name.size() && (name[skip] == QLatin1Char('_') || name[skip].isDigit()))
        ++skip;
    return name.mid(skip);
}
} // namespace

bool TolvaneTextureList::Load(const QString& rootFolder, utDiagnosticSink& sink) {
    if (!names.isEmpty())
        return true;
    names << QString::fromLatin1(kSolidColourEntry);
    paths << QString();
    const QString rootName = QFileInfo(rootFolder).fileName();
    QStringList folders{rootFolder};
    QDirIterator below(rootFolder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (below.hasNext())
        folders << below.next();
    // Sorting starts after the root, which stays first so that its own files come before any
    // heading.
    std::stable_sort(folders.begin() + 1, folders.end(), ByNameIgnoringCase);
    const QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("*.tif"),
                               QStringLiteral("*.tiff")};
    for (const QString& folder : folders) {
        QDir dir(folder);
        dir.setNameFilters(patterns);
        dir.setFilter(QDir::Files);
        QStringList files = dir.entryList();
        if (files.isEmpty())
            continue;
        std::stable_sort(files.begin(), files.end(), ByNameIgnoringCase);
        QString indent;
        const QString heading = HeadingOf(folder);
        // A sub-folder whose heading equals the root's name adds no heading, and its files are not
        // indented.
        if (folder != rootFolder && heading.compare(rootName, Qt::CaseInsensitive) != 0) {
            names << heading;
            paths << QString();
            indent = QString::fromLatin1(kIndent);
        }
        for (const QString& file : files) {
            names << indent + QFileInfo(file).completeBaseName();
            paths << dir.filePath(file);
        }
    }
    // The solid colour entry accounts for one, so a second means at least one picture was found.
    if (names.size() >= 2)
        return true;
    const QString text = QString::fromLatin1(kNoTexturesText).arg(rootFolder.toHtmlEscaped());
    sink.Report({"NoShadingTextures", {rootFolder}, text, MB_OK});
    return false;
}

QString TolvaneTextureList::PathOf(int index) const {
    return index > 0 && index < paths.size() ? paths[index] : QString();
}

int TolvaneTextureList::Find(const QString& name) const {
    return utFindTrimmedNoCase(names, name);
}

int TolvaneTextureList::FindOrDefault(const QString& name) const {
    if (name.trimmed().isEmpty())
        return 0;
    // The 2 is not checked against the list here; PathOf gives an empty path if it lies outside.
    const int found = Find(name);
    return found < 0 ? kFirstTextureIndex : found;
}

int TolvaneTextureList::ValidIndex(int index) const {
    if (index >= 0 && index < Count())
        return index;
    // With 5 entries index 9 becomes 2; with only the solid colour entry it becomes 0.
    return kFirstTextureIndex < Count() ? kFirstTextureIndex : 0;
}
