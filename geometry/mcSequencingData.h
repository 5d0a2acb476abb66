#pragma once
// The job's ordering options: which ordering strategies the optimiser tries, in the order it
// tries them, without duplicates.  A toolpath keeps them in its parameter list; the profile form
// keeps the user's last choice in its settings section.
//
// Keys (version 1): "_mcsdVersion", "_mcsdInMM" (written, not used on reading),
// "_mcsdSequenceOptions" (the options text), "_mcsdSequenceContourUUID".  Settings:
// "sequencingVersion", "sequencingInMM", "sequencingSequenceOptions".
// Options text: "V1|" then the count and "|", then each strategy followed by "|" ("V1|3|0|2|6|").
#include "platform/Guid.h"
#include "util/utJobContext.h"

#include <QString>
#include <cstddef>
#include <vector>

class utParameterObject;

// Ordering strategies, as the ordering page of the toolpath forms sets them.
enum mcSequenceType : int {
    kSequenceLeftToRight = 0,
    kSequenceBottomToTop = 2,
    kSequenceGrid = 6,
    kSequenceShortestPath = 8,
    // Keep the order in which the vectors were selected.
    kSequenceSelectionOrder = 10
};

class mcSequencingData {
public:
    static constexpr int kVersion = 1;
    // Stored strategies lie in this range; only the named ones are carried out.
    static constexpr int kMinSequenceType = 0;
    static constexpr int kMaxSequenceType = 10;
    // SetPreset's kinds: 0 left to right, 1 bottom to top, 2 grid, 4 all three.
    static constexpr int kPresetAll = 4;

    mcSequencingData() = default;
    mcSequencingData(const mcSequencingData& other) = default;
    // Clears, then takes the other's contour UUID and its strategies in order.
    mcSequencingData& operator=(const mcSequencingData& other);
    virtual ~mcSequencingData();

    int GetSequenceTypeCount() const { return int(m_types.size()); }
    int GetSequenceType(int index) const { return m_types.at(std::size_t(index)); }
    const std::vector<int>& SequenceTypes() const { return m_types; }
    bool HasSequenceType(int type) const;
    // Appended in the order the strategies are tried; a type already listed is not added twice.
    void AddSequenceType(int type);
    void ClearSequenceTypes() { m_types.clear(); }

    // Empties the list and sets SequenceContourUUID to nil.
    void Clear();
    // Appends the type when on and absent, removes it when off and present.
    void SetSequenceType(int type, bool on);
    void SetPreset(int kind);

    QString FormatOptions() const;
    // Appends the text's strategies to the list (callers clear first).  False when the text is
    // not an options text of version 1; a strategy out of range also empties the list.
    bool ParseOptions(const QString& text);

    // True when the holder has "_mcsdVersion" as an integer.
    static bool HasParameters(utParameterObject* holder);
    // False without a holder or without the version key.  The units key is the job's: the
    // options hold no lengths.
    bool ReadParameters(utParameterObject* holder, const utJobContext& job);
    bool WriteParameters(utParameterObject* holder, const utJobContext& job) const;
    // Nothing for an empty section; loading also nothing without "sequencingVersion".
    void SaveSettings(const QString& section, const utJobContext& job) const;
    void LoadSettings(const QString& section);

    // A contour kept with the options; stored, read and copied, nothing more.
    GUID SequenceContourUUID;

private:
    std::vector<int> m_types;
};
