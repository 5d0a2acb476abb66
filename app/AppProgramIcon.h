#pragma once
// The program's own icon (drawn by scripts/make_icon.sh, compiled in): the application's window
// icon, which the main window, its dialogs and the message boxes of the program-icon style show.
#include <QIcon>

// The icon at every size it is drawn in.
QIcon AppProgramIcon();
