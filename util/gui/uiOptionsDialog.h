#pragma once
// A resizable dialog hosting a property grid (control 442) with OK below it.  Derived
// dialogs fill the grid and may apply its values on OK.  It ends with the Windows ids: OK
// gives IDOK, Escape and the close box IDCANCEL, so that callers can tell a closed dialog
// (non-zero) from one that was never shown (0).
#include <QDialog>

class QPushButton;
class QVBoxLayout;
class utPropertyGrid;

class uiOptionsDialog : public QDialog {
    Q_OBJECT
public:
    uiOptionsDialog(int templateId, const QString& title, QWidget* parent = nullptr);

    // Fills the grid once; runs before the dialog first shows.
    void InitDialog();
    int TemplateId() const { return m_templateId; }
    utPropertyGrid* Grid() const { return m_grid; }
    QPushButton* OkButton() const { return m_ok; }
    // The control of that id, or null.
    QWidget* Control(int id) const;

    void accept() override;
    void reject() override;

protected:
    virtual void OnInitDialog();
    virtual void FillGrid(utPropertyGrid* grid) = 0;
    virtual void Apply() {}
    // Sizes the dialog from dialog units, as the template gives them.
    void SetSizeInDialogUnits(int width, int height);
    void showEvent(QShowEvent* event) override;

    // Room between the grid and OK for a derived dialog's controls.
    QVBoxLayout* ExtraLayout() const { return m_extra; }

private:
    int m_templateId;
    bool m_initialised = false;
    utPropertyGrid* m_grid;
    QVBoxLayout* m_extra;
    QPushButton* m_ok;
};
