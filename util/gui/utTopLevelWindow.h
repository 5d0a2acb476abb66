#pragma once
// Making a top-level widget's native window ahead of its show, and its layout settled at its show.
class QWidget;

// Makes `window`'s native window (hidden) and hands the application's icon to the window system
// for it once, after the window's first paint.  Qt hands a new top-level window's icon over twice,
// as the native window is made and again for the widget, converting every size of the icon each
// time (a program icon up to 256 pixels: milliseconds, with its pictures read first when they are
// read on first use).  The window is made while the application has no icon, and the icon is put
// back, which hands it to the window once, just after the window's first expose has been painted:
// the window manager draws it in a moment later.  It is put back at the latest `latestMs` after
// the call (a window shown minimised is never exposed), or as soon as the window goes; until
// then the application has no icon.  An icon the application was given meanwhile stays.  The
// widget keeps following the application's icon.  Does nothing to a window that already has its
// native window.
constexpr int kIconHandOverLatestMs = 1000;
void utCreateTopLevelWindow(QWidget& window, int latestMs = kIconHandOverLatestMs);

// Sends the layout requests waiting, and those they post in turn, until none is left (16 rounds
// at most).  A window just shown lays its nested layouts out over several turns of the event
// loop, each posting the next (a pane widening to what its content asks); settled at once, the
// window's first paint shows the layout it keeps, however soon the window system asks for it.
void utSettleLayouts();
