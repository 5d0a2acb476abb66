#pragma once
// Our default tool database, built from a small text table (machining/tooldb/DefaultTools.txt:
// its header describes the lines) through the tools' own Serialize, with fixed identifiers so
// that every build ships the same bytes.  The build runs it into the program folder's data;
// a first start copies it to the user's data folder.
#include "machining/mcToolGroups.h"

#include <QString>

class utDiagnosticSink;

struct mcDefaultToolTableResult {
    bool ok = false;
    // The first bad line ("line 12: ..."), when not ok.
    QString error;
};

class mcDefaultToolTable {
public:
    // Builds the entries of `table`; appends to `entries`.
    static mcDefaultToolTableResult Build(const QString& table, mcToolEntries& entries);
    // The fixed identifier of tool number `number` (markers take 1000 + their order).
    static GUID FixedId(int key);
    // Moves the top-level groups whose first tool is in the preferred unit in front of the
    // others, keeping each side's order.
    static void PutUnitGroupsFirst(mcToolEntries& entries, bool metricFirst);
};

// What a start does with the shipped database.
enum class mcToolDbSeedResult { Copied, UserFileKept, NoShippedFile, Failed };

// Copies the shipped database to `userPath` when no file is there (never over a user's file),
// with the metric or imperial groups first.
mcToolDbSeedResult mcSeedToolDatabase(const QString& shippedPath, const QString& userPath, bool metricFirst,
                                      utDiagnosticSink* sink);
