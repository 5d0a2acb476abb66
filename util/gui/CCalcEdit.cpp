/*
 * Evaluates arithmetic typed into a line edit and puts the result in its place. A key release in
 * the edit becomes a command that the dispatcher routes by controller id to the calculator, which
 * passes the text to utCalcEvaluator and writes back a non-empty answer. Failures are reported in
 * a message box on the way and travel back as an empty string. The material provider is shared by
 * all edits.
 */
#include "util/gui/CCalcEdit.h"

#include "util/gui/utVirtualKey.h"
#include "util/utMessageBox.h"

#include <QKeyEvent>

namespace {
// A static inside the function is built at first use, so a provider can be installed even during
// static initialisation.
std::function<utCalcMaterial()>& MaterialProvider() {
    static std::function<utCalcMaterial()> provider;
    return provider;
}
} // namespace

void FLbase_Controller::Process(int command, QLineEdit* window) {
    if (window && command == kDefault)
        OnDefault(window);
}

void FL_ControlDisp::Dispatch(int id, int command) {
    if (!m_window)
        return;
    for (FLbase_Controller* controller : m_controllers)
        if (controller->GetId() == id) {
            controller->Process(command, m_window);
            return;
        }
}

void CFL_Calc::SetMaterialProvider(std::function<utCalcMaterial()> provider) {
    MaterialProvider() = std::move(provider);
}

void CFL_Calc::Process(int command, QLineEdit* window) {
    if (!window)
        return;
    switch (command) {
    case kEvaluate:
        EvaluateWindow(window);
        break;
    case kClear:
        window->setText(QString());
        break;
    default:
        FLbase_Controller::Process(command, window);
        break;
    }
}

void CFL_Calc::EvaluateWindow(QLineEdit* window) {
    const QString result = Evaluate(window->text());
    if (!result.isEmpty())
        window->setText(result);
}

QString CFL_Calc::Evaluate(const QString& text) {
    utCalcEvaluator::Options options;
    // Asked anew for each evaluation, so a changed material counts from the next one.
    if (MaterialProvider())
        options.material = MaterialProvider()();
    options.confirmLongOperation = [] {
        return utMessageBox(QString::fromLatin1(kCalcLongOperationQuestion), MB_YESNO | MB_ICONQUESTION,
                            QString::fromLatin1(kCalcConfirmCaption)) == IDYES;
    };
    const utCalcEvaluator::Result result = utCalcEvaluator::Evaluate(text, options);
    switch (result.status) {
    case utCalcEvaluator::Status::SyntaxError:
        utMessageBox(result.message, MB_OK | MB_ICONEXCLAMATION, result.caption);
        return QString();
    case utCalcEvaluator::Status::DivisionByZero:
        utMessageBox(result.message, MB_OK | MB_ICONSTOP, result.caption);
        return QString();
    default:
        return result.text;
    }
}

CCalcEdit::CCalcEdit(QWidget* parent) : QLineEdit(parent) {
    m_dispatcher.SetWindow(this);
    m_dispatcher.AddController(&m_calculator);
}

void CCalcEdit::keyReleaseEvent(QKeyEvent* event) {
    // "=" is on the key Qt calls Key_Equal (with or without Shift on most layouts).
    const bool equalsKey = event->key() == Qt::Key_Equal || utVirtualKeyFromEvent(event) == kVkOemPlus;
    // By the release the character is already in the text. The text is checked too, because "+"
    // may share the key: releasing it after "5+" does nothing.
    if (equalsKey && text().endsWith(QLatin1Char('=')))
        m_dispatcher.Dispatch(CFL_Calc::kId, FLbase_Controller::kEvaluate);
    QLineEdit::keyReleaseEvent(event);
}
