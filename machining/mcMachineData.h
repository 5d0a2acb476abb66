#pragma once
// One machine found on disk: its folder under the machines folder and the settings of its
// definition file "<folder>/<name>.cfg" (typed "T|name=value" lines).
#include "util/utParameterObject.h"

#include <QString>

class mcMachineData : public utParameterObject {
public:
    // Reads "<machinesFolder>/<name>/<name>.cfg" when it exists; a bad line is reported by the
    // parameter list's loader and the good lines are kept.
    mcMachineData(const QString& name, const QString& machinesFolder);

    const QString& GetName() const { return m_name; }
    // The machine's folder, with a trailing separator.
    const QString& GetFolder() const { return m_folder; }

private:
    QString m_name;
    QString m_folder;
};
