#pragma once
// A folder for the files a child program reads and writes: made fresh under the system's
// temporary folder, open to this user only (mode 0700), and removed with everything in it when
// the object ends.
//
// A child is never handed a path the user chose: the input is copied in under a plain name the
// program fixes, and the child writes its results under such names too.  No byte of a file's
// name then reaches a command line, an option, or a script or PostScript string a converter
// builds from its arguments.
#include <QString>
#include <QTemporaryDir>

// Where the folder is made.
enum class utWorkFolderPlace {
    // In the system's temporary folder (TMPDIR), whatever its path.
    Temporary,
    // There when its path holds only letters, digits, "/", ".", "_" and "-", else in /tmp: for a
    // child that writes the folder's path into a script or a PostScript string.
    PlainTemporary,
};

class utPrivateWorkFolder {
public:
    explicit utPrivateWorkFolder(utWorkFolderPlace place = utWorkFolderPlace::Temporary);
    utPrivateWorkFolder(const utPrivateWorkFolder&) = delete;
    utPrivateWorkFolder& operator=(const utPrivateWorkFolder&) = delete;

    // False when the folder could not be made (the reason in ErrorText).
    bool IsValid() const { return m_folder.isValid(); }
    QString Path() const { return m_folder.path(); }
    // The path of the program's own plain `name` inside the folder (see IsPlainName).
    QString FilePath(const QString& name) const;
    // Copies the file at `source` in as `name`: the copy's path, or empty with the reason in
    // ErrorText.
    QString CopyIn(const QString& source, const QString& name);
    const QString& ErrorText() const { return m_error; }

    // Letters, digits, "_", "-" and "." only, not starting with "-" or ".": a name no program
    // reads as an option, a path or a quote.
    static bool IsPlainName(const QString& name);
    // An absolute path of letters, digits, "/", "_", "-" and "." only, with no ".." in it.
    static bool IsPlainPath(const QString& path);

private:
    QTemporaryDir m_folder;
    QString m_error;
};
