#pragma once
// A file replaced whole or not at all.  The bytes go to a temporary file beside the target:
// unnamed where the file system allows (a killed save leaves nothing), else named so that the
// program knows its own (".gravix-save-<pid>-XXXXXX.tmp"), and locked while it is written;
// Commit flushes it to disk, names it so and renames it over the target.  A target that is not a
// regular file (a device such as a serial port or /dev/full, a pipe) cannot be replaced and is
// written directly.  Every failure keeps the system's reason ("No space left on device",
// "Permission denied", "Read-only file system") for the caller's message.
//
// A save that was killed leaves its temporary behind; utRemoveStaleSaveFiles, called whenever
// the program saves into or opens from a folder, removes those no running save holds.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <string_view>

class utAtomicFile {
public:
    explicit utAtomicFile(const QString& target);
    ~utAtomicFile(); // discards what was not committed
    utAtomicFile(const utAtomicFile&) = delete;
    utAtomicFile& operator=(const utAtomicFile&) = delete;

    // Creates the temporary (or opens a device); false with the reason in ErrorText.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    // Writes all the bytes; false with the reason once any write failed.
    bool Write(std::string_view bytes);
    // Asks the system to start putting what has been written so far on disk, without waiting:
    // a writer calls it now and then, so that the disk works while the rest is being made and
    // Commit's flush has less left to wait for.  Nothing for a device or pipe.
    void StartWriteBack();
    // Flushes the temporary to disk and gives it the target's name; false with the reason (the
    // target is then as it was, and the temporary removed).  The flush can take a while for a large
    // file: `keepGoing` (may be empty) is asked once it is done, before the target is touched, and
    // answering false discards the temporary as Discard does, without a reason (WasCancelled).
    bool Commit(const std::function<bool()>& keepGoing = {});
    bool WasCancelled() const { return m_cancelled; }
    // Removes the temporary; the target stays as it was.
    void Discard();

    bool HasFailed() const { return !m_error.isEmpty(); }
    const QString& ErrorText() const { return m_error; }
    const QString& TargetPath() const { return m_target; }
    // The temporary's name (given to an unnamed one at Commit), or the target itself for a device.
    const QString& WrittenPath() const { return m_written; }
    // The descriptor of the file being written, for writers of their own (-1 when not open).
    int Descriptor() const { return m_fd; }

private:
    bool Fail(int error);

    QString m_target;
    QString m_written;
    QString m_error;
    int m_fd = -1;
    bool m_direct = false;
    bool m_cancelled = false; // Commit's keepGoing said stop
    bool m_unnamed = false;   // an O_TMPFILE file, named only at Commit
};

// True for a name utAtomicFile gives its temporaries.
bool utIsSaveFileName(const QString& fileName);

// Removes the temporaries of killed saves from `folder`: files named as utAtomicFile names them
// that no process holds locked and whose writer is gone (its process no longer runs, or the file
// is older than this process).  Returns how many were removed.
int utRemoveStaleSaveFiles(const QString& folder);

// The names in `folder` that begin with `prefix`, hidden ones too, read straight from the
// directory: the sweeps of stale temporaries run at every open and save, and a name filter made
// QDir compile a pattern and look at every entry each time.  Empty for a folder that cannot be
// read.
QStringList utFolderNamesStartingWith(const QString& folder, std::string_view prefix);

// The system's text for an errno value ("No space left on device").
QString utErrnoText(int error);
