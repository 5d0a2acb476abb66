#pragma once
#include <QString>
#include <QStringList>

class utDiagnosticSink;

// The textures of a folder and its sub-folders: display names and file paths in parallel.  Entry 0
// is "Use Solid Color"; a sub-folder's textures follow a heading (its name without leading digits
// and "_", no path) and are indented by three spaces; the folder's own files have neither.
struct TolvaneTextureList {
    QStringList names;
    QStringList paths;

    static constexpr const char* kIndent = "   ";
    // Built from the folder; fewer than two entries: message 791 naming the folder, and false.
    bool Load(const QString& rootFolder, utDiagnosticSink& sink);
    int Count() const { return int(names.size()); }
    // Empty for entry 0, a heading and an index outside the list.
    QString PathOf(int index) const;
    // Names compared trimmed and without regard to case: the first match, -1 for none or an empty
    // name.  ...OrDefault: 0 for an empty name, 2 for no match.
    int Find(const QString& name) const;
    int FindOrDefault(const QString& name) const;
    // A stored index: itself inside the list, else the first texture (2), or the solid colour
    // (0) while the list has no texture.
    int ValidIndex(int index) const;
};
