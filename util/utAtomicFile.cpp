#include "util/utAtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kSaveFilePrefix = ".gravix-save-";
constexpr const char* kSaveFileSuffix = ".tmp";

// The name's process id, or 0 when the name is not one of ours.
pid_t SaveFileOwner(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\.gravix-save-(\\d+)-[A-Za-z0-9]{6}\\.tmp$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? pid_t(match.captured(1).toLong()) : 0;
}

// When this process started (seconds since the epoch), from the kernel's record: a temporary
// older than that cannot be one of this process's saves.
time_t ProcessStartTime() {
    static const time_t start = [] {
        const time_t now = std::time(nullptr);
        FILE* stat = std::fopen("/proc/self/stat", "r");
        if (!stat)
            return now;
        char buffer[1024] = {};
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
        std::fclose(stat);
        buffer[n] = '\0';
        // Field 22 (start time in clock ticks after boot) counts from the ')' closing field 2.
        const char* at = std::strrchr(buffer, ')');
        for (int field = 2; at && field < 22; ++field)
            at = std::strchr(at + 1, ' ');
        if (!at)
            return now;
        const double ticks = std::strtod(at + 1, nullptr);
        struct timespec sinceBoot {};
        if (clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
            return now;
        const double ageSeconds = double(sinceBoot.tv_sec) - ticks / double(sysconf(_SC_CLK_TCK));
        return now - time_t(ageSeconds > 0 ? ageSeconds : 0);
    }();
    return start;
}

bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

mode_t ModeForReplacement(const struct stat* existing) {
    if (existing)
        return existing->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString SaveFilePattern(const QString& folder) {
    return folder + QStringLiteral("/") + QString::fromLatin1(kSaveFilePrefix) + QString::number(::getpid()) +
           QStringLiteral("-XXXXXX") + QString::fromLatin1(kSaveFileSuffix);
}

// A name of the pattern's form for an unnamed temporary's moment between link and rename.
QString NewSaveFileName(const QString& folder) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = SaveFilePattern(folder);
    const qsizetype at = name.lastIndexOf(QStringLiteral("XXXXXX"));
    for (qsizetype i = 0; i < 6; ++i)
        name[at + i] = QLatin1Char(kLetters[size_t(QRandomGenerator::global()->bounded(62))]);
    return name;
}

bool SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
} // namespace

QString utErrnoText(int error) {
    char buffer[256] = {};
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

bool utIsSaveFileName(const QString& fileName) {
    return SaveFileOwner(fileName) != 0;
}

QStringList utFolderNamesStartingWith(const QString& folder, std::string_view prefix) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).starts_with(prefix))
            names.push_back(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return names;
}

int utRemoveStaleSaveFiles(const QString& folder) {
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : utFolderNamesStartingWith(folder, kSaveFilePrefix)) {
        const pid_t owner = SaveFileOwner(name);
        if (owner == 0)
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat info {};
        // A save in progress holds its lock until the temporary has the target's name.
        const bool unheld =
            ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool writerGone =
            owner == ::getpid() || !ProcessRuns(owner) || info.st_mtime < ProcessStartTime();
        if (unheld && writerGone && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

utAtomicFile::utAtomicFile(const QString& target) : m_target(QFileInfo(target).absoluteFilePath()) {
    // A link is kept: the file it points to is the one replaced.
    const QFileInfo info(m_target);
    if (info.isSymLink())
        m_target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

utAtomicFile::~utAtomicFile() {
    Discard();
}

bool utAtomicFile::Fail(int error) {
    if (m_error.isEmpty())
        m_error = utErrnoText(error);
    return false;
}

bool utAtomicFile::Open() {
    Discard();
    m_error.clear();
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return Fail(EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe: written in place, never replaced by a regular file.
        m_fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0)
            return Fail(errno);
        m_direct = true;
        m_written = m_target;
        return true;
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    utRemoveStaleSaveFiles(folder);
    const mode_t mode = ModeForReplacement(exists ? &existing : nullptr);
    // Unnamed where the file system allows it: a save killed before Commit then leaves nothing.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (m_fd >= 0) {
        m_unnamed = true;
        m_written = NewSaveFileName(folder);
    } else {
        QByteArray name = QFile::encodeName(SaveFilePattern(folder));
        m_fd = ::mkostemps(name.data(), int(std::strlen(kSaveFileSuffix)), O_CLOEXEC);
        if (m_fd < 0)
            return Fail(errno);
        m_written = QFile::decodeName(name);
    }
    ::fchmod(m_fd, mode);
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    return true;
}

bool utAtomicFile::Write(std::string_view bytes) {
    if (m_fd < 0)
        return Fail(EBADF);
    if (HasFailed())
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

void utAtomicFile::StartWriteBack() {
    // Only starts the write-back: any error shows at Commit's fsync.
    if (m_fd >= 0 && !m_direct)
        (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool utAtomicFile::Commit(const std::function<bool()>& keepGoing) {
    if (m_fd < 0)
        return Fail(EBADF);
    if (HasFailed()) {
        Discard();
        return false;
    }
    if (m_direct) {
        // Devices and pipes may not take fsync; their write errors came with the writes.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return Fail(errno);
        return true;
    }
    // The bytes must be on disk before the file takes the target's name, and the lock is held
    // until then so that no other instance takes the temporary for a killed save's.
    if (::fsync(m_fd) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    if (keepGoing && !keepGoing()) {
        m_cancelled = true;
        Discard();
        return false;
    }
    if (m_unnamed) {
        // Named for the moment between link and rename (a kill there leaves a file that
        // utRemoveStaleSaveFiles knows); link cannot replace the target itself.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(m_written).constData(),
                     AT_SYMLINK_FOLLOW) != 0) {
            Fail(errno);
            Discard();
            return false;
        }
        m_unnamed = false;
    }
    if (::rename(QFile::encodeName(m_written).constData(), QFile::encodeName(m_target).constData()) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    m_written.clear();
    ::close(fd);
    SyncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void utAtomicFile::Discard() {
    if (m_fd >= 0) {
        if (!m_direct && !m_unnamed)
            ::unlink(QFile::encodeName(m_written).constData());
        ::close(m_fd);
    }
    m_fd = -1;
    m_direct = false;
    m_unnamed = false;
    m_written.clear();
}
