#pragma once
// An ordered list of owned parameters.  New entries go to the end.  Names need not be unique:
// an entry matches a lookup when its name is not empty, equals the name ignoring case, and its
// type equals the type asked for.
#include "util/utLifetimeWatch.h"
#include "util/utParameter.h"

#include <QByteArray>
#include <QString>
#include <list>
#include <memory>

class utParameterList : public SerialObject {
    GX_DECLARE_SERIAL(utParameterList)
public:
    static constexpr int32_t kVersion = 1;
    using Container = std::list<std::unique_ptr<utParameter>>;

    utParameterList() = default;
    // Copies the entries only: a copy is watched by nobody.
    utParameterList(const utParameterList& other);
    utParameterList& operator=(const utParameterList& other);
    ~utParameterList() override = default;

    // Tells the handles scripts keep of the list that it ended (with the document holding it).
    utLifetimeWatch& LifetimeWatch() const { return m_lifetime; }

    int GetCount() const { return int(m_parameters.size()); }
    bool IsEmpty() const { return m_parameters.empty(); }
    Container::const_iterator begin() const { return m_parameters.begin(); }
    Container::const_iterator end() const { return m_parameters.end(); }

    // The first matching entry, or null (always for an empty name).
    utParameter* FindParameter(const QString& name, int type) const;
    bool ParameterExists(const QString& name, int type) const;
    // Removes and deletes the first matching entry; false when none matches.
    bool DeleteParameter(const QString& name, int type);
    void DeleteAll();
    void Append(std::unique_ptr<utParameter> parameter);

    // Replaces the entries with copies of all of the other list's entries, hidden ones too;
    // entries of no known type are not copied.  Null leaves the list empty.
    void CopyFrom(const utParameterList* other);
    // Appends copies of the other list's entries in order: hidden ones only with
    // `includeHidden`; an entry that matches one of ours is skipped, or with `replaceExisting`
    // replaces ours (so it moves to the end).
    void MergeFrom(const utParameterList* other, bool replaceExisting, bool includeHidden);

    // Replace the matching entry's value in place, or append a new entry.
    void SetDouble(const QString& name, double value);
    void SetInt(const QString& name, int value);
    void SetBool(const QString& name, bool value);
    void SetString(const QString& name, const QString& value);
    void SetUuid(const QString& name, const GUID& value);

    // The matching entry's value, or the default, which is appended with `addIfMissing`.
    double GetDouble(const QString& name, double defaultValue, bool addIfMissing);
    int GetInt(const QString& name, int defaultValue, bool addIfMissing);
    bool GetBool(const QString& name, bool defaultValue, bool addIfMissing);
    QString GetString(const QString& name, const QString& defaultValue, bool addIfMissing);
    GUID GetUuid(const QString& name, const GUID& defaultValue, bool addIfMissing);

    // Single-byte (UTF-8) names, for the scripting layer and the post-processor.
    bool ParameterExists(const char* name, utParameterType type) const;
    bool DeleteParameter(const char* name, utParameterType type);
    void SetDouble(const char* name, double value);
    void SetInt(const char* name, int value);
    void SetBool(const char* name, bool value);
    void SetString(const char* name, const char* value);
    // These two never add the default ...
    double GetDouble(const char* name, double defaultValue);
    int GetInt(const char* name, int defaultValue);
    // ... but this one appends it when the name is missing, as scripts and saved files show.
    bool GetBool(const char* name, bool defaultValue);
    QByteArray GetString(const char* name, const char* defaultValue);

    // Machine definitions: text lines "T|name=value" with T one of D, I, B, S (any case), ';'
    // comments and blank lines.  A loaded value replaces the matching entry or is appended.
    // Every good line is loaded; the first bad one is reported with its number and the result
    // is false.  A path that cannot be read gives false with no message.
    bool LoadFromTextFile(const QString& path);

    void Serialize(Archive& ar) override;

private:
    Container::iterator Find(const QString& name, int type);
    Container::const_iterator Find(const QString& name, int type) const;
    // The matching entry, or a new unset one of that name appended for a setter to fill.
    utParameter& SlotFor(const QString& name, int type);

    Container m_parameters;
    mutable utLifetimeWatch m_lifetime;
};

inline constexpr const char* kInvalidMachineDirectiveMessage =
    "Invalid machine directive on line %1 of file\n%2";

// Reads one parameter-list object into `list` (null for a null reference); ArchiveError for
// another class or a reference to a list read before.
Archive& operator>>(Archive& ar, std::unique_ptr<utParameterList>& list);
