#pragma once
// An icon whose pictures are made at the first use that needs them: drawn, or asked for a pixmap,
// a size or its sizes.  Handing such an icon around (to the application, a window, an action)
// reads nothing, so a start that shows the icon only later does not pay for its pictures before
// its first window.  Made and used on the GUI thread.
#include <QIcon>
#include <functional>

// The icon `make` answers, made at its first use; `make` runs at most once for the icon and its
// copies.  A null answer makes a null icon from then on.
QIcon utDeferredIcon(std::function<QIcon()> make);
