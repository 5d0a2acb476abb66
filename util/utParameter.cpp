/*
 * Holds a name, a type tag and one field for each kind of value. A setter writes the tag and its
 * own field and leaves the other fields as they were. Copying and archiving follow the tag, so
 * only the current value travels and leftovers in other fields are dropped.
 */
#include "util/utParameter.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(utParameter, SerialObject, 1)

utParameter::utParameter(const QString& name, double value) : m_name(name) {
    SetDouble(value);
}
utParameter::utParameter(const QString& name, int value) : m_name(name) {
    SetInt(value);
}
utParameter::utParameter(const QString& name, bool value) : m_name(name) {
    SetBool(value);
}
utParameter::utParameter(const QString& name, const QString& value) : m_name(name) {
    SetString(value);
}
utParameter::utParameter(const QString& name, const char* value) : m_name(name) {
    // Null text gives a null QString here, which SetString turns into an empty one.
    SetString(QString::fromUtf8(value));
}
utParameter::utParameter(const QString& name, const GUID& value) : m_name(name) {
    SetUuid(value);
}

void utParameter::SetDouble(double value) {
    m_type = UTP_DOUBLE;
    m_double = value;
}

void utParameter::SetInt(int value) {
    m_type = UTP_INT;
    m_int = value;
}

void utParameter::SetBool(bool value) {
    m_type = UTP_BOOL;
    m_bool = value;
}

void utParameter::SetUuid(const GUID& value) {
    m_type = UTP_UUID;
    m_uuid = value;
}

void utParameter::SetString(const QString& value) {
    m_type = UTP_STRING;
    // A null string is stored as an empty one that is not null, so the two cannot be told apart
    // afterwards.
    m_string = value.isNull() ? QString(QLatin1String("")) : value;
}

// The type of the field passed picks the constructor overload, and that constructor sets the
// copy's tag.
std::unique_ptr<utParameter> utParameter::Clone() const {
    switch (m_type) {
    case UTP_DOUBLE:
        return std::make_unique<utParameter>(m_name, m_double);
    case UTP_INT:
        return std::make_unique<utParameter>(m_name, m_int);
    case UTP_BOOL:
        return std::make_unique<utParameter>(m_name, m_bool);
    case UTP_STRING:
        return std::make_unique<utParameter>(m_name, m_string);
    case UTP_UUID:
        return std::make_unique<utParameter>(m_name, m_uuid);
    default:
        return nullptr;
    }
}

void utParameter::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The reader takes version, name, type and value in this same order, so a change here
        // needs the same change below and a thought for archives already written.
        ar << kVersion << m_name << int32_t(m_type);
        switch (m_type) {
        case UTP_DOUBLE:
            ar << m_double;
            break;
        case UTP_INT:
            ar << int32_t(m_int);
            break;
        case UTP_BOOL:
            ar << m_bool;
            break;
        case UTP_STRING:
            ar << m_string;
            break;
        case UTP_UUID:
            ar << m_uuid;
            break;
        default:
            break;
        }
        return;
    }
    // Versions 0 to 2 share one layout.
    ar.ReadVersion(kVersion, "utParameter::Serialize");
    m_name = ar.ReadString();
    m_type = ar.Read<int32_t>();
    switch (m_type) {
    case UTP_DOUBLE:
        m_double = ar.Read<double>();
        break;
    case UTP_INT:
        m_int = ar.Read<int32_t>();
        break;
    case UTP_BOOL:
        m_bool = ar.Read<bool>();
        break;
    case UTP_STRING:
        m_string = ar.ReadString();
        break;
    case UTP_UUID:
        m_uuid = ar.Read<GUID>();
        break;
    // An unknown type is kept but has no value to read, just as the writer stores none for it, so
    // the archive stands at the right place for whatever follows.
    default:
        break;
    }
}
