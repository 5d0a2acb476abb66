/*
 * Copies values between a settings section and a parameter list, one name at a time. Reading is
 * driven by the caller's key table, which supplies the type each text is parsed as, while writing
 * walks the list and lets each parameter's own type choose the call.
 */
#include "util/utSettingsParameters.h"

#include "util/utParameterList.h"
#include "util/utProfile.h"
#include "util/utSettings.h"

int utReadSettingsSection(const QString& section, std::span<const utSettingsKey> keys,
                          utParameterList& list) {
    int read = 0;
    for (const utSettingsKey& key : keys) {
        const QString name = QString::fromLatin1(key.name);
        // Each lookup opens the store anew unless the caller holds a utSettingsBatch, which pays
        // off for long key tables.
        const QVariant stored = utSettings::Value(section, name);
        if (!stored.isValid())
            continue;
        bool ok = true;
        switch (key.type) {
        case UTP_DOUBLE: {
            double value = 0.0;
            ok = utParseLeadingDouble(stored.toString(), &value);
            if (ok)
                list.SetDouble(name, value);
            break;
        }
        case UTP_INT: {
            const int value = stored.toString().trimmed().toInt(&ok);
            if (ok)
                list.SetInt(name, value);
            break;
        }
        case UTP_BOOL: {
            // Any whole number but 0 counts as true, so "2" is true, while the word "true" is no
            // number and leaves the list untouched.
            const int value = stored.toString().trimmed().toInt(&ok);
            if (ok)
                list.SetBool(name, value != 0);
            break;
        }
        case UTP_STRING:
            list.SetString(name, stored.toString());
            break;
        default:
            ok = false;
            break;
        }
        read += ok ? 1 : 0;
    }
    return read;
}

int utWriteSettingsSection(const QString& section, const utParameterList& list) {
    int written = 0;
    for (const auto& parameter : list) {
        const QString& name = parameter->GetName();
        switch (parameter->GetType()) {
        case UTP_DOUBLE:
            utWriteProfileDouble(section, name, parameter->GetDouble());
            break;
        case UTP_INT:
            utWriteProfileInt(section, name, parameter->GetInt());
            break;
        case UTP_BOOL:
            utWriteProfileBool(section, name, parameter->GetBool());
            break;
        case UTP_STRING:
            utWriteProfileString(section, name, parameter->GetString());
            break;
        default:
            // Goes on to the next parameter past the count below, so other types are not counted.
            continue;
        }
        ++written;
    }
    return written;
}
