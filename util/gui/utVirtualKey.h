#pragma once
// Windows virtual-key codes for Qt key events.  The program's accelerator tables, tools and
// views are written against these codes ('A'..'Z' are 65..90, F1 is 0x70, Page Down 0x22).
#include <Qt>

class QKeyEvent;

// Virtual-key codes the program names.
enum utVirtualKeyCode : int {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21, // Page Up
    VK_NEXT = 0x22,  // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
};

// The virtual-key code of a Qt key (keypad keys told apart by Qt::KeypadModifier); 0 for a
// key without one.
int utVirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
int utVirtualKeyFromEvent(const QKeyEvent* event);
