#pragma once
// Windows-style key-state flags of mouse messages, as the view hands them to the tools.
enum gxMouseKeyFlags : unsigned {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};
