/*
 * Fills the template with the current counter and steps the counter past names already in the job;
 * a free name leaves it unmoved, so asking again proposes the same name.
 */
#include "forms/toolpath/uiToolpathNameCounter.h"

#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcToolpathManager.h"

QString uiToolpathNameCounter::MakeName(const QString& nameTemplate, const mcToolpathManager& toolpaths) {
    if (m_counter >= kLimit)
        return QString();
    for (;;) {
        const QString name = uiFormatText(nameTemplate, {m_counter});
        if (!toolpaths.ToolpathNameExists(name))
            return name;
        if (++m_counter >= kLimit)
            return name;
    }
}
