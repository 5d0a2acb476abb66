#pragma once
// The bridge between a settings section and a parameter list: records that keep their values
// on a utParameterList (ReadParameters/WriteParameters) serve a settings section under the
// same value names.  The store keeps text, so reading needs each name's type.
#include "util/utParameter.h"

#include <QString>
#include <span>

class utParameterList;

struct utSettingsKey {
    const char* name;
    utParameterType type; // double, int, bool or string
};

// Sets in `list` every key of `keys` that `section` holds, with its type; absent keys are left
// as they are, so the record's own defaults apply.  A stored value that does not read as its
// type is skipped.  The number of values read.
int utReadSettingsSection(const QString& section, std::span<const utSettingsKey> keys, utParameterList& list);
// Writes every double, int, bool and string parameter of `list` to `section`; UUIDs are not
// kept in settings.  The number of values written.
int utWriteSettingsSection(const QString& section, const utParameterList& list);
