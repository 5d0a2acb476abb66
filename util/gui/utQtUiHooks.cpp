/*
 * Carries out the program's requests for message boxes, dialogs, menus and input state with Qt,
 * translating Win32-style flags and ids both ways. A message box passes through three steps:
 * SetUpBox fills it from the style bits, exec waits for the user, and AnswerOf turns the clicked
 * button into an id such as IDOK. Message boxes and the colour, file and folder dialogs get their
 * parent from utOwnerWindow. utInstallQtUiHooks registers the single hooks object and then the
 * status-bar progress.
 */
#include "util/gui/utQtUiHooks.h"

#include "util/gui/utColorRef.h"
#include "util/gui/utPaletteTone.h"
#include "util/gui/utProgressWidget.h"

#include "util/gui/utVirtualKey.h"
#include "util/utMenuModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace {
// Calls itself for submenus, so the nesting may be of any depth. Each submenu belongs to the menu
// it is added to and goes away with it.
void FillMenu(QMenu& menu, const std::vector<utMenuItem>& items) {
    for (const utMenuItem& item : items) {
        if (item.IsSeparator()) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            QMenu* popup = menu.addMenu(item.text);
            FillMenu(*popup, item.items);
            popup->setEnabled(item.enabled);
        } else {
            QAction* action = menu.addAction(item.text);
            // TrackPopupMenu reads this id back from the chosen action and returns it.
            action->setData(item.id);
            action->setEnabled(item.enabled);
            // An action must be checkable before setChecked has any effect, so the order matters.
            // Unchecked items stay plain and show no empty check box.
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
        }
    }
}

// `count` tells how many entries of `buttons` are in use; the rest are zero and must not be added
// to a box.
struct ButtonSet {
    QMessageBox::StandardButton buttons[3];
    int count;
};

// In the order of MB_OK .. MB_RETRYCANCEL; the default-button bits index into each row.
const ButtonSet kButtonSets[] = {
    {{QMessageBox::Ok}, 1},
    {{QMessageBox::Ok, QMessageBox::Cancel}, 2},
    {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, 3},
    {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, 3},
    {{QMessageBox::Yes, QMessageBox::No}, 2},
    {{QMessageBox::Retry, QMessageBox::Cancel}, 2},
};

int IdOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    // Anything outside the table's buttons, including NoButton, counts as a cancel.
    default:
        return IDCANCEL;
    }
}

} // namespace

// A visible main window wins at once; otherwise the first hidden one found is returned, or null if
// there is none.
QMainWindow* utFindMainWindow() {
    QMainWindow* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (main->isVisible())
                return main;
            hidden = hidden ? hidden : main;
        }
    }
    return hidden;
}

// A null owner fails the cast as a non-widget does and falls through to the main window. The
// result can still be null, which gives a dialog without a parent.
QWidget* utOwnerWindow(QObject* owner) {
    if (auto* widget = qobject_cast<QWidget*>(owner))
        return widget;
    if (QMainWindow* main = utFindMainWindow())
        return main;
    return QApplication::activeWindow();
}

QString utQtUiHooks::ToRichText(const QString& text) {
    QString rich = text;
    // The pair must be replaced before the single "\n", or a stray "\r" would stay in front of
    // each break.
    rich.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    rich.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // HTML's font sizes run 1 to 7; the program's texts give larger ones as pixel heights, which
    // rich text would otherwise read as its largest step.
    static const QRegularExpression pixelSize(
        QStringLiteral("<font([^>]*)\\ssize\\s*=\\s*['\"]?(\\d+)['\"]?"),
        QRegularExpression::CaseInsensitiveOption);
    // Text is copied in stretches: `done` marks the end of the last replaced match, and each
    // replacement first appends what lies between. A skipped match leaves `done` alone, so its
    // text is copied unchanged with the next stretch.
    QString result;
    qsizetype done = 0;
    for (auto it = pixelSize.globalMatch(rich); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Sizes 1 to 7 keep their HTML meaning. A size=14 becomes style="font-size:14px", with the
        // attributes before it carried over in the first capture and those after it copied with
        // the following stretch.
        if (match.captured(2).toInt() <= 7)
            continue;
        result += rich.mid(done, match.capturedStart() - done);
        result +=
            QStringLiteral("<font%1 style=\"font-size:%2px\"").arg(match.captured(1), match.captured(2));
        done = match.capturedEnd();
    }
    result += rich.mid(done);
    // Colours chosen for a light window stay readable on a dark palette.
    static const QRegularExpression colour(QStringLiteral("color\\s*=\\s*['\"]?([#\\w]+)['\"]?"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The second pass runs over the output of the first, with `done` starting again from 0.
    QString toned;
    done = 0;
    for (auto it = colour.globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QColor given = QColor::fromString(match.captured(1));
        // A word that Qt does not know as a colour is left as written.
        if (!given.isValid())
            continue;
        toned += result.mid(done, match.capturedStart() - done);
        toned += QStringLiteral("color='%1'").arg(utForegroundOnPalette(given).name());
        done = match.capturedEnd();
    }
    return toned + result.mid(done);
}

// The style packs three choices into hex digits: buttons in the lowest, icon in the next, default
// button in the third. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: row 4 gives Yes and
// No, 0x20 the question icon, and 0x100 >> 8 = 1 makes No the default.
void utQtUiHooks::SetUpBox(QMessageBox& box, const QString& text, unsigned style, const QString& caption) {
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::RichText);
    box.setText(ToRichText(text));

    const unsigned type = style & MB_TYPEMASK;
    // Button types from 6 up have no row in the table and get a plain OK box.
    const ButtonSet& set = kButtonSets[type < std::size(kButtonSets) ? type : 0];
    for (int i = 0; i < set.count; ++i)
        box.addButton(set.buttons[i]);
    // An index past the row's last button falls back to the first. The buttons have to be added
    // before this, since only a button already in the box can become its default.
    const unsigned which = (style & MB_DEFMASK) >> 8;
    box.setDefaultButton(set.buttons[int(which) < set.count ? which : 0]);
    // Escape answers Cancel where there is one, No on a Yes/No box, OK on an OK box.
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        box.setEscapeButton(cancel);
    else if (QAbstractButton* no = box.button(QMessageBox::No))
        box.setEscapeButton(no);
    else if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        box.setEscapeButton(ok);

    switch (style & 0xF0) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    case MB_USERICON: {
        // The application's own icon stands for the user icon; without one the box shows the
        // information icon.
        const QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            box.setIcon(QMessageBox::Information);
        else
            box.setIconPixmap(icon.pixmap(48, 48));
        break;
    }
    default:
        break;
    }
}

// A box closed without a clicked button answers IDCANCEL, even if it offers no Cancel button, so
// callers should not expect only the ids of the buttons they asked for.
int utQtUiHooks::AnswerOf(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return IDCANCEL;
    return IdOf(box.standardButton(clicked));
}

int utQtUiHooks::MessageBox(const QString& text, unsigned style, const QString& caption) {
    return MessageBoxOwned(nullptr, text, style, caption);
}

int utQtUiHooks::MessageBoxOwned(QObject* owner, const QString& text, unsigned style,
                                 const QString& caption) {
    QMessageBox box(utOwnerWindow(owner));
    SetUpBox(box, text, style, caption);
    box.exec();
    return AnswerOf(box);
}

int utQtUiHooks::MessageBoxWithCheck(const QString& text, unsigned style, const QString& caption,
                                     const QString& checkText, bool* checked) {
    QMessageBox box(utOwnerWindow(nullptr));
    SetUpBox(box, text, style, caption);
    // The box takes ownership of the check box. It starts unchecked whatever `*checked` holds on
    // entry, and its state is written back after any answer, cancel included.
    box.setCheckBox(new QCheckBox(checkText, &box));
    box.exec();
    *checked = box.checkBox()->isChecked();
    return AnswerOf(box);
}

// Null or an object that is not a QDialog gives 0, the same value as QDialog::Rejected.
int utQtUiHooks::DoModal(QObject* dialog) {
    auto* d = qobject_cast<QDialog*>(dialog);
    return d ? d->exec() : 0;
}

// `*colour` is both the starting colour and the result. Cancelling yields an invalid QColor, and
// `*colour` then keeps its value.
bool utQtUiHooks::ChooseColour(QObject* owner, int* colour) {
    const QColor chosen = QColorDialog::getColor(FromColorRef(*colour), utOwnerWindow(owner));
    if (!chosen.isValid())
        return false;
    *colour = ToColorRef(chosen);
    return true;
}

void utQtUiHooks::Beep(int, int) {
    QApplication::beep();
}

QString utQtUiHooks::ChooseFile(QObject* owner, const utFileDialogOptions& options) {
    QFileDialog dialog(utOwnerWindow(owner), options.caption, options.folder, options.filter);
    const bool save = options.mode == utFileDialogOptions::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening demands one existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!options.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(options.defaultSuffix);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    // A cancelled dialog returns a null string, so callers can test the result with isEmpty().
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString utQtUiHooks::ChooseFolder(QObject* owner, const QString& caption, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(utOwnerWindow(owner), caption, startFolder);
}

int utQtUiHooks::TrackPopupMenu(QObject* menu, const QPoint& screenPosition) {
    // A menu model is first turned into a temporary QMenu, and the function then calls itself once
    // with that, taking the QMenu path below. The temporary lives until the inner call has
    // returned the id.
    if (const auto* model = dynamic_cast<const utMenuModel*>(menu)) {
        QMenu shown;
        FillMenu(shown, model->Items());
        return TrackPopupMenu(&shown, screenPosition);
    }
    auto* m = qobject_cast<QMenu*>(menu);
    if (!m)
        return 0;
    QAction* chosen = m->exec(screenPosition);
    // Zero means that nothing was chosen. An action with no id stored also gives 0, so a command
    // id of 0 cannot be told from a dismissed menu.
    return chosen ? chosen->data().toInt() : 0;
}

bool utQtUiHooks::IsKeyDown(int virtualKey) {
    // This asks the window system for the modifiers as they are now, whereas mouseButtons reflects
    // the mouse events Qt has processed so far. A loop that polls a button must keep events
    // running to see it change.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (virtualKey) {
    case VK_SHIFT:
        return modifiers.testFlag(Qt::ShiftModifier);
    case VK_CONTROL:
        return modifiers.testFlag(Qt::ControlModifier);
    case VK_MENU:
        return modifiers.testFlag(Qt::AltModifier);
    case VK_LBUTTON:
        return buttons.testFlag(Qt::LeftButton);
    case VK_RBUTTON:
        return buttons.testFlag(Qt::RightButton);
    case VK_MBUTTON:
        return buttons.testFlag(Qt::MiddleButton);
    default:
        return false;
    }
}

QPoint utQtUiHooks::CursorPosition() {
    return QCursor::pos();
}

bool utQtUiHooks::OpenDocument(const QString& pathOrUrl) {
    // An existing file is tried first, so a name that could also be read as a web address opens
    // the file. A relative path is made absolute because a file URL needs a full path.
    const QUrl url = QFileInfo::exists(pathOrUrl)
                         ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath())
                         : QUrl::fromUserInput(pathOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void utInstallQtUiHooks() {
    // Static, so the address handed to utSetUiHooks stays valid after this function returns; a
    // repeated call passes the same object again.
    static utQtUiHooks hooks;
    utSetUiHooks(&hooks);
    utInstallStatusBarProgress();
}
