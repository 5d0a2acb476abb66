/*
 * Builds the list of post-processors from the definition files of one folder and keeps track of
 * the selected one. Loading takes the remembered selection from the settings, reads the files,
 * drops repeated names, sorts, and only then settles the index, because it counts positions in the
 * sorted list. Afterwards the selection can follow the job's units until a choice is made, and
 * saving it writes what a later load starts from.
 */
#include "machining/mcPostProcessorList.h"

#include "machining/mcConfigPostProcessor.h"
#include "machining/mcSaverTexts.h"
#include "util/utAppFolders.h"
#include "util/utDiagnostics.h"
#include "util/utDirRead.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"

#include <QFileInfo>
#include <algorithm>

mcPostProcessorList& mcPostProcessorList::Instance() {
    static mcPostProcessorList list;
    return list;
}

// Also lets the next LoadPostProcessorList read the folder again, as that does nothing while
// entries exist. The settings are not touched, so a remembered choice comes back with that load.
void mcPostProcessorList::Clear() {
    m_entries.clear();
    m_selectedIndex = 0;
    m_chosen = false;
}

const mcPostPInfo* mcPostProcessorList::GetSelectedPost() const {
    // SetSelectedIndex stores any number, even the -1 of a failed search, so the range is tested
    // here. The pointer leads into the vector and must not be kept past Clear.
    if (m_selectedIndex < 0 || m_selectedIndex >= int(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(m_selectedIndex)];
}

int mcPostProcessorList::FindByDefinitionPath(const QString& path) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].definitionPath == path)
            return int(i);
    return -1;
}

// The name is saved beside the index because positions shift: a new definition that sorts first
// makes index 2 another post, while the name still finds the right one.
void mcPostProcessorList::SaveSelection() const {
    const QString section = QString::fromLatin1(kToolpathsSection);
    utWriteProfileInt(section, QStringLiteral("DefaultPP_Index"), m_selectedIndex);
    if (const mcPostPInfo* post = GetSelectedPost())
        utWriteProfileString(section, QStringLiteral("DefaultPP_Name"), post->name);
}

bool mcPostProcessorList::LoadPostProcessorList(const Filter& filter, const QString& folder,
                                                utDiagnosticSink* diagnostics) {
    utDiagnosticSink& sink = utSinkOrLog(diagnostics);
    if (!m_entries.empty())
        return true;
    const QString section = QString::fromLatin1(kToolpathsSection);
    m_selectedIndex = utGetProfileInt(section, QStringLiteral("DefaultPP_Index"), 0);
    m_chosen = utProfileStringExists(section, QStringLiteral("DefaultPP_Index")) ||
               utProfileStringExists(section, QStringLiteral("DefaultPP_Name"));
    const QString postFolder = folder.isEmpty() ? utGetPostPFolder() : folder;

    utDirRead reader;
    reader.SetFolder(postFolder, false);
    reader.ReadFiles(QStringLiteral("*.pp"), true, false);
    // Gives a fixed order, so which of two definitions with one name is kept does not depend on
    // the directory's order.
    reader.SortEntries(utDirRead::kSortAlpha, false);
    // Only a folder without definitions answers false. Where files exist but none is accepted, the
    // result is true with an empty list.
    if (reader.GetFileCount() == 0) {
        sink.Report({"TextNoPostProcessors",
                     {postFolder},
                     mcSaverText(kTextNoPostProcessors).arg(utHtmlEscape(postFolder)),
                     MB_OK | MB_ICONSTOP});
        return false;
    }
    for (unsigned i = 1; i <= reader.GetFileCount(); ++i) {
        const QString path = reader.GetFile(i).path;
        // Only the definition is read: no length is converted, so the job's units do not matter.
        mcConfigPostProcessor post(path, nullptr, diagnostics, utJobContext::Millimetres());
        if (post.LoadFailed() || (filter && !filter(post)))
            continue;
        const QString name = post.GetPostName();
        // "Router" and "ROUTER" count as one name, so the search for the remembered name below can
        // stop at its first match.
        const auto same = std::find_if(m_entries.begin(), m_entries.end(), [&](const mcPostPInfo& entry) {
            return entry.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != m_entries.end()) {
            sink.Report({"TextDuplicatePostName",
                         {name, same->definitionPath, path},
                         mcSaverText(kTextDuplicatePostName)
                             .arg(utHtmlEscape(name), utHtmlEscape(same->definitionPath), utHtmlEscape(path)),
                         MB_OK | MB_ICONEXCLAMATION});
            continue;
        }
        mcPostPInfo entry;
        entry.name = name;
        entry.extension = post.GetFileExtension();
        entry.fileName = QFileInfo(path).completeBaseName();
        entry.definitionPath = path;
        entry.toolChange = post.SupportsFeature(kFeatureToolChange);
        entry.arcs = post.SupportsFeature(kFeatureArcs);
        entry.printDirect = post.SupportsFeature(kFeaturePrintDirect);
        entry.wrapX = post.SupportsFeature(kFeatureWrapX);
        entry.wrapY = post.SupportsFeature(kFeatureWrapY);
        entry.directOutput = post.SupportsFeature(kFeatureDirectOutput);
        entry.directOutputText = post.GetDirectOutput();
        entry.runProgram = post.SupportsFeature(kFeatureRunProgramAfter);
        entry.runProgramText = post.GetRunExeAfter();
        entry.tapeSplitting = post.SupportsFeature(kFeatureTapeSplitting);
        entry.outputInMM = post.IsOutputInMM();
        m_entries.push_back(std::move(entry));
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const mcPostPInfo& a, const mcPostPInfo& b) { return a.name < b.name; });
    const QString nameKey = QStringLiteral("DefaultPP_Name");
    // The stored name overrides the index read above, which stays in force when no entry has that
    // name.
    if (utProfileStringExists(section, nameKey)) {
        const QString selected = utGetProfileString(section, nameKey, QString());
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].name.compare(selected, Qt::CaseInsensitive) == 0) {
                m_selectedIndex = int(i);
                break;
            }
    }
    // A remembered index of 5 with three entries left falls back to 0.
    if (m_selectedIndex < 0 || m_selectedIndex >= int(m_entries.size()))
        m_selectedIndex = 0;
    return true;
}

void mcPostProcessorList::SelectDefaultForJob(bool jobInMM) {
    if (m_chosen)
        return;
    const mcPostPInfo* selected = GetSelectedPost();
    // A selected post that already fits the job stays, even when an earlier entry fits too.
    if (selected && selected->outputInMM == jobInMM)
        return;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].outputInMM == jobInMM) {
            // m_chosen stays false, so the next job can move the selection again.
            m_selectedIndex = int(i);
            return;
        }
}
