#pragma once
// The string-table entries the document shows or reads, with the built-in text each falls back
// on when no table is loaded (headless runs and tests).
#include <QString>
#include <initializer_list>

inline constexpr unsigned kDocOutOfMemoryId = 101;                      // allocation failure
inline constexpr unsigned kDocNoVectorsSelectedId = 102;                // nothing to copy into a group
inline constexpr unsigned kDocFileChangedId = 152;                      // "You have made changes to '%s'..."
inline constexpr unsigned kDocNewTitleId = 635;                         // "New"
inline constexpr unsigned kDocPostScriptOpenFailedId = 162;             // converter error code
inline constexpr unsigned kDocPostScriptNoVectorsId = 163;              // only bitmap data
inline constexpr unsigned kDocImageLoadFailedId = 415;                  // not a picture the library reads
inline constexpr unsigned kDocLayerOneId = 318;                         // "Layer 1"
inline constexpr unsigned kDocImportLayerId = 469;                      // "Import"
inline constexpr unsigned kDocPageLayerId = 531;                        // "Page %d"
inline constexpr unsigned kDocIgnoringDuplicatesId = 815;               // duplicates, remaining
inline constexpr unsigned kDocIgnoringGroupedOpenId = 816;              // open (in groups), remaining
inline constexpr unsigned kDocIgnoringGroupedOpenAndDuplicatesId = 817; // open, duplicates, remaining
inline constexpr unsigned kDocIgnoringOpenId = 818;                     // open, remaining
inline constexpr unsigned kDocIgnoringOpenAndDuplicatesId = 819;        // open, duplicates, remaining

// Shown when the framework's serialization is asked for (the leading blank is part of it).
inline constexpr const char* kDocSerializeCalledText = " TolvaneCadDoc::Serialize called!";

// The table's text of `id`, else the built-in one above, else an empty string.
QString TolvaneDocString(unsigned id);

// `format` with its C conversions ("%d", "%s", in order) filled from `args`; "%%" is a
// percent sign.  Texts from the table use C conversions, not Qt's "%1".
QString TolvaneFormatText(const QString& format, std::initializer_list<QString> args);
