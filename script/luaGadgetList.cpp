/*
 * Builds the flat list behind the gadgets menu, in which a folder record is followed by the
 * records of its gadgets. Load empties the list, scans one or two root folders into it and then
 * cuts it to the limit; Scan reads each folder through ReadGadgetFiles and turns the files into
 * records with InitFromFile. Command ids are not stored: FindByCommandId counts the records that
 * are not folders, so the order of the entries must stay as it was when the ids were given out.
 */
#include "script/luaGadgetList.h"

#include "util/utDiagnostics.h"
#include "util/utDirRead.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {
const char* const kGadgetLuaPatterns[] = {"*.lua", "*.TolvaneGadget"};
const QString kTooManyGadgets =
    QStringLiteral("Only the first %1 gadgets are in the Gadgets menu; %2 more were left out.");

// Without a "/" lastIndexOf gives -1, so the whole text is returned.
QString LastPathWord(const QString& path) {
    const QString trimmed = utDirRead::StripTrailingSeparators(path);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// Leading "_" and digits only order the submenus; they are not shown.
QString FolderDisplayWord(const QString& folderPath) {
    const QString word = LastPathWord(folderPath);
    // "01_Shapes" becomes "Shapes"; a word made of digits and underscores alone becomes empty.
    qsizetype first = 0;
    while (first < word.size() && (word[first] == u'_' || (word[first] >= u'0' && word[first] <= u'9')))
        ++first;
    return word.mid(first);
}

bool IsLuaGadget(const QString& fileName) {
    return std::any_of(
        std::begin(kGadgetLuaPatterns), std::end(kGadgetLuaPatterns),
        [&](const char* pattern) { return utDirRead::MatchesPattern(fileName, QLatin1String(pattern)); });
}

// A batch file is also marked as a program; for a Lua gadget the three flags stay false.
struct GadgetFile {
    QString path;
    bool isProgram = false;
    bool isBatch = false;
    bool wait = false;
};

// The gadgets of one folder (not the folders below it), sorted by name without regard to case.
std::vector<GadgetFile> ReadGadgetFiles(const QString& folder, const luaGadgetScanOptions& options) {
    utDirRead reader;
    reader.SetFolder(folder, false);
    for (const char* pattern : kGadgetLuaPatterns)
        reader.ReadFiles(QLatin1String(pattern), true, false);
    if (options.includePrograms)
        reader.ReadFiles(QStringLiteral("*"), true, false); // shell scripts and executables
    // Brings the two entries of one path together; the duplicate test below compares with the last
    // kept file only.
    reader.SortEntries(utDirRead::kSortAlpha, false);

    std::vector<GadgetFile> files;
    // The reader's files and folders are numbered from 1.
    for (unsigned i = 1; i <= reader.GetFileCount(); ++i) {
        const QString& path = reader.GetFile(i).path;
        if (!files.empty() && files.back().path == path)
            continue; // a script matched by its pattern and by "*"
        const QFileInfo info(path);
        const QString name = info.fileName();
        GadgetFile file{path};
        if (options.includePrograms && !IsLuaGadget(name)) {
            const QString lowerName = name.toLower();
            // A name of just ".sh" is not a batch file. Others with that ending count as programs
            // even without execute permission, which is asked only of the remaining files.
            file.isBatch = lowerName.size() > 3 && lowerName.endsWith(QLatin1String(".sh"));
            file.isProgram = file.isBatch || info.isExecutable();
            if (!file.isProgram)
                continue;
            // "build-wait.sh" and an executable "render-wait.bin" both set wait; for the second
            // the extension is taken off before the ending is compared.
            file.wait = lowerName.endsWith(QLatin1String("-wait.sh")) ||
                        (!file.isBatch && info.completeBaseName().toLower().endsWith(QLatin1String("-wait")));
        } else if (!IsLuaGadget(name)) {
            continue;
        }
        files.push_back(file);
    }
    return files;
}
} // namespace

void luaScriptInfo::InitFromFile(const QString& filePath, bool folder, bool program, bool waitForIt,
                                 bool batch) {
    path = filePath;
    isFolder = folder;
    isProgram = program;
    wait = waitForIt;
    isBatch = batch;
    // "Draw_Box-wait.sh" becomes "Draw_Box-wait" here, then "Draw Box-wait", and is cut to "Draw
    // Box" below.
    name = QFileInfo(LastPathWord(filePath)).completeBaseName();
    name.replace(u'_', u' ');
    const qsizetype marker = name.toLower().indexOf(QLatin1String("-wait"));
    // A marker at position 0 is left alone, as cutting there would leave an empty name.
    if (marker >= 1)
        name.truncate(marker);
}

bool luaGadgetList::Load(const QString& folder, const QString& secondFolder,
                         const luaGadgetScanOptions& options, utDiagnosticSink* sink) {
    // Comes before the test for an empty folder, so a refused load leaves an empty list and not
    // the previous one.
    Clear();
    if (folder.isEmpty())
        return false;
    m_folder = folder;
    Scan(folder, options);
    if (!secondFolder.isEmpty()) {
        m_secondFolder = secondFolder;
        Scan(secondFolder, options);
    }
    // Runs after both scans because the limit holds for the two folders together; gadgets of the
    // second are the first to go.
    DropGadgetsBeyondLimit(sink);
    return true;
}

bool luaGadgetList::Scan(const QString& folder, const luaGadgetScanOptions& options) {
    utDirRead folders;
    folders.SetFolder(folder, true);
    folders.SortFolders();
    const QString rootWord = LastPathWord(folder);
    for (unsigned i = 1; i <= folders.GetFolderCount(); ++i) {
        const QString& folderPath = folders.GetFolder(i).path;
        const std::vector<GadgetFile> files = ReadGadgetFiles(folderPath, options);
        if (files.empty())
            continue;
        const QString word = FolderDisplayWord(folderPath);
        // A folder whose display word equals the root's last word gets no submenu record, but its
        // gadgets are still added.
        if (QString::compare(word, rootWord, Qt::CaseInsensitive) != 0) {
            luaScriptInfo& record = m_entries.emplace_back();
            // For a folder record the path is only the display word, not a location on disk.
            record.InitFromFile(word, true, false, false, false);
        }
        for (const GadgetFile& file : files) {
            luaScriptInfo& record = m_entries.emplace_back();
            record.InitFromFile(file.path, false, file.isProgram, file.wait, file.isBatch);
        }
    }
    return true;
}

void luaGadgetList::Clear() {
    m_entries.clear();
    m_folder.clear();
    m_secondFolder.clear();
}

// With firstId 100 and the entries folder, A, B, id 100 gives A and 101 gives B. An id below
// firstId, or at firstId plus CommandCount() or above, gives null.
const luaScriptInfo* luaGadgetList::FindByCommandId(int firstId, int commandId) const {
    int id = firstId;
    for (const luaScriptInfo& record : m_entries) {
        if (record.isFolder)
            continue;
        if (id == commandId)
            return &record;
        ++id;
    }
    return nullptr;
}

int luaGadgetList::CommandCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const luaScriptInfo& r) { return !r.isFolder; }));
}

// More gadgets would take the ids of the machine commands that follow them.
void luaGadgetList::DropGadgetsBeyondLimit(utDiagnosticSink* sink) {
    const int found = CommandCount();
    if (found <= kMaxGadgets)
        return;
    std::vector<luaScriptInfo> kept;
    int commands = 0;
    for (luaScriptInfo& record : m_entries) {
        // Folder records are still kept once the limit is reached, so those left without gadgets
        // all gather at the end, where the loop below removes them. With a limit of 2, the entries
        // X, a, b, Y, c first become X, a, b, Y and then X, a, b.
        if (!record.isFolder && commands == kMaxGadgets)
            continue;
        commands += record.isFolder ? 0 : 1;
        kept.push_back(std::move(record));
    }
    // A submenu whose gadgets were all dropped.
    while (!kept.empty() && kept.back().isFolder)
        kept.pop_back();
    // The count in found was taken before this, so the report can still tell how many were
    // dropped.
    m_entries = std::move(kept);

    utDiagnostic diagnostic;
    diagnostic.messageId = "TooManyGadgets";
    diagnostic.arguments = {QString::number(kMaxGadgets), QString::number(found - kMaxGadgets)};
    diagnostic.text = kTooManyGadgets.arg(kMaxGadgets).arg(found - kMaxGadgets);
    utSinkOrLog(sink).Report(diagnostic);
}

luaScriptLimits luaGadgetScriptLimits(utProgressBar* cancel) {
    luaScriptLimits limits;
    // The largest 64-bit count is one that no run reaches in practice, so counting instructions
    // does not end a gadget. The caller's progress bar is passed on as given, null included.
    limits.maxInstructions = std::numeric_limits<int64_t>::max();
    limits.maxRunMilliseconds = 0;
    limits.maxInterpreterMilliseconds = 0;
    limits.maxPatternSteps = 0;
    limits.progress = cancel;
    return limits;
}
