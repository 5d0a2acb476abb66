/*
 * Makes a file type known to the desktop, or takes it away again, through three files in the
 * user's XDG folders: a MIME package, a launcher and the associations in mimeapps.list.
 * RegisterFileType writes them in that order, so that no association is made before its launcher
 * exists; UnregisterFileType goes the other way. Each step answers a WriteOutcome, Outcome folds
 * these into one result, and the desktop caches are updated only when that result reports a
 * change.
 */
#include "util/utFileTypeRegistration.h"

#include "util/utAtomicFile.h"
#include "util/utConsolePipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr int kCacheUpdateTimeoutMs = 10000;

// Registering and unregistering find the same file only through this name, so a change to
// utFileTypeEntryId would leave files written earlier behind.
QString MimePackagePath(const utFileType& type, const utXdgFolders& folders) {
    return folders.dataHome + QStringLiteral("/mime/packages/") + utFileTypeEntryId(type) +
           QStringLiteral(".xml");
}

QString DesktopFileName(const utFileType& type) {
    return utFileTypeEntryId(type) + QStringLiteral(".desktop");
}

QString DesktopPath(const utFileType& type, const utXdgFolders& folders) {
    return folders.dataHome + QStringLiteral("/applications/") + DesktopFileName(type);
}

QString MimeAppsPath(const utXdgFolders& folders) {
    return folders.configHome + QStringLiteral("/mimeapps.list");
}

// The characters toHtmlEscaped replaces (angle brackets, ampersand, double quote) have the same
// named entities in XML.
QString XmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// A desktop entry's string value: backslashes and line breaks escaped.
QString DesktopString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

QString MimePackageText(const utFileType& type) {
    QString glob = type.extension.startsWith(u'.') ? type.extension.mid(1) : type.extension;
    // One arg() call with all three texts fills the places in a single pass, so a "%2" inside one
    // of them stays as it is.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>%2</comment>\n"
                          "    <glob pattern=\"*.%3\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(XmlEscaped(type.mimeType), XmlEscaped(type.description), XmlEscaped(glob));
}

QString DesktopText(const utFileType& type, const QString& exec) {
    // exec arrives fully escaped from utDesktopExecValue; passing it through DesktopString again
    // would double its backslashes once more.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                       .arg(DesktopString(type.programName), exec);
    if (!type.iconPath.isEmpty() && QFileInfo(type.iconPath).isFile())
        text += QStringLiteral("Icon=%1\n").arg(DesktopString(type.iconPath));
    // The launcher opens the documents; the menus keep the installed entry.
    text += QStringLiteral("Terminal=false\nNoDisplay=true\nMimeType=%1;\n").arg(type.mimeType);
    return text;
}

bool ReadText(const QString& path, QString& text) {
    QFile file(path);
    // A missing file reads as empty text, so the first association can create mimeapps.list. One
    // that exists but does not open is a failure, which keeps AssociateLauncher from replacing the
    // user's associations with a list built from nothing.
    if (!file.exists()) {
        text.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// Written stands for any change on disk, a removal by RemoveIfPresent included.
enum class WriteOutcome { Unchanged, Written, Failed };

WriteOutcome WriteIfDifferent(const QString& path, const QString& text) {
    QString present;
    // ReadText succeeds on a missing file, so without isFile an empty text would count as already
    // written.
    if (QFileInfo(path).isFile() && ReadText(path, present) && present == text)
        return WriteOutcome::Unchanged;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return WriteOutcome::Failed;
    utAtomicFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.Open() || !file.Write(std::string_view(bytes.constData(), size_t(bytes.size()))) ||
        !file.Commit())
        return WriteOutcome::Failed;
    return WriteOutcome::Written;
}

WriteOutcome RemoveIfPresent(const QString& path) {
    if (!QFileInfo::exists(path))
        return WriteOutcome::Unchanged;
    return QFile::remove(path) ? WriteOutcome::Written : WriteOutcome::Failed;
}

// mimeapps.list as lines, edited one key of one section at a time.
class MimeAppsList {
public:
    explicit MimeAppsList(const QString& text) {
        m_lines = text.split(u'\n');
        // The final line break leaves an empty last part; it is dropped here and Text() puts it
        // back, so "a\nb\n" comes out unchanged and an empty text stays empty.
        if (!m_lines.isEmpty() && m_lines.back().isEmpty())
            m_lines.removeLast();
    }
    QString Text() const { return m_lines.isEmpty() ? QString() : m_lines.join(u'\n') + u'\n'; }

    // The desktop entries the key lists in the section.
    QStringList Values(const QString& section, const QString& key) const {
        const int line = FindKey(section, key);
        if (line < 0)
            return {};
        QStringList values = m_lines[line].mid(key.size() + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& value : values)
            value = value.trimmed();
        return values;
    }
    // Sets the key's list, or removes the key when the list is empty.
    void SetValues(const QString& section, const QString& key, const QStringList& values) {
        const int line = FindKey(section, key);
        if (values.isEmpty()) {
            if (line >= 0)
                m_lines.removeAt(line);
            return;
        }
        const QString text = key + u'=' + values.join(u';') + u';';
        if (line >= 0) {
            m_lines[line] = text;
            return;
        }
        int header = FindSection(section);
        if (header < 0) {
            if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
                m_lines << QString();
            m_lines << u'[' + section + u']';
            header = int(m_lines.size()) - 1;
        }
        // Right below the header the key is sure to be in its section, whatever lines follow.
        m_lines.insert(header + 1, text);
    }

private:
    int FindSection(const QString& section) const {
        const QString header = u'[' + section + u']';
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].trimmed() == header)
                return i;
        return -1;
    }
    int FindKey(const QString& section, const QString& key) const {
        const int header = FindSection(section);
        if (header < 0)
            return -1;
        // Stops at the next header: the same MIME type can be a key in both sections, and a hit in
        // the wrong one would edit the wrong list.
        for (int i = header + 1; i < m_lines.size() && !m_lines[i].trimmed().startsWith(u'['); ++i) {
            const QString& line = m_lines[i];
            const int equals = line.indexOf(u'=');
            if (equals > 0 && line.left(equals).trimmed() == key)
                return i;
        }
        return -1;
    }

    QStringList m_lines;
};

const QString kDefaultApplications = QStringLiteral("Default Applications");
const QString kAddedAssociations = QStringLiteral("Added Associations");

// The type's default application and association set to the launcher (on) or taken away (off).
WriteOutcome AssociateLauncher(const utFileType& type, const utXdgFolders& folders, bool on) {
    const QString path = MimeAppsPath(folders);
    QString text;
    if (!ReadText(path, text))
        return WriteOutcome::Failed;
    MimeAppsList list(text);
    const QString launcher = DesktopFileName(type);
    QStringList added = list.Values(kAddedAssociations, type.mimeType);
    // Taken out first in either case, so that prepending leaves the launcher once and in front:
    // with launcher b.desktop, "a.desktop;b.desktop" becomes "b.desktop;a.desktop".
    added.removeAll(launcher);
    QStringList defaults = list.Values(kDefaultApplications, type.mimeType);
    if (on) {
        added.prepend(launcher);
        // Former defaults are dropped here, and switching off does not bring them back; it removes
        // only the launcher's own name.
        defaults = {launcher};
    } else {
        defaults.removeAll(launcher);
    }
    list.SetValues(kAddedAssociations, type.mimeType, added);
    list.SetValues(kDefaultApplications, type.mimeType, defaults);
    // With no mimeapps.list and nothing to remove, both texts are empty; WriteIfDifferent would
    // then create an empty file and report a change.
    if (!on && list.Text() == text)
        return WriteOutcome::Unchanged;
    return WriteIfDifferent(path, list.Text());
}

// The desktop's caches of MIME types and launchers, where their tools are installed: without
// them the entries are still read, only later or more slowly.
void UpdateDesktopCaches(const utXdgFolders& folders) {
    const struct {
        const char* tool;
        QString folder;
    } updates[] = {{"update-mime-database", folders.dataHome + QStringLiteral("/mime")},
                   {"update-desktop-database", folders.dataHome + QStringLiteral("/applications")}};
    for (const auto& update : updates) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(update.tool));
        if (program.isEmpty() || !QFileInfo(update.folder).isDir())
            continue;
        PScriptShellProcessor run;
        // A cache is made again from the entries whenever lost: not worth a flush to disk.
        run.SetEnvironmentValue(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
        utConsoleLimits limits;
        limits.timeoutMs = kCacheUpdateTimeoutMs;
        // Neither a tool that does not start nor the answer of Wait reaches the caller: the
        // entries are already in place, so the result stands.
        if (run.Start(program, {update.folder}, limits) == 0)
            run.Wait();
    }
}

utFileTypeResult Outcome(std::initializer_list<WriteOutcome> steps) {
    bool changed = false;
    for (WriteOutcome step : steps) {
        // A failure outweighs changes made by other steps. Registered means only that something
        // changed, so UnregisterFileType answers it after removals too.
        if (step == WriteOutcome::Failed)
            return utFileTypeResult::Failed;
        changed = changed || step == WriteOutcome::Written;
    }
    return changed ? utFileTypeResult::Registered : utFileTypeResult::Unchanged;
}

bool Describable(const utFileType& type) {
    // The MIME type becomes a key in mimeapps.list and an item of the launcher's semicolon list,
    // so a line break, '=' or ';' in it would break the line apart. An empty id would leave the
    // files named just ".xml" and ".desktop".
    return !utFileTypeEntryId(type).isEmpty() && type.extension.size() > 1 && type.mimeType.contains(u'/') &&
           !type.mimeType.contains(u';') && !type.mimeType.contains(u'\n') && !type.mimeType.contains(u'=');
}

} // namespace

utXdgFolders utXdgFolders::FromEnvironment() {
    const QString home = QDir::homePath();
    utXdgFolders folders;
    folders.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as empty, which is not absolute, so unset and relative values both
    // fall back to the default below the home folder.
    if (!QDir::isAbsolutePath(folders.dataHome))
        folders.dataHome = home + QStringLiteral("/.local/share");
    folders.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(folders.configHome))
        folders.configHome = home + QStringLiteral("/.config");
    return folders;
}

QString utFileTypeEntryId(const utFileType& type) {
    // A run of other characters becomes one '-' between kept ones and nothing at either end:
    // "My.App..Job_" gives "my-app-job". Two progIds that differ only in case or punctuation share
    // an id, and so the same files.
    QString id;
    bool gap = false;
    for (const QChar c : type.progId) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            if (gap && !id.isEmpty())
                id += u'-';
            id += c.toLower();
            gap = false;
        } else {
            gap = true;
        }
    }
    return id;
}

QString utDesktopExecValue(const QString& programPath) {
    if (programPath.isEmpty() || programPath.contains(u'\n') || programPath.contains(u'\r'))
        return {};
    // The argument quoted: ", `, $ and \ take a backslash inside the quotes; a literal % is %%.
    QString quoted = QStringLiteral("\"");
    // The path /opt/a$b is first quoted as "/opt/a\$b" and DesktopString then makes it
    // "/opt/a\\$b"; a backslash in the path ends up as four. The desktop puts the document's path
    // in place of %f, which stands outside the quotes.
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += QStringLiteral("\" %f");
    // The string value's own escaping comes on top: each backslash doubled again.
    return DesktopString(quoted);
}

utFileTypeResult RegisterFileType(const utFileType& type, const utXdgFolders& folders) {
    // Worked out before anything is written, so a program path that cannot be used leaves the
    // folders untouched.
    const QString exec = type.withOpenCommand ? utDesktopExecValue(type.programPath) : QString();
    if (!Describable(type) || (type.withOpenCommand && exec.isEmpty()))
        return utFileTypeResult::Failed;
    const WriteOutcome mime = WriteIfDifferent(MimePackagePath(type, folders), MimePackageText(type));
    if (mime == WriteOutcome::Failed)
        return utFileTypeResult::Failed;
    WriteOutcome launcher = WriteOutcome::Unchanged, association = WriteOutcome::Unchanged;
    if (type.withOpenCommand) {
        launcher = WriteIfDifferent(DesktopPath(type, folders), DesktopText(type, exec));
        if (launcher == WriteOutcome::Failed)
            return utFileTypeResult::Failed;
        association = AssociateLauncher(type, folders, true);
    }
    const utFileTypeResult result = Outcome({mime, launcher, association});
    // Registering again with all files up to date starts no tool.
    if (result == utFileTypeResult::Registered)
        UpdateDesktopCaches(folders);
    return result;
}

utFileTypeResult UnregisterFileType(const utFileType& type, const utXdgFolders& folders) {
    if (!Describable(type))
        return utFileTypeResult::Failed;
    // All three steps run even if one fails, so as much as possible is taken away; withOpenCommand
    // plays no part.
    const WriteOutcome association = AssociateLauncher(type, folders, false);
    const WriteOutcome launcher = RemoveIfPresent(DesktopPath(type, folders));
    const WriteOutcome mime = RemoveIfPresent(MimePackagePath(type, folders));
    const utFileTypeResult result = Outcome({association, launcher, mime});
    if (result == utFileTypeResult::Registered)
        UpdateDesktopCaches(folders);
    return result;
}
