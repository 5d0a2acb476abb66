/*
 * Checks how Qt key codes and modifiers turn into Windows virtual-key numbers, first through a
 * table of key and modifier pairs, then through a whole QKeyEvent.
 */
#include "util/gui/utVirtualKey.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace VirtualKeyTest {

TEST(utVirtualKey, QtKeysMapToWindowsCodes) {
    // The modifiers decide some results: Key_5 gives 0x35 ('5') alone but 0x65 with the keypad
    // modifier, and a comma gives 0x6C on the keypad but 0, meaning no code, without it.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int vk;
    } cases[] = {
        {Qt::Key_Z, Qt::ControlModifier, 90},       {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_5, Qt::NoModifier, '5'},           {Qt::Key_5, Qt::KeypadModifier, 0x65},
        {Qt::Key_F2, Qt::NoModifier, 0x71},         {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_PageDown, Qt::NoModifier, 0x22},   {Qt::Key_PageUp, Qt::ShiftModifier, 0x21},
        {Qt::Key_Escape, Qt::NoModifier, 27},       {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},    {Qt::Key_Comma, Qt::KeypadModifier, 0x6C},
        {Qt::Key_Period, Qt::KeypadModifier, 0x6E}, {Qt::Key_Delete, Qt::NoModifier, 0x2E},
        {Qt::Key_Comma, Qt::NoModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utVirtualKeyFromQt(c.key, c.modifiers), c.vk) << std::hex << c.key;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(utVirtualKeyFromEvent(&event), 'L');
    // A null event is allowed and gives the same 0 as a key without a code.
    EXPECT_EQ(utVirtualKeyFromEvent(nullptr), 0);
}

} // namespace VirtualKeyTest
