/*
 * Builds the machine's folder path and, if its definition file exists there, loads that into the
 * inherited parameters.
 */
#include "machining/mcMachineData.h"

#include <QDir>
#include <QFileInfo>

mcMachineData::mcMachineData(const QString& name, const QString& machinesFolder)
    : m_name(name), m_folder(QDir(machinesFolder).filePath(name) + QLatin1Char('/')) {
    const QString definition = QDir(m_folder).filePath(name + QStringLiteral(".cfg"));
    if (QFileInfo(definition).isFile())
        m_parameters.LoadFromTextFile(definition);
}
