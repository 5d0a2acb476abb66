#pragma once
// The Qt side of the modal seam: the program's message box (a QMessageBox with rich text),
// modal dialog runs, the colour picker, file and folder dialogs, context menus, key and cursor
// state and the desktop's document opener.  Installed once at start-up.
#include "util/utUiHooks.h"

class QMainWindow;
class QMessageBox;
class QWidget;

class utQtUiHooks : public utUiHooks {
public:
    int MessageBox(const QString& text, unsigned style, const QString& caption) override;
    int MessageBoxOwned(QObject* owner, const QString& text, unsigned style, const QString& caption) override;
    int MessageBoxWithCheck(const QString& text, unsigned style, const QString& caption,
                            const QString& checkText, bool* checked) override;
    int DoModal(QObject* dialog) override;
    bool ChooseColour(QObject* owner, int* colour) override;
    // Qt has no tone generator: the system beep stands for every frequency.
    void Beep(int frequencyHz, int durationMs) override;
    QString ChooseFile(QObject* owner, const utFileDialogOptions& options) override;
    QString ChooseFolder(QObject* owner, const QString& caption, const QString& startFolder) override;
    int TrackPopupMenu(QObject* menu, const QPoint& screenPosition) override;
    // Only the modifier keys and mouse buttons can be asked for outside an event; other keys
    // answer false.
    bool IsKeyDown(int virtualKey) override;
    QPoint CursorPosition() override;
    bool OpenDocument(const QString& pathOrUrl) override;

    // The program's HTML: rich text ignores "\n", so line ends become <br>; font sizes above HTML's
    // 7 are pixel heights; colours are toned for the application's palette.
    static QString ToRichText(const QString& text);
    // A box set up for `style` (buttons, icon, default and escape buttons), not yet shown.
    static void SetUpBox(QMessageBox& box, const QString& text, unsigned style, const QString& caption);
    // The button id of the box's clicked button.
    static int AnswerOf(const QMessageBox& box);
};

// The application's main window, or null.
QMainWindow* utFindMainWindow();
// The owner of a modal window: `owner` when it is a widget, else the main window, else the
// active window.
QWidget* utOwnerWindow(QObject* owner);

// Installs the Qt hooks and the status-bar progress bars.
void utInstallQtUiHooks();
