#pragma once
// The program's settings store: one INI file in the user's configuration folder standing in
// for the registry key HKEY_CURRENT_USER\Software\<registry key>\<profile name>.  Sections and
// value names are folded to lower case, because the registry compares them without regard to
// case and QSettings does not: "AppDefaults"/"3dViewDrawOrigin" and "appdefaults"/"3DVIEWDRAWORIGIN"
// are one value.
#include <QString>
#include <QVariant>

class utSettings {
public:
    // The company folder ("Tolvane") and the profile ("<product>V<major>" unless set).
    static void SetRegistryKey(const QString& key);
    static void SetProfileName(const QString& name);
    static QString RegistryKey();
    static QString ProfileName();
    // <user configuration folder>/<registry key>/<profile name>.ini
    static QString FilePath();

    // An invalid QVariant when the value is absent.
    static QVariant Value(const QString& section, const QString& key);
    static void SetValue(const QString& section, const QString& key, const QVariant& value);
    static bool Contains(const QString& section, const QString& key);
    static void Remove(const QString& section, const QString& key);

    // The one spelling every section and value name is stored under.
    static QString FoldedKey(const QString& section, const QString& key);
};

// While one lives, its thread's reads and writes share one parsed copy of the settings file, and
// their writes reach the disk together when the outermost one ends: a reader of many values
// parses the file once, a writer of many saves it once.  Nests; other threads are unaffected.
class utSettingsBatch {
public:
    utSettingsBatch();
    ~utSettingsBatch();
    utSettingsBatch(const utSettingsBatch&) = delete;
    utSettingsBatch& operator=(const utSettingsBatch&) = delete;
};
