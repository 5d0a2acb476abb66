#pragma once
// How the pictures written on this thread are packed.  Files and the clipboard keep the stored
// pictures' thorough packing; an undo snapshot, written at every step and read back at most once,
// packs them quickly while one of these lives (the same stored form, a little larger: on a
// picture of even colour the thorough match finder spent seconds where this takes milliseconds).
class gxQuickPicturePacking {
public:
    gxQuickPicturePacking();
    ~gxQuickPicturePacking();
    gxQuickPicturePacking(const gxQuickPicturePacking&) = delete;
    gxQuickPicturePacking& operator=(const gxQuickPicturePacking&) = delete;
    static bool Active();
};
