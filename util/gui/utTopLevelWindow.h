#pragma once
// Making a top-level widget's native window ahead of its show, and its layout settled at its show.
class QWidget;

// Makes `window`'s native window (hidden) with the application's icon handed to the window
// system once.  Qt hands a new top-level window's icon over twice, as the native window is made
// and again for the widget, converting every size of the icon each time (a program icon up to
// 256 pixels: most of a millisecond).  Made while the application has no icon, the window gets
// the icon once, as the application's icon is put back; the widget keeps following the
// application's icon.  Does nothing to a window that already has its native window.
void utCreateTopLevelWindow(QWidget& window);

// Sends the layout requests waiting, and those they post in turn, until none is left (16 rounds
// at most).  A window just shown lays its nested layouts out over several turns of the event
// loop, each posting the next (a pane widening to what its content asks); settled at once, the
// window's first paint shows the layout it keeps, however soon the window system asks for it.
void utSettleLayouts();
