#pragma once
// Base of every record that keeps its fields as named parameters: the operations' settings,
// cutter data, toolpaths, machine data, the document.  Derived classes reach the list directly.
#include "util/utParameterList.h"

class utParameterObject {
public:
    static constexpr int32_t kVersion = 1;

    utParameterObject() = default;
    utParameterObject(const utParameterObject&) = default;
    utParameterObject& operator=(const utParameterObject&) = default;
    virtual ~utParameterObject() = default;

    // Replaces the own list by a deep copy of the other's.
    virtual void CopyParameters(const utParameterObject* other);
    void MergeParameters(const utParameterObject* other, bool replaceExisting, bool includeHidden);
    void MergeParameters(const utParameterList* list, bool replaceExisting, bool includeHidden);

    void SetDouble(const QString& name, double value) { m_parameters.SetDouble(name, value); }
    void SetDouble(const char* name, double value) { m_parameters.SetDouble(name, value); }
    void SetInt(const QString& name, int value) { m_parameters.SetInt(name, value); }
    void SetBool(const QString& name, bool value) { m_parameters.SetBool(name, value); }
    void SetString(const QString& name, const QString& value) { m_parameters.SetString(name, value); }
    void SetUuid(const QString& name, const GUID& value) { m_parameters.SetUuid(name, value); }
    bool ParameterExists(const QString& name, int type) const {
        return m_parameters.ParameterExists(name, type);
    }
    double GetDouble(const QString& name, double defaultValue, bool addIfMissing) {
        return m_parameters.GetDouble(name, defaultValue, addIfMissing);
    }
    int GetInt(const QString& name, int defaultValue, bool addIfMissing) {
        return m_parameters.GetInt(name, defaultValue, addIfMissing);
    }
    bool GetBool(const QString& name, bool defaultValue, bool addIfMissing) {
        return m_parameters.GetBool(name, defaultValue, addIfMissing);
    }
    QString GetString(const QString& name, const QString& defaultValue, bool addIfMissing) {
        return m_parameters.GetString(name, defaultValue, addIfMissing);
    }
    GUID GetUuid(const QString& name, const GUID& defaultValue, bool addIfMissing) {
        return m_parameters.GetUuid(name, defaultValue, addIfMissing);
    }

    // int32 version, then the list's own form.
    void ParametersSerialize(Archive& ar);

    utParameterList m_parameters;
};
