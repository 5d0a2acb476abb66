#pragma once
// "Wrapped Output": asked before saving with a post-processor that wraps X or Y moves around a
// rotary axis.  Shows the wrapped axis, takes the cylinder's diameter and where Z zero lies on
// it (surface or centre) and shows how far the job wraps around the cylinder; OK is only
// possible for a diameter above 0.  A modal dialog (run through utUiHooks::DoModal), so unlike
// the task-panel forms Escape and Enter close it; its controls are reached by id as theirs are.
#include <QDialog>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

enum uiRotaryMcControl : int {
    kIdRotaryOK = 1,
    kIdRotaryCancel = 2,
    kIdRotaryDiameter = 1087,
    kIdRotaryAxis = 1580,
    kIdRotaryUnits = 1581,
    kIdRotaryAxisLabel = 1583,
    kIdRotaryDiameterLabel = 1584,
    kIdRotaryZOnSurface = 1585,
    kIdRotaryZAtCentre = 1586,
    kIdRotaryAngle = 1587,
    kIdRotaryZLabel = 1582,
};

class uiRotaryMcDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 494;

    // `diameter` and `wrappedLength` in job units (`inMM`).
    uiRotaryMcDialog(bool wrapsX, double diameter, double wrappedLength, bool zOnSurface, bool inMM,
                     QWidget* parent = nullptr);

    // After OK: the diameter typed and the Z zero chosen.
    double GetDiameter() const { return m_diameter; }
    bool IsZOnSurface() const { return m_zOnSurface; }

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

    // The angle text and OK follow the diameter; false for a diameter not above 0.
    bool UpdateControls();
    void DoDataExchange(bool saveAndValidate);

    // The wrap angle in degrees of a length on a cylinder of that diameter.
    static double WrapAngleDegrees(double wrappedLength, double diameter);

    void accept() override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }

    bool m_wrapsX;
    double m_diameter;
    double m_wrappedLength;
    bool m_zOnSurface;
    bool m_inMM;
    std::map<int, QWidget*> m_controls;
};
