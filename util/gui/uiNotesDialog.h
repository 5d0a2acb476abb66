#pragma once
// "Notes": the job's free text in a resizable dialog (template 606).  OK hands back the text,
// whether it was changed, and where the dialog stood; the close box leaves both as given.  A
// modal dialog run through utUiHooks::DoModal; controls are reached by id.
#include <QDialog>
#include <QRect>

class QPlainTextEdit;

enum uiNotesControl : int {
    kIdNotesOk = 1,
    kIdNotesText = 1891,
    kIdNotesHint = 1892,
};

class uiNotesDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 606;

    // `placement` (screen pixels) is used when its width and height are above 0.
    uiNotesDialog(const QString& text, const QRect& placement, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    const QString& Text() const { return m_text; }
    const QRect& Placement() const { return m_placement; }
    bool IsModified() const { return m_modified; }

    void accept() override;

private:
    QPlainTextEdit* m_edit;
    QWidget* m_hint;
    QWidget* m_ok;
    QString m_text;
    QRect m_placement;
    bool m_modified = false;
};
