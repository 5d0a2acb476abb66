#pragma once
// The numeric box of every form: a line edit into which the user may type an expression
// instead of a number; typing "=" at its end replaces the text by the result
// (utCalcEvaluator.h).  A failed evaluation explains itself in a message box and leaves the
// text as typed, "=" included.
//
// The edit keeps the controller structure of its origin: a dispatcher holding controllers by
// id, of which the calculator (id 2) is the one in use.
#include "util/utCalcEvaluator.h"

#include <QLineEdit>
#include <functional>
#include <vector>

class QWidget;

class FLbase_Controller {
public:
    enum Command { kDefault = 0, kEvaluate = 1, kClear = 2 };
    explicit FLbase_Controller(int id) : m_id(id) {}
    virtual ~FLbase_Controller() = default;
    // Command 0 runs OnDefault on a window; others are the derived controller's.
    virtual void Process(int command, QLineEdit* window);
    virtual void OnDefault(QLineEdit* window) {}
    int GetId() const { return m_id; }

private:
    int m_id;
};

class FL_ControlDisp {
public:
    // Not owned: the controllers live in the same edit.
    void AddController(FLbase_Controller* controller) { m_controllers.push_back(controller); }
    void SetWindow(QLineEdit* window) { m_window = window; }
    // The first controller of that id processes the command; nothing without a window.
    void Dispatch(int id, int command);

private:
    std::vector<FLbase_Controller*> m_controllers;
    QLineEdit* m_window = nullptr;
};

class CFL_Calc : public FLbase_Controller {
public:
    static constexpr int kId = 2;
    CFL_Calc() : FLbase_Controller(kId) {}
    void Process(int command, QLineEdit* window) override;
    // Evaluates the window's text and shows the result; failures show their message.
    void EvaluateWindow(QLineEdit* window);
    // The result text, empty after a failure (whose message has been shown).
    static QString Evaluate(const QString& text);

    // Where the material letters take their sizes from: the application installs the job's
    // material block.  Without one every letter stands for 0.
    static void SetMaterialProvider(std::function<utCalcMaterial()> provider);
};

class CCalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCalcEdit(QWidget* parent = nullptr);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    FL_ControlDisp m_dispatcher;
    CFL_Calc m_calculator;
};

// The virtual-key code of the key that carries "=" on the standard layout.
inline constexpr int kVkOemPlus = 187;
