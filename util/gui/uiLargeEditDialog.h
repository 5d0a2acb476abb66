#pragma once
// A modal dialog with one large multi-line box for editing a longer text ("Edit Text"): the
// text goes into the box when the dialog opens and comes back only when it closes with OK.
#include <QDialog>
#include <QString>

class QPlainTextEdit;

class uiLargeEditDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 343;
    static constexpr int kEditId = 1003;

    explicit uiLargeEditDialog(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    QPlainTextEdit* Edit() const { return m_edit; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_edit;
    QString m_text;
};
