#pragma once
// Making a top-level widget's native window ahead of its show.
class QWidget;

// Makes `window`'s native window (hidden) with the application's icon handed to the window
// system once.  Qt hands a new top-level window's icon over twice, as the native window is made
// and again for the widget, converting every size of the icon each time (a program icon up to
// 256 pixels: most of a millisecond).  Made while the application has no icon, the window gets
// the icon once, as the application's icon is put back; the widget keeps following the
// application's icon.  Does nothing to a window that already has its native window.
void utCreateTopLevelWindow(QWidget& window);
