#pragma once
// The post-processors of the post-processor folder, loaded once per process at start-up and
// sorted by name, with the selection the saver remembers in the settings (section "Toolpaths":
// "DefaultPP_Index" and "DefaultPP_Name").
#include "machining/mcPostPInfo.h"

#include <QString>
#include <functional>
#include <vector>

class mcConfigPostProcessor;
class utDiagnosticSink;

class mcPostProcessorList {
public:
    using Filter = std::function<bool(const mcConfigPostProcessor&)>;

    // The process-wide list.
    static mcPostProcessorList& Instance();

    // Loads every "*.pp" file of `folder` (the post-processor folder when empty) that reads
    // without error and that the filter (when given) accepts; a second definition with a name
    // already listed is reported and skipped.  True at once when the list holds entries; false
    // with a message when the folder holds no definition.
    // Faults go to `diagnostics` (not owned; null: only logged).
    bool LoadPostProcessorList(const Filter& filter, const QString& folder, utDiagnosticSink* diagnostics);
    void Clear();

    const std::vector<mcPostPInfo>& GetEntries() const { return m_entries; }
    int GetCount() const { return int(m_entries.size()); }
    int GetSelectedIndex() const { return m_selectedIndex; }
    // A choice: from then on SelectDefaultForJob keeps it.
    void SetSelectedIndex(int index) {
        m_selectedIndex = index;
        m_chosen = true;
    }
    // Until a post has been chosen (here or in an earlier session, as the settings remember), the
    // selection follows the job: the first post whose output is in the job's units.
    void SelectDefaultForJob(bool jobInMM);
    // The entry at the selected index, or null when it is outside the list.
    const mcPostPInfo* GetSelectedPost() const;
    // The index of the entry with that definition path, or -1.
    int FindByDefinitionPath(const QString& path) const;
    // Writes the selection to the settings.
    void SaveSelection() const;

private:
    std::vector<mcPostPInfo> m_entries;
    int m_selectedIndex = 0;
    bool m_chosen = false;
};

inline constexpr const char* kToolpathsSection = "Toolpaths";
