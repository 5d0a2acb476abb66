#pragma once
// The one seam through which headless code reaches anything modal or anything the user's
// desktop answers: message boxes, beeps, file and folder dialogs, context menus, the state of a
// key right now, the cursor position and opening documents in their own programs.  The GUI
// installs a Qt implementation at start-up; tests install recording hooks with scripted
// answers; without either, the headless default below answers.
#include <QPoint>
#include <QString>

class QObject;

// Standard button ids the message boxes answer.
enum utButtonId { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Message-box style bits the program uses.
enum utMessageStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_USERICON = 0x80, // the program's own icon
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_TYPEMASK = 0xF,
    MB_DEFMASK = 0xF00,
};

// What a file dialog asks for.  The filter uses Qt's form: "Gravix Pro Files (*.gvx);;All Files (*)".
struct utFileDialogOptions {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString caption;
    QString folder;   // where the dialog starts (utChooseFile fills it when empty)
    QString fileName; // proposed name (saving) or selection
    QString filter;
    QString defaultSuffix; // without the dot; added when a saved name has none
};

class utUiHooks {
public:
    virtual ~utUiHooks() = default;
    // Shows `text` (HTML; "\n" is a line break) and answers a button id.
    virtual int MessageBox(const QString& text, unsigned style, const QString& caption) = 0;
    // The same with an owner window (a QWidget; null: the main window).  Hooks that do not care
    // about the owner need not override it.
    virtual int MessageBoxOwned(QObject* owner, const QString& text, unsigned style, const QString& caption) {
        return MessageBox(text, style, caption);
    }
    // The same with a check box of `checkText` under the text; *checked says whether it was ticked.
    // Hooks without check boxes show the plain box and answer it unticked.
    virtual int MessageBoxWithCheck(const QString& text, unsigned style, const QString& caption,
                                    const QString& checkText, bool* checked) {
        *checked = false;
        return MessageBox(text, style, caption);
    }
    // Runs `dialog` (a QDialog) modally and answers its result; 0 when nothing can be shown.
    virtual int DoModal(QObject* dialog);
    // Lets the user pick a colour (COLORREF 0x00BBGGRR), starting from *colour; false when
    // cancelled or nothing can be shown.
    virtual bool ChooseColour(QObject* owner, int* colour);
    // Sounds a beep of `frequencyHz` for `durationMs` where the platform can; the default is silent.
    virtual void Beep(int frequencyHz, int durationMs);
    // The chosen file's path, or an empty text when cancelled or nothing can be shown.  The
    // program asks through utChooseFile (util/utFileDialogFolders.h), which picks the start folder.
    virtual QString ChooseFile(QObject* owner, const utFileDialogOptions& options);
    // The chosen folder, or an empty text when cancelled or nothing can be shown.
    virtual QString ChooseFolder(QObject* owner, const QString& caption, const QString& startFolder);
    // Runs `menu` (a QMenu whose actions carry their command id as data, or a utMenuModel) at
    // `screenPosition`; the chosen command id, or 0 when the menu was dismissed or cannot be shown.
    virtual int TrackPopupMenu(QObject* menu, const QPoint& screenPosition);
    // True while the key of that virtual-key code is held down now (not when its event arrives).
    virtual bool IsKeyDown(int virtualKey);
    // The mouse cursor's position on the screen, in pixels.
    virtual QPoint CursorPosition();
    // Opens a file or web address in the program the desktop chooses; false when it cannot.
    virtual bool OpenDocument(const QString& pathOrUrl);
};

// The hooks in force; never null.
utUiHooks& utGetUiHooks();
// Installs `hooks` (not owned; null restores the headless default) and returns the previous ones.
utUiHooks* utSetUiHooks(utUiHooks* hooks);

// The button a box of this style answers when Enter is pressed: its default button.
int utDefaultButton(unsigned style);

// Shortcuts through the hooks in force.
void utBeep(int frequencyHz, int durationMs);
bool utIsKeyDown(int virtualKey);

// The beep of a command that needs an open document and finds none.
inline constexpr int kNoDocumentBeepHz = 3000;
inline constexpr int kNoDocumentBeepMs = 250;
