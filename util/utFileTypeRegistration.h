#pragma once
// The program's document type in the user's desktop: a MIME type for the extension, a launcher
// that opens such files with the program, and that launcher as the type's default application,
// written the way xdg-mime and update-desktop-database do, in the user's own XDG folders (no root).
// Registering again changes nothing when every entry already says the same; unregistering takes
// back exactly what registering wrote and leaves every other entry alone.
#include <QString>

// Where the user's entries go: $XDG_DATA_HOME (~/.local/share) and $XDG_CONFIG_HOME (~/.config).
struct utXdgFolders {
    QString dataHome;
    QString configHome;

    static utXdgFolders FromEnvironment();
};

struct utFileType {
    QString extension;   // ".gvx"
    QString progId;      // "Gravix Pro.Document": names the entries made for the type
    QString description; // "Gravix Pro file": the MIME type's comment
    QString iconPath;    // the documents' icon; left out when no such file exists
    bool withOpenCommand = true;
    QString mimeType;    // "application/x-gravix-project": the desktop knows types by this name
    QString programPath; // what opens the files
    QString programName; // the launcher's name
};

enum class utFileTypeResult {
    Registered, // entries written or changed (the desktop's caches were brought up to date)
    Unchanged,  // every entry already said the same
    Failed,     // a folder or file could not be written, or the type cannot be described
};

// Registers the type; the first write that fails ends the registration.
utFileTypeResult RegisterFileType(const utFileType& type, const utXdgFolders& folders);
// Takes back what RegisterFileType wrote for the type; Unchanged when nothing was there.
utFileTypeResult UnregisterFileType(const utFileType& type, const utXdgFolders& folders);

// The names of the entries: "<id>.xml" in mime/packages and "<id>.desktop" in applications, the
// id made of the progId's letters and digits, lower case, words joined by '-'.
QString utFileTypeEntryId(const utFileType& type);
// A launcher's Exec value for the program: the path quoted and escaped as desktop entries want,
// then " %f".  Empty for a path no launcher can hold (a line break).
QString utDesktopExecValue(const QString& programPath);
