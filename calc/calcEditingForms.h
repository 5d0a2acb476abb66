#pragma once
// Editing a stored toolpath in the form that made it.  Every toolpath a strategy form makes
// carries the string parameter "EditingDialog" naming that form; the GUI registers an opener for
// each name at start-up, so that this library (and recalculation, scripts and tests) stays free
// of widgets.  A toolpath without the parameter is edited by its own `Edit`.
#include <QString>

#include <functional>
#include <map>

class gxCadDocument;
class mcToolpath;
class mcToolpathManager;
class utDiagnosticSink;

inline constexpr const char* kCalcEditingDialogKey = "EditingDialog";
// Older projects name the 2D form for both pocket and profile toolpaths.
inline constexpr const char* kCalcMachine2dDialog = "Machine2dDialog";
inline constexpr const char* kCalcImportedToolpathForm = "uiImportedToolpathForm";

inline constexpr const char* kCalcUnknownEditFormId = "UnknownToolpathTypeEdit";
inline constexpr const char* kCalcUnknownEditFormText = "Unknown toolpath type (Error:134)";
inline constexpr const char* kCalcWrappedDrawingOnId = "WrappedDrawingOn";

// Form names to openers.  An opener makes its form, fills it from the toolpath and shows it in
// the toolpath toolbox; it answers whether the form was shown.
class calcEditingFormRegistry {
public:
    using Opener = std::function<bool(mcToolpath& toolpath)>;

    // Replaces an opener registered under the same name.
    void Register(const QString& formName, Opener opener);
    void Unregister(const QString& formName);
    // Null when none is registered; names are compared exactly.
    const Opener* Find(const QString& formName) const;
    bool IsEmpty() const { return m_openers.empty(); }

private:
    std::map<QString, Opener> m_openers;
};

// The application's registry, filled by the GUI at start-up.
calcEditingFormRegistry& calcAppEditingForms();

// "EditingDialog" of the toolpath ("?" when missing); the old 2D name is rewritten in the
// toolpath first: to the pocket form when the integer "OperationType" (default -1) is not 0,
// else to the profile form.
QString calcResolveEditingForm(mcToolpath& toolpath);

struct calcEditOptions {
    // Shift and Ctrl held: the imported-toolpath form whatever the toolpath's own name.
    bool shiftAndCtrl = false;
    // Wrapped toolpath drawing is on: the user is asked to switch it off first.
    bool wrappedDrawing = false;
    // Switches wrapped drawing off in the 3D view (called after a Yes).
    std::function<void()> switchOffWrappedDrawing;
    // The open drawing a toolpath without a form edits in (may be null).
    gxCadDocument* document = nullptr;
    utDiagnosticSink* diagnostics = nullptr; // null: nothing is shown, the log records it
};

enum class calcEditOutcome {
    FormOpened,  // the registered form was opened
    OwnEdit,     // the toolpath has no "EditingDialog": its own Edit ran
    NoToolpath,  // index out of range
    Declined,    // wrapped drawing stays on
    UnknownForm, // no opener for the name (reported, message 134)
    FormRefused, // the opener answered false
};

// Opens the editing form of the toolpath at the list index.
calcEditOutcome EditToolpath(mcToolpathManager& manager, int index, const calcEditingFormRegistry& forms,
                             const calcEditOptions& options = {});
