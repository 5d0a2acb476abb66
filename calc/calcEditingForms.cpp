/*
 * Finds and opens the form that can edit a stored toolpath. The GUI fills the registry with
 * openers by form name; EditToolpath first settles wrapped drawing with the user, then fetches the
 * toolpath, takes the form name from its parameters and calls the matching opener. A toolpath that
 * names no form runs its own Edit instead, and a name without an opener is reported through the
 * diagnostics sink.
 */
#include "calc/calcEditingForms.h"

#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

namespace {

const char* const kWrappedDrawingText =
    "<h2><font color='maroon'>WARNING - Toolpaths can only be calculated while the model is 'flat' "
    "</font></h2><br><hr><br>\nTo calculate toolpaths, the wrapped toolpath drawing must be switched "
    "off.\n\nDo you want to switch off wrapped toolpath drawing?";

constexpr int kNoOperationType = -1;
constexpr int kProfileOperationType = 0;

} // namespace

void calcEditingFormRegistry::Register(const QString& formName, Opener opener) {
    m_openers[formName] = std::move(opener);
}

void calcEditingFormRegistry::Unregister(const QString& formName) {
    m_openers.erase(formName);
}

// The pointer leads into the map, so it holds until that name is unregistered; registering the
// name again changes the opener behind it.
const calcEditingFormRegistry::Opener* calcEditingFormRegistry::Find(const QString& formName) const {
    const auto it = m_openers.find(formName);
    return it == m_openers.end() ? nullptr : &it->second;
}

calcEditingFormRegistry& calcAppEditingForms() {
    static calcEditingFormRegistry registry;
    return registry;
}

QString calcResolveEditingForm(mcToolpath& toolpath) {
    const QString key = QString::fromLatin1(kCalcEditingDialogKey);
    QString name = toolpath.GetString(key, QStringLiteral("?"), false);
    if (name == QLatin1String(kCalcMachine2dDialog)) {
        const int operation = toolpath.GetInt(QStringLiteral("OperationType"), kNoOperationType, false);
        name = operation != kProfileOperationType ? QStringLiteral("uiPocketMachineForm")
                                                  : QStringLiteral("uiProfileMachineForm");
        // Stored back so that the next edit finds the new name and needs no second look at the
        // operation type.
        toolpath.SetString(key, name);
    }
    return name;
}

calcEditOutcome EditToolpath(mcToolpathManager& manager, int index, const calcEditingFormRegistry& forms,
                             const calcEditOptions& options) {
    // Asked before the toolpath is fetched or prepared, so declining leaves it untouched.
    if (options.wrappedDrawing) {
        utDiagnostic question;
        question.messageId = kCalcWrappedDrawingOnId;
        question.text = QString::fromUtf8(kWrappedDrawingText);
        question.style = MB_YESNO;
        if (utSinkOrLog(options.diagnostics).Ask(question) != IDYES)
            return calcEditOutcome::Declined;
        if (options.switchOffWrappedDrawing)
            options.switchOffWrappedDrawing();
    }
    mcToolpath* toolpath = manager.GetToolpath(index);
    if (!toolpath)
        return calcEditOutcome::NoToolpath;
    toolpath->PrepareForEditing();
    if (!toolpath->ParameterExists(QString::fromLatin1(kCalcEditingDialogKey), UTP_STRING)) {
        toolpath->Edit(options.document);
        return calcEditOutcome::OwnEdit;
    }
    // With the keys held calcResolveEditingForm is not run, so an old 2D name stays in the
    // toolpath as it was.
    const QString name = options.shiftAndCtrl ? QString::fromLatin1(kCalcImportedToolpathForm)
                                              : calcResolveEditingForm(*toolpath);
    const calcEditingFormRegistry::Opener* opener = forms.Find(name);
    // A name can be registered with an empty function; calling that would throw
    // std::bad_function_call.
    if (!opener || !*opener) {
        utDiagnostic d;
        d.messageId = kCalcUnknownEditFormId;
        d.arguments << name;
        d.text = QString::fromLatin1(kCalcUnknownEditFormText);
        d.style = MB_OK | MB_ICONEXCLAMATION;
        utSinkOrLog(options.diagnostics).Report(d);
        return calcEditOutcome::UnknownForm;
    }
    return (*opener)(*toolpath) ? calcEditOutcome::FormOpened : calcEditOutcome::FormRefused;
}
