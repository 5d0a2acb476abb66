#pragma once
// One named, typed value.  A name beginning with '_' marks a hidden parameter: the keyed
// fields of parameter records, left out of merges unless asked for.
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <QString>
#include <memory>

// Stored in archives and seen by scripts under these names: the values are fixed.
enum utParameterType : int {
    UTP_UNSET = -1,
    UTP_DOUBLE = 0,
    UTP_INT = 1,
    UTP_BOOL = 2,
    UTP_STRING = 3,
    UTP_UUID = 4,
};

class utParameter : public SerialObject {
    GX_DECLARE_SERIAL(utParameter)
public:
    static constexpr int32_t kVersion = 2;

    utParameter() = default;
    utParameter(const QString& name, double value);
    utParameter(const QString& name, int value);
    utParameter(const QString& name, bool value);
    utParameter(const QString& name, const QString& value);
    // Single-byte (UTF-8) text; without this a literal would pick the bool form.
    utParameter(const QString& name, const char* value);
    utParameter(const QString& name, const GUID& value);

    const QString& GetName() const { return m_name; }
    // The stored type; archives may hold values outside utParameterType, kept as they are.
    int GetType() const { return m_type; }
    bool IsType(int type) const { return m_type == type; }

    double GetDouble() const { return m_double; }
    int GetInt() const { return m_int; }
    bool GetBool() const { return m_bool; }
    const QString& GetString() const { return m_string; }
    const GUID& GetUuid() const { return m_uuid; }

    // Each setter also sets the type, so a setter can change a parameter's type.
    void SetDouble(double value);
    void SetInt(int value);
    void SetBool(bool value);
    void SetUuid(const GUID& value);
    void SetString(const QString& value);

    bool NameStartsWith(QChar c) const { return !m_name.isEmpty() && m_name.front() == c; }
    // A copy with name, type and value; null for a parameter of no known type.
    std::unique_ptr<utParameter> Clone() const;

    void Serialize(Archive& ar) override;

private:
    QString m_name;
    int m_type = UTP_UNSET;
    double m_double = 0;
    int m_int = 0;
    bool m_bool = false;
    GUID m_uuid;
    QString m_string;
};
